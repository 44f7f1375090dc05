/*
 * Implements the throw-away prefix. The constructor makes a unique folder under the system
 * temporary directory, writes each given file into it, remembers the process's current prefix and
 * then switches the process to the new folder. The destructor switches back and deletes the
 * folder, ignoring any error while removing it. Path joins a relative name onto the folder, and
 * WriteFile, ReadFile and Exists all build on Path.
 */
#include "tests/support/TestPrefix.h"

#include "platform/rtl/System.h"
#include "platform/win/Prefix.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TTempPrefix::TTempPrefix() : TTempPrefix(std::map<std::string, std::string>{}) {}

TTempPrefix::TTempPrefix(std::initializer_list<std::pair<const std::string, std::string>> files)
    : TTempPrefix(std::map<std::string, std::string>(files)) {}

TTempPrefix::TTempPrefix(const std::map<std::string, std::string>& files) {
  // mkdtemp replaces the trailing XXXXXX in place with a unique suffix and creates the folder.
  std::string pattern = (fs::temp_directory_path() / "tavo-prefix-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw EInOutError("Cannot create a temporary prefix: " + std::string(std::strerror(errno)), errno);
  FDir = pattern;
  fs::create_directories(FDir + "/drive_c");
  for (const auto& [relative, content] : files) WriteFile(relative, content);
  // The old prefix is saved and replaced only after every file is written, so a failed write
  // throws before the process prefix changes.
  FPreviousPrefix = GetPrefixDir();
  SetPrefix(FDir);
}

TTempPrefix::~TTempPrefix() {
  // The process is pointed back first, so it no longer uses the folder when the folder is removed.
  SetPrefix(FPreviousPrefix);
  std::error_code ec;
  fs::remove_all(FDir, ec);
}

std::string TTempPrefix::Path(const std::string& relative) const { return FDir + "/" + relative; }

void TTempPrefix::WriteFile(const std::string& relative, const std::string& content) const {
  const fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // The stream is checked once after the write, so a failure to open and a failure to write both
  // throw.
  if (!out) throw EInOutError("Cannot write " + path.string(), EIO);
}

std::string TTempPrefix::ReadFile(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TTempPrefix::Exists(const std::string& relative) const {
  std::error_code ec;
  return fs::exists(Path(relative), ec);
}

std::string TestBinDir() {
  const char* env = std::getenv("TAVO_BIN_DIR");
  // An unset or empty variable falls back to the build-time TAVO_BUILD_BIN_DIR.
  return env && *env ? std::string(env) : std::string(TAVO_BUILD_BIN_DIR);
}
