// The Windows converter when the writes of "MAP.H" fail part way, as on a full disk, and the cut
// back to whole blocks fails too. Entries of the table of system calls stand in for the system's
// on the map's handle: its writes fail beyond a size, and either call of its cut may fail. Windows
// does not delete a file that is still open without FILE_SHARE_DELETE: the map must be closed
// before it goes.
#include <optional>
#include <string>

#include "converter_fixture.h"
#include "platform/win32/system_calls.h"

namespace {

// The system's own entries, which the stand-ins pass on to.
platform::SystemCalls systemEntries;
HANDLE map = INVALID_HANDLE_VALUE;
std::size_t written = 0;
// What the test arms: the size beyond which the map's writes fail, and the call of the cut that
// fails, if any.
std::size_t room = 0;
enum class FailingCut { kNone, kPointer, kEnd } failingCut = FailingCut::kNone;

DWORD Open(const char* name, DWORD access, DWORD share, DWORD disposition, DWORD flags,
           HANDLE& handle) {
  const DWORD error = systemEntries.createFileA(name, access, share, disposition, flags, handle);
  if (error == ERROR_SUCCESS && std::string(name) == kMapFileName && access != 0) map = handle;
  return error;
}

DWORD Write(HANDLE file, const void* bytes, DWORD size, DWORD& count) {
  if (file == map) {
    if (written + size > room) return ERROR_DISK_FULL;
    written += size;
  }
  return systemEntries.writeFile(file, bytes, size, count);
}

DWORD SetPointer(HANDLE file, LONGLONG position) {
  if (file == map && failingCut == FailingCut::kPointer) return ERROR_GEN_FAILURE;
  return systemEntries.setFilePointer(file, position);
}

DWORD SetEnd(HANDLE file) {
  if (file == map && failingCut == FailingCut::kEnd) return ERROR_GEN_FAILURE;
  return systemEntries.setEndOfFile(file);
}

DWORD Close(HANDLE handle) {
  if (handle == map) map = INVALID_HANDLE_VALUE;
  return systemEntries.closeHandle(handle);
}

}  // namespace

// A write of the map that fails part way is cut back to the blocks handed over before it. A map
// that cannot be cut is closed and goes.
TEST_F(ConverterTest, AMapWriteThatFailsPartWayIsCutBackOrClosedAndRemoved) {
  // 600 lines, 10,690 bytes: 41 whole blocks and a last, partial one of 194 bytes.
  const Pair pair = MakePair(600, kNone, 600);
  struct Case {
    const char* what;
    std::size_t room;
    FailingCut failingCut;
    std::optional<std::size_t> mapSize;  // none: no map is left
    std::string log;
  };
  const Case cases[] = {
      {"a block handed over when full", 5000, FailingCut::kNone, 4864, kStartedLog},
      {"the last, partial block", 10600, FailingCut::kNone, 10496, kDoneLog},
      {"a cut whose positioning fails", 5000, FailingCut::kPointer, std::nullopt, kStartedLog},
      {"a cut whose end fails", 5000, FailingCut::kEnd, std::nullopt, kStartedLog},
  };
  systemEntries = platform::systemCalls;
  for (const Case& test : cases) {
    Put("#IVB", pair.ivb);
    Put("#STRINGS", kPool);
    room = test.room;
    failingCut = test.failingCut;
    written = 0;
    platform::systemCalls.createFileA = Open;
    platform::systemCalls.writeFile = Write;
    platform::systemCalls.setFilePointer = SetPointer;
    platform::systemCalls.setEndOfFile = SetEnd;
    platform::systemCalls.closeHandle = Close;
    const Conversion conversion = Convert();
    platform::systemCalls = systemEntries;
    EXPECT_EQ(conversion, (Conversion{test.log, "EInOutError : Disk Full"})) << test.what;
    const std::optional<std::string> left = Snapshot(kMapFileName);
    EXPECT_EQ(left.has_value(), test.mapSize.has_value()) << test.what;
    if (left && test.mapSize) {
      EXPECT_EQ(left->size(), *test.mapSize) << test.what;
      EXPECT_TRUE(*left == pair.lines.substr(0, *test.mapSize)) << test.what;
    }
    EXPECT_EQ(Get("#IVB"), pair.ivb) << test.what;
    EXPECT_EQ(Get("#STRINGS"), kPool) << test.what;
    folder_.Empty();
  }
}
