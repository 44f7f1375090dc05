/*
 * Exercises TStringList through its public methods: name=value access, line-break and comma or
 * delimited text, sorted insertion and duplicate handling, custom sorting, positional edits,
 * copying and change notifications. The Lines helper snapshots a list into a vector, so whole
 * contents can be compared in one assertion, and Filled adds literal lines. Each parameterised
 * suite feeds its table rows through one test body, and operator<< on a row prints its Name to
 * label failures. Several tests add an "old" line before a setter to show that setting text
 * replaces the contents rather than appending to them.
 */
#include "platform/rtl/Classes.h"
#include "tests/platform/rtl/RtlFixture.h"
#include "tests/support/CaseName.h"

#include <ostream>
#include <vector>

namespace {

// Copies each line by index through Count and operator[], so the result shows what the public
// interface reports.
std::vector<AnsiString> Lines(const TStrings& list) {
  std::vector<AnsiString> r;
  for (int i = 0; i < list.Count(); ++i) r.push_back(list[i]);
  return r;
}

// Returns the same list so the call can be chained. Lines go in one by one through Add, so a
// sorted list would place them and its Duplicates setting would apply.
TStringList* Filled(TStringList& list, std::initializer_list<const char*> lines) {
  for (const char* s : lines) list.Add(s);
  return &list;
}

using TStringListTest = TRtlTest;

// Queries type information through a TStrings reference, so ClassName must report the dynamic
// class, not the static one.
TEST_F(TStringListTest, IsRegisteredAsAPersistentClass) {
  TStringList list;
  const TStrings& strings = list;
  EXPECT_EQ(strings.ClassName(), "TStringList");
  EXPECT_TRUE(strings.InheritsFrom(TStrings::StaticClass()));
  EXPECT_TRUE(strings.InheritsFrom(TPersistent::StaticClass()));
}

TEST_F(TStringListTest, NamesAndValues) {
  TStringList list;
  // Covers a plain pair, a mixed-case name, a line without a separator, a value that contains the
  // separator, and a line with an empty name.
  Filled(list, {"a=1", "Bee=2", "plain", "k=v=w", "=nameless"});
  EXPECT_EQ(list.GetName(0), "a");
  // A line without the separator has an empty name, and so does a line that starts with it.
  EXPECT_EQ(list.GetName(2), "");
  EXPECT_EQ(list.GetName(4), "");
  // Name lookup ignores case, and only the first separator splits, so "k=v=w" has the value "v=w".
  EXPECT_EQ(list.GetValue("bee"), "2");
  EXPECT_EQ(list.GetValue("k"), "v=w");
  EXPECT_EQ(list.GetValue("plain"), "");
  EXPECT_EQ(list.GetValue("missing"), "");
  EXPECT_EQ(list.IndexOfName("BEE"), 1);
  EXPECT_EQ(list.IndexOfName("plain"), -1);
  EXPECT_EQ(list.GetValueFromIndex(3), "v=w");
  EXPECT_EQ(list.GetValueFromIndex(2), "");
  EXPECT_EQ(list.GetValueFromIndex(-1), "");

  // Trace: "a" is overwritten in place, "new" is appended, an empty value deletes the "Bee=2"
  // line, and an empty value for an absent name adds nothing. That gives the five lines checked
  // below.
  list.SetValue("a", "9");
  list.SetValue("new", "x");
  list.SetValue("BEE", "");
  list.SetValue("absent", "");
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"a=9", "plain", "k=v=w", "=nameless", "new=x"}));
  // Index 2 now holds "k=v=w", so only its value is replaced. Index -1 appends a nameless line,
  // which lands at index 5.
  list.SetValueFromIndex(2, "z");
  list.SetValueFromIndex(-1, "tail");
  EXPECT_EQ(list[2], "k=z");
  EXPECT_EQ(list[5], "=tail");

  // The separator is read at each lookup, so changing it affects only later lookups.
  list.NameValueSeparator = ':';
  list.Add("host:server");
  EXPECT_EQ(list.GetValue("HOST"), "server");

  // A GB character whose trail byte is the separator is part of the name.
  TStringList gb;
  gb.NameValueSeparator = '|';
  gb.Add("亅|value");
  // GetName must step over whole characters; splitting at the raw byte would cut the character in
  // two.
  EXPECT_EQ(gb.GetName(0), "亅");
  EXPECT_EQ(gb.GetValue("亅"), "value");
}

