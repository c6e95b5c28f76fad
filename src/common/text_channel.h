// A text channel writes through a 256-byte buffer to a sink: standard output (the console log, the
// fatal report), or an output file.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "common/io_check.h"
#include "platform/console.h"
#include "platform/system_error.h"

// These bytes end every line the tool writes: on the console, in the fatal report and in MAP.H.
inline constexpr std::string_view kLineEnd = "\r\n";

// The sink returns true only when it wrote every byte handed to it. The channel holds it as given,
// a function or a lambda. It takes no other memory, because the fault handler writes through one.
template <typename Sink>
class TextChannel {
 public:
  static constexpr std::size_t kBufferSize = 256;

  explicit TextChannel(Sink sink) : sink_(std::move(sink)) {}
  TextChannel(const TextChannel&) = delete;
  TextChannel& operator=(const TextChannel&) = delete;

  // Appends the bytes, handing the buffer over when full. Does nothing while an I/O error is
  // pending. A failed hand-over drops the buffer and leaves the I/O error 101 pending.
  void Write(std::string_view bytes) {
    while (!bytes.empty() && !IoErrorPending()) {
      if (used_ == buffer_.size()) {
        Flush();
        continue;
      }
      const std::size_t taken = bytes.copy(buffer_.data() + used_, buffer_.size() - used_);
      used_ += taken;
      bytes.remove_prefix(taken);
    }
  }

  // Hands over what the buffer holds, with the same failure rule.
  void Flush() {
    if (IoErrorPending() || used_ == 0) return;
    const bool written = sink_(std::string_view(buffer_.data(), used_));
    used_ = 0;
    if (!written) SetIoError(ErrorNumber::kDiskFull);
  }

  // Ends the line and hands it over at once.
  void EndLine() {
    Write(kLineEnd);
    Flush();
  }

 private:
  Sink sink_;
  std::array<char, kBufferSize> buffer_{};
  std::size_t used_ = 0;
};

// A channel whose sink is a plain function: standard output, or a test's record of it.
using FunctionChannel = TextChannel<bool (*)(std::string_view)>;

// The channel to standard output, of the console log and of the fatal report.
class StandardOutputChannel : public FunctionChannel {
 public:
  StandardOutputChannel()
      : FunctionChannel([](std::string_view bytes) {
          return platform::WriteStandardOutput(bytes) == platform::kSuccess;
        }) {}
};
