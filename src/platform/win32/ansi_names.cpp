#include "platform/win32/ansi_names.h"

#include <windows.h>

namespace platform {
namespace {

// Converts the text; `substituted` tells whether a character had no exact spelling and got "?".
std::string Convert(std::wstring_view text, bool& substituted) {
  substituted = false;
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // Where the ANSI code page is UTF-8 every character has its spelling, and the flags and the
  // default character must be left out; only a broken surrogate pair fails.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* used = utf8 ? nullptr : &usedDefault;
  const char* defaultChar = utf8 ? nullptr : "?";
  const int size =
      WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, defaultChar, used);
  std::string name(static_cast<std::size_t>(size), '\0');
  if (size == 0 || WideCharToMultiByte(CP_ACP, flags, text.data(), length, name.data(), size,
                                       defaultChar, used) != size) {
    // Nothing of it could be spelled.
    substituted = true;
    return std::string(text.size(), '?');
  }
  substituted = usedDefault != FALSE;
  return name;
}

}  // namespace

SystemError AnsiName(std::wstring_view text, std::string& name) {
  bool substituted = false;
  std::string converted = Convert(text, substituted);
  if (substituted) return kErrorNoUnicodeTranslation;
  name = std::move(converted);
  return kSuccess;
}

std::string AnsiNameOrNone(std::wstring_view text) {
  bool substituted = false;
  return Convert(text, substituted);
}

std::wstring WideName(std::string_view name) {
  if (name.empty()) return {};
  const int length = static_cast<int>(name.size());
  const int size = MultiByteToWideChar(CP_ACP, 0, name.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), length, wide.data(), size);
  return wide;
}

}  // namespace platform
