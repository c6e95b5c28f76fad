#include "common/errors.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

#include "common/decimal_digits.h"

namespace {

// The fatal report prints these byte for byte.
constexpr std::string_view kInOutClass = "EInOutError";
constexpr std::string_view kOutOfMemoryClass = "EOutOfMemory";
constexpr std::string_view kUnknownClass = "Exception";
constexpr std::string_view kUnknownError = "Unknown Run-Time error : ";

// The errors whose objects are made at start-up, so that reporting them needs no memory.
std::shared_ptr<const Exception> outOfMemory;
std::shared_ptr<const Exception> invalidPointer;

using platform::Fault;

// An error number's class name and message, and the processor fault it stands for. `prepared` is
// where its object is kept, for an error made at start-up. The numbers 1 and 203 are one error.
struct ErrorEntry {
  ErrorNumber number;
  // Empty for an unknown run-time error, of the class Exception with its number in the message.
  std::string_view className;
  std::string_view message;
  std::shared_ptr<const Exception>* prepared = nullptr;
  std::optional<Fault> fault = std::nullopt;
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
    {ErrorNumber::kInvalidFunction, kOutOfMemoryClass, "Out of memory", &outOfMemory},
    {ErrorNumber::kIntegerDivideByZero, {}, {}, nullptr, Fault::kIntegerDivideByZero},
    {ErrorNumber::kStackOverflow, {}, {}, nullptr, Fault::kStackOverflow},
    {ErrorNumber::kOutOfMemory, kOutOfMemoryClass, "Out of memory", &outOfMemory},
    {ErrorNumber::kInvalidPointer, "EInvalidPointer", "Invalid pointer operation", &invalidPointer},
    {ErrorNumber::kFloatingPoint, {}, {}, nullptr, Fault::kFloatingPoint},
    {ErrorNumber::kIntegerOverflow, {}, {}, nullptr, Fault::kIntegerOverflow},
    {ErrorNumber::kAccessViolation, "EAccessViolation", "Access violation", nullptr,
     Fault::kAccessViolation},
    {ErrorNumber::kControlC, "EControlC", "Control-C hit", nullptr, Fault::kSevereException},
    {ErrorNumber::kPrivilegedInstruction, {}, {}, nullptr, Fault::kPrivilegedInstruction},
    {ErrorNumber::kOtherException, {}, {}, nullptr, Fault::kOtherException},
};

// A description holds every message whole, an unknown error's too, with its number's most digits.
constexpr std::size_t kMessageField = std::tuple_size_v<decltype(ErrorDescription::message)>;
static_assert(std::ranges::all_of(kErrorTable, [](const ErrorEntry& entry) {
  return entry.message.size() <= kMessageField;
}));
static_assert(kUnknownError.size() + std::numeric_limits<std::uint16_t>::digits10 + 1 <=
              kMessageField);

// The number's entry, or nothing for a number that the table does not list.
const ErrorEntry* FindEntry(ErrorNumber number) {
  const auto entry = std::ranges::find(kErrorTable, number, &ErrorEntry::number);
  return entry != std::end(kErrorTable) ? entry : nullptr;
}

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
  const ErrorEntry* entry = FindEntry(number);
  if (entry != nullptr && !entry->message.empty()) {
    description.className = entry->className;
    append(entry->message);
  } else {
    append(kUnknownError);
    append(DecimalDigits(static_cast<std::uint16_t>(number), 3).Text());
  }
  return description;
}

void PrepareErrors() {
  for (const ErrorEntry& entry : kErrorTable) {
    // Once for each error, however many numbers share it.
    if (entry.prepared != nullptr && *entry.prepared == nullptr) {
      *entry.prepared = MakeError(entry.number);
    }
  }
}

bool ErrorsPrepared() { return outOfMemory != nullptr; }

std::shared_ptr<const Exception> ErrorFromNumber(ErrorNumber number) {
  // Prepared errors come back without making anything, because there may be no memory for it.
  const ErrorEntry* entry = FindEntry(number);
  return entry != nullptr && entry->prepared != nullptr ? *entry->prepared : MakeError(number);
}

// The device errors 19 to 31 become 150 to 162, clear of the I/O numbers. A sharing violation, a
// folder not empty and a name that exists are "Access denied". A full disk is 101, the number of a
// failed write. Any other code is its own number, cut to its low 16 bits.
ErrorNumber IoErrorFromSystemError(platform::SystemError error) {
  constexpr std::uint32_t kDeviceErrorShift = 131;
  const std::uint32_t code = platform::Code(error);
  if (code >= platform::Code(platform::kErrorWriteProtect) &&
      code <= platform::Code(platform::kErrorGenFailure)) {
    return static_cast<ErrorNumber>(code + kDeviceErrorShift);
  }
  if (error == platform::kErrorSharingViolation || error == platform::kErrorDirNotEmpty ||
      error == platform::kErrorAlreadyExists) {
    return ErrorNumber::kAccessDenied;
  }
  if (error == platform::kErrorDiskFull) return ErrorNumber::kDiskFull;
  return static_cast<ErrorNumber>(code & 0xFFFF);
}

ErrorNumber ErrorFromFault(platform::Fault fault) {
  const auto entry = std::ranges::find(kErrorTable, std::optional(fault), &ErrorEntry::fault);
  return entry != std::end(kErrorTable) ? entry->number : ErrorNumber::kOtherException;
}

void Raise(std::shared_ptr<const Exception> error, std::size_t skip) {
  RaiseAddresses addresses{};
  std::size_t count = platform::CaptureCallers(skip, addresses.data(), addresses.size());
  throw MakeRaisedError(std::move(error), ErrorNumber{}, addresses, count);
}

HLPMAP_ROUTINE RaisedError RaisedHere(std::shared_ptr<const Exception> error, ErrorNumber number) {
  RaiseAddresses addresses{};
  std::size_t count = platform::CaptureCallers(0, addresses.data(), addresses.size());
  return MakeRaisedError(std::move(error), number, addresses, count);
}
