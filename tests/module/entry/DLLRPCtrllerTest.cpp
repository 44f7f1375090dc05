// The controller linked into the test program, with a form class of the test's own that
// records what reaches it, and the registration globals within reach.
#include "module/entry/DLLFunc.h"
#include "module/entry/DLLRPCtrller.h"

#include "platform/ole/ComObj.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Windows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Shared log written by TRecordingForm, cleared in SetUp; tests compare its exact sequence, so
// each entry and its order matter.
std::vector<std::string> FormLog;

// An option form that logs its own show, hide and destroy handlers and the run requests
// it receives; it may refuse run requests.
class TRecordingForm : public TfrmBaseGene {
  TAVO_CLASS(TRecordingForm, TfrmBaseGene)
public:
  using TfrmBaseGene::TfrmBaseGene;

  // Reads OnDestroy before replacing it, keeping the handler set by the base construction in
  // FResourceDestroy so that OwnDestroy can still chain to it.
  void AfterConstruction() override {
    TfrmBaseGene::AfterConstruction();
    OnShow = TNotifyEvent(this, &TRecordingForm::OwnShow);
    OnHide = TNotifyEvent(this, &TRecordingForm::OwnHide);
    FResourceDestroy = OnDestroy;
    OnDestroy = TNotifyEvent(this, &TRecordingForm::OwnDestroy);
  }
  // Logs the request before it may throw, so a refused run still leaves one entry; the failing-run
  // test counts two.
  void RunRequest(const Variant& request) override {
    FormLog.push_back("run " + VarToLiteral(request));
    if (FailRuns) throw Exception("the request cannot run");
    TfrmBaseGene::RunRequest(request);
  }
  void OwnShow(TObject*) { FormLog.push_back("own show"); }
  void OwnHide(TObject*) { FormLog.push_back("own hide"); }
  void OwnDestroy(TObject* sender) {
    FormLog.push_back("own destroy");
    FResourceDestroy(sender);
  }

  // Shared by all instances and reset in SetUp, so one test's refusal never carries into the next.
  static inline bool FailRuns = false;

private:
  TNotifyEvent FResourceDestroy;
};

}  // namespace

TAVO_CLASS_IMPL(TRecordingForm, TfrmBaseGene)

namespace {

// Snapshot taken at each notification; Initialised is true only when the controller holds a form
// whose CompanyId is non-empty.
struct TSeen {
  int32_t Code;
  int32_t ResultCode;
  std::string ResultData;
  bool Initialised;
};

class LinkedControllerTest : public ::testing::Test {
protected:
  // Saves both registration globals before swapping in TRecordingForm, because tests set them to
  // nullptr or TForm and TearDown must restore them.
  void SetUp() override {
    FormLog.clear();
    TRecordingForm::FailRuns = false;
    FSavedFormClass = frmBaseGeneClass;
    FSavedControllerClass = DLLControllerClass;
    frmBaseGeneClass = TRecordingForm::StaticClass();
    Controller = static_cast<TDLLRPCtrller*>(GetController());
    Controller->OnNotify = TDLLNotifyEvent(this, &LinkedControllerTest::ControllerNotify);
  }
  // Deletes the controller before restoring the globals, then processes pending messages so
  // nothing queued by this test runs during the next one.
  void TearDown() override {
    delete Controller;
    frmBaseGeneClass = FSavedFormClass;
    DLLControllerClass = FSavedControllerClass;
    Application->ProcessMessages();
  }

  // At ncFormCreated it also captures the form's ModulePath and HostObject, which shows they are
  // set before the form is initialised.
  void ControllerNotify(int32_t code, TDLLBaseController* sender) {
    auto* controller = static_cast<TDLLRPCtrller*>(sender);
    Seen.push_back({code, sender->ResultCode, VarToLiteral(sender->ResultData),
                    controller->Form && !controller->Form->CompanyId.empty()});
    if (code == ncFormCreated && controller->Form) {
      PathAtCreation = controller->Form->ModulePath;
      HostObjectAtCreation = controller->Form->HostObject;
    }
  }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const TSeen& s : Seen) codes.push_back(s.Code);
    return codes;
  }
  // The same five-element array goes to every InitForm call.
  static Variant HostParams() {
    return VarArrayOf({Variant("KVADMIN"), Variant("KVT01"), Variant("KVTDB01"), Variant(4242), Variant("")});
  }

  TDLLRPCtrller* Controller = nullptr;
  std::vector<TSeen> Seen;
  AnsiString PathAtCreation;
  Variant HostObjectAtCreation;

private:
  TfrmBaseGeneClass FSavedFormClass = nullptr;
  TDLLControllerClass FSavedControllerClass = nullptr;
};

TEST_F(LinkedControllerTest, TheModuleRegistersItsController) {
  ASSERT_NE(DLLControllerClass, nullptr);
  EXPECT_EQ(DLLControllerClass->ClassType, TDLLRPCtrller::StaticClass());
  EXPECT_EQ(Controller->ClassType(), TDLLRPCtrller::StaticClass());
}

