// A plug-in for the host's session tests: a small option form holding an edit with its
// lookup button (a warehouse, checked against the master data when left), a selection
// panel taking several departments from a lookup, and a date picked in the host's date
// picker.
// F2, or a lookup button, asks the host's lookup service as the option forms do.
#include "module/controls/KvEdit.h"
#include "module/controls/SelectPnl.h"
#include "module/entry/DLLRPCtrller.h"
#include "module/entry/HostCalls.h"
#include "module/framework/BaseGene.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"

namespace {

// This is the option form the host tests drive. F2 or the lookup message hands the focused control
// to Lookup, and leaving ed01 validates its code against CMSMC. Fields and handlers are registered
// by name in the published block further down.
class TfrmSessionTest : public TfrmBaseGene {
  TAVO_CLASS(TfrmSessionTest, TfrmBaseGene)
public:
  explicit TfrmSessionTest(TComponent* AOwner) : TfrmBaseGene(AOwner) {}

  TKvBtnDBEdit* ed01 = nullptr;
  TLabel* lblName01 = nullptr;
  TSelectPanel* sp01 = nullptr;
  TEdit* edDate = nullptr;
  TLabel* lblRights = nullptr;

  // Only F2 is handled. Zeroing key before the lookup keeps the keystroke from being processed
  // further.
  void FormKeyDown(TObject*, Word& key, TShiftState) {
    if (key != VK_F2) return;
    key = 0;
    Lookup(GetActiveControl());
  }
  // LParam names the control whose lookup button was pressed. Anything that is not a TWinControl
  // becomes null, which Lookup ignores.
  void WMLookup(TMessage& message) { Lookup(dynamic_cast<TWinControl*>(LParamToControl(message.LParam))); }

  // An empty code only clears the name. Otherwise the code is the single key of query "01" on
  // CMSMC, and a validator exception counts as not found. A hit puts the row's element 2 into the
  // name label. A miss shows host message E 000001 formatted with the code and sends the focus
  // back to ed01.
  void ed01Exit(TObject*) {
    const AnsiString code = Trim(ed01->GetText());
    lblName01->SetCaption("");
    if (code.empty()) return;
    AnsiString table = "CMSMC", query = "01", database = DatabaseName;
    Variant keys = VarArrayOf({Variant(code)});
    Variant row;
    bool found = false;
    try {
      found = ValidatorCheckValue(HostValidatorService(HostObject), table, query, database, keys, row);
    } catch (const Exception&) {
      found = false;
    }
    if (found) {
      lblName01->SetCaption(VarToStr(row.GetElement({2})));
      return;
    }
    MessageDlg(Format(VarToStr(HostGetMessage(HostObject, "E", "000001")), {code}), mtError, TMsgDlgButtons{mbOK}, 0);
    ed01->SetFocus();
  }

  // The user's rights for this program, from the application server on this machine.
  void btnRightsClick(TObject*) {
    try {
      // Any exception from creating the server or asking it puts its message on the label.
      const Variant server = CreateOleObject(AppServerProgId);
      const Variant rights =
          ServerGetPower(server, VarArrayOf({Variant(DatabaseName), Variant(UserId), Variant(ProgramId), Variant("")}));
      // Only whether the answer is an array is reported, not its content.
      lblRights->SetCaption(VarIsArray(rights) ? AnsiString("rights read") : AnsiString("no rights"));
    } catch (const Exception& e) {
      lblRights->SetCaption(e.Message);
    }
  }

private:
  // Every warehouse or department: the one key (factory, department) left empty.
  Variant Request(const char* table, const char* query, bool several) const {
    // Slots 0 to 18 hold table, query, one empty key, whether several rows may be chosen, company,
    // database, the host object and user, among fixed values. The values array and the loop bound
    // must both stay at 19 entries.
    Variant request = VarArrayCreate({0, 18}, varVariant);
    const Variant values[] = {Variant(table), Variant(query), VarArrayOf({Variant("")}), Variant(several), Variant(""),
                              Variant(CompanyId), Variant(DatabaseName), Variant(0), Variant(1), Variant(false),
                              Variant(1), Variant(""), Variant(""), Variant(""), Variant(""), Variant(true),
                              Variant(true), HostObject, Variant(UserId)};
    for (int i = 0; i <= 18; ++i) request.PutElement({i}, values[i]);
    return request;
  }

