#include "common/registry_file.h"

#include <gtest/gtest.h>

using platform::RegistryLookup;
using platform::RegistryValue;

namespace {

constexpr std::string_view k7Zip = "HKEY_CURRENT_USER\\Software\\7-Zip";

RegistryLookup LookUp(std::string_view text, std::string_view key, std::string_view name) {
  return LookUpRegistryFile(text, key, name);
}

bool KeyFound(std::string_view text, std::string_view key) {
  return LookUp(text, key, "Path").keyFound;
}

// The value as the file leaves it; an absent value has no type and no bytes.
RegistryValue Value(std::string_view text, std::string_view name, std::string_view key = k7Zip) {
  RegistryLookup found = LookUp(text, key, name);
  EXPECT_TRUE(found.keyFound) << key;
  return found.value;
}

const RegistryValue kAbsent{};

std::string Data(std::string_view text) { return std::string(text); }

}  // namespace

TEST(RegistryFile, ReadsEveryValueForm) {
  const std::string text =
      "REGEDIT4\r\n"
      "\r\n"
      "; a comment\r\n"
      "[HKEY_CURRENT_USER\\Software\\7-Zip]\r\n"
      "\"Path\"=\"C:\\\\Program Files\\\\7-Zip\\\\\"\r\n"
      "\"Quoted\"=\"say \\\"hi\\\"\"\r\n"
      "\"Number\"=dword:0000000a\r\n"
      "\"Binary\"=hex:01,ff,7A\r\n"
      "\"Expand\"=hex(2):25,41,25,\\\r\n"
      "  00\r\n"
      "\"Empty\"=hex(4):\r\n"
      "@=\"default\"\r\n"
      "  \"Spaced\" = \"x\"\r\n"
      "\"SpacedBlob\" = hex:01,\\\r\n"
      "  02\r\n";
  const std::pair<std::string_view, RegistryValue> cases[] = {
      {"Path", {1, Data(std::string_view("C:\\Program Files\\7-Zip\\\0", 24))}},
      {"PATH", {1, Data(std::string_view("C:\\Program Files\\7-Zip\\\0", 24))}},
      {"Quoted", {1, Data(std::string_view("say \"hi\"\0", 9))}},
      {"Number", {4, Data(std::string_view("\x0a\0\0\0", 4))}},
      {"Binary", {3, "\x01\xff\x7a"}},
      {"Expand", {2, Data(std::string_view("%A%\0", 4))}},
      {"Empty", {4, ""}},
      {"", {1, Data(std::string_view("default\0", 8))}},
      {"Spaced", {1, Data(std::string_view("x\0", 2))}},
      {"SpacedBlob", {3, "\x01\x02"}},
      {"Missing", kAbsent},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(Value(text, name), expected) << name;
  }
  EXPECT_TRUE(KeyFound(text, "hkey_current_user\\SOFTWARE\\7-zip"));
  EXPECT_FALSE(KeyFound(text, "HKEY_CURRENT_USER\\Software"));
  EXPECT_FALSE(KeyFound(text, "HKEY_LOCAL_MACHINE\\Software\\7-Zip"));
}

TEST(RegistryFile, SkipsWhatItCannotParse) {
  const std::string text =
      "Windows Registry Editor Version 5.00\n"
      "\"Orphan\"=\"before any key\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\7-Zip]\n"
      "garbage\n"
      "\"Unclosed=\"x\"\n"
      "\"Bad\"=dword:xyz\n"
      "\"BadHex\"=hex:1,2g\n"
      "\"Trailing\"=\"x\" y\n"
      "\"Good\"=\"yes\"\n"
      "[unclosed section\n"
      "\"AfterBadSection\"=\"lost\"\n";
  const std::string_view key = "HKEY_LOCAL_MACHINE\\Software\\7-Zip";
  for (std::string_view name :
       {"Orphan", "Unclosed", "Unclosed=", "Bad", "BadHex", "Trailing", "AfterBadSection"}) {
    EXPECT_EQ(Value(text, name, key), kAbsent) << name;
  }
  EXPECT_EQ(Value(text, "Good", key).data, Data(std::string_view("yes\0", 4)));
  EXPECT_FALSE(KeyFound(text, "unclosed section"));
  EXPECT_FALSE(KeyFound(text, "unclosed section\n\"AfterBadSection\"=\"lost\""));
}

