/*
 * Implements the client dataset: fields bound to columns, field and index definitions, and a
 * dataset that fetches a provider's records through a remote server and moves a cursor over them
 * in index order. Opening calls AS_GetRecords, checks the shape of the packet, makes fields when
 * none are persistent, binds each field to a column by name, then sorts and goes to the first
 * record. FRecords keeps the provider's order, FOrder maps positions to record numbers, and
 * FCursor indexes FOrder. Fields read through CurrentValue, which shows the edit buffer in dsEdit;
 * writes go to that buffer and reach FRecords only at Post, which sorts again. Navigation and
 * index changes post a pending edit first, through CheckBrowseMode.
 */
#include "platform/vcl/DBClient.h"

#include "platform/ole/ComObj.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

const char* EDatabaseError::ClassName() const { return "EDatabaseError"; }

namespace {

// Empty and Null count as the same missing value in comparing, matching, the Required check and
// the typed getters.
bool IsNullish(const Variant& v) { return VarIsEmpty(v) || VarIsNull(v); }

// Splits on ';', trims each piece and drops empty ones, so "A; ;B;" gives {A, B} and an empty text
// gives no names.
std::vector<AnsiString> SplitFieldNames(const AnsiString& names) {
  std::vector<AnsiString> result;
  size_t start = 0;
  // The loop runs while start <= size so the piece after the last ';' is read; npos is clamped to
  // size, and start = size + 1 ends it. For "A;B": end 1 gives "A", then end 3 gives "B" and start
  // 4 stops.
  while (start <= names.size()) {
    const size_t end = std::min(names.find(';', start), names.size());
    const AnsiString name = Trim(names.substr(start, end - start));
    if (!name.empty()) result.push_back(name);
    start = end + 1;
  }
  return result;
}

// Turns a comparison result of any magnitude into -1, 0 or 1.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The order of an index: empty values first, texts by their bytes (or up to case),
// numbers, dates and Booleans by value, anything else by its text.
int CompareKeys(const Variant& a, const Variant& b, bool caseInsensitive) {
  // Two missing values are equal; a lone missing value sorts before any value, so ascending
  // indexes put empty fields first and descending ones put them last.
  const bool na = IsNullish(a), nb = IsNullish(b);
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  if (VarIsStr(a) && VarIsStr(b)) {
    // Two wide strings compared with case are compared as WideStrings; mixed strings or
    // case-insensitive comparisons go through VarToStr.
    if (VarType(a) == varOleStr && VarType(b) == varOleStr && !caseInsensitive) {
      const WideString wa = a.AsWideString(), wb = b.AsWideString();
      return wa < wb ? -1 : (wb < wa ? 1 : 0);
    }
    return Sign(caseInsensitive ? AnsiCompareText(VarToStr(a), VarToStr(b)) : CompareStr(VarToStr(a), VarToStr(b)));
  }
  // Dates count as numbers, so they compare by their double value.
  const auto numeric = [](const Variant& v) { return VarIsNumeric(v) || VarType(v) == varDate; };
  if (numeric(a) && numeric(b)) {
    const double da = a.AsDouble(), db = b.AsDouble();
    return da < db ? -1 : (db < da ? 1 : 0);
  }
  // Mixed kinds compare by their text: the number 10 against the text "9" compares "10" with "9"
  // and gives -1.
  return Sign(CompareStr(VarToStr(a), VarToStr(b)));
}

// A missing key matches only a missing value. If either side is text, both are compared as text;
// with loPartialKey the key must be the start of the value, so value "Smith" and key "sm" match
// when case is ignored too.
bool KeyMatches(const Variant& value, const Variant& key, TLocateOptions options) {
  if (IsNullish(key) || IsNullish(value)) return IsNullish(key) && IsNullish(value);
  const bool anyCase = options.Contains(loCaseInsensitive);
  if (VarIsStr(value) || VarIsStr(key)) {
    const AnsiString v = VarToStr(value), k = VarToStr(key);
    if (options.Contains(loPartialKey)) {
      if (k.size() > v.size()) return false;
      const AnsiString head = v.substr(0, k.size());
      return anyCase ? AnsiSameText(head, k) : head == k;
    }
    return anyCase ? AnsiSameText(v, k) : v == k;
  }
  // Other values use Variant equality; a comparison that raises EVariantError counts as no match.
  try {
    return value == key;
  } catch (const EVariantError&) {
    return false;
  }
}

// The elements of a one-dimensional array, whatever its bounds.
bool ListOf(const Variant& v, std::vector<Variant>& out) {
  // Fails without touching out unless v is a one-dimensional array; bounds 1..3 give three
  // elements at out[0..2].
  if (!VarIsArray(v) || VarArrayDimCount(v) != 1) return false;
  out.clear();
  for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i) out.push_back(v[i]);
  return true;
}

}  // namespace

