// Whole runs of the tool, each in a child process: fuzzed registry file bytes ("@7ZIP@" in them
// names the stand-in 7-Zip's folder), "#IVB" and "#STRINGS" bytes that the stand-in 7-Zip leaves,
// and a system call of the run made to fail (tests/tools/failing_calls). Each input runs cleanly
// and with its failing call, and is held to what every run promises:
// - it ends by itself, within a bound, with status 0, the fatal report's, -2's or the usage's,
//   and its log ends as that status says;
// - the help file, the start folder and the stand-in's files stay as they were;
// - a clean run that ends 0 wrote the map that a plain reading of the pair gives;
// - a run whose call failed ends as the clean run did where the call was interrupted or moved
//   fewer bytes, but for an interrupted start of 7-Zip, which ends -2; where it ends 0, with the
//   clean run's map; where it ends -2 or with the usage, with nothing of the run left; after the
//   fatal report, with the pair where 7-Zip left it and a map that is the earlier one, the clean
//   run's, or whole blocks of it; and its log is the clean run's up to a line end, but for the
//   lines of the registry and the start folder, which a failing call may leave out or blank, and
//   the 7-Zip folder that a registry left unread takes out of the command line's echo (their
//   fallbacks); a write of the fatal report's own lines that failed cuts the clean run's report at
//   a line end, and changes nothing else.
// - a run folder stays only after the fatal report, where its removal failed, with its mark and
//   no more than a run puts there.
#include <fuzzer/FuzzedDataProvider.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "driver/run.h"
#include "expected_map.h"
#include "failing_calls/failing_calls.h"

namespace fs = std::filesystem;

