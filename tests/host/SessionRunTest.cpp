// A person's session run from a script on a plug-in's form: the host loads a plug-in whose
// option form (built from its resource) has a warehouse edit with its lookup button, an
// item panel and a date; the script types, presses F2, picks rows and a date, answers a
// dialog; the journal tells every step, host call, value filled and the results.
#include "host/PlugInHost.h"

#include "tests/host/DemoInstallation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Result stays -1 until a run sets it; each TSessionRun makes its own journal, so runs do not
// share entries.
struct TSessionRun {
  int Result = -1;
  std::shared_ptr<TSessionJournal> Journal = std::make_shared<TSessionJournal>();
  std::vector<TJournalEntry> Of(const char* event) const { return Journal->EntriesOf(event); }
  // Entries whose readable form is empty are left out of the lines.
  std::vector<std::string> Readable() const {
    std::vector<std::string> lines;
    for (const TJournalEntry& e : Journal->Entries())
      if (const std::string line = ReadableLine(e); !line.empty()) lines.push_back(line);
    return lines;
  }
};

// DemoInstallation is called first so the installation and its database exist before the plug-in
// loads; the run writes into this run's journal.
TSessionRun RunScript(const std::string& script) {
  DemoInstallation();
  THostRunOptions options;
  options.Library = SessionPlugInPath;
  options.Script = ReadSessionScript(script);
  TSessionRun run;
  run.Result = RunPlugIn(options, run.Journal);
  return run;
}