// ---- Fields -------------------------------------------------------------------------------

TAVO_PUBLISHED(TField, TComponent) {
  // The properties a form resource can set on a field, each read and written through the named
  // getter and setter.
  P.Str("FieldName", &TField::GetFieldName, &TField::SetFieldName);
  P.Str("DisplayLabel", &TField::GetDisplayLabel, &TField::SetDisplayLabel);
  P.Int("Size", &TField::Size, &TField::Size);
  P.Bool("Visible", &TField::Visible, &TField::Visible);
  P.Bool("ReadOnly", &TField::ReadOnly, &TField::ReadOnly);
  P.Bool("Required", &TField::Required, &TField::Required);
  P.Event("OnGetText", &TField::OnGetText);
  P.Event("OnSetText", &TField::OnSetText);
}

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

// Used by the typed field classes, which fix FDataType for their class.
TField::TField(TComponent* AOwner, TFieldType type) : TComponent(AOwner), FDataType(type) {}

// Leaving the dataset's lists keeps FFields and FMadeFields free of a deleted field; the dataset
// clears FDataSet before it deletes fields itself, so this does not call back then.
TField::~TField() {
  if (FDataSet) FDataSet->RemoveField(this);
}

// The column binding is made when a dataset opens, so a field cannot move while the old or new
// dataset is open. It leaves the old list before joining the new one.
void TField::SetDataSet(TClientDataSet* value) {
  if (value == FDataSet) return;
  if ((FDataSet && FDataSet->GetActive()) || (value && value->GetActive()))
    throw EDatabaseError("Cannot perform this operation on an open dataset");
  if (FDataSet) FDataSet->RemoveField(this);
  FDataSet = value;
  if (value) value->AddField(this);
}

TComponent* TField::GetParentComponent() const { return FDataSet; }

// A null parent detaches the field; any parent that is not a client dataset raises.
void TField::SetParentComponent(TComponent* value) {
  auto* dataSet = dynamic_cast<TClientDataSet*>(value);
  if (value && !dataSet) throw EDatabaseError("A field belongs to a dataset, not to a " + value->ClassName());
  SetDataSet(dataSet);
}

void TField::SetFieldName(const AnsiString& value) {
  if (FDataSet && FDataSet->GetActive())
    throw EDatabaseError("Cannot perform this operation on an open dataset");
  FFieldName = value;
}

// FColumn is -1 while unbound, which gives 0.
int TField::GetFieldNo() const { return FColumn + 1; }

// No dataset, a closed one, no current record or an unbound column all give Null.
Variant TField::GetValue() const {
  const Variant* v = FDataSet ? FDataSet->CurrentValue(FColumn) : nullptr;
  return v ? *v : Null();
}

// A ReadOnly field raises through Fail, so the message carries the dataset's name.
void TField::SetValue(const Variant& value) {
  if (!FDataSet || !FDataSet->GetActive()) throw EDatabaseError("Field " + FFieldName + " has no open dataset");
  if (ReadOnly) FDataSet->Fail("Field '" + FFieldName + "' cannot be modified");
  // Missing values are stored as Null; others go through the subclass's Coerce first, so a failed
  // conversion leaves the edit buffer untouched. WriteCurrent then raises unless the dataset is in
  // dsEdit.
  FDataSet->WriteCurrent(FColumn, IsNullish(value) ? Null() : Coerce(value));
}

