/*
 * Implements a tagged value type that holds empty, null, integer, real, currency, date, text,
 * automation-object or array values. It also provides conversion between these kinds, comparison,
 * array creation and access, a literal rendering and Format support. Every conversion goes through
 * a small set of helpers that read storage through TVariantAccess and throw cast or overflow
 * errors; VarAsType picks the helper by target type. Arrays keep their per-dimension bounds and a
 * flat row-major element vector in TVarArrayData, and TArrayBox owns that data and deep-copies it
 * when copied. All six comparison operators share CompareVariants, which returns an order or
 * Unequal.
 */
#include "platform/ole/Variants.h"

#include "platform/ole/ComObj.h"
#include "platform/ole/VariantsInternal.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

// Expands to a ClassName override that returns the stringized class name, so EVariantOverflowError
// reports "EVariantOverflowError".
#define TAVO_EXCEPTION_IMPL(Cls) \
  const char* Cls::ClassName() const { return #Cls; }

TAVO_EXCEPTION_IMPL(EVariantOverflowError)
TAVO_EXCEPTION_IMPL(EVariantBadIndexError)
TAVO_EXCEPTION_IMPL(EVariantNotAnArrayError)
TAVO_EXCEPTION_IMPL(EVariantArrayCreateError)
TAVO_EXCEPTION_IMPL(EVariantInvalidOpError)
TAVO_EXCEPTION_IMPL(EVariantInvalidArgError)
TAVO_EXCEPTION_IMPL(EVariantBadVarTypeError)

namespace {

using VA = TVariantAccess;

// Currency is kept as an int64 counting ten-thousandths, so 1.2345 is stored as 12345.
constexpr int64_t CurrencyScale = 10000;
constexpr int64_t MaxArrayElements = VarArrayMaxElements;

const char* const SIndexOutOfBounds = "Variant or safe array index out of bounds";
const char* const SNotAnArray = "Variant is not an array";
const char* const SArrayCreate = "Error creating variant or safe array";
const char* const SInvalidOp = "Invalid variant operation";
const char* const SBadVarType = "Invalid variant type";

// The message names both kinds through VarTypeAsText, for example "(Null) into type (Integer)".
[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(from) +
                              ") into type (" + VarTypeAsText(to) + ")");
}

[[noreturn]] void OverflowError(TVarType from, TVarType to) {
  throw EVariantOverflowError("Overflow while converting variant of type (" + VarTypeAsText(from) +
                              ") into type (" + VarTypeAsText(to) + ")");
}

bool IsIntegerType(TVarType t) {
  return t == varSmallint || t == varInteger || t == varShortInt || t == varByte || t == varWord ||
         t == varLongWord || t == varInt64;
}

bool IsRealType(TVarType t) { return t == varSingle || t == varDouble || t == varDate; }

bool IsTextType(TVarType t) { return t == varString || t == varOleStr; }

// Both bounds are inclusive, and the value is returned unchanged when it fits.
int64_t CheckRange(int64_t value, int64_t lo, int64_t hi, TVarType from, TVarType to) {
  if (value < lo || value > hi) OverflowError(from, to);
  return value;
}

// Half to even, as Delphi's Round.
int64_t RoundToInt64(double d, TVarType from, TVarType to) {
  // 2^63 is the first double above the int64 range, while -2^63 itself fits, hence >= on one side
  // and < on the other; NaN and infinities are rejected as overflow. nearbyint follows the current
  // floating-point rounding mode, which by default gives 2.5 -> 2 and 3.5 -> 4.
  if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
    OverflowError(from, to);
  return static_cast<int64_t>(std::nearbyint(d));
}

// Rounds a scaled currency to whole units, half to even. C++ division truncates toward zero, so
// the remainder carries the sign of scaled: 25000 -> q=2, r=5000, q even, stays 2; 35000 -> 4;
// -15000 -> q=-1, r=-5000, odd, becomes -2; 12345 -> 1.
int64_t RoundScaledCurrency(int64_t scaled) {
  int64_t q = scaled / CurrencyScale;
  const int64_t r = scaled % CurrencyScale;
  const int64_t half = CurrencyScale / 2;
  if (r > half || (r == half && (q & 1))) ++q;
  else if (r < -half || (r == -half && (q & 1))) --q;
  return q;
}

// Only meaningful for the two text kinds: an ANSI string is returned as is, and a wide string is
// narrowed.
AnsiString TextOf(const Variant& v) {
  return VarType(v) == varString ? VA::Ansi(v) : WideToAnsi(VA::Wide(v));
}

// Counts as clear only when the dispatch pointer is null; Empty is handled separately by callers.
bool IsClearDispatch(const Variant& v) { return VarType(v) == varDispatch && !VA::Dispatch(v); }

// The to argument only names the target in error messages. Boolean True maps to -1, and text is
// tried as an integer first and then as a float, so "12" gives 12 and "2.5" rounds to 2. Null,
// dispatch and arrays all end in CastError.
int64_t ToInt64(const Variant& v, TVarType to) {
  const TVarType t = VarType(v);
  if (t == varEmpty) return 0;
  if (IsIntegerType(t)) return VA::Int(v);
  if (t == varCurrency) return RoundScaledCurrency(VA::Int(v));
  if (IsRealType(t)) return RoundToInt64(VA::Real(v), t, to);
  if (t == varBoolean) return VA::Bool(v) ? -1 : 0;
  if (IsTextType(t)) {
    const AnsiString s = TextOf(v);
    int64_t i = 0;
    if (TryStrToInt64(s, i)) return i;
    double d = 0;
    if (TryStrToFloat(s, d)) return RoundToInt64(d, t, to);
  }
  // CastError is [[noreturn]], so no return statement is needed after it.
  CastError(t, to);
}

// Currency is divided by the scale, so 12345 becomes 1.2345; Boolean True gives -1 as in ToInt64.
double ToDouble(const Variant& v, TVarType to) {
  const TVarType t = VarType(v);
  if (t == varEmpty) return 0;
  if (IsIntegerType(t)) return static_cast<double>(VA::Int(v));
  if (t == varCurrency) return static_cast<double>(VA::Int(v)) / CurrencyScale;
  if (IsRealType(t)) return VA::Real(v);
  if (t == varBoolean) return VA::Bool(v) ? -1 : 0;
  if (IsTextType(t)) {
    double d = 0;
    if (TryStrToFloat(TextOf(v), d)) return d;
  }
  CastError(t, to);
}

// Multiplies first, then rounds half to even: 1.23456 -> 12345.6 -> 12346, so the stored value has
// four decimals.
int64_t ScaleToCurrency(double d, TVarType from) {
  return RoundToInt64(d * CurrencyScale, from, varCurrency);
}

// Integers are scaled exactly, but only within ±(INT64_MAX / 10000), roughly 9.2e14; larger
// integers throw overflow. Every other kind goes through a double, then scaling and rounding.
int64_t ToCurrencyScaled(const Variant& v) {
  const TVarType t = VarType(v);
  if (t == varCurrency) return VA::Int(v);
  if (IsIntegerType(t)) {
    const int64_t i = VA::Int(v);
    const int64_t limit = std::numeric_limits<int64_t>::max() / CurrencyScale;
    if (i > limit || i < -limit) OverflowError(t, varCurrency);
    return i * CurrencyScale;
  }
  return ScaleToCurrency(ToDouble(v, varCurrency), t);
}

// Text is first matched against "True" and "False" case-insensitively, then parsed as a number
// where nonzero is true, so "0" is false and "yes" throws a cast error.
bool ToBool(const Variant& v) {
  const TVarType t = VarType(v);
  if (t == varEmpty) return false;
  if (IsIntegerType(t) || t == varCurrency) return VA::Int(v) != 0;
  if (IsRealType(t)) return VA::Real(v) != 0;
  if (t == varBoolean) return VA::Bool(v);
  if (IsTextType(t)) {
    const AnsiString s = TextOf(v);
    if (SameText(s, "True")) return true;
    if (SameText(s, "False")) return false;
    int64_t i = 0;
    if (TryStrToInt64(s, i)) return i != 0;
    double d = 0;
    if (TryStrToFloat(s, d)) return d != 0;
  }
  CastError(t, varBoolean);
}

// Currency as its exact decimal value, without trailing zeros.
std::string CurrencyDigits(int64_t scaled, char separator) {
  const bool negative = scaled < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : uint64_t(scaled);
  std::string text = std::to_string(magnitude / CurrencyScale);
  uint64_t fraction = magnitude % CurrencyScale;
  if (fraction != 0) {
    // The fraction is below 10000, so four digits plus the terminator fit in five bytes.
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(fraction));
    std::string f(digits);
    while (!f.empty() && f.back() == '0') f.pop_back();
    text += separator;
    text += f;
  }
  return negative ? "-" + text : text;
}

