// What the Windows tool learns of its standard streams, through entries of the table of system
// calls that stand in for the system's: a stream without a handle, and a file whose identity the
// system cannot give (Windows 7 has no FileIdInfo, and answers ERROR_INVALID_PARAMETER).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <span>

#include "platform/files.h"
#include "platform/win32/system_calls.h"
#include "scratch_folder.h"

namespace {

// The handle that the stand-in gives for standard output, and what its identity call answers: the
// system's answer where it is ERROR_SUCCESS.
HANDLE standardOutput = nullptr;
DWORD identityError = ERROR_SUCCESS;
// The system's own entries, which the stand-ins pass on to.
platform::SystemCalls systemEntries;

DWORD GiveStandardOutput(DWORD, HANDLE& handle) {
  handle = standardOutput;
  return ERROR_SUCCESS;
}

DWORD AnswerIdentity(HANDLE file, FILE_ID_INFO& information) {
  if (identityError != ERROR_SUCCESS) return identityError;
  return systemEntries.getFileIdInfo(file, information);
}

}  // namespace

TEST(WindowsStreamTarget, IsTheFileOnDiskOrNoneWhereItCannotBeTold) {
  ScratchFolder folder("hlpmap-stream-target-");
  const std::filesystem::path log = folder.Path() / "log";
  std::ofstream(log) << "log";
  const HANDLE file = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  platform::FileIdentity identity;
  ASSERT_EQ(platform::IdentityOf(log.string().c_str(), identity), platform::kSuccess);
  struct Case {
    const char* what;
    HANDLE handle;
    DWORD identityError;
    platform::SystemError result;
    bool targetIsTheFile;
  };
  const Case cases[] = {
      {"a file", file, ERROR_SUCCESS, platform::kSuccess, true},
      {"no handle at all", nullptr, ERROR_SUCCESS, platform::kSuccess, false},
      {"a file of a system without FileIdInfo", file, ERROR_INVALID_PARAMETER, platform::kSuccess,
       false},
      {"a file whose identity fails", file, ERROR_GEN_FAILURE, platform::kErrorGenFailure, false},
  };
  systemEntries = platform::systemCalls;
  for (const Case& test : cases) {
    standardOutput = test.handle;
    identityError = test.identityError;
    platform::systemCalls.getStdHandle = GiveStandardOutput;
    platform::systemCalls.getFileIdInfo = AnswerIdentity;
    platform::StreamTarget target = platform::FileIdentity{1, 1};
    const platform::SystemError result =
        platform::TargetOf(platform::StandardStream::kOutput, target);
    platform::systemCalls = systemEntries;
    EXPECT_EQ(result, test.result) << test.what;
    EXPECT_EQ(target.has_value(), test.targetIsTheFile) << test.what;
    if (target && test.targetIsTheFile) {
      EXPECT_TRUE(platform::WritesInto(target, identity)) << test.what;
    }
  }
  CloseHandle(file);
}
