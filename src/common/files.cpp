#include "common/files.h"

#include "common/io_check.h"

HLPMAP_ROUTINE void RemovePair(const platform::FileIdentity& helpFile) {
  for (const char* name : {kIvbFileName, kStringsFileName}) {
    const platform::SystemError removal = platform::RemoveFile(name, helpFile);
    if (removal != platform::kErrorFileNotFound) CheckIo(removal);
  }
}