// A Single is shown with the digits that identify it, not the noise of its widening.
double SingleAsDouble(double stored) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(stored));
  double d = stored;
  if (ec == std::errc()) std::from_chars(buf, end, d);
  return d;
}

// Double uses FloatToStr, Currency uses the locale DecimalSeparator and Date uses DateTimeToStr.
// Null, dispatch and arrays reach CastError with String as the target.
AnsiString ToAnsi(const Variant& v) {
  const TVarType t = VarType(v);
  if (t == varEmpty) return AnsiString();
  if (t == varString) return VA::Ansi(v);
  if (t == varOleStr) return WideToAnsi(VA::Wide(v));
  if (IsIntegerType(t)) return std::to_string(VA::Int(v));
  if (t == varBoolean) return VA::Bool(v) ? "True" : "False";
  if (t == varDouble) return FloatToStr(VA::Real(v));
  if (t == varSingle) return FloatToStr(SingleAsDouble(VA::Real(v)));
  if (t == varCurrency) return CurrencyDigits(VA::Int(v), DecimalSeparator);
  if (t == varDate) return DateTimeToStr(VA::Real(v));
  CastError(t, varString);
}

// Null, dispatch and arrays are rejected here so the error names OleStr rather than String. Every
// other kind is rendered by ToAnsi and then widened.
WideString ToWide(const Variant& v) {
  const TVarType t = VarType(v);
  if (t == varOleStr) return VA::Wide(v);
  if (t == varNull) CastError(t, varOleStr);
  if (t == varDispatch || (t & varArray)) CastError(t, varOleStr);
  return AnsiToWide(ToAnsi(v));
}

TDateTime ToDateTime(const Variant& v) {
  const TVarType t = VarType(v);
  if (t == varDate) return VA::Real(v);
  if (IsTextType(t)) {
    TDateTime d = 0;
    if (TryStrToDateTime(TextOf(v), d)) return d;
    CastError(t, varDate);
  }
  return ToDouble(v, varDate);
}

// Throws when the value holds no array data, which covers every non-array kind.
TVarArrayData& ArrayData(const Variant& v) {
  TVarArrayData* data = VA::Array(v);
  if (!data) throw EVariantNotAnArrayError(SNotAnArray);
  return *data;
}

