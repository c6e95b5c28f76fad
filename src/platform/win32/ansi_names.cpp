#include "platform/win32/ansi_names.h"

#include "platform/win32/system_calls.h"

namespace platform {
namespace {

// Converts the text. `substituted` tells whether a character had no exact spelling and got "?".
std::string Convert(std::wstring_view text, bool& substituted) {
  substituted = false;
  if (text.empty()) return {};
  // Where the ANSI code page is UTF-8, every character has its spelling. The flags and the default
  // character must then be left out. Only a broken surrogate pair fails.
  UINT codePage = 0;
  systemCalls.getACP(codePage);
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* used = utf8 ? nullptr : &usedDefault;
  const char* defaultChar = utf8 ? nullptr : "?";
  int size = 0;
  std::string name;
  DWORD error = SystemCall(&SystemCalls::wideCharToMultiByte, flags, text, nullptr, 0, defaultChar,
                           used, size);
  if (error == ERROR_SUCCESS) {
    name.assign(static_cast<std::size_t>(size), '\0');
    int length = 0;
    error = SystemCall(&SystemCalls::wideCharToMultiByte, flags, text, name.data(), size,
                       defaultChar, used, length);
    if (length != size) error = ERROR_INSUFFICIENT_BUFFER;
  }
  if (error != ERROR_SUCCESS) {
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

SystemError WideName(std::string_view name, std::wstring& wide) {
  wide.clear();
  if (name.empty()) return kSuccess;
  int size = 0;
  DWORD error = SystemCall(&SystemCalls::multiByteToWideChar, name, nullptr, 0, size);
  if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  wide.assign(static_cast<std::size_t>(size), L'\0');
  int length = 0;
  error = SystemCall(&SystemCalls::multiByteToWideChar, name, wide.data(), size, length);
  if (error != ERROR_SUCCESS) wide.clear();
  return SystemErrorOf(error);
}

}  // namespace platform
