// Names between the system, which keeps them in UTF-16, and the tool, which works in the ANSI
// code page.
#pragma once

#include <string>
#include <string_view>

#include "platform/system_error.h"

namespace platform {

// The text in the ANSI code page, each character spelled exactly. Fails with
// kErrorNoUnicodeTranslation where a character has no exact spelling. The "A" calls would put a
// look-alike in its place ("O" for a Greek capital omega). A name would then lead to another file.
SystemError AnsiName(std::wstring_view text, std::string& name);

// The text in the ANSI code page, with "?" for each character without an exact spelling. No Windows
// name holds a "?", so such a name leads to no file.
std::string AnsiNameOrNone(std::wstring_view text);

// Sets `wide` to the ANSI text in UTF-16, for the "W" calls.
SystemError WideName(std::string_view name, std::wstring& wide);

}  // namespace platform
