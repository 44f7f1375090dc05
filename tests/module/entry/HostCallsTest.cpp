// Each host and server call reaches its member by name, with its arguments in order, and
// gives back exactly the arguments passed by reference.
#include "module/entry/HostCalls.h"
#include "tests/support/CaseName.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers every member with True and overwrites each argument it receives with
// 'back<index>', so the caller shows which of its variables are by reference.
class TRecordingObject : public TAutoObject {
public:
  // Builds the record as the member name, then "(" for a method, " get(" for a property read or "
  // put(" for a property write, then each argument's literal joined by ", ". Each argument is
  // replaced with the text back<index> only after its literal is taken, so the record shows what
  // was passed in and the caller sees what came back by reference. The answer is True whatever the
  // member.
  Variant Invoke(const AnsiString& name, TInvokeKind kind, std::span<Variant> args) override {
    std::string text = name;
    switch (kind) {
      case TInvokeKind::Method:
        text += "(";
        break;
      case TInvokeKind::PropertyGet:
        text += " get(";
        break;
      case TInvokeKind::PropertyPut:
        text += " put(";
        break;
    }
    for (size_t i = 0; i < args.size(); ++i) {
      text += (i ? ", " : "") + VarToLiteral(args[i]);
      // For GetCounter the second argument (index 1) becomes 'back1', which is exactly what the
      // case then reads from its own variable.
      args[i] = Variant("back" + std::to_string(i));
    }
    Calls.push_back(text + ")");
    // The same True serves every case. VersionType and ProductID read it as an integer, which is
    // why their expected outcome is -1.
    return Variant(true);
  }
  // One entry per Invoke, in call order. Each case expects exactly one.
  std::vector<std::string> Calls;
};

// Name labels the case. Make performs the call. Call is the exact text Invoke must record, and
// Outcome is the exact string Make must return.
struct THostCallCase {
  const char* Name;
  // Makes the call on obj; answers what the caller holds afterwards.
  std::function<std::string(const Variant& obj)> Make;
  const char* Call;
  const char* Outcome;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const THostCallCase& c, std::ostream* os) { *os << c.Name; }

class HostCallsTest : public ::testing::TestWithParam<THostCallCase> {};

// The recorder is wrapped in a Variant, so the calls reach it only by member name.
TEST_P(HostCallsTest, ReachesTheMemberInOrder) {
  auto object = std::make_shared<TRecordingObject>();
  const std::string outcome = GetParam().Make(Variant(object));
  // Asserted rather than expected, so that Calls[0] is never read from an empty list.
  ASSERT_EQ(object->Calls.size(), 1u);
  EXPECT_EQ(object->Calls[0], GetParam().Call);
  EXPECT_EQ(outcome, GetParam().Outcome);
}

// Builds a Variant array with lower bound 0 from plain texts. The record prints it as [0..n-1:
// ...], for example [0..1: 'CMSMB', '01'].
Variant Texts(std::initializer_list<const char*> texts) {
  std::vector<Variant> values;
  for (const char* t : texts) values.emplace_back(t);
  return VarArrayOf(values);
}

std::string Lit(const Variant& v) { return VarToLiteral(v); }