// Row-major: the last index varies fastest. With bounds [1..2, 0..2], indices (2,1) give rel 1
// then 1, so the offset is 0*2+1 = 1, then 1*3+1 = 4. The index count must equal the dimension
// count.
size_t ElementOffset(const TVarArrayData& data, std::span<const int> indices) {
  if (indices.size() != data.Bounds.size()) throw EVariantBadIndexError(SIndexOutOfBounds);
  size_t offset = 0;
  for (size_t d = 0; d < indices.size(); ++d) {
    const TVarArrayBound& b = data.Bounds[d];
    const int64_t rel = int64_t(indices[d]) - b.LowBound;
    if (rel < 0 || rel >= b.ElementCount) throw EVariantBadIndexError(SIndexOutOfBounds);
    offset = offset * size_t(b.ElementCount) + size_t(rel);
  }
  return offset;
}

// The element kinds VarArrayCreate accepts; varString and varNull are not among them.
bool IsArrayElementType(TVarType t) {
  return t == varVariant || IsIntegerType(t) || IsRealType(t) || t == varCurrency ||
         t == varOleStr || t == varDispatch || t == varBoolean;
}

// Converts Empty to the element kind, giving 0, False, an empty wide string, or a dispatch holding
// a null pointer.
Variant DefaultElement(TVarType elementType) {
  if (elementType == varVariant) return Variant();
  return VarAsType(Variant(), elementType);
}

// Dimensions are numbered from 1, so dim 1 selects Bounds[0].
const TVarArrayBound& BoundOf(const Variant& v, int dim) {
  const TVarArrayData& data = ArrayData(v);
  if (dim < 1 || dim > int(data.Bounds.size())) throw EVariantBadIndexError(SIndexOutOfBounds);
  return data.Bounds[size_t(dim - 1)];
}

// ---- Comparison -------------------------------------------------------------------

enum class TOrder { Less, Equal, Greater, Unequal };

// Uses only operator<; values that are neither less nor greater count as Equal.
template <class T>
TOrder OrderOf(const T& a, const T& b) {
  return a < b ? TOrder::Less : (b < a ? TOrder::Greater : TOrder::Equal);
}

bool IsNumberLike(TVarType t) {
  return IsIntegerType(t) || IsRealType(t) || t == varCurrency || t == varBoolean;
}

// Empty takes the other side's kind (0, '', False); Null equals only Null and counts as
// Empty when ordered.
TOrder CompareVariants(const Variant& a, const Variant& b, bool forEquality) {
  // The order of checks matters. Arrays are refused, Null is handled next, then dispatch, then
  // Empty takes the other side's kind, and the rest go from the most specific pairings to the
  // double fallback.
  const TVarType ta = VarType(a), tb = VarType(b);
  if ((ta & varArray) || (tb & varArray)) throw EVariantInvalidOpError(SInvalidOp);
  if (ta == varNull || tb == varNull) {
    // For equality Null matches only Null, so Null == 0 is false and Null != 0 is true.
    if (forEquality) return ta == tb ? TOrder::Equal : TOrder::Unequal;
    // For ordering, each Null is replaced by Empty and compared again, so Null < 5 behaves like 0
    // < 5.
    return CompareVariants(ta == varNull ? Variant() : a, tb == varNull ? Variant() : b, false);
  }
  // Dispatch values support equality only. Empty and a null dispatch both count as clear: two
  // clear values are equal and one clear value is unequal. A live dispatch against any other
  // non-empty kind throws, and two live dispatches compare by pointer identity.
  if (ta == varDispatch || tb == varDispatch) {
    if (!forEquality) throw EVariantInvalidOpError(SInvalidOp);
    const bool clearA = ta == varEmpty || IsClearDispatch(a);
    const bool clearB = tb == varEmpty || IsClearDispatch(b);
    if (clearA || clearB) return clearA && clearB ? TOrder::Equal : TOrder::Unequal;
    if (ta != tb) throw EVariantInvalidOpError(SInvalidOp);
    return VA::Dispatch(a) == VA::Dispatch(b) ? TOrder::Equal : TOrder::Unequal;
  }
  if (ta == varEmpty && tb == varEmpty) return TOrder::Equal;
  // At this point the other side is neither Null, dispatch nor array, so Empty converts cleanly:
  // Empty against 'abc' becomes '' against 'abc', and against 3 becomes 0 against 3.
  if (ta == varEmpty) return CompareVariants(VarAsType(a, tb), b, forEquality);
  if (tb == varEmpty) return CompareVariants(a, VarAsType(b, ta), forEquality);

  if (IsTextType(ta) && IsTextType(tb)) {
    // Two ANSI strings compare directly; any pairing that involves a wide string is widened on
    // both sides first.
    if (ta == varString && tb == varString) return OrderOf(VA::Ansi(a), VA::Ansi(b));
    return OrderOf(ToWide(a), ToWide(b));
  }
  if (ta == varBoolean && tb == varBoolean) return OrderOf(VA::Bool(a), VA::Bool(b));
  // The text side is read with ToBool, so 'true' equals True; the order is that of bool, where
  // False < True.
  if (ta == varBoolean && IsTextType(tb)) return OrderOf(VA::Bool(a), ToBool(b));
  if (IsTextType(ta) && tb == varBoolean) return OrderOf(ToBool(a), VA::Bool(b));
  // The text side is parsed as a date, so a string that does not parse throws instead of comparing
  // unequal.
  if (ta == varDate && IsTextType(tb)) return OrderOf(VA::Real(a), ToDateTime(b));
  if (IsTextType(ta) && tb == varDate) return OrderOf(ToDateTime(a), VA::Real(b));

  const bool exactA = IsIntegerType(ta) || ta == varBoolean;
  const bool exactB = IsIntegerType(tb) || tb == varBoolean;
  // Integers and booleans compare exactly as int64, with True as -1, so True < 0 holds.
  if (exactA && exactB) return OrderOf(ToInt64(a, varInt64), ToInt64(b, varInt64));
  // Currency paired with an integer or boolean compares as scaled int64 to avoid double rounding;
  // a very large integer throws overflow here.
  if ((exactA || ta == varCurrency) && (exactB || tb == varCurrency))
    return OrderOf(ToCurrencyScaled(a), ToCurrencyScaled(b));
  if ((IsNumberLike(ta) || IsTextType(ta)) && (IsNumberLike(tb) || IsTextType(tb))) {
    const double da = ToDouble(a, varDouble), db = ToDouble(b, varDouble);
    if (std::isnan(da) || std::isnan(db)) return TOrder::Unequal;
    return OrderOf(da, db);
  }
  // Any other pairing of kinds has no defined comparison.
  throw EVariantInvalidOpError(SInvalidOp);
}