bool TField::IsNull() const { return IsNullish(GetValue()); }

AnsiString TField::GetAsString() const { return VarToStr(GetValue()); }

// The typed getters give 0 or false for a missing value instead of raising.
int TField::GetAsInteger() const {
  const Variant v = GetValue();
  return IsNullish(v) ? 0 : v.AsInteger();
}

double TField::GetAsFloat() const {
  const Variant v = GetValue();
  return IsNullish(v) ? 0 : v.AsDouble();
}

TDateTime TField::GetAsDateTime() const {
  const Variant v = GetValue();
  return IsNullish(v) ? 0 : v.AsDateTime();
}

bool TField::GetAsBoolean() const {
  const Variant v = GetValue();
  return IsNullish(v) ? false : v.AsBoolean();
}

// As in the VCL, a handler starts from an empty text and reads the field itself.
AnsiString TField::TextFor(bool display) const {
  // Without a handler the text is the plain AsString; display tells the handler whether
  // DisplayText or Text is asked for.
  if (!OnGetText) return GetAsString();
  AnsiString text;
  OnGetText(const_cast<TField*>(this), text, display);
  return text;
}

// A handler replaces the default assignment entirely; it must set the value itself.
void TField::SetText(const AnsiString& value) {
  if (OnSetText) OnSetText(this, value);
  else SetAsString(value);
}

// A plain TField keeps any value unchanged.
Variant TField::Coerce(const Variant& value) const { return value; }

// Each typed class gets its class registration and a Coerce that returns the given expression,
// written in terms of value.
#define TAVO_FIELD_IMPL(Cls, Conversion)                                 \
  TAVO_CLASS_IMPL(Cls, TField)                                           \
  Variant Cls::Coerce(const Variant& value) const { return Conversion; }

namespace {

// An empty text is no number: it clears the field, as the VCL's AsString does.
Variant NumberOf(const Variant& value, TVarType type) {
  // For an integer field "  " becomes Null and "12" becomes the integer 12; any other value goes
  // through VarAsType, which raises when it cannot convert.
  return VarIsStr(value) && Trim(VarToStr(value)).empty() ? Null() : VarAsType(value, type);
}

}  // namespace

// Text fields take any value as its text; Boolean and date fields also go through NumberOf, so an
// empty text clears them.
TAVO_FIELD_IMPL(TStringField, Variant(VarToStr(value)))
TAVO_FIELD_IMPL(TWideStringField, Variant(VarToWideStr(value)))
TAVO_FIELD_IMPL(TMemoField, Variant(VarToStr(value)))
TAVO_FIELD_IMPL(TIntegerField, NumberOf(value, varInteger))
TAVO_FIELD_IMPL(TSmallintField, NumberOf(value, varSmallint))
TAVO_FIELD_IMPL(TLargeintField, NumberOf(value, varInt64))
TAVO_FIELD_IMPL(TFloatField, NumberOf(value, varDouble))
TAVO_FIELD_IMPL(TBooleanField, NumberOf(value, varBoolean))
TAVO_FIELD_IMPL(TDateTimeField, NumberOf(value, varDate))

// ---- Definitions --------------------------------------------------------------------------

TAVO_PUBLISHED(TFieldDef, TPersistent) {
  P.Str("Name", &TFieldDef::Name, &TFieldDef::Name);
  P.Enum("DataType", &TFieldDef::DataType, &TFieldDef::DataType);
  P.Int("Size", &TFieldDef::Size, &TFieldDef::Size);
}

TAVO_CLASS_IMPL(TFieldDefs, TPersistent)

TFieldDef* TFieldDefs::Find(const AnsiString& name) const { return FindNamed(name); }

TAVO_PUBLISHED(TIndexDef, TPersistent) {
  P.Str("Name", &TIndexDef::Name, &TIndexDef::Name);
  P.Str("Fields", &TIndexDef::Fields, &TIndexDef::Fields);
  P.Set("Options", &TIndexDef::Options, &TIndexDef::Options);
}

