// Feeds any "#IVB" and "#STRINGS" bytes to the converter, in a folder of its own, and holds
// "MAP.H" against a plain in-memory reading of the same bytes: one line per whole record, each
// "#define NAME<TAB>NUMBER" with a name of at most 254 bytes, in the order of the records.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/errors.h"
#include "contextmap/converter.h"
#include "expected_map.h"

namespace fs = std::filesystem;

namespace {

void Put(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string Get(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Require(bool holds) {
  if (!holds) std::abort();
}

fs::path& Folder() {
  static fs::path folder;
  return folder;
}

void RemoveFolder() {
  std::error_code ignored;
  fs::remove_all(Folder(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareErrors();
  Folder() = fs::temp_directory_path() / ("hlpmap-fuzz-" + std::to_string(getpid()));
  fs::create_directories(Folder());
  fs::current_path(Folder());
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  std::string ivb = provider.ConsumeRandomLengthString();
  std::string strings = provider.ConsumeRemainingBytesAsString();
  Put("#IVB", ivb);
  Put("#STRINGS", strings);
  fs::remove("MAP.H");

  Expectation expected = Expect(ivb, strings);
  bool failed = false;
  try {
    ExtractedPair pair;
    Require(platform::FindLeftFile("#IVB", pair.ivb) == platform::kSuccess &&
            platform::FindLeftFile("#STRINGS", pair.strings) == platform::kSuccess);
    ConvertContextMap(pair);
  } catch (const RaisedError& raised) {
    // The error must be the one of the expected number, with its class and message.
    failed = true;
    Require(expected.error != kNoError && raised.error != nullptr);
    auto wanted = ErrorFromNumber(expected.error);
    Require(raised.error->ClassName() == wanted->ClassName());
    Require(raised.error->Message() == wanted->Message());
  }
  Require(failed == (expected.error != kNoError));

  std::string map = Get("MAP.H");
  if (!failed) {
    Require(map == expected.map);
  } else {
    // Only whole buffers reach the file before the failure; the last one is lost.
    std::size_t handedOver = expected.map.empty() ? 0 : (expected.map.size() - 1) / kBufferSize;
    Require(map == expected.map.substr(0, handedOver * kBufferSize));
  }
  // The pair is the run's to remove, once its last line is out.
  Require(Get("#IVB") == ivb && Get("#STRINGS") == strings);
  return 0;
}
