/*
 * Checks a binary encoding of variants by writing values with VarToBytes or VarWriteBytes and
 * reading them back with VarFromBytes or a TVarReader. A decoded value must match the original
 * both in its literal text and in a per-element type tree. Round-trip cases cover each scalar kind
 * at its limits, strings with embedded zero and control characters, empty and shifted-bound
 * arrays, and a nested job-like structure. Fixed byte vectors pin the written format. Damaged
 * inputs must raise EVarStreamError carrying a given message fragment, and the size and depth
 * limits come from options the caller passes. A seeded mutation run checks that broken job bytes
 * only decode or throw.
 */
#include "platform/ole/VarStream.h"

#include "platform/ole/ComObj.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

// The literal form and, since it does not tell Smallint from Integer, every type as well.
std::string TypeTree(const Variant& v) {
  // A scalar yields just its type name; an array adds its own type and then recurses into every
  // element, so a nested array reports its inner element types too.
  std::string s = VarTypeAsText(VarType(v));
  if (!VarIsArray(v)) return s;
  s += "(";
  const int dims = VarArrayDimCount(v);
  // Any dimension count other than one takes the two-dimension branch; the arrays these tests
  // build have one or two dimensions.
  if (dims == 1) {
    for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i) s += TypeTree(v[i]) + " ";
  } else {
    // Rows are the outer loop and columns the inner one, so a 2x3 grid is listed row by row.
    for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i)
      for (int j = VarArrayLowBound(v, 2); j <= VarArrayHighBound(v, 2); ++j)
        s += TypeTree(v.GetElement({i, j})) + " ";
  }
  return s + ")";
}

void ExpectSame(const Variant& expected, const Variant& actual) {
  // Both checks are EXPECT rather than ASSERT, so a literal mismatch still reports the type-tree
  // comparison.
  EXPECT_EQ(VarToLiteral(actual), VarToLiteral(expected));
  EXPECT_EQ(TypeTree(actual), TypeTree(expected));
}

// Rows -1..0 and columns 3..5 make six slots, of which only three are set, so the round trip must
// also keep Unassigned elements, negative bounds and a Null.
Variant Grid() {
  Variant g = VarArrayCreate({-1, 0, 3, 5}, varVariant);
  g.PutElement({-1, 3}, 1);
  g.PutElement({-1, 4}, "b");
  g.PutElement({0, 5}, Null());
  return g;
}

Variant Typed() {
  // Only index 6 is set; indexes 5 and 7 keep the zero a fresh integer array holds.
  Variant a = VarArrayCreate({5, 7}, varInteger);
  a.PutElement({6}, 42);
  return a;
}

// A job's parameters: environment, conditions, texts and a dynamic-date table, nested.
Variant JobLike() {
  // Nests arrays two levels deep, with wide text that includes an empty string, an integer, a
  // date, a boolean, the two-dimension Grid and an empty array as the last element.
  return VarArrayOf({VarArrayOf({u"ADMIN", u"KV01", u"DEMO", 0, VarFromDateTime(45000.5)}),
                     VarArrayOf({VarArrayOf({u"仓库", u"20240101"}), VarArrayOf({true, 3})}),
                     VarArrayOf({u"调拨单", u""}), Grid(), VarArrayOf({})});
}

// Name feeds both operator<< for failure output and the name generator in
// INSTANTIATE_TEST_SUITE_P, so it must be a unique identifier that gtest accepts.
struct TRoundTrip {
  const char* Name;
  Variant Value;
  friend std::ostream& operator<<(std::ostream& os, const TRoundTrip& c) { return os << c.Name; }
};

class VarStreamRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(VarStreamRoundTrip, DecodesToTheSameValueAndType) {
  const Variant& v = GetParam().Value;
  // VarFromBytes rejects trailing bytes (see the LeftOver case), so this one expression also
  // proves the encoding is consumed exactly.
  ExpectSame(v, VarFromBytes(VarToBytes(v)));
}

