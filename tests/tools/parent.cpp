// A Windows program that starts another as some parents start the tool:
//   parent WAY PROGRAM [ARGUMENT...]
// WAY is one of
//   inheritable   the program inherits a handle of this program's own file, and learns of it from
//                 HLPMAP_TEST_INHERITED: the handle's number, a blank, the file's path
//   no-error      the program's standard error is no handle at all (null)
//   drive:X:PATH  the program starts with PATH as the own folder of drive X ("=X:" in its
//                 environment, which a command shell keeps)
// The program inherits this program's standard streams otherwise, waits for it, and exits with
// its exit code, or 1 where it could not start it.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// An inheritable copy of a standard stream's handle, which the program can be given.
HANDLE Inheritable(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return handle;
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);
  return copy;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const std::string_view way = argv[1];
  std::string commandLine;
  for (int k = 2; k < argc; ++k) {
    commandLine += (k > 2 ? " \"" : "\"") + std::string(argv[k]) + "\"";
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = way == "no-error" ? nullptr : Inheritable(STD_ERROR_HANDLE);
  if (way == "inheritable") {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, &inherited, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    const std::string told =
        std::to_string(reinterpret_cast<std::uintptr_t>(file)) + " " + std::string(path);
    SetEnvironmentVariableA("HLPMAP_TEST_INHERITED", told.c_str());
  } else if (way.starts_with("drive:") && way.size() > 8) {
    SetEnvironmentVariableA(("=" + std::string(way.substr(6, 2))).c_str(),
                            std::string(way.substr(8)).c_str());
  } else if (way != "no-error") {
    return 1;
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  return static_cast<int>(exitCode);
}
