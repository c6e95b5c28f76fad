#include "platform/posix/registry_file.h"

#include <optional>
#include <utility>
#include <vector>

namespace platform {
namespace {

// UTF-16LE (after its byte-order mark) as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf8FromUtf16(std::string_view bytes) {
  std::string text;
  auto unit = [&bytes](std::size_t at) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    char32_t code = unit(at);
    if (code >= 0xD800 && code <= 0xDBFF && at + 3 < bytes.size() && unit(at + 2) >= 0xDC00 &&
        unit(at + 2) <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
      at += 2;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | code >> 6);
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      text += static_cast<char>(0xE0 | code >> 12);
      text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | code >> 18);
      text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return text;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// A quoted text with \\ and \" escapes at the start of `text`, which is left after it.
std::optional<std::string> TakeQuoted(std::string_view& text) {
  if (text.empty() || text.front() != '"') return std::nullopt;
  std::string result;
  for (std::size_t at = 1; at < text.size(); ++at) {
    if (text[at] == '\\' && at + 1 < text.size()) {
      result += text[++at];
    } else if (text[at] == '"') {
      text.remove_prefix(at + 1);
      return result;
    } else {
      result += text[at];
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ParseHex(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char digit : digits) {
    int nibble = digit >= '0' && digit <= '9'   ? digit - '0'
                 : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                 : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                : -1;
    if (nibble < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(nibble);
  }
  return value;
}

// "xx,xx,..." as bytes; blanks around the commas are allowed.
std::optional<std::string> ParseHexBytes(std::string_view list) {
  std::string bytes;
  while (!(list = TrimLeft(list)).empty()) {
    std::size_t end = list.find(',');
    std::string_view item = list.substr(0, end);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    std::optional<std::uint32_t> value = ParseHex(item);
    if (!value || item.size() > 2) return std::nullopt;
    bytes += static_cast<char>(*value);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
  }
  return bytes;
}

// Version 5 files, which Windows' registry editor writes in UTF-16, keep hex(1) and hex(2) text
// in UTF-16LE too; REGEDIT4 files keep the bytes given.
enum class FileVersion { kRegedit4, kVersion5 };

std::optional<RegistryValue> ParseData(std::string_view data, FileVersion version) {
  if (data.starts_with('"')) {
    std::optional<std::string> text = TakeQuoted(data);
    if (!text || !TrimLeft(data).empty()) return std::nullopt;
    return RegistryValue{kRegSz, *text + '\0'};
  }
  std::string lower = LowerCase(data);
  if (lower.starts_with("dword:")) {
    std::optional<std::uint32_t> value = ParseHex(data.substr(6));
    if (!value) return std::nullopt;
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(*value >> shift & 0xFF);
    return RegistryValue{kRegDword, bytes};
  }
  std::uint32_t type = kRegBinary;
  if (lower.starts_with("hex(")) {
    std::size_t close = data.find("):");
    std::optional<std::uint32_t> parsed =
        close == std::string_view::npos ? std::nullopt : ParseHex(data.substr(4, close - 4));
    if (!parsed) return std::nullopt;
    type = *parsed;
    data.remove_prefix(close + 2);
  } else if (lower.starts_with("hex:")) {
    data.remove_prefix(4);
  } else {
    return std::nullopt;
  }
  std::optional<std::string> bytes = ParseHexBytes(data);
  if (!bytes) return std::nullopt;
  if (version == FileVersion::kVersion5 && (type == kRegSz || type == kRegExpandSz)) {
    return RegistryValue{type, Utf8FromUtf16(*bytes)};
  }
  return RegistryValue{type, *bytes};
}

// The key and every key below it. Those below sort together, but not next to the key itself: a
// sibling such as "KEY (old)" comes between them.
void DeleteKey(RegistryKeys& keys, const std::string& path) {
  keys.erase(path);
  const std::string below = path + "\\";
  for (auto key = keys.lower_bound(below); key != keys.end() && key->first.starts_with(below);) {
    key = keys.erase(key);
  }
}

// The text as UTF-8: UTF-16LE after its byte-order mark is converted into `decoded`, a UTF-8
// byte-order mark is dropped.
std::string_view DecodeText(std::string_view text, std::string& decoded) {
  if (text.starts_with("\xFF\xFE")) {
    decoded = Utf8FromUtf16(text.substr(2));
    return decoded;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

// The version that the file's first line names; nothing for a file of neither kind.
std::optional<FileVersion> VersionOf(std::string_view firstLine) {
  if (firstLine == "REGEDIT4") return FileVersion::kRegedit4;
  if (firstLine == "Windows Registry Editor Version 5.00") return FileVersion::kVersion5;
  return std::nullopt;
}

// A value line split at its "=", blanks allowed around it: the name ("" for the default value,
// `@`) and the data; nothing for a line that is neither `"NAME"=DATA` nor `@=DATA`.
struct ValueLine {
  std::string name;
  std::string_view data;
};

std::optional<ValueLine> SplitValueLine(std::string_view line) {
  ValueLine split;
  if (line.starts_with('@')) {
    line.remove_prefix(1);
  } else if (std::optional<std::string> quoted = TakeQuoted(line)) {
    split.name = *quoted;
  } else {
    return std::nullopt;
  }
  line = TrimLeft(line);
  if (!line.starts_with('=')) return std::nullopt;
  split.data = TrimLeft(line.substr(1));
  return split;
}

// The data with the lines that continue it, and `index` left at the last of them. Only hex data
// is continued: over each line that ends in a backslash, which goes, the next line joins without
// its leading blanks. The joined data grows at its end only, so the whole join costs as much as
// its lines.
std::string JoinContinuedLines(std::string_view data, const std::vector<std::string_view>& lines,
                               std::size_t& index) {
  std::string joined(data);
  if (LowerCase(data.substr(0, 3)) != "hex") return joined;
  while (joined.ends_with('\\') && index + 1 < lines.size()) {
    joined.pop_back();
    joined += TrimLeft(lines[++index]);
  }
  return joined;
}

}  // namespace

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& byte : lower) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return lower;
}

void ApplyRegistryFile(std::string_view text, RegistryKeys& keys) {
  std::string decoded;
  std::vector<std::string_view> lines = SplitLines(DecodeText(text, decoded));
  if (lines.empty()) return;
  std::optional<FileVersion> version = VersionOf(lines[0]);
  if (!version) return;

  RegistryValues* current = nullptr;
  for (std::size_t index = 1; index < lines.size(); ++index) {
    std::string_view line = TrimLeft(lines[index]);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      current = nullptr;
      std::size_t close = line.rfind(']');
      if (close == std::string_view::npos) continue;
      std::string_view path = line.substr(1, close - 1);
      if (path.starts_with('-')) {
        DeleteKey(keys, LowerCase(path.substr(1)));
      } else if (!path.empty()) {
        current = &keys[LowerCase(path)];
      }
      continue;
    }
    std::optional<ValueLine> split = SplitValueLine(line);
    if (!split) continue;
    // The continued lines belong to the value even where there is no key to set it in.
    const std::string data = JoinContinuedLines(split->data, lines, index);
    if (current == nullptr) continue;
    if (data == "-") {
      current->erase(LowerCase(split->name));
    } else if (std::optional<RegistryValue> value = ParseData(data, *version)) {
      (*current)[LowerCase(split->name)] = std::move(*value);
    }
  }
}

}  // namespace platform
