#include "common/registry_file.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "common/ascii_case.h"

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
    // A lead byte, then up to three bytes of 6 bits each.
    const int more = code < 0x80 ? 0 : code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    constexpr unsigned char kLead[] = {0x00, 0xC0, 0xE0, 0xF0};
    text += static_cast<char>(kLead[more] | code >> (6 * more));
    for (int k = more - 1; k >= 0; --k) text += static_cast<char>(0x80 | (code >> (6 * k) & 0x3F));
  }
  return text;
}

// Takes the next line of `text` into `line`, without its line end (LF or CR LF); false at the end.
bool NextLine(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  const std::size_t end = text.find('\n');
  line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return true;
}

// Key paths, value names and type words ("dword:") compare without regard to ASCII case.
bool StartsWithButForCase(std::string_view text, std::string_view prefix) {
  return SameButForCase(text.substr(0, prefix.size()), prefix);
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

// One to eight hex digits, and nothing else.
std::optional<std::uint32_t> ParseHex(std::string_view digits) {
  std::uint32_t value = 0;
  const char* end = digits.data() + digits.size();
  if (digits.empty() || digits.size() > 8 ||
      std::from_chars(digits.data(), end, value, 16).ptr != end) {
    return std::nullopt;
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

// Windows' registry editor writes version 5 files in UTF-16. Their hex(1) and hex(2) text is
// UTF-16LE too. REGEDIT4 files keep the bytes given.
enum class FileVersion { kRegedit4, kVersion5 };

std::optional<platform::RegistryValue> ParseData(std::string_view data, FileVersion version) {
  if (data.starts_with('"')) {
    std::optional<std::string> text = TakeQuoted(data);
    if (!text || !TrimLeft(data).empty()) return std::nullopt;
    return platform::RegistryValue{platform::kRegSz, *text + '\0'};
  }
  if (StartsWithButForCase(data, "dword:")) {
    std::optional<std::uint32_t> value = ParseHex(data.substr(6));
    if (!value) return std::nullopt;
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(*value >> shift & 0xFF);
    return platform::RegistryValue{platform::kRegDword, bytes};
  }
  std::uint32_t type = platform::kRegBinary;
  if (StartsWithButForCase(data, "hex(")) {
    std::size_t close = data.find("):");
    std::optional<std::uint32_t> parsed =
        close == std::string_view::npos ? std::nullopt : ParseHex(data.substr(4, close - 4));
    if (!parsed) return std::nullopt;
    type = *parsed;
    data.remove_prefix(close + 2);
  } else if (StartsWithButForCase(data, "hex:")) {
    data.remove_prefix(4);
  } else {
    return std::nullopt;
  }
  std::optional<std::string> bytes = ParseHexBytes(data);
  if (!bytes) return std::nullopt;
  if (version == FileVersion::kVersion5 &&
      (type == platform::kRegSz || type == platform::kRegExpandSz)) {
    return platform::RegistryValue{type, Utf8FromUtf16(*bytes)};
  }
  return platform::RegistryValue{type, *bytes};
}

// Whether deleting the key at `deleted` deletes the key at `path`: it is that key or one above it.
// "Software\7-Zip" goes with "Software", not with "Soft" or "Software\7".
bool DeletedWith(std::string_view path, std::string_view deleted) {
  return StartsWithButForCase(path, deleted) &&
         (path.size() == deleted.size() || path[deleted.size()] == '\\');
}

// Returns UTF-8. UTF-16LE after its byte-order mark goes into `decoded`. A UTF-8 mark is dropped.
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

// A value line, `"NAME"=DATA` or `@=DATA` (the default value, named ""), split at its "=", with
// blanks allowed around it. Any other line gives nothing.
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

std::size_t TrailingBackslashes(std::string_view text) {
  const std::size_t last = text.find_last_not_of('\\');
  return last == std::string_view::npos ? text.size() : text.size() - last - 1;
}

// Takes from `rest` the lines that continue a value's data, joined to it in `joined` if given. Only
// hex data goes on. A line ending in a backslash loses it, and the next joins without its leading
// blanks. The backslashes that end the data so far tell whether it goes on, so a value not kept is
// passed without holding it. The join grows at its end only, so it costs as much as its lines.
void PassContinuedLines(std::string_view data, std::string_view& rest, std::string* joined) {
  if (joined != nullptr) joined->assign(data);
  if (!StartsWithButForCase(data, "hex")) return;
  std::size_t backslashes = TrailingBackslashes(data);
  std::string_view next;
  while (backslashes > 0 && NextLine(rest, next)) {
    next = TrimLeft(next);
    if (joined != nullptr) {
      joined->pop_back();
      joined->append(next);
    }
    // A line of backslashes alone, or of nothing, adds to those left before it.
    const std::size_t ending = TrailingBackslashes(next);
    backslashes = ending == next.size() ? backslashes - 1 + ending : ending;
  }
}

}  // namespace

platform::RegistryLookup LookUpRegistryFile(std::string_view text, std::string_view keyPath,
                                            std::string_view valueName) {
  platform::RegistryLookup found;
  std::string decoded;
  std::string_view rest = DecodeText(text, decoded);
  std::string_view line;
  if (!NextLine(rest, line)) return found;
  const std::optional<FileVersion> version = VersionOf(line);
  if (!version) return found;

  bool inKey = false;  // in a section of the key asked for
  while (NextLine(rest, line)) {
    line = TrimLeft(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      inKey = false;
      const std::size_t close = line.rfind(']');
      if (close == std::string_view::npos) continue;
      const std::string_view path = line.substr(1, close - 1);
      if (path.starts_with('-')) {
        if (DeletedWith(keyPath, path.substr(1))) found = {};
      } else if (!path.empty() && SameButForCase(path, keyPath)) {
        found.keyFound = inKey = true;
      }
      continue;
    }
    const std::optional<ValueLine> split = SplitValueLine(line);
    if (!split) continue;
    // The continued lines belong to the value, whether it is the one asked for or not.
    if (!inKey || !SameButForCase(split->name, valueName)) {
      PassContinuedLines(split->data, rest, nullptr);
    } else if (split->data == "-") {
      found.value = {};
    } else {
      std::string data;
      PassContinuedLines(split->data, rest, &data);
      if (std::optional<platform::RegistryValue> value = ParseData(data, *version)) {
        found.value = std::move(*value);
      }
    }
  }
  return found;
}