TAVO_CLASS_IMPL(TIndexDefs, TPersistent)

TIndexDef* TIndexDefs::Find(const AnsiString& name) const { return FindNamed(name); }

// Appends without looking for an index of the same name.
TIndexDef* TIndexDefs::AddIndexDef(const AnsiString& name, const AnsiString& fields, TIndexOptions options) {
  TIndexDef* d = Add();
  d->Name = name;
  d->Fields = fields;
  d->Options = options;
  return d;
}

// ---- The dataset --------------------------------------------------------------------------

TAVO_PUBLISHED(TClientDataSet, TComponent) {
  P.Obj("FieldDefs", &TClientDataSet::GetFieldDefs, &TClientDataSet::SetFieldDefs);
  P.Obj("IndexDefs", &TClientDataSet::GetIndexDefs, &TClientDataSet::SetIndexDefs);
  P.Str("IndexFieldNames", &TClientDataSet::GetIndexFieldNames, &TClientDataSet::SetIndexFieldNames);
  P.Str("IndexName", &TClientDataSet::GetIndexName, &TClientDataSet::SetIndexName);
  P.Str("ProviderName", &TClientDataSet::GetProviderName, &TClientDataSet::SetProviderName);
  P.Obj("RemoteServer", &TClientDataSet::GetRemoteServer, &TClientDataSet::SetRemoteServer);
  // Active set while a resource loads is only recorded; Loaded opens the dataset.
  P.Bool("Active", &TClientDataSet::GetActive, &TClientDataSet::SetActive);
}

// The dataset owns both definition lists; the setters copy into them.
TClientDataSet::TClientDataSet(TComponent* AOwner)
    : TComponent(AOwner), FIndexDefs(std::make_unique<TIndexDefs>()), FFieldDefs(std::make_unique<TFieldDefs>()) {}

// Made fields are detached before deletion so their destructor does not call RemoveField while
// FMadeFields is being walked.
TClientDataSet::~TClientDataSet() {
  for (TField* f : FMadeFields) {
    f->FDataSet = nullptr;
    delete f;
  }
  for (TField* f : FFields) f->FDataSet = nullptr;
  if (FRemoteServer) FRemoteServer->RemoveFreeNotification(this);
}

// Raises always; a dataset named "Orders" gives "Orders: text".
void TClientDataSet::Fail(const AnsiString& text) const {
  throw EDatabaseError(GetName().empty() ? text : GetName() + ": " + text);
}

void TClientDataSet::CheckActive() const {
  if (FState == dsInactive) Fail("Cannot perform this operation on a closed dataset");
}

// Any move or index change can raise here, since posting checks Required fields.
void TClientDataSet::CheckBrowseMode() {
  CheckActive();
  if (FState == dsEdit) Post();
}

void TClientDataSet::SetProviderName(const AnsiString& value) {
  if (value == FProviderName) return;
  if (GetActive()) Fail("Cannot perform this operation on an open dataset");
  FProviderName = value;
}

// The free notification lets Notification clear the pointer when the server is destroyed.
void TClientDataSet::SetRemoteServer(TCustomRemoteServer* value) {
  if (value == FRemoteServer) return;
  if (GetActive()) Fail("Cannot perform this operation on an open dataset");
  if (FRemoteServer) FRemoteServer->RemoveFreeNotification(this);
  FRemoteServer = value;
  if (value) value->FreeNotification(this);
}

void TClientDataSet::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == FRemoteServer) FRemoteServer = nullptr;
}

// Naming an index clears the field list; an empty name keeps IndexFieldNames as it is.
// SetIndexFieldNames mirrors this.
void TClientDataSet::SetIndexName(const AnsiString& value) {
  ChangeIndex(value, value.empty() ? FIndexFieldNames : AnsiString());
}

void TClientDataSet::SetIndexFieldNames(const AnsiString& value) {
  ChangeIndex(value.empty() ? FIndexName : AnsiString(), value);
}

