// A length-counted text of 0 to 255 bytes. Any byte value may occur in it. Paths, command-line
// pieces and most log lines are ShortText values. Joining keeps the first 255 bytes.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

class ShortText {
 public:
  static constexpr std::size_t kCapacity = 255;

  ShortText() = default;

  // The first 255 bytes of the text. This is the one way from an unbounded text to a ShortText, so
  // that every place where bytes may be lost says so.
  static ShortText Cut(std::string_view text) { return ShortText(text); }
  // The pieces in order, each giving as many bytes as still fit.
  static ShortText Join(std::initializer_list<std::string_view> pieces) {
    std::string joined;
    for (std::string_view piece : pieces) joined.append(piece.substr(0, kCapacity - joined.size()));
    return ShortText(joined);
  }

  // Nothing is lost this way round, so it may happen unasked.
  operator std::string_view() const { return bytes_; }  // NOLINT: reads like a text

 private:
  explicit ShortText(std::string_view text) : bytes_(text.substr(0, kCapacity)) {}

  std::string bytes_;
};