// Ordering always uses the non-equality mode, so Null orders as Empty and any dispatch operand
// throws.
bool Ordered(const Variant& a, const Variant& b, bool (*accept)(TOrder)) {
  return accept(CompareVariants(a, b, false));
}

// ---- Literal form -----------------------------------------------------------------

void AppendText(std::string& out, std::u16string_view text) {
  if (text.empty()) {
    out += "''";
    return;
  }
  bool quoted = false;
  std::u16string run;
  auto flush = [&] {
    // Each quoted run is converted to UTF-8 as a whole.
    if (!run.empty()) out += WideToAnsi(run, CP_UTF8);
    run.clear();
  };
  // Works on UTF-16 code units; the units of a surrogate pair are never below 32, so they stay
  // together in one run.
  for (const char16_t c : text) {
    if (c < 32) {
      flush();
      if (quoted) out += '\'';
      quoted = false;
      out += '#';
      out += std::to_string(unsigned(c));
    } else {
      if (!quoted) out += '\'';
      quoted = true;
      run += c;
      if (c == u'\'') run += c;
    }
  }
  flush();
  if (quoted) out += '\'';
}

// Writes the shortest text that round-trips the double; if to_chars fails, nothing is appended.
void AppendFloat(std::string& out, double d) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  out.append(buf, ec == std::errc() ? end : buf);
}

void AppendDate(std::string& out, TDateTime value) {
  // Non-finite values and values beyond a billion days are written as the raw number, for example
  // Date(1e+20).
  if (!std::isfinite(value) || std::fabs(value) > 1e9) {
    out += "Date(";
    AppendFloat(out, value);
    out += ')';
    return;
  }
  // Delphi's decoding: milliseconds rounded, the fraction counted from midnight even
  // before 1899-12-30.
  constexpr int64_t msPerDay = 86400000;
  // Rounds to whole milliseconds first. For -1.25, total is -108000000, ms is 21600000 (06:00) and
  // days is -1 by truncation, giving 1899-12-29 06:00.
  const int64_t total = static_cast<int64_t>(std::llround(value * msPerDay));
  const int64_t ms = (total < 0 ? -total : total) % msPerDay;
  const int64_t days = total / msPerDay;
  // Civil date from a day count (1970-01-01 based; 1899-12-30 is day -25569).
  const int64_t z = days - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char buf[64];
  // Produces Date(YYYY-MM-DD hh:mm:ss.zzz), with hours, minutes, seconds and milliseconds split
  // out of the day's ms.
  std::snprintf(buf, sizeof buf, "Date(%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld)",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  out += buf;
}

void AppendLiteral(std::string& out, const Variant& v);

// Walks the dimensions recursively and writes the flat elements in storage order through the
// shared counter next. Inner dimensions are wrapped in parentheses, so a 2x2 array prints as (a,
// b), (c, d).
void AppendArrayLevel(std::string& out, const TVarArrayData& data, size_t dim, size_t& next) {
  const int count = data.Bounds[dim].ElementCount;
  const bool last = dim + 1 == data.Bounds.size();
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ", ";
    if (last) {
      AppendLiteral(out, data.Elements[next++]);
    } else {
      out += '(';
      AppendArrayLevel(out, data, dim + 1, next);
      out += ')';
    }
  }
}

// Writes the bounds, then the elements, as in [0..1, 1..2: (1, 2), (3, 4)]. The high bound is
// computed in 64 bits, so an empty dimension with low bound 0 prints as 0..-1.
void AppendArray(std::string& out, const TVarArrayData& data) {
  out += '[';
  for (size_t d = 0; d < data.Bounds.size(); ++d) {
    if (d > 0) out += ", ";
    const TVarArrayBound& b = data.Bounds[d];
    out += std::to_string(b.LowBound) + ".." +
           std::to_string(int64_t(b.LowBound) + b.ElementCount - 1);
  }
  out += ':';
  // When the first dimension is empty there are no elements, and the output ends as "...:]".
  if (data.Bounds.empty() || data.Bounds[0].ElementCount > 0) {
    out += ' ';
    size_t next = 0;
    AppendArrayLevel(out, data, 0, next);
  }
  out += ']';
}