TEST(RegistryFile, NeedsAKnownFirstLine) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", false},
      {"[HKEY_CURRENT_USER\\Software\\7-Zip]\n\"Path\"=\"x\"\n", false},
      {"REGEDIT5\n[HKEY_CURRENT_USER\\Software\\7-Zip]\n", false},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\7-Zip]\n", true},
      {"\xEF\xBB\xBFREGEDIT4\n[HKEY_CURRENT_USER\\Software\\7-Zip]\n", true},
  };
  for (const auto& [text, found] : cases) EXPECT_EQ(KeyFound(text, k7Zip), found) << text;
}

// "[-KEY]" deletes the key and every key below it, with their values; a key whose name only
// begins with the same text stays.
TEST(RegistryFile, DeletesKeysAndValues) {
  const std::string text =
      "REGEDIT4\n"
      "[HKEY_CURRENT_USER\\Software\\7-Zip]\n\"Path\"=\"a\"\n\"Keep\"=\"b\"\n"
      "[HKEY_CURRENT_USER\\Software\\7-Zip\\Sub]\n"
      "[HKEY_CURRENT_USER\\Software\\7-ZipOther]\n"
      "[HKEY_CURRENT_USER\\Software\\7-Zip]\n\"PATH\"=-\n";
  EXPECT_EQ(Value(text, "Path"), kAbsent);
  EXPECT_EQ(Value(text, "Keep").data, Data(std::string_view("b\0", 2)));
  const std::string deleted = text + "[-HKEY_CURRENT_USER\\SOFTWARE\\7-Zip]\n";
  EXPECT_FALSE(KeyFound(deleted, k7Zip));
  EXPECT_EQ(LookUp(deleted, k7Zip, "Keep").value, kAbsent);
  EXPECT_FALSE(KeyFound(deleted, "HKEY_CURRENT_USER\\Software\\7-Zip\\Sub"));
  EXPECT_TRUE(KeyFound(deleted, "HKEY_CURRENT_USER\\Software\\7-ZipOther"));
  // A section after the deletion makes the key anew, without the values it had.
  const std::string again = deleted + "[HKEY_CURRENT_USER\\Software\\7-Zip]\n\"New\"=\"c\"\n";
  EXPECT_EQ(Value(again, "Keep"), kAbsent);
  EXPECT_EQ(Value(again, "New").data, Data(std::string_view("c\0", 2)));
}

// A sibling whose name goes on with a byte that sorts before the backslash ("Software (old)", or
// a control byte) stays when a key is deleted, and the deletion reaches past it.
TEST(RegistryFile, DeletesEverySubkeyWhateverItsSiblingsAreCalled) {
  const std::string text =
      "REGEDIT4\n"
      "[HKEY_CURRENT_USER\\Software\\7-Zip]\n\"Path\"=\"/opt/7-Zip\"\n"
      "[HKEY_CURRENT_USER\\Software (old)]\n"
      "[-HKEY_CURRENT_USER\\Software]\n";
  EXPECT_FALSE(KeyFound(text, k7Zip));
  EXPECT_FALSE(KeyFound(text, "HKEY_CURRENT_USER\\Software"));
  EXPECT_TRUE(KeyFound(text, "HKEY_CURRENT_USER\\Software (old)"));

  // Read once, and once more with its lines again after it, as a fuzz run found it.
  const std::string found =
      "REGEDIT4\r\n[HKEY_CURRENT_USER\\]\n[-HKEY_CURRENT_USER]\n[HKEY_CURRENT_USER\x1F]";
  const std::string twice = found + "\n" + found.substr(found.find('\n') + 1);
  for (const std::string& file : {found, twice}) {
    EXPECT_FALSE(KeyFound(file, "HKEY_CURRENT_USER\\"));
    EXPECT_FALSE(KeyFound(file, "HKEY_CURRENT_USER"));
    EXPECT_TRUE(KeyFound(file, "HKEY_CURRENT_USER\x1F"));
  }
}

