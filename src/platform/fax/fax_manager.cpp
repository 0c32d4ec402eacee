/*
 * Hands fax task files to an external command and keeps a log of the outcomes in memory.
 * SubmitTask reads the task file, lets RunCommand start the command and wait for it, then stores
 * the file's bytes, with the status word patched in, at the front of the log. FindFirstLoggedEvent
 * and ReadEventControl serve that log by handle. RunCommand leaves a readable reason in
 * last_error_ on each of its failures, and SubmitTask clears that text first.
 */
#include "platform/fax/fax_manager.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace poread::platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollInterval{20};
constexpr std::chrono::milliseconds kTermGrace{1000};
// The status word takes two bytes, low byte here and high byte at the next offset.
constexpr std::size_t kStatusOffset = 2;

// Runs of blanks and tabs separate words and never yield empty ones. Quotes have no special
// meaning, so an argument cannot contain a blank.
std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

void PutAsciiz(FaxDataBlock& block, std::size_t offset, std::size_t width, std::string_view text) {
  // One byte of the width stays free for the terminating zero, which is not written here: the
  // block must already be zeroed. The directory field is 83 - 2 = 81 bytes wide, so at most 80
  // characters are kept.
  const std::size_t n = std::min(text.size(), width - 1);
  std::copy_n(text.begin(), n, block.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The first line the command wrote, read back from its output file.
std::string FirstLine(int fd) {
  // The command wrote through a duplicate of this descriptor, which shares the file offset, so the
  // offset has to go back to the start before reading.
  if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return {};
  char buffer[256] = {};
  const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
  if (got <= 0) return {};
  std::string line(buffer, static_cast<std::size_t>(got));
  line = line.substr(0, line.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// A temporary file for the command's output, already unlinked.
int OutputFile() {
  const char* tmp = std::getenv("TMPDIR");
  std::string name =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/poread-fax-XXXXXX";
  const int fd = ::mkstemp(name.data());
  // The name disappears at once, but the file lives on until the last descriptor to it is closed,
  // so no later cleanup is needed.
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// Waits for `pid` without blocking for long; true when it ended (status in `status`).
bool Reaped(pid_t pid, int& status) {
  const pid_t done = ::waitpid(pid, &status, WNOHANG);
  // An error other than EINTR, such as no such child, also counts as ended; otherwise the polling
  // loops would keep waiting for a process that cannot be reaped.
  return done == pid || (done < 0 && errno != EINTR);
}

// Ends the process group of `pid`: a polite signal, then a firm one.
void EndGroup(pid_t pid, int& status) {
  ::kill(-pid, SIGTERM);
  // The group gets one second to end by itself, checked every 20 ms, before SIGKILL follows.
  const Clock::time_point give_up = Clock::now() + kTermGrace;
  while (Clock::now() < give_up) {
    if (Reaped(pid, status)) {
      ::kill(-pid, SIGKILL);  // what the command left running in its group
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  ::kill(-pid, SIGKILL);
  // After SIGKILL a blocking wait is enough; it is repeated when a signal interrupts it, so that
  // the child does not stay behind as a zombie.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::string FaxCommandFromEnvironment() {
  const char* value = std::getenv(std::string(kFaxCommandVariable).c_str());
  return value != nullptr ? std::string(value) : std::string();
}

bool CommandFaxManager::Present() const {
  // A command made of blanks alone has no words and counts as not set.
  return !directory_.empty() && !SplitAtBlanks(command_).empty();
}

FaxDataBlock CommandFaxManager::ExternalData() const {
  FaxDataBlock block{};
  PutAsciiz(block, kFaxDataDirectory, kFaxDataLogo - kFaxDataDirectory, directory_);
  return block;
}

int CommandFaxManager::SubmitTask(const std::string& path) {
  last_error_.clear();
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> control((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) control.clear();
  // Both status bytes, at offsets 2 and 3, must exist, so a file shorter than four bytes is
  // refused before the command is started or anything is logged.
  if (control.size() <= kStatusOffset + 1) {
    last_error_ = "The task file " + path + " could not be read back.";
    return kFaxTaskUnreadable;
  }
  const int result = RunCommand(path);
  const std::uint16_t status = result >= 0 ? kFaxEventCompleted : kFaxEventAborted;
  // The word is stored low byte first: an aborted task's 5 becomes the bytes 05 00. Only the
  // logged copy changes, not the file on disk.
  control[kStatusOffset] = static_cast<std::uint8_t>(status & 0xFF);
  control[kStatusOffset + 1] = static_cast<std::uint8_t>(status >> 8);
  // A failed task uses up a handle as well. It is found through the log, since the caller gets the
  // negative code instead.
  const int handle = next_handle_++;
  log_.insert(log_.begin(), Event{handle, std::move(control)});
  return result >= 0 ? handle : result;
}

int CommandFaxManager::RunCommand(const std::string& path) {
  std::vector<std::string> words = SplitAtBlanks(command_);
  if (words.empty()) {
    last_error_ = "No fax command is set.";
    return kFaxCommandNotStarted;
  }
  // The path is added after splitting, so blanks inside it survive as part of one argument.
  words.push_back(path);
  std::vector<char*> argv;
  // These pointers lead into the strings of words, so words must not grow or change until the
  // spawn call is done.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const int output = OutputFile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output >= 0) {
    // Both streams share one open file and thus one offset, so error text and normal output do not
    // overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group, so that ending it ends what it started; default signal
  // handling, whatever the reader ignores while it owns the terminal.
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  // Group 0 makes the child's own pid its group id, which is what lets EndGroup signal -pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  // The program is searched for in PATH. The error comes back as the return value, not through
  // errno.
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    if (output >= 0) ::close(output);
    last_error_ =
        "The fax command " + words.front() + " could not be started: " + std::strerror(rc) + ".";
    return kFaxCommandNotStarted;
  }

  int status = 0;
  bool stopped = false;
  bool timed_out = false;
  const Clock::time_point deadline = Clock::now() + timeout_;
  while (!Reaped(pid, status)) {
    // Stays false when only the interrupt check asks for the stop, which later selects the wording
    // of the message.
    timed_out = Clock::now() >= deadline;
    if (timed_out || (interrupted_ && interrupted_())) {
      EndGroup(pid, status);
      stopped = true;
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  const std::string said = FirstLine(output);
  if (output >= 0) ::close(output);
  std::string tail = said.empty() ? std::string() : ": " + said;
  // Closes the sentence: "line busy" becomes ": line busy.", "No carrier!" keeps its own mark, and
  // no output gives just a full stop.
  if (tail.empty() || std::string_view(".!?").find(tail.back()) == std::string_view::npos) {
    tail += '.';
  }

  if (stopped) {
    // Rounded up to whole seconds, so 1500 ms is reported as 2.
    const auto seconds = (timeout_.count() + 999) / 1000;
    last_error_ = "The fax command " + words.front() +
                  (timed_out ? " did not finish within " + std::to_string(seconds) + " seconds"
                             : " was interrupted") +
                  " and was stopped.";
    return kFaxCommandStopped;
  }
  if (WIFSIGNALED(status)) {
    last_error_ = "The fax command " + words.front() + " was ended by signal " +
                  std::to_string(WTERMSIG(status)) + tail;
    return kFaxCommandSignalled;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  if (code != 0) {
    last_error_ = "The fax command " + words.front() + " failed with exit code " +
                  std::to_string(code) + tail;
    // Exit code 3 gives -(256 + 3) = -259, well clear of the fixed codes -1 to -4.
    return -(kFaxCommandExitBase + code);
  }
  return 0;
}

int CommandFaxManager::FindFirstLoggedEvent(int& handle) {
  if (log_.empty()) return -1;
  handle = log_.front().handle;
  return 0;
}

int CommandFaxManager::ReadEventControl(int handle, std::vector<std::uint8_t>& bytes) {
  // Handles are matched by value, since log positions shift with each new task.
  const auto found = std::find_if(log_.begin(), log_.end(),
                                  [handle](const Event& e) { return e.handle == handle; });
  if (found == log_.end()) return -1;
  bytes = found->control;
  return 0;
}

int CommandFaxManager::CurrentStatus(FaxStatusBlock&) {
  // The command has finished with every task by the time SubmitTask returns.
  return -1;
}

}  // namespace poread::platform
