/*
 * Keeps the session journal's entries in memory and turns each one into output. Add appends an
 * entry and hands the stored copy to the sink, and EntriesOf filters entries by their "event". The
 * two sink factories write either JSON lines or readable lines, the latter built by ReadableLine
 * from the fields each event kind carries. Text goes between the process's ANSI code page and
 * UTF-8 by way of UTF-16.
 */
#include "host/SessionJournal.h"

#include "platform/win/Windows.h"

#include <ostream>

std::string JournalText(const AnsiString& ansi) { return WideToAnsi(AnsiToWide(ansi, CP_ACP), CP_UTF8); }

AnsiString FromJournalText(const std::string& utf8) { return WideToAnsi(AnsiToWide(utf8, CP_UTF8), CP_ACP); }

void TSessionJournal::Add(TJournalEntry entry) {
  // The sink sees the stored copy, after push_back; with no sink set, entries are only kept.
  FEntries.push_back(std::move(entry));
  if (FSink) FSink(FEntries.back());
}

// Returns copies in the order added. An entry without "event" compares as empty, so it matches
// only an empty event name.
std::vector<TJournalEntry> TSessionJournal::EntriesOf(const std::string& event) const {
  std::vector<TJournalEntry> r;
  for (const TJournalEntry& e : FEntries)
    if (e.value("event", "") == event) r.push_back(e);
  return r;
}

TSessionJournal::TSink JsonLinesSink(std::ostream& out) {
  // The stream is captured by reference and must outlive the sink. Flushing after each line keeps
  // a journal file complete up to the last entry written.
  return [&out](const TJournalEntry& entry) {
    // Texts that are not UTF-8 (a damaged conversion) are written with replacement marks
    // rather than losing the entry.
    out << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    out.flush();
  };
}

TSessionJournal::TSink ReadableSink(std::ostream& out) {
  return [&out](const TJournalEntry& entry) {
    const std::string line = ReadableLine(entry);
    // Entries for which ReadableLine answers empty print nothing, not even a blank line.
    if (!line.empty()) out << line << "\n";
  };
}

namespace {

// A missing key gives an empty text. A string is given without quotes; anything else gives its
// JSON text, so a code of 3 gives "3".
std::string Str(const TJournalEntry& e, const char* key) {
  const auto it = e.find(key);
  if (it == e.end()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The step's own settings as they were written, without its bookkeeping.
std::string StepSettings(const TJournalEntry& e) {
  std::string text;
  for (const auto& [key, value] : e.items()) {
    if (key == "event" || key == "index" || key == "step") continue;
    text += " " + key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
  }
  return text;
}

}  // namespace

// Dispatches on "event"; an unknown or missing event gives empty, so a terminal skips it. A
// protocol entry shows its call with arguments in the "call" phase, an indented arrow in the
// "return" phase, and "call: result" plus any data when it has no phase.
std::string ReadableLine(const TJournalEntry& e) {
  const std::string event = Str(e, "event");
  if (event == "plugin") return "Plug-in " + Str(e, "library");
  if (event == "protocol") {
    const std::string phase = Str(e, "phase");
    if (phase == "call") return Str(e, "call") + (e.contains("arguments") ? " " + Str(e, "arguments") : "");
    if (phase == "return") return "  -> " + Str(e, "result");
    return Str(e, "call") + ": " + Str(e, "result") + (e.contains("data") ? " " + Str(e, "data") : "");
  }
  if (event == "notify") {
    std::string line = "  notify " + Str(e, "code") + " (" + Str(e, "name") + ")";
    if (e.contains("resultCode"))
      line += ": ResultCode " + Str(e, "resultCode") + ", ResultData " + Str(e, "resultData");
    return line;
  }
  if (event == "call") {
    std::string line = "  call " + Str(e, "object") + "." + Str(e, "member");
    const std::string kind = Str(e, "kind");
    if (kind == "put") return line + " := " + Str(e, "arguments");
    // A put shows ":=" and its value. A method always shows parentheses; any other kind shows them
    // only when there are arguments.
    if (kind == "method" || !Str(e, "arguments").empty()) line += "(" + Str(e, "arguments") + ")";
    return line;
  }
  if (event == "return") {
    if (e.contains("error")) return "    raised " + Str(e, "error");
    std::string line = "    -> " + Str(e, "result");
    if (e.contains("written")) line += "; by reference " + Str(e, "written");
    return line;
  }
  if (event == "step") return "step " + Str(e, "index") + ": " + Str(e, "step") + StepSettings(e);
  if (event == "filled") return "  " + Str(e, "control") + " = " + Str(e, "value");
  if (event == "dialog") {
    std::string buttons;
    // A missing "buttons" counts as an empty array.
    for (const auto& b : e.value("buttons", TJournalEntry::array()))
      buttons += (buttons.empty() ? "" : ", ") + b.get<std::string>();
    return "  dialog " + Str(e, "type") + " \"" + Str(e, "text") + "\" [" + buttons + "] -> " + Str(e, "answer") +
           (e.value("scripted", false) ? "" : " (not scripted)");
  }
  if (event == "form") {
    std::string line = "  form " + Str(e, "class") + " \"" + Str(e, "caption") + "\" " + Str(e, "action");
    if (e.contains("result")) line += " -> " + Str(e, "result");
    return line;
  }
  if (event == "shell")
    return "  shell " + Str(e, "verb") + " " + Str(e, "file") +
           (Str(e, "parameters").empty() ? "" : " " + Str(e, "parameters"));
  if (event == "navigate") return "  browser " + Str(e, "url");
  if (event == "error") return "error: " + Str(e, "message");
  if (event == "summary") return Str(e, "text");
  return {};
}
