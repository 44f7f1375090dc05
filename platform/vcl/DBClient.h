// The client dataset: the records a provider of the application server prepares, held in
// memory in the order of the current index, with fields, a cursor, search and local edits.
//
// Provider protocol: opening calls the application server's "AS_GetRecords"(provider
// name), which answers [field names, records]: a one-dimensional array of texts and a
// one-dimensional array of records, each a one-dimensional array of values in the order
// of the names.
#pragma once

#include "platform/ole/Variants.h"
#include "platform/vcl/Components.h"
#include "platform/vcl/SConnect.h"
#include "platform/vcl/StreamableItems.h"

#include <memory>
#include <vector>

TAVO_EXCEPTION(EDatabaseError, Exception)

TAVO_ENUM(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat,
          ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob,
          ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor,
          ftFixedChar, ftWideString, ftLargeint)
TAVO_ENUM(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert)
TAVO_ENUM(TIndexOption, ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression,
          ixNonMaintained)
TAVO_SET_INFO(TIndexOptions, TIndexOption)
TAVO_ENUM(TLocateOption, loCaseInsensitive, loPartialKey)
TAVO_SET_INFO(TLocateOptions, TLocateOption)

class TClientDataSet;
class TField;

TAVO_EVENT(TFieldGetTextEvent, TField*, AnsiString&, bool)
TAVO_EVENT(TFieldSetTextEvent, TField*, const AnsiString&)

// ---- Fields ---------------------------------------------------------------------------

// One column of the dataset, reading and writing the current record. Persistent fields
// are components the form's resource nests in their dataset; without any, opening makes
// one field per column of the provider.
class TField : public TComponent {
  TAVO_CLASS(TField, TComponent)
public:
  explicit TField(TComponent* AOwner);
  ~TField() override;

  TClientDataSet* GetDataSet() const { return FDataSet; }
  void SetDataSet(TClientDataSet* value);
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* value) override;
  bool HasParent() const override { return true; }

  AnsiString GetFieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& value);
  // The caption of the column; the field name until one is set.
  AnsiString GetDisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const AnsiString& value) { FDisplayLabel = value; }
  TFieldType GetDataType() const { return FDataType; }
  int GetFieldNo() const;  // from 1 in the dataset's columns; 0 when not bound
  int Size = 0;
  bool Visible = true;
  bool ReadOnly = false;
  bool Required = false;

  // The current record's value; Null without a record. Writing needs the dataset in edit
  // state and converts to the field's type (EConvertError when it cannot).
  Variant GetValue() const;
  void SetValue(const Variant& value);
  bool IsNull() const;
  AnsiString GetAsString() const;
  void SetAsString(const AnsiString& value) { SetValue(value); }
  int GetAsInteger() const;
  void SetAsInteger(int value) { SetValue(value); }
  double GetAsFloat() const;
  void SetAsFloat(double value) { SetValue(value); }
  TDateTime GetAsDateTime() const;
  void SetAsDateTime(TDateTime value) { SetValue(VarFromDateTime(value)); }
  bool GetAsBoolean() const;
  void SetAsBoolean(bool value) { SetValue(value); }

  // The text shown (DisplayText) or edited (Text): the value as text, through OnGetText
  // when the field has one. Setting Text goes through OnSetText, else sets AsString.
  AnsiString GetText() const { return TextFor(false); }
  AnsiString GetDisplayText() const { return TextFor(true); }
  void SetText(const AnsiString& value);

  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

protected:
  TField(TComponent* AOwner, TFieldType type);
  // The value as this field's type stores it.
  virtual Variant Coerce(const Variant& value) const;

private:
  friend class TClientDataSet;
  AnsiString TextFor(bool display) const;
  TClientDataSet* FDataSet = nullptr;
  AnsiString FFieldName;
  AnsiString FDisplayLabel;
  TFieldType FDataType = ftUnknown;
  int FColumn = -1;  // in the dataset's records
};

#define TAVO_FIELD_CLASS(Cls, Type)                                  \
  class Cls : public TField {                                        \
    TAVO_CLASS(Cls, TField)                                          \
  public:                                                            \
    explicit Cls(TComponent* AOwner) : TField(AOwner, Type) {}      \
                                                                     \
  protected:                                                         \
    Variant Coerce(const Variant& value) const override;             \
  };

TAVO_FIELD_CLASS(TStringField, ftString)
TAVO_FIELD_CLASS(TWideStringField, ftWideString)
TAVO_FIELD_CLASS(TMemoField, ftMemo)
TAVO_FIELD_CLASS(TIntegerField, ftInteger)
TAVO_FIELD_CLASS(TSmallintField, ftSmallint)
TAVO_FIELD_CLASS(TLargeintField, ftLargeint)
TAVO_FIELD_CLASS(TFloatField, ftFloat)
TAVO_FIELD_CLASS(TBooleanField, ftBoolean)
TAVO_FIELD_CLASS(TDateTimeField, ftDateTime)

