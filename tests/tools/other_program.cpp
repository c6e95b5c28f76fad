// Another program that meets one of a run's files while the stand-in 7-Zip waits after it
// extracted the pair (standin_7z.cpp):
//   other_program FILE write|read|read-sharing|read-only
// It makes the handshake's events, writes "ready" to standard output and waits for the pair.
// Then "write" opens the file for writing, letting others read and write; "read" opens it for
// reading, letting others only read; "read-sharing" opens it for reading, letting others read,
// write and delete, as a program that only looks does; "read-only" gives it the read-only
// attribute. It writes "done", or the system's error code, and lets the stand-in end; what it
// opened stays open until its standard input ends. It exits with 0 when it did what it was asked,
// else 1.
#include <windows.h>

#include <string>
#include <string_view>

#include "handshake.h"

namespace {

void Say(const std::string& line) {
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

// Does to the file what `way` says; returns 0 or the system's error code.
DWORD Act(const char* name, std::string_view way, HANDLE& held) {
  if (way == "read-only") {
    return SetFileAttributesA(name, FILE_ATTRIBUTE_READONLY) ? ERROR_SUCCESS : GetLastError();
  }
  const bool writes = way == "write";
  DWORD share = FILE_SHARE_READ;
  if (writes) share |= FILE_SHARE_WRITE;
  if (way == "read-sharing") share |= FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  held = CreateFileA(name, writes ? GENERIC_WRITE : GENERIC_READ, share, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  return held != INVALID_HANDLE_VALUE ? ERROR_SUCCESS : GetLastError();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 1;
  HANDLE extracted = CreateEventA(nullptr, TRUE, FALSE, kPairExtractedEvent);
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, kOtherProgramDoneEvent);
  if (extracted == nullptr || done == nullptr) return 1;
  Say("ready");
  if (WaitForSingleObject(extracted, kHandshakeWaitMs) != WAIT_OBJECT_0) {
    Say("no pair");
    return 1;
  }
  HANDLE held = INVALID_HANDLE_VALUE;
  const DWORD error = Act(argv[1], argv[2], held);
  Say(error == ERROR_SUCCESS ? "done" : "error " + std::to_string(error));
  SetEvent(done);
  char input = 0;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &input, 1, &got, nullptr) && got > 0) {
  }
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  return error == ERROR_SUCCESS ? 0 : 1;
}
