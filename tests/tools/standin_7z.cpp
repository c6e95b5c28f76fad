// Stands in for 7-Zip in the end-to-end tests. It records how it was started in record.txt
// beside itself (the working directory, then the command line on Windows or one argument per
// line elsewhere), and extracts as "#IVB" and "#STRINGS", into the folder that its -o switch
// names (else the working directory), what it finds for them: "<help file>.IVB.src" and "<help
// file>.STRINGS.src" beside the help file it is given, or else IVB.src and STRINGS.src beside
// itself. A source that is a FIFO is extracted as a FIFO, one that is a folder as a folder. With
// pause.txt beside it, it waits that many milliseconds between the two files. With link.txt beside
// it, once the pair is out, it makes the second name in it a hard link of the first (a line each)
// in the working directory, in place of any file of that name. It exits with the number in
// exitcode.txt, or 0; a negative number -N ends it by the signal N where there are signals. On
// Linux it also records the signals it started with blocked and ignored, the SigBlk and SigIgn
// lines of its /proc status, in signals.txt beside itself; and on POSIX a digest of its
// environment, in environment.txt beside itself (EnvironmentDigest). On Windows, where another
// program of the test waits for the pair (other_program.cpp), it tells that program once the pair
// is extracted, and ends only once that program is done; and where a parent handed the tool a
// handle to inherit (HLPMAP_TEST_INHERITED, parent.cpp), it writes in inherited.txt beside itself
// whether that handle reached it too: "inherited" or "not inherited".
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include "handshake.h"
#else
#include <sys/stat.h>

#include <csignal>

extern char** environ;
#endif

namespace fs = std::filesystem;

#ifdef _WIN32
// Whether the handle numbered in `told`, "HANDLE PATH", is open here on the file at PATH.
bool Inherited(const std::string& told) {
  const std::size_t blank = told.find(' ');
  if (blank == std::string::npos) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(std::stoull(told.substr(0, blank)));
  const HANDLE file =
      CreateFileA(told.substr(blank + 1).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION given{};
  BY_HANDLE_FILE_INFORMATION named{};
  const bool same = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &given) &&
                    GetFileInformationByHandle(file, &named) &&
                    given.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
                    given.nFileIndexHigh == named.nFileIndexHigh &&
                    given.nFileIndexLow == named.nFileIndexLow;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return same;
}
#else
// The 64-bit FNV-1a hash of the environment's entries in their order, each ended by a NUL: a few
// bytes, which a file-size limit that the tests set leaves room for, and which show no value.
std::uint64_t EnvironmentDigest() {
  std::uint64_t digest = 0xcbf29ce484222325;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    for (const char* byte = *entry;; ++byte) {
      digest = (digest ^ static_cast<unsigned char>(*byte)) * 0x100000001b3;
      if (*byte == '\0') break;
    }
  }
  return digest;
}
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  char ownPath[MAX_PATH];
  GetModuleFileNameA(nullptr, ownPath, MAX_PATH);
  const fs::path folder = fs::path(ownPath).parent_path();
  char workDir[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, workDir);
  const std::string commandLine = GetCommandLineA();
  std::ofstream record(folder / "record.txt", std::ios::binary);
  record << workDir << '\n' << commandLine << '\n';
  // The help file is the last quoted text: "<program>"  e -y ... "<help file>" #IVB #STRINGS.
  const std::size_t closing = commandLine.rfind('"');
  const std::size_t opening = commandLine.rfind('"', closing - 1) + 1;
  const fs::path helpFile = commandLine.substr(opening, closing - opening);
  // The output folder: "-o" and a name without blanks, as the tool gives it.
  fs::path output;
  if (const std::size_t switchAt = commandLine.find(" -o"); switchAt != std::string::npos) {
    const std::size_t nameAt = switchAt + 3;
    output = commandLine.substr(nameAt, commandLine.find(' ', nameAt) - nameAt);
  }
  if (const char* told = std::getenv("HLPMAP_TEST_INHERITED")) {
    std::ofstream(folder / "inherited.txt", std::ios::binary)
        << (Inherited(told) ? "inherited" : "not inherited") << '\n';
  }
  (void)argc;
  (void)argv;
#else
  const fs::path folder = fs::path(argv[0]).parent_path();
  std::ofstream record(folder / "record.txt", std::ios::binary);
  record << fs::current_path().string() << '\n';
  for (int i = 0; i < argc; ++i) record << argv[i] << '\n';
  // The switches, the help file, #IVB, #STRINGS
  const fs::path helpFile = argc > 3 ? argv[argc - 3] : "";
  fs::path output;
  for (int i = 1; i < argc - 3; ++i) {
    if (std::string_view(argv[i]).starts_with("-o")) output = argv[i] + 2;
  }
  std::ifstream status("/proc/self/status");
  std::ofstream signals(folder / "signals.txt", std::ios::binary);
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:")) signals << line << '\n';
  }
  std::ofstream(folder / "environment.txt", std::ios::binary) << EnvironmentDigest() << '\n';
#endif
  record.close();

  int pause = 0;
  std::ifstream(folder / "pause.txt") >> pause;
  // The names are spelled out whole: GCC 12 at -O3 warns falsely (-Wrestrict, inside
  // libstdc++) about "#" + std::string(name).
  const struct {
    const char* source;
    const char* extracted;
  } files[] = {{"IVB.src", "#IVB"}, {"STRINGS.src", "#STRINGS"}};
  for (const auto& file : files) {
    // Extended as a path, so that a name in the ANSI code page keeps its spelling on Windows.
    fs::path source = helpFile;
    source += std::string(".") + file.source;
    if (!fs::exists(source)) source = folder / file.source;
    const fs::path extracted = output / file.extracted;
    if (fs::is_directory(source)) {
      fs::create_directory(extracted);
    } else if (fs::is_fifo(source)) {
#ifndef _WIN32
      mkfifo(extracted.c_str(), 0666);
#endif
    } else if (fs::exists(source)) {
      std::ifstream in(source, std::ios::binary);
      std::ofstream(extracted, std::ios::binary | std::ios::trunc) << in.rdbuf();
    }
    if (&file == &files[0]) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  }
  std::ifstream links(folder / "link.txt");
  std::string existing, linked;
  if (std::getline(links, existing) && std::getline(links, linked)) {
    fs::remove(linked);
    fs::create_hard_link(existing, linked);
  }
#ifdef _WIN32
  HANDLE extracted = OpenEventA(EVENT_MODIFY_STATE, FALSE, kPairExtractedEvent);
  HANDLE done = OpenEventA(SYNCHRONIZE, FALSE, kOtherProgramDoneEvent);
  if (extracted != nullptr && done != nullptr) {
    SetEvent(extracted);
    WaitForSingleObject(done, kHandshakeWaitMs);
  }
#endif
  int exitCode = 0;
  std::ifstream(folder / "exitcode.txt") >> exitCode;
#ifndef _WIN32
  if (exitCode < 0) std::raise(-exitCode);
#endif
  return exitCode;
}