// An open dataset is ordered again at once; an index it cannot use leaves the old one.
void TClientDataSet::ChangeIndex(const AnsiString& name, const AnsiString& fields) {
  // Both names are restored when posting or sorting raises, e.g. for an unknown index name or
  // field, and the error is raised again.
  const AnsiString oldName = FIndexName, oldFields = FIndexFieldNames;
  FIndexName = name;
  FIndexFieldNames = fields;
  if (!GetActive()) return;
  try {
    CheckBrowseMode();
    Sort();
  } catch (...) {
    FIndexName = oldName;
    FIndexFieldNames = oldFields;
    throw;
  }
}

// Copies the definitions; a null list just clears them.
void TClientDataSet::SetIndexDefs(TIndexDefs* value) {
  FIndexDefs->Clear();
  if (!value) return;
  for (int i = 0; i < value->GetCount(); ++i) {
    const TIndexDef* d = value->GetItem(i);
    FIndexDefs->AddIndexDef(d->Name, d->Fields, d->Options);
  }
}

// Copies name, type and size of each definition; a null list just clears them.
void TClientDataSet::SetFieldDefs(TFieldDefs* value) {
  FFieldDefs->Clear();
  if (!value) return;
  for (int i = 0; i < value->GetCount(); ++i) {
    TFieldDef* d = FFieldDefs->Add();
    d->Name = value->GetItem(i)->Name;
    d->DataType = value->GetItem(i)->DataType;
    d->Size = value->GetItem(i)->Size;
  }
}

// While a resource loads this reports the streamed value, not the state.
bool TClientDataSet::GetActive() const {
  if (IsLoading()) return FStreamedActive;
  return FState != dsInactive;
}

void TClientDataSet::SetActive(bool value) {
  if (IsLoading()) {
    FStreamedActive = value;
    return;
  }
  // Asking for the current state does nothing.
  if (value == (FState != dsInactive)) return;
  if (value) DoOpen();
  else DoClose();
}

// Opens only after every property has been read, so the remote server and provider name are set
// first.
void TClientDataSet::Loaded() {
  inherited::Loaded();
  if (FStreamedActive) SetActive(true);
}

namespace {

// Made fields have no owner; the dataset deletes them. Any type not listed, ftUnknown included,
// gives a string field.
TField* MakeField(TFieldType type) {
  switch (type) {
    case ftSmallint: return new TSmallintField(nullptr);
    case ftInteger: case ftWord: case ftAutoInc: return new TIntegerField(nullptr);
    case ftLargeint: return new TLargeintField(nullptr);
    case ftFloat: case ftCurrency: case ftBCD: return new TFloatField(nullptr);
    case ftBoolean: return new TBooleanField(nullptr);
    case ftDate: case ftTime: case ftDateTime: return new TDateTimeField(nullptr);
    case ftMemo: case ftFmtMemo: case ftBlob: return new TMemoField(nullptr);
    case ftWideString: return new TWideStringField(nullptr);
    default: return new TStringField(nullptr);
  }
}

// The type a column's values suggest, for a column without a definition.
TFieldType TypeOfValue(const Variant& v) {
  switch (VarType(v)) {
    case varSmallint: case varShortInt: case varByte: return ftSmallint;
    case varInteger: case varWord: return ftInteger;
    case varLongWord: case varInt64: return ftLargeint;
    case varSingle: case varDouble: case varCurrency: return ftFloat;
    case varBoolean: return ftBoolean;
    case varDate: return ftDateTime;
    case varOleStr: return ftWideString;
    default: return ftString;
  }
}

}  // namespace

