// A person's session as a script: a JSON array of steps, each an object whose "step"
// names what the person does:
//
//   {"step": "enter", "control": "ed01", "text": "A01"}      focus, type, leave (Tab)
//   {"step": "press", "control": "ed01", "key": "F2"}        a key ("Ctrl+Tab", "Enter" ...);
//                                                           without control: the focused one
//   {"step": "click", "control": "btnOk"}
//   {"step": "choose", "control": "chk01", "checked": true}  check box; radio button: no
//                                                           more settings; combo box:
//                                                           "item": text or "index": n
//   {"step": "dialog", "button": "Yes"}                      answers the next message dialog
//                                                           (button by result name or caption)
//   {"step": "lookup", "rows": [["A01"], "A02"]}             chooses rows in the lookup window
//                                                           by their leading columns; or
//                                                           "index": n or [n, ...]; or
//                                                           "cancel": true; "filter": text first
//   {"step": "date", "date": "20240601"}                     picks a date (or "cancel": true)
//   {"step": "fill", "fields": {"edName": "x"}, "button": "btnOk"}
//                                                           fills a dialog's fields and confirms
//                                                           (default: its default button)
//   {"step": "wait"}                                         delivers the queued messages
//
// Controls are named by their component names on the form in front; "pnl01.edCode" names
// a component owned by (or a child control of) another. Parts a control makes for itself
// without a name go by their class, with ":n" for the nth of it: "sp01.TOrlMaskEdit:2".
#pragma once

#include "host/SessionJournal.h"
#include "platform/vcl/UIDriver.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

struct TScriptStep {
  int Index = 0;       // from 1, in script order
  std::string Kind;    // "enter", "press", ...
  TJournalEntry Step;  // the step as written
  // "step 3 (enter ed01)"
  std::string Title() const;
};

// Reads a script; raises Exception naming the step and what is wrong with it for text that
// is no JSON, no array, or holds an unknown step, an unknown or missing setting, or a
// setting of the wrong type.
std::vector<TScriptStep> ReadSessionScript(const std::string& json);
// The same for a script file (a path of this machine); a file that cannot be read raises.
std::vector<TScriptStep> LoadSessionScript(const std::string& path);

// A key as a script names it: "F2", "Enter", "Ctrl+Tab", "Shift+F4", "A" ...; false when
// it names no key.
bool ParseKeyName(const std::string& name, Word& key, TShiftState& shift);

// The user-interface driver that carries the script out, a step on each turn of the modal
// loop of the form in front; dialog steps answer the message dialog that comes up next.
// Every step, what it filled, dialog, form shown or closed and shell call goes to the
// journal. A step that cannot be carried out stops the session: the error goes to the
// journal, and from then on every form closes as by its close box and every dialog gets
// its headless answer. When the steps run out, forms close as by their close box.
class TSessionDriver : public THeadlessDriver {
public:
  TSessionDriver(std::vector<TScriptStep> steps, std::shared_ptr<TSessionJournal> journal);

  void ModalStarted(TCustomForm* form) override;
  bool ModalStep(TCustomForm* form) override;
  void ModalFinished(TCustomForm* form, TModalResult result) override;
  TModalResult MessageDialog(const TMessageDialogInfo& info) override;
  void FormShown(TCustomForm* form) override;
  void FormHidden(TCustomForm* form) override;
  bool ShellExecute(const AnsiString& verb, const AnsiString& file, const AnsiString& parameters,
                    const AnsiString& directory) override;
  void Navigate(const AnsiString& url) override;

  bool Failed() const { return !FError.empty(); }
  const std::string& Error() const { return FError; }
  // Steps not carried out yet.
  int Remaining() const { return static_cast<int>(FSteps.size() - FNext); }
  // Ends the session: steps left over are an error (the form closed before them).
  void Finish();

private:
  void Fail(const TScriptStep& step, const std::string& message);
  void Carry(const TScriptStep& step, TCustomForm* form);
  std::vector<TScriptStep> FSteps;
  size_t FNext = 0;
  std::shared_ptr<TSessionJournal> FJournal;
  std::string FError;
  // Forms in a modal loop: their showing and hiding belong to it.
  std::set<TCustomForm*> FModalForms;
};

// What a control holds, as JSON: an edit's or combo box's text, a check box's or radio
// button's state, a list's rows, or for a control holding others the values of its named
// children; null for a control without a value.
TJournalEntry ControlValue(TControl* control);
