// The option form's part of the controller's contract: creation, initialisation from the
// host parameter array, run requests, and closing that frees the form.
#include "module/framework/BaseGene.h"
#include "tests/support/CaseName.h"

#include "platform/ole/ComObj.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The deleter releases the form through Free, so a test that ends early still frees the form it
// made.
struct TFormFree {
  void operator()(TComponent* c) const { c->Free(); }
};
using TFormPtr = std::unique_ptr<TfrmBaseGene, TFormFree>;

// No owner, so only the returned pointer frees the form.
TFormPtr NewForm() { return TFormPtr(CreateComponent<TfrmBaseGene>(nullptr)); }

// State before any InitOptionForm or RunRequest call.
TEST(BaseGeneTest, StartsUninitialised) {
  TFormPtr form = NewForm();
  EXPECT_EQ(form->GetName(), "frmBaseGene");
  EXPECT_EQ(form->VersionStamp, "870401-0.00.00");
  EXPECT_TRUE(form->CompanyId.empty());
  EXPECT_TRUE(form->Interactive);
  EXPECT_EQ(form->FormResultCode, 0);
  EXPECT_TRUE(VarIsEmpty(form->FormResultData));
  EXPECT_FALSE(form->GetVisible());
}

struct TInitCase {
  const char* Name;
  Variant Params;
  bool Accepted;
  // Stored joins the four fields with "|". A refused call leaves three empty texts and window 0,
  // as in "|||0".
  const char* Stored;  // user|company|database|window after the call
};

void PrintTo(const TInitCase& c, std::ostream* os) { *os << c.Name << " " << VarToLiteral(c.Params); }

class InitOptionFormTest : public ::testing::TestWithParam<TInitCase> {};

// The module path is set first because an accepted call takes ProgramId from it. The file
// Tavo61C.dll gives Tavo61 from ProgramIdFromPath, yet ProgramId reads TAVO61. A refused call
// leaves ProgramId empty.
TEST_P(InitOptionFormTest, TakesOnlyAHostParameterArray) {
  TFormPtr form = NewForm();
  form->SetModulePath("C:\\KVT\\Client\\Tavo61C.dll");
  EXPECT_EQ(form->InitOptionForm(GetParam().Params), GetParam().Accepted);
  EXPECT_EQ(form->UserId + "|" + form->CompanyId + "|" + form->DatabaseName + "|" + std::to_string(form->HostWindow),
            GetParam().Stored);
  // When the call is refused, nothing at all is stored.
  EXPECT_EQ(form->ProgramId, GetParam().Accepted ? "TAVO61" : "");
}

Variant Array(std::initializer_list<Variant> values) { return VarArrayOf(values); }

// A five-element array with bounds 1..5. LowerBoundOne expects it to be refused, so arrays must
// start at 0.
Variant FromOne() {
  Variant v = VarArrayCreate({1, 5}, varVariant);
  for (int i = 1; i <= 5; ++i) v.PutElement({i}, Variant("x"));
  return v;
}

// Only a one-dimensional array from 0 with at least five elements is accepted, and a sixth element
// is ignored. An Unassigned window reads as 0, but a Null or non-numeric window refuses the whole
// array, and wide texts are stored as plain texts.
const TInitCase InitCases[] = {
    {"Five", Array({"KVADMIN", "KVT01", "KVTDB01", 4242, ""}), true, "KVADMIN|KVT01|KVTDB01|4242"},
    {"Six", Array({"U", "C", "D", 7, "", "more"}), true, "U|C|D|7"},
    {"UnassignedWindow", Array({"U", "C", "D", Variant(), ""}), true, "U|C|D|0"},
    {"NullWindow", Array({"U", "C", "D", Null(), ""}), false, "|||0"},
    {"WideTexts", Array({u"U", u"C", u"D", 1, ""}), true, "U|C|D|1"},
    {"Four", Array({"U", "C", "D", 7}), false, "|||0"},
    {"Empty", Variant(), false, "|||0"},
    {"Null", Null(), false, "|||0"},
    {"Text", Variant("U"), false, "|||0"},
    {"LowerBoundOne", FromOne(), false, "|||0"},
    {"TwoDimensions", VarArrayCreate({0, 4, 0, 1}, varVariant), false, "|||0"},
    {"WindowNotANumber", Array({"U", "C", "D", "hwnd", ""}), false, "|||0"},
};

INSTANTIATE_TEST_SUITE_P(Params, InitOptionFormTest, ::testing::ValuesIn(InitCases),
                         CaseName);

// After one accepted initialisation a second one returns false and leaves the user, company,
// database and window of the first.
TEST(BaseGeneTest, ASecondInitialisationIsRefusedAndChangesNothing) {
  TFormPtr form = NewForm();
  ASSERT_TRUE(form->InitOptionForm(Array({"U1", "C1", "D1", 1, ""})));
  EXPECT_FALSE(form->InitOptionForm(Array({"U2", "C2", "D2", 2, ""})));
  EXPECT_EQ(form->UserId + form->CompanyId + form->DatabaseName, "U1C1D1");
  EXPECT_EQ(form->HostWindow, 1u);
}

