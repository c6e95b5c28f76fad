#include "common/short_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShortText, CutKeepsTheFirst255Bytes) {
  std::string long_text(300, 'x');
  long_text[254] = 'y';
  EXPECT_EQ(std::string_view(ShortText::Cut(long_text)), long_text.substr(0, 255));
  EXPECT_EQ(std::string_view(ShortText::Cut("abc")), "abc");
  EXPECT_EQ(std::string_view(ShortText()), "");
}

TEST(ShortText, KeepsAnyByteValue) {
  std::string bytes("a\0b\xff", 4);
  EXPECT_EQ(std::string_view(ShortText::Cut(bytes)), bytes);
}

TEST(ShortText, JoinIsTheFirst255BytesOfTheWholeJoin) {
  struct Case {
    std::initializer_list<std::string_view> pieces;
    std::string expected;
  };
  std::string a250(250, 'a');
  std::string b10(10, 'b');
  std::string c300(300, 'c');
  const Case cases[] = {
      {{}, ""},
      {{"find ", "7zip"}, "find 7zip"},
      {{a250, b10}, a250 + "bbbbb"},
      {{a250, b10, "tail"}, a250 + "bbbbb"},
      {{c300, "x"}, std::string(255, 'c')},
      {{"", "", "z"}, "z"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(std::string_view(ShortText::Join(test.pieces)), test.expected);
  }
}

TEST(ShortText, JoinMayReplaceOneOfItsPieces) {
  ShortText text = ShortText::Cut("C:\\dir");
  text = ShortText::Join({text, "\\"});
  EXPECT_EQ(std::string_view(text), "C:\\dir\\");
}
