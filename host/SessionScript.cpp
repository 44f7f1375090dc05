/*
 * Reads a JSON session script into checked steps and carries them out on the forms the plug-in
 * shows. Each step is validated against StepRules when read, so a bad script is refused before
 * anything runs and the error names the step number. At run time, TSessionDriver's ModalStep
 * (given the form in front) and MessageDialog both take the next step at FNext, so steps are used
 * strictly in order; only MessageDialog consumes a "dialog" step. Carry finds controls by dotted
 * paths and acts as a person would, by focusing, typing and clicking, and throws TStepFailure when
 * it cannot. The first failure is kept in FError and stops later steps; forms, dialogs, shell
 * calls and navigation are journalled.
 */
#include "host/SessionScript.h"

#include "host/HelmDatePickForm.h"
#include "host/HelmLookupForm.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

// ---- Reading ----------------------------------------------------------------------------

enum class TSettingType { Text, Boolean, Integer, Rows, Indexes, Fields };

// Settings lists each accepted setting with its type; any other key but "step" is refused. Every
// name in Required must be present.
struct TStepRule {
  std::map<std::string, TSettingType> Settings;
  std::vector<std::string> Required;
  // At most (exactly, when ExactlyOne) one of these.
  std::vector<std::string> OneOf;
  bool ExactlyOne = false;
};

// For example, lookup takes exactly one of rows, index or cancel, with filter allowed beside them;
// choose needs control and takes at most one of checked, item or index; wait takes no settings.
const std::map<std::string, TStepRule>& StepRules() {
  using T = TSettingType;
  static const std::map<std::string, TStepRule> rules = {
      {"enter", {{{"control", T::Text}, {"text", T::Text}}, {"control", "text"}, {}, false}},
      {"press", {{{"control", T::Text}, {"key", T::Text}}, {"key"}, {}, false}},
      {"click", {{{"control", T::Text}}, {"control"}, {}, false}},
      {"choose",
       {{{"control", T::Text}, {"checked", T::Boolean}, {"item", T::Text}, {"index", T::Integer}},
        {"control"},
        {"checked", "item", "index"},
        false}},
      {"dialog", {{{"button", T::Text}}, {"button"}, {}, false}},
      {"lookup",
       {{{"rows", T::Rows}, {"index", T::Indexes}, {"cancel", T::Boolean}, {"filter", T::Text}},
        {},
        {"rows", "index", "cancel"},
        true}},
      {"date", {{{"date", T::Text}, {"cancel", T::Boolean}}, {}, {"date", "cancel"}, true}},
      {"fill", {{{"fields", T::Fields}, {"button", T::Text}}, {"fields"}, {}, false}},
      {"wait", {{}, {}, {}, false}},
  };
  return rules;
}

// Integer accepts only whole numbers from 0, so -1 and 2.5 fail. Rows accepts ["A", ["B", "C"]]
// but refuses [] and [[]]. Fields values must be texts or booleans.
bool HasType(const TJournalEntry& v, TSettingType type) {
  switch (type) {
    case TSettingType::Text:
      return v.is_string();
    case TSettingType::Boolean:
      return v.is_boolean();
    case TSettingType::Integer:
      return v.is_number_integer() && v.get<long long>() >= 0;
    case TSettingType::Rows:
      return v.is_array() && !v.empty() && std::all_of(v.begin(), v.end(), [](const TJournalEntry& row) {
               return row.is_string() || (row.is_array() && !row.empty() &&
                                          std::all_of(row.begin(), row.end(), [](const auto& c) { return c.is_string(); }));
             });
    case TSettingType::Indexes:
      // Indexes accepts a single number or a non-empty array of numbers, such as 3 or [0, 2].
      return HasType(v, TSettingType::Integer) ||
             (v.is_array() && !v.empty() &&
              std::all_of(v.begin(), v.end(), [](const TJournalEntry& i) { return HasType(i, TSettingType::Integer); }));
    case TSettingType::Fields:
      return v.is_object() && !v.empty() &&
             std::all_of(v.begin(), v.end(), [](const TJournalEntry& f) { return f.is_string() || f.is_boolean(); });
  }
  return false;
}

const char* TypeText(TSettingType type) {
  switch (type) {
    case TSettingType::Text:
      return "a text";
    case TSettingType::Boolean:
      return "true or false";
    case TSettingType::Integer:
      return "a number from 0";
    case TSettingType::Rows:
      return "a non-empty array of rows (a text or an array of texts each)";
    case TSettingType::Indexes:
      return "a number from 0 or an array of them";
    case TSettingType::Fields:
      return "an object of control names and texts (or true/false)";
  }
  return "";
}

std::string StepError(int index, const std::string& message) { return "step " + std::to_string(index) + ": " + message; }

