/*
 * Checks the emulated Win32 module loader against a temporary prefix. It covers the LoadLibrary
 * search order, GetProcAddress, reference counting of loads and GetModuleFileName for the host
 * program. LibraryTest builds a prefix whose platform.ini names a host executable and a
 * LibraryPath. Each test then copies the built probe library into the folder a given search route
 * should reach. A table of routes drives one shared test body, and the remaining tests cover the
 * caller's folder, error codes, export visibility and load counts.
 */
#include "platform/win/Prefix.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestPrefix.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace {

namespace fs = std::filesystem;

using TAnswer = int (*)();
using TLoad = HMODULE (*)(const char*);
using TSelf = HMODULE (*)();

// Gives the Windows spelling of a built test binary, so expected names compare against what the
// loader reports for that same file.
AnsiString BinWinPath(const char* file) { return UnixPathToWin(TestBinDir() + "/" + file); }

// Looks up an exported int function and calls it; -1 marks a missing export, distinct from the
// probes' answers 42 and 7.
int CallAnswer(HMODULE h, const char* name) {
  const auto f = reinterpret_cast<TAnswer>(GetProcAddress(h, name));
  return f ? f() : -1;
}

// A prefix holding copies of the probe library where the search routes look.
class LibraryTest : public testing::Test {
protected:
  // HostExe makes C:\Host both the starting current directory and the host folder the search uses.
  // LibraryPath lists a folder that does not exist before D:\Libs, with a space after the
  // separator, so the search has to get past a missing entry and a space. Bad.dll holds text and
  // serves the ERROR_BAD_EXE_FORMAT case, and .keep creates drive_d.
  LibraryTest()
      : Prefix({{"platform.ini", "[Platform]\r\nHostExe=C:\\Host\\Shell.exe\r\nLibraryPath=C:\\Nothing; D:\\Libs\r\n"},
                {"drive_c/Host/Shell.exe", ""},
                {"drive_c/Host/Bad.dll", "this is no library"},
                {"drive_d/Libs/.keep", ""}}) {}

  // Creates the parent folders first; overwrite lets a test place the same path again without
  // failing.
  void CopyProbe(const std::string& relative, const char* file = "WinProbe.dll") {
    fs::create_directories(fs::path(Prefix.Path(relative)).parent_path());
    fs::copy_file(TestBinDir() + "/" + file, Prefix.Path(relative), fs::copy_options::overwrite_existing);
  }

  TTempPrefix Prefix;
};

// ---- Search routes --------------------------------------------------------------------

struct TRoute {
  const char* Name;
  const char* Copies[2];  // where copies of WinProbe.dll are placed
  const char* Request;    // the name given to LoadLibrary
  const char* Found;      // GetModuleFileName of the result
};

// Prints only the route name, so a failure message shows which route broke.
std::ostream& operator<<(std::ostream& os, const TRoute& c) { return os << c.Name; }

// Found is the expected spelling. Folder and file names take their stored case, but the drive
// letter stays as requested (c: in FullPathAnyCase). .dll is appended when the request has no
// extension, and the host folder wins over LibraryPath when both hold a copy.
const TRoute Routes[] = {
    {"FullPathAnyCase", {"drive_c/KVT/Bin/WinProbe.dll", nullptr}, "c:\\kvt\\BIN\\winprobe.DLL", "c:\\KVT\\Bin\\WinProbe.dll"},
    {"ExtensionAdded", {"drive_c/KVT/Bin/WinProbe.dll", nullptr}, "C:\\KVT\\Bin\\WinProbe", "C:\\KVT\\Bin\\WinProbe.dll"},
    {"RelativeToCurrentDir", {"drive_c/Host/Plugins/WinProbe.dll", nullptr}, "Plugins\\WinProbe.dll", "C:\\Host\\Plugins\\WinProbe.dll"},
    {"HostFolder", {"drive_c/Host/WinProbe.dll", nullptr}, "WinProbe.dll", "C:\\Host\\WinProbe.dll"},
    {"LibraryPath", {"drive_d/Libs/WinProbe.dll", nullptr}, "WINPROBE", "D:\\Libs\\WinProbe.dll"},
    {"HostFolderBeforeLibraryPath", {"drive_d/Libs/WinProbe.dll", "drive_c/Host/WinProbe.dll"}, "winprobe.dll", "C:\\Host\\WinProbe.dll"},
};

class LibraryRouteTest : public LibraryTest, public testing::WithParamInterface<TRoute> {};

TEST_P(LibraryRouteTest, FindsTheLibrary) {
  const TRoute& c = GetParam();
  // Null slots are skipped, so a route may place one copy or two.
  for (const char* copy : c.Copies)
    if (copy) CopyProbe(copy);
  const HMODULE h = LoadLibrary(c.Request);
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(CallAnswer(h, "WinProbeAnswer"), 42);
  EXPECT_EQ(GetModuleFileName(h), c.Found);
  // WinProbeSelf returns the handle the library sees for itself, which must match the handle
  // LoadLibrary gave out.
  const auto self = reinterpret_cast<TSelf>(GetProcAddress(h, "WinProbeSelf"));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self(), h);  // the library finds its own handle
  EXPECT_TRUE(FreeLibrary(h));
}

