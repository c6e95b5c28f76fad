/*
 * Checks the ASCII case helpers against tables of cases, first byte by byte, then on pairs of
 * strings.
 */
#include "common/ascii_case.h"

#include <gtest/gtest.h>

// Only ASCII letters change. Bytes above 0x7F stay in every locale: 0xE9 is "é" in Latin-1.
TEST(AsciiCase, UpperChangesOnlyAsciiLetters) {
  // '@' and '[' border the capitals, '`' and '{' the small letters, so a range one too wide fails
  // here.
  const struct {
    char byte;
    char upper;
    bool letter;
  } cases[] = {
      {'a', 'A', true},        {'z', 'Z', true},        {'A', 'A', true},
      {'Z', 'Z', true},        {'`', '`', false},       {'{', '{', false},
      {'@', '@', false},       {'[', '[', false},       {'1', '1', false},
      {'\0', '\0', false},     {'\xE9', '\xE9', false}, {'\xC9', '\xC9', false},
      {'\xFF', '\xFF', false},
  };
  for (const auto& test : cases) {
    // The cast prints a failing byte as a number; where char is signed, 0xE9 shows as -23.
    EXPECT_EQ(AsciiUpper(test.byte), test.upper) << static_cast<int>(test.byte);
    EXPECT_EQ(IsAsciiLetter(test.byte), test.letter) << static_cast<int>(test.byte);
  }
}

// "@" (0x40) and "`" (0x60) differ only in bit 0x20, as "A" and "a" do, so folding by that bit
// alone would wrongly match them.
TEST(AsciiCase, SameButForCaseFoldsOnlyAsciiLetters) {
  const struct {
    std::string_view text;
    std::string_view other;
    bool same;
  } cases[] = {
      {"#IVB", "#ivb", true},        {"Map.h", "MAP.H", true},     {"", "", true},
      {"MAP.H", "MAP.H ", false},    {"MAP", "MAQ", false},        {"@", "`", false},
      {"caf\xE9", "CAF\xC9", false}, {"caf\xE9", "CAF\xE9", true},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(SameButForCase(test.text, test.other), test.same)
        << test.text << " and " << test.other;
  }
}