// The checks run in a fixed order: a known kind, then each given setting known and of the right
// type, then required settings, then the one-of count, then key names and date shape. Messages go
// through FromJournalText because Exception carries ANSI text.
void CheckStep(const TScriptStep& s) {
  const auto rule = StepRules().find(s.Kind);
  if (rule == StepRules().end()) {
    std::string known;
    for (const auto& [name, r] : StepRules()) known += (known.empty() ? "" : ", ") + name;
    throw Exception(FromJournalText(StepError(s.Index, "unknown step \"" + s.Kind + "\" (known: " + known + ")")));
  }
  for (const auto& [key, value] : s.Step.items()) {
    if (key == "step") continue;
    const auto setting = rule->second.Settings.find(key);
    if (setting == rule->second.Settings.end())
      throw Exception(FromJournalText(StepError(s.Index, s.Kind + " has no setting \"" + key + "\"")));
    if (!HasType(value, setting->second))
      throw Exception(
          FromJournalText(StepError(s.Index, s.Kind + ": \"" + key + "\" must be " + TypeText(setting->second))));
  }
  for (const std::string& key : rule->second.Required)
    if (!s.Step.contains(key))
      throw Exception(FromJournalText(StepError(s.Index, s.Kind + " needs \"" + key + "\"")));
  if (!rule->second.OneOf.empty()) {
    // given counts the one-of keys present. A date step with both "date" and "cancel" gives 2 and
    // is refused; a lookup step with none of its three gives 0 and is refused, since ExactlyOne is
    // set.
    const auto given = std::count_if(rule->second.OneOf.begin(), rule->second.OneOf.end(),
                                     [&s](const std::string& key) { return s.Step.contains(key); });
    std::string names;
    for (const std::string& key : rule->second.OneOf) names += (names.empty() ? "\"" : "\", \"") + key;
    names += "\"";
    if (given > 1 || (rule->second.ExactlyOne && given == 0))
      throw Exception(FromJournalText(StepError(
          s.Index, s.Kind + " takes " + (rule->second.ExactlyOne ? "exactly" : "at most") + " one of " + names)));
  }
  Word key = 0;
  TShiftState shift;
  // Key names are checked while reading, so Carry can ignore ParseKeyName's answer.
  if (s.Kind == "press" && !ParseKeyName(s.Step["key"].get<std::string>(), key, shift))
    throw Exception(FromJournalText(StepError(s.Index, "press: no key is called \"" + s.Step["key"].get<std::string>() + "\"")));
  if (s.Kind == "date" && s.Step.contains("date")) {
    const std::string date = s.Step["date"].get<std::string>();
    // Only the shape is checked, exactly eight digits; whether they form a calendar date is not
    // checked here.
    if (date.size() != 8 || !std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; }))
      throw Exception(FromJournalText(StepError(s.Index, "date: \"" + date + "\" is no yyyymmdd date")));
  }
}

// ---- Carrying out -------------------------------------------------------------------------

// Tells whether a control is still there after a step (its form may have closed and gone).
class TControlWatch : public TComponent {
public:
  // Registers for the control's free notification, so Notification clears FControl when the
  // control is destroyed. The destructor removes the registration, so a control that outlives the
  // watch cannot notify a freed object.
  explicit TControlWatch(TControl* control) : TComponent(nullptr), FControl(control) {
    if (FControl) FControl->FreeNotification(this);
  }
  ~TControlWatch() override {
    if (FControl) FControl->RemoveFreeNotification(this);
  }
  TControlWatch(const TControlWatch&) = delete;
  TControlWatch& operator=(const TControlWatch&) = delete;
  bool Alive() const { return FControl != nullptr; }

protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    // Only removal of the watched control clears it; after that, Alive answers false.
    if (operation == opRemove && component == FControl) FControl = nullptr;
  }

private:
  TControl* FControl;
};

// A step that cannot be carried out.
struct TStepFailure {
  std::string Message;
};

// TStepFailure is kept apart from Exception, so ModalStep can report a refused step in its own
// words and a step whose form code threw as "raised …".
[[noreturn]] void Refuse(const std::string& message) { throw TStepFailure{message}; }

