// The binary encoding of variants: how a variant travels between a client and the
// application server and how the server keeps one (a job's parameters) in its store.
//
// A value is a tag byte followed by its payload; integers are little-endian varints
// (signed kinds zigzag-encoded), so small numbers take one or two bytes:
//
//   $00 Empty   $01 Null   $0B Boolean (one byte, 0 or 1)
//   $02 Smallint  $03 Integer  $10 ShortInt  $14 Int64     zigzag varint
//   $11 Byte  $12 Word  $13 LongWord                       varint
//   $04 Single (4 bytes)  $05 Double, $07 Date (8 bytes)   IEEE little-endian
//   $06 Currency                                           zigzag varint of value * 10000
//   $08 OleStr   varint count of UTF-16 units, two bytes each
//   $40 String   varint count of bytes (the ANSI code page's bytes, as they are)
//   $81 / $82 an array of one / two dimensions: the element type's tag ($0C for
//        Variant), per dimension the low bound (zigzag) and the element count, then
//        the elements in row-major order, each a whole value (arrays may nest)
//
// Automation objects cannot travel: encoding one raises EVarStreamError. Decoding
// trusts nothing: a frame longer than the limit, arrays nested deeper than the limit,
// a count larger than the bytes left could hold, a truncated or unknown value and bytes
// left over after the value are all refused with EVarStreamError before anything is
// allocated for them, so what a frame costs to decode is bounded by its length.
#pragma once

#include "platform/ole/Variants.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

TAVO_EXCEPTION(EVarStreamError, EVariantError)

using TVarBytes = std::vector<uint8_t>;

struct TVarStreamLimits {
  size_t MaxBytes = size_t(16) << 20;
  int MaxDepth = 32;  // arrays within arrays; a plain value is depth 0
};

// Appends the encoding of v to out; on failure out is left as it was.
void VarWriteBytes(TVarBytes& out, const Variant& v);
TVarBytes VarToBytes(const Variant& v);

// The one value the bytes hold, all of them.
Variant VarFromBytes(std::span<const uint8_t> bytes, const TVarStreamLimits& limits = {});

// A list (a zero-based one-dimensional array of variants) written or read element by
// element, so that a message made of lists needs no copy of the values it carries: the
// header, then each element as a whole value.
void VarWriteListHeader(TVarBytes& out, size_t count);

// Reads values one after another from untrusted bytes, with the checks of VarFromBytes.
// A list header counts as one level of nesting for what is read after it.
class TVarReader {
public:
  // Raises EVarStreamError when the bytes exceed limits.MaxBytes.
  explicit TVarReader(std::span<const uint8_t> bytes, const TVarStreamLimits& limits = {});
  Variant Read();
  // The element count of the list that starts here; raises unless one does. What is read
  // until EndList counts as nested in it.
  size_t ReadListHeader();
  void EndList() {
    if (FDepth > 0) --FDepth;
  }
  size_t GetOffset() const { return size_t(FPos - FBegin); }
  size_t Left() const { return size_t(FEnd - FPos); }
  // Raises unless every byte was read.
  void CheckEnd() const;

private:
  const uint8_t* FBegin;
  const uint8_t* FPos;
  const uint8_t* FEnd;
  int FMaxDepth;
  int FDepth = 0;
};