struct TPathCase {
  const char* Path;
  const char* ProgramId;
  bool Library;
};

void PrintTo(const TPathCase& c, std::ostream* os) { *os << c.Path; }

class ProgramIdTest : public ::testing::TestWithParam<TPathCase> {};

// ProgramIdFromPath keeps at most six characters of the file name in their case: Tavo61C.dll gives
// Tavo61 and ABCDEFG.exe gives ABCDEF. IsLibrary is true for a .dll extension in any case, and
// false for .exe or for no extension.
TEST_P(ProgramIdTest, ComesFromTheFileName) {
  EXPECT_EQ(TfrmBaseGene::ProgramIdFromPath(GetParam().Path), GetParam().ProgramId);
  TFormPtr form = NewForm();
  form->SetModulePath(GetParam().Path);
  EXPECT_EQ(form->IsLibrary(), GetParam().Library);
}

// The last path has a dot only in a folder name, and that dot is not taken as the file's
// extension.
const TPathCase PathCases[] = {
    {"C:\\KVT\\Client\\Tavo61C.dll", "Tavo61", true},
    {"C:\\KVT\\Client\\Legacy\\TAVO61C.DLL", "TAVO61", true},
    {"C:\\KVT\\Client\\Tavo61CX.exe", "Tavo61", false},
    {"C:\\KVT\\Client\\ABCDEFG.exe", "ABCDEF", false},
    {"C:\\KVT\\Client\\Abc.dll", "Abc", true},
    {"Tavo61C.Dll", "Tavo61", true},
    {"C:\\KVT\\Client\\Report.Program\\Tavo62C", "Tavo62", false},
};

INSTANTIATE_TEST_SUITE_P(Paths, ProgramIdTest, ::testing::ValuesIn(PathCases));

struct TRunCase {
  const char* Name;
  Variant Request;
  bool Interactive;
  bool StoredLayout;
};

void PrintTo(const TRunCase& c, std::ostream* os) { *os << c.Name; }

class RunRequestTest : public ::testing::TestWithParam<TRunCase> {};

TEST_P(RunRequestTest, ReadsModeAndLayoutFlag) {
  TFormPtr form = NewForm();
  form->RunRequest(GetParam().Request);
  EXPECT_EQ(form->Interactive, GetParam().Interactive);
  EXPECT_EQ(form->StoredLayout, GetParam().StoredLayout);
}

// A request is [flag, [mode, [layout flag, ...]]]. Modes 0 and 1 leave the form interactive, while
// 2 and 5 do not. StoredLayout follows the inner flag and is false when that flag is absent. A
// missing run part or a non-array request leaves the defaults, true and false.
const TRunCase RunCases[] = {
    {"ModeZero", Array({true, Array({0, Array({true, Variant()})})}), true, true},
    {"ModeOne", Array({true, Array({1})}), true, false},
    {"ModeTwo", Array({false, Array({2, Array({false, Variant()})})}), false, false},
    {"ModeFive", Array({false, Array({5, Array({true})})}), false, true},
    {"NoRun", Array({true, Variant()}), true, false},
    {"NotAnArray", Variant(3), true, false},
};

INSTANTIATE_TEST_SUITE_P(Requests, RunRequestTest, ::testing::ValuesIn(RunCases),
                         CaseName);

// Notices when the form it watches is destroyed.
class TWatcher : public TComponent {
public:
  TWatcher() : TComponent(nullptr) {}
  // FreeNotification registers the watcher with the form, so opRemove arrives as the form is
  // destroyed.
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove) Gone = true;
  }
  bool Gone = false;
};

// Close does not free the form at once. It is gone only after pending messages are processed.
TEST(BaseGeneTest, ClosingTheFormFreesIt) {
  TfrmBaseGene* form = CreateComponent<TfrmBaseGene>(nullptr);
  TWatcher watcher;
  form->FreeNotification(&watcher);
  form->Show();
  form->Close();
  EXPECT_FALSE(watcher.Gone);
  Application->ProcessMessages();
  EXPECT_TRUE(watcher.Gone);
}

TEST(BaseGeneTest, ClosingAModalFormFreesItAfterShowModal) {
  TfrmBaseGene* form = CreateComponent<TfrmBaseGene>(nullptr);
  TWatcher watcher;
  form->FreeNotification(&watcher);
  // Here ShowModal returns mrCancel and leaves the form alive. It is freed only when messages are
  // processed afterwards.
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_FALSE(watcher.Gone);
  Application->ProcessMessages();
  EXPECT_TRUE(watcher.Gone);
}

// Holding the host in HostObject adds one reference, giving a count of 2. Free must drop it back
// to 1.
TEST(BaseGeneTest, DestructionReleasesTheHostObject) {
  auto host = std::make_shared<TAutoObject>();
  TfrmBaseGene* form = CreateComponent<TfrmBaseGene>(nullptr);
  form->HostObject = Variant(host);
  EXPECT_EQ(host.use_count(), 2);
  form->Free();
  EXPECT_EQ(host.use_count(), 1);
}

}  // namespace