// One row of the text table: the input text, the lines it must split into, and the text GetText
// must produce from those lines.
struct TTextCase {
  const char* Name;
  AnsiString Text;
  std::vector<AnsiString> Lines;
  AnsiString Back;
  friend std::ostream& operator<<(std::ostream& os, const TTextCase& c) { return os << c.Name; }
};

// CR LF, CR or LF each end a line. LF followed by CR counts as two breaks, so "a\n\rb" gives an
// empty middle line. GetText writes CR LF after every line, including the last, and empty input
// gives no lines at all.
const TTextCase TextCases[] = {
    {"CrLf", "a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
    {"Terminated", "a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
    {"BareLfAndCr", "a\nb\rc", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
    {"EmptyLines", "a\r\r\n\nb", {"a", "", "", "b"}, "a\r\n\r\n\r\nb\r\n"},
    {"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
    {"Empty", "", {}, ""},
    {"OneEmptyLine", "\r\n", {""}, "\r\n"},
    {"BlanksKept", " a \t\r\n", {" a \t"}, " a \t\r\n"},
    {"DoubleByte", "中\r\n文", {"中", "文"}, "中\r\n文\r\n"},
};

class TTextTest : public TRtlTest, public ::testing::WithParamInterface<TTextCase> {};

TEST_P(TTextTest, SplitsAtLineBreaksAndTerminatesEveryLine) {
  TStringList list;
  // This leftover line shows that SetText replaces the contents.
  list.Add("old");
  list.SetText(GetParam().Text);
  EXPECT_EQ(Lines(list), GetParam().Lines);
  EXPECT_EQ(list.GetText(), GetParam().Back);
}

INSTANTIATE_TEST_SUITE_P(StringList, TTextTest, ::testing::ValuesIn(TextCases),
                         CaseName);

// One comma-text row: the lines, and the exact comma text they write to and read back from.
struct TCommaCase {
  const char* Name;
  std::vector<AnsiString> Lines;
  AnsiString Comma;
  friend std::ostream& operator<<(std::ostream& os, const TCommaCase& c) { return os << c.Name; }
};

// Each list writes as the text and reads back from it.
const TCommaCase CommaCases[] = {
    {"Plain", {"a", "b", "c"}, "a,b,c"},
    {"Blank", {"a b", "c"}, "\"a b\",c"},
    {"Comma", {"d,e"}, "\"d,e\""},
    {"Quotes", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
    {"ControlCharacter", {"a\tb"}, "\"a\tb\""},
    {"EmptyInside", {"a", "", "b"}, "a,,b"},
    {"EmptyAtEnd", {"a", ""}, "a,"},
    {"SingleEmpty", {""}, "\"\""},
    {"NoLines", {}, ""},
    {"DoubleByte", {"中文", "亅"}, "中文,亅"},
};

// Rules pinned by the table: a line containing blanks, commas, quotes or control characters is
// quoted, with inner quotes doubled. A lone empty line is written as a quoted pair so it differs
// from no lines at all, while empty lines among others stay bare.
class TCommaTextTest : public TRtlTest, public ::testing::WithParamInterface<TCommaCase> {};

TEST_P(TCommaTextTest, RoundTrips) {
  TStringList list;
  for (const AnsiString& s : GetParam().Lines) list.Add(s);
  EXPECT_EQ(list.GetCommaText(), GetParam().Comma);
  TStringList back;
  // Added first so that the read must clear the list before filling it.
  back.Add("old");
  back.SetCommaText(GetParam().Comma);
  EXPECT_EQ(Lines(back), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(StringList, TCommaTextTest, ::testing::ValuesIn(CommaCases),
                         CaseName);

TEST_F(TStringListTest, CommaTextReadingSplitsAtBlanksOutsideQuotes) {
  TStringList list;
  // Outside quotes, blanks separate items just as commas do, and blanks around a comma create no
  // empty item. A quote that never closes takes the rest of the text.
  list.SetCommaText("  a b , \"c, d\"  e,\"unterminated");
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"a", "b", "c, d", "e", "unterminated"}));
  // An explicitly quoted empty item keeps an empty line in its place.
  list.SetCommaText("x,\"\",y");
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"x", "", "y"}));
  // Blanks alone give no lines, not one empty line.
  list.SetCommaText("   ");
  EXPECT_EQ(list.Count(), 0);
  // An embedded NUL byte splits like a blank, so the text is not cut short at it.
  list.SetCommaText(AnsiString("a") + '\0' + "b");
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"a", "b"}));
}

