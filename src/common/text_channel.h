// A text channel writes through a 256-byte buffer to a sink: the console, or an output file.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

// Every line the tool writes, on the console and in MAP.H, ends so.
inline constexpr std::string_view kLineEnd = "\r\n";

class TextChannel {
 public:
  static constexpr std::size_t kBufferSize = 256;

  // The sink writes the bytes and returns true only when every byte was written.
  explicit TextChannel(std::function<bool(std::string_view)> sink) : sink_(std::move(sink)) {}

  // Appends the bytes, handing the buffer over each time it is full. Does nothing while an I/O
  // error is pending; a failed hand-over drops the buffer and leaves the I/O error 101 pending.
  void Write(std::string_view bytes);
  // Hands over what the buffer holds, with the same failure rule.
  void Flush();

 private:
  std::function<bool(std::string_view)> sink_;
  std::array<char, kBufferSize> buffer_{};
  std::size_t used_ = 0;
};
