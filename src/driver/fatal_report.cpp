/*
 * Formats the fatal reports as text and ends the process after them. The Write routines take the
 * channel as a parameter and only write, so their caller chooses the sink. The Report routines
 * open a channel of their own to standard output, turn code addresses into report offsets, pass
 * both to a Write routine and end the process with a status, so they never return.
 */
#include "driver/fatal_report.h"

#include <array>
#include <initializer_list>

#include "common/console_log.h"
#include "common/decimal_digits.h"
#include "common/io_check.h"
#include "platform/process.h"

namespace {

constexpr std::size_t kMaxRuntimeErrorCallers = 9;

// Fills the digits from the last to the first, four bits a turn, so that leading zeros stay:
// 0x1A2B gives "00001A2B".
void Hex8(FunctionChannel& out, std::uint32_t value) {
  char digits[8];
  for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = "0123456789ABCDEF"[value & 0xF];
  out.Write(std::string_view(digits, sizeof digits));
}

void AddressLine(FunctionChannel& out, std::uint32_t address) {
  out.Write("  $");
  Hex8(out, address);
  out.EndLine();
}

// The lines of a report around its error line, which is written from its pieces.
void WriteReport(FunctionChannel& out, std::initializer_list<std::string_view> errorLine,
                 std::uint32_t raiseAddress, std::span<const std::uint32_t> callers) {
  out.Write("An unhandled exception occurred at $");
  Hex8(out, raiseAddress);
  out.Write(" :");
  out.EndLine();
  // The pieces go out one after another, so the error line is never joined in a string of its own.
  for (std::string_view piece : errorLine) out.Write(piece);
  out.EndLine();
  AddressLine(out, raiseAddress);
  for (std::uint32_t caller : callers) AddressLine(out, caller);
  // Nothing is pending on the line here, so this gives the blank line that closes the report.
  out.EndLine();
}

}  // namespace

void WriteFatalReport(FunctionChannel& out, std::string_view className, std::string_view message,
                      std::uint32_t raiseAddress, std::span<const std::uint32_t> callers) {
  WriteReport(out, {className, " : ", message}, raiseAddress, callers);
}

void WriteForeignErrorReport(FunctionChannel& out, std::string_view className) {
  // The address 0 shows twice, as "$00000000" in the first line and again in the address line
  // below the error.
  WriteReport(out, {"Exception object ", className, " is not of class Exception."}, 0, {});
}

void WriteRuntimeErrorReport(FunctionChannel& out, ErrorNumber number, std::uint32_t raiseAddress,
                             std::span<const std::uint32_t> callers) {
  out.Write("Runtime error ");
  out.Write(DecimalDigits(static_cast<std::uint16_t>(number)).Text());
  out.Write(" at $");
  Hex8(out, raiseAddress);
  out.EndLine();
  AddressLine(out, raiseAddress);
  // A span's first() must not ask for more than the span holds, hence the smaller of the two: 12
  // callers give 9 lines, 4 give 4.
  for (std::uint32_t caller : callers.first(std::min(callers.size(), kMaxRuntimeErrorCallers))) {
    AddressLine(out, caller);
  }
  out.EndLine();
}

void ReportFatalError(const RaisedError& raised) {
  // Log text still held must go out ahead of the report, which has a buffer of its own.
  FlushConsoleLog();
  // A fixed array, not a vector, because this routine also runs when memory has run out.
  std::array<std::uint32_t, RaisedError::kMaxCallers> callers{};
  for (std::size_t i = 0; i < raised.callerCount; ++i) {
    callers[i] = platform::ReportOffset(raised.callers[i]);
  }
  std::span<const std::uint32_t> callerList(callers.data(), raised.callerCount);
  std::uint32_t raiseAddress = platform::ReportOffset(raised.raiseAddress);
  StandardOutputChannel out;
  // An error raised without an error object gets the short report, and its number becomes the exit
  // status in place of 217.
  if (raised.error == nullptr) {
    WriteRuntimeErrorReport(out, raised.number, raiseAddress, callerList);
    platform::EndProcess(static_cast<std::int32_t>(raised.number));
  }
  WriteFatalReport(out, raised.error->ClassName(), raised.error->Message(), raiseAddress,
                   callerList);
  platform::EndProcess(kFatalStatus);
}

void ReportForeignError(std::string_view className) {
  FlushConsoleLog();
  StandardOutputChannel out;
  WriteForeignErrorReport(out, className);
  platform::EndProcess(kFatalStatus);
}

// Unlike the other two, this leaves the console log unflushed. It has no caller list, so the
// faulting address stands alone.
void ReportFault(platform::Fault fault, platform::CodeAddress address) {
  // The fault may have come between a failed operation and its check. The I/O error that the
  // operation left pending would keep the report from being written.
  TakeIoResult();
  ErrorDescription description = DescribeError(ErrorFromFault(fault));
  StandardOutputChannel out;
  WriteFatalReport(out, description.className, description.Message(),
                   platform::ReportOffset(address), {});
  platform::EndProcess(kFatalStatus);
}
