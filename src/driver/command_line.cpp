#include "driver/command_line.h"

namespace {

// Blanks, tabs and the other control bytes, which part the words.
bool IsBlank(char byte) {
  auto value = static_cast<unsigned char>(byte);
  return value >= 1 && value <= 32;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
    if (at == commandLine.size()) return words;
    std::string word;
    bool quoted = false;
    for (; at < commandLine.size(); ++at) {
      char byte = commandLine[at];
      if (byte == '"') {
        if (at + 1 < commandLine.size() && commandLine[at + 1] == '"') {
          ++at;
        } else {
          quoted = !quoted;
        }
      } else if (IsBlank(byte) && !quoted) {
        break;
      } else {
        word += byte;
      }
    }
    words.push_back(std::move(word));
  }
}
