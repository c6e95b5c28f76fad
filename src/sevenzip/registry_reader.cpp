#include "sevenzip/registry_reader.h"

#include <exception>
#include <vector>

#include "common/errors.h"

namespace {

Exception MessageFor(std::string_view format, std::string_view valueName) {
  std::string message(format);
  message.replace(message.find("%s"), 2, valueName);
  return Exception("ERegistryException", message);
}

}  // namespace

RegistryReader::~RegistryReader() {
  if (std::uncaught_exceptions() == 0) CloseCurrent();
}

bool RegistryReader::OpenForReading(std::string_view keyText) {
  if (keyText.starts_with('\\')) keyText.remove_prefix(1);
  platform::RegistryKey opened = 0;
  if (!registry_.OpenKey(root_, std::string(keyText).c_str(), opened)) return false;
  platform::RegistryKey previous = current_;
  bool hadPrevious = hasCurrent_;
  current_ = opened;
  hasCurrent_ = true;
  if (hadPrevious) registry_.CloseKey(previous);
  return true;
}

std::string RegistryReader::ReadText(const std::string& valueName) {
  std::uint32_t type = platform::kRegNone;
  std::uint32_t size = 0;
  if (registry_.QueryValue(current_, valueName.c_str(), type, nullptr, size) !=
      platform::kSuccess) {
    type = platform::kRegNone;
    size = 0;
  }
  if (size == 0) return {};
  if (type != platform::kRegSz && type != platform::kRegExpandSz) {
    Raise(std::make_shared<const Exception>(
        MessageFor("Invalid registry data type: \"%s\"", valueName)));
  }
  std::vector<unsigned char> data(size);
  std::uint32_t dataSize = size;
  if (registry_.QueryValue(current_, valueName.c_str(), type, data.data(), dataSize) !=
      platform::kSuccess) {
    Raise(std::make_shared<const Exception>(
        MessageFor("Failed to get data for value \"%s\"", valueName)));
  }
  // The last byte is the terminating NUL of a well-stored string, and is dropped in any case.
  return std::string(data.begin(), data.end() - 1);
}

void RegistryReader::CloseCurrent() {
  if (hasCurrent_) registry_.CloseKey(current_);
  hasCurrent_ = false;
}
