// The client dataset over an in-process provider object, and the connection components
// as form resources set them.
#include "platform/vcl/DBClient.h"

#include "platform/ole/ComObj.h"
#include "platform/vcl/FormResource.h"
#include "platform/vcl/SConnect.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A provider as the application server offers one: "AS_GetRecords"(name).
class TProviderServer : public TAutoObject {
public:
  // Registers AS_GetRecords with one argument. Each call counts a fetch and returns Packet, but
  // any provider name other than pvdConSave throws an EOleException. That lets tests check both
  // that Open went through the provider and how a wrong name fails.
  TProviderServer() {
    RegisterMethod("AS_GetRecords", [this](std::span<Variant> args) {
      ++Fetches;
      if (VarToStr(args[0]) != "pvdConSave") throw EOleException("Provider not found: " + VarToStr(args[0]));
      return Packet;
    }, 1);
  }
  // The answer to AS_GetRecords: an array of [field names, records], each record an array holding
  // one value per name.
  Variant Packet;
  // Number of AS_GetRecords calls, refused ones included; tests use it to show that edits stay in
  // the dataset.
  int Fetches = 0;
};

// Builds one six-value record in SchemePacket's field order; the two condition columns hold the
// same values in every record.
Variant Record(const char* name, const char* user, const char* program, const char* date) {
  return VarArrayOf({name, user, program, "edA.Text;", "x\r\n", date});
}

// Five records out of index order, with Alpha twice under different creators, so sorting by Index1
// is visible in Names(). One name is given as raw non-ASCII bytes.
Variant SchemePacket() {
  return VarArrayOf({VarArrayOf({"NCONDITION", "CREATOR", "PROGRAMME", "SCONDITION", "VCONDITION", "CREATE_DATE"}),
                     VarArrayOf({Record("month", "U1", "TAVO61", "20240105"), Record("Alpha", "U1", "TAVO61", "20240101"),
                                 Record("week", "U1", "TAVO61", "20240102"), Record("Alpha", "U0", "TAVO61", "20240103"),
                                 Record("\xD4\xC2\xB1\xA8", "U1", "TAVO61", "20240104")})});
}

class DataSetTest : public ::testing::Test {
protected:
  // Hands the server object to the connection as its AppServer, links the dataset to the
  // connection and provider, and selects Index1 over the first three fields before Open. Every
  // test that opens sees records in that order unless it clears IndexName first.
  DataSetTest() {
    Server->Packet = SchemePacket();
    Connection.SetAppServer(Variant(Server));
    Data.SetRemoteServer(&Connection);
    Data.SetProviderName("pvdConSave");
    Data.GetIndexDefs()->AddIndexDef("Index1", "NCONDITION;CREATOR;PROGRAMME");
    Data.SetIndexName("Index1");
  }

  // Walks from First to Eof and returns "NCONDITION/CREATOR" for each record, leaving the cursor
  // at Eof.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (Data.First(); !Data.Eof(); Data.Next())
      names.push_back(Data.FieldByName("NCONDITION")->GetAsString() + "/" + Data.FieldByName("CREATOR")->GetAsString());
    return names;
  }

  // The fixture keeps this pointer and the connection gets it wrapped in a Variant, so tests can
  // change Packet between Opens.
  std::shared_ptr<TProviderServer> Server = std::make_shared<TProviderServer>();
  // Both components are members with no owner; as members they are destroyed in reverse order, so
  // the dataset goes before the connection it refers to.
  TSocketConnection Connection{nullptr};
  TClientDataSet Data{nullptr};
};

// Runs action and returns the message of the EDatabaseError it throws, or "(no error)" if it
// returns normally; other exception types pass through to the test.
std::string DatabaseMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& e) {
    return e.Message;
  }
  return "(no error)";
}

