// The errors that end a run. Every one is an Exception; nothing in the tool catches them but the
// top of the run, which hands them to the fatal report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/call_stack.h"
#include "platform/system_error.h"

// An error number: what the error table is looked up by. I/O errors, processor faults and the
// run-time errors share the one table. A Windows system code becomes an error number only
// through IoErrorFromSystemError, and any 16-bit value may come out of it; those with a meaning
// of their own are named here.
enum class ErrorNumber : std::uint16_t {
  // I/O errors.
  kInvalidFunction = 1,  // a system call's ERROR_INVALID_FUNCTION; the table says out of memory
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

// An error that ends the run: the class name and the message that the fatal report prints. An
// error number gives both through the error table; a step that raises an error of its own names
// them itself.
class Exception {
 public:
  Exception(std::string_view className, std::string message)
      : className_(className), message_(std::move(message)) {}

  const std::string& ClassName() const { return className_; }
  const std::string& Message() const { return message_; }

 private:
  std::string className_;
  std::string message_;
};

// The error number of a processor fault or an unhandled system exception.
ErrorNumber ErrorFromFault(platform::Fault fault);

// Class name and message of an error number, without allocating: the fault handler uses it. The
// field holds every message whole, as the error table is checked to fit it when it is compiled.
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