void TClientDataSet::DoOpen() {
  // Checked before any call to the server.
  if (!FRemoteServer || FProviderName.empty()) Fail("Missing data provider or data packet");
  const Variant packet = Call(FRemoteServer->GetAppServer(), "AS_GetRecords", {Variant(FProviderName)});
  const AnsiString badPacket = "The provider " + FProviderName + " did not answer [field names, records]";
  std::vector<Variant> parts, names, rows, values;
  // The packet must be a two-element array of a name array and a record array.
  if (!ListOf(packet, parts) || parts.size() != 2 || !ListOf(parts[0], names) || !ListOf(parts[1], rows))
    Fail(badPacket);
  std::vector<AnsiString> columns;
  for (const Variant& n : names) {
    // Names must be non-empty texts and differ even ignoring case, because fields find their
    // column with SameText.
    if (!VarIsStr(n) || VarToStr(n).empty()) Fail(badPacket);
    for (const AnsiString& c : columns)
      if (SameText(c, VarToStr(n))) Fail("The provider " + FProviderName + " names the field " + c + " twice");
    columns.push_back(VarToStr(n));
  }
  std::vector<std::vector<Variant>> records;
  records.reserve(rows.size());
  for (const Variant& row : rows) {
    // Every record must hold exactly one value per name.
    if (!ListOf(row, values) || values.size() != columns.size())
      Fail("A record of the provider " + FProviderName + " does not hold one value per field");
    records.push_back(values);
  }

  const auto findColumn = [&](const AnsiString& name) {
    for (size_t i = 0; i < columns.size(); ++i)
      if (SameText(columns[i], name)) return int(i);
    return -1;
  };
  try {
    // Fields are made only when the dataset has no persistent ones.
    if (FFields.empty()) {
      for (size_t c = 0; c < columns.size(); ++c) {
        // A definition of the same name gives the type; else the first non-missing value in the
        // column does, so a column of Null then 5 gives an integer field; an all-missing column
        // gives a string field.
        TFieldType type = ftUnknown;
        if (const TFieldDef* def = FFieldDefs->Find(columns[c])) type = def->DataType;
        for (size_t r = 0; type == ftUnknown && r < records.size(); ++r)
          if (!IsNullish(records[r][c])) type = TypeOfValue(records[r][c]);
        TField* f = MakeField(type);
        f->FFieldName = columns[c];
        FMadeFields.push_back(f);
        // Joins while FState is still dsInactive, which SetDataSet requires.
        f->SetDataSet(this);
      }
    }
    // Every field, persistent or made, is bound by name; a persistent field with no column raises.
    for (TField* f : FFields) {
      f->FColumn = findColumn(f->FFieldName);
      if (f->FColumn < 0) Fail("Field '" + f->FFieldName + "' not found");
    }
    // The state turns to dsBrowse before Sort, which can raise for a bad index; the handler then
    // closes, deleting made fields and clearing everything before raising again.
    FColumns = std::move(columns);
    FRecords = std::move(records);
    FState = dsBrowse;
    Sort();
  } catch (...) {
    DoClose();
    throw;
  }
  First();
}

// Closing drops the edit buffer without posting.
void TClientDataSet::DoClose() {
  FState = dsInactive;
  FEditBuffer.clear();
  // Made fields call RemoveField from their destructor, so the list is moved out first and the
  // loop walks a local copy.
  const std::vector<TField*> made = std::move(FMadeFields);
  FMadeFields.clear();
  for (TField* f : made) delete f;
  // Persistent fields stay in FFields but are unbound.
  for (TField* f : FFields) f->FColumn = -1;
  FColumns.clear();
  FRecords.clear();
  FOrder.clear();
  FCursor = -1;
  FEof = FBof = true;
}

void TClientDataSet::AddField(TField* field) { FFields.push_back(field); }

void TClientDataSet::RemoveField(TField* field) {
  // Removes every occurrence from both lists.
  FFields.erase(std::remove(FFields.begin(), FFields.end(), field), FFields.end());
  FMadeFields.erase(std::remove(FMadeFields.begin(), FMadeFields.end(), field), FMadeFields.end());
}

// An empty list of names gives no columns; each named field must be bound to a column.
std::vector<int> TClientDataSet::KeyColumns(const AnsiString& fieldNames) const {
  std::vector<int> result;
  for (const AnsiString& name : SplitFieldNames(fieldNames)) {
    const TField* f = FindField(name);
    if (!f || f->FColumn < 0) Fail("Field '" + name + "' not found");
    result.push_back(f->FColumn);
  }
  return result;
}

