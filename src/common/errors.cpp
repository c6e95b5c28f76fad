#include "common/errors.h"

#include "common/decimal_digits.h"

namespace {

// The messages, like the log texts, are the tool's fixed output, matched byte for byte.
constexpr std::string_view kUnknownError = "Unknown Run-Time error : ";

// The class of the error object that a number gives.
enum class ErrorKind {
  kInOut,
  kOutOfMemory,
  kInvalidPointer,
  kAccessViolation,
  kControlC,
  kException,  // every number that the table does not list
};

std::string_view ClassName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kInOut: return EInOutError::kName;
    case ErrorKind::kOutOfMemory: return EOutOfMemory::kName;
    case ErrorKind::kInvalidPointer: return EInvalidPointer::kName;
    case ErrorKind::kAccessViolation: return EAccessViolation::kName;
    case ErrorKind::kControlC: return EControlC::kName;
    case ErrorKind::kException: return Exception::kName;
  }
  return Exception::kName;
}

struct ErrorEntry {
  ErrorNumber number;
  ErrorKind kind;
  std::string_view message;
};

constexpr ErrorEntry kErrorTable[] = {
    {ErrorNumber::kFileNotFound, ErrorKind::kInOut, "File not found"},
    {ErrorNumber::kInvalidFilename, ErrorKind::kInOut, "Invalid filename"},
    {ErrorNumber::kTooManyOpenFiles, ErrorKind::kInOut, "Too many open files"},
    {ErrorNumber::kAccessDenied, ErrorKind::kInOut, "Access denied"},
    {ErrorNumber::kInvalidFileHandle, ErrorKind::kInOut, "Invalid file handle"},
    {ErrorNumber::kReadPastEnd, ErrorKind::kInOut, "Read past end of file"},
    {ErrorNumber::kDiskFull, ErrorKind::kInOut, "Disk Full"},
    {ErrorNumber::kFileNotAssigned, ErrorKind::kInOut, "File not assigned"},
    {ErrorNumber::kFileNotOpen, ErrorKind::kInOut, "File not open"},
    {ErrorNumber::kFileNotOpenForOutput, ErrorKind::kInOut, "File not open for output"},
    {ErrorNumber::kInvalidInput, ErrorKind::kInOut, "Invalid input"},
    {ErrorNumber::kOutOfMemoryAtStart, ErrorKind::kOutOfMemory, "Out of memory"},
    {ErrorNumber::kOutOfMemory, ErrorKind::kOutOfMemory, "Out of memory"},
    {ErrorNumber::kInvalidPointer, ErrorKind::kInvalidPointer, "Invalid pointer operation"},
    {ErrorNumber::kAccessViolation, ErrorKind::kAccessViolation, "Access violation"},
    {ErrorNumber::kControlC, ErrorKind::kControlC, "Control-C hit"},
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
  ErrorDescription description{Exception::kName, {}, 0};
  auto append = [&description](std::string_view text) {
    description.messageSize += text.copy(description.message.data() + description.messageSize,
                                         description.message.size() - description.messageSize);
  };
  if (const ErrorEntry* entry = FindEntry(number)) {
    description.className = ClassName(entry->kind);
    append(entry->message);
    return description;
  }
  append(kUnknownError);
  append(DecimalDigits(static_cast<std::uint16_t>(number), 3).Text());
  return description;
}

void PrepareErrors() {
  outOfMemory = std::make_shared<const EOutOfMemory>(
      std::string(DescribeError(ErrorNumber::kOutOfMemory).Message()));
  invalidPointer = std::make_shared<const EInvalidPointer>(
      std::string(DescribeError(ErrorNumber::kInvalidPointer).Message()));
}

bool ErrorsPrepared() { return outOfMemory != nullptr; }

std::shared_ptr<const Exception> ErrorFromNumber(ErrorNumber number) {
  const ErrorEntry* entry = FindEntry(number);
  const ErrorKind kind = entry != nullptr ? entry->kind : ErrorKind::kException;
  // The prepared errors come back before anything is made: there may be no memory for it.
  if (kind == ErrorKind::kOutOfMemory) return outOfMemory;
  if (kind == ErrorKind::kInvalidPointer) return invalidPointer;
  std::string message(DescribeError(number).Message());
  switch (kind) {
    case ErrorKind::kInOut: return std::make_shared<const EInOutError>(number, message);
    case ErrorKind::kAccessViolation: return std::make_shared<const EAccessViolation>(message);
    case ErrorKind::kControlC: return std::make_shared<const EControlC>(message);
    default: return std::make_shared<const Exception>(std::string(Exception::kName), message);
  }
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
