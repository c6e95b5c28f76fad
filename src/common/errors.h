// The errors that end a run. Only the top of the run catches them, for the fatal report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/call_stack.h"
#include "platform/system_error.h"

// The key of the one table of I/O errors, processor faults and run-time errors. A system code may
// become any 16-bit number (IoErrorFromSystemError). The ones with a meaning are named here.
enum class ErrorNumber : std::uint16_t {
  // I/O errors.
  kInvalidFunction = 1,  // a system call's ERROR_INVALID_FUNCTION, reported as out of memory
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

// An error that ends the run: the class name and the message that the fatal report prints.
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

// The class name and message of an error number. Nothing is allocated, because the fault handler
// uses this. The field holds every message of the table whole, and the compiler checks that.
struct ErrorDescription {
  std::string_view className;
  std::array<char, 40> message;
  std::size_t messageSize;

  std::string_view Message() const { return {message.data(), messageSize}; }
};
ErrorDescription DescribeError(ErrorNumber number);

// Makes the errors that must need no memory when they happen: out of memory, invalid pointer.
void PrepareErrors();
bool ErrorsPrepared();

// The error object for an I/O error number or the number of a processor fault.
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

// Raises the error at the return address into the caller of Raise, or `skip` routines further out.
[[noreturn]] void Raise(std::shared_ptr<const Exception> error, std::size_t skip = 0);

// The error raised at the return address into RaisedHere's caller, for the fatal report without a
// throw, because throwing takes memory. Before the error objects exist it has only its number.
RaisedError RaisedHere(std::shared_ptr<const Exception> error, ErrorNumber number);
