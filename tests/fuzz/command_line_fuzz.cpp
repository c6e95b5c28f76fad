// Splits any command line and checks what every split must give: words without double quotes,
// made of the line's own bytes in order, that come back unchanged when each is quoted and the
// line is split again; and, for a line without quotes, the runs of bytes other than 1 to 32.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"

namespace {

bool IsBlank(char byte) {
  auto value = static_cast<unsigned char>(byte);
  return value >= 1 && value <= 32;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

std::vector<std::string> UnquotedWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  for (char byte : line) {
    if (!IsBlank(byte)) {
      word += byte;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words = SplitCommandLine(line);

  std::size_t at = 0;
  std::string quoted;
  for (const std::string& word : words) {
    Require(word.find('"') == std::string::npos);
    for (char byte : word) {
      at = line.find(byte, at);
      Require(at != std::string_view::npos);
      ++at;
    }
    quoted += "\t\"" + word + "\"";
  }
  Require(SplitCommandLine(quoted) == words);
  if (line.find('"') == std::string_view::npos) Require(words == UnquotedWords(line));
  return 0;
}
