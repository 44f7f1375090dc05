// Pieces the host's own windows are built from in code.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

// A control of form, named and placed on it.
template <class T>
T* AddFormControl(TForm* form, const char* name, int left, int top, int width, int height) {
  auto* control = new T(form);
  control->SetName(name);
  control->SetParent(form);
  control->SetBounds(left, top, width, height);
  return control;
}

// The confirming pair at (left, top): OK is the default button, Cancel the cancel button.
inline void AddOkCancel(TForm* form, int left, int top, TButton*& ok, TButton*& cancel) {
  ok = AddFormControl<TButton>(form, "btnOk", left, top, 75, 25);
  ok->SetCaption("确定");
  ok->SetDefault(true);
  ok->ModalResult = mrOk;
  cancel = AddFormControl<TButton>(form, "btnCancel", left + 81, top, 75, 25);
  cancel->SetCaption("取消");
  cancel->SetCancel(true);
  cancel->ModalResult = mrCancel;
}