TEST_F(TStringListTest, DelimitedTextWithOwnDelimiterAndQuote) {
  TStringList list;
  // Delimiter and QuoteChar govern only the delimited form.
  list.Delimiter = '|';
  list.QuoteChar = '\'';
  Filled(list, {"x y", "a|b", "it's", "亅", "plain"});
  // 亅 ends in the byte '|' but is one character, so it needs no quotes.
  EXPECT_EQ(list.GetDelimitedText(), "'x y'|'a|b'|'it''s'|亅|plain");
  // The comma form ignores the list's own delimiter and quote.
  EXPECT_EQ(list.GetCommaText(), "\"x y\",a|b,it's,亅,plain");
  // Writing the comma form must not leave the list's own delimiter changed.
  EXPECT_EQ(list.Delimiter, '|');

  TStringList back;
  back.Delimiter = '|';
  back.QuoteChar = '\'';
  // Reading back with the same delimiter and quote must reproduce every line, including the
  // doubled quote in "it's".
  back.SetDelimitedText(list.GetDelimitedText());
  EXPECT_TRUE(back.Equals(&list));
  // Reading comma text must not leave the delimiter or quote switched to the comma form.
  back.SetCommaText("p,q");
  EXPECT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Delimiter, '|');
  EXPECT_EQ(back.QuoteChar, '\'');
}

// ---- Sorting ----------------------------------------------------------------------------

struct TDuplicatesCase {
  // One duplicates mode: whether adding a case variant of an existing line throws, and the lines
  // expected afterwards.
  const char* Name;
  TDuplicates Mode;
  bool Raises;
  std::vector<AnsiString> After;
  friend std::ostream& operator<<(std::ostream& os, const TDuplicatesCase& c) { return os << c.Name; }
};

// Duplicates are found with the default case-insensitive comparison, so "BANANA" matches "Banana".
// Accept inserts the new line at the found position, before the existing entry.
const TDuplicatesCase DuplicatesCases[] = {
    {"Ignore", dupIgnore, false, {"apple", "Banana", "cherry"}},
    {"Accept", dupAccept, false, {"apple", "BANANA", "Banana", "cherry"}},
    {"Error", dupError, true, {"apple", "Banana", "cherry"}},
};

class TSortedTest : public TRtlTest, public ::testing::WithParamInterface<TDuplicatesCase> {};

TEST_P(TSortedTest, AddsInOrderAndHandlesDuplicates) {
  const TDuplicatesCase& c = GetParam();
  TStringList list;
  list.SetSorted(true);
  list.Duplicates = c.Mode;
  // Add returns the sorted index: "apple" lands before "cherry" at 0, and "Banana" goes between
  // them at 1.
  EXPECT_EQ(list.Add("cherry"), 0);
  EXPECT_EQ(list.Add("apple"), 0);
  EXPECT_EQ(list.Add("Banana"), 1);
  if (c.Raises) {
    try {
      list.Add("BANANA");
      FAIL() << "no exception";
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message, "String list does not allow duplicates");
    }
  } else {
    // Both non-throwing modes return 1: ignore gives the existing entry's index, and accept gives
    // the new line's index.
    EXPECT_EQ(list.Add("BANANA"), 1);
  }
  EXPECT_EQ(Lines(list), c.After);
  int index = -1;
  // Find searches the sorted order. In accept mode, index 1 is the newly inserted "BANANA".
  EXPECT_TRUE(list.Find("banana", index));
  EXPECT_EQ(index, 1);
  // "cherry" is always last, so its index follows the row's line count.
  EXPECT_EQ(list.IndexOf("CHERRY"), static_cast<int>(c.After.size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(StringList, TSortedTest, ::testing::ValuesIn(DuplicatesCases),
                         CaseName);

TEST_F(TStringListTest, SortedListRefusesPositionalChangesWithoutLosingLines) {
  TStringList list;
  Filled(list, {"b", "c", "a"});
  // Turning sorting on also sorts the lines already present.
  list.SetSorted(true);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"a", "b", "c"}));
  int index = -1;
  // On a miss, Find still reports the insertion point: "bb" would go between "b" and "c", at index
  // 2.
  EXPECT_FALSE(list.Find("bb", index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list.IndexOf("zz"), -1);
  // Each positional change is tried in turn. Every one must throw and leave the order intact.
  for (auto change : {+[](TStringList& l) { l.Insert(0, "z"); }, +[](TStringList& l) { l.Put(0, "z"); },
                      +[](TStringList& l) { l.Move(0, 2); }}) {
    try {
      change(list);
      ADD_FAILURE() << "no exception";
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message, "Operation not allowed on sorted list");
    }
  }
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"a", "b", "c"}));
  list.SetValue("b", "1");  // a new line goes to its place
  // The bare "b" line has no separator, so it has no name to match. SetValue therefore added a
  // separate "b=1" line.
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"a", "b", "b=1", "c"}));
}