// Where an Outcome holds back<index>, the call hands that argument back by reference. Where the
// Call text shows [0..n: ...] around several texts, the wrapper packed them into one array
// argument, as CallHelp and GetFileList do. The service getters ask for Com_ names, not for their
// own.
const THostCallCase HostCallCases[] = {
    {"VersionType", [](const Variant& o) { return std::to_string(HostVersionType(o)); }, "VersionType get()", "-1"},
    {"ProductID", [](const Variant& o) { return std::to_string(HostProductID(o)); }, "ProductID get()", "-1"},
    {"Counter", [](const Variant& o) { return Lit(HostCounterService(o)); }, "Com_Counter get()", "True"},
    {"Validator", [](const Variant& o) { return Lit(HostValidatorService(o)); }, "Com_Validator get()", "True"},
    {"Lookup", [](const Variant& o) { return Lit(HostLookupService(o)); }, "Com_F2Window get()", "True"},
    {"GetMessage", [](const Variant& o) { return Lit(HostGetMessage(o, "E", "000038")); },
     "GetMessage('E', '000038')", "True"},
    {"CallHelp",
     [](const Variant& o) {
       // CallHelp answers nothing, so Outcome is empty. The record shows its two texts travelling
       // as one array.
       HostCallHelp(o, "TAV", "12610000");
       return std::string();
     },
     "CallHelp([0..1: 'TAV', '12610000'])", ""},
    {"GetFileList", [](const Variant& o) { return Lit(HostGetFileList(o, "tavo61s.dll")); },
     "GetFileList([0..0: 'tavo61s.dll'])", "True"},
    {"GetSysInfo",
     [](const Variant& o) {
       // company goes by reference and comes back as back0. It prints unquoted because it is an
       // AnsiString, not a Variant literal.
       AnsiString company = "KVT01";
       const Variant answer = CounterGetSysInfo(o, company);
       return Lit(answer) + " " + company;
     },
     "GetSysInfo('KVT01')", "True back0"},
    {"GetCounter",
     [](const Variant& o) {
       // value is argument 1 and comes back as the Variant 'back1'. The two trailing texts become
       // the single array argument 2.
       Variant value = 5;
       const Variant answer = CounterGetCounter(o, "SIMPLESQL", value, "KVT01", "KVTDB01");
       return Lit(answer) + " " + Lit(value);
     },
     "GetCounter('SIMPLESQL', 5, [0..1: 'KVT01', 'KVTDB01'])", "True 'back1'"},
    {"PutProductID",
     [](const Variant& o) {
       // A setter records as a property write with its one argument.
       ValidatorSetProductID(o, 3);
       return std::string();
     },
     "ProductID put(3)", ""},
    {"PutBaseLimited",
     [](const Variant& o) {
       // The wide text keeps its type through the call, so the record shows it with the W prefix.
       ValidatorSetBaseLimited(o, u"A01,A02");
       return std::string();
     },
     "BaseLimited put(W'A01,A02')", ""},
    {"QueryData",
     [](const Variant& o) {
       // All five arguments return by reference: the three texts as back0 to back2, keys as
       // 'back3' and row as 'back4'. row starts Unassigned and found is true because Invoke
       // answered True.
       AnsiString table = "ADMMB", query = "01", database = "KVTDB01";
       Variant keys = Texts({"TAVO61"}), row;
       const bool found = ValidatorQueryData(o, table, query, database, keys, row);
       return std::string(found ? "found " : "missing ") + table + " " + query + " " + database + " " + Lit(keys) +
              " " + Lit(row);
     },
     "QueryData('ADMMB', '01', 'KVTDB01', [0..0: 'TAVO61'], Unassigned)",
     "found back0 back1 back2 'back3' 'back4'"},
    {"CheckValue",
     [](const Variant& o) {
       // Same argument shape as QueryData. Only the table and the row are read back here.
       AnsiString table = "CMSMB", query = "02", database = "KVTDB01";
       Variant keys = Texts({"F01", "W02"}), row;
       const bool found = ValidatorCheckValue(o, table, query, database, keys, row);
       return std::string(found ? "found " : "missing ") + table + " " + Lit(row);
     },
     "CheckValue('CMSMB', '02', 'KVTDB01', [0..1: 'F01', 'W02'], Unassigned)", "found back0 'back4'"},
    {"GetPhrase",
     [](const Variant& o) {
       // user and database return by reference. The number 77 is overwritten inside Invoke, but no
       // variable of the caller shows it.
       AnsiString user = "KVADMIN", database = "KVTDB01";
       const Variant answer = LookupGetPhrase(o, user, database, 77);
       return Lit(answer) + " " + user + " " + database;
     },
     "GetPhrase('KVADMIN', 'KVTDB01', 77)", "True back0 back1"},
    {"F2GetData", [](const Variant& o) { return Lit(LookupF2GetData(o, Texts({"CMSMB", "01"}))); },
     "F2GetData([0..1: 'CMSMB', '01'])", "True"},
    {"ShowInputDay", [](const Variant& o) { return Lit(LookupShowInputDay(o, true, "20240506", "KVTDB01")); },
     "ShowInputDay([0..2: True, '20240506', 'KVTDB01'])", "True"},
    {"LoadTable",
     [](const Variant& o) {
       // The key array itself is replaced, so it reads back as the text 'back0' and no longer as
       // an array.
       Variant key = Texts({"KVADMIN", "TAVO61"});
       ServerLoadTable(o, key);
       return Lit(key);
     },
     "LoadTable([0..1: 'KVADMIN', 'TAVO61'])", "'back0'"},
    {"InsertConTable",
     [](const Variant& o) {
       Variant record = Texts({"scheme", "KVADMIN"});
       const Variant answer = ServerInsertConTable(o, record);
       return Lit(answer) + " " + Lit(record);
     },
     "InsertConTable([0..1: 'scheme', 'KVADMIN'])", "True 'back0'"},
    {"DeleteConTable",
     [](const Variant& o) {
       // Like LoadTable: the array passed by reference comes back as the single text 'back0'.
       Variant key = Texts({"scheme", "KVADMIN", "TAVO61"});
       ServerDeleteConTable(o, key);
       return Lit(key);
     },
     "DeleteConTable([0..2: 'scheme', 'KVADMIN', 'TAVO61'])", "'back0'"},
    {"ChangeConName",
     [](const Variant& o) {
       // Both keys are passed by reference in order, so oldKey gets back0 and newKey gets back1.
       Variant oldKey = Texts({"old"}), newKey = Texts({"new"});
       ServerChangeConName(o, oldKey, newKey);
       return Lit(oldKey) + " " + Lit(newKey);
     },
     "ChangeConName([0..0: 'old'], [0..0: 'new'])", "'back0' 'back1'"},
    {"GetPower", [](const Variant& o) { return Lit(ServerGetPower(o, Texts({"KVTDB01", "KVADMIN", "TAVO61", ""}))); },
     "GetPower([0..3: 'KVTDB01', 'KVADMIN', 'TAVO61', ''])", "True"},
    {"Request", [](const Variant& o) { return Lit(ServerRequest(o, Texts({"env", "texts"}))); },
     "Request([0..1: 'env', 'texts'])", "True"},
    {"ErrorDescript", [](const Variant& o) { return Lit(ServerErrorDescript(o)); }, "ErrorDescript get()", "True"},
    {"Request1", [](const Variant& o) { return Lit(ServerRequest1(o, Texts({"env"}), Variant("PC-03"))); },
     "Request1([0..0: 'env'], 'PC-03')", "True"},
    {"UpdateStatus1",
     [](const Variant& o) {
       // The date plus the time gives one value, 10:30:15 on that day. The record prints it as a
       // Date literal with milliseconds.
       ServerUpdateStatus1(o, Variant("202405060001"), Variant("E;000013; "), EncodeDate(2024, 5, 6) + EncodeTime(10, 30, 15, 0));
       return std::string();
     },
     "UpdateStatus1('202405060001', 'E;000013; ', Date(2024-05-06 10:30:15.000))", ""},
    {"OpenReport",
     [](const Variant& o) {
       // A nested array passes through as one argument, with its inner array kept intact.
       return Lit(QueueOpenReport(o, VarArrayOf({Texts({"202405060001", "202405060001"}), Variant("KVADMIN"), Variant(true)})));
     },
     "OpenReport([0..2: [0..1: '202405060001', '202405060001'], 'KVADMIN', True])", "True"},
};

