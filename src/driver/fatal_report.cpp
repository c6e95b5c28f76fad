#include "driver/fatal_report.h"

#include <array>
#include <initializer_list>

#include "common/console_log.h"
#include "common/decimal_digits.h"
#include "common/text_channel.h"

namespace {

// The exit status after a report; the same number as EControlC's, but a status, not an error.
constexpr std::int32_t kFatalStatus = 217;
constexpr std::size_t kMaxRuntimeErrorCallers = 9;

void AddressLine(ReportWriter& out, std::uint32_t address) {
  out.Text("  $");
  out.Hex8(address);
  out.LineEnd();
}

// The lines of a report around its error line, which is written from its pieces.
void WriteReport(ReportWriter& out, std::initializer_list<std::string_view> errorLine,
                 std::uint32_t raiseAddress, std::span<const std::uint32_t> callers) {
  out.Text("An unhandled exception occurred at $");
  out.Hex8(raiseAddress);
  out.Text(" :");
  out.LineEnd();
  for (std::string_view piece : errorLine) out.Text(piece);
  out.LineEnd();
  AddressLine(out, raiseAddress);
  for (std::uint32_t caller : callers) AddressLine(out, caller);
  out.LineEnd();
}

}  // namespace

void ReportWriter::Text(std::string_view text) {
  while (!text.empty()) {
    if (used_ == sizeof buffer_) Flush();
    std::size_t taken = text.copy(buffer_ + used_, sizeof buffer_ - used_);
    used_ += taken;
    text.remove_prefix(taken);
  }
}

void ReportWriter::Hex8(std::uint32_t value) {
  char digits[8];
  for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = "0123456789ABCDEF"[value & 0xF];
  Text(std::string_view(digits, sizeof digits));
}

void ReportWriter::LineEnd() {
  Text(kLineEnd);
  Flush();
}

void ReportWriter::Flush() {
  if (!failed_ && used_ > 0) failed_ = !sink_(std::string_view(buffer_, used_));
  used_ = 0;
}

void WriteFatalReport(ReportWriter& out, std::string_view className, std::string_view message,
                      std::uint32_t raiseAddress, std::span<const std::uint32_t> callers) {
  WriteReport(out, {className, " : ", message}, raiseAddress, callers);
}

void WriteForeignErrorReport(ReportWriter& out, std::string_view className,
                             std::uint32_t raiseAddress, std::span<const std::uint32_t> callers) {
  WriteReport(out, {"Exception object ", className, " is not of class Exception."}, raiseAddress,
              callers);
}

void WriteRuntimeErrorReport(ReportWriter& out, ErrorNumber number, std::uint32_t raiseAddress,
                             std::span<const std::uint32_t> callers) {
  out.Text("Runtime error ");
  out.Text(DecimalDigits(static_cast<std::uint16_t>(number)).Text());
  out.Text(" at $");
  out.Hex8(raiseAddress);
  out.LineEnd();
  AddressLine(out, raiseAddress);
  for (std::uint32_t caller : callers.first(std::min(callers.size(), kMaxRuntimeErrorCallers))) {
    AddressLine(out, caller);
  }
  out.LineEnd();
}

void ReportFatalError(const RaisedError& raised) {
  FlushConsoleLog();
  std::array<std::uint32_t, RaisedError::kMaxCallers> callers{};
  for (std::size_t i = 0; i < raised.callerCount; ++i) {
    callers[i] = platform::ReportOffset(raised.callers[i]);
  }
  std::span<const std::uint32_t> callerList(callers.data(), raised.callerCount);
  std::uint32_t raiseAddress = platform::ReportOffset(raised.raiseAddress);
  ReportWriter out(platform::WriteStandardOutput);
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
  ReportWriter out(platform::WriteStandardOutput);
  WriteForeignErrorReport(out, className, 0, {});
  platform::EndProcess(kFatalStatus);
}

void ReportFault(platform::Fault fault, platform::CodeAddress address) {
  ErrorDescription description = DescribeError(ErrorFromFault(fault));
  ReportWriter out(platform::WriteStandardOutput);
  WriteFatalReport(out, description.className, description.Message(),
                   platform::ReportOffset(address), {});
  platform::EndProcess(kFatalStatus);
}