// delete only matters if GetController returns; the expected outcome is a plain Exception with
// exactly this message.
TEST_F(LinkedControllerTest, GetControllerWithoutAControllerClassRaises) {
  DLLControllerClass = nullptr;
  try {
    delete GetController();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "Exception");
    EXPECT_EQ(e.Message, "KVT DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
  }
}

// The failed InitForm must leave no form held and send no notification.
TEST_F(LinkedControllerTest, InitFormWithoutAFormClassRaises) {
  frmBaseGeneClass = nullptr;
  try {
    Controller->InitForm(HostParams());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "KVT DLL Internal Error :\rNot Assign \"frmBaseGeneClass\" varible");
  }
  EXPECT_TRUE(Controller->IsFormFreed());
  EXPECT_TRUE(Seen.empty());
}

// A second InitForm while a form is held answers -1 without consulting frmBaseGeneClass, so
// clearing it changes nothing.
TEST_F(LinkedControllerTest, AFormAlreadyHeldNeedsNoFormClass) {
  ASSERT_EQ(Controller->InitForm(HostParams()), 0);
  frmBaseGeneClass = nullptr;
  EXPECT_EQ(Controller->InitForm(HostParams()), -1);
  EXPECT_FALSE(Controller->IsFormFreed());
}

// TForm is not an option form, so InitForm answers -1, keeps no form and notifies nothing.
TEST_F(LinkedControllerTest, AClassThatIsNoOptionFormIsRefused) {
  frmBaseGeneClass = TForm::StaticClass();
  EXPECT_EQ(Controller->InitForm(HostParams()), -1);
  EXPECT_TRUE(Controller->IsFormFreed());
  EXPECT_TRUE(Seen.empty());
}

// The single ncFormCreated notification comes before CompanyId is filled, so Initialised is false;
// the path is the test program's own file, because the controller is linked into it.
TEST_F(LinkedControllerTest, TheCreatedFormHasPathAndHostObjectBeforeItIsInitialised) {
  Controller->HostObject = Variant(std::make_shared<TAutoObject>());
  ASSERT_EQ(Controller->InitForm(HostParams()), 0);
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Code, ncFormCreated);
  EXPECT_FALSE(Seen[0].Initialised);
  EXPECT_EQ(PathAtCreation, GetModuleFileName(GetModuleHandleFromAddress(&FormLog)));
  EXPECT_EQ(VarType(HostObjectAtCreation), varDispatch);
  EXPECT_EQ(HostObjectAtCreation.AsDispatch(), Controller->HostObject.AsDispatch());
  EXPECT_EQ(Controller->Form->ClassType(), TRecordingForm::StaticClass());
}

// Element 0 is dropped; the form receives [True, element 1], and Execute leaves the form
// non-interactive with StoredLayout set.
TEST_F(LinkedControllerTest, ExecuteHandsTheFormElementOne) {
  ASSERT_EQ(Controller->InitForm(HostParams()), 0);
  const Variant request = VarArrayOf({Variant("ignored"), VarArrayOf({Variant(3), VarArrayOf({Variant(true)})})});
  EXPECT_EQ(Controller->Execute(request), 0);
  EXPECT_THAT(FormLog, ElementsAre("run [0..1: True, [0..1: 3, [0..0: True]]]"));
  EXPECT_FALSE(Controller->Form->Interactive);
  EXPECT_TRUE(Controller->Form->StoredLayout);
}

// Each non-array value answers -1 before any run request reaches the form.
TEST_F(LinkedControllerTest, ExecuteWithoutAnArrayDoesNotReachTheForm) {
  ASSERT_EQ(Controller->InitForm(HostParams()), 0);
  for (const Variant& params : {Variant(), Null(), Variant(12), Variant("run")})
    EXPECT_EQ(Controller->Execute(params), -1) << VarToLiteral(params);
  EXPECT_TRUE(FormLog.empty());
}

// Kind 4 is refused; kinds 5 and 9 hand the form [False, param] and leave it interactive.
TEST_F(LinkedControllerTest, ExecuteCommandReachesTheFormForKindsFiveAndNine) {
  ASSERT_EQ(Controller->InitForm(HostParams()), 0);
  EXPECT_EQ(Controller->ExecuteCommand(4, Variant("four")), -1);
  EXPECT_EQ(Controller->ExecuteCommand(5, Variant("five")), 0);
  EXPECT_EQ(Controller->ExecuteCommand(9, VarArrayOf({Variant(1), Variant()})), 0);
  EXPECT_THAT(FormLog, ElementsAre("run [0..1: False, 'five']", "run [0..1: False, [0..1: 1, Unassigned]]"));
  EXPECT_TRUE(Controller->Form->Interactive);
}