// Answers empty for a missing or non-text setting. For press without a control, that empty path
// means the focused control.
std::string Setting(const TScriptStep& s, const char* key) {
  const auto it = s.Step.find(key);
  return it != s.Step.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string FormTitle(const TCustomForm* form) {
  // Uses the form's name, or its class name when it has none.
  return JournalText(form->GetName().empty() ? AnsiString(form->ClassName()) : form->GetName());
}

// A part of a control's path: a component name, or -- for the parts a control makes for
// itself without names -- a class name with an optional ":n" (the nth of that class
// among what it owns, from 1).
TComponent* FindNamed(TComponent* in, const AnsiString& part) {
  // Owned components are searched by name first, then child controls. Only after both fail is the
  // part read as class[:n]. "TEdit:2" is the second unnamed TEdit owned by in, and "TEdit" is
  // "TEdit:1". An empty, non-digit or longer-than-four-digit number gives nullptr, and ":0" never
  // matches because --nth passes zero.
  if (TComponent* owned = in->FindComponent(part)) return owned;
  if (auto* parent = dynamic_cast<TWinControl*>(in))
    if (TControl* child = parent->FindChildControl(part)) return child;
  AnsiString className = part;
  int nth = 1;
  if (const size_t colon = part.find(':'); colon != AnsiString::npos) {
    className = part.substr(0, colon);
    const AnsiString number = part.substr(colon + 1);
    if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        number.size() > 4)
      return nullptr;
    nth = std::stoi(number);
  }
  for (TComponent* owned : in->Components())
    if (owned->GetName().empty() && SameText(owned->ClassName(), className) && --nth == 0) return owned;
  return nullptr;
}

// Walks the dotted path from the form, looking up each part inside the previous one. For
// "pnlTop.edName", pnlTop is found on the form and edName inside pnlTop. An empty part, as in
// "a..b", fails; the message names the path up to the failing part.
TControl* ResolveControl(TCustomForm* form, const std::string& path) {
  TComponent* at = form;
  std::string walked;
  std::istringstream parts(path);
  for (std::string part; std::getline(parts, part, '.');) {
    TComponent* next = part.empty() ? nullptr : FindNamed(at, FromJournalText(part));
    walked += (walked.empty() ? "" : ".") + part;
    if (!next) Refuse("the form " + FormTitle(form) + " has no control " + walked);
    at = next;
  }
  auto* control = dynamic_cast<TControl*>(at);
  if (!control) Refuse(path + " is no control");
  return control;
}

// A control a person can reach: shown and enabled.
TControl* ReachableControl(TCustomForm* form, const std::string& path) {
  // Both checks are made, so a control on a hidden panel or inside a disabled parent is refused.
  TControl* control = ResolveControl(form, path);
  if (!control->Showing()) Refuse("the control " + path + " is not visible");
  if (!control->EffectiveEnabled()) Refuse("the control " + path + " is disabled");
  return control;
}

TWinControl* Windowed(TControl* control, const std::string& path) {
  auto* windowed = dynamic_cast<TWinControl*>(control);
  if (!windowed) Refuse("the control " + path + " cannot take the focus");
  return windowed;
}

void Focus(TWinControl* control, const std::string& path) {
  // SetFocus is called only when the control is not already focused; focus is checked again
  // afterwards, since SetFocus may not move it.
  if (!control->Focused()) {
    if (!control->CanFocus()) Refuse("the control " + path + " cannot take the focus");
    control->SetFocus();
  }
  if (!control->Focused()) Refuse("the focus did not arrive at " + path);
}

// Types a text over what the control holds, as a person selecting it all first does.
void TypeOver(TWinControl* control, const std::string& path, const std::string& text) {
  // A read-only edit is refused before any typing. SelectAll makes the typed text replace the
  // content; other windowed controls get the text without a selection.
  Focus(control, path);
  if (auto* edit = dynamic_cast<TCustomEdit*>(control)) {
    if (edit->GetReadOnly()) Refuse("the control " + path + " is read-only");
    edit->SelectAll();
  }
  TypeText(control, FromJournalText(text));
}

// Searches depth-first over the controls in their order; the first default button found wins, and
// nullptr means there is none.
TButton* DefaultButton(TWinControl* parent) {
  for (TControl* c : parent->Controls()) {
    if (auto* button = dynamic_cast<TButton*>(c); button && button->GetDefault()) return button;
    if (auto* inner = dynamic_cast<TWinControl*>(c))
      if (TButton* found = DefaultButton(inner)) return found;
  }
  return nullptr;
}

void Click(TControl* control, const std::string& path) {
  if (!ClickControl(control))
    Refuse("the control " + path + " could not be clicked (an exit check kept the focus, or it cannot be clicked)");
}

// Clicks the button that confirms a modal form; the form must then be on its way out.
void Confirm(TCustomForm* form, TControl* button, const std::string& path) {
  // After the click, ModalResult must be set; mrNone means the form stayed open, for example
  // because its own handler refused to close.
  Click(button, path);
  if (form->ModalResult == mrNone) Refuse("the form " + FormTitle(form) + " stayed open after " + path);
}

