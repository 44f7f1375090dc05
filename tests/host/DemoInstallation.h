// The installation the host tests run in: a prefix whose server folder holds the demo
// company's database and a package folder, with the session plug-in in the client folder.
// One for the whole program, as one machine: every run loads the same plug-in file.
#pragma once

#include "companydb/DemoData.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TestPrefix.h"

#include <fstream>
#include <iterator>
#include <map>
#include <string>

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline constexpr const char* SessionPlugInPath = "C:\\KVT\\Client\\SessionC.dll";

inline std::map<std::string, std::string> DemoInstallationFiles() {
  return {
        {"platform.ini", "[Platform]\r\nACP=936\r\nHostExe=C:\\KVT\\Client\\Helm.exe\r\n"},
        {"system.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward]\r\n"
                       "\"ServerPath\"=\"C:\\\\KVT\\\\Server\\\\\"\r\n"},
        {"drive_c/KVT/Server/Package/TAVO61S.DLL", "package"},
        {"drive_c/KVT/Client/SessionC.dll", ReadWholeFile(SESSION_PLUGIN)}};
}

inline const TTempPrefix& DemoInstallation() {
  static const TTempPrefix prefix(DemoInstallationFiles());
  static const bool laidOut = [] {
    auto db = TCompanyDatabase::Open(DemoDatabaseName);
    TDemoOptions options;
    options.RequisitionLines = 200;
    options.Today = EncodeDate(2026, 12, 1);
    LayOutDemoData(*db, options);
    return true;
  }();
  (void)laidOut;
  return prefix;
}
