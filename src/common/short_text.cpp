#include "common/short_text.h"

ShortText ShortText::Cut(std::string_view text) { return ShortText(text); }

ShortText ShortText::Join(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  for (std::string_view piece : pieces) {
    joined.append(piece.substr(0, kCapacity - joined.size()));
  }
  return ShortText(joined);
}