// The rows of the lookup window a step names: by leading columns or by position in the list.
std::vector<int> LookupItems(const THelmLookupForm* form, const TScriptStep& s) {
  // Answers positions in shown, the list's visible rows, not indexes into Rows(). Each index must
  // be below shown.size(). Each wanted row matches the first shown row whose leading cells equal
  // its cells, trimmed and ignoring case; a bare text is a one-cell row. For shown = [4, 7] with
  // Rows()[7] = {"A02", "Main"}, the wanted row ["a02"] gives position 1.
  std::vector<int> items;
  const std::vector<int>& shown = form->Shown();
  if (s.Step.contains("index")) {
    const TJournalEntry& index = s.Step["index"];
    for (const TJournalEntry& i : index.is_array() ? index : TJournalEntry::array({index})) {
      const int n = i.get<int>();
      if (n >= static_cast<int>(shown.size()))
        Refuse("the lookup window shows " + std::to_string(shown.size()) + " rows, no row " + std::to_string(n));
      items.push_back(n);
    }
    return items;
  }
  for (const TJournalEntry& wanted : s.Step["rows"]) {
    std::vector<AnsiString> cells;
    for (const TJournalEntry& c : wanted.is_array() ? wanted : TJournalEntry::array({wanted}))
      cells.push_back(Trim(FromJournalText(c.get<std::string>())));
    const auto at = std::find_if(shown.begin(), shown.end(), [&](int row) {
      const THelmRow& r = form->Rows()[row];
      return r.size() >= cells.size() && std::equal(cells.begin(), cells.end(), r.begin(), [](const AnsiString& a, const AnsiString& b) {
               return SameText(a, Trim(b));
             });
    });
    if (at == shown.end()) Refuse("the lookup window shows no row " + wanted.dump());
    items.push_back(static_cast<int>(at - shown.begin()));
  }
  return items;
}

void ChooseInLookup(THelmLookupForm* form, const TScriptStep& s) {
  // The filter is typed first, so the rows are then looked up in the filtered list.
  if (s.Step.contains("filter")) {
    TypeOver(form->edFilter, "edFilter", s.Step["filter"].get<std::string>());
  }
  // Cancel clicks btnCancel and returns without confirming.
  if (s.Step.value("cancel", false)) return Click(form->btnCancel, "btnCancel");
  const std::vector<int> items = LookupItems(form, s);
  // The first row is clicked plainly and the later ones with Ctrl to add them, which is refused
  // unless the window allows several.
  if (items.size() > 1 && !form->Several()) Refuse("the lookup window lets only one row be chosen");
  TListItems* list = form->lvRows->GetItems();
  bool first = true;
  for (int i : items) {
    if (!form->lvRows->ClickItem(list->GetItem(i), first ? TShiftState{} : TShiftState{ssCtrl}))
      Refuse("row " + std::to_string(i) + " of the lookup window could not be clicked");
    first = false;
  }
  Confirm(form, form->btnOk, "btnOk");
}

void PickDate(THelmDatePickForm* form, const TScriptStep& s) {
  // Cancel clicks btnCancel; otherwise the date is typed into edDate and the OK button must close
  // the form.
  if (s.Step.value("cancel", false)) return Click(form->btnCancel, "btnCancel");
  const std::string date = s.Step["date"].get<std::string>();
  TypeOver(form->edDate, "edDate", date);
  Confirm(form, form->btnOk, "btnOk");
}

// Chooses a combo box's item by its text or (a number) its index, as a person picking it
// from the list does.
void ChooseItem(TCustomComboBox* combo, const std::string& path, const TJournalEntry& which) {
  // A number is checked only against the item count, because negative numbers are refused when the
  // script is read. A text is trimmed and compared ignoring case, and the first match wins. The
  // combo box is focused before SelectByUser picks the item.
  int index = -1;
  if (which.is_number_integer()) {
    index = which.get<int>();
    if (index >= combo->GetItems()->Count()) Refuse("the combo box " + path + " has no item " + std::to_string(index));
  } else {
    const AnsiString item = Trim(FromJournalText(which.get<std::string>()));
    for (int i = 0; i < combo->GetItems()->Count() && index < 0; ++i)
      if (SameText(Trim(combo->GetItems()->Get(i)), item)) index = i;
    if (index < 0) Refuse("the combo box " + path + " has no item \"" + which.get<std::string>() + "\"");
  }
  Focus(combo, path);
  combo->SelectByUser(index);
}

