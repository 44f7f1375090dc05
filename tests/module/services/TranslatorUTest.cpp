// Binding the language library: where it is found, what is missing, what stays loaded.
#include "module/services/CodeConverter.h"
#include "module/services/TranslatorU.h"
#include "tests/support/CaseName.h"
#include "tests/support/CodePageFixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

namespace {

using namespace codepage;

// Asks the loader for the file only if it is already resident. RTLD_NOLOAD never loads it, and a
// handle it does return raises the reference count, so that handle is closed at once to leave the
// count unchanged. The answer is true exactly when the file is mapped in this process.
bool IsMapped(const std::string& file) {
  void* handle = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

// The installation points the library search at the test binary folder. All three data procedures
// must resolve, and the same phrase is converted each way so that both directions are checked
// against one pair.
TEST(TranslatorTest, ConvertsThroughTheLibraryItFinds) {
  TInstallation install({.LibraryDir = TestBinDir()});
  TTranslator translator;
  ASSERT_NE(translator.Library, nullptr);
  EXPECT_NE(translator.GetBIG5Data, nullptr);
  EXPECT_NE(translator.GetGBData, nullptr);
  EXPECT_NE(translator.SaveOrder, nullptr);
  EXPECT_EQ(translator.GbToBig5(Gb(u"基本选项")), Big5(u"基本選項"));
  EXPECT_EQ(translator.Big5ToGb(Big5(u"基本選項")), Gb(u"基本选项"));
}

TEST(TranslatorTest, AResultLongerThanItsSourceIsReadWhole) {
  TInstallation install({.LibraryDir = TestBinDir()});
  TTranslator translator;
  // Twenty copies of 发 make 40 bytes of GB. GetBIG5Data answers one line per character with two
  // forms each, so 20 lines of 4 bytes plus 19 "\r\n" separators give 118 bytes, far more than the
  // source.
  const AnsiString source = Gb(u"发发发发发发发发发发发发发发发发发发发发");
  const AnsiString forms = CallLanguageProc(translator.GetBIG5Data, source);
  EXPECT_EQ(forms.size(), 20 * 4 + 19 * 2u);
  EXPECT_EQ(forms.substr(0, 6), Big5(u"發髮") + "\r\n");
}

TEST(TranslatorTest, AMissingLibraryIsReportedByName) {
  // With no library folder configured the file cannot be found, and the constructor throws instead
  // of returning. FAIL is reached only if it returns.
  TInstallation install({});
  try {
    TTranslator translator;
    FAIL() << "the translator was made without its library";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Load Library Kvlanguage.dll Error!");
  }
}

TEST(TranslatorTest, AMissingProcedureFailsAndLeavesNothingLoaded) {
  // This folder's library lacks BIG5toGB, so loading succeeds but resolving fails. The last check
  // requires the constructor to release the library before it throws.
  TInstallation install({.LibraryDir = KVLANGUAGE_PARTIAL_DIR});
  const std::string file = std::string(KVLANGUAGE_PARTIAL_DIR) + "/Kvlanguage.dll";
  try {
    TTranslator translator;
    FAIL() << "the translator was made without BIG5toGB";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Get Library Procedure Address Error!");
  }
  EXPECT_FALSE(IsMapped(file));
}

TEST(TranslatorTest, TheLibraryIsFreedWithTheTranslator) {
  // Every procedure resolves in this folder's library, so construction succeeds and the file is
  // mapped. Leaving the inner block destroys the translator, after which the file must no longer
  // be mapped.
  TInstallation install({.LibraryDir = KVLANGUAGE_FAILING_DIR});
  const std::string file = std::string(KVLANGUAGE_FAILING_DIR) + "/Kvlanguage.dll";
  {
    TTranslator translator;
    EXPECT_TRUE(IsMapped(file));
    // This stand-in refuses every conversion.
    EXPECT_THROW(translator.GbToBig5("abc"), EConvertError);
  }
  EXPECT_FALSE(IsMapped(file));
}

TEST(TranslatorTest, AnUnresolvedProcedureLeavesTheTextAlone) {
  TInstallation install({.LibraryDir = TestBinDir()});
  TTranslator translator;
  // With the procedure cleared after construction, Big5ToGb must return its input unchanged
  // instead of calling through a null pointer.
  translator.BIG5toGB = nullptr;
  EXPECT_EQ(translator.Big5ToGb(Big5(u"簡體")), Big5(u"簡體"));
}

// ---- The converter's constructor --------------------------------------------------------

struct TBindCase {
  const char* Name;
  // The code pages and library folder that the installation is set up with for this case.
  TInstall Install;
  bool Translator;          // a translator is made
  const char* Error;        // the constructor's error, or nullptr
};

// Prints only the name, so failure output and the generated test names identify the row.
std::ostream& operator<<(std::ostream& os, const TBindCase& c) { return os << c.Name; }

// In these rows a Big5 (950) interface, a GB interface on a Big5 system (ACP 950), or a data page
// that differs from the interface page calls for the library. Matching pages (936 and 936) or an
// English system (ACP 1252) need none. Without a library folder, each conversion-needing row makes
// the constructor throw rather than leave Translator null.
const TBindCase BindCases[] = {
    {"Big5InterfaceWithoutLibrary", {.UICodePage = "950"}, false, "Load Library Kvlanguage.dll Error!"},
    {"Big5InterfaceWithoutProcedure", {.UICodePage = "950", .LibraryDir = KVLANGUAGE_PARTIAL_DIR}, false,
     "Get Library Procedure Address Error!"},
    {"GbInterfaceOnBig5SystemWithoutLibrary", {.ACP = 950, .UICodePage = "936"}, false,
     "Load Library Kvlanguage.dll Error!"},
    {"Big5DataWithoutLibrary", {.UICodePage = "936", .DBCodePage = "950"}, false,
     "Load Library Kvlanguage.dll Error!"},
    {"NoConversionNeedsNoLibrary", {.UICodePage = "936", .DBCodePage = "936"}, false, nullptr},
    {"EnglishNeedsNoLibrary", {.ACP = 1252}, false, nullptr},
    {"Big5InterfaceWithLibrary", {.UICodePage = "950", .LibraryDir = TestBinDir()}, true, nullptr},
    {"Big5DataWithLibrary", {.UICodePage = "936", .DBCodePage = "950", .LibraryDir = TestBinDir()}, true, nullptr},
};

class ConverterBindTest : public testing::TestWithParam<TBindCase> {};

TEST_P(ConverterBindTest, BindsTheLibraryWhenAConversionIsConfigured) {
  const TBindCase& c = GetParam();
  TInstallation install(c.Install);
  // Held by pointer so that a converter exists after the try block only when its constructor
  // returned.
  std::unique_ptr<TCodeConverter> converter;
  try {
    converter = std::make_unique<TCodeConverter>(nullptr);
  } catch (const Exception& e) {
    // A throwing row must expect an error, and its message must match. The test ends here because
    // there is no converter to inspect.
    ASSERT_NE(c.Error, nullptr) << e.Message;
    EXPECT_EQ(e.Message, c.Error);
    return;
  }
  ASSERT_EQ(c.Error, nullptr) << "no error was raised";
  // Otherwise the row must expect no error, and a translator exists exactly when the row says so.
  EXPECT_EQ(converter->Translator != nullptr, c.Translator);
}

INSTANTIATE_TEST_SUITE_P(Converter, ConverterBindTest, testing::ValuesIn(BindCases),
                         CaseName);

}  // namespace
