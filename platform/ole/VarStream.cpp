/*
 * Encodes variants into a tag-and-payload byte stream and decodes them back under size and depth
 * limits. TWriter appends to a caller's vector and recurses through Value, so array elements go
 * out as whole values. TReader walks a pointer range, checks every read against End, and raises
 * EVarStreamError naming the byte offset. TVarReader keeps only begin, position, end and depth
 * between calls: each call builds a fresh TReader at that position and copies the position back
 * afterwards. VarWriteBytes rolls the output back on failure, and VarFromBytes requires that
 * nothing is left after the one value.
 */
#include "platform/ole/VarStream.h"

#include "platform/ole/VariantsInternal.h"

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

const char* EVarStreamError::ClassName() const { return "EVarStreamError"; }

namespace {

using VA = TVariantAccess;

// varString is written under this one-byte tag instead of its own type code, and the reader maps
// it back to varString.
constexpr uint8_t TagString = 0x40;
// The high bit marks an array; the low bits hold its dimension count, so a one-dimensional array's
// tag is $81.
constexpr uint8_t TagArray = 0x80;

// Small magnitudes of either sign stay small: 0→0, -1→1, 1→2, -2→3; UnZigZag reverses it, e.g.
// 3→-2.
uint64_t ZigZag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
int64_t UnZigZag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }

// The element types an array may declare; the reader refuses any other, so Empty, Null and String
// arrays cannot be decoded.
bool IsArrayElementTag(uint8_t t) {
  switch (t) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varDate: case varOleStr: case varBoolean: case varVariant: case varShortInt:
    case varByte: case varWord: case varLongWord: case varInt64:
      return true;
    default:
      return false;
  }
}

// ---- Writing ----------------------------------------------------------------------------

class TWriter {
public:
  explicit TWriter(TVarBytes& out) : Out(out) {}

  void Value(const Variant& v) {
    const TVarType t = VarType(v);
    // The array flag is tested before the switch because it is combined with the element type in
    // t.
    if (t & varArray) return Array(*VA::Array(v));
    switch (t) {
      case varEmpty: case varNull:
        Byte(uint8_t(t));
        return;
      case varBoolean:
        Byte(uint8_t(t));
        Byte(VA::Bool(v) ? 1 : 0);
        return;
      case varSmallint: case varInteger: case varShortInt: case varInt64: case varCurrency:
        Byte(uint8_t(t));
        // Currency takes the same signed path as the integers, as its stored integer.
        VarUInt(ZigZag(VA::Int(v)));
        return;
      case varByte: case varWord: case varLongWord:
        Byte(uint8_t(t));
        // Unsigned kinds skip zigzag because they are never negative.
        VarUInt(uint64_t(VA::Int(v)));
        return;
      case varSingle: {
        Byte(uint8_t(t));
        // Single is narrowed to float and its bit pattern written low byte first.
        const float f = static_cast<float>(VA::Real(v));
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Fixed(bits, 4);
        return;
      }
      case varDouble: case varDate: {
        Byte(uint8_t(t));
        const double d = VA::Real(v);
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Fixed(bits, 8);
        return;
      }
      case varOleStr: {
        const WideString& w = VA::Wide(v);
        Byte(uint8_t(t));
        // The count is in UTF-16 units and the payload is twice that; on big-endian hosts each
        // unit is split low byte first, so the stream is little-endian either way.
        VarUInt(w.size());
        const size_t at = Out.size();
        Out.resize(at + 2 * w.size());
        uint8_t* p = Out.data() + at;
        if constexpr (std::endian::native == std::endian::little) {
          if (!w.empty()) std::memcpy(p, w.data(), 2 * w.size());
        } else {
          for (const char16_t c : w) {
            *p++ = uint8_t(c & 0xFF);
            *p++ = uint8_t(c >> 8);
          }
        }
        return;
      }
      case varString: {
        const AnsiString& s = VA::Ansi(v);
        Byte(TagString);
        VarUInt(s.size());
        Out.insert(Out.end(), s.begin(), s.end());
        return;
      }
      case varDispatch:
        // Automation objects are refused rather than encoded.
        throw EVarStreamError("An automation object cannot be sent or stored as data");
      default:
        throw EVarStreamError("A variant of type " + VarTypeAsText(t) + " cannot be encoded");
    }
  }

private:
  void Array(const TVarArrayData& data) {
    Byte(uint8_t(TagArray | data.Bounds.size()));
    Byte(uint8_t(data.ElementType));
    for (const TVarArrayBound& b : data.Bounds) {
      // Per dimension the low bound is zigzag-encoded and the count is plain; the elements follow
      // in stored order, each with its own tag.
      VarUInt(ZigZag(b.LowBound));
      VarUInt(uint64_t(b.ElementCount));
    }
    for (const Variant& e : data.Elements) Value(e);
  }
  void Byte(uint8_t b) { Out.push_back(b); }
  // Seven bits per byte, low group first, with the high bit set on every byte but the last; 300
  // becomes $AC $02.
  void VarUInt(uint64_t v) {
    uint8_t buf[10];
    size_t n = 0;
    while (v >= 0x80) {
      buf[n++] = uint8_t(v | 0x80);
      v >>= 7;
    }
    buf[n++] = uint8_t(v);
    Out.insert(Out.end(), buf, buf + n);
  }
  // Writes the low `bytes` bytes of bits, least significant first.
  void Fixed(uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i) Out.push_back(uint8_t(bits >> (8 * i)));
  }

  TVarBytes& Out;
};