// Index1 orders the records by name, then creator: Alpha/U0 precedes Alpha/U1 on CREATOR, and the
// name made of high bytes comes last.
TEST_F(DataSetTest, OpensThroughTheProviderInTheOrderOfTheIndex) {
  Data.Open();
  EXPECT_TRUE(Data.GetActive());
  EXPECT_EQ(Data.RecordCount(), 5);
  EXPECT_EQ(Data.GetFieldCount(), 6);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha/U0", "Alpha/U1", "month/U1", "week/U1", "\xD4\xC2\xB1\xA8/U1"}));
  // Names() left the cursor past the last record.
  EXPECT_TRUE(Data.Eof());
  Data.First();
  EXPECT_TRUE(Data.Bof());
  EXPECT_EQ(Data.GetRecNo(), 1);
  Data.Last();
  EXPECT_EQ(Data.FieldByName("CREATE_DATE")->GetAsString(), "20240104");
  // Another index orders the same records at once.
  Data.SetIndexFieldNames("CREATE_DATE");
  Data.First();
  EXPECT_EQ(Data.FieldByName("CREATE_DATE")->GetAsString(), "20240101");
  // Setting IndexFieldNames takes the place of the named index, so IndexName reads back empty.
  EXPECT_EQ(Data.GetIndexName(), "");
}

// With an empty record list and no index, the dataset opens with Bof, Eof and IsEmpty all true.
// Its fields read as null, and Edit fails with a message about having no record.
TEST_F(DataSetTest, AnEmptyProviderGivesEofAtOnce) {
  Server->Packet = VarArrayOf({VarArrayOf({"NCONDITION"}), VarArrayOf({})});
  Data.SetIndexName("");
  Data.Open();
  EXPECT_EQ(Data.RecordCount(), 0);
  EXPECT_TRUE(Data.Eof() && Data.Bof() && Data.IsEmpty());
  EXPECT_TRUE(Data.FieldByName("NCONDITION")->IsNull());
  EXPECT_NE(DatabaseMessage([&] { Data.Edit(); }).find("no record"), std::string::npos);
}

// Locate takes semicolon-separated field names and a variant array with one value per field, or a
// single value for one field. Without options it matches exactly and case-sensitively, and a miss
// leaves the cursor where it was.
TEST_F(DataSetTest, LocateFindsByTheSchemeKey) {
  Data.Open();
  EXPECT_TRUE(Data.Locate("NCONDITION;CREATOR;PROGRAMME", VarArrayOf({"Alpha", "U1", "TAVO61"})));
  EXPECT_EQ(Data.FieldByName("CREATE_DATE")->GetAsString(), "20240101");
  Data.Next();
  EXPECT_FALSE(Data.Locate("NCONDITION;CREATOR;PROGRAMME", VarArrayOf({"alpha", "U1", "TAVO61"})));
  EXPECT_EQ(Data.FieldByName("NCONDITION")->GetAsString(), "month");  // not moved
  // loCaseInsensitive lets "ALPHA" match; of the two Alpha records, only Alpha/U1 also matches
  // CREATOR.
  EXPECT_TRUE(Data.Locate("NCONDITION;CREATOR", VarArrayOf({u"ALPHA", "U1"}), {loCaseInsensitive}));
  EXPECT_EQ(Data.FieldByName("CREATE_DATE")->GetAsString(), "20240101");
  // loPartialKey matches a prefix, so "we" finds week.
  EXPECT_TRUE(Data.Locate("NCONDITION", "we", {loPartialKey}));
  EXPECT_EQ(Data.FieldByName("NCONDITION")->GetAsString(), "week");
  // FindKey searches the current index, Index1, here with two values for its three fields.
  EXPECT_TRUE(Data.FindKey({"Alpha", "U0"}));
  EXPECT_EQ(Data.FieldByName("CREATE_DATE")->GetAsString(), "20240103");
  // Two field names with a single value, and an unknown field name, are both refused with a
  // database error.
  EXPECT_NE(DatabaseMessage([&] { Data.Locate("NCONDITION;CREATOR", "Alpha"); }).find("one key value for each"),
            std::string::npos);
  EXPECT_NE(DatabaseMessage([&] { Data.Locate("NOSUCH", "x"); }).find("Field 'NOSUCH' not found"), std::string::npos);
}

