/*
 * Turns an edit-mask string into one TPosition per displayed character, each either a fixed
 * literal or an input slot with a character class and a case rule. TEditMask converts between
 * stored text and the displayed edit text, in which unfilled slots show the Blank character, and
 * it checks single keystrokes and whole texts against the slots. TCustomMaskEdit holds a TEditMask
 * in FMask and writes typed characters over the slot after the caret, skipping literals. Backspace
 * and Delete blank slots instead of removing them. On exit ValidateEdit checks the text and keeps
 * the focus on failure, while Escape restores the text saved when the control was entered.
 */
#include "platform/vcl/Mask.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"

#include <algorithm>

namespace {

// Directive characters of the mask grammar; the time and date separators are swapped for
// TimeSeparator and DateSeparator when the constructor builds the positions.
constexpr char mDirReverse = '!';
constexpr char mDirUpperCase = '>';
constexpr char mDirLowerCase = '<';
constexpr char mDirLiteral = '\\';
constexpr char mMskTimeSeparator = ':';
constexpr char mMskDateSeparator = '/';

// Optional slots may be left blank or hold a space. Among the required slots, only 'C' also takes
// a space, and none takes the Blank character.
bool IsOptionalMaskChar(char c) { return c == 'l' || c == 'a' || c == 'c' || c == '9' || c == '#'; }
bool IsRequiredMaskChar(char c) { return c == 'L' || c == 'A' || c == 'C' || c == '0'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Letters are ASCII only. 'c' and 'C' take any byte from space upward, bytes above 127 included
// because of the unsigned cast. '#' also takes a sign. An unknown mask character fits nothing.
bool FitsClass(char maskChar, char c) {
  switch (maskChar) {
    case 'L':
    case 'l': return IsAsciiLetter(c);
    case 'A':
    case 'a': return IsAsciiLetter(c) || IsDigit(c);
    case 'C':
    case 'c': return static_cast<unsigned char>(c) >= ' ';
    case '0':
    case '9': return IsDigit(c);
    case '#': return IsDigit(c) || c == '+' || c == '-';
    default: return false;
  }
}

// The role of a byte (1-based) of the mask within double-byte characters.
bool IsSingleByte(const AnsiString& s, int index) { return ByteType(s, index) == mbSingleByte; }

}  // namespace

// Classifies the byte at a 1-based offset. The order of the tests matters: an escaped byte is
// literal before it can count as a separator or directive. Only the last four offsets can be field
// parts. For a six-byte mask whose tail is S0S_, with S the MaskFieldSeparator, offsets 3 and 5
// are separators and 4 and 6 are fields.
TMaskCharType MaskGetCharType(const AnsiString& editMask, int maskOffset) {
  const int len = static_cast<int>(editMask.size());
  if (maskOffset < 1 || maskOffset > len) return mcNone;
  const char c = editMask[maskOffset - 1];
  // Any byte of a double-byte character is literal, so its lead or trail byte is never read as a
  // mask character.
  if (!IsSingleByte(editMask, maskOffset)) return mcLiteral;
  // A character after "\" is literal, unless that "\" is itself escaped.
  if (maskOffset > 1 && editMask[maskOffset - 2] == mDirLiteral && IsSingleByte(editMask, maskOffset - 1) &&
      !(maskOffset > 2 && editMask[maskOffset - 3] == mDirLiteral && IsSingleByte(editMask, maskOffset - 2)))
    return mcLiteral;
  if (c == MaskFieldSeparator && len >= 4 && maskOffset > len - 4) return mcFieldSeparator;
  // A byte following an unescaped separator in the tail is field content, such as the save flag or
  // the blank character.
  if (len >= 4 && maskOffset > len - 4 && maskOffset > 1 && editMask[maskOffset - 2] == MaskFieldSeparator &&
      !(maskOffset > 2 && editMask[maskOffset - 3] == mDirLiteral && ByteType(editMask, maskOffset - 2) != mbTrailByte))
    return mcField;
  if (c == mMskTimeSeparator || c == mMskDateSeparator) return mcIntlLiteral;
  if (c == mDirReverse || c == mDirUpperCase || c == mDirLowerCase || c == mDirLiteral) return mcDirective;
  if (IsOptionalMaskChar(c)) return mcMaskOpt;
  if (IsRequiredMaskChar(c)) return mcMask;
  return mcLiteral;
}

namespace {

// The offset (1-based) of the first field separator, 0 when the mask has none.
int FirstFieldSeparator(const AnsiString& editMask) {
  const int len = static_cast<int>(editMask.size());
  int first = 0;
  // Scanning downward and overwriting keeps the lowest offset, which is the first separator of the
  // tail.
  for (int i = len; i >= 1 && i >= len - 4; --i)
    if (MaskGetCharType(editMask, i) == mcFieldSeparator) first = i;
  return first;
}

}  // namespace

// Literals are saved when there is no separator or the separator is the last byte. Otherwise the
// byte after the first separator decides, and MaskNoSave turns saving off.
bool MaskGetMaskSave(const AnsiString& editMask) {
  const int sep = FirstFieldSeparator(editMask);
  if (sep == 0 || sep == static_cast<int>(editMask.size())) return true;
  return editMask[sep] != MaskNoSave;
}

// The last byte is the blank character only when a separator comes just before it and another
// separator sits one or two bytes earlier. In S0S_ that blank is '_'; any other mask uses
// DefaultBlank.
char MaskGetMaskBlank(const AnsiString& editMask) {
  const int len = static_cast<int>(editMask.size());
  // The blank field counts only after a save field.
  if (len >= 4 && MaskGetCharType(editMask, len - 1) == mcFieldSeparator &&
      (MaskGetCharType(editMask, len - 2) == mcFieldSeparator || MaskGetCharType(editMask, len - 3) == mcFieldSeparator))
    return editMask[len - 1];
  return DefaultBlank;
}

// Only literals, international literals and mask characters become positions. Directives,
// separators and fields add none, so Length() counts displayed characters only. A case directive
// applies to every position after it until the next case directive.
TEditMask::TEditMask(const AnsiString& editMask) : FEditMask(editMask) {
  SaveLiterals = MaskGetMaskSave(editMask);
  Blank = MaskGetMaskBlank(editMask);
  TCase current = ccNone;
  const int len = static_cast<int>(editMask.size());
  for (int i = 1; i <= len; ++i) {
    const char c = editMask[i - 1];
    switch (MaskGetCharType(editMask, i)) {
      case mcNone:
      case mcFieldSeparator:
      case mcField: break;
      case mcDirective:
        if (c == mDirReverse)
          Reverse = true;
        else if (c == mDirUpperCase)
          current = (i > 1 && editMask[i - 2] == mDirLowerCase) ? ccNone : ccUpper;
        else if (c == mDirLowerCase)
          current = ccLower;
        break;
      case mcLiteral: Positions.push_back(TPosition{true, c, current}); break;
      case mcIntlLiteral:
        // The separator stored is the current TimeSeparator or DateSeparator value, so the edit
        // text shows the locale's character rather than ':' or '/'.
        Positions.push_back(TPosition{true, c == mMskTimeSeparator ? TimeSeparator : DateSeparator, current});
        break;
      case mcMask:
      case mcMaskOpt: Positions.push_back(TPosition{false, c, current}); break;
    }
  }
}

// Only ASCII letters change case; any other byte passes through.
char TEditMask::ApplyCase(const TPosition& p, char c) const {
  switch (p.Case) {
    case ccNone: return c;
    case ccUpper: return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    case ccLower: return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return c;
}

// The result has one character per position: each literal in place and each slot holding Blank.
AnsiString TEditMask::BlankEditText() const {
  AnsiString r;
  for (const TPosition& p : Positions) r += p.Literal ? p.Char : Blank;
  return r;
}

// Characters are written into slots without a class check, which Validate does later, and a space
// becomes Blank. For the mask 99/99 with literals saved, the text "1/23" puts '1' in the first
// slot. The '/' then matches the next literal, so the second slot stays blank and "23" fills the
// last two slots.
AnsiString TEditMask::TextToEditText(const AnsiString& text) const {
  const int n = Length();
  AnsiString r = BlankEditText();
  auto place = [&](int pos, char c) { r[pos] = c == ' ' ? Blank : ApplyCase(Positions[pos], c); };
  // With literals saved, a literal of the text meets the mask's next literal: the field
  // before it stays short instead of the literal sliding into it ("/  /" is blank).
  auto nextLiteral = [&](int pos, int step) {
    for (; pos >= 0 && pos < n; pos += step)
      if (Positions[pos].Literal) return pos;
    return -1;
  };
  // Left to right, input stops when either the text or the positions run out; leftover text is
  // dropped.
  if (!Reverse) {
    size_t in = 0;
    for (int pos = 0; pos < n && in < text.size(); ++pos) {
      const TPosition& p = Positions[pos];
      if (p.Literal) {
        if (SaveLiterals && text[in] == p.Char) ++in;
        continue;
      }
      const int literal = SaveLiterals ? nextLiteral(pos, 1) : -1;
      // Jumping to just before the literal lets the loop's increment land on it, and the literal
      // branch then consumes the matching text character.
      if (literal >= 0 && text[in] == Positions[literal].Char)
        pos = literal - 1;
      else
        place(pos, text[in++]);
    }
  } else {
    // The reverse pass mirrors the forward one from the ends, so short input lands right-aligned.
    int in = static_cast<int>(text.size()) - 1;
    for (int pos = n - 1; pos >= 0 && in >= 0; --pos) {
      const TPosition& p = Positions[pos];
      if (p.Literal) {
        if (SaveLiterals && text[in] == p.Char) --in;
        continue;
      }
      const int literal = SaveLiterals ? nextLiteral(pos, -1) : -1;
      if (literal >= 0 && text[in] == Positions[literal].Char)
        pos = literal + 1;
      else
        place(pos, text[in--]);
    }
  }
  return r;
}

// Only the blanks on the unfilled side are trimmed: trailing ones normally, leading ones when
// Reverse. Blanks inside the text become spaces. The all-blank 99/99 gives an empty string without
// saved literals and "  /  " with them.
AnsiString TEditMask::EditTextToText(const AnsiString& editText) const {
  const AnsiString edit = NormalizeEditText(editText);
  AnsiString chars;
  for (int pos = 0; pos < Length(); ++pos)
    if (!Positions[pos].Literal) chars += edit[pos];
  if (Reverse) {
    const size_t first = chars.find_first_not_of(Blank);
    chars.erase(0, first == AnsiString::npos ? chars.size() : first);
  } else {
    const size_t last = chars.find_last_not_of(Blank);
    chars.erase(last == AnsiString::npos ? 0 : last + 1);
  }
  std::replace(chars.begin(), chars.end(), Blank, ' ');
  if (!SaveLiterals) return chars;
  // Literals back in, unfilled positions as blanks (spaces).
  AnsiString r(Positions.size(), ' ');
  const int n = Length();
  if (!Reverse) {
    size_t in = 0;
    for (int pos = 0; pos < n; ++pos) {
      if (Positions[pos].Literal)
        r[pos] = Positions[pos].Char;
      else if (in < chars.size())
        r[pos] = chars[in++];
    }
  } else {
    int in = static_cast<int>(chars.size()) - 1;
    for (int pos = n - 1; pos >= 0; --pos) {
      if (Positions[pos].Literal)
        r[pos] = Positions[pos].Char;
      else if (in >= 0)
        r[pos] = chars[in--];
    }
  }
  return r;
}

// Slot characters are taken from the same index of editText, with the position's case applied.
// Literals always come from the mask, and slots beyond a short text stay blank.
AnsiString TEditMask::NormalizeEditText(const AnsiString& editText) const {
  AnsiString r = BlankEditText();
  for (int pos = 0; pos < Length() && pos < static_cast<int>(editText.size()); ++pos)
    if (!Positions[pos].Literal) r[pos] = ApplyCase(Positions[pos], editText[pos]);
  return r;
}

// Returns false for positions out of range or on literals, leaving accepted untouched. A space or
// Blank is stored as given, without case. Any other character must fit the slot's class and is
// stored with the case rule applied.
bool TEditMask::AcceptChar(int position, char c, char& accepted) const {
  if (position < 0 || position >= Length()) return false;
  const TPosition& p = Positions[position];
  if (p.Literal) return false;
  if (c == ' ' || c == Blank) {
    if (!IsOptionalMaskChar(p.Char) && !(p.Char == 'C' && c == ' ')) return false;
    accepted = c;
    return true;
  }
  if (!FitsClass(p.Char, c)) return false;
  accepted = ApplyCase(p, c);
  return true;
}

// Reports the 0-based index of the first failing slot, or -1 when all pass. Blank fails every
// required slot, 'C' included, though 'C' accepts a space.
bool TEditMask::Validate(const AnsiString& editText, int& errorPosition) const {
  const AnsiString edit = NormalizeEditText(editText);
  for (int pos = 0; pos < Length(); ++pos) {
    const TPosition& p = Positions[pos];
    if (p.Literal) continue;
    const char c = edit[pos];
    bool ok;
    if (c == Blank)
      ok = IsOptionalMaskChar(p.Char);
    else if (c == ' ')
      ok = IsOptionalMaskChar(p.Char) || p.Char == 'C';
    else
      ok = FitsClass(p.Char, c);
    if (!ok) {
      errorPosition = pos;
      return false;
    }
  }
  errorPosition = -1;
  return true;
}

// A negative start is clamped to 0; -1 means no slot lies at or after it.
int TEditMask::NextEditable(int position) const {
  for (int pos = std::max(0, position); pos < Length(); ++pos)
    if (!Positions[pos].Literal) return pos;
  return -1;
}

// A start past the end is clamped to the last position. PrevEditable(-1) returns -1, which is what
// stops Backspace at the start.
int TEditMask::PrevEditable(int position) const {
  for (int pos = std::min(position, Length() - 1); pos >= 0; --pos)
    if (!Positions[pos].Literal) return pos;
  return -1;
}

// An unmasked mask returns the value unchanged. Otherwise unfilled slots come out as spaces rather
// than the Blank character.
AnsiString FormatMaskText(const AnsiString& editMask, const AnsiString& value) {
  TEditMask mask(editMask);
  if (!mask.IsMasked()) return value;
  AnsiString r = mask.TextToEditText(value);
  for (int pos = 0; pos < mask.Length(); ++pos)
    if (!mask.Positions[pos].Literal && r[pos] == mask.Blank) r[pos] = ' ';
  return r;
}

// ---- Masked edit ----------------------------------------------------------------------

const char* EDBEditError::ClassName() const { return "EDBEditError"; }

TAVO_CLASS_IMPL(TCustomMaskEdit, TCustomEdit)

TAVO_PUBLISHED(TMaskEdit, TCustomMaskEdit) {
  P.Publish({"Anchors", "AutoSelect", "AutoSize", "BiDiMode", "BorderStyle", "CharCase", "Color", "Ctl3D",
             "DragKind", "DragMode", "Enabled"});
  P.Str("EditMask", &TMaskEdit::GetEditMask, &TMaskEdit::SetEditMask);
  P.Publish({"Font", "ImeMode", "ImeName", "MaxLength", "ParentBiDiMode", "ParentColor", "ParentCtl3D",
             "ParentFont", "ParentShowHint", "PasswordChar", "PopupMenu", "ReadOnly", "ShowHint", "TabOrder",
             "TabStop", "Text", "Visible", "OnChange", "OnClick", "OnDblClick", "OnEnter", "OnExit",
             "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp"});
  // CM_WANTSPECIALKEY goes to CMWantSpecialKey, which is where Escape undoes an edit.
  P.Message(CM_WANTSPECIALKEY, &TMaskEdit::CMWantSpecialKey);
}

static TClassRegistration MaskEditClasses{TMaskEdit::StaticClass()};

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

// Sets text from code: the caret is clamped into the text, the selection collapses, and Modified
// is left as it was.
void TCustomMaskEdit::SetRawText(const AnsiString& editText, int caret) {
  TCustomEdit::SetText(editText);
  FSelStart = std::clamp(caret, 0, static_cast<int>(editText.size()));
  FSelLength = 0;
}

// Keystroke path: it calls TWinControl::SetText directly and marks Modified, which makes
// ValidateEdit check the text on exit.
void TCustomMaskEdit::TypedText(const AnsiString& editText, int caret) {
  TWinControl::SetText(editText);
  FSelStart = std::clamp(caret, 0, static_cast<int>(editText.size()));
  FSelLength = 0;
  Modified = true;
}

// Only slot characters carry over to the new mask. Both conversions run on copies with
// SaveLiterals off, so literals are neither extracted nor matched, and FMask keeps the
// SaveLiterals of its own mask. MaxLength becomes the new display length, or 0 without a mask.
void TCustomMaskEdit::SetEditMask(const AnsiString& value) {
  if (value == FMask.GetEditMask()) return;
  // The characters typed so far, without literals and trailing blanks.
  AnsiString chars;
  if (FMask.IsMasked()) {
    TEditMask old = FMask;
    old.SaveLiterals = false;
    chars = old.EditTextToText(GetEditText());
  } else {
    chars = GetEditText();
  }
  FMask = TEditMask(value);
  if (FMask.IsMasked()) {
    TEditMask fresh = FMask;
    fresh.SaveLiterals = false;
    SetMaxLength(FMask.Length());
    SetRawText(fresh.TextToEditText(chars), 0);
  } else {
    SetMaxLength(0);
    SetRawText(chars, 0);
  }
}

void TCustomMaskEdit::SetEditText(const AnsiString& value) {
  SetRawText(FMask.IsMasked() ? FMask.NormalizeEditText(value) : value, 0);
}

AnsiString TCustomMaskEdit::GetText() const {
  return FMask.IsMasked() ? FMask.EditTextToText(GetEditText()) : GetEditText();
}

void TCustomMaskEdit::SetText(const AnsiString& value) {
  if (!FMask.IsMasked()) {
    TCustomEdit::SetText(value);
    return;
  }
  SetRawText(FMask.TextToEditText(value), 0);
}

// The selection is clipped at the mask length and only slots are blanked, so literals survive.
void TCustomMaskEdit::BlankSelection(AnsiString& edit) const {
  for (int i = FSelStart; i < FSelStart + FSelLength && i < FMask.Length(); ++i)
    if (!FMask.Positions[i].Literal) edit[i] = FMask.Blank;
}

// Typing overwrites rather than inserts: the character goes to the first slot at or after the
// caret. Backspace with a selection blanks it and keeps the caret at its start. Without one, it
// blanks the slot before the caret and moves there. Other control characters are ignored.
void TCustomMaskEdit::DefaultChar(char key) {
  if (!FMask.IsMasked()) {
    TCustomEdit::DefaultChar(key);
    return;
  }
  if (GetReadOnly()) return;
  AnsiString edit = FMask.NormalizeEditText(GetEditText());
  if (key == '\b') {
    int caret = FSelStart;
    if (FSelLength > 0) {
      BlankSelection(edit);
    } else {
      const int pos = FMask.PrevEditable(FSelStart - 1);
      if (pos < 0) return;
      edit[pos] = FMask.Blank;
      caret = pos;
    }
    TypedText(edit, caret);
    return;
  }
  if (static_cast<unsigned char>(key) < ' ') return;
  const int pos = FMask.NextEditable(FSelStart);
  char stored = 0;
  // A rejected character leaves both text and selection untouched; the selection is blanked only
  // once the character is accepted.
  if (pos < 0 || !FMask.AcceptChar(pos, key, stored)) return;
  if (FSelLength > 0) BlankSelection(edit);
  edit[pos] = stored;
  // The caret skips ahead past literals: in 99/99, typing into the slot at index 1 moves the caret
  // to index 3. After the last slot it sits just past it.
  const int next = FMask.NextEditable(pos + 1);
  TypedText(edit, next < 0 ? pos + 1 : next);
}

void TCustomMaskEdit::DefaultKeyDown(Word key, TShiftState shift) {
  // Only an unmodified Delete is handled here. It blanks the selection or the next slot and leaves
  // the caret where it is; every other key goes to TCustomEdit.
  if (FMask.IsMasked() && key == VK_DELETE && shift.Empty()) {
    if (GetReadOnly()) return;
    AnsiString edit = FMask.NormalizeEditText(GetEditText());
    const int caret = FSelStart;
    if (FSelLength > 0) {
      BlankSelection(edit);
    } else {
      const int pos = FMask.NextEditable(FSelStart);
      if (pos < 0) return;
      edit[pos] = FMask.Blank;
    }
    TypedText(edit, caret);
    return;
  }
  TCustomEdit::DefaultKeyDown(key, shift);
}

// Unmodified text is never checked. On failure the caret is put on the first bad slot before the
// exception leaves.
void TCustomMaskEdit::ValidateEdit() {
  int pos = -1;
  if (FMask.IsMasked() && Modified && !FMask.Validate(GetEditText(), pos)) {
    FSelStart = std::max(0, pos);
    FSelLength = 0;
    throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
  }
}

// Restores the text captured on entry; with Modified clear there is nothing to undo.
void TCustomMaskEdit::Reset() {
  if (!Modified) return;
  SetRawText(FOldEditText, 0);
  Modified = false;
}

void TCustomMaskEdit::CMWantSpecialKey(TMessage& message) {
  // Result 1 tells the sender that Escape was used here; unmodified text lets Escape take its
  // usual path.
  if (message.WParam == VK_ESCAPE && FMask.IsMasked() && Modified) {
    Reset();
    message.Result = 1;
    return;
  }
  DispatchInherited(TCustomMaskEdit::StaticClass(), message);
}

void TCustomMaskEdit::DoEnter() {
  // Coming back after a refused exit keeps the text of the first entry.
  if (!FReEnter) FOldEditText = GetEditText();
  // The flag lasts for a single entry only.
  FReEnter = false;
  TCustomEdit::DoEnter();
}

// On a validation failure TCustomEdit::DoExit is skipped, so the control does not finish leaving.
void TCustomMaskEdit::DoExit() {
  try {
    ValidateEdit();
  } catch (const EDBEditError& e) {
    // As the application's exception handler does: say what is wrong, keep the focus.
    FReEnter = true;
    SetFocus();
    FReEnter = false;
    MessageDlg(e.Message, mtError, {mbOK}, 0);
    return;
  }
  TCustomEdit::DoExit();
}