// ---- Reading ----------------------------------------------------------------------------

class TReader {
public:
  // Begin serves only to turn the position into an offset for error messages.
  TReader(const uint8_t* begin, const uint8_t* pos, const uint8_t* end, int maxDepth)
      : Begin(begin), P(pos), End(end), MaxDepth(maxDepth) {}

  const uint8_t* Pos() const { return P; }

  // The header of a zero-based one-dimensional array of variants whose elements follow.
  size_t ListHeader(int depth) {
    const uint8_t tag = Byte();
    // Byte() is called a second time only when the tag matched, so back is 2 then and 1 otherwise,
    // pointing the error at the tag.
    if (tag != (TagArray | 1) || Byte() != varVariant) Fail("a list was expected", tag == (TagArray | 1) ? 2 : 1);
    if (depth + 1 > MaxDepth) Fail("arrays nested deeper than " + std::to_string(MaxDepth), 2);
    // A list must start at 0; zigzag 0 is the single byte $00 that VarWriteListHeader writes.
    if (UnZigZag(VarUInt()) != 0) Fail("a list starts at 0");
    const uint64_t count = VarUInt();
    // Each element needs at least one byte, so a count above the bytes left is refused before the
    // caller allocates anything.
    if (count > uint64_t(VarArrayMaxElements) || count > Left())
      Fail("a list of " + std::to_string(count) + " elements in " + std::to_string(Left()) + " bytes");
    return size_t(count);
  }

  Variant Value(int depth) {
    Variant v;
    Into(v, depth);
    return v;
  }

