/*
 * Checks the Win32 profile calls on an ini file in the prefix: null section or key names list
 * sections or keys as zero-separated strings ending in a double zero, section names match
 * regardless of case, and writes go back to the file.
 */
#include "platform/win/Profile.h"
#include "tests/support/TestPrefix.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ---- Profile lists through the Win32 form ---------------------------------------------

TEST(ProfileListTest, NullNamesListSectionsAndKeys) {
  TTempPrefix prefix({{"drive_c/p.ini", "[One]\r\na=1\r\nb=2\r\n[Two]\r\n"}});
  char buffer[32];
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, "C:\\p.ini");
  // n excludes the final zero, so n + 1 bytes include both terminators.
  EXPECT_EQ(std::string(buffer, n + 1), std::string("One\0Two\0\0", 9));
  n = GetPrivateProfileString("one", nullptr, "", buffer, sizeof buffer, "C:\\p.ini");
  EXPECT_EQ(std::string(buffer, n + 1), std::string("a\0b\0\0", 5));
  n = GetPrivateProfileString(nullptr, nullptr, "", buffer, 5, "C:\\p.ini");
  EXPECT_EQ(n, 3u);  // truncated: size - 2
  EXPECT_EQ(GetPrivateProfileInt("One", "b", 9, "C:\\p.ini"), 2u);
  EXPECT_EQ(GetPrivateProfileInt("One", "c", 9, "C:\\p.ini"), 9u);
  EXPECT_TRUE(WritePrivateProfileString("Two", "c", "3", "C:\\p.ini"));
  // A null key and value delete the whole section.
  EXPECT_TRUE(WritePrivateProfileString("One", nullptr, nullptr, "C:\\p.ini"));
  EXPECT_EQ(prefix.ReadFile("drive_c/p.ini"), "[Two]\r\nc=3\r\n");
}

}  // namespace
