#include "common/errors.h"

#include <algorithm>

#include "common/io_check.h"

namespace {

constexpr std::string_view kInOutError = EInOutError::kName;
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
    {kIoReadPastEnd, kInOutError, "Read past end of file"},
    {kIoDiskFull, kInOutError, "Disk Full"},
    {102, kInOutError, "File not assigned"},
    {103, kInOutError, "File not open"},
    {105, kInOutError, "File not open for output"},
    {106, kInOutError, "Invalid input"},
    {kErrorOutOfMemoryAtStart, EOutOfMemory::kName, "Out of memory"},
    {kErrorOutOfMemory, EOutOfMemory::kName, "Out of memory"},
    {kErrorInvalidPointer, EInvalidPointer::kName, "Invalid pointer operation"},
    {kErrorAccessViolation, EAccessViolation::kName, "Access violation"},
    {kErrorControlC, EControlC::kName, "Control-C hit"},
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
  ErrorDescription description{Exception::kName, {}, 0};
  auto append = [&description](std::string_view text) {
    description.messageSize += text.copy(description.message.data() + description.messageSize,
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
      std::make_shared<const EOutOfMemory>(std::string(DescribeError(kErrorOutOfMemory).Message()));
  invalidPointer = std::make_shared<const EInvalidPointer>(
      std::string(DescribeError(kErrorInvalidPointer).Message()));
}

bool ErrorsPrepared() { return outOfMemory != nullptr; }

std::shared_ptr<const Exception> ErrorFromNumber(std::uint16_t number) {
  if (number == kErrorOutOfMemoryAtStart || number == kErrorOutOfMemory) return outOfMemory;
  if (number == kErrorInvalidPointer) return invalidPointer;
  ErrorDescription description = DescribeError(number);
  std::string message(description.Message());
  if (number == kErrorAccessViolation) return std::make_shared<const EAccessViolation>(message);
  if (number == kErrorControlC) return std::make_shared<const EControlC>(message);
  if (description.className == kInOutError) {
    return std::make_shared<const EInOutError>(number, message);
  }
  return std::make_shared<const Exception>(std::string(Exception::kName), message);
}

// The device errors move clear of the I/O numbers (19 to 31 become 150 to 162); a sharing
// violation, a folder that is not empty and a name that exists already are all "Access denied";
// a full disk is the I/O error of a failed write. Every other code is its own number, taken to
// its low 16 bits.
std::uint16_t IoErrorFromSystemError(platform::SystemError code) {
  constexpr platform::SystemError kDeviceErrorShift = 131;
  if (code >= platform::kErrorWriteProtect && code <= platform::kErrorGenFailure) {
    return static_cast<std::uint16_t>(code + kDeviceErrorShift);
  }
  if (code == platform::kErrorSharingViolation || code == platform::kErrorDirNotEmpty ||
      code == platform::kErrorAlreadyExists) {
    return platform::kErrorAccessDenied;
  }
  if (code == platform::kErrorDiskFull) return kIoDiskFull;
  return static_cast<std::uint16_t>(code & 0xFFFF);
}

std::uint16_t ErrorFromFault(platform::Fault fault) {
  switch (fault) {
    case platform::Fault::kAccessViolation: return kErrorAccessViolation;
    case platform::Fault::kStackOverflow: return kErrorStackOverflow;
    case platform::Fault::kIntegerDivideByZero: return kErrorIntegerDivideByZero;
    case platform::Fault::kIntegerOverflow: return kErrorIntegerOverflow;
    case platform::Fault::kFloatingPoint: return kErrorFloatingPoint;
    case platform::Fault::kPrivilegedInstruction: return kErrorPrivilegedInstruction;
    case platform::Fault::kSevereException: return kErrorControlC;
    case platform::Fault::kOtherException: return kErrorOtherException;
  }
  return kErrorOtherException;
}

void Raise(std::shared_ptr<const Exception> error, std::size_t skip) {
  RaiseAddresses addresses{};
  std::size_t count = platform::CaptureCallers(skip, addresses.data(), addresses.size());
  throw MakeRaisedError(std::move(error), 0, addresses, count);
}

HLPMAP_ROUTINE RaisedError RaisedHere(std::shared_ptr<const Exception> error,
                                      std::uint16_t number) {
  RaiseAddresses addresses{};
  std::size_t count = platform::CaptureCallers(0, addresses.data(), addresses.size());
  return MakeRaisedError(std::move(error), number, addresses, count);
}