// Wide strings get a W prefix, ANSI strings go through the same quoting after widening, and
// Currency always uses '.' no matter what the locale separator is. Unknown kinds print their type
// name.
void AppendLiteral(std::string& out, const Variant& v) {
  const TVarType t = VarType(v);
  if (t & varArray) return AppendArray(out, ArrayData(v));
  if (t == varEmpty) out += "Unassigned";
  else if (t == varNull) out += "Null";
  else if (t == varBoolean) out += VA::Bool(v) ? "True" : "False";
  else if (IsIntegerType(t)) out += std::to_string(VA::Int(v));
  else if (t == varCurrency) out += CurrencyDigits(VA::Int(v), '.');
  else if (t == varSingle) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(VA::Real(v)));
    out.append(buf, ec == std::errc() ? end : buf);
  } else if (t == varDouble) AppendFloat(out, VA::Real(v));
  else if (t == varDate) AppendDate(out, VA::Real(v));
  else if (t == varString) AppendText(out, AnsiToWide(VA::Ansi(v)));
  else if (t == varOleStr) {
    out += 'W';
    AppendText(out, VA::Wide(v));
  } else if (t == varDispatch) out += "Dispatch";
  else out += VarTypeAsText(t);
}

}  // namespace

// ---- Variant --------------------------------------------------------------------------

Variant::Variant(const Variant& other) = default;

// The source is left Empty with default storage.
Variant::Variant(Variant&& other) noexcept
    : FVType(std::exchange(other.FVType, varEmpty)),
      FValue(std::exchange(other.FValue, TStorage())) {}

// Builds a full copy before touching this value, so a throwing copy leaves it unchanged. The move
// assignment then handles a source that lives inside this value.
Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    // The source may live inside this value (an element of this array): detach it first.
    TStorage value = std::exchange(other.FValue, TStorage());
    const TVarType type = std::exchange(other.FVType, varEmpty);
    // The old storage ends up in value and is destroyed only after this object already holds the
    // new content.
    std::swap(FValue, value);
    FVType = type;
  }
  return *this;
}

Variant::~Variant() = default;

Variant::Variant(bool v) : FVType(varBoolean), FValue(std::in_place_type<bool>, v) {}
// A single char becomes a one-character ANSI string, not a number.
Variant::Variant(char v) : FVType(varString), FValue(std::in_place_type<AnsiString>, 1, v) {}
Variant::Variant(signed char v) : FVType(varShortInt), FValue(std::in_place_type<int64_t>, v) {}
Variant::Variant(unsigned char v) : FVType(varByte), FValue(std::in_place_type<int64_t>, v) {}
Variant::Variant(short v) : FVType(varSmallint), FValue(std::in_place_type<int64_t>, v) {}
Variant::Variant(unsigned short v) : FVType(varWord), FValue(std::in_place_type<int64_t>, v) {}
Variant::Variant(int v) : FVType(varInteger), FValue(std::in_place_type<int64_t>, v) {}
Variant::Variant(unsigned int v) : FVType(varLongWord), FValue(std::in_place_type<int64_t>, v) {}
// Both long and long long are stored as Int64.
Variant::Variant(long v) : FVType(varInt64), FValue(std::in_place_type<int64_t>, v) {}
Variant::Variant(long long v) : FVType(varInt64), FValue(std::in_place_type<int64_t>, v) {}
Variant::Variant(unsigned long v) : Variant(static_cast<unsigned long long>(v)) {}
// Values above INT64_MAX throw overflow, with Int64 named on both sides of the message.
Variant::Variant(unsigned long long v) : FVType(varInt64) {
  if (v > uint64_t(std::numeric_limits<int64_t>::max())) OverflowError(varInt64, varInt64);
  FValue.emplace<int64_t>(static_cast<int64_t>(v));
}
// The float is widened into double storage; SingleAsDouble later recovers its short decimal form
// for display.
Variant::Variant(float v) : FVType(varSingle), FValue(std::in_place_type<double>, v) {}
Variant::Variant(double v) : FVType(varDouble), FValue(std::in_place_type<double>, v) {}
// A null pointer gives an empty string rather than failing.
Variant::Variant(const char* v)
    : FVType(varString), FValue(std::in_place_type<AnsiString>, v ? v : "") {}
Variant::Variant(char* v) : Variant(static_cast<const char*>(v)) {}
Variant::Variant(const AnsiString& v) : FVType(varString), FValue(std::in_place_type<AnsiString>, v) {}
Variant::Variant(AnsiString&& v)
    : FVType(varString), FValue(std::in_place_type<AnsiString>, std::move(v)) {}
Variant::Variant(const char16_t* v)
    : FVType(varOleStr), FValue(std::in_place_type<WideString>, v ? v : u"") {}
Variant::Variant(char16_t* v) : Variant(static_cast<const char16_t*>(v)) {}
Variant::Variant(const WideString& v) : FVType(varOleStr), FValue(std::in_place_type<WideString>, v) {}
Variant::Variant(WideString&& v)
    : FVType(varOleStr), FValue(std::in_place_type<WideString>, std::move(v)) {}
Variant::Variant(std::shared_ptr<IAutomationObject> v)
    : FVType(varDispatch),
      FValue(std::in_place_type<std::shared_ptr<IAutomationObject>>, std::move(v)) {}

// Converts through int64 and then checks the 32-bit range, so "3000000000" throws overflow naming
// this value's kind.
int Variant::AsInteger() const {
  return static_cast<int>(CheckRange(ToInt64(*this, varInteger), std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max(), FVType, varInteger));
}

int64_t Variant::AsInt64() const { return ToInt64(*this, varInt64); }

double Variant::AsDouble() const { return ToDouble(*this, varDouble); }