  // Decodes straight into its place, an array element most often.
  void Into(Variant& v, int depth) {
    const uint8_t tag = Byte();
    if (tag & TagArray) return Array(v, tag, depth);
    switch (tag) {
      // Empty has no payload; v is left as it is.
      case varEmpty: return;
      case varNull: VA::Set<std::monostate>(v, varNull); return;
      case varBoolean: {
        const uint8_t b = Byte();
        // Only 0 and 1 are accepted, so each Boolean has one encoding.
        if (b > 1) Fail("a Boolean must be 0 or 1");
        VA::Set<bool>(v, varBoolean, b == 1);
        return;
      }
      // Narrow kinds are range-checked so they cannot carry a value their type cannot hold; Int64
      // and Currency take the full range.
      case varSmallint: VA::Set<int64_t>(v, varSmallint, Signed(INT16_MIN, INT16_MAX)); return;
      case varInteger: VA::Set<int64_t>(v, varInteger, Signed(INT32_MIN, INT32_MAX)); return;
      case varShortInt: VA::Set<int64_t>(v, varShortInt, Signed(INT8_MIN, INT8_MAX)); return;
      case varInt64: VA::Set<int64_t>(v, varInt64, UnZigZag(VarUInt())); return;
      case varCurrency: VA::Set<int64_t>(v, varCurrency, UnZigZag(VarUInt())); return;
      case varByte: VA::Set<int64_t>(v, varByte, Unsigned(UINT8_MAX)); return;
      case varWord: VA::Set<int64_t>(v, varWord, Unsigned(UINT16_MAX)); return;
      case varLongWord: VA::Set<int64_t>(v, varLongWord, Unsigned(UINT32_MAX)); return;
      case varSingle: {
        const uint32_t bits = uint32_t(Fixed(4));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        VA::Set<double>(v, varSingle, double(f));
        return;
      }
      case varDouble: case varDate: {
        const uint64_t bits = Fixed(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        VA::Set<double>(v, TVarType(tag), d);
        return;
      }
      case varOleStr: {
        // Count(2) ensures 2*count bytes remain before the string is allocated.
        const size_t count = Count(2);
        WideString& w = VA::Set<WideString>(v, varOleStr, count, u'\0');
        if constexpr (std::endian::native == std::endian::little) {
          if (count) std::memcpy(w.data(), P, 2 * count);
          P += 2 * count;
        } else {
          for (char16_t& c : w) {
            c = char16_t(P[0] | (P[1] << 8));
            P += 2;
          }
        }
        return;
      }
      case TagString: {
        const size_t count = Count(1);
        VA::Set<AnsiString>(v, varString, reinterpret_cast<const char*>(P), count);
        P += count;
        return;
      }
      default:
        Fail("unknown type tag " + std::to_string(tag), 1);
    }
  }

  size_t Left() const { return size_t(End - P); }
  // back steps over bytes already consumed: a tag read at offset 10 leaves P at 11, and back 1
  // reports 10.
  [[noreturn]] void Fail(const std::string& what, size_t back = 0) const {
    throw EVarStreamError("Damaged variant data at byte " + std::to_string(P - Begin - back) + ": " +
                          what);
  }

private:
  void Array(Variant& v, uint8_t tag, int depth) {
    const size_t dims = tag & ~TagArray;
    // Only one or two dimensions are accepted, matching the header's $81 and $82.
    if (dims < 1 || dims > 2) Fail("an array has one or two dimensions", 1);
    if (depth + 1 > MaxDepth) Fail("arrays nested deeper than " + std::to_string(MaxDepth), 1);
    const uint8_t elementType = Byte();
    if (!IsArrayElementTag(elementType)) Fail("no array holds elements of type " + std::to_string(elementType), 1);
    auto data = std::make_unique<TVarArrayData>();
    data->ElementType = elementType;
    uint64_t total = 1;
    for (size_t d = 0; d < dims; ++d) {
      const int64_t low = UnZigZag(VarUInt());
      const uint64_t count = VarUInt();
      // The low bound and the last index, low+count-1, must both fit in int32: low 2147483600 with
      // count 100 is refused.
      if (low < INT32_MIN || low > INT32_MAX) Fail("an array bound out of range");
      if (count > uint64_t(VarArrayMaxElements)) Fail("an array of " + std::to_string(count) + " elements");
      if (count > 0 && low + int64_t(count) - 1 > INT32_MAX) Fail("an array bound out of range");
      data->Bounds.push_back({int(low), int(count)});
      total *= count;
    }
    // Every element takes at least one byte, so a count the bytes left cannot hold is a lie.
    if (total > Left()) Fail("an array of " + std::to_string(total) + " elements in " +
                             std::to_string(Left()) + " bytes");
    data->Elements.resize(size_t(total));
    // Elements are decoded in place one level deeper, so nested arrays meet the depth check.
    for (Variant& e : data->Elements) Into(e, depth + 1);
    VA::Set<Variant::TArrayBox>(v, TVarType(varArray | elementType), std::move(data));
  }

  uint8_t Byte() {
    if (P == End) Fail("the data ends inside a value");
    return *P++;
  }
  uint64_t VarUInt() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = Byte();
      // The tenth group, at shift 63, has room for one bit only, so any byte above 1 would
      // overflow 64 bits.
      if (shift == 63 && b > 1) Fail("a number too large");
      v |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    Fail("a number too large");
  }
  int64_t Signed(int64_t lo, int64_t hi) {
    const int64_t v = UnZigZag(VarUInt());
    if (v < lo || v > hi) Fail("a number out of its type's range");
    return v;
  }
  int64_t Unsigned(uint64_t hi) {
    const uint64_t v = VarUInt();
    if (v > hi) Fail("a number out of its type's range");
    return int64_t(v);
  }
  uint64_t Fixed(int bytes) {
    if (Left() < size_t(bytes)) Fail("the data ends inside a value");
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(P[i]) << (8 * i);
    P += bytes;
    return v;
  }
  // A text's length, checked against the bytes that follow.
  size_t Count(size_t unitSize) {
    const uint64_t count = VarUInt();
    // The division avoids multiplying an untrusted count by unitSize.
    if (count > Left() / unitSize) Fail("a text longer than the data");
    return size_t(count);
  }

