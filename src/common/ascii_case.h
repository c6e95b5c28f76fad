// ASCII letters' case fold, the same in every locale. Every other byte stays as it is.
#pragma once

#include <algorithm>
#include <string_view>

constexpr bool IsAsciiLetter(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

constexpr char AsciiUpper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// Whether the two texts are the same but for the case of ASCII letters.
constexpr bool SameButForCase(std::string_view text, std::string_view other) {
  return std::ranges::equal(text, other, {}, AsciiUpper, AsciiUpper);
}