// Each field as a person fills it (filled is told what it holds then), then the confirming
// button.
void Fill(TCustomForm* form, const TScriptStep& s,
          const std::function<void(const std::string& name, TControl* control)>& filled) {
  // Fields are handled in script order, which ordered_json keeps. A boolean needs a check box,
  // clicked only when its state differs; a combo box that is neither csDropDown nor csSimple gets
  // an item chosen; anything else is typed over. filled is told only when the control still exists
  // afterwards.
  for (const auto& [name, value] : s.Step["fields"].items()) {
    TControl* control = ReachableControl(form, name);
    const TControlWatch watch(control);
    if (value.is_boolean()) {
      auto* box = dynamic_cast<TCustomCheckBox*>(control);
      if (!box) Refuse("the control " + name + " is no check box");
      if (box->GetChecked() != value.get<bool>()) Click(box, name);
    } else if (auto* combo = dynamic_cast<TCustomComboBox*>(control);
               combo && combo->GetStyle() != csDropDown && combo->GetStyle() != csSimple) {
      ChooseItem(combo, name, value);
    } else {
      TypeOver(Windowed(control, name), name, value.get<std::string>());
    }
    if (watch.Alive()) filled(name, control);
  }
  const std::string button = Setting(s, "button");
  // Confirms with the named button when one is given, otherwise with the default button found on
  // the form.
  TControl* confirm = button.empty() ? DefaultButton(form) : ReachableControl(form, button);
  if (!confirm) Refuse("the form " + FormTitle(form) + " has no default button");
  Confirm(form, confirm, button.empty() ? JournalText(confirm->GetName()) : button);
}

void Choose(TCustomForm* form, const TScriptStep& s, const std::string& path) {
  // For a check box, "checked" defaults to true; the box is clicked only when it differs and is
  // verified afterwards. A radio button can only be checked, never unchecked. On a combo box,
  // "index" is used before "item".
  TControl* control = ReachableControl(form, path);
  if (auto* box = dynamic_cast<TCustomCheckBox*>(control)) {
    const bool wanted = s.Step.value("checked", true);
    if (box->GetChecked() != wanted) Click(box, path);
    if (box->GetChecked() != wanted) Refuse("the check box " + path + " did not change");
    return;
  }
  if (auto* radio = dynamic_cast<TRadioButton*>(control)) {
    if (s.Step.contains("checked") && !s.Step["checked"].get<bool>())
      Refuse("a radio button is unchecked by choosing another");
    if (!radio->GetChecked()) Click(radio, path);
    return;
  }
  if (auto* combo = dynamic_cast<TCustomComboBox*>(control)) {
    if (s.Step.contains("index")) return ChooseItem(combo, path, s.Step["index"]);
    if (s.Step.contains("item")) return ChooseItem(combo, path, s.Step["item"]);
    Refuse("choose on a combo box needs \"item\" or \"index\"");
  }
  Refuse("the control " + path + " is no check box, radio button or combo box");
}

struct TKeyName {
  const char* Name;
  Word Key;
};
// Names are compared ignoring case; Enter and Return both give VK_RETURN, and Escape and Esc both
// give VK_ESCAPE.
constexpr TKeyName KeyNames[] = {
    {"Enter", VK_RETURN},   {"Return", VK_RETURN}, {"Tab", VK_TAB},       {"Escape", VK_ESCAPE}, {"Esc", VK_ESCAPE},
    {"Space", VK_SPACE},    {"Backspace", VK_BACK}, {"Delete", VK_DELETE}, {"Insert", VK_INSERT}, {"Home", VK_HOME},
    {"End", VK_END},        {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT}, {"Left", VK_LEFT},     {"Right", VK_RIGHT},
    {"Up", VK_UP},          {"Down", VK_DOWN},
};