TEST(SessionRunTest, AScriptTypesLooksUpPicksAndAnswers) {
  // The steps type W102, open the warehouse lookup with F2 and pick the row keyed W201, open the
  // item panel's list view lookup, filter it and take rows 0 and 1, pick a date, type Z99 and
  // answer its error dialog, then type W105 and click Done.
  const TSessionRun run = RunScript(U8(u8R"([
    {"step": "enter", "control": "ed01", "text": "W102"},
    {"step": "press", "control": "ed01", "key": "F2"},
    {"step": "lookup", "rows": [["W201"]]},
    {"step": "press", "control": "sp01.TOrlListView", "key": "F2"},
    {"step": "lookup", "filter": "生产", "index": [0, 1]},
    {"step": "press", "control": "edDate", "key": "F2"},
    {"step": "date", "date": "20240601"},
    {"step": "enter", "control": "ed01", "text": "Z99"},
    {"step": "dialog", "button": "OK"},
    {"step": "enter", "control": "ed01", "text": "W105"},
    {"step": "click", "control": "btnDone"}
  ])"));
  EXPECT_EQ(run.Result, 0) << ::testing::PrintToString(run.Readable());

  std::vector<std::string> filled;
  // dump writes the value as JSON, so texts keep their quotes and the list view's two picked rows
  // appear as an array of arrays.
  for (const TJournalEntry& e : run.Of("filled")) filled.push_back(e["control"].get<std::string>() + "=" + e["value"].dump());
  EXPECT_THAT(filled, ElementsAre("ed01=\"W102\"", "ed01=\"W201\"",
                                  U8(u8R"(sp01.TOrlListView=[["PD001","生产一部"],["PD002","生产二部"]])"),
                                  "edDate=\"2024/06/01\"", "ed01=\"Z99\"", "ed01=\"W105\""));

  // Each step in order, the dialog step where the dialog came up.
  std::vector<std::string> steps;
  for (const TJournalEntry& e : run.Of("step")) steps.push_back(e["step"].get<std::string>());
  // The dialog step sits right after the entry of Z99, where the dialog came up.
  EXPECT_THAT(steps, ElementsAre("enter", "press", "lookup", "press", "lookup", "press", "date", "enter", "dialog",
                                 "enter", "click"));
  const auto dialogs = run.Of("dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["type"], "mtError");
  EXPECT_EQ(dialogs[0]["text"], U8(u8"资料检查错误：Z99"));
  EXPECT_EQ(dialogs[0]["answer"], "mrOk");
  EXPECT_TRUE(dialogs[0]["scripted"].get<bool>());

  // The host calls with their arguments and answers.
  std::vector<std::string> calls;
  // Only method calls are kept and property reads are skipped: each entry into ed01 is checked
  // (W102, W201, Z99, W105), and Z99 fails, so GetMessage fetches the dialog text.
  for (const TJournalEntry& e : run.Of("call"))
    if (e["kind"] == "method") calls.push_back(e["object"].get<std::string>() + "." + e["member"].get<std::string>());
  EXPECT_THAT(calls, ElementsAre("Validator.CheckValue", "Lookup.F2GetData", "Validator.CheckValue",
                                 "Lookup.F2GetData", "Lookup.ShowInputDay", "Validator.CheckValue",
                                 "Manager.GetMessage", "Validator.CheckValue"));
  const std::vector<std::string> lines = run.Readable();
  // The full lookup request has nineteen elements, of which the first seven are laid out as in the
  // manager tests.
  EXPECT_THAT(lines, testing::Contains(HasSubstr("call Lookup.F2GetData([0..18: 'CMSMC', '01', [0..0: ''], False, '', "
                                                 "'KVT01', 'KVTDB01', 0, 1, False, 1, '', '', '', '', True, True, "
                                                 "Dispatch, 'KVADMIN'])")));
  EXPECT_THAT(lines, testing::Contains(U8(u8"    -> [0..0: [0..3: 'W201', '二厂原料主仓', 'F02', 'Y']]")));
  EXPECT_THAT(lines, testing::Contains(HasSubstr(U8(u8"    -> [0..1: [0..2: 'PD001', '生产一部', "))));
  // The picker's answer is Gregorian yyyymmdd, while the form's edit shows 2024/06/01.
  EXPECT_THAT(lines, testing::Contains("    -> '20240601'"));
  // The lookup windows and the date picker came and went.
  std::vector<std::string> forms;
  for (const TJournalEntry& e : run.Of("form"))
    forms.push_back(e["class"].get<std::string>() + " " + e["action"].get<std::string>());
  // The session form is shown first and closed last; each window the steps opened closes before
  // the next one opens.
  EXPECT_THAT(forms, ElementsAre("TfrmSessionTest shown modally", "THelmLookupForm shown modally",
                                 "THelmLookupForm closed", "THelmLookupForm shown modally", "THelmLookupForm closed",
                                 "THelmDatePickForm shown modally", "THelmDatePickForm closed",
                                 "TfrmSessionTest closed"));
  ASSERT_FALSE(run.Of("summary").empty());
  // The last summary entry carries an empty error for a run that finished.
  EXPECT_EQ(run.Of("summary").back()["error"], "");
}

TEST(SessionRunTest, ChoicesAndADialogsFieldsAreFilledAsAPersonDoes) {
  // The combo box is chosen first by item text, then by index 2; the fill step types into the
  // picker's edit and confirms it.
  const TSessionRun run = RunScript(U8(u8R"([
    {"step": "choose", "control": "chkAll", "checked": true},
    {"step": "choose", "control": "rbSummary"},
    {"step": "choose", "control": "cbOrder", "item": "依仓库"},
    {"step": "choose", "control": "cbOrder", "index": 2},
    {"step": "press", "control": "edDate", "key": "F2"},
    {"step": "fill", "fields": {"edDate": "2024/7/1"}},
    {"step": "press", "control": "edDate", "key": "F2"},
    {"step": "lookup", "cancel": true}
  ])"));
  // The last step finds the date picker, not a lookup window: the session stops there.
  EXPECT_EQ(run.Result, 1);
  std::vector<std::string> filled;
  for (const TJournalEntry& e : run.Of("filled")) filled.push_back(e["control"].get<std::string>() + "=" + e["value"].dump());
  EXPECT_THAT(filled, ElementsAre("chkAll=true", "rbSummary=true", U8(u8R"(cbOrder="依仓库")"), U8(u8R"(cbOrder="依日期")"),
                                  // the picker's field as typed, then the form's field as the picker filled it
                                  "edDate=\"2024/7/1\"", "edDate=\"2024/07/01\"", "edDate=\"2024/07/01\""));
  ASSERT_EQ(run.Of("error").size(), 1u);
  // Steps are counted from 1, so the eighth step, the lookup, is reported with the form that is in
  // front instead.
  EXPECT_EQ(run.Of("error")[0]["message"], "step 8 (lookup): no lookup window is open (the form in front is HelmDatePickForm)");

  // The form's own fields filled at once and confirmed with a button of its choosing.
  const TSessionRun confirmed = RunScript(U8(u8R"([
    {"step": "fill", "fields": {"cbOrder": "依日期", "chkAll": true, "ed01": "W203"}, "button": "btnDone"}
  ])"));
  // The session form's fields are filled in the order listed and Done is clicked, so the run ends
  // with result 0.
  EXPECT_EQ(confirmed.Result, 0) << ::testing::PrintToString(confirmed.Readable());
  filled.clear();
  for (const TJournalEntry& e : confirmed.Of("filled"))
    filled.push_back(e["control"].get<std::string>() + "=" + e["value"].dump());
  EXPECT_THAT(filled, ElementsAre(U8(u8R"(cbOrder="依日期")"), "chkAll=true", "ed01=\"W203\""));
  EXPECT_THAT(confirmed.Readable(), testing::Contains("ResultCode: 0"));
}

// operator<< prints only the name, so a failing case is reported by its name rather than by its
// whole script.
struct TFailingScript {
  const char* Name;
  const char* Script;
  const char* Error;
  friend std::ostream& operator<<(std::ostream& os, const TFailingScript& c) { return os << c.Name; }
};

class SessionStopTest : public ::testing::TestWithParam<TFailingScript> {};

// A step that cannot be carried out stops the session with an error naming it; the form
// still closes and is freed.
TEST_P(SessionStopTest, TheErrorNamesTheStep) {
  // Every case must end with result 1, exactly one error entry with the exact message, and the
  // form freed.
  const TSessionRun run = RunScript(GetParam().Script);
  EXPECT_EQ(run.Result, 1);
  const auto errors = run.Of("error");
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(run.Readable());
  EXPECT_EQ(errors[0]["message"].get<std::string>(), GetParam().Error);
  EXPECT_THAT(run.Readable(), testing::Contains("IsFormFreed: True"));
}

// NotADate fails at the OK button that the fill presses, because the picker's exit check keeps the
// focus on the bad date; StepsLeftOver reports the steps after Done as one range, since no form
// remains.
const TFailingScript FailingScripts[] = {
    {"NoSuchControl", R"([{"step": "enter", "control": "ed99", "text": "A"}])",
     "step 1 (enter ed99): the form frmSessionTest has no control ed99"},
    {"NoSuchChild", R"([{"step": "press", "control": "sp01.edNothing", "key": "F2"}])",
     "step 1 (press sp01.edNothing): the form frmSessionTest has no control sp01.edNothing"},
    {"NoDialogOpen", R"([{"step": "dialog", "button": "OK"}])",
     "step 1 (dialog): no message dialog is open (the form in front is frmSessionTest)"},
    {"NoLookupWindow", R"([{"step": "lookup", "index": 0}])",
     "step 1 (lookup): no lookup window is open (the form in front is frmSessionTest)"},
    {"NoSuchRow", R"([{"step": "press", "control": "ed01", "key": "F2"}, {"step": "lookup", "rows": ["W301"]}])",
     "step 2 (lookup): the lookup window shows no row \"W301\""},
    {"OneRowOnly", R"([{"step": "press", "control": "ed01", "key": "F2"}, {"step": "lookup", "index": [0, 1]}])",
     "step 2 (lookup): the lookup window lets only one row be chosen"},
    {"NoSuchButton", R"([{"step": "enter", "control": "ed01", "text": "Z9"}, {"step": "dialog", "button": "Retry"}])",
     reinterpret_cast<const char*>(u8"step 2 (dialog): the dialog \"资料检查错误：Z9\" has no button Retry (it has OK)")},
    {"NotAPicker", R"([{"step": "press", "control": "ed01", "key": "F2"}, {"step": "date", "date": "20240101"}])",
     "step 2 (date): no date picker is open (the form in front is HelmLookupForm)"},
    {"NotAChoice", R"([{"step": "choose", "control": "edDate", "checked": true}])",
     "step 1 (choose edDate): the control edDate is no check box, radio button or combo box"},
    {"NoSuchItem", R"([{"step": "choose", "control": "cbOrder", "index": 3}])",
     "step 1 (choose cbOrder): the combo box cbOrder has no item 3"},
    {"RadioUnchecked", R"([{"step": "choose", "control": "rbDetail", "checked": false}])",
     "step 1 (choose rbDetail): a radio button is unchecked by choosing another"},
    {"NotADate", R"([{"step": "press", "control": "edDate", "key": "F2"}, {"step": "fill", "fields": {"edDate": "2024/13/01"}}])",
     "step 2 (fill): the control btnOk could not be clicked (an exit check kept the focus, or it cannot be clicked)"},
    {"StepsLeftOver", R"([{"step": "click", "control": "btnDone"}, {"step": "wait"}, {"step": "wait"}])",
     "steps 2 to 3 were not carried out: no form was left to act on"},
};

// Cases are named by their Name, giving test names such as Steps/SessionStopTest.NoSuchControl.
INSTANTIATE_TEST_SUITE_P(Steps, SessionStopTest, ::testing::ValuesIn(FailingScripts),
                         [](const auto& info) { return std::string(info.param.Name); });

// Parses each line of the journal file as one entry, since the command writes JSON lines.
std::vector<TJournalEntry> JournalLines(const std::string& text) {
  std::vector<TJournalEntry> entries;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) entries.push_back(TJournalEntry::parse(line));
  return entries;
}