// Integer cases sit at the minimum or maximum of their kind. OleStr is built with an explicit
// length of 9 so that the embedded U+0000 survives: two Chinese units, the zero, A, the quote, #,
// 3, and a surrogate pair give 2+1+1+1+1+1+2 = 9. EmptyRowsOfTwoDimensions has zero elements but
// must still carry its column bounds 0..2.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, VarStreamRoundTrip,
    ::testing::Values(
        TRoundTrip{"Empty", Variant()}, TRoundTrip{"Null", Null()}, TRoundTrip{"True", true},
        TRoundTrip{"False", false}, TRoundTrip{"SmallintMin", Variant(short(-32768))},
        TRoundTrip{"IntegerMin", Variant(std::numeric_limits<int>::min())},
        TRoundTrip{"IntegerMax", Variant(std::numeric_limits<int>::max())},
        TRoundTrip{"ShortInt", Variant(static_cast<signed char>(-128))},
        TRoundTrip{"Byte", Variant(static_cast<unsigned char>(255))},
        TRoundTrip{"Word", Variant(static_cast<unsigned short>(65535))},
        TRoundTrip{"LongWord", Variant(4294967295u)},
        TRoundTrip{"Int64Min", Variant(std::numeric_limits<long long>::min())},
        TRoundTrip{"Int64Max", Variant(std::numeric_limits<long long>::max())},
        TRoundTrip{"Single", Variant(1.1f)}, TRoundTrip{"Double", Variant(0.1)},
        TRoundTrip{"Infinity", Variant(-std::numeric_limits<double>::infinity())},
        TRoundTrip{"Currency", VarFromCurrency(-12345678.9012)},
        TRoundTrip{"Date", VarFromDateTime(45417.4377893518)},
        TRoundTrip{"OleStr", Variant(WideString(u"制表\u0000A'#3\U0001F600", 9))},
        TRoundTrip{"EmptyOleStr", Variant(u"")}, TRoundTrip{"String", Variant("\xD6\xD0\x01'x")},
        TRoundTrip{"EmptyString", Variant("")}, TRoundTrip{"EmptyArray", VarArrayOf({})},
        TRoundTrip{"EmptyRowsOfTwoDimensions", VarArrayCreate({0, -1, 0, 2}, varVariant)},
        TRoundTrip{"Bounds", VarArrayCreate({-3, -1}, varVariant)},
        TRoundTrip{"TwoDimensions", Grid()}, TRoundTrip{"TypedArray", Typed()},
        TRoundTrip{"Nested", JobLike()}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(VarStream, KeepsNaNAndTheElementTypeOfTypedArrays) {
  // NaN is kept out of the round-trip table and checked with isnan, because NaN never compares
  // equal to itself as a number.
  const Variant nan = VarFromBytes(VarToBytes(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(VarType(nan), varDouble);
  EXPECT_TRUE(std::isnan(nan.AsDouble()));
  Variant typed = VarFromBytes(VarToBytes(Typed()));
  // The element type must stay varInteger rather than becoming a Variant array holding integers,
  // and the PutElement on the next lines relies on this.
  EXPECT_EQ(VarType(typed), varArray | varInteger);
  typed.PutElement({5}, "17");  // converted to the element type, as in the original
  EXPECT_EQ(VarType(typed[5]), varInteger);
}

// The job store keeps these bytes: they must not change from one release to the next.
TEST(VarStream, WritesTheDocumentedBytes) {
  EXPECT_EQ(VarToBytes(Variant(300)), (TVarBytes{0x03, 0xD8, 0x04}));
  EXPECT_EQ(VarToBytes(Variant(-1)), (TVarBytes{0x03, 0x01}));
  EXPECT_EQ(VarToBytes(Variant("ab")), (TVarBytes{0x40, 0x02, 'a', 'b'}));
  EXPECT_EQ(VarToBytes(Variant(u"中")), (TVarBytes{0x08, 0x01, 0x2D, 0x4E}));
  EXPECT_EQ(VarToBytes(VarFromCurrency(1.5)), (TVarBytes{0x06, 0xB0, 0xEA, 0x01}));
  EXPECT_EQ(VarToBytes(VarArrayOf({true, Null()})),
            (TVarBytes{0x81, 0x0C, 0x00, 0x02, 0x0B, 0x01, 0x01}));
  EXPECT_EQ(VarToBytes(VarArrayCreate({-1, 0, 3, 3}, varBoolean)),
            (TVarBytes{0x82, 0x0B, 0x01, 0x02, 0x06, 0x01, 0x0B, 0x00, 0x0B, 0x00}));
}

// The object sits inside an array after a valid element, so the encoder has to fail without
// appending a partial array to the bytes already in out.
TEST(VarStream, RefusesAutomationObjectsAndLeavesTheOutputAlone) {
  TVarBytes out{1, 2, 3};
  const Variant withObject = VarArrayOf({1, Variant(std::make_shared<TAutoObject>())});
  EXPECT_THROW(VarWriteBytes(out, withObject), EVarStreamError);
  EXPECT_EQ(out, (TVarBytes{1, 2, 3}));
  // Uses try/catch instead of EXPECT_THROW so the message text can be inspected; FAIL runs only
  // when nothing is thrown.
  try {
    VarToBytes(Variant(std::make_shared<TAutoObject>()));
    FAIL();
  } catch (const EVarStreamError& e) {
    EXPECT_NE(std::string(e.Message).find("automation object"), std::string::npos) << e.Message;
  }
}

// ---- Untrusted bytes ------------------------------------------------------------------

TVarBytes Nested(int depth) {
  // Repeats the same four-byte prefix depth times and ends with one byte, so Nested(33) is 133
  // bytes. The decoder must descend depth levels before it reaches the end.
  TVarBytes b;
  for (int i = 0; i < depth; ++i) b.insert(b.end(), {0x81, 0x0C, 0x00, 0x01});
  b.push_back(0x00);
  return b;
}

struct TDamaged {
  const char* Name;
  TVarBytes Bytes;
  // Matched as a substring of the exception message, not as the whole message.
  const char* Says;  // a part of the message
  friend std::ostream& operator<<(std::ostream& os, const TDamaged& c) { return os << c.Name; }
};

class VarStreamDamaged : public ::testing::TestWithParam<TDamaged> {};

TEST_P(VarStreamDamaged, IsRefusedWithAnError) {
  try {
    // Any exception other than EVarStreamError escapes the catch, and gtest records it as a
    // failure.
    VarFromBytes(GetParam().Bytes);
    FAIL() << "decoded";
  } catch (const EVarStreamError& e) {
    EXPECT_NE(std::string(e.Message).find(GetParam().Says), std::string::npos) << e.Message;
  }
}

// The HugeCountInSmallFrame and RowsTimesColumnsTooMany cases declare more elements than the
// remaining bytes could hold and must be refused by a check, not by an allocation. TooDeep uses 33
// levels, one over the default depth.
INSTANTIATE_TEST_SUITE_P(
    Cases, VarStreamDamaged,
    ::testing::Values(
        TDamaged{"Nothing", {}, "ends inside"},
        TDamaged{"UnknownTag", {0x3F}, "unknown type tag 63"},
        TDamaged{"DispatchTag", {0x09}, "unknown type tag 9"},
        TDamaged{"BooleanTwo", {0x0B, 0x02}, "0 or 1"},
        TDamaged{"SmallintOutOfRange", {0x02, 0x80, 0x80, 0x04}, "range"},
        TDamaged{"VarintTooLong", {0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, "too large"},
        TDamaged{"TextLongerThanData", {0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'}, "longer than the data"},
        TDamaged{"WideTextOddBytes", {0x08, 0x02, 'a', 0, 'b'}, "longer than the data"},
        TDamaged{"HugeCountInSmallFrame", {0x81, 0x0C, 0x00, 0x80, 0x80, 0x80, 0x08, 0x00}, "elements in"},
        TDamaged{"RowsTimesColumnsTooMany", {0x82, 0x0C, 0x00, 0x08, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}, "elements in"},
        TDamaged{"BoundOverflow", {0x81, 0x0C, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0x02, 0x00, 0x00}, "bound out of range"},
        TDamaged{"ThreeDimensions", {0x83, 0x0C}, "one or two dimensions"},
        TDamaged{"ElementTypeString", {0x81, 0x40, 0x00, 0x00}, "elements of type 64"},
        TDamaged{"LeftOver", {0x00, 0x00}, "left over"},
        TDamaged{"TooDeep", Nested(33), "nested deeper than 32"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(VarStream, LimitsAreTheCallersToSet) {
  // With default options 32 levels decode, so the default depth limit is 32 inclusive.
  EXPECT_NO_THROW(VarFromBytes(Nested(32)));
  EXPECT_THROW(VarFromBytes(Nested(3), {.MaxBytes = 1024, .MaxDepth = 2}), EVarStreamError);
  const TVarBytes text = VarToBytes(Variant(AnsiString(100, 'x')));
  // A limit equal to the exact encoded size passes, so MaxBytes is inclusive. The 100-character
  // text plus its header exceeds 64, which triggers the refusal below.
  EXPECT_NO_THROW(VarFromBytes(text, {.MaxBytes = text.size()}));
  try {
    VarFromBytes(text, {.MaxBytes = 64});
    FAIL();
  } catch (const EVarStreamError& e) {
    EXPECT_NE(std::string(e.Message).find("exceeds the limit of 64"), std::string::npos) << e.Message;
  }
}

TEST(VarStream, AListIsReadElementByElement) {
  TVarBytes bytes;
  // The header promises two elements, and exactly two VarWriteBytes calls follow; the result
  // decodes like a whole Variant array from 0.
  VarWriteListHeader(bytes, 2);
  VarWriteBytes(bytes, Variant(u"a"));
  VarWriteBytes(bytes, VarArrayOf({1}));
  EXPECT_EQ(VarToLiteral(VarFromBytes(bytes)), "[0..1: W'a', [0..0: 1]]");  // the same as a whole array
  // A depth of 2 is needed because the list counts as one level and the nested array inside it as
  // a second.
  TVarReader reader(bytes, {.MaxDepth = 2});
  EXPECT_EQ(reader.ReadListHeader(), 2u);
  EXPECT_EQ(VarToLiteral(reader.Read()), "W'a'");
  const size_t before = reader.GetOffset();
  EXPECT_EQ(VarToLiteral(reader.Read()), "[0..0: 1]");
  // The offset advance equals the standalone encoding's size, so an element inside a list is
  // encoded exactly as it would be on its own.
  EXPECT_EQ(reader.GetOffset() - before, VarToBytes(VarArrayOf({1})).size());
  reader.EndList();
  EXPECT_NO_THROW(reader.CheckEnd());
  // Inside the list the depth limit counts the list itself.
  TVarReader shallow(bytes, {.MaxDepth = 1});
  shallow.ReadListHeader();
  shallow.Read();
  EXPECT_THROW(shallow.Read(), EVarStreamError);
  // A list starts at 0 and holds variants.
  for (const Variant& notAList : {Variant(1), VarArrayCreate({1, 2}, varVariant), VarArrayCreate({0, 1}, varInteger)}) {
    // Each candidate is a well-formed encoding on its own, so the throw comes from the list-header
    // checks and not from damaged bytes.
    const TVarBytes b = VarToBytes(notAList);
    TVarReader r(b);
    EXPECT_THROW(r.ReadListHeader(), EVarStreamError) << VarToLiteral(notAList);
  }
}

// Every truncation and a fixed series of edits of a job's bytes decode or raise our
// error; none crashes or allocates what the bytes cannot hold (the sanitizer build
// watches the latter).
TEST(VarStream, SurvivesDamagedJobBytes) {
  // The encoding of JobLike is the starting point that SurvivesDamage truncates and edits, using
  // the fixed seed, the token list and 4000 runs.
  const TVarBytes good = VarToBytes(JobLike());
  const std::string base(good.begin(), good.end());
  const std::vector<std::string> tokens = {"\x81", "\x82", "\x0C", "\xFF\xFF\xFF\xFF\x0F", "\x08\x7F",
                                           "\x40\x7F", "\x80", "\x00", "\x0B\x05", "\x81\x0C\x00\x7F"};
  SurvivesDamage(base, 0x5EED0015u, tokens, 4000, [](const std::string& s) {
    // Views the string's chars as uint8_t through a span without building a new buffer; an
    // EVarStreamError thrown here passes out of the lambda.
    VarFromBytes(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
  });
}

}  // namespace
