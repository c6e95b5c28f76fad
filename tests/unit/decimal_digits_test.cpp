#include "common/decimal_digits.h"

#include <gtest/gtest.h>

TEST(DecimalDigits, WritesTheNumberWithAtLeastTheDigitsAskedFor) {
  const struct {
    std::uint32_t value;
    std::size_t minDigits;
    std::string_view text;
  } cases[] = {
      {0, 1, "0"},
      {7, 1, "7"},
      {10, 1, "10"},
      {65536, 1, "65536"},
      {0, 3, "000"},
      {8, 3, "008"},
      {87, 3, "087"},
      {131, 3, "131"},
      {1260, 3, "1260"},
      {4294967295u, 1, "4294967295"},
      {4294967295u, 3, "4294967295"},
      {0, 10, "0000000000"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(DecimalDigits(test.value, test.minDigits).Text(), test.text)
        << test.value << " with " << test.minDigits;
  }
}
