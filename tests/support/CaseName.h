// The name generator of every case table: a row is named after its Name field, so a
// failing row says which case it is.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct TCaseName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return std::string(info.param.Name);
  }
};

inline constexpr TCaseName CaseName{};
