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

  EInOutError(std::uint16_t errorCode, std::string message)
      : Exception(std::string(kName), std::move(message)), errorCode_(errorCode) {}
  std::uint16_t ErrorCode() const { return errorCode_; }

 private:
  std::uint16_t errorCode_;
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

// The error numbers that the tool gives errors of its own; every other number it meets comes
// from the system (mapped by IoErrorFromSystemError) or from the I/O checks (io_check.h).
constexpr std::uint16_t kErrorOutOfMemoryAtStart = 1;
constexpr std::uint16_t kErrorIntegerDivideByZero = 200;
constexpr std::uint16_t kErrorStackOverflow = 202;
constexpr std::uint16_t kErrorOutOfMemory = 203;
constexpr std::uint16_t kErrorInvalidPointer = 204;
constexpr std::uint16_t kErrorFloatingPoint = 207;
constexpr std::uint16_t kErrorIntegerOverflow = 215;
constexpr std::uint16_t kErrorAccessViolation = 216;
constexpr std::uint16_t kErrorControlC = 217;
constexpr std::uint16_t kErrorPrivilegedInstruction = 218;
constexpr std::uint16_t kErrorOtherException = 255;

// The error number of a processor fault or an unhandled system exception.
std::uint16_t ErrorFromFault(platform::Fault fault);

// Class name and message of an error number, without allocating: the fault handler uses it.
struct ErrorDescription {
  std::string_view className;
  std::array<char, 40> message;
  std::size_t messageSize;

  std::string_view Message() const { return {message.data(), messageSize}; }
};
ErrorDescription DescribeError(std::uint16_t number);

// Makes the errors that must not need memory when they happen (numbers 1, 203 and 204).
void PrepareErrors();
bool ErrorsPrepared();

// The error object for a number: an I/O error number or the number of a processor fault.
std::shared_ptr<const Exception> ErrorFromNumber(std::uint16_t number);

// The I/O error number for a Windows system error code.
std::uint16_t IoErrorFromSystemError(platform::SystemError code);

// A raised error: the object, where it was raised, and the return addresses it passed through.
struct RaisedError {
  static constexpr std::size_t kMaxCallers = 16;

  std::shared_ptr<const Exception> error;  // none for a failure before start-up is done
  std::uint16_t number;                    // reported when there is no error object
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
RaisedError RaisedHere(std::shared_ptr<const Exception> error, std::uint16_t number);