// Returns the scaled value as a double, so a stored 12345 gives 1.2345.
double Variant::AsCurrency() const {
  return static_cast<double>(ToCurrencyScaled(*this)) / CurrencyScale;
}

bool Variant::AsBoolean() const { return ToBool(*this); }

AnsiString Variant::AsString() const { return ToAnsi(*this); }

WideString Variant::AsWideString() const { return ToWide(*this); }

TDateTime Variant::AsDateTime() const { return ToDateTime(*this); }

// Empty and a null dispatch both throw here, unlike the comparison code, which accepts them as
// clear.
std::shared_ptr<IAutomationObject> Variant::AsDispatch() const {
  if (FVType != varDispatch || !VA::Dispatch(*this))
    throw EOleError("Variant does not reference an automation object");
  return VA::Dispatch(*this);
}

Variant Variant::GetElement(std::initializer_list<int> indices) const {
  return GetElement(std::span<const int>(indices.begin(), indices.size()));
}

// Returns a copy of the element; the index rules are those of ElementOffset.
Variant Variant::GetElement(std::span<const int> indices) const {
  const TVarArrayData& data = ArrayData(*this);
  return data.Elements[ElementOffset(data, indices)];
}

void Variant::PutElement(std::initializer_list<int> indices, const Variant& value) {
  PutElement(std::span<const int>(indices.begin(), indices.size()), value);
}

// Converts the value to the element kind before storing, so putting "12" into an Integer array
// stores 12. A failed conversion throws before the array changes, and Variant arrays store the
// value as is.
void Variant::PutElement(std::span<const int> indices, const Variant& value) {
  TVarArrayData& data = ArrayData(*this);
  Variant stored = data.ElementType == varVariant ? value : VarAsType(value, data.ElementType);
  data.Elements[ElementOffset(data, indices)] = std::move(stored);
}

// Passes a single index, so an array with more than one dimension throws BadIndex. The returned
// reference is the stored element itself.
Variant& Variant::operator[](int index) {
  TVarArrayData& data = ArrayData(*this);
  const int indices[] = {index};
  return data.Elements[ElementOffset(data, indices)];
}

const Variant& Variant::operator[](int index) const {
  const TVarArrayData& data = ArrayData(*this);
  const int indices[] = {index};
  return data.Elements[ElementOffset(data, indices)];
}

// Uses equality mode, so Null == Null is true and dispatch values compare by identity.
bool operator==(const Variant& a, const Variant& b) {
  return CompareVariants(a, b, true) == TOrder::Equal;
}
// The exact negation of ==, so a NaN comparison makes != true.
bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
// Unequal satisfies none of the ordering predicates, so every ordering of a NaN is false.
bool operator<(const Variant& a, const Variant& b) {
  return Ordered(a, b, [](TOrder o) { return o == TOrder::Less; });
}
bool operator<=(const Variant& a, const Variant& b) {
  return Ordered(a, b, [](TOrder o) { return o == TOrder::Less || o == TOrder::Equal; });
}
bool operator>(const Variant& a, const Variant& b) {
  return Ordered(a, b, [](TOrder o) { return o == TOrder::Greater; });
}
bool operator>=(const Variant& a, const Variant& b) {
  return Ordered(a, b, [](TOrder o) { return o == TOrder::Greater || o == TOrder::Equal; });
}

// A default box starts with an empty, owned array.
Variant::TArrayBox::TArrayBox() : Data(std::make_unique<TVarArrayData>()) {}
Variant::TArrayBox::TArrayBox(std::unique_ptr<TVarArrayData> data) : Data(std::move(data)) {}
// Copies the whole array data, so copying a Variant that holds an array copies its elements.
Variant::TArrayBox::TArrayBox(const TArrayBox& other)
    : Data(other.Data ? std::make_unique<TVarArrayData>(*other.Data) : nullptr) {}
Variant::TArrayBox::TArrayBox(TArrayBox&&) noexcept = default;
// Copies first and then takes the copy's data, so a throwing copy leaves Data as it was.
Variant::TArrayBox& Variant::TArrayBox::operator=(const TArrayBox& other) {
  TArrayBox copy(other);
  Data = std::move(copy.Data);
  return *this;
}
Variant::TArrayBox& Variant::TArrayBox::operator=(TArrayBox&&) noexcept = default;
Variant::TArrayBox::~TArrayBox() = default;

// ---- Construction ---------------------------------------------------------------------

Variant Unassigned() { return Variant(); }

// Null carries no payload, only its kind.
Variant Null() { return VA::Make(varNull, std::monostate()); }

Variant VarFromDateTime(TDateTime value) { return VA::Make(varDate, value); }

// Rounds half to even to four decimals through ScaleToCurrency; values outside the int64 range
// throw overflow.
Variant VarFromCurrency(double value) {
  return VA::Make(varCurrency, ScaleToCurrency(value, varDouble));
}

Variant VarArrayCreate(std::initializer_list<int> bounds, TVarType elementType) {
  return VarArrayCreate(std::span<const int>(bounds.begin(), bounds.size()), elementType);
}

