// Stands in for 7-Zip in the end-to-end tests. It records how it was started in record.txt
// beside itself (the working directory, then the command line on Windows or one argument per
// line elsewhere), copies IVB.src and STRINGS.src from beside itself, where present, into the
// working directory as "#IVB" and "#STRINGS", and exits with the number in exitcode.txt, or 0.
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

int main(int argc, char** argv) {
#ifdef _WIN32
  char ownPath[MAX_PATH];
  GetModuleFileNameA(nullptr, ownPath, MAX_PATH);
  const fs::path folder = fs::path(ownPath).parent_path();
  char workDir[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, workDir);
  std::ofstream record(folder / "record.txt", std::ios::binary);
  record << workDir << '\n' << GetCommandLineA() << '\n';
  (void)argc;
  (void)argv;
#else
  const fs::path folder = fs::path(argv[0]).parent_path();
  std::ofstream record(folder / "record.txt", std::ios::binary);
  record << fs::current_path().string() << '\n';
  for (int i = 0; i < argc; ++i) record << argv[i] << '\n';
#endif
  record.close();

  // The names are spelled out whole: GCC 12 at -O3 warns falsely (-Wrestrict, inside
  // libstdc++) about "#" + std::string(name).
  const struct {
    const char* source;
    const char* extracted;
  } files[] = {{"IVB.src", "#IVB"}, {"STRINGS.src", "#STRINGS"}};
  for (const auto& file : files) {
    const fs::path source = folder / file.source;
    if (fs::exists(source)) {
      std::ifstream in(source, std::ios::binary);
      std::ofstream(file.extracted, std::ios::binary | std::ios::trunc) << in.rdbuf();
    }
  }
  int exitCode = 0;
  std::ifstream(folder / "exitcode.txt") >> exitCode;
  return exitCode;
}