INSTANTIATE_TEST_SUITE_P(Calls, HostCallsTest, ::testing::ValuesIn(HostCallCases),
                         CaseName);

// An empty Variant has no object to call, so the wrapper raises EOleError. The by-reference
// company keeps its value.
TEST(HostCallsFailureTest, ACallWithoutAnObjectRaises) {
  AnsiString company = "KVT01";
  EXPECT_THROW(CounterGetSysInfo(Variant(), company), EOleError);
  EXPECT_EQ(company, "KVT01");
}

// Registers only QueryData, and that member always throws.
class TFailingObject : public TAutoObject {
public:
  TFailingObject() {
    RegisterMethod("QueryData", [](std::span<Variant>) -> Variant { throw Exception("table ADMMB is locked"); });
  }
};

// The member's Exception reaches the caller as an EOleException with the same message. No argument
// is written back, so table and row keep their values from before the call.
TEST(HostCallsFailureTest, AFailingMemberRaisesEOleExceptionAndKeepsTheArguments) {
  AnsiString table = "ADMMB", query = "01", database = "KVTDB01";
  Variant keys = VarArrayOf({Variant("TAVO61")}), row = Variant("previous");
  try {
    ValidatorQueryData(Variant(std::make_shared<TFailingObject>()), table, query, database, keys, row);
    // Reached only if the call returned normally.
    FAIL() << "no exception";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message, "table ADMMB is locked");
  }
  EXPECT_EQ(table, "ADMMB");
  // row stays 'previous', so a failed call leaves even the by-reference Variant as it was.
  EXPECT_EQ(VarToLiteral(row), "'previous'");
}

}  // namespace