  void Lookup(TWinControl* control) {
    if (!control) return;
    const Variant lookup = HostLookupService(HostObject);
    // A 10-character text such as "2024/02/29" is passed as "20240229" by taking characters 1-4,
    // 6-7 and 9-10 with Copy, which counts from 1. An 8-character answer such as "20240301" is
    // written back as "2024/03/01", and any other answer leaves the edit unchanged.
    if (control == edDate) {
      const AnsiString text = Trim(edDate->GetText());
      AnsiString start = text;
      if (start.size() == 10) start = Copy(start, 1, 4) + Copy(start, 6, 2) + Copy(start, 9, 2);
      const AnsiString day = Trim(VarToStr(LookupShowInputDay(lookup, false, start, DatabaseName)));
      if (day.size() == 8) edDate->SetText(Copy(day, 1, 4) + "/" + Copy(day, 5, 2) + "/" + Copy(day, 7, 2));
      return;
    }
    const bool inPanel = control->GetParent() && sp01->ContainsControl(control);
    if (control != ed01 && !inPanel) return;
    // Only sp01's list box asks for several rows. Each answer row becomes one item of at most its
    // first two cells.
    const bool list = control == sp01->ListBox;
    const Variant answer = LookupF2GetData(lookup, control == ed01 ? Request("CMSMC", "01", false)
                                                                   : Request("CMSME", "01", list));
    if (!VarIsArray(answer)) return;
    if (list) {
      for (int i = VarArrayLowBound(answer, 1); i <= VarArrayHighBound(answer, 1); ++i) {
        const Variant row = answer.GetElement({i});
        std::vector<AnsiString> cells;
        for (int c = VarArrayLowBound(row, 1); c <= VarArrayHighBound(row, 1) && c < 2; ++c)
          cells.push_back(VarToStr(row.GetElement({c})));
        sp01->ListBox->AddItem(cells);
      }
      return;
    }
    // For a single choice, cell 0 of the first row fills the edit, and for ed01 cell 1 becomes the
    // name.
    const Variant first = answer.GetElement({0});
    if (auto* edit = dynamic_cast<TCustomEdit*>(control)) edit->SetText(VarToStr(first.GetElement({0})));
    if (control == ed01) lblName01->SetCaption(VarToStr(first.GetElement({1})));
  }
};

}  // namespace

// Publishing by name lets the form's definition bind these fields and handlers, and routes message
// WM_USER + 10 to WMLookup.
TAVO_PUBLISHED(TfrmSessionTest, TfrmBaseGene) {
  P.Field("ed01", &TfrmSessionTest::ed01);
  P.Field("lblName01", &TfrmSessionTest::lblName01);
  P.Field("sp01", &TfrmSessionTest::sp01);
  P.Field("edDate", &TfrmSessionTest::edDate);
  P.Field("lblRights", &TfrmSessionTest::lblRights);
  P.Method("btnRightsClick", &TfrmSessionTest::btnRightsClick);
  P.Method("FormKeyDown", &TfrmSessionTest::FormKeyDown);
  P.Method("ed01Exit", &TfrmSessionTest::ed01Exit);
  P.Message(WM_USER + 10, &TfrmSessionTest::WMLookup);
}

namespace {

// The library's main block: this plug-in's option form is the session form.
struct TLibraryMain {
  // The static object's construction installs this form class and its destruction clears it again.
  TLibraryMain() { frmBaseGeneClass = TfrmSessionTest::StaticClass(); }
  ~TLibraryMain() { frmBaseGeneClass = nullptr; }
};
TLibraryMain LibraryMain;

}  // namespace