// The command line: a script file, the journal as JSON lines in a file, UTF-8 throughout;
// a script that cannot be read stops before the plug-in is loaded.
class TavoHostCommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a
    // literal.
    char pattern[] = "/tmp/tavohost-session-XXXXXX";
    Dir = mkdtemp(pattern);
  }
  // Removes the folder with everything the host wrote into it.
  void TearDown() override { std::system(("rm -rf '" + Dir + "'").c_str()); }

  int Host(const std::string& script, std::string& out, std::string& err, const std::string& more = "") {
    const std::string scriptFile = Dir + "/script.json";
    // The script is written to script.json in the test folder, which is the name that error
    // messages report.
    std::ofstream(scriptFile, std::ios::binary) << script;
    const char* bin = std::getenv("TAVO_BIN_DIR");
    // The extra options go after the journal path and before the redirections, which send standard
    // output and standard error to separate files.
    const std::string command = std::string(bin ? bin : "build/bin") + "/TavoHost --prefix '" +
                                DemoInstallation().Dir() + "' run --library '" + SessionPlugInPath + "' --script '" + scriptFile + "' --journal '" + Dir +
                                "/journal.jsonl' " + more + " > '" + Dir + "/out' 2> '" + Dir + "/err'";
    const int status = std::system(command.c_str());
    out = ReadWholeFile(Dir + "/out");
    err = ReadWholeFile(Dir + "/err");
    // A program that did not exit normally gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Dir;
};