// Each row is the item's caption followed by its sub-items, as UTF-8 texts.
TJournalEntry ListViewRows(const TCustomListView* list) {
  TJournalEntry rows = TJournalEntry::array();
  for (int i = 0; i < list->GetItems()->Count(); ++i) {
    const TListItem* item = list->GetItems()->GetItem(i);
    TJournalEntry row = TJournalEntry::array({JournalText(item->GetCaption())});
    for (int c = 0; c < item->GetSubItems()->Count(); ++c) row.push_back(JournalText(item->GetSubItems()->Get(c)));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

// ---- Script -----------------------------------------------------------------------------

std::string TScriptStep::Title() const {
  // For example, "step 3 (enter edName)", or "step 5 (wait)" when there is no control.
  std::string title = "step " + std::to_string(Index) + " (" + Kind;
  if (Step.contains("control") && Step["control"].is_string()) title += " " + Step["control"].get<std::string>();
  return title + ")";
}

// Index counts from 1 by position. Each step is checked as it is read, so the first bad step stops
// reading. Step keeps the whole object, including "step".
std::vector<TScriptStep> ReadSessionScript(const std::string& json) {
  TJournalEntry script;
  try {
    script = TJournalEntry::parse(json);
  } catch (const nlohmann::json::parse_error& e) {
    throw Exception(FromJournalText(std::string("The script is no valid JSON: ") + e.what()));
  }
  if (!script.is_array()) throw Exception("The script must be a JSON array of steps");
  std::vector<TScriptStep> steps;
  for (const TJournalEntry& item : script) {
    TScriptStep step;
    step.Index = static_cast<int>(steps.size()) + 1;
    if (!item.is_object()) throw Exception(FromJournalText(StepError(step.Index, "a step must be a JSON object")));
    if (!item.contains("step") || !item["step"].is_string())
      throw Exception(FromJournalText(StepError(step.Index, "a step needs \"step\", the text naming what is done")));
    step.Kind = item["step"].get<std::string>();
    step.Step = item;
    CheckStep(step);
    steps.push_back(std::move(step));
  }
  return steps;
}

std::vector<TScriptStep> LoadSessionScript(const std::string& path) {
  // Read in binary so the bytes reach the JSON parser unchanged; any error while reading is given
  // the script's path in front.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception(FromJournalText("Cannot read the script " + path));
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return ReadSessionScript(text.str());
  } catch (const Exception& e) {
    throw Exception(FromJournalText(path + ": ") + e.Message);
  }
}

// Modifiers come before each '+', compared ignoring case. "Ctrl+Shift+F5" gives Ctrl and Shift
// with VK_F1 + 4, and "a" gives 'A'. A '+' at the end stops the split, so "Ctrl++" leaves "+",
// which matches nothing and fails. "F" alone is a letter key, and "F13" is refused.
bool ParseKeyName(const std::string& name, Word& key, TShiftState& shift) {
  shift = {};
  std::string rest = name;
  for (;;) {
    const size_t plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    const AnsiString modifier = rest.substr(0, plus);
    if (SameText(modifier, "Ctrl"))
      shift.Include(ssCtrl);
    else if (SameText(modifier, "Shift"))
      shift.Include(ssShift);
    else if (SameText(modifier, "Alt"))
      shift.Include(ssAlt);
    else
      return false;
    rest = rest.substr(plus + 1);
  }
  for (const TKeyName& k : KeyNames)
    if (SameText(rest, k.Name)) {
      key = k.Key;
      return true;
    }
  if (rest.size() >= 2 && (rest[0] == 'F' || rest[0] == 'f') &&
      std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = std::stoi(rest.substr(1));
    if (n < 1 || n > 12) return false;
    key = static_cast<Word>(VK_F1 + n - 1);
    return true;
  }
  if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
    key = static_cast<Word>(std::toupper(static_cast<unsigned char>(rest[0])));
    return true;
  }
  return false;
}

// The order of the tests matters, because the first kind that matches decides the value. A
// windowed container gives an object of its named, visible children's values. A child container
// holding controls merges its values into this level, so nested panels flatten. The result is null
// when nothing is found.
TJournalEntry ControlValue(TControl* control) {
  if (auto* edit = dynamic_cast<TCustomEdit*>(control)) return JournalText(edit->GetText());
  if (auto* box = dynamic_cast<TCustomCheckBox*>(control)) return box->GetChecked();
  if (auto* radio = dynamic_cast<TRadioButton*>(control)) return radio->GetChecked();
  if (auto* combo = dynamic_cast<TCustomComboBox*>(control)) return JournalText(combo->GetText());
  if (auto* list = dynamic_cast<TCustomListView*>(control)) return ListViewRows(list);
  if (auto* box = dynamic_cast<TCustomListBox*>(control)) {
    TJournalEntry items = TJournalEntry::array();
    for (int i = 0; i < box->GetItems()->Count(); ++i) items.push_back(JournalText(box->GetItems()->Get(i)));
    return items;
  }
  if (auto* parent = dynamic_cast<TWinControl*>(control)) {
    TJournalEntry values = TJournalEntry::object();
    for (TControl* child : parent->Controls()) {
      if (child->GetName().empty() || !child->GetVisible()) continue;
      TJournalEntry value = ControlValue(child);
      if (value.is_null()) continue;
      // A panel's own frame (a panel within it) stands for the controls it holds.
      if (value.is_object() && dynamic_cast<TWinControl*>(child)->GetControlCount() > 0 && !dynamic_cast<TCustomEdit*>(child))
        values.update(value);
      else
        values[JournalText(child->GetName())] = std::move(value);
    }
    if (!values.empty()) return values;
  }
  return nullptr;
}

// ---- Driver -----------------------------------------------------------------------------

TSessionDriver::TSessionDriver(std::vector<TScriptStep> steps, std::shared_ptr<TSessionJournal> journal)
    : FSteps(std::move(steps)), FJournal(std::move(journal)) {}

// Only the first failure is kept and journalled; later calls are ignored.
void TSessionDriver::Fail(const TScriptStep& step, const std::string& message) {
  if (Failed()) return;
  FError = step.Title() + ": " + message;
  FJournal->Add({{"event", "error"}, {"index", step.Index}, {"step", step.Kind}, {"message", FError}});
}