// IndexFieldNames wins over IndexName; options such as descending or case-insensitive come only
// from an index definition.
void TClientDataSet::Sort() {
  AnsiString fields = FIndexFieldNames;
  TIndexOptions options;
  if (fields.empty() && !FIndexName.empty()) {
    const TIndexDef* def = FIndexDefs->Find(FIndexName);
    if (!def) Fail("Index '" + FIndexName + "' not found");
    fields = def->Fields;
    options = def->Options;
  }
  const std::vector<int> keys = KeyColumns(fields);
  // Remembers the record number under the cursor so it can be found again after reordering.
  const int current = FCursor >= 0 && FCursor < int(FOrder.size()) ? FOrder[size_t(FCursor)] : -1;
  FOrder.resize(FRecords.size());
  for (size_t i = 0; i < FOrder.size(); ++i) FOrder[i] = int(i);
  if (!keys.empty()) {
    const bool anyCase = options.Contains(ixCaseInsensitive);
    const bool descending = options.Contains(ixDescending);
    // The stable sort keeps the provider's order among equal keys; with keys "A;B", records equal
    // in A are ordered by B. Descending flips each comparison.
    std::stable_sort(FOrder.begin(), FOrder.end(), [&](int a, int b) {
      for (const int k : keys) {
        const int c = CompareKeys(FRecords[size_t(a)][size_t(k)], FRecords[size_t(b)][size_t(k)], anyCase);
        if (c != 0) return descending ? c > 0 : c < 0;
      }
      return false;
    });
  }
  // The cursor follows the same record to its new position; without one it is left as it was.
  if (current >= 0) {
    FCursor = int(std::find(FOrder.begin(), FOrder.end(), current) - FOrder.begin());
  }
}

// Clamps into range: with 5 records, position 9 becomes 4. No records leave no cursor and both
// flags set.
void TClientDataSet::SetCursor(int position) {
  if (FOrder.empty()) {
    FCursor = -1;
    FEof = FBof = true;
    return;
  }
  FCursor = std::clamp(position, 0, int(FOrder.size()) - 1);
  FBof = FEof = false;
}

void TClientDataSet::First() {
  CheckBrowseMode();
  SetCursor(0);
  // Set after SetCursor, which clears both flags.
  FBof = true;
}

void TClientDataSet::Last() {
  CheckBrowseMode();
  SetCursor(int(FOrder.size()) - 1);
  FEof = true;
}

// At the last record Next sets Eof without moving; with no records FCursor + 1 is 0, so it only
// sets Eof.
void TClientDataSet::Next() {
  CheckBrowseMode();
  if (FCursor + 1 < int(FOrder.size())) {
    ++FCursor;
    FBof = false;
  } else {
    FEof = true;
  }
}

void TClientDataSet::Prior() {
  CheckBrowseMode();
  if (FCursor > 0) {
    --FCursor;
    FEof = false;
  } else {
    FBof = true;
  }
}

int TClientDataSet::RecordCount() const {
  CheckActive();
  return int(FRecords.size());
}

// The position in index order, from 1.
int TClientDataSet::GetRecNo() const { return FState == dsInactive ? 0 : FCursor + 1; }

bool TClientDataSet::Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  const std::vector<int> columns = KeyColumns(keyFields);
  // An empty key list would match every record, so it is refused.
  if (columns.empty()) Fail("Locate needs at least one key field");
  std::vector<Variant> keys;
  // A single field takes a non-array value as its key; otherwise keyValues must be an array of one
  // value per field, e.g. Locate("A;B", VarArrayOf({1, "x"})).
  if (columns.size() == 1 && !VarIsArray(keyValues)) keys.push_back(keyValues);
  else if (!ListOf(keyValues, keys) || keys.size() != columns.size())
    Fail("Locate needs one key value for each of the fields " + keyFields);
  // Scans in index order and stops at the first record where every key matches.
  for (size_t pos = 0; pos < FOrder.size(); ++pos) {
    const std::vector<Variant>& record = FRecords[size_t(FOrder[pos])];
    bool all = true;
    for (size_t k = 0; all && k < columns.size(); ++k) all = KeyMatches(record[size_t(columns[k])], keys[k], options);
    if (all) {
      SetCursor(int(pos));
      return true;
    }
  }
  return false;
}