// Both calls answer -1 although each request reached the form and was logged, and the form stays
// held.
TEST_F(LinkedControllerTest, ARunRequestThatFailsAnswersMinusOne) {
  ASSERT_EQ(Controller->InitForm(HostParams()), 0);
  TRecordingForm::FailRuns = true;
  EXPECT_EQ(Controller->Execute(VarArrayOf({Variant(0), Variant(0)})), -1);
  EXPECT_EQ(Controller->ExecuteCommand(5, Variant(0)), -1);
  EXPECT_EQ(FormLog.size(), 2u);
  EXPECT_FALSE(Controller->IsFormFreed());
}

// The repeated InitForm calls must not save handlers again; the saved handlers still point at the
// form's own, not at the controller's. Codes 256 and 304 are ncFormCreated and ncFormDestroy, as
// the other tests show; after each own handler logs, one notification follows.
TEST_F(LinkedControllerTest, TheFormsOwnHandlersRunOnceBeforeEachNotification) {
  ASSERT_EQ(Controller->InitForm(HostParams()), 0);
  TfrmBaseGene* form = Controller->Form;
  EXPECT_EQ(Controller->SavedOnShow, TNotifyEvent(static_cast<TRecordingForm*>(form), &TRecordingForm::OwnShow));
  EXPECT_EQ(form->OnShow, TNotifyEvent(Controller, &TDLLRPCtrller::DoFormShow));

  EXPECT_EQ(Controller->InitForm(HostParams()), -1);
  EXPECT_EQ(Controller->InitForm(HostParams()), -1);
  EXPECT_EQ(Controller->SavedOnShow, TNotifyEvent(static_cast<TRecordingForm*>(form), &TRecordingForm::OwnShow));
  EXPECT_EQ(Controller->SavedOnHide, TNotifyEvent(static_cast<TRecordingForm*>(form), &TRecordingForm::OwnHide));
  EXPECT_EQ(Controller->SavedOnDestroy,
            TNotifyEvent(static_cast<TRecordingForm*>(form), &TRecordingForm::OwnDestroy));

  Controller->ShowModal();
  Application->ProcessMessages();
  EXPECT_THAT(FormLog, ElementsAre("own show", "own hide", "own destroy"));
  EXPECT_THAT(Codes(), ElementsAre(256, 272, 288, 304));
}

// SetVisible(-1) shows, restores and activates a minimised form; SetVisible(0) hides it and leaves
// the minimised state as it was.
TEST_F(LinkedControllerTest, ShowingAMinimisedFormRestoresAndActivatesIt) {
  ASSERT_EQ(Controller->InitForm(HostParams()), 0);
  Controller->Form->WindowState = wsMinimized;
  Controller->SetVisible(-1);
  EXPECT_TRUE(Controller->Form->GetVisible());
  EXPECT_EQ(Controller->Form->WindowState, wsNormal);
  EXPECT_TRUE(Controller->Form->GetActive());
  Controller->Form->WindowState = wsMinimized;
  Controller->SetVisible(0);
  EXPECT_FALSE(Controller->Form->GetVisible());
  EXPECT_EQ(Controller->Form->WindowState, wsMinimized);
}

// FormResultCode and FormResultData are copied to the controller before the ncFormDestroy
// notification, so the snapshot taken then already holds them.
TEST_F(LinkedControllerTest, TheFormsOutcomeIsValidAtNotification304) {
  ASSERT_EQ(Controller->InitForm(HostParams()), 0);
  Controller->Form->FormResultCode = 1;
  Controller->Form->FormResultData = Variant("202405060001");
  Controller->FreeForm();
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[1].Code, ncFormDestroy);
  EXPECT_EQ(Seen[1].ResultCode, 1);
  EXPECT_EQ(Seen[1].ResultData, "'202405060001'");
  EXPECT_EQ(Controller->ResultCode, 1);
  EXPECT_TRUE(Controller->IsFormFreed());
}

// A host calling DoFormDestroy itself runs the form's own destroy handler and forgets the
// form, which lives on: it gets its own handlers back and no longer reaches the controller.
TEST_F(LinkedControllerTest, DoFormDestroyCalledByTheHostLetsTheFormGo) {
  ASSERT_EQ(Controller->InitForm(HostParams()), 0);
  TfrmBaseGene* form = Controller->Form;
  Controller->DoFormDestroy(Controller);
  EXPECT_TRUE(Controller->IsFormFreed());
  EXPECT_EQ(form->OnShow, TNotifyEvent(static_cast<TRecordingForm*>(form), &TRecordingForm::OwnShow));
  EXPECT_THAT(Codes(), ElementsAre(256, 304));
  Seen.clear();
  // Freeing the form later runs OwnDestroy a second time, which makes the second "own destroy"
  // entry, and no notification reaches the controller.
  form->Free();
  EXPECT_THAT(FormLog, ElementsAre("own destroy", "own destroy"));
  EXPECT_TRUE(Seen.empty());
}

}  // namespace
