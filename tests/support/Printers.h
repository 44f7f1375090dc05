// How failing comparisons show text. The program's narrow texts are GB bytes, which
// GoogleTest would print as hex escapes; a text that reads as GB (or as UTF-8) is shown
// as the characters it holds, and wide texts likewise. Every test translation unit sees
// these specialisations first (the test-support library includes this header into each),
// so all of them print alike.
#pragma once

#include <gtest/gtest-printers.h>

#include <ostream>
#include <string>
#include <string_view>

namespace testing::internal {

template <>
class UniversalPrinter<std::string> {
public:
  static void Print(const std::string& value, std::ostream* os);
};

template <>
class UniversalPrinter<std::string_view> {
public:
  static void Print(std::string_view value, std::ostream* os);
};

template <>
class UniversalPrinter<std::u16string> {
public:
  static void Print(const std::u16string& value, std::ostream* os);
};

}  // namespace testing::internal

// The UTF-8 form of a narrow text as it would be read in the GB code page; empty and
// false when the bytes are no GB text.
bool GbToUtf8(std::string_view bytes, std::string& utf8);