TEST_F(TavoHostCommandTest, WritesTheJournalAsJsonLines) {
  std::string out, err;
  ASSERT_EQ(Host(R"([{"step": "press", "control": "edDate", "key": "F2"}, {"step": "date", "date": "20240229"},
                      {"step": "click", "control": "btnDone"}])",
                 out, err),
            0)
      << err;
  const std::vector<TJournalEntry> entries = JournalLines(ReadWholeFile(Dir + "/journal.jsonl"));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front()["event"], "plugin");
  EXPECT_EQ(entries.back()["event"], "summary");
  // The last edDate fill decides, since every matching entry overwrites picked.
  bool picked = false;
  for (const TJournalEntry& e : entries)
    if (e["event"] == "filled" && e["control"] == "edDate") picked = e["value"] == "2024/02/29";
  EXPECT_TRUE(picked);
  // Likewise, the last date picker form entry decides the caption check.
  bool caption = false;
  for (const TJournalEntry& e : entries)
    if (e["event"] == "form" && e["class"] == "THelmDatePickForm") caption = e["caption"] == U8(u8"日期快手");
  EXPECT_TRUE(caption);
}

// The application server in the host's process: what the form asks of it is journalled
// like the host's own services.
TEST_F(TavoHostCommandTest, JournalsTheCallsOnALocalApplicationServer) {
  std::string out, err;
  ASSERT_EQ(Host(R"([{"step": "click", "control": "btnRights"}, {"step": "click", "control": "btnDone"}])", out, err,
                 "--local-server"),
            0)
      << err;
  // btnRights makes the form call the in-process server; only call and return entries on Server
  // are kept, with a call showing its arguments and a return showing its result or error.
  std::vector<std::string> server;
  for (const TJournalEntry& e : JournalLines(ReadWholeFile(Dir + "/journal.jsonl")))
    if ((e["event"] == "call" || e["event"] == "return") && e["object"] == "Server")
      server.push_back(e["event"].get<std::string>() + " " + e["member"].get<std::string>() + " " +
                       (e.contains("arguments") ? e["arguments"].get<std::string>() : e.value("result", e.value("error", ""))));
  ASSERT_EQ(server.size(), 2u) << ::testing::PrintToString(server);
  EXPECT_EQ(server[0], "call GetPower [0..3: 'KVTDB01', 'KVADMIN', 'SESSION', '']");
  EXPECT_THAT(server[1], ::testing::StartsWith("return GetPower [0.."));
}

TEST_F(TavoHostCommandTest, RefusesABadScriptAndReportsAStoppedSession) {
  std::string out, err;
  // A step missing a field is refused while the script is read: the message names the file and the
  // step, and no journal file is created because the plug-in is never loaded.
  EXPECT_EQ(Host("[{\"step\": \"enter\", \"control\": \"ed01\"}]", out, err), 1);
  EXPECT_THAT(err, HasSubstr("script.json: step 1: enter needs \"text\""));
  EXPECT_FALSE(std::ifstream(Dir + "/journal.jsonl").good());

  // A control missing at run time also exits with 1, with the step's message on standard error.
  EXPECT_EQ(Host("[{\"step\": \"click\", \"control\": \"btnGone\"}]", out, err), 1);
  EXPECT_THAT(err, HasSubstr("step 1 (click btnGone): the form frmSessionTest has no control btnGone"));
}

}  // namespace
