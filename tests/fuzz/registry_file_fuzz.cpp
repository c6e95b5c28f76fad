// Reads any registry file text and checks what must always hold: key and value names are kept
// in lower case, reading the same file twice changes nothing more, and the text means the same
// with a UTF-8 byte-order mark or, where it is ASCII, as UTF-16LE with its byte-order mark.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/registry_file.h"

namespace {

using platform::RegistryKeys;

void Require(bool holds) {
  if (!holds) std::abort();
}

RegistryKeys Read(std::string_view text) {
  RegistryKeys keys;
  platform::ApplyRegistryFile(text, keys);
  return keys;
}

bool IsAscii(std::string_view text) {
  for (char byte : text) {
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  }
  return true;
}

std::string Utf16(std::string_view ascii) {
  std::string text = "\xFF\xFE";
  for (char byte : ascii) {
    text += byte;
    text += '\0';
  }
  return text;
}

void Check(std::string_view text) {
  RegistryKeys keys = Read(text);
  for (const auto& [path, values] : keys) {
    Require(platform::LowerCase(path) == path);
    for (const auto& [name, value] : values) Require(platform::LowerCase(name) == name);
  }

  RegistryKeys twice = keys;
  platform::ApplyRegistryFile(text, twice);
  Require(twice == keys);

  bool marked = text.starts_with("\xFF\xFE") || text.starts_with("\xEF\xBB\xBF");
  if (!marked) {
    Require(Read("\xEF\xBB\xBF" + std::string(text)) == keys);
    if (IsAscii(text)) Require(Read(Utf16(text)) == keys);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text);
  // Most mutations lose the first line; read each input once more as the body of a file.
  Check("REGEDIT4\r\n" + std::string(text));
  return 0;
}