// For example, with 5 steps and FNext = 3, the error reads "steps 4 to 5 were not carried out".
void TSessionDriver::Finish() {
  if (Failed() || FNext >= FSteps.size()) return;
  const TScriptStep& next = FSteps[FNext];
  FError = "steps " + std::to_string(next.Index) + " to " + std::to_string(FSteps.back().Index) +
           " were not carried out: no form was left to act on";
  FJournal->Add({{"event", "error"}, {"index", next.Index}, {"step", next.Kind}, {"message", FError}});
}

bool TSessionDriver::ModalStep(TCustomForm* form) {
  if (Failed() || FNext >= FSteps.size()) return false;
  // The step is consumed before it runs, so a failing step is not retried on the next form. The
  // result is false when no step is left or one already failed.
  const TScriptStep& step = FSteps[FNext++];
  TJournalEntry entry = step.Step;
  entry.erase("step");
  TJournalEntry begin{{"event", "step"}, {"index", step.Index}, {"step", step.Kind}, {"form", FormTitle(form)}};
  begin.update(entry);
  FJournal->Add(std::move(begin));
  // Exceptions raised by the form's own code while a step runs become the step's failure instead
  // of leaving the modal loop.
  try {
    Carry(step, form);
  } catch (const TStepFailure& f) {
    Fail(step, f.Message);
    return false;
  } catch (const Exception& e) {
    Fail(step, std::string("raised ") + e.ClassName() + ": " + JournalText(e.Message));
    return false;
  } catch (const std::exception& e) {
    Fail(step, std::string("raised ") + e.what());
    return false;
  }
  return true;
}

void TSessionDriver::Carry(const TScriptStep& step, TCustomForm* form) {
  const std::string& kind = step.Kind;
  const std::string path = Setting(step, "control");
  auto filledAs = [&](const std::string& name, TControl* control) {
    FJournal->Add({{"event", "filled"}, {"index", step.Index}, {"control", name}, {"value", ControlValue(control)}});
  };
  auto filled = [&](TControl* control) { filledAs(path, control); };
  if (kind == "enter") {
    TWinControl* control = Windowed(ReachableControl(form, path), path);
    const TControlWatch watch(control);
    TypeOver(control, path, step.Step["text"].get<std::string>());
    // Leaving runs the exit handlers, which may check the value and ask the host.
    if (watch.Alive() && control->Focused()) PressKey(control, VK_TAB);
    if (watch.Alive()) filled(control);
  } else if (kind == "press") {
    Word key = 0;
    TShiftState shift;
    ParseKeyName(step.Step["key"].get<std::string>(), key, shift);
    TWinControl* control = path.empty() ? FocusedControl() : Windowed(ReachableControl(form, path), path);
    if (!control) Refuse("no control has the focus");
    const TControlWatch watch(control);
    // A false from PressKey counts as a failure only while the control still exists and does not
    // have the focus.
    if (!PressKey(control, key, shift) && watch.Alive() && !control->Focused())
      Refuse("the control " + path + " did not take the key");
    if (watch.Alive() && !path.empty()) filled(control);
  } else if (kind == "click") {
    TControl* control = ReachableControl(form, path);
    Click(control, path);
  } else if (kind == "choose") {
    TControl* control = ResolveControl(form, path);
    const TControlWatch watch(control);
    Choose(form, step, path);
    if (watch.Alive()) filled(control);
  } else if (kind == "dialog") {
    // Dialog steps are consumed only by MessageDialog; reaching this line means a form, not a
    // message dialog, is in front.
    Refuse("no message dialog is open (the form in front is " + FormTitle(form) + ")");
  } else if (kind == "lookup") {
    auto* lookup = dynamic_cast<THelmLookupForm*>(form);
    if (!lookup) Refuse("no lookup window is open (the form in front is " + FormTitle(form) + ")");
    ChooseInLookup(lookup, step);
  } else if (kind == "date") {
    auto* picker = dynamic_cast<THelmDatePickForm*>(form);
    if (!picker) Refuse("no date picker is open (the form in front is " + FormTitle(form) + ")");
    PickDate(picker, step);
  } else if (kind == "fill") {
    Fill(form, step, filledAs);
  } else if (kind == "wait") {
    // A wait step processes the pending messages once.
    Application->ProcessMessages();
  }
}

namespace {

std::string ResultName(TModalResult result) {
  AnsiString ident;
  // Uses the modal result's identifier when it has one, and otherwise its number as digits.
  return ModalResultToIdent(result, ident) ? JournalText(ident) : std::to_string(result);
}

TJournalEntry FormEntry(const char* action, TCustomForm* form) {
  return {{"event", "form"},
          {"action", action},
          {"class", form->ClassName()},
          {"name", JournalText(form->GetName())},
          {"caption", JournalText(form->GetCaption())}};
}

bool IsMessageForm(TCustomForm* form) { return dynamic_cast<TMessageForm*>(form) != nullptr; }

// "&Yes" gives "Yes" and "&&" gives "&"; a '&' at the end is kept.
AnsiString WithoutAccelerator(const AnsiString& caption) {
  AnsiString r;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    r += caption[i];
  }
  return r;
}

}  // namespace