// Uses the leading index fields: with index "A;B;C", FindKey({1, 2}) runs Locate("A;B", [1, 2]),
// exact and with case. An unknown IndexName is not an error here; it gives "No index is current".
bool TClientDataSet::FindKey(std::initializer_list<Variant> keyValues) {
  CheckActive();
  AnsiString fields = FIndexFieldNames;
  if (fields.empty() && !FIndexName.empty())
    if (const TIndexDef* def = FIndexDefs->Find(FIndexName)) fields = def->Fields;
  std::vector<AnsiString> names = SplitFieldNames(fields);
  if (names.empty()) Fail("No index is current");
  if (keyValues.size() > names.size()) Fail("More key values than index fields");
  names.resize(keyValues.size());
  AnsiString used;
  for (const AnsiString& n : names) used += (used.empty() ? "" : ";") + n;
  return Locate(used, VarArrayOf(keyValues));
}

// Copies the current record into the buffer; a second Edit keeps the buffer as it is.
void TClientDataSet::Edit() {
  CheckActive();
  if (FState == dsEdit) return;
  if (FCursor < 0) Fail("Cannot edit: the dataset has no record");
  FEditBuffer = FRecords[size_t(FOrder[size_t(FCursor)])];
  FState = dsEdit;
}

// A missing Required value raises and leaves the record in edit state.
void TClientDataSet::Post() {
  CheckActive();
  if (FState != dsEdit) return;
  for (const TField* f : FFields)
    if (f->Required && f->FColumn >= 0 && IsNullish(FEditBuffer[size_t(f->FColumn)]))
      Fail("Field '" + f->FFieldName + "' must have a value");
  // The record goes back by record number, then Sort may move it and the cursor follows.
  FRecords[size_t(FOrder[size_t(FCursor)])] = std::move(FEditBuffer);
  FEditBuffer.clear();
  FState = dsBrowse;
  Sort();
}

// Discards the buffer; the stored record was never changed.
void TClientDataSet::Cancel() {
  if (FState != dsEdit) return;
  FEditBuffer.clear();
  FState = dsBrowse;
}

TField* TClientDataSet::GetField(int index) const {
  if (index < 0 || index >= GetFieldCount()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FFields[size_t(index)];
}

TField* TClientDataSet::FindField(const AnsiString& name) const {
  for (TField* f : FFields)
    if (SameText(f->FFieldName, name)) return f;
  return nullptr;
}

TField* TClientDataSet::FieldByName(const AnsiString& name) const {
  TField* f = FindField(name);
  if (!f) Fail("Field '" + name + "' not found");
  return f;
}

// In dsEdit fields read the buffer, so they see changes not yet posted.
const Variant* TClientDataSet::CurrentValue(int column) const {
  if (FState == dsInactive || FCursor < 0 || column < 0) return nullptr;
  if (FState == dsEdit) return &FEditBuffer[size_t(column)];
  return &FRecords[size_t(FOrder[size_t(FCursor)])][size_t(column)];
}

void TClientDataSet::WriteCurrent(int column, Variant value) {
  if (FState != dsEdit) Fail("Dataset not in edit or insert mode");
  if (column < 0) Fail("The field is not one of the dataset's");
  FEditBuffer[size_t(column)] = std::move(value);
}

// Registers the dataset and every typed field class with the class registry.
static TClassRegistration DataSetClasses{
    TClientDataSet::StaticClass(), TStringField::StaticClass(),   TWideStringField::StaticClass(),
    TMemoField::StaticClass(),     TIntegerField::StaticClass(),  TSmallintField::StaticClass(),
    TLargeintField::StaticClass(), TFloatField::StaticClass(),    TBooleanField::StaticClass(),
    TDateTimeField::StaticClass()};