// Bounds come in (low, high) pairs, one pair per dimension, and high = low - 1 gives an empty
// dimension. For example, {1,3, 0,1} makes a 3x2 array of 6 elements. The element count and the
// running total are both checked against MaxArrayElements after each multiply.
Variant VarArrayCreate(std::span<const int> bounds, TVarType elementType) {
  if (bounds.empty() || bounds.size() % 2 != 0 || !IsArrayElementType(elementType))
    throw EVariantArrayCreateError(SArrayCreate);
  auto data = std::make_unique<TVarArrayData>();
  data->ElementType = elementType;
  int64_t total = 1;
  for (size_t i = 0; i < bounds.size(); i += 2) {
    const int64_t count = int64_t(bounds[i + 1]) - bounds[i] + 1;
    if (count < 0 || count > MaxArrayElements) throw EVariantArrayCreateError(SArrayCreate);
    total *= count;
    if (total > MaxArrayElements) throw EVariantArrayCreateError(SArrayCreate);
    data->Bounds.push_back({bounds[i], static_cast<int>(count)});
  }
  // Every element starts as the default of the element kind, for example 0 for an Integer array.
  data->Elements.assign(size_t(total), DefaultElement(elementType));
  // The stored kind is the array flag combined with the element kind.
  return VA::Make(TVarType(varArray | elementType), Variant::TArrayBox(std::move(data)));
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  return VarArrayOf(std::span<const Variant>(values.begin(), values.size()));
}

// Makes a one-dimension Variant array with bounds 0..n-1 and copies the values unchanged.
Variant VarArrayOf(std::span<const Variant> values) {
  if (values.size() > size_t(MaxArrayElements)) throw EVariantArrayCreateError(SArrayCreate);
  auto data = std::make_unique<TVarArrayData>();
  data->Bounds.push_back({0, static_cast<int>(values.size())});
  data->Elements.assign(values.begin(), values.end());
  return VA::Make(TVarType(varArray | varVariant), Variant::TArrayBox(std::move(data)));
}

// ---- Inspection -----------------------------------------------------------------------

TVarType VarType(const Variant& v) { return v.VType(); }

bool VarIsType(const Variant& v, TVarType type) { return VarType(v) == type; }

bool VarIsEmpty(const Variant& v) { return VarType(v) == varEmpty; }

bool VarIsNull(const Variant& v) { return VarType(v) == varNull; }

// Empty or a dispatch holding a null pointer.
bool VarIsClear(const Variant& v) { return VarIsEmpty(v) || IsClearDispatch(v); }

bool VarIsArray(const Variant& v) { return (VarType(v) & varArray) != 0; }

bool VarIsStr(const Variant& v) { return IsTextType(VarType(v)); }

bool VarIsOrdinal(const Variant& v) {
  return IsIntegerType(VarType(v)) || VarType(v) == varBoolean;
}

// Currency counts as float here, while Date does not.
bool VarIsFloat(const Variant& v) {
  const TVarType t = VarType(v);
  return t == varSingle || t == varDouble || t == varCurrency;
}

bool VarIsNumeric(const Variant& v) { return VarIsOrdinal(v) || VarIsFloat(v); }

// Only the masked base kind is named. An unknown code prints as $ plus at least four hex digits,
// and the array flag adds an "Array " prefix.
AnsiString VarTypeAsText(TVarType type) {
  const char* name = nullptr;
  switch (type & varTypeMask) {
    case varEmpty: name = "Empty"; break;
    case varNull: name = "Null"; break;
    case varSmallint: name = "Smallint"; break;
    case varInteger: name = "Integer"; break;
    case varSingle: name = "Single"; break;
    case varDouble: name = "Double"; break;
    case varCurrency: name = "Currency"; break;
    case varDate: name = "Date"; break;
    case varOleStr: name = "OleStr"; break;
    case varDispatch: name = "Dispatch"; break;
    case varBoolean: name = "Boolean"; break;
    case varVariant: name = "Variant"; break;
    case varShortInt: name = "ShortInt"; break;
    case varByte: name = "Byte"; break;
    case varWord: name = "Word"; break;
    case varLongWord: name = "LongWord"; break;
    case varInt64: name = "Int64"; break;
    case varString: name = "String"; break;
    default: break;
  }
  AnsiString text;
  if (name) {
    text = name;
  } else {
    char buf[8];
    std::snprintf(buf, sizeof buf, "$%.4X", unsigned(type & varTypeMask));
    text = buf;
  }
  return (type & varArray) ? "Array " + text : text;
}

// ---- Arrays ---------------------------------------------------------------------------

int VarArrayDimCount(const Variant& v) {
  // Returns 0 for non-arrays instead of throwing.
  const TVarArrayData* data = VA::Array(v);
  return data ? int(data->Bounds.size()) : 0;
}

int VarArrayLowBound(const Variant& v, int dim) { return BoundOf(v, dim).LowBound; }

// Computed in 64 bits, so an empty dimension with low bound 1 reports a high bound of 0.
int VarArrayHighBound(const Variant& v, int dim) {
  const TVarArrayBound& b = BoundOf(v, dim);
  return static_cast<int>(int64_t(b.LowBound) + b.ElementCount - 1);
}

// Only the last dimension is resized. Each outer row keeps its first min(old, new) elements, moved
// into the new stride, and any new slots get the element default. For a 2x3 array redimmed to
// count 5, each row keeps 3 elements and gains 2 defaults.
void VarArrayRedim(Variant& v, int newHighBound) {
  TVarArrayData& data = ArrayData(v);
  TVarArrayBound& lastBound = data.Bounds.back();
  const int64_t newCount = int64_t(newHighBound) - lastBound.LowBound + 1;
  if (newCount < 0 || newCount > MaxArrayElements) throw EVariantArrayCreateError(SArrayCreate);
  const size_t oldCount = size_t(lastBound.ElementCount);
  size_t outerCount = 1;
  for (size_t d = 0; d + 1 < data.Bounds.size(); ++d) outerCount *= size_t(data.Bounds[d].ElementCount);
  // The total is checked before the new vector is allocated.
  if (int64_t(outerCount) * newCount > MaxArrayElements) throw EVariantArrayCreateError(SArrayCreate);
  std::vector<Variant> elements(outerCount * size_t(newCount), DefaultElement(data.ElementType));
  const size_t kept = std::min(oldCount, size_t(newCount));
  for (size_t r = 0; r < outerCount; ++r)
    for (size_t c = 0; c < kept; ++c)
      elements[r * size_t(newCount) + c] = std::move(data.Elements[r * oldCount + c]);
  data.Elements = std::move(elements);
  lastBound.ElementCount = static_cast<int>(newCount);
}

