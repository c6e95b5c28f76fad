// The presence test and the removal that several steps share.
#pragma once

#include "common/short_text.h"
#include "platform/platform.h"

// A name counts as an existing file when it can be queried and is not a folder.
inline bool FilePresent(const ShortText& name) { return platform::FilePresent(name.CString()); }

// Deletes the file if the system lets it; a name that is not there is no error.
inline void RemoveFile(const ShortText& name) { platform::RemoveFile(name.CString()); }