TEST_F(TStringListTest, SortingUsesTheLocaleAndCaseSetting) {
  TStringList list;
  Filled(list, {"b", "B", "才", "a", "匕", "A"});
  // Sort orders the lines once, without setting Sorted.
  list.Sort();
  // Case-insensitive and stable: equal keys keep their order; pinyin after Latin.
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"a", "A", "b", "B", "匕", "才"}));
  // The default comparison ignores case, so "B" is found at the "b" line.
  EXPECT_EQ(list.IndexOf("B"), 2);

  list.SetCaseSensitive(true);
  // With case sensitivity on, the scan must match "B" exactly, at index 3.
  EXPECT_EQ(list.IndexOf("B"), 3);
  list.SetSorted(true);
  // In case-sensitive order each lowercase letter still precedes its capital, so sorting leaves
  // the order unchanged.
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"a", "A", "b", "B", "匕", "才"}));
  // Changing the comparison re-sorts, so Find stays right.
  list.SetCaseSensitive(false);
  list.SetCaseSensitive(true);
  int index;
  EXPECT_TRUE(list.Find("B", index));
  EXPECT_EQ(index, 3);
}

TEST_F(TStringListTest, CustomSortCarriesObjects) {
  TStringList list;
  // These lists serve only as distinct object addresses.
  TStringList o1, o2, o3;
  list.AddObject("ccc", &o1);
  list.AddObject("a", &o2);
  list.AddObject("bb", &o3);
  // The comparison returns the length of line j minus the length of line i, so longer lines sort
  // first: "ccc", "bb", "a".
  list.CustomSort([](TStringList* l, int i, int j) {
    return static_cast<int>(l->Get(j).size()) - static_cast<int>(l->Get(i).size());
  });
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"ccc", "bb", "a"}));
  // Each object must follow its string through the reordering.
  EXPECT_EQ(list.GetObject(0), &o1);
  EXPECT_EQ(list.GetObject(1), &o3);
  EXPECT_EQ(list.GetObject(2), &o2);
  // A comparison that contradicts itself still leaves every line in the list.
  int calls = 0;
  // Returns -1 and 1 alternately whatever the arguments, so no consistent order exists.
  list.CustomSort([&calls](TStringList*, int, int) { return ++calls % 2 ? -1 : 1; });
  EXPECT_EQ(list.Count(), 3);
  // With three distinct lines, the first-match indices can sum to 0+1+2=3 only if each line is
  // still present exactly once.
  EXPECT_EQ(list.IndexOf("a") + list.IndexOf("bb") + list.IndexOf("ccc"), 3);
}

// ---- Positions ----------------------------------------------------------------------------

TEST_F(TStringListTest, OutOfBoundsIndexRaisesAndChangesNothing) {
  TStringList list;
  Filled(list, {"a", "b"});
  // Each entry pairs the index text expected in the message with a call that uses an index outside
  // 0..Count-1, where Count is 2.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"(-1)", [&] { list.Get(-1); }},
      {"(2)", [&] { list.Get(2); }},
      {"(2)", [&] { list.Put(2, "x"); }},
      {"(5)", [&] { list.Delete(5); }},
      {"(3)", [&] { list.Insert(3, "x"); }},
      {"(-1)", [&] { list.GetObject(-1); }},
      {"(2)", [&] { list.PutObject(2, nullptr); }},
      {"(2)", [&] { list.Exchange(0, 2); }},
      {"(7)", [&] { list.Move(7, 0); }},
      {"(2)", [&] { list.Move(0, 2); }},
  };
  for (const auto& [suffix, call] : calls) {
    try {
      call();
      ADD_FAILURE() << "no exception for " << suffix;
    } catch (const EStringListError& e) {
      // The message ends with the offending index in parentheses.
      EXPECT_EQ(e.Message, AnsiString("List index out of bounds ") + suffix);
    }
  }
  // Failed calls must not have partly changed the list.
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"a", "b"}));
  // Insert is the one call that also accepts Count as an index.
  list.Insert(2, "c");  // inserting at Count appends
  EXPECT_EQ(list[2], "c");
}

