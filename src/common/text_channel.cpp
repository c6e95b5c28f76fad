#include "common/text_channel.h"

#include "common/io_check.h"

void TextChannel::Write(std::string_view bytes) {
  while (!bytes.empty() && !IoErrorPending()) {
    if (used_ == buffer_.size()) {
      Flush();
      continue;
    }
    std::size_t taken = bytes.copy(buffer_.data() + used_, buffer_.size() - used_);
    used_ += taken;
    bytes.remove_prefix(taken);
  }
}

void TextChannel::Flush() {
  if (IoErrorPending() || used_ == 0) return;
  bool written = sink_(std::string_view(buffer_.data(), used_));
  used_ = 0;
  if (!written) SetIoError(ErrorNumber::kDiskFull);
}
