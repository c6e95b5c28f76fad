// Decimal digits made in place with no memory or lock, so that the fault handler can use them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class DecimalDigits {
 public:
  // At least `minDigits` digits (at most 10), zeros on the left: 8 with 3 gives "008".
  explicit DecimalDigits(std::uint32_t value, std::size_t minDigits = 1) {
    do {
      digits_[--first_] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 || digits_.size() - first_ < minDigits);
  }

  std::string_view Text() const { return {digits_.data() + first_, digits_.size() - first_}; }

 private:
  std::array<char, 10> digits_{};
  std::size_t first_ = digits_.size();
};
