// The tool's console log, captured for a test to read.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"

// Sends standard output into a capture and binds the console to it, as start-up binds the
// console to standard output: the Windows console writes to the handle it was bound to.
inline void CaptureConsole() {
  ::testing::internal::CaptureStdout();
  platform::BindConsole();
}

// Ends the capture; returns what was written.
inline std::string CapturedConsole() { return ::testing::internal::GetCapturedStdout(); }
