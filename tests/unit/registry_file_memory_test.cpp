// The memory that the registry file reader asks for, counted by a global operator new of this
// program's own: it is built apart from the other unit tests, which allocate as usual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "common/registry_file.h"

namespace {

// What operator new is asked for while `countingAllocations` is set.
bool countingAllocations = false;
std::size_t allocatedBytes = 0;

}  // namespace

// Kept out of line, so that the compiler does not meet malloc and free in the code of a new and a
// delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (countingAllocations) allocatedBytes += size;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

// A binary value of 100 KB over 4,000 lines, as the registry editor writes it. Reading it may ask
// for memory in proportion to the text, not to the square of its lines: a reader that copies the
// joined line once for each line that continues it asks for some thousand times the text's size.
// Reading another value of the file, or the same value of another key, asks for none: the reader
// keeps the value asked for alone.
TEST(RegistryFile, ReadsAValueContinuedOverManyLinesWithMemoryInProportionToIt) {
  constexpr std::size_t kLines = 4000;
  constexpr std::size_t kBytesPerLine = 25;
  std::string blob = "\"Blob\"=hex:";
  std::string expected;
  for (std::size_t line = 0; line < kLines; ++line) {
    blob += line == 0 ? "" : ",\\\r\n  ";
    for (std::size_t item = 0; item < kBytesPerLine; ++item) {
      const char digits[] = {"0123456789abcdef"[line % 16], "0123456789abcdef"[item % 16]};
      blob += item == 0 ? "" : ",";
      blob.append(digits, 2);
      expected += static_cast<char>((line % 16) << 4 | (item % 16));
    }
  }
  const std::string text = "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\7-Zip]\r\n" + blob + "\r\n" +
                           "[HKEY_CURRENT_USER\\Software\\Other]\r\n" + blob + "\r\n";

  const struct {
    std::string_view key;
    std::string_view name;
    std::string expected;
    std::size_t maxBytes;
  } cases[] = {
      {"HKEY_CURRENT_USER\\Software\\7-Zip", "Blob", expected, 16 * blob.size()},
      {"HKEY_CURRENT_USER\\Software\\7-Zip", "Path", "", 0},
      {"HKEY_CURRENT_USER\\Software\\Absent", "Blob", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::string(c.name));
    allocatedBytes = 0;
    countingAllocations = true;
    platform::RegistryLookup found = LookUpRegistryFile(text, c.key, c.name);
    countingAllocations = false;
    EXPECT_EQ(found.value.data, c.expected);
    EXPECT_LE(allocatedBytes, c.maxBytes);
  }
}
