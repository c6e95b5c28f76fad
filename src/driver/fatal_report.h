// The fatal report: the last thing a run writes when an error ends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/errors.h"

// Writes report text through a fixed buffer to a sink, so that writing needs no memory. Each line
// is handed over as it ends, so a written report leaves nothing behind and the process may end at
// once. After a failed write it writes nothing more.
class ReportWriter {
 public:
  using Sink = bool (*)(std::string_view bytes);

  explicit ReportWriter(Sink sink) : sink_(sink) {}
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  void Text(std::string_view text);
  void Hex8(std::uint32_t value);
  void LineEnd();

 private:
  void Flush();

  Sink sink_;
  char buffer_[512];
  std::size_t used_ = 0;
  bool failed_ = false;
};

// The report for an error object, which is an Exception: its class name and its message.
// Addresses are report offsets.
void WriteFatalReport(ReportWriter& out, std::string_view className, std::string_view message,
                      std::uint32_t raiseAddress, std::span<const std::uint32_t> callers);

// The report for a thrown object that is not an Exception, which only its class name tells.
void WriteForeignErrorReport(ReportWriter& out, std::string_view className,
                             std::uint32_t raiseAddress, std::span<const std::uint32_t> callers);

// The short report for a failure before start-up is done; at most 9 caller lines.
void WriteRuntimeErrorReport(ReportWriter& out, ErrorNumber number, std::uint32_t raiseAddress,
                             std::span<const std::uint32_t> callers);

// Writes the report for a raised error to standard output and ends the process: with 217, or
// with the error's number when it came before start-up was done.
[[noreturn]] void ReportFatalError(const RaisedError& raised);

// The same for an error of a class that is not Exception.
[[noreturn]] void ReportForeignError(std::string_view className);

// The same for a processor fault; async-signal-safe.
[[noreturn]] void ReportFault(platform::Fault fault, platform::CodeAddress address);
