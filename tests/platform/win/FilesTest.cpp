/*
 * Tests the Windows-style file functions against a host folder tree built by TTempPrefix. In that
 * tree, drive_c holds drive C: and unc/Server/Share holds the share \\Server\Share. Each fixture
 * seeds its files in its constructor, so every test starts from the listed tree. The tests show
 * that names match without regard to case and that failures set Windows last-error codes, checked
 * after SetLastError(0). They also show that replacing writes leave no extra files, and how
 * ExpandFileName, DOS file dates and FindFirst/FindNext/FindClose behave.
 */
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Files.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestPrefix.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <vector>

namespace {

// ---- Expanding names ------------------------------------------------------------------

struct TExpand {
  const char* Name;
  const char* Input;
  const char* Expected;
};

// Streams Name and Input, so a failing row shows which path it expanded.
std::ostream& operator<<(std::ostream& os, const TExpand& c) { return os << c.Name << ": " << c.Input; }

// Worked rows use the current folder set in the fixture. "Log\a.log" is joined to it, "..\Other"
// climbs one level and "\Windows" starts at the drive root. "c:Log" uses drive C's current folder,
// while "D:data" resolves from D:'s root. ".." never climbs above a drive root or above the
// share's \\srv\sh.
const TExpand Expansions[] = {
    {"Absolute", "C:\\KVT\\Client\\x.ini", "C:\\KVT\\Client\\x.ini"},
    {"DotsAndSlashes", "C:/KVT/./Log/../Client//x.ini", "C:\\KVT\\Client\\x.ini"},
    {"TrailingBackslashKept", "C:\\KVT\\Client\\", "C:\\KVT\\Client\\"},
    {"DotDotStopsAtTheRoot", "C:\\..\\..\\x", "C:\\x"},
    {"Relative", "Log\\a.log", "C:\\KVT\\Log\\a.log"},
    {"ParentOfCurrent", "..\\Other", "C:\\Other"},
    {"RootOfCurrentDrive", "\\Windows", "C:\\Windows"},
    {"DriveRelativeSameDrive", "c:Log", "C:\\KVT\\Log"},
    {"DriveAloneIsItsCurrentFolder", "c:", "C:\\KVT"},
    {"DriveRelativeOtherDrive", "D:data", "D:\\data"},
    {"Share", "\\\\srv\\sh\\a\\..\\b", "\\\\srv\\sh\\b"},
    {"DoubleByteTrailBackslash", "C:\\\x81\x5C\\x", "C:\\\x81\x5C\\x"},
};

class ExpandFileNameTest : public testing::TestWithParam<TExpand> {
protected:
  // The seeded file makes the folder tree exist, so SetCurrentDir has a folder to change to.
  ExpandFileNameTest() : Prefix({{"drive_c/KVT/Log/.keep", ""}}) { SetCurrentDir("C:\\KVT"); }
  TTempPrefix Prefix;
};

TEST_P(ExpandFileNameTest, GivesTheFullPath) { EXPECT_EQ(ExpandFileName(GetParam().Input), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(Names, ExpandFileNameTest, testing::ValuesIn(Expansions),
                         CaseName);

// ---- Files and folders ----------------------------------------------------------------

class FileFunctionsTest : public testing::Test {
protected:
  // Seeds a settings file, a non-empty subfolder and one file on the share. Later tests count
  // these entries.
  FileFunctionsTest()
      : Prefix({{"drive_c/KVT/Client/StewardC.ini", "[Server]\r\n"},
                {"drive_c/KVT/Client/Sub/keep.txt", "k"},
                {"unc/Server/Share/report.txt", "r"}}) {}
  TTempPrefix Prefix;
};

TEST_F(FileFunctionsTest, ExistenceIgnoresCase) {
  EXPECT_TRUE(FileExists("c:\\kvt\\CLIENT\\stewardc.ini"));
  // A folder is not a file for FileExists, and DirectoryExists accepts a trailing backslash.
  EXPECT_FALSE(FileExists("C:\\KVT\\Client"));
  EXPECT_TRUE(DirectoryExists("C:\\kvt\\client\\"));
  EXPECT_TRUE(DirectoryExists("C:\\"));
  EXPECT_FALSE(DirectoryExists("C:\\KVT\\Client\\StewardC.ini"));
  EXPECT_TRUE(FileExists("\\\\SERVER\\share\\Report.TXT"));
  // Clearing the code first means the codes checked below come from these calls. A missing folder
  // gives ERROR_PATH_NOT_FOUND; a missing file in an existing folder gives ERROR_FILE_NOT_FOUND.
  SetLastError(0);
  EXPECT_FALSE(FileExists("C:\\KVT\\Nowhere\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(FileExists("C:\\KVT\\Client\\none.ini"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // An unmapped drive and an empty name both report false.
  EXPECT_FALSE(FileExists("Q:\\x"));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(FileFunctionsTest, FoldersAreCreatedAndRemoved) {
  SetLastError(0);
  // CreateDir makes one level only, so a missing parent makes it fail.
  EXPECT_FALSE(CreateDir("C:\\KVT\\Missing\\Deeper"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // ForceDirectories creates every missing level. The existing second level keeps its host
  // spelling, and log, 2024 and 05 are created as typed.
  EXPECT_TRUE(ForceDirectories("c:\\kvt\\log\\2024\\05\\"));
  EXPECT_TRUE(std::filesystem::is_directory(Prefix.Path("drive_c/KVT/log/2024/05")));
  EXPECT_TRUE(ForceDirectories("C:\\KVT\\Log\\2024"));  // already there
  EXPECT_FALSE(ForceDirectories("Q:\\x\\y"));
  // The folder already exists under another case, so creating it fails with ERROR_ALREADY_EXISTS.
  EXPECT_FALSE(CreateDir("C:\\KVT\\CLIENT"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  // A folder must be empty to be removed, so its file is first deleted by a name in another case.
  EXPECT_FALSE(RemoveDir("C:\\KVT\\Client\\Sub"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_TRUE(DeleteFile("C:\\KVT\\Client\\SUB\\KEEP.TXT"));
  EXPECT_TRUE(RemoveDir("C:\\KVT\\Client\\Sub"));
  EXPECT_FALSE(DirectoryExists("C:\\KVT\\Client\\Sub"));
  // DeleteFile on a folder gives ERROR_ACCESS_DENIED, not ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(DeleteFile("C:\\KVT\\Client"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFile("C:\\KVT\\Client\\gone.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileFunctionsTest, BytesAreReadWrittenAndAppended) {
  AnsiString content;
  ASSERT_TRUE(ReadFileBytes("C:\\kvt\\client\\STEWARDC.INI", content));
  EXPECT_EQ(content, "[Server]\r\n");

  // The explicit length keeps the zero byte, so the round trip shows that zero and high bytes pass
  // through unchanged.
  const AnsiString bytes("GB \xBB\xF9\x00\xFF end", 10);
  ASSERT_TRUE(WriteFileBytes("C:\\KVT\\Client\\数据.bin", bytes));
  // The host file name is compared as raw bytes, and the read back uses another case of the name.
  EXPECT_EQ(Prefix.ReadFile("drive_c/KVT/Client/\xE6\x95\xB0\xE6\x8D\xAE.bin"), bytes);
  ASSERT_TRUE(ReadFileBytes("c:\\KVT\\CLIENT\\数据.BIN", content));
  EXPECT_EQ(content, bytes);

  // A write replaces the whole old content.
  ASSERT_TRUE(WriteFileBytes("C:\\KVT\\Client\\StewardC.ini", "new"));
  EXPECT_EQ(Prefix.ReadFile("drive_c/KVT/Client/StewardC.ini"), "new");

  // The first append creates the file; the second finds it under another case and appends.
  ASSERT_TRUE(AppendFileBytes("C:\\KVT\\Client\\a.log", "one\r\n"));
  ASSERT_TRUE(AppendFileBytes("C:\\KVT\\CLIENT\\A.LOG", "two\r\n"));
  EXPECT_EQ(Prefix.ReadFile("drive_c/KVT/Client/a.log"), "one\r\ntwo\r\n");

  SetLastError(0);
  EXPECT_FALSE(ReadFileBytes("C:\\KVT\\Client\\none.txt", content));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(WriteFileBytes("C:\\KVT\\NoFolder\\x.txt", "x"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Reading a folder as a file gives ERROR_ACCESS_DENIED.
  EXPECT_FALSE(ReadFileBytes("C:\\KVT\\Client", content));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // Nothing is left behind by the replacing writes.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Prefix.Path("drive_c/KVT/Client")))
    names.push_back(e.path().filename().string());
  // Four entries remain: the settings file, Sub, the .bin file and a.log. No temporary file is
  // left behind.
  EXPECT_EQ(names.size(), 4u);
}

TEST_F(FileFunctionsTest, AFailedWriteKeepsTheOldContent) {
  bool written = true;
  {
    // The limit is in force only inside this block, so the checks below run without it.
    const TFileSizeLimit limit(64);
    written = WriteFileBytes("C:\\KVT\\Client\\StewardC.ini", std::string(1000, 'x'));
  }
  EXPECT_FALSE(written);
  // With the limit set to 64, the 1000-byte write fails. The old content stays, and only the
  // settings file and Sub remain, so no partial file is left.
  EXPECT_EQ(Prefix.ReadFile("drive_c/KVT/Client/StewardC.ini"), "[Server]\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Prefix.Path("drive_c/KVT/Client")),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(FileFunctionsTest, RenameNeverReplaces) {
  ASSERT_TRUE(WriteFileBytes("C:\\KVT\\Client\\b.txt", "b"));
  SetLastError(0);
  // The target is matched without case. STEWARDC.INI exists, so the rename fails with
  // ERROR_ALREADY_EXISTS and the target keeps its content.
  EXPECT_FALSE(RenameFile("C:\\KVT\\Client\\b.txt", "C:\\KVT\\Client\\STEWARDC.INI"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Prefix.ReadFile("drive_c/KVT/Client/StewardC.ini"), "[Server]\r\n");
  // The source is found ignoring case, and the file moves into Sub under the new name.
  EXPECT_TRUE(RenameFile("C:\\KVT\\Client\\B.TXT", "C:\\KVT\\Client\\Sub\\c.txt"));
  EXPECT_EQ(Prefix.ReadFile("drive_c/KVT/Client/Sub/c.txt"), "b");
  // A change of case only gives the file its new spelling.
  EXPECT_TRUE(RenameFile("C:\\KVT\\Client\\Sub\\c.txt", "C:\\KVT\\Client\\Sub\\C.TXT"));
  EXPECT_TRUE(Prefix.Exists("drive_c/KVT/Client/Sub/C.TXT"));
  EXPECT_FALSE(Prefix.Exists("drive_c/KVT/Client/Sub/c.txt"));
  EXPECT_FALSE(RenameFile("C:\\KVT\\Client\\none.txt", "C:\\KVT\\Client\\x.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileFunctionsTest, CopyKeepsContentAndDate) {
  ASSERT_EQ(FileSetDate("C:\\KVT\\Client\\StewardC.ini", DateTimeToFileDate(EncodeDateTime(2020, 2, 29, 13, 45, 10, 0))), 0);
  // TRUE is the fail-if-exists flag. The copy gets both the source's content and its file date.
  EXPECT_TRUE(CopyFile("C:\\kvt\\client\\stewardc.ini", "\\\\server\\share\\copy.ini", TRUE));
  EXPECT_EQ(Prefix.ReadFile("unc/Server/Share/copy.ini"), "[Server]\r\n");
  EXPECT_EQ(FileAge("\\\\server\\share\\copy.ini"), FileAge("C:\\KVT\\Client\\StewardC.ini"));
  ASSERT_TRUE(WriteFileBytes("\\\\server\\share\\copy.ini", "changed"));
  SetLastError(0);
  // The existing target is found under another case. With the flag set the copy fails with
  // ERROR_FILE_EXISTS, a different code from RenameFile's ERROR_ALREADY_EXISTS, and the target is
  // left unchanged. FALSE overwrites it.
  EXPECT_FALSE(CopyFile("C:\\KVT\\Client\\StewardC.ini", "\\\\server\\share\\COPY.INI", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(Prefix.ReadFile("unc/Server/Share/copy.ini"), "changed");
  EXPECT_TRUE(CopyFile("C:\\KVT\\Client\\StewardC.ini", "\\\\server\\share\\COPY.INI", FALSE));
  EXPECT_EQ(Prefix.ReadFile("unc/Server/Share/copy.ini"), "[Server]\r\n");
  EXPECT_FALSE(CopyFile("C:\\KVT\\Client\\none.ini", "C:\\KVT\\x.ini", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// ---- File dates -----------------------------------------------------------------------

struct TFileDate {
  const char* Name;
  int Year, Month, Day, Hour, Min, Sec;
  // Packed DOS date and time expected for the fields above.
  int DosDate;
};

std::ostream& operator<<(std::ostream& os, const TFileDate& c) { return os << c.Name; }

// The packed value holds the date in the high 16 bits and the time in the low 16 bits, with
// seconds halved. 1980-01-01 00:00:00 gives date (0<<9)|(1<<5)|1 = 0x0021 and time 0, hence
// 0x00210000. Halving stores 59 seconds as 29, which reads back as 58.
const TFileDate FileDates[] = {
    {"FirstDosDay", 1980, 1, 1, 0, 0, 0, 0x00210000},
    {"LeapDay", 2020, 2, 29, 13, 45, 10, 0x505D6DA5},
    {"LastSecondRoundsDown", 2023, 12, 31, 23, 59, 59, 0x579FBF7D},
};

class FileDateTest : public testing::TestWithParam<TFileDate> {
protected:
  FileDateTest() : Prefix({{"drive_c/a.txt", "a"}}) {}
  TTempPrefix Prefix;
};

TEST_P(FileDateTest, DosDatesConvertAndStick) {
  const TFileDate& c = GetParam();
  const TDateTime when = EncodeDateTime(c.Year, c.Month, c.Day, c.Hour, c.Min, c.Sec, 0);
  EXPECT_EQ(DateTimeToFileDate(when), c.DosDate);
  // Converting back rounds the seconds down to an even number, so the expected time uses Sec / 2 *
  // 2.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", FileDateToDateTime(c.DosDate)),
            FormatDateTime("yyyy-mm-dd hh:nn:ss", EncodeDateTime(c.Year, c.Month, c.Day, c.Hour, c.Min, c.Sec / 2 * 2, 0)));
  // The date set on the file is read back by FileAge unchanged, through a name in another case.
  ASSERT_EQ(FileSetDate("C:\\A.TXT", c.DosDate), 0);
  EXPECT_EQ(FileAge("c:\\a.txt"), c.DosDate);
}

INSTANTIATE_TEST_SUITE_P(Dates, FileDateTest, testing::ValuesIn(FileDates),
                         CaseName);

// FileSetDateTime keeps milliseconds, which the TDateTime overload of FileAge reads back. The
// packed form has only two-second steps and cannot hold them.
TEST(FileDateEdgeTest, MillisecondsAndErrors) {
  TTempPrefix prefix({{"drive_c/a.txt", "a"}});
  const TDateTime when = EncodeDateTime(2024, 5, 6, 10, 30, 15, 250);
  ASSERT_TRUE(FileSetDateTime("C:\\a.txt", when));
  TDateTime read = 0;
  ASSERT_TRUE(FileAge("C:\\A.txt", read));
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", read), "2024-05-06 10:30:15.250");
  // For a missing file, FileAge returns -1 or false, and FileSetDate returns the error code rather
  // than zero.
  EXPECT_EQ(FileAge("C:\\none.txt"), -1);
  EXPECT_FALSE(FileAge("C:\\none.txt", read));
  EXPECT_EQ(FileSetDate("C:\\none.txt", 0x00210000), static_cast<int>(ERROR_FILE_NOT_FOUND));
  // A packed value of zero is refused with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(FileSetDate("C:\\a.txt", 0x00000000), static_cast<int>(ERROR_INVALID_PARAMETER));
  // Dates before 1980 have no DOS form and convert to 0. Converting -1 back raises EConvertError.
  EXPECT_EQ(DateTimeToFileDate(EncodeDate(1979, 12, 31)), 0);
  EXPECT_THROW(FileDateToDateTime(-1), EConvertError);
}

// ---- Listing folders ------------------------------------------------------------------

struct TListing {
  const char* Name;
  const char* Path;
  // faXxx mask that selects which kinds of entry are listed besides plain files.
  int Attr;
  const char* Expected;  // names joined by "|"; "" when nothing is found
  int Result;            // of FindFirst
};

std::ostream& operator<<(std::ostream& os, const TListing& c) { return os << c.Name << ": " << c.Path; }

// Folders, with "." and "..", appear only with faDirectory, and the dot-named file only with
// faHidden. Plain files appear even for 0. Names are sorted without case, so Sub falls between
// noext and x1.txt. "*." matches names without an extension, the folder Sub included, and "?"
// matches one whole Chinese character. A drive root lists no dot entries.
const TListing Listings[] = {
    {"AllFiles", "C:\\Data\\*.*", faAnyFile & ~faDirectory & ~faHidden, "a.INI|b.ini|c.txt|noext|x1.txt|数据.txt", 0},
    {"WithFolders", "C:\\Data\\*", faDirectory, ".|..|a.INI|b.ini|c.txt|noext|Sub|x1.txt|数据.txt", 0},
    {"Hidden", "C:\\data\\*", faHidden, ".hidden|a.INI|b.ini|c.txt|noext|x1.txt|数据.txt", 0},
    {"ExtensionIgnoresCase", "C:\\DATA\\*.ini", faAnyFile, "a.INI|b.ini", 0},
    {"QuestionMark", "C:\\Data\\?.txt", faAnyFile, "c.txt", 0},
    {"QuestionMarkIsOneCharacter", "C:\\Data\\??.txt", faAnyFile, "x1.txt|数据.txt", 0},
    {"NoExtension", "C:\\Data\\*.", faAnyFile, "noext|Sub", 0},
    {"StarDotStarMatchesNoExtension", "C:\\Data\\noext.*", faAnyFile, "noext", 0},
    {"OneFile", "c:\\data\\B.INI", 0, "b.ini", 0},
    {"Chinese", "C:\\Data\\数*", 0, "数据.txt", 0},
    {"DriveRootHasNoDots", "C:\\*", faDirectory, "Data", 0},
    {"NothingMatches", "C:\\Data\\*.doc", faAnyFile, "", static_cast<int>(ERROR_FILE_NOT_FOUND)},
    {"NoSuchFolder", "C:\\Nowhere\\*", faAnyFile, "", static_cast<int>(ERROR_PATH_NOT_FOUND)},
};

class FindFirstTest : public testing::TestWithParam<TListing> {
protected:
  // Seeds a Data folder with names of mixed case, no extension, a leading dot, Chinese characters
  // and a subfolder.
  FindFirstTest()
      : Prefix({{"drive_c/Data/b.ini", "bb"},
                {"drive_c/Data/a.INI", "a"},
                {"drive_c/Data/c.txt", "ccc"},
                {"drive_c/Data/x1.txt", ""},
                {"drive_c/Data/noext", ""},
                {"drive_c/Data/.hidden", ""},
                {"drive_c/Data/\xE6\x95\xB0\xE6\x8D\xAE.txt", ""},
                {"drive_c/Data/Sub/inner.txt", ""}}) {}
  TTempPrefix Prefix;
};

TEST_P(FindFirstTest, ListsMatchingEntriesInNameOrder) {
  const TListing& c = GetParam();
  TSearchRec sr;
  std::string names;
  // FindFirst must return the row's Result. On success FindNext continues until it returns
  // ERROR_NO_MORE_FILES, and FindClose runs in every case.
  int r = FindFirst(c.Path, c.Attr, sr);
  EXPECT_EQ(r, c.Result);
  while (r == 0) {
    if (!names.empty()) names += "|";
    names += sr.Name;
    r = FindNext(sr);
  }
  FindClose(sr);
  if (c.Result == 0) {
    EXPECT_EQ(r, static_cast<int>(ERROR_NO_MORE_FILES));
  }
  EXPECT_EQ(names, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Masks, FindFirstTest, testing::ValuesIn(Listings),
                         CaseName);

// "." comes first and ".." second, so two FindNext calls reach c.txt. Its record carries size 3,
// only faArchive, and the date just set.
TEST(FindFirstRecordTest, CarriesSizeAttributesAndDate) {
  TTempPrefix prefix({{"drive_c/Data/c.txt", "ccc"}, {"drive_c/Data/Sub/x", ""}});
  ASSERT_EQ(FileSetDate("C:\\Data\\c.txt", 0x505D6DA5), 0);
  TSearchRec sr;
  ASSERT_EQ(FindFirst("C:\\Data\\*", faDirectory, sr), 0);
  EXPECT_EQ(sr.Name, ".");
  EXPECT_TRUE(sr.Attr & faDirectory);
  ASSERT_EQ(FindNext(sr), 0);
  ASSERT_EQ(FindNext(sr), 0);
  EXPECT_EQ(sr.Name, "c.txt");
  EXPECT_EQ(sr.Size, 3);
  EXPECT_EQ(sr.Attr, faArchive);
  EXPECT_EQ(sr.Time, 0x505D6DA5);
  ASSERT_EQ(FindNext(sr), 0);
  EXPECT_EQ(sr.Name, "Sub");
  EXPECT_EQ(sr.Attr, faDirectory);
  FindClose(sr);
  // After FindClose, FindNext returns ERROR_NO_MORE_FILES.
  EXPECT_EQ(FindNext(sr), static_cast<int>(ERROR_NO_MORE_FILES));
}

}  // namespace