// ---- Definitions ----------------------------------------------------------------------

class TFieldDef : public TPersistent {
  TAVO_CLASS(TFieldDef, TPersistent)
public:
  AnsiString Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
};

class TFieldDefs : public TPersistent, public TStreamableItems<TFieldDef> {
  TAVO_CLASS(TFieldDefs, TPersistent)
public:
  TFieldDef* Find(const AnsiString& name) const;  // nullptr when none
};

// An index: the fields ("NCONDITION;CREATOR;PROGRAMME") the records are ordered by.
class TIndexDef : public TPersistent {
  TAVO_CLASS(TIndexDef, TPersistent)
public:
  AnsiString Name;
  AnsiString Fields;
  TIndexOptions Options;
};

class TIndexDefs : public TPersistent, public TStreamableItems<TIndexDef> {
  TAVO_CLASS(TIndexDefs, TPersistent)
public:
  TIndexDef* Find(const AnsiString& name) const;  // nullptr when none
  TIndexDef* AddIndexDef(const AnsiString& name, const AnsiString& fields, TIndexOptions options = {});
};

// ---- The dataset ----------------------------------------------------------------------

class TClientDataSet : public TComponent {
  TAVO_CLASS(TClientDataSet, TComponent)
public:
  explicit TClientDataSet(TComponent* AOwner);
  ~TClientDataSet() override;

  AnsiString GetProviderName() const { return FProviderName; }
  void SetProviderName(const AnsiString& value);
  TCustomRemoteServer* GetRemoteServer() const { return FRemoteServer; }
  void SetRemoteServer(TCustomRemoteServer* value);

  // The current index, by name among IndexDefs, or as a list of field names; setting one
  // clears the other. The records follow it at once.
  AnsiString GetIndexName() const { return FIndexName; }
  void SetIndexName(const AnsiString& value);
  AnsiString GetIndexFieldNames() const { return FIndexFieldNames; }
  void SetIndexFieldNames(const AnsiString& value);
  TIndexDefs* GetIndexDefs() const { return FIndexDefs.get(); }
  void SetIndexDefs(TIndexDefs* value);
  TFieldDefs* GetFieldDefs() const { return FFieldDefs.get(); }
  void SetFieldDefs(TFieldDefs* value);

  // Opening fetches the provider's records through the remote server; a failure there
  // leaves the dataset closed and raises. A resource that sets Active opens once read.
  bool GetActive() const;
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState GetState() const { return FState; }

  // Moving while a record is edited posts it first, as the VCL does.
  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  int RecordCount() const;
  bool IsEmpty() const { return RecordCount() == 0; }
  int GetRecNo() const;  // from 1; 0 without a record

  // Finds the first record (in index order) whose keyFields ("A;B") hold keyValues (one
  // value, or an array of one value per field) and makes it current; false leaves the
  // cursor where it was.
  bool Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options = {});
  // Locate on the fields of the current index.
  bool FindKey(std::initializer_list<Variant> keyValues);

  // Local changes of the current record; they are not sent to the provider.
  void Edit();
  void Post();
  void Cancel();

  int GetFieldCount() const { return static_cast<int>(FFields.size()); }
  TField* GetField(int index) const;  // EListError outside the list
  TField* FindField(const AnsiString& name) const;
  TField* FieldByName(const AnsiString& name) const;  // EDatabaseError when missing

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  friend class TField;
  [[noreturn]] void Fail(const AnsiString& text) const;
  void CheckActive() const;
  void CheckBrowseMode();
  void DoOpen();
  void DoClose();
  void AddField(TField* field);
  void RemoveField(TField* field);
  void Sort();
  std::vector<int> KeyColumns(const AnsiString& fieldNames) const;
  void ChangeIndex(const AnsiString& name, const AnsiString& fields);
  void SetCursor(int position);
  const Variant* CurrentValue(int column) const;
  void WriteCurrent(int column, Variant value);

  AnsiString FProviderName;
  TCustomRemoteServer* FRemoteServer = nullptr;
  AnsiString FIndexName;
  AnsiString FIndexFieldNames;
  std::unique_ptr<TIndexDefs> FIndexDefs;
  std::unique_ptr<TFieldDefs> FFieldDefs;
  bool FStreamedActive = false;
  TDataSetState FState = dsInactive;

  std::vector<TField*> FFields;      // persistent and made ones, in order
  std::vector<TField*> FMadeFields;  // made at opening, owned here
  std::vector<AnsiString> FColumns;  // the provider's field names
  std::vector<std::vector<Variant>> FRecords;
  std::vector<int> FOrder;           // record numbers in index order
  int FCursor = -1;                  // position in FOrder
  bool FEof = true;
  bool FBof = true;
  std::vector<Variant> FEditBuffer;
};