namespace {

const std::string kEarlierMap = "#define EARLIER\t1\r\n";
const char* const kWays[] = {"error", "interrupted", "full", "short", "nothing"};
constexpr auto kBound = std::chrono::seconds(20);

void Require(bool holds) {
  if (!holds) std::abort();
}

void Put(const fs::path& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string Get(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Input {
  std::string registry;
  std::string ivb;
  std::string strings;
  std::string schedule;
};

struct Outcome {
  int status = 0;
  std::string log;
  std::map<std::string, std::string> files;  // the help file's folder
  std::string failedCall;                    // the name of the call that failed, if one did
};

fs::path& Root() {
  static fs::path root;
  return root;
}

fs::path HelpFolder() { return Root() / "help"; }

fs::path& StandIn() {
  static fs::path standIn;
  return standIn;
}

// Runs the tool in a child process on a fresh set of folders: the registry, the stand-in 7-Zip's
// folder with the pair it extracts, the help file's folder with an earlier map, and the start
// folder, which the run starts in.
Outcome Run(const Input& input, const std::string& schedule) {
  fs::remove_all(Root());
  const fs::path registry = Root() / "registry";
  const fs::path sevenZip = Root() / "7-Zip";
  const fs::path help = HelpFolder();
  const fs::path start = Root() / "start";
  for (const fs::path& folder : {registry, sevenZip, help, start}) fs::create_directories(folder);
  std::string text = input.registry;
  for (std::size_t at; (at = text.find("@7ZIP@")) != std::string::npos;) {
    text.replace(at, 6, sevenZip.string());
  }
  Put(registry / "HKEY_LOCAL_MACHINE.reg", text);
  fs::create_symlink(StandIn(), sevenZip / "7z.exe");
  Put(sevenZip / "IVB.src", input.ivb);
  Put(sevenZip / "STRINGS.src", input.strings);
  Put(help / "app.chm", "ITSF");
  Put(help / "MAP.H", kEarlierMap);
  const fs::path log = Root() / "log";
  const fs::path errors = Root() / "errors";

  const pid_t child = fork();
  Require(child >= 0);
  if (child == 0) {
    setenv("HLPMAP_REGISTRY", registry.c_str(), 1);
    setenv("HLPMAP_FAILING_CALL", schedule.c_str(), 1);
    if (!freopen(log.c_str(), "wb", stdout) || !freopen(errors.c_str(), "wb", stderr) ||
        chdir(start.c_str()) != 0) {
      _exit(99);
    }
    failing_calls::Arm();
    std::string program = "hlpmap";
    std::string argument = (help / "app.chm").string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    _exit(RunHlpmap(2, argv));
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (waitpid(child, &status, WNOHANG) == 0) {
    Require(std::chrono::steady_clock::now() < deadline);  // a run that hangs
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Require(WIFEXITED(status));  // never a death by a signal
  Outcome outcome{WEXITSTATUS(status), Get(log), {}, {}};
  static const std::regex failed("(^|\n)failed: [0-9]+ ([A-Za-z]+) ");
  std::smatch match;
  const std::string report = Get(errors);
  if (std::regex_search(report, match, failed)) outcome.failedCall = match[2];
  for (const fs::directory_entry& entry : fs::directory_iterator(help)) {
    std::string& content = outcome.files[entry.path().filename().string()];
    if (!entry.is_directory()) {
      content = Get(entry.path());
      continue;
    }
    // The run folder, which a run whose removal of it failed leaves with the fatal report: it
    // holds its mark, and no more than a run puts there.
    Require(entry.path().filename() == "#HLPMAP" && outcome.status == 217 &&
            fs::exists(entry.path() / "#RUN"));
    for (const fs::directory_entry& left : fs::directory_iterator(entry.path())) {
      const fs::path name = left.path().filename();
      Require(name == "#RUN" || name == "#IVB" || name == "#STRINGS");
      content += name.string() + '\n';
    }
  }
  Require(fs::is_empty(start));
  Require(Get(sevenZip / "IVB.src") == input.ivb && Get(sevenZip / "STRINGS.src") == input.strings);
  Require(outcome.files.at("app.chm") == "ITSF");
  for (const auto& [name, bytes] : outcome.files) {
    Require(name == "app.chm" || name == "MAP.H" || name == "#IVB" || name == "#STRINGS" ||
            name == "#HLPMAP");
  }
  return outcome;
}

std::optional<std::string> File(const Outcome& outcome, const char* name) {
  const auto found = outcome.files.find(name);
  if (found == outcome.files.end()) return std::nullopt;
  return found->second;
}

// The log without what a fallback may leave out, blank or change: the lines of the registry and
// of the start folder, and the 7-Zip folder in the echo of the command line, which a registry
// file that cannot be read takes away (the folder is then "/"). That folder may hold any byte,
// CR and LF among them: it is all that stands between the echo's start and its parameters.
std::string WithoutFallbacks(const std::string& log) {
  static const std::regex fallbackLines(
      "(found 7zip path in HK..\\.|From registry: [^\r]*|Current work directory is [^\r]*)\r\n");
  std::string kept = std::regex_replace(log, fallbackLines, "");
  const std::string echo = "i wiil execute this cmdline: ";
  const std::string parameters = "e -y \"" + (HelpFolder() / "app.chm").string() + "\"";
  const std::size_t start = kept.find(echo);
  if (start == std::string::npos) return kept;
  const std::size_t folder = start + echo.size();
  const std::size_t end = kept.find(parameters, folder);
  if (end != std::string::npos) kept.erase(folder, end - folder);
  return kept;
}

// The status's own ending of the log: its start, where the log ends as the status says.
std::optional<std::size_t> FindEnding(const Outcome& outcome) {
  static const std::regex report(
      "An unhandled exception occurred at \\$([0-9A-F]{8}) :\r\n[A-Za-z]+ : [^\r\n]*\r\n"
      "  \\$\\1\r\n(  \\$[0-9A-F]{8}\r\n)*\r\n$");
  static const std::regex notFound(
      "(#IVB or #STRINGS files is not found\\.\\.\\.|FAIL: Cannot change work directory to "
      "[^\r\n]*)\r\n$");
  static const std::regex usage("Usage: hlpmap filename\\.chm\r\n$");
  const std::map<int, const std::regex*> endings = {
      {0, nullptr}, {217, &report}, {254, &notFound}, {255, &usage}};
  const auto ending = endings.find(outcome.status);
  Require(ending != endings.end());
  if (ending->second == nullptr) {
    if (!outcome.log.ends_with("Exiting program.\r\n")) return std::nullopt;
    return outcome.log.size();
  }
  std::smatch match;
  if (!std::regex_search(outcome.log, match, *ending->second)) return std::nullopt;
  return static_cast<std::size_t>(match.position(0));
}

// The same, for a log that must be whole.
std::size_t EndingStart(const Outcome& outcome) {
  const std::optional<std::size_t> ending = FindEnding(outcome);
  Require(ending.has_value());
  return *ending;
}

void HoldToTheCleanRun(const Outcome& run, const Outcome& clean, const std::string& way,
                       const Input& input) {
  const std::string cleanMap = File(clean, "MAP.H").value_or("");
  const std::optional<std::string> map = File(run, "MAP.H");
  const std::optional<std::string> ivb = File(run, "#IVB");
  const std::optional<std::string> strings = File(run, "#STRINGS");
  // A start of 7-Zip is made once: one that a signal interrupted is a 7-Zip not started.
  const bool interruptedStart = way == "interrupted" && run.failedCall == "spawn";
  if ((way == "interrupted" && !interruptedStart) || way == "short") {
    Require(run.status == clean.status && run.log == clean.log && run.files == clean.files);
    return;
  }
  if (interruptedStart) Require(run.status == 254);
  const std::optional<std::size_t> found = FindEnding(run);
  if (!found) {
    // A failed write of the fatal report's own lines: the report stops there, at a line end,
    // and the run ends with its status all the same. Until then it was the clean run, which
    // reported too: the log is the clean run's, cut inside its report, and the files are its.
    Require(run.status == 217 && clean.status == 217 && run.log.ends_with("\r\n"));
    Require(run.log.size() >= EndingStart(clean) && clean.log.starts_with(run.log));
    Require(run.files == clean.files);
    return;
  }
  const std::size_t ending = *found;
  const std::string before = WithoutFallbacks(run.log.substr(0, ending));
  Require(before.empty() || before.ends_with("\r\n"));
  Require(WithoutFallbacks(clean.log).starts_with(before));
  if (run.status == 0) {
    Require(map == cleanMap && !ivb && !strings);
  } else if (run.status == 217) {
    Require(!ivb || *ivb == input.ivb);
    Require(!strings || *strings == input.strings);
    Require(map == kEarlierMap || map == cleanMap ||
            (map && map->size() % 256 == 0 && cleanMap.starts_with(*map)));
  } else {
    Require(map == kEarlierMap && !ivb && !strings);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
  Root() = fs::temp_directory_path() / ("hlpmap-run-fuzz-" + std::to_string(getpid()));
  StandIn() = fs::canonical(fs::path((*argv)[0]).parent_path() / "standin_7z");
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  Input input;
  const int number = provider.ConsumeIntegralInRange(1, 120);
  const std::string way = provider.PickValueInArray(kWays);
  input.registry = provider.ConsumeRandomLengthString(2048);
  input.ivb = provider.ConsumeRandomLengthString(4096);
  input.strings = provider.ConsumeRemainingBytesAsString();

  const Outcome clean = Run(input, "0 error");
  EndingStart(clean);
  if (clean.status == 0) {
    const Expectation expected = Expect(input.ivb, input.strings);
    Require(expected.error == kNoError && File(clean, "MAP.H") == expected.map);
    Require(!File(clean, "#IVB") && !File(clean, "#STRINGS"));
  }
  HoldToTheCleanRun(Run(input, std::to_string(number) + " " + way), clean, way, input);
  return 0;
}
