// What the application server's tests send: job parameter arrays as the option form
// builds them, and a registry naming the test server libraries (TAVO90S records its runs,
// TAVO91S crashes, TAVO92S hangs) and the server folder.
#pragma once

#include "platform/ole/Variants.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Prefix.h"
#include "platform/win/Windows.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace appserver_test {

inline std::string BinDir() {
  const char* bin = std::getenv("TAVO_BIN_DIR");
  return bin ? bin : "build/bin";
}

inline std::string RegistryText() {
  std::string reg = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward]\n\"ServerPath\"=\"C:\\\\KVT\\\\Server\\\\\"\n\n";
  for (const char* program : {"TAVO90", "TAVO91", "TAVO92"}) {
    std::string library;
    for (const char c : UnixPathToWin(BinDir() + "/" + program + "S.dll"))
      library += c == '\\' ? std::string("\\\\") : std::string(1, c);
    reg += std::string("[HKEY_CLASSES_ROOT\\") + program + "S.Class1\\InprocServer32]\n@=\"" + library + "\"\n\n";
  }
  return reg;
}

inline Variant W(const AnsiString& text) { return Variant(AnsiToWide(text)); }

// A job as the option form sends it: conditions given as values (texts become wide).
struct TJobSpec {
  AnsiString Program = "TAVO90";
  int Mode = 0;
  TDateTime RunTime = 0;  // mode 2
  std::vector<Variant> Conditions = {W("A"), W("B")};
  Variant Schedule;  // periodic jobs: the schedule array
  Variant Dynamic;   // and the dynamic-field array
  AnsiString User = "U1";
};

inline Variant JobParameters(const TJobSpec& spec, TDateTime now) {
  const int n = static_cast<int>(spec.Conditions.size());
  Variant env = VarArrayCreate({1, 12}, varVariant);
  env.PutElement({1}, W(spec.Program));
  env.PutElement({2}, Variant(12));
  env.PutElement({3}, Variant(n));
  env.PutElement({4}, W("KVT01"));
  env.PutElement({5}, W(spec.User));
  env.PutElement({6}, W("KVTDB01"));
  env.PutElement({7}, VarFromDateTime(now));
  env.PutElement({8}, W(spec.Program + "S.Class1"));
  env.PutElement({9}, W(VarIsEmpty(spec.Schedule) ? "R" : "r"));
  env.PutElement({10}, Variant(spec.Mode));
  env.PutElement({11}, VarFromDateTime(spec.Mode == 2 ? spec.RunTime : now));
  env.PutElement({12}, W(""));
  Variant texts = VarArrayCreate({1, n}, varVariant);
  Variant values = VarArrayCreate({1, n}, varVariant);
  for (int i = 1; i <= n; ++i) {
    texts.PutElement({i}, VarArrayOf({W("条件" + IntToStr(i)), W("ed" + Format("%.2d", {i}))}));
    values.PutElement({i}, spec.Conditions[i - 1]);
  }
  if (VarIsEmpty(spec.Schedule)) return VarArrayOf({env, texts, values});
  return VarArrayOf({env, texts, values, spec.Schedule, spec.Dynamic});
}

}  // namespace appserver_test
