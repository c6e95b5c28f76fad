#include "common/files.h"

#include "common/io_check.h"

HLPMAP_ROUTINE void RemovePair() {
  for (const char* name : {kIvbFileName, kStringsFileName}) {
    const platform::SystemError removal = platform::RemoveFile(name);
    if (removal != platform::kErrorFileNotFound) CheckIo(removal);
  }
}
