// The map that "#IVB" and "#STRINGS" give, by a plain in-memory reading of their bytes: one line
// per whole record, each "#define NAME<TAB>NUMBER" with a name of at most 254 bytes, in the order
// of the records; and the error that ends the conversion, if one does.
#pragma once

#include <cstdint>
#include <string>

#include "common/errors.h"

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kRecordSize = 8;
constexpr std::size_t kBufferSize = 256;
constexpr ErrorNumber kReadPastEnd{100};
constexpr ErrorNumber kNegativeSeek{131};
constexpr ErrorNumber kNoError{0};

struct Expectation {
  std::string map;               // every line the records give, up to a failing one
  ErrorNumber error = kNoError;  // the number of the error the run must end with
};

inline std::uint32_t Field(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

inline Expectation Expect(const std::string& ivb, const std::string& strings) {
  if (ivb.size() < kHeaderSize) return {"", kReadPastEnd};
  Expectation expected;
  for (std::size_t at = kHeaderSize; at + kRecordSize <= ivb.size(); at += kRecordSize) {
    std::uint32_t contextNumber = Field(ivb, at);
    std::uint32_t nameOffset = Field(ivb, at + 4);
    if (nameOffset == 0) {
      expected.error = kNegativeSeek;
      return expected;
    }
    std::string name;
    if (nameOffset < strings.size()) {
      name = strings.substr(nameOffset, 254);
      name = name.substr(0, name.find('\0'));
    }
    expected.map += "#define " + name + "\t" + std::to_string(contextNumber) + "\r\n";
  }
  return expected;
}
