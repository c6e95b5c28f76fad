// The errors that end a run. Every one is an Exception or derived from it; nothing in the tool
// catches them but the top of the run, which hands them to the fatal report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

// An error number: what the error table is looked up by. I/O errors, processor faults and the
// run-time errors share the one table. A Windows system code becomes an error number only
// through IoErrorFromSystemError, and any 16-bit value may come out of it; those with a meaning
// of their own are named here.
enum class ErrorNumber : std::uint16_t {
  // I/O errors, of the class EInOutError.
  kFileNotFound = 2,
  kInvalidFilename = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidFileHandle = 6,
  kReadPastEnd = 100,  // an exact read got fewer bytes than it asked for
  kDiskFull = 101,     // a text channel could not hand its buffer over whole
  kFileNotAssigned = 102,
  kFileNotOpen = 103,
  kFileNotOpenForOutput = 105,
  kInvalidInput = 106,
  // Run-time errors and processor faults.
  kOutOfMemoryAtStart = 1,
  kIntegerDivideByZero = 200,
  kStackOverflow = 202,
  kOutOfMemory = 203,
  kInvalidPointer = 204,
  kFloatingPoint = 207,
  kIntegerOverflow = 215,
  kAccessViolation = 216,
  kControlC = 217,
  kPrivilegedInstruction = 218,
  kOtherException = 255,
};

class Exception {
 public:
  static constexpr std::string_view kName = "Exception";

  Exception(std::string className, std::string message)
      : className_(std::move(className)), message_(std::move(message)) {}
  virtual ~Exception() = default;

  const std::string& ClassName() const { return className_; }
  const std::string& Message() const { return message_; }

 private:
  std::string className_;
  std::string message_;
};

class EInOutError : public Exception {
 public:
  static constexpr std::string_view kName = "EInOutError";

  EInOutError(ErrorNumber errorCode, std::string message)
      : Exception(std::string(kName), std::move(message)), errorCode_(errorCode) {}
  ErrorNumber ErrorCode() const { return errorCode_; }

 private:
  ErrorNumber errorCode_;
};

class ERegistryException : public Exception {
 public:
  static constexpr std::string_view kName = "ERegistryException";

  explicit ERegistryException(std::string message)
      : Exception(std::string(kName), std::move(message)) {}
};

class EOutOfMemory : public Exception {
 public:
  static constexpr std::string_view kName = "EOutOfMemory";

  explicit EOutOfMemory(std::string message) : Exception(std::string(kName), std::move(message)) {}
};

class EInvalidPointer : public Exception {
 public:
  static constexpr std::string_view kName = "EInvalidPointer";

  explicit EInvalidPointer(std::string message)
      : Exception(std::string(kName), std::move(message)) {}
};

class EAccessViolation : public Exception {
 public:
  static constexpr std::string_view kName = "EAccessViolation";

  explicit EAccessViolation(std::string message)
      : Exception(std::string(kName), std::move(message)) {}
};

class EControlC : public Exception {
 public:
  static constexpr std::string_view kName = "EControlC";

  explicit EControlC(std::string message) : Exception(std::string(kName), std::move(message)) {}
};

// The error number of a processor fault or an unhandled system exception.
ErrorNumber ErrorFromFault(platform::Fault fault);

// Class name and message of an error number, without allocating: the fault handler uses it.
struct ErrorDescription {
  std::string_view className;
  std::array<char, 40> message;
  std::size_t messageSize;

  std::string_view Message() const { return {message.data(), messageSize}; }
};
ErrorDescription DescribeError(ErrorNumber number);

// Makes the errors that must not need memory when they happen: out of memory and an invalid
// pointer.
void PrepareErrors();
bool ErrorsPrepared();

// The error object for a number: an I/O error number or the number of a processor fault.
std::shared_ptr<const Exception> ErrorFromNumber(ErrorNumber number);

// The I/O error number for a Windows system error code.
ErrorNumber IoErrorFromSystemError(platform::SystemError code);

// A raised error: the object, where it was raised, and the return addresses it passed through.
struct RaisedError {
  static constexpr std::size_t kMaxCallers = 16;

  std::shared_ptr<const Exception> error;  // none for a failure before start-up is done
  ErrorNumber number;                      // reported when there is no error object
  platform::CodeAddress raiseAddress;
  std::array<platform::CodeAddress, kMaxCallers> callers;
  std::size_t callerCount;
};

// Raises the error at the return address into the caller of Raise, or, with `skip`, that many
// routines further out.
[[noreturn]] void Raise(std::shared_ptr<const Exception> error, std::size_t skip = 0);

// The error as raised at the return address into the caller of RaisedHere, for a failure that
// cannot be thrown (throwing takes memory) and goes straight to the fatal report. Without an
// error object, for a failure before the error objects exist, it is reported by its number.
RaisedError RaisedHere(std::shared_ptr<const Exception> error, ErrorNumber number);
