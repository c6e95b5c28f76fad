// The presence test that several steps share, and the names of the files that 7-Zip extracts.
#pragma once

#include "common/short_text.h"
#include "platform/platform.h"

// Fixed names, well inside 255 bytes: they go to the platform's file calls as they are.
inline constexpr const char* kIvbFileName = "#IVB";
inline constexpr const char* kStringsFileName = "#STRINGS";

// A name counts as an existing file when it can be queried and is not a folder.
inline bool FilePresent(const ShortText& name) { return platform::FilePresent(name.CString()); }
