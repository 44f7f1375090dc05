// The query catalog: which SQL answers a table's query number in a mode, with its keys
// in the order the client sends them and, for lookup windows, the column titles. The
// catalog is a data file (QueryCatalog.txt) compiled into the library; adding a query is
// one entry there.
#pragma once

#include "platform/rtl/System.h"

#include <string>
#include <string_view>
#include <vector>

enum TQueryMode { qmCheck, qmQuery, qmLookup, qmSimpleSql };

const char* QueryModeName(TQueryMode mode);

struct TCatalogEntry {
  AnsiString Table;               // "CMSMC"
  AnsiString Number;              // "01"
  TQueryMode Mode = qmCheck;
  std::vector<std::string> Keys;  // names of the keys, UTF-8
  std::vector<std::string> Titles;  // lookup column titles, UTF-8
  std::string Text;               // simplesql: the accepted text, blanks normalised
  std::string Sql;                // UTF-8
  int Line = 0;                   // where the entry starts in the file

  // "CMSMC 01 lookup"
  std::string Name() const;
};

class TQueryCatalog {
public:
  // Raises EDatabaseError naming the line for anything it does not understand: an
  // unknown mode or field, a duplicate entry, a missing statement, titles on a check.
  static TQueryCatalog Parse(std::string_view text);
  // The catalog compiled into this library.
  static const TQueryCatalog& Company();

  // The entry of exactly that mode, or nullptr. Table names match in any case.
  const TCatalogEntry* Find(const AnsiString& table, const AnsiString& number, TQueryMode mode) const;
  // For check and query modes the other one stands in when the table has only that.
  const TCatalogEntry* Resolve(const AnsiString& table, const AnsiString& number, TQueryMode mode) const;
  // The simplesql entry whose text equals this one (blanks normalised), or nullptr.
  const TCatalogEntry* FindSimpleSql(std::string_view text) const;

  const std::vector<TCatalogEntry>& Entries() const { return FEntries; }

  // Trims and turns each run of blanks into one space.
  static std::string NormaliseBlanks(std::string_view text);

private:
  std::vector<TCatalogEntry> FEntries;
};