  const uint8_t* Begin;
  const uint8_t* P;
  const uint8_t* End;
  int MaxDepth;
};

}  // namespace

void VarWriteBytes(TVarBytes& out, const Variant& v) {
  // On any throw the vector is cut back to this size, so no partial encoding is left behind.
  const size_t before = out.size();
  try {
    TWriter(out).Value(v);
  } catch (...) {
    out.resize(before);
    throw;
  }
}

TVarBytes VarToBytes(const Variant& v) {
  TVarBytes out;
  VarWriteBytes(out, v);
  return out;
}

void VarWriteListHeader(TVarBytes& out, size_t count) {
  // The bytes TReader::ListHeader expects: $81, $0C and a zero low bound, then the count as a
  // varint; a count of 3 gives 81 0C 00 03.
  out.insert(out.end(), {uint8_t(TagArray | 1), uint8_t(varVariant), 0});
  while (count >= 0x80) {
    out.push_back(uint8_t(count | 0x80));
    count >>= 7;
  }
  out.push_back(uint8_t(count));
}

TVarReader::TVarReader(std::span<const uint8_t> bytes, const TVarStreamLimits& limits)
    : FBegin(bytes.data()), FPos(bytes.data()), FEnd(bytes.data() + bytes.size()), FMaxDepth(limits.MaxDepth) {
  // The limit applies to the whole span, once, at construction.
  if (bytes.size() > limits.MaxBytes)
    throw EVarStreamError("Variant data of " + std::to_string(bytes.size()) +
                          " bytes exceeds the limit of " + std::to_string(limits.MaxBytes));
}

Variant TVarReader::Read() {
  TReader reader(FBegin, FPos, FEnd, FMaxDepth);
  // FDepth is raised by ReadListHeader, so values read inside a list count as nested in it.
  Variant v = reader.Value(FDepth);
  FPos = reader.Pos();
  return v;
}

size_t TVarReader::ReadListHeader() {
  TReader reader(FBegin, FPos, FEnd, FMaxDepth);
  const size_t count = reader.ListHeader(FDepth);
  FPos = reader.Pos();
  // Depth rises only after the header passes its checks; EndList lowers it again.
  ++FDepth;
  return count;
}

void TVarReader::CheckEnd() const {
  // A throwaway TReader is built only to format the error at the current offset.
  if (FPos != FEnd) TReader(FBegin, FPos, FEnd, FMaxDepth).Fail(std::to_string(Left()) + " bytes left over after the value");
}

Variant VarFromBytes(std::span<const uint8_t> bytes, const TVarStreamLimits& limits) {
  TVarReader reader(bytes, limits);
  Variant v = reader.Read();
  // Bytes after the one value make the whole frame invalid.
  reader.CheckEnd();
  return v;
}
