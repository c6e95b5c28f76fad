// Reads any registry file text for the keys and value names that its lines name, and checks what
// must always hold of each lookup: a key not found has no value; paths and names compare without
// regard to case; the text means the same with a UTF-8 byte-order mark or, where it is ASCII, as
// UTF-16LE with its byte-order mark; reading the file's lines a second time changes nothing; and
// lines after the text act on the value as they say: a section of the key finds it and keeps its
// value, "[-KEY]" of the key or one above it deletes it, "NAME"=- deletes the value and
// "NAME"="x" sets it, whatever a section of a key below it says.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/registry_file.h"

namespace {

using platform::RegistryLookup;
using platform::RegistryValue;

void Require(bool holds) {
  if (!holds) std::abort();
}

RegistryLookup LookUp(std::string_view text, std::string_view key, std::string_view name) {
  RegistryLookup found = LookUpRegistryFile(text, key, name);
  Require(found.keyFound || found.value == RegistryValue{});
  return found;
}

bool Same(const RegistryLookup& found, const RegistryLookup& other) {
  return found.keyFound == other.keyFound && found.value == other.value;
}

std::string WithCase(std::string_view text, bool upper) {
  std::string changed(text);
  for (char& byte : changed) {
    if (upper && byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
    if (!upper && byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return changed;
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

// The name as a value line writes it: quoted, with its backslashes and quotes escaped.
std::string Quoted(std::string_view name) {
  std::string quoted = "\"";
  for (char byte : name) {
    if (byte == '\\' || byte == '"') quoted += '\\';
    quoted += byte;
  }
  return quoted + "\"";
}

// The keys and value names to look up: the tool's own, and the first few that the text's lines
// name. A key that begins with "-" could not be named by a section, and is left out.
struct Asked {
  std::vector<std::string> keys{"HKEY_CURRENT_USER\\Software\\7-Zip"};
  std::vector<std::string> names{"Path"};
};

Asked NamedIn(std::string_view text) {
  constexpr std::size_t kMostOfEach = 3;
  Asked asked;
  while (!text.empty()) {
    std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
    if (line.starts_with('[') && line.rfind(']') != std::string_view::npos) {
      std::string_view path = line.substr(1, line.rfind(']') - 1);
      if (path.starts_with('-')) path.remove_prefix(1);
      if (!path.empty() && !path.starts_with('-') && asked.keys.size() < kMostOfEach) {
        asked.keys.emplace_back(path);
      }
    } else if (line.starts_with('"') && asked.names.size() < kMostOfEach) {
      asked.names.emplace_back(line.substr(1, line.find('"', 1) - 1));
    } else if (line.starts_with('@') && asked.names.size() < kMostOfEach) {
      asked.names.emplace_back();
    }
  }
  return asked;
}

void CheckValue(std::string_view text, const std::string& key, const std::string& name) {
  const RegistryLookup found = LookUp(text, key, name);
  Require(Same(LookUp(text, WithCase(key, true), WithCase(name, false)), found));
  Require(Same(LookUp(text, WithCase(key, false), WithCase(name, true)), found));

  if (text.starts_with("\xFF\xFE") || text.starts_with("\xEF\xBB\xBF")) return;
  Require(Same(LookUp("\xEF\xBB\xBF" + std::string(text), key, name), found));
  if (IsAscii(text)) Require(Same(LookUp(Utf16(text), key, name), found));

  // Lines after the text. A comment line first ends a value whose last line goes on: joined to it,
  // the comment leaves hex data that cannot be read, as the backslash did.
  const std::string after = std::string(text) + (text.ends_with('\n') ? ";\n" : "\n;\n");
  Require(Same(LookUp(after, key, name), found));
  const std::string section = "[" + key + "]\n";
  if (!LookUp(after + section, key, name).keyFound) {
    // A file without a known first line holds no key.
    Require(!found.keyFound);
    return;
  }
  if (text.find('\n') != std::string_view::npos) {
    // "[]" leaves the key that the text's lines end in, as a new reading of them starts.
    Require(Same(LookUp(after + "[]\n" + std::string(text.substr(text.find('\n') + 1)), key, name),
                 found));
  }
  Require(Same(LookUp(after + section, key, name), {true, found.value}));
  Require(
      Same(LookUp(after + "[" + key + "\\Below]\n" + Quoted(name) + "=\"y\"\n", key, name), found));
  Require(!LookUp(after + "[-" + key + "]\n", key, name).keyFound);
  if (key.rfind('\\') != std::string::npos) {
    Require(!LookUp(after + "[-" + key.substr(0, key.rfind('\\')) + "]\n", key, name).keyFound);
  }
  Require(LookUp(after + section + Quoted(name) + "=-\n", key, name).value == RegistryValue{});
  Require(LookUp(after + section + Quoted(name) + "=\"x\"\n", key, name).value ==
          RegistryValue{platform::kRegSz, std::string("x\0", 2)});
}

void Check(std::string_view text) {
  const Asked asked = NamedIn(text);
  for (const std::string& key : asked.keys) {
    for (const std::string& name : asked.names) CheckValue(text, key, name);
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
