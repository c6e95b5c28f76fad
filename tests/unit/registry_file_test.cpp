#include "platform/posix/registry_file.h"

#include <gtest/gtest.h>

using platform::ApplyRegistryFile;
using platform::RegistryKeys;
using platform::RegistryValues;

namespace {

RegistryKeys Parse(std::string_view text) {
  RegistryKeys keys;
  ApplyRegistryFile(text, keys);
  return keys;
}

std::string Data(std::string_view text) { return std::string(text); }

}  // namespace

TEST(RegistryFile, ReadsEveryValueForm) {
  RegistryKeys keys = Parse(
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
      "  02\r\n");
  const RegistryValues expected = {
      {"path", {1, Data(std::string_view("C:\\Program Files\\7-Zip\\\0", 24))}},
      {"quoted", {1, Data(std::string_view("say \"hi\"\0", 9))}},
      {"number", {4, Data(std::string_view("\x0a\0\0\0", 4))}},
      {"binary", {3, "\x01\xff\x7a"}},
      {"expand", {2, Data(std::string_view("%A%\0", 4))}},
      {"empty", {4, ""}},
      {"", {1, Data(std::string_view("default\0", 8))}},
      {"spaced", {1, Data(std::string_view("x\0", 2))}},
      {"spacedblob", {3, "\x01\x02"}},
  };
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys.at("hkey_current_user\\software\\7-zip"), expected);
}

TEST(RegistryFile, SkipsWhatItCannotParse) {
  RegistryKeys keys = Parse(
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
      "\"AfterBadSection\"=\"lost\"\n");
  ASSERT_EQ(keys.size(), 1u);
  const auto& values = keys.at("hkey_local_machine\\software\\7-zip");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values.at("good").data, Data(std::string_view("yes\0", 4)));
}

TEST(RegistryFile, NeedsAKnownFirstLine) {
  EXPECT_TRUE(Parse("").empty());
  EXPECT_TRUE(Parse("[HKEY_CURRENT_USER\\Software\\7-Zip]\n\"Path\"=\"x\"\n").empty());
  EXPECT_TRUE(Parse("REGEDIT5\n[HKEY_CURRENT_USER\\Software\\7-Zip]\n").empty());
  EXPECT_EQ(Parse("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\7-Zip]\n").size(), 1u);
  EXPECT_EQ(Parse("\xEF\xBB\xBFREGEDIT4\n[HKEY_CURRENT_USER\\Software\\7-Zip]\n").size(), 1u);
}

TEST(RegistryFile, DeletesKeysAndValues) {
  RegistryKeys keys = Parse(
      "REGEDIT4\n"
      "[HKEY_CURRENT_USER\\Software\\7-Zip]\n\"Path\"=\"a\"\n\"Keep\"=\"b\"\n"
      "[HKEY_CURRENT_USER\\Software\\7-Zip\\Sub]\n"
      "[HKEY_CURRENT_USER\\Software\\7-ZipOther]\n"
      "[HKEY_CURRENT_USER\\Software\\7-Zip]\n\"PATH\"=-\n");
  EXPECT_EQ(keys.at("hkey_current_user\\software\\7-zip").size(), 1u);
  ApplyRegistryFile("REGEDIT4\n[-HKEY_CURRENT_USER\\SOFTWARE\\7-Zip]\n", keys);
  EXPECT_EQ(keys.size(), 1u);
  EXPECT_TRUE(keys.contains("hkey_current_user\\software\\7-zipother"));
}

// A sibling whose name goes on with a byte that sorts before the backslash ("Software (old)", or
// a control byte) lies between a key and its subkeys: the deletion must go past it.
TEST(RegistryFile, DeletesEverySubkeyWhateverItsSiblingsAreCalled) {
  RegistryKeys keys = Parse(
      "REGEDIT4\n"
      "[HKEY_CURRENT_USER\\Software\\7-Zip]\n\"Path\"=\"/opt/7-Zip\"\n"
      "[HKEY_CURRENT_USER\\Software (old)]\n"
      "[-HKEY_CURRENT_USER\\Software]\n");
  EXPECT_EQ(keys.size(), 1u);
  EXPECT_TRUE(keys.contains("hkey_current_user\\software (old)"));

  const std::string found =
      "REGEDIT4\r\n[HKEY_CURRENT_USER\\]\n[-HKEY_CURRENT_USER]\n[HKEY_CURRENT_USER\x1F]";
  RegistryKeys twice = Parse(found);
  ApplyRegistryFile(found, twice);
  EXPECT_EQ(twice, Parse(found));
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
  RegistryKeys keys = Parse(utf16);
  EXPECT_EQ(keys.at("hkey_current_user\\software\\7-zip").at("path").data,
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
    RegistryKeys keys =
        Parse(std::string(c.header) + "\n" + key + "\"Path\"=" + std::string(c.type) +
              data.substr(data.find(':')) + "\n");
    EXPECT_EQ(keys.at("hkey_current_user\\software\\7-zip").at("path").data, c.expected);
  }
}
