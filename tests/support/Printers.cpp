/*
 * Shows text in GoogleTest's printers. A narrow string that is neither ASCII nor valid UTF-8 but
 * decodes in code page 936 is shown as its UTF-8 characters; any other narrow string goes to
 * GoogleTest's own string printer. A UTF-16 string is converted to UTF-8 and quoted with a u
 * prefix, or printed with GoogleTest's escapes when it cannot be converted. GbToUtf8 uses ICU with
 * a stop callback, so one bad byte sequence fails the whole conversion instead of turning into a
 * substitute character. Quote escapes only quotes, backslashes and control bytes, and passes every
 * other byte through unchanged.
 */
#include "tests/support/Printers.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <memory>

namespace {

// An empty view counts as ASCII too, so it goes straight to GoogleTest's printer.
bool IsAscii(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c >= 0x80) return false;
  return true;
}

bool IsUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const int32_t length = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    // U8_NEXT moves i past one code point and sets c negative on an ill-formed or truncated
    // sequence, so one bad sequence rejects the whole text.
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// Quotes UTF-8 text the way GoogleTest quotes a string, but keeps the characters.
void Quote(std::string_view utf8, const char* opening, std::ostream* os) {
  *os << opening;
  // The text is walked byte by byte, yet multi-byte UTF-8 sequences pass through whole, because
  // every byte of them is at or above 0x80 and falls to the default branch.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': *os << "\\\""; break;
      case '\\': *os << "\\\\"; break;
      case '\n': *os << "\\n"; break;
      case '\r': *os << "\\r"; break;
      case '\t': *os << "\\t"; break;
      default:
        // The remaining control bytes and DEL become a two-digit hex escape; for example 0x1B
        // prints as \x1B.
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          *os << hex;
        } else {
          *os << static_cast<char>(c);
        }
    }
  }
  *os << '"';
}

void PrintNarrow(std::string_view value, std::ostream* os) {
  std::string utf8;
  // GB is tried only after ASCII and UTF-8 have failed, so bytes that are valid in both read as
  // UTF-8. If GB decoding fails as well, GoogleTest's escapes are used.
  if (!IsAscii(value) && !IsUtf8(value) && GbToUtf8(value, utf8)) {
    Quote(utf8, "\"", os);
    return;
  }
  testing::internal::PrintStringTo(std::string(value), os);
}

}  // namespace

bool GbToUtf8(std::string_view bytes, std::string& utf8) {
  utf8.clear();
  UErrorCode status = U_ZERO_ERROR;
  // The deleter closes the converter on every return path, including the early failures below.
  std::unique_ptr<UConverter, void (*)(UConverter*)> gb(ucnv_open("windows-936", &status), ucnv_close);
  if (U_FAILURE(status)) return false;
  // With the stop callback, an illegal or unmappable sequence sets a failure status instead of
  // being replaced.
  ucnv_setToUCallBack(gb.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // Room for one UTF-16 unit per input byte plus a terminator.
  std::u16string wide(bytes.size() + 1, u'\0');
  const int32_t n = ucnv_toUChars(gb.get(), wide.data(), static_cast<int32_t>(wide.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return false;
  // n counts the units written, without any terminator.
  wide.resize(n);
  // Bytes the code page maps to private-use characters (a lone 0xFF) are no GB text.
  for (char16_t c : wide)
    if (c >= 0xE000 && c <= 0xF8FF) return false;
  int32_t needed = 0;
  UErrorCode measure = U_ZERO_ERROR;
  // The first call only measures: with no buffer it reports the byte count in needed, and the
  // overflow status it leaves in measure is ignored.
  u_strToUTF8(nullptr, 0, &needed, wide.data(), n, &measure);
  utf8.resize(needed);
  status = U_ZERO_ERROR;
  u_strToUTF8(utf8.data(), needed, &needed, wide.data(), n, &status);
  // A buffer of exactly needed bytes leaves no room for a terminator, which ICU reports as a
  // warning; std::string keeps its own terminator.
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
    utf8.clear();
    return false;
  }
  return true;
}

namespace testing::internal {

// Both narrow specialisations share PrintNarrow, so a std::string and a std::string_view holding
// the same bytes print alike.
void UniversalPrinter<std::string>::Print(const std::string& value, std::ostream* os) { PrintNarrow(value, os); }

void UniversalPrinter<std::string_view>::Print(std::string_view value, std::ostream* os) { PrintNarrow(value, os); }

void UniversalPrinter<std::u16string>::Print(const std::u16string& value, std::ostream* os) {
  std::string utf8;
  int32_t needed = 0;
  UErrorCode status = U_ZERO_ERROR;
  // Measuring a non-empty string ends in U_BUFFER_OVERFLOW_ERROR, and an empty one in success;
  // both go on to the real conversion.
  u_strToUTF8(nullptr, 0, &needed, value.data(), static_cast<int32_t>(value.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
    utf8.resize(needed);
    status = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), needed, &needed, value.data(), static_cast<int32_t>(value.size()), &status);
  }
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
    // An unpaired surrogate: GoogleTest's escapes show what is there.
    PrintU16StringTo(value, os);
    return;
  }
  Quote(utf8, "u\"", os);
}

}  // namespace testing::internal
