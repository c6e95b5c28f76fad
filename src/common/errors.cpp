#include "common/errors.h"

#include "common/decimal_digits.h"

namespace {

// The class names and messages are the tool's fixed output, which the fatal report prints and
// users match byte for byte.
constexpr std::string_view kInOutClass = "EInOutError";
constexpr std::string_view kOutOfMemoryClass = "EOutOfMemory";
constexpr std::string_view kUnknownClass = "Exception";
constexpr std::string_view kUnknownError = "Unknown Run-Time error : ";

struct ErrorEntry {
  ErrorNumber number;
  std::string_view className;
  std::string_view message;
};

constexpr ErrorEntry kErrorTable[] = {
    {ErrorNumber::kFileNotFound, kInOutClass, "File not found"},
    {ErrorNumber::kInvalidFilename, kInOutClass, "Invalid filename"},
    {ErrorNumber::kTooManyOpenFiles, kInOutClass, "Too many open files"},
    {ErrorNumber::kAccessDenied, kInOutClass, "Access denied"},
    {ErrorNumber::kInvalidFileHandle, kInOutClass, "Invalid file handle"},
    {ErrorNumber::kReadPastEnd, kInOutClass, "Read past end of file"},
    {ErrorNumber::kDiskFull, kInOutClass, "Disk Full"},
    {ErrorNumber::kFileNotAssigned, kInOutClass, "File not assigned"},
    {ErrorNumber::kFileNotOpen, kInOutClass, "File not open"},
    {ErrorNumber::kFileNotOpenForOutput, kInOutClass, "File not open for output"},
    {ErrorNumber::kInvalidInput, kInOutClass, "Invalid input"},
    {ErrorNumber::kInvalidFunction, kOutOfMemoryClass, "Out of memory"},
    {ErrorNumber::kOutOfMemory, kOutOfMemoryClass, "Out of memory"},
    {ErrorNumber::kInvalidPointer, "EInvalidPointer", "Invalid pointer operation"},
    {ErrorNumber::kAccessViolation, "EAccessViolation", "Access violation"},
    {ErrorNumber::kControlC, "EControlC", "Control-C hit"},
};

// The number's entry, or nothing for a number that the table does not list.
const ErrorEntry* FindEntry(ErrorNumber number) {
  for (const auto& entry : kErrorTable) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

std::shared_ptr<const Exception> outOfMemory;
std::shared_ptr<const Exception> invalidPointer;

std::shared_ptr<const Exception> MakeError(ErrorNumber number) {
  ErrorDescription description = DescribeError(number);
  return std::make_shared<const Exception>(description.className,
                                           std::string(description.Message()));
}

using RaiseAddresses = std::array<platform::CodeAddress, RaisedError::kMaxCallers + 1>;

// The first address is where the error was raised, the others are its callers.
RaisedError MakeRaisedError(std::shared_ptr<const Exception> error, ErrorNumber number,
                            const RaiseAddresses& addresses, std::size_t count) {
  RaisedError raised{std::move(error), number, 0, {}, 0};
  if (count > 0) raised.raiseAddress = addresses[0];
  for (std::size_t i = 1; i < count; ++i) raised.callers[raised.callerCount++] = addresses[i];
  return raised;
}

}  // namespace

ErrorDescription DescribeError(ErrorNumber number) {
  ErrorDescription description{kUnknownClass, {}, 0};
  auto append = [&description](std::string_view text) {
    description.messageSize += text.copy(description.message.data() + description.messageSize,
                                         description.message.size() - description.messageSize);
  };
  if (const ErrorEntry* entry = FindEntry(number)) {
    description.className = entry->className;
    append(entry->message);
    return description;
  }
  append(kUnknownError);
  append(DecimalDigits(static_cast<std::uint16_t>(number), 3).Text());
  return description;
}

void PrepareErrors() {
  outOfMemory = MakeError(ErrorNumber::kOutOfMemory);
  invalidPointer = MakeError(ErrorNumber::kInvalidPointer);
}

bool ErrorsPrepared() { return outOfMemory != nullptr; }

std::shared_ptr<const Exception> ErrorFromNumber(ErrorNumber number) {
  // The prepared errors come back before anything is made: there may be no memory for it.
  if (number == ErrorNumber::kOutOfMemory || number == ErrorNumber::kInvalidFunction) {
    return outOfMemory;
  }
  if (number == ErrorNumber::kInvalidPointer) return invalidPointer;
  return MakeError(number);
}

// The device errors move clear of the I/O numbers (19 to 31 become 150 to 162); a sharing
// violation, a folder that is not empty and a name that exists already are all "Access denied";
// a full disk is the I/O error of a failed write. Every other code is its own number, taken to
// its low 16 bits.
ErrorNumber IoErrorFromSystemError(platform::SystemError code) {
  constexpr platform::SystemError kDeviceErrorShift = 131;
  if (code >= platform::kErrorWriteProtect && code <= platform::kErrorGenFailure) {
    return static_cast<ErrorNumber>(code + kDeviceErrorShift);
  }
  if (code == platform::kErrorSharingViolation || code == platform::kErrorDirNotEmpty ||
      code == platform::kErrorAlreadyExists) {
    return ErrorNumber::kAccessDenied;
  }
  if (code == platform::kErrorDiskFull) return ErrorNumber::kDiskFull;
  return static_cast<ErrorNumber>(code & 0xFFFF);
}

ErrorNumber ErrorFromFault(platform::Fault fault) {
  switch (fault) {
    case platform::Fault::kAccessViolation: return ErrorNumber::kAccessViolation;
    case platform::Fault::kStackOverflow: return ErrorNumber::kStackOverflow;
    case platform::Fault::kIntegerDivideByZero: return ErrorNumber::kIntegerDivideByZero;
    case platform::Fault::kIntegerOverflow: return ErrorNumber::kIntegerOverflow;
    case platform::Fault::kFloatingPoint: return ErrorNumber::kFloatingPoint;
    case platform::Fault::kPrivilegedInstruction: return ErrorNumber::kPrivilegedInstruction;
    case platform::Fault::kSevereException: return ErrorNumber::kControlC;
    case platform::Fault::kOtherException: return ErrorNumber::kOtherException;
  }
  return ErrorNumber::kOtherException;
}

void Raise(std::shared_ptr<const Exception> error, std::size_t skip) {
  RaiseAddresses addresses{};
  std::size_t count = platform::CaptureCallers(skip, addresses.data(), addresses.size());
  throw MakeRaisedError(std::move(error), ErrorNumber{}, addresses, count);
}

HLPMAP_ROUTINE RaisedError RaisedHere(std::shared_ptr<const Exception> error,
                                      ErrorNumber number) {
  RaiseAddresses addresses{};
  std::size_t count = platform::CaptureCallers(0, addresses.data(), addresses.size());
  return MakeRaisedError(std::move(error), number, addresses, count);
}