// Continued lines belong to their value, whether it is the value asked for, another, or one of
// another key: a line that looks like a value or a section of its own is data when the line
// before it goes on. Only the backslash that ends a line goes, so one before it may go on over an
// empty line.
TEST(RegistryFile, PassesTheLinesThatContinueAnyValue) {
  const RegistryValue kKept{1, Data(std::string_view("kept\0", 5))};
  const RegistryValue kBytes{3, "\x01\x02"};
  const struct {
    std::string_view lines;  // in the section of the key
    RegistryValue other;
    RegistryValue path;
  } cases[] = {
      {"\"Other\"=hex:01,\\\n  02\n\"Path\"=\"kept\"\n", kBytes, kKept},
      {"\"Other\"=hex:01,\\\n\"Path\"=\"swallowed\"\n", kAbsent, kAbsent},
      {"\"Other\"=hex:01,\\\\\n\n02\n\"Path\"=\"kept\"\n", kBytes, kKept},
      {"\"Other\"=hex:01,\\\\\n\n\"Path\"=\"swallowed\"\n", kAbsent, kAbsent},
      {"\"Other\"=hex:01,\\\n\\\\\n\n\"Path\"=\"swallowed\"\n", kAbsent, kAbsent},
      {"\"Other\"=\"01,\\\n\"Path\"=\"kept\"\n", kAbsent, kKept},
      {"\"Path\"=\"kept\"\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Other\"=hex:01,\\\n"
       "[-HKEY_CURRENT_USER\\Software\\7-Zip]\n",
       kAbsent, kKept},
  };
  for (const auto& c : cases) {
    const std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\7-Zip]\n" + Data(c.lines);
    EXPECT_EQ(Value(text, "Other"), c.other) << c.lines;
    EXPECT_EQ(Value(text, "Path"), c.path) << c.lines;
  }
}

TEST(RegistryFile, ReadsUtf16WithAByteOrderMark) {
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Software\\7-Zip]\r\n"
      "\"Path\"=\"/opt/7-Zip \xC3\xA9\xF0\x9F\x98\x80\"\r\n";
  // The same text as UTF-16LE: é is U+00E9, the emoji a surrogate pair.
  std::string utf16 = "\xFF\xFE";
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto byte = static_cast<unsigned char>(text[at]);
    char32_t code = byte;
    if (byte == 0xC3) {
      code = 0xE9;
      at += 1;
    } else if (byte == 0xF0) {
      utf16 += std::string("\x3D\xD8\x00\xDE", 4);
      at += 3;
      continue;
    }
    utf16 += static_cast<char>(code & 0xFF);
    utf16 += static_cast<char>(code >> 8);
  }
  EXPECT_EQ(Value(utf16, "Path").data,
            Data(std::string_view("/opt/7-Zip \xC3\xA9\xF0\x9F\x98\x80\0", 18)));
}

// Windows' registry editor writes an expandable "Path" as hex(2) UTF-16LE in version 5 files.
TEST(RegistryFile, TextInHexIsUtf16InVersion5FilesAndBytesInRegedit4Files) {
  const std::string data = "hex(2):2f,00,e9,00,3d,d8,00,de,00,00";
  const std::string key = "[HKEY_CURRENT_USER\\Software\\7-Zip]\n";
  struct Case {
    std::string_view header;
    std::string_view type;
    std::string expected;
  };
  const Case cases[] = {
      {"Windows Registry Editor Version 5.00", "hex(2)", Data("/\xC3\xA9\xF0\x9F\x98\x80") + '\0'},
      {"Windows Registry Editor Version 5.00", "hex(1)", Data("/\xC3\xA9\xF0\x9F\x98\x80") + '\0'},
      {"Windows Registry Editor Version 5.00", "hex(3)",
       Data(std::string_view("/\0\xE9\0\x3D\xD8\0\xDE\0\0", 10))},
      {"REGEDIT4", "hex(2)", Data(std::string_view("/\0\xE9\0\x3D\xD8\0\xDE\0\0", 10))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + " " + std::string(c.type));
    const std::string text = std::string(c.header) + "\n" + key +
                             "\"Path\"=" + std::string(c.type) + data.substr(data.find(':')) + "\n";
    EXPECT_EQ(Value(text, "Path").data, c.expected);
  }
}
