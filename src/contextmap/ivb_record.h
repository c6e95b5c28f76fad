// One record of "#IVB": a context number and the position of its name in "#STRINGS".
#pragma once

#include <array>
#include <cstdint>

struct IvbRecord {
  static constexpr std::size_t kSize = 8;

  // Both fields are read whole, 32 bits each, because the low 16 bits alone would give wrong lines.
  // Help projects number contexts above 65535, and have name pools larger than 64 KiB.
  std::uint32_t contextNumber;  // bytes 0-3, little-endian
  std::uint32_t nameOffset;     // bytes 4-7, little-endian

  static IvbRecord Decode(const std::array<unsigned char, kSize>& bytes) {
    auto word = [&bytes](std::size_t at) {
      return static_cast<std::uint32_t>(bytes[at]) |
             static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
             static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
             static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    };
    return {word(0), word(4)};
  }
};