INSTANTIATE_TEST_SUITE_P(Routes, LibraryRouteTest, testing::ValuesIn(Routes),
                         CaseName);

TEST_F(LibraryTest, TheCallersFolderComesFirst) {
  // The test program's own folder holds no libraries, so only the probe, which lives
  // beside its sibling, can find the sibling by name.
  SetLastError(0);
  EXPECT_EQ(LoadLibrary("WinProbeSibling.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  const HMODULE probe = LoadLibrary(BinWinPath("WinProbe.dll"));
  ASSERT_NE(probe, nullptr) << GetLastError();
  EXPECT_EQ(GetModuleFileName(probe), BinWinPath("WinProbe.dll"));
  // WinProbeLoad calls LoadLibrary from inside the probe, so the sibling can only be found if the
  // calling module's folder is searched.
  const auto load = reinterpret_cast<TLoad>(GetProcAddress(probe, "WinProbeLoad"));
  ASSERT_NE(load, nullptr);
  const HMODULE sibling = load("WinProbeSibling.dll");
  ASSERT_NE(sibling, nullptr) << GetLastError();
  EXPECT_EQ(CallAnswer(sibling, "WinProbeSiblingAnswer"), 7);
  EXPECT_EQ(GetModuleFileName(sibling), BinWinPath("WinProbeSibling.dll"));
  EXPECT_TRUE(FreeLibrary(sibling));
  EXPECT_TRUE(FreeLibrary(probe));
}

TEST_F(LibraryTest, FailuresSetTheWindowsCodes) {
  // The error is reset before each call so a stale code cannot pass. An unknown name, a missing
  // file in an existing folder, an unmapped drive and an empty name all give ERROR_MOD_NOT_FOUND.
  // A file that exists but is no library gives ERROR_BAD_EXE_FORMAT.
  SetLastError(0);
  EXPECT_EQ(LoadLibrary("NoSuchLib.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  SetLastError(0);
  EXPECT_EQ(LoadLibrary("C:\\Host\\NoSuch.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  SetLastError(0);
  EXPECT_EQ(LoadLibrary("Q:\\x.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  SetLastError(0);
  EXPECT_EQ(LoadLibrary("Bad.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  SetLastError(0);
  EXPECT_EQ(LoadLibrary(""), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(LibraryTest, OnlyOwnExportsAreFound) {
  CopyProbe("drive_c/Host/WinProbe.dll");
  const HMODULE h = LoadLibrary("WinProbe.dll");
  ASSERT_NE(h, nullptr);
  // A missing name and a name exported only by a library the probe depends on both fail with
  // ERROR_PROC_NOT_FOUND. The sibling's export is not visible through the probe's handle either.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(h, "malloc"), nullptr);  // a dependency's, not the library's
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(h, "WinProbeSiblingAnswer"), nullptr);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(LibraryTest, LoadsAreCounted) {
  CopyProbe("drive_c/Host/WinProbe.dll");
  const HMODULE first = LoadLibrary("WinProbe.dll");
  // The same file under another spelling returns the same handle and raises its count to two.
  const HMODULE second = LoadLibrary("C:\\HOST\\WINPROBE.DLL");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // The first free drops the count to one, so the module stays usable below.
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(CallAnswer(second, "WinProbeAnswer"), 42);  // still loaded
  EXPECT_EQ(GetModuleFileName(second), "C:\\Host\\WinProbe.dll");
  EXPECT_TRUE(FreeLibrary(second));
  // A third free finds no module and fails with ERROR_INVALID_HANDLE; a null handle fails too.
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(second));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

// ---- The host executable --------------------------------------------------------------

void LocalFunction() {}

TEST_F(LibraryTest, TheMainProgramIsTheHostExecutable) {
  // A null module means the main program, which is reported as HostExe rather than as the test
  // binary.
  EXPECT_EQ(GetModuleFileName(nullptr), "C:\\Host\\Shell.exe");
  // The address of a function in the test program maps to the main module's handle.
  const HMODULE self = GetModuleHandleFromAddress(reinterpret_cast<const void*>(&LocalFunction));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(GetModuleFileName(self), "C:\\Host\\Shell.exe");
  char small[8];
  SetLastError(0);
  // With an 8-byte buffer the call returns the full buffer size and sets
  // ERROR_INSUFFICIENT_BUFFER. It writes 7 characters plus the terminator, which leaves "C:\Host".
  EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(small, "C:\\Host");
  EXPECT_EQ(GetModuleHandleFromAddress(nullptr), nullptr);
}

TEST(LibraryHostTest, WithoutHostExeTheProgramsOwnPath) {
  TTempPrefix prefix;
  // Without a HostExe setting, the main module is the running test binary, read from
  // /proc/self/exe and mapped back to a Windows path.
  EXPECT_EQ(GetModuleFileName(nullptr), UnixPathToWin(fs::read_symlink("/proc/self/exe").string()));
}

}  // namespace
