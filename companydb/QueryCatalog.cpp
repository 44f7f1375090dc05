/*
 * Parses the line-based query catalog text into entries and answers lookups on them. A header
 * [TABLE NUMBER MODE] opens an entry. Lines of the form field = value set keys, titles, text or
 * sql, and indented lines extend the sql. Each entry is validated when the next header or the end
 * of the text closes it, and every error throws EDatabaseError naming the line. Company parses the
 * embedded text once and keeps it, and the finders scan the entries linearly and return pointers
 * into the catalog.
 */
#include "companydb/QueryCatalog.h"

#include "companydb/CompanyDatabase.h"
#include "companydb/EmbeddedFiles.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace {

// Only space, tab, CR and LF count as blanks.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// An all-blank input gives no items. Otherwise each item is trimmed and empty ones are kept, so
// "a, ,b" gives a, an empty item, and b.
std::vector<std::string> SplitList(std::string_view s, char separator) {
  std::vector<std::string> items;
  s = TrimView(s);
  if (s.empty()) return items;
  size_t start = 0;
  while (true) {
    const size_t end = s.find(separator, start);
    items.emplace_back(TrimView(s.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return items;
}

[[noreturn]] void Fail(int line, const std::string& what) {
  throw EDatabaseError("Query catalog line " + std::to_string(line) + ": " + what);
}

}  // namespace

// Values outside the four modes give "?".
const char* QueryModeName(TQueryMode mode) {
  switch (mode) {
    case qmCheck:
      return "check";
    case qmQuery:
      return "query";
    case qmLookup:
      return "lookup";
    case qmSimpleSql:
      return "simplesql";
  }
  return "?";
}

std::string TCatalogEntry::Name() const { return Table + " " + Number + " " + QueryModeName(Mode); }

// Example: "  a \t\n b  " becomes "a b". Because the text is trimmed first, the result never ends
// with a space.
std::string TQueryCatalog::NormaliseBlanks(std::string_view text) {
  std::string out;
  for (char c : TrimView(text)) {
    if (IsBlank(c)) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

TQueryCatalog TQueryCatalog::Parse(std::string_view text) {
  TQueryCatalog catalog;
  // Points at the last element of FEntries. It is re-pointed after each push_back, which may move
  // the vector's storage.
  TCatalogEntry* entry = nullptr;
  std::string* continued = nullptr;  // the field that indented lines continue
  int lineNumber = 0;
  // Tracked separately from Keys because a keys line with an empty value still counts as present.
  bool hasKeys = false;

  // Validates the open entry. It runs before each new header and once more at the end of the text.
  const auto finish = [&] {
    if (!entry) return;
    if (entry->Sql.empty()) Fail(entry->Line, entry->Name() + " has no sql");
    if (!hasKeys && entry->Mode != qmSimpleSql) Fail(entry->Line, entry->Name() + " has no keys line");
    if (entry->Mode == qmLookup && entry->Titles.empty()) Fail(entry->Line, entry->Name() + " has no titles");
    if (entry->Mode != qmLookup && !entry->Titles.empty())
      Fail(entry->Line, entry->Name() + ": only a lookup has titles");
    // Fails when a simplesql entry has no text, or when any other mode has one.
    if ((entry->Mode == qmSimpleSql) != !entry->Text.empty())
      Fail(entry->Line, entry->Name() + ": a text belongs to a simplesql entry, and only there");
  };

  size_t pos = 0;
  // The <= test makes a last line without a newline still get read. A trailing newline adds one
  // empty line, which is then skipped.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    // Stripping CR makes files with CRLF endings parse the same as LF files.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view trimmed = TrimView(line);
    // Blank and # lines also end a sql continuation, so a statement cannot span them.
    if (trimmed.empty() || trimmed.front() == '#') {
      continued = nullptr;
      continue;
    }
    // The line is nonempty here because trimmed is. A continuation is joined to the sql with one
    // space.
    if (IsBlank(line.front())) {
      if (!continued) Fail(lineNumber, "an indented line continues nothing");
      continued->append(" ").append(trimmed);
      continue;
    }
    // Cleared before a header is handled, so continued never points into an entry that push_back
    // may have moved.
    continued = nullptr;
    if (trimmed.front() == '[') {
      finish();
      if (trimmed.back() != ']') Fail(lineNumber, "\"]\" expected");
      // The text between the brackets is split on spaces. Empty pieces left by repeated spaces are
      // dropped.
      const std::vector<std::string> parts = SplitList(trimmed.substr(1, trimmed.size() - 2), ' ');
      std::vector<std::string> words;
      for (const std::string& p : parts)
        if (!p.empty()) words.push_back(p);
      if (words.size() != 3) Fail(lineNumber, "[TABLE NUMBER MODE] expected");
      TCatalogEntry e;
      e.Table = UpperCase(words[0]);
      e.Number = words[1];
      e.Line = lineNumber;
      if (words[2] == "check")
        e.Mode = qmCheck;
      else if (words[2] == "query")
        e.Mode = qmQuery;
      else if (words[2] == "lookup")
        e.Mode = qmLookup;
      else if (words[2] == "simplesql")
        e.Mode = qmSimpleSql;
      else
        Fail(lineNumber, "unknown mode \"" + words[2] + "\"");
      // Find uppercases the table, so a header differing only in letter case still counts as a
      // duplicate.
      if (catalog.Find(e.Table, e.Number, e.Mode)) Fail(lineNumber, e.Name() + " appears twice");
      catalog.FEntries.push_back(std::move(e));
      entry = &catalog.FEntries.back();
      hasKeys = false;
      continue;
    }
    const size_t equals = trimmed.find('=');
    // This check comes before the entry test, so a stray line before any header reports the
    // missing "=".
    if (equals == std::string_view::npos) Fail(lineNumber, "\"field = value\" expected");
    if (!entry) Fail(lineNumber, "a field before the first [entry]");
    const std::string_view field = TrimView(trimmed.substr(0, equals));
    const std::string_view value = TrimView(trimmed.substr(equals + 1));
    if (field == "keys") {
      entry->Keys = SplitList(value, ',');
      hasKeys = true;
    } else if (field == "titles") {
      entry->Titles = SplitList(value, '|');
    } else if (field == "text") {
      entry->Text = NormaliseBlanks(value);
    } else if (field == "sql") {
      // A repeated field replaces its earlier value. Only sql can then be continued by indented
      // lines.
      entry->Sql = std::string(value);
      continued = &entry->Sql;
    } else {
      Fail(lineNumber, "unknown field \"" + std::string(field) + "\"");
    }
  }
  finish();
  return catalog;
}

const TQueryCatalog& TQueryCatalog::Company() {
  // Built on the first call. If parsing throws, the next call tries again.
  static const TQueryCatalog catalog = Parse(QueryCatalogText());
  return catalog;
}

const TCatalogEntry* TQueryCatalog::Find(const AnsiString& table, const AnsiString& number, TQueryMode mode) const {
  // The table matches after trim and uppercase, the number after trim only, so "01" and "1"
  // differ.
  const AnsiString upper = UpperCase(Trim(table));
  const AnsiString trimmedNumber = Trim(number);
  for (const TCatalogEntry& e : FEntries)
    if (e.Mode == mode && e.Table == upper && e.Number == trimmedNumber) return &e;
  return nullptr;
}

const TCatalogEntry* TQueryCatalog::Resolve(const AnsiString& table, const AnsiString& number,
                                            TQueryMode mode) const {
  if (const TCatalogEntry* e = Find(table, number, mode)) return e;
  // Check falls back to query, and query falls back to check. Lookup and simplesql have no
  // fallback.
  if (mode == qmCheck) return Find(table, number, qmQuery);
  if (mode == qmQuery) return Find(table, number, qmCheck);
  return nullptr;
}

const TCatalogEntry* TQueryCatalog::FindSimpleSql(std::string_view text) const {
  // The text is normalised the same way as the stored texts, so blank runs and line breaks don't
  // matter.
  const std::string normalised = NormaliseBlanks(text);
  for (const TCatalogEntry& e : FEntries)
    if (e.Mode == qmSimpleSql && e.Text == normalised) return &e;
  return nullptr;
}