TEST_F(TStringListTest, EditingPositions) {
  TStringList list;
  Filled(list, {"a", "b", "c", "d"});
  TStringList marker;
  list.PutObject(0, &marker);
  // Exchange swaps the objects along with the strings, so the marker moves to index 3 with "a".
  list.Exchange(0, 3);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"d", "b", "c", "a"}));
  EXPECT_EQ(list.GetObject(3), &marker);
  // Move takes the item out of index 3 and reinserts it at index 1, which shifts "b" and "c"
  // right.
  list.Move(3, 1);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"d", "a", "b", "c"}));
  EXPECT_EQ(list.IndexOfObject(&marker), 1);
  // Put replaces only the string; the object stays attached.
  list.Put(1, "A");
  EXPECT_EQ(list.GetObject(1), &marker);
  list.Delete(0);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"A", "b", "c"}));
  // IndexOf ignores case, so "a" finds "A".
  EXPECT_EQ(list.IndexOf("a"), 0);
  EXPECT_EQ(list.IndexOf("x"), -1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(TStringListTest, AssignAddStringsAndEquals) {
  TStringList source;
  TStringList marker;
  source.Delimiter = ';';
  source.NameValueSeparator = ':';
  source.AddObject("x", &marker);
  source.Add("y");
  TStringList copy;
  copy.Add("old");
  // Assign replaces the "old" line. It also copies the objects and the Delimiter and
  // NameValueSeparator settings.
  copy.Assign(&source);
  EXPECT_TRUE(copy.Equals(&source));
  EXPECT_EQ(copy.GetObject(0), &marker);
  EXPECT_EQ(copy.Delimiter, ';');
  EXPECT_EQ(copy.NameValueSeparator, ':');
  // Assigning a list to itself must not clear it first and lose the lines.
  copy.Assign(&copy);
  EXPECT_EQ(copy.Count(), 2);

  // Adding a list to itself appends its original two lines once, not endlessly.
  copy.AddStrings(&copy);
  EXPECT_EQ(Lines(copy), (std::vector<AnsiString>{"x", "y", "x", "y"}));
  EXPECT_FALSE(copy.Equals(&source));
  TStringList differentCase;
  Filled(differentCase, {"X", "y"});
  // Equals compares strings with case, unlike IndexOf.
  EXPECT_FALSE(differentCase.Equals(&source));

  // A null source throws and leaves the list as it was.
  EXPECT_THROW(copy.Assign(nullptr), EConvertError);
  EXPECT_EQ(copy.Count(), 4);
}

TEST_F(TStringListTest, UpdatesBatchChangeNotifications) {
  TStringList list;
  std::vector<std::string> events;
  // The handlers record the order of events, and OnChanging also checks that the sender is the
  // list itself.
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    events.push_back("changing");
  };
  list.OnChange = [&](TObject*) { events.push_back("change"); };
  list.Add("a");
  EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));

  events.clear();
  // Updates nest. Only the first change inside an update fires OnChanging, and OnChange waits for
  // the outermost EndUpdate.
  list.BeginUpdate();
  list.BeginUpdate();
  EXPECT_EQ(list.UpdateCount(), 2);
  list.Add("b");
  list.SetText("x\r\ny");
  list.EndUpdate();
  EXPECT_EQ(events, (std::vector<std::string>{"changing"}));
  list.EndUpdate();
  EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
  EXPECT_EQ(list.UpdateCount(), 0);
  list.EndUpdate();  // unbalanced: ignored
  // The update count stays at zero rather than going negative.
  EXPECT_EQ(list.UpdateCount(), 0);

  // Setting the text is one change, however many lines it has.
  events.clear();
  list.SetCommaText("1,2,3");
  EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
}

}  // namespace