void TSessionDriver::ModalStarted(TCustomForm* form) {
  THeadlessDriver::ModalStarted(form);
  // FModalForms lets FormHidden skip modal forms, whose closing ModalFinished reports with its
  // result. Message forms are journalled by MessageDialog instead.
  FModalForms.insert(form);
  if (!IsMessageForm(form)) FJournal->Add(FormEntry("shown modally", form));
}

void TSessionDriver::ModalFinished(TCustomForm* form, TModalResult result) {
  THeadlessDriver::ModalFinished(form, result);
  FModalForms.erase(form);
  if (IsMessageForm(form)) return;
  TJournalEntry entry = FormEntry("closed", form);
  entry["result"] = ResultName(result);
  FJournal->Add(std::move(entry));
}

TModalResult TSessionDriver::MessageDialog(const TMessageDialogInfo& info) {
  // Starts from the dialog's default answer and consumes the next step only when it is a dialog
  // step. A button matches by its modal result identifier ("Yes" matches mrYes), by its caption
  // without '&', or by its name, ignoring case. With no match, the failure is recorded and the
  // default answer stands.
  TModalResult answer = DefaultAnswer(info);
  bool scripted = false;
  if (!Failed() && FNext < FSteps.size() && FSteps[FNext].Kind == "dialog") {
    const TScriptStep& step = FSteps[FNext++];
    const AnsiString wanted = Trim(FromJournalText(step.Step["button"].get<std::string>()));
    FJournal->Add({{"event", "step"}, {"index", step.Index}, {"step", step.Kind}, {"button", JournalText(wanted)}});
    const auto button = std::find_if(info.Buttons.begin(), info.Buttons.end(), [&wanted](const TMessageDialogButton& b) {
      AnsiString ident;
      const bool named = ModalResultToIdent(b.Result, ident) && SameText("mr" + wanted, ident);
      return named || SameText(wanted, WithoutAccelerator(b.Caption)) || SameText(wanted, b.Name);
    });
    if (button == info.Buttons.end()) {
      std::string captions;
      for (const auto& b : info.Buttons) captions += (captions.empty() ? "" : ", ") + JournalText(WithoutAccelerator(b.Caption));
      Fail(step, "the dialog \"" + JournalText(info.Text) + "\" has no button " + JournalText(wanted) + " (it has " +
                     captions + ")");
    } else {
      answer = button->Result;
      scripted = true;
    }
  }
  // Every dialog is recorded and journalled, whether a step answered it or not.
  RecordDialog(info, answer);
  TJournalEntry buttons = TJournalEntry::array();
  for (const auto& b : info.Buttons) buttons.push_back(JournalText(WithoutAccelerator(b.Caption)));
  AnsiString type = GetEnumName(TypeInfo<TMsgDlgType>(), info.Type);
  FJournal->Add({{"event", "dialog"},
                 {"type", JournalText(type)},
                 {"caption", JournalText(info.Caption)},
                 {"text", JournalText(info.Text)},
                 {"buttons", std::move(buttons)},
                 {"answer", ResultName(answer)},
                 {"scripted", scripted}});
  return answer;
}

void TSessionDriver::FormShown(TCustomForm* form) {
  THeadlessDriver::FormShown(form);
  // Modal forms are left to ModalStarted, which journals them as "shown modally".
  if (!IsMessageForm(form) && !form->IsModal()) FJournal->Add(FormEntry("shown", form));
}

void TSessionDriver::FormHidden(TCustomForm* form) {
  THeadlessDriver::FormHidden(form);
  if (!IsMessageForm(form) && !FModalForms.count(form)) FJournal->Add(FormEntry("hidden", form));
}

bool TSessionDriver::ShellExecute(const AnsiString& verb, const AnsiString& file, const AnsiString& parameters,
                                  const AnsiString& directory) {
  // The base driver's answer is journalled together with everything passed to it.
  const bool done = THeadlessDriver::ShellExecute(verb, file, parameters, directory);
  FJournal->Add({{"event", "shell"},
                 {"verb", JournalText(verb)},
                 {"file", JournalText(file)},
                 {"parameters", JournalText(parameters)},
                 {"directory", JournalText(directory)},
                 {"done", done}});
  return done;
}

void TSessionDriver::Navigate(const AnsiString& url) {
  THeadlessDriver::Navigate(url);
  FJournal->Add({{"event", "navigate"}, {"url", JournalText(url)}});
}
