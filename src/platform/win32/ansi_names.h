// Names between the system, which keeps them in UTF-16, and the tool, which works in the ANSI
// code page.
#pragma once

#include <string>
#include <string_view>

#include "platform/system_error.h"

namespace platform {

// The text in the ANSI code page, each character spelled exactly. Where a character has no
// spelling there, the system's own conversion (the "A" calls) would put a look-alike in its place,
// "O" for a Greek capital omega, and a name would lead to another file: that fails with
// kErrorNoUnicodeTranslation. Where the ANSI code page is UTF-8, every character has one.
SystemError AnsiName(std::wstring_view text, std::string& name);

// The text in the ANSI code page, with "?" for each character that has no exact spelling there:
// no Windows name holds a "?", so a name with one leads to no file at all.
std::string AnsiNameOrNone(std::wstring_view text);

// Sets `wide` to the ANSI text in UTF-16, for the "W" calls.
SystemError WideName(std::string_view name, std::wstring& wide);

}  // namespace platform