Variant VarArrayGet(const Variant& v, std::initializer_list<int> indices) {
  return v.GetElement(indices);
}

void VarArrayPut(Variant& v, const Variant& value, std::initializer_list<int> indices) {
  v.PutElement(indices, value);
}

// ---- Conversion -----------------------------------------------------------------------

AnsiString VarToStr(const Variant& v) { return VarIsNull(v) ? AnsiString() : ToAnsi(v); }

WideString VarToWideStr(const Variant& v) { return VarIsNull(v) ? WideString() : ToWide(v); }

TDateTime VarToDateTime(const Variant& v) { return ToDateTime(v); }

// Returns a copy when the kind already matches, refuses any array on either side, and range-checks
// integer targets: 300 to Byte overflows, and "2.5" to Integer gives 2.
Variant VarAsType(const Variant& v, TVarType type) {
  const TVarType from = VarType(v);
  if (from == type) return v;
  if ((from & varArray) || (type & varArray)) CastError(from, type);
  switch (type) {
    case varEmpty: return Variant();
    case varNull: return Null();
    case varSmallint:
      return VA::Make(type, CheckRange(ToInt64(v, type), INT16_MIN, INT16_MAX, from, type));
    case varInteger:
      return VA::Make(type, CheckRange(ToInt64(v, type), INT32_MIN, INT32_MAX, from, type));
    case varShortInt:
      return VA::Make(type, CheckRange(ToInt64(v, type), INT8_MIN, INT8_MAX, from, type));
    case varByte: return VA::Make(type, CheckRange(ToInt64(v, type), 0, UINT8_MAX, from, type));
    case varWord: return VA::Make(type, CheckRange(ToInt64(v, type), 0, UINT16_MAX, from, type));
    case varLongWord:
      return VA::Make(type, CheckRange(ToInt64(v, type), 0, UINT32_MAX, from, type));
    case varInt64: return VA::Make(type, ToInt64(v, type));
    case varSingle: {
      const double d = ToDouble(v, type);
      // Only finite values beyond float range overflow; infinities and NaN pass through.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        OverflowError(from, type);
      // The stored value is rounded to float precision.
      return VA::Make(type, double(static_cast<float>(d)));
    }
    case varDouble: return VA::Make(type, ToDouble(v, type));
    case varCurrency: return VA::Make(type, ToCurrencyScaled(v));
    case varDate: return VA::Make(type, ToDateTime(v));
    case varBoolean: return VA::Make(type, ToBool(v));
    case varString:
      if (from == varNull) CastError(from, type);
      return VA::Make(type, ToAnsi(v));
    case varOleStr: return VA::Make(type, ToWide(v));
    case varDispatch:
      // Empty becomes a dispatch holding a null pointer; every other source kind fails.
      if (from == varEmpty) return Variant(std::shared_ptr<IAutomationObject>());
      // CastError does not return, so control never falls into the varVariant case.
      CastError(from, type);
    case varVariant: return v;
    // Any target code not listed here, including unknown codes.
    default: throw EVariantBadVarTypeError(SBadVarType);
  }
}

// Renders the value as text through AppendLiteral and returns it.
std::string VarToLiteral(const Variant& v) {
  std::string out;
  AppendLiteral(out, v);
  return out;
}

// ---- Format ---------------------------------------------------------------------------

AnsiString Format(const AnsiString& format, std::span<const Variant> args) {
  // Maps each variant to a TVarRec for the global Format. Empty and Null become empty strings.
  // LongWord and Int64 pass as long long because they can exceed int, while the smaller integer
  // kinds pass as int. Currency passes as a double, and dispatch and array values pass as raw
  // pointers.
  std::vector<TVarRec> recs;
  recs.reserve(args.size());
  for (const Variant& v : args) {
    const TVarType t = VarType(v);
    if (t == varEmpty || t == varNull) recs.emplace_back(AnsiString());
    else if (t == varLongWord || t == varInt64) recs.emplace_back(static_cast<long long>(VA::Int(v)));
    else if (IsIntegerType(t)) recs.emplace_back(static_cast<int>(VA::Int(v)));
    else if (t == varBoolean) recs.emplace_back(VA::Bool(v));
    else if (t == varCurrency) recs.emplace_back(ToDouble(v, varDouble));
    else if (t == varSingle) recs.emplace_back(SingleAsDouble(VA::Real(v)));
    else if (IsRealType(t)) recs.emplace_back(VA::Real(v));
    else if (t == varString) recs.emplace_back(VA::Ansi(v));
    else if (t == varOleStr) recs.emplace_back(VA::Wide(v));
    else if (t == varDispatch) recs.emplace_back(static_cast<const void*>(VA::Dispatch(v).get()));
    else recs.emplace_back(static_cast<const void*>(VA::Array(v)));
  }
  // Calls the global TVarRec overload, not this function.
  return ::Format(format, recs.data(), recs.size());
}

AnsiString Format(const AnsiString& format, const std::vector<Variant>& args) {
  return Format(format, std::span<const Variant>(args));
}