TEST_F(DataSetTest, EditAndPostChangeTheRecordAndKeepTheIndexOrder) {
  Data.Open();
  ASSERT_TRUE(Data.Locate("NCONDITION;CREATOR", VarArrayOf({"week", "U1"})));
  TField* name = Data.FieldByName("NCONDITION");
  // Writing a field while the dataset is browsing raises a database error.
  EXPECT_NE(DatabaseMessage([&] { name->SetAsString("x"); }).find("not in edit or insert mode"), std::string::npos);
  Data.Edit();
  EXPECT_EQ(Data.GetState(), dsEdit);
  name->SetAsString("Beta");
  EXPECT_EQ(name->GetAsString(), "Beta");
  // Post keeps the cursor on the edited record. Renamed Beta, it sorts between Alpha and month, so
  // it moves from fourth place to third.
  Data.Post();
  EXPECT_EQ(Data.GetState(), dsBrowse);
  EXPECT_EQ(name->GetAsString(), "Beta");  // still on the renamed record, now third
  EXPECT_EQ(Data.GetRecNo(), 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha/U0", "Alpha/U1", "Beta/U1", "month/U1", "\xD4\xC2\xB1\xA8/U1"}));
  EXPECT_EQ(Server->Fetches, 1);  // local: nothing went to the provider

  Data.First();
  Data.Edit();
  name->SetAsString("zzz");
  // Cancel drops the pending change, so the field shows Alpha again.
  Data.Cancel();
  EXPECT_EQ(name->GetAsString(), "Alpha");
  Data.Edit();
  name->SetAsString("zzz");
  Data.Next();  // moving posts
  EXPECT_EQ(Data.GetState(), dsBrowse);
  // The change made before Next was posted: the former Alpha/U0 is now found as zzz/U0.
  EXPECT_TRUE(Data.Locate("NCONDITION;CREATOR", VarArrayOf({"zzz", "U0"})));
}

// A field's labels and text handlers, as the option form hooks them for code-page
// conversion.
struct TTextHooks {
  // Records "display" or "edit" per GetText call, showing which text path asked.
  std::vector<std::string> Calls;
  // Wraps the stored string in angle brackets for both display and edit text.
  void GetText(TField* sender, AnsiString& text, bool display) {
    Calls.push_back(display ? "display" : "edit");
    text = "<" + sender->GetAsString() + ">";
  }
  // Stores the text wrapped in square brackets, so a test can tell the handler ran rather than a
  // plain assignment.
  void SetText(TField* sender, const AnsiString& text) { sender->SetAsString("[" + text + "]"); }
};

// Field lookup ignores case, so "ncondition" finds NCONDITION. The display label is the field name
// until one is set, and FieldNo counts from 1.
TEST_F(DataSetTest, FieldsHaveLabelsAndTextHandlers) {
  Data.Open();
  TField* name = Data.FieldByName("ncondition");
  EXPECT_EQ(name->GetDisplayLabel(), "NCONDITION");
  name->SetDisplayLabel("\xB7\xBD\xB0\xB8");
  EXPECT_EQ(name->GetDisplayLabel(), "\xB7\xBD\xB0\xB8");
  EXPECT_EQ(name->GetDataType(), ftString);
  EXPECT_EQ(name->GetFieldNo(), 1);
  TTextHooks hooks;
  name->OnGetText = TFieldGetTextEvent(&hooks, &TTextHooks::GetText);
  name->OnSetText = TFieldSetTextEvent(&hooks, &TTextHooks::SetText);
  Data.First();
  // GetDisplayText and GetText both go through OnGetText, once each, with display true and then
  // false; SetText goes through OnSetText.
  EXPECT_EQ(name->GetDisplayText(), "<Alpha>");
  EXPECT_EQ(name->GetText(), "<Alpha>");
  EXPECT_EQ(hooks.Calls, (std::vector<std::string>{"display", "edit"}));
  Data.Edit();
  name->SetText("Q");
  EXPECT_EQ(name->GetAsString(), "[Q]");
  // For an unknown name FindField returns null, while FieldByName throws a bare message with no
  // dataset name in front, unlike the named dataset in the resource tests.
  EXPECT_EQ(Data.FindField("NOSUCH"), nullptr);
  EXPECT_EQ(DatabaseMessage([&] { Data.FieldByName("NOSUCH"); }), "Field 'NOSUCH' not found");
}

// Each field's type comes from the packet's values; a null in one record does not stop N being
// integer or D being date-time, since the other record holds a typed value.
TEST_F(DataSetTest, TypedFieldsConvertWhatIsWritten) {
  Server->Packet = VarArrayOf({VarArrayOf({"N", "D", "F"}), VarArrayOf({VarArrayOf({Null(), VarFromDateTime(45000), 1.5}),
                                                                         VarArrayOf({7, Null(), 2.5})})});
  Data.SetIndexName("");
  Data.Open();
  TField* n = Data.FieldByName("N");
  EXPECT_EQ(n->GetDataType(), ftInteger);
  EXPECT_EQ(Data.FieldByName("D")->GetDataType(), ftDateTime);
  EXPECT_EQ(Data.FieldByName("F")->GetDataType(), ftFloat);
  EXPECT_TRUE(n->IsNull());
  // A null integer field reads as 0 through GetAsInteger.
  EXPECT_EQ(n->GetAsInteger(), 0);
  Data.Edit();
  // A written string is converted to the field's type, so the stored variant is an integer. An
  // unconvertible string throws and leaves 12 in place, and an empty string sets the field to
  // null.
  n->SetAsString("12");
  EXPECT_EQ(VarType(n->GetValue()), varInteger);
  EXPECT_THROW(n->SetAsString("abc"), EVariantTypeCastError);
  EXPECT_EQ(n->GetAsInteger(), 12);
  n->SetAsString("");
  EXPECT_TRUE(n->IsNull());
  Data.Post();
}

// Without a remote server the dataset reports a missing provider. A wrong provider name lets the
// server's EOleException through unchanged and the dataset stays closed, so RecordCount then fails
// as on any closed dataset.
TEST_F(DataSetTest, RefusesWhatItCannotOpenAndStaysClosed) {
  TClientDataSet bare(nullptr);
  EXPECT_EQ(DatabaseMessage([&] { bare.Open(); }), "Missing data provider or data packet");
  Data.SetProviderName("pvdOther");
  EXPECT_THROW(Data.Open(), EOleException);
  EXPECT_FALSE(Data.GetActive());
  EXPECT_EQ(DatabaseMessage([&] { Data.RecordCount(); }), "Cannot perform this operation on a closed dataset");
  Data.SetProviderName("pvdConSave");
  // An unknown index name fails only in Open, after fields were built from the packet; the field
  // count of 0 shows they are discarded when Open fails.
  Data.SetIndexName("NoSuchIndex");
  EXPECT_EQ(DatabaseMessage([&] { Data.Open(); }), "Index 'NoSuchIndex' not found");
  EXPECT_FALSE(Data.GetActive());
  EXPECT_EQ(Data.GetFieldCount(), 0);  // the fields it made are gone again
}

// A malformed packet, and a piece of text that must appear in the message Open raises for it.
struct TBadPacket {
  const char* Name;
  Variant Packet;
  const char* Says;
  friend std::ostream& operator<<(std::ostream& os, const TBadPacket& p) { return os << p.Name; }
};

class DataSetBadPacket : public DataSetTest, public ::testing::WithParamInterface<TBadPacket> {};

TEST_P(DataSetBadPacket, IsRefusedAndTheDataSetStaysClosed) {
  Server->Packet = GetParam().Packet;
  Data.SetIndexName("");
  EXPECT_NE(DatabaseMessage([&] { Data.Open(); }).find(GetParam().Says), std::string::npos);
  EXPECT_FALSE(Data.GetActive());
}

// Covers a non-array answer, a missing record list, non-text field names and records that are not
// an array. It also covers a record too short or not itself an array, and names differing only in
// case ("A" and "a"), which count as duplicates.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DataSetBadPacket,
    ::testing::Values(
        TBadPacket{"NoArray", Variant("x"), "did not answer [field names, records]"},
        TBadPacket{"OnePart", VarArrayOf({VarArrayOf({"A"})}), "did not answer"},
        TBadPacket{"NamesNotTexts", VarArrayOf({VarArrayOf({1}), VarArrayOf({})}), "did not answer"},
        TBadPacket{"RecordsNotAList", VarArrayOf({VarArrayOf({"A"}), 3}), "did not answer"},
        TBadPacket{"ShortRecord", VarArrayOf({VarArrayOf({"A", "B"}), VarArrayOf({VarArrayOf({1})})}), "one value per field"},
        TBadPacket{"RecordNotAList", VarArrayOf({VarArrayOf({"A"}), VarArrayOf({1})}), "one value per field"},
        TBadPacket{"DuplicateName", VarArrayOf({VarArrayOf({"A", "a"}), VarArrayOf({})}), "names the field A twice"}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Form resources -------------------------------------------------------------------

class TSchemeModule : public TComponent {
  TAVO_CLASS(TSchemeModule, TComponent)
public:
  using TComponent::TComponent;
  // These start null and are set when ReadComponentRes creates objects of the same names, through
  // the published fields below.
  TSocketConnection* MainMidas = nullptr;
  TSimpleObjectBroker* ObjBroker = nullptr;
  TClientDataSet* ClientDataSet1 = nullptr;
  TStringField* ClientDataSet1NCONDITION = nullptr;
  int GetTextCalls = 0;
  // The resource attaches this to OnGetText by name; it counts calls and puts "*" before the
  // value.
  void NameGetText(TField* sender, AnsiString& text, bool) {
    ++GetTextCalls;
    text = "*" + sender->GetAsString();
  }
};

}  // namespace

// Publishes the fields and the handler under the names the resource uses, so the reader can store
// created objects and bind "OnGetText = NameGetText".
TAVO_PUBLISHED(TSchemeModule, TComponent) {
  P.Field("MainMidas", &TSchemeModule::MainMidas);
  P.Field("ObjBroker", &TSchemeModule::ObjBroker);
  P.Field("ClientDataSet1", &TSchemeModule::ClientDataSet1);
  P.Field("ClientDataSet1NCONDITION", &TSchemeModule::ClientDataSet1NCONDITION);
  P.Method("NameGetText", &TSchemeModule::NameGetText);
}

namespace {

// The second broker server is disabled, so only srv1 is available. The dataset declares persistent
// fields for three of the six packet columns and selects Index1.
const char* const SchemeModuleResource = R"(object SchemeModule: TSchemeModule
  object MainMidas: TSocketConnection
    Address = '10.0.0.5'
    Port = 212
    ServerName = 'DaruzoVirezavI.dmReportCounter'
    ObjectBroker = ObjBroker
    SupportCallbacks = False
  end
  object ObjBroker: TSimpleObjectBroker
    Servers = <
      item
        ComputerName = 'srv1'
        Port = 213
      end
      item
        ComputerName = 'srv2'
        Enabled = False
      end>
    LoadBalanced = True
  end
  object ClientDataSet1: TClientDataSet
    FieldDefs = <
      item
        Name = 'NCONDITION'
        DataType = ftString
        Size = 20
      end>
    IndexDefs = <
      item
        Name = 'Index1'
        Fields = 'NCONDITION;CREATOR;PROGRAMME'
      end>
    IndexName = 'Index1'
    ProviderName = 'pvdConSave'
    RemoteServer = MainMidas
    object ClientDataSet1NCONDITION: TStringField
      DisplayLabel = 'Name'
      FieldName = 'NCONDITION'
      Size = 20
      OnGetText = NameGetText
    end
    object ClientDataSet1CREATOR: TStringField
      FieldName = 'CREATOR'
    end
    object ClientDataSet1PROGRAMME: TStringField
      FieldName = 'PROGRAMME'
    end
  end
end
)";

TEST(ConnectionResource, SetsThePublishedProperties) {
  auto* module = new TSchemeModule(nullptr);
  // Reads the resource into the existing module. This creates the child components and resolves
  // references such as ObjectBroker and RemoteServer to the objects named in the same text.
  ReadComponentRes(module, SchemeModuleResource, "SchemeModule.dfm");
  TSocketConnection* conn = module->MainMidas;
  ASSERT_NE(conn, nullptr);
  EXPECT_EQ(conn->GetAddress(), "10.0.0.5");
  EXPECT_EQ(conn->GetPort(), 212);
  EXPECT_EQ(conn->GetServerName(), "DaruzoVirezavI.dmReportCounter");
  EXPECT_EQ(conn->GetObjectBroker(), module->ObjBroker);
  // Reading the resource leaves the connection unconnected.
  EXPECT_FALSE(conn->GetConnected());
  ASSERT_EQ(module->ObjBroker->GetServers()->GetCount(), 2);
  EXPECT_EQ(module->ObjBroker->GetServers()->GetItem(0)->Port, 213);
  EXPECT_FALSE(module->ObjBroker->GetServers()->GetItem(1)->Enabled);
  EXPECT_TRUE(module->ObjBroker->LoadBalanced);
  EXPECT_EQ(module->ObjBroker->GetServer()->ComputerName, "srv1");  // the only one enabled

  TClientDataSet* data = module->ClientDataSet1;
  EXPECT_EQ(data->GetRemoteServer(), conn);
  EXPECT_EQ(data->GetProviderName(), "pvdConSave");
  EXPECT_EQ(data->GetIndexName(), "Index1");
  EXPECT_EQ(data->GetIndexDefs()->Find("index1")->Fields, "NCONDITION;CREATOR;PROGRAMME");
  EXPECT_EQ(data->GetFieldDefs()->GetItem(0)->Size, 20);
  // Only the three persistent field objects exist before Open; FieldDefs keeps the size 20 given
  // in the resource.
  ASSERT_EQ(data->GetFieldCount(), 3);
  EXPECT_EQ(data->GetField(0), module->ClientDataSet1NCONDITION);
  EXPECT_EQ(module->ClientDataSet1NCONDITION->GetDisplayLabel(), "Name");

  // The loopback case: the server object is given to the connection.
  auto server = std::make_shared<TProviderServer>();
  server->Packet = SchemePacket();
  conn->SetAppServer(Variant(server));
  data->Open();
  EXPECT_EQ(data->GetFieldCount(), 3);  // persistent fields only
  // The display text goes through NameGetText, bound by name from the resource, and the handler
  // runs once.
  EXPECT_EQ(data->FieldByName("NCONDITION")->GetDisplayText(), "*Alpha");
  EXPECT_EQ(module->GetTextCalls, 1);
  // Packet columns without a persistent field are not reachable, and the message begins with the
  // dataset's name.
  EXPECT_EQ(DatabaseMessage([&] { data->FieldByName("VCONDITION"); }), "ClientDataSet1: Field 'VCONDITION' not found");
  data->Close();

  // The connection goes away first: the dataset forgets it.
  delete conn;
  EXPECT_EQ(data->GetRemoteServer(), nullptr);
  delete module;
}

// Opening matches each persistent field against the packet. This packet lacks PROGRAMME, so Open
// fails with the dataset-named message and the dataset stays closed.
TEST(ConnectionResource, APersistentFieldTheProviderLacksIsRefused) {
  auto* module = new TSchemeModule(nullptr);
  ReadComponentRes(module, SchemeModuleResource, "SchemeModule.dfm");
  auto server = std::make_shared<TProviderServer>();
  server->Packet = VarArrayOf({VarArrayOf({"NCONDITION", "CREATOR"}), VarArrayOf({})});
  module->MainMidas->SetAppServer(Variant(server));
  EXPECT_EQ(DatabaseMessage([&] { module->ClientDataSet1->Open(); }), "ClientDataSet1: Field 'PROGRAMME' not found");
  EXPECT_FALSE(module->ClientDataSet1->GetActive());
  delete module;
}

}  // namespace
