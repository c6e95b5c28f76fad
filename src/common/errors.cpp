#include "common/errors.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kOutOfMemoryAtStart = 1;
constexpr std::uint16_t kOutOfMemory = 203;
constexpr std::uint16_t kInvalidPointer = 204;
constexpr std::uint16_t kAccessViolation = 216;
constexpr std::uint16_t kControlC = 217;
constexpr std::string_view kInOutError = "EInOutError";
constexpr std::string_view kUnknownError = "Unknown Run-Time error : ";

struct ErrorEntry {
  std::uint16_t number;
  std::string_view className;
  std::string_view message;
};

constexpr ErrorEntry kErrorTable[] = {
    {2, kInOutError, "File not found"},
    {3, kInOutError, "Invalid filename"},
    {4, kInOutError, "Too many open files"},
    {5, kInOutError, "Access denied"},
    {6, kInOutError, "Invalid file handle"},
    {100, kInOutError, "Read past end of file"},
    {101, kInOutError, "Disk Full"},
    {102, kInOutError, "File not assigned"},
    {103, kInOutError, "File not open"},
    {105, kInOutError, "File not open for output"},
    {106, kInOutError, "Invalid input"},
    {kOutOfMemoryAtStart, "EOutOfMemory", "Out of memory"},
    {kOutOfMemory, "EOutOfMemory", "Out of memory"},
    {kInvalidPointer, "EInvalidPointer", "Invalid pointer operation"},
    {kAccessViolation, "EAccessViolation", "Access violation"},
    {kControlC, "EControlC", "Control-C hit"},
};

std::shared_ptr<const Exception> outOfMemory;
std::shared_ptr<const Exception> invalidPointer;

using RaiseAddresses = std::array<platform::CodeAddress, RaisedError::kMaxCallers + 1>;

// The first address is where the error was raised, the others are its callers.
RaisedError MakeRaisedError(std::shared_ptr<const Exception> error, std::uint16_t number,
                            const RaiseAddresses& addresses, std::size_t count) {
  RaisedError raised{std::move(error), number, 0, {}, 0};
  if (count > 0) raised.raiseAddress = addresses[0];
  for (std::size_t i = 1; i < count; ++i) raised.callers[raised.callerCount++] = addresses[i];
  return raised;
}

}  // namespace

ErrorDescription DescribeError(std::uint16_t number) {
  ErrorDescription description{"Exception", {}, 0};
  auto append = [&description](std::string_view text) {
    description.messageSize +=
        text.copy(description.message.data() + description.messageSize,
                  description.message.size() - description.messageSize);
  };
  for (const auto& entry : kErrorTable) {
    if (entry.number == number) {
      description.className = entry.className;
      append(entry.message);
      return description;
    }
  }
  // The number in decimal with at least three digits: 8 gives 008, 1260 gives 1260.
  char digits[5];
  std::size_t count = 0;
  for (unsigned rest = number; rest > 0 || count < 3; rest /= 10) {
    digits[count++] = static_cast<char>('0' + rest % 10);
  }
  std::reverse(digits, digits + count);
  append(kUnknownError);
  append(std::string_view(digits, count));
  return description;
}

void PrepareErrors() {
  outOfMemory =
      std::make_shared<const EOutOfMemory>(std::string(DescribeError(kOutOfMemory).Message()));
  invalidPointer = std::make_shared<const EInvalidPointer>(
      std::string(DescribeError(kInvalidPointer).Message()));
}

bool ErrorsPrepared() { return outOfMemory != nullptr; }

std::shared_ptr<const Exception> ErrorFromNumber(std::uint16_t number) {
  if (number == kOutOfMemoryAtStart || number == kOutOfMemory) return outOfMemory;
  if (number == kInvalidPointer) return invalidPointer;
  ErrorDescription description = DescribeError(number);
  std::string message(description.Message());
  if (number == kAccessViolation) return std::make_shared<const EAccessViolation>(message);
  if (number == kControlC) return std::make_shared<const EControlC>(message);
  if (description.className == kInOutError) {
    return std::make_shared<const EInOutError>(number, message);
  }
  return std::make_shared<const Exception>("Exception", message);
}

std::uint16_t IoErrorFromSystemError(platform::SystemError code) {
  if (code >= 19 && code <= 31) return static_cast<std::uint16_t>(code + 131);
  if (code == 32 || code == 145 || code == 183) return 5;
  if (code == 112) return 101;
  return static_cast<std::uint16_t>(code & 0xFFFF);
}

void Raise(std::shared_ptr<const Exception> error, std::size_t skip) {
  RaiseAddresses addresses{};
  std::size_t count = platform::CaptureCallers(skip, addresses.data(), addresses.size());
  throw MakeRaisedError(std::move(error), 0, addresses, count);
}

void RaiseRuntimeError(std::uint16_t number) {
  RaiseAddresses addresses{};
  std::size_t count = platform::CaptureCallers(0, addresses.data(), addresses.size());
  throw MakeRaisedError(nullptr, number, addresses, count);
}
