/*
 * Runs the program from its parameters to its exit status. One Session lives in RunProgram and is
 * passed by reference through preparation and the desktop. Preparation comes first because it
 * loads the configuration that says whether to use the mouse, and its messages go to standard
 * output while no terminal backend is open. Each early return leaves before the desktop starts.
 */
#include "session/app/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "config/record/config_record.h"
#include "platform/kit/kit.h"
#include "platform/kit/notice.h"
#include "platform/kit/terminal.h"
#include "platform/os/dos_files.h"
#include "platform/os/system_info.h"
#include "session/app/desktop.h"
#include "session/app/session_state.h"
#include "session/app/startup_steps.h"
#include "session/screens/first_time_setup.h"
#include "session/services/command_line.h"

namespace poread::session {
namespace {

constexpr std::uint64_t kLowMemoryLimit = 25000;

void PrintLine(std::string_view line) {
  // The view need not end in a zero byte, so its length is passed.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Asks the kernel's link first, since argv[0] may be a bare name found through PATH. A successful
// absolute() clears ec, so the current directory serves only when neither way gave a path.
std::string ExecutableDirectory(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec && argv0 != nullptr) exe = std::filesystem::absolute(argv0, ec);
  if (ec) return platform::CurrentDirectory();
  return platform::WithTrailingSlash(exe.parent_path().string());
}

std::optional<std::string> GetEnv(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

void PrintDebugSummary(const Session& s, int handles_now) {
  char line[128];
  PrintLine("FILE HANDLES LEFT  START: " + std::to_string(s.handles_at_start));
  PrintLine("FILE HANDLES LEFT FINISH: " + std::to_string(handles_now));
  PrintLine("MEMORY ALLOCATION SUMMARY");
  // Both values become signed before subtracting, so a gain in free memory prints as negative:
  // start 5000, end 6000 gives -1000.
  std::snprintf(
      line, sizeof line, "Start : %7llu End : %7llu Diff : %lld",
      static_cast<unsigned long long>(s.memory_at_start),
      static_cast<unsigned long long>(s.memory_at_end),
      static_cast<long long>(s.memory_at_start) - static_cast<long long>(s.memory_at_end));
  PrintLine(line);
  PrintLine("IGNORE THIS. THIS IS DEBUGGING INFORMATION FOR ME.");
}

}  // namespace

int RunProgram(int argc, char** argv) {
  Session s;
  s.args = Parameters(argc, argv);

  s.memory_at_start = platform::FreeMemory();
  s.handles_at_start = platform::FreeFileHandles();
  if (s.memory_at_start < kLowMemoryLimit) {
    std::string error;
    // The configuration is not loaded yet, so the mouse stays off here; without a terminal the
    // notice goes to standard output.
    auto backend = platform::TerminalBackend::Open(false, &error);
    if (backend) {
      platform::Kit kit(std::move(backend));
      platform::LowMemoryNotice(kit, "Startup", s.memory_at_start);
    } else {
      PrintLine("  Caldin Pondra is operating under low memory conditions.");
      PrintLine("    AVAILABLE MEMORY : " + std::to_string(s.memory_at_start));
    }
    return 1;
  }

  StartupEnvironment env;
  env.current_dir = platform::CurrentDirectory();
  env.program_path = ExecutableDirectory(argc > 0 ? argv[0] : nullptr);
  env.getenv = GetEnv;
  env.print_line = PrintLine;
  PrepareResult prepared = PrepareSession(s, env);
  // Not always a failure: a request for the switch list ends here with exit code 0.
  if (!prepared.ok) return prepared.exit_code;

  int status = 0;
  {
    std::string error;
    auto backend =
        platform::TerminalBackend::Open(s.config.Get(config::kUseMouseIfAvailable), &error);
    if (!backend) {
      PrintLine(error.empty() ? "Cannot use this terminal." : error);
      return 1;
    }
    platform::Kit kit(std::move(backend));
    status = RunDesktopSession(s, kit);
  }
  // The terminal is ours again only now; the summary goes to the plain screen.

  s.memory_at_end = platform::FreeMemory();
  if (s.debug || s.memory_at_end != s.memory_at_start) {
    PrintDebugSummary(s, platform::FreeFileHandles());
  }
  return status;
}

}  // namespace poread::session
