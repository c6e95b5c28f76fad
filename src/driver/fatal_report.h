// The fatal report is the last a run writes when an error ends it. Each line is handed over when it
// ends, so that the process may end at once. Nothing is written after a failed hand-over.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/errors.h"
#include "common/text_channel.h"
#include "platform/call_stack.h"
#include "platform/system_error.h"

// The report for an Exception: its class name and message. Addresses are report offsets.
void WriteFatalReport(FunctionChannel& out, std::string_view className, std::string_view message,
                      std::uint32_t raiseAddress, std::span<const std::uint32_t> callers);

// The report for a thrown object that is not an Exception: its class alone, address 0, no callers.
void WriteForeignErrorReport(FunctionChannel& out, std::string_view className);

// The short report for a failure before start-up is done; at most 9 caller lines.
void WriteRuntimeErrorReport(FunctionChannel& out, ErrorNumber number, std::uint32_t raiseAddress,
                             std::span<const std::uint32_t> callers);

// The exit status after a report. It is the same number as EControlC's, but a status, not an error.
inline constexpr std::int32_t kFatalStatus = 217;

// Writes the report for a raised error to standard output and ends the process. The exit status is
// 217, or the error's number where the error came before start-up was done.
[[noreturn]] void ReportFatalError(const RaisedError& raised);

// The same for an error of a class that is not Exception.
[[noreturn]] void ReportForeignError(std::string_view className);

// The same for a processor fault; async-signal-safe.
[[noreturn]] void ReportFault(platform::Fault fault, platform::CodeAddress address);
