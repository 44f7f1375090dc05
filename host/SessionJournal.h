// What happened during a session with the plug-in, in order: the host's protocol calls,
// the script's steps, dialogs, forms shown and hidden, calls on the host's services,
// notifications and results. Each entry is a JSON object with its kind in "event"; texts
// are UTF-8 and variants are written in their literal form. A sink receives every entry as
// it is added: as JSON lines for a journal file, or as readable lines for a terminal.
#pragma once

#include "platform/rtl/System.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

using TJournalEntry = nlohmann::ordered_json;

class TSessionJournal {
public:
  using TSink = std::function<void(const TJournalEntry& entry)>;

  // entry must hold "event"; it is kept and handed to the sink.
  void Add(TJournalEntry entry);
  void SetSink(TSink sink) { FSink = std::move(sink); }

  const std::vector<TJournalEntry>& Entries() const { return FEntries; }
  std::vector<TJournalEntry> EntriesOf(const std::string& event) const;

private:
  std::vector<TJournalEntry> FEntries;
  TSink FSink;
};

// One JSON object a line.
TSessionJournal::TSink JsonLinesSink(std::ostream& out);
// One readable line (or none) an entry.
TSessionJournal::TSink ReadableSink(std::ostream& out);
// The readable line of an entry; empty for entries a terminal does not show.
std::string ReadableLine(const TJournalEntry& entry);

// An ANSI text of the emulated system as UTF-8 (what JSON and terminals carry).
std::string JournalText(const AnsiString& ansi);
// And back: a UTF-8 text from a script into the process's ANSI code page.
AnsiString FromJournalText(const std::string& utf8);
