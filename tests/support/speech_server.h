#pragma once
// A private speech-dispatcher server for tests: its dummy output module, ALSA's null
// device, a socket in a scratch directory, and its log (level 5, on its standard output)
// where every text it queues appears as "Queueing message |text|". SPEECHD_ADDRESS points
// at it while the object lives. Started() is false, with a reason, where no server can
// start here (not installed, no dummy module, the socket never appeared).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/test_support.h"

extern char** environ;

namespace poread::test {

class SpeechServer {
 public:
  SpeechServer() {
    const std::filesystem::path module = "/usr/lib/speech-dispatcher-modules/sd_dummy";
    if (!std::filesystem::exists(module)) {
      reason_ = "speech-dispatcher's dummy output module is not installed";
      return;
    }
    std::filesystem::create_directories(dir_ / "conf");
    WriteText(dir_ / "conf" / "speechd.conf",
              "AddModule \"dummy\" \"sd_dummy\" \"\"\nDefaultModule dummy\n"
              "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n");
    socket_ = (dir_ / "sock").string();
    const std::string log = (dir_ / "server.log").string();
    std::string args[] = {"speech-dispatcher",
                          "-s",
                          "-l",
                          "5",
                          "-L",
                          dir_.path().string(),
                          "-C",
                          (dir_ / "conf").string(),
                          "-c",
                          "unix_socket",
                          "-S",
                          socket_,
                          "-P",
                          (dir_ / "pid").string(),
                          "-t",
                          "60"};
    char* argv[std::size(args) + 1];
    for (std::size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
    argv[std::size(args)] = nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int rc = posix_spawnp(&pid_, "speech-dispatcher", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = 0;
      reason_ = "speech-dispatcher cannot be started (is it installed?)";
      return;
    }
    for (int i = 0; i < 100 && !std::filesystem::exists(socket_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!std::filesystem::exists(socket_)) {
      reason_ = "speech-dispatcher did not open its socket: " + ReadText(dir_ / "server.log");
      return;
    }
    const char* old = std::getenv("SPEECHD_ADDRESS");
    if (old != nullptr) old_address_ = old;
    had_address_ = old != nullptr;
    setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket_).c_str(), 1);
    started_ = true;
  }

  ~SpeechServer() {
    if (started_) {
      if (had_address_) {
        setenv("SPEECHD_ADDRESS", old_address_.c_str(), 1);
      } else {
        unsetenv("SPEECHD_ADDRESS");
      }
    }
    if (pid_ > 0) {
      // A server slow to end on a loaded machine is killed rather than waited for.
      kill(pid_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 30 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
  }
  SpeechServer(const SpeechServer&) = delete;
  SpeechServer& operator=(const SpeechServer&) = delete;

  bool Started() const { return started_; }
  const std::string& Reason() const { return reason_; }

  /// Waits up to five seconds for the server to queue `text`.
  bool Queued(const std::string& text) const {
    const std::string wanted = "Queueing message |" + text + "|";
    for (int i = 0; i < 100; ++i) {
      // The server writes its log to its standard output or, once it has read its
      // configuration, to speech-dispatcher.log in its log directory.
      for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        if (entry.path().extension() != ".log") continue;
        if (ReadText(entry.path()).find(wanted) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  ScratchDir dir_;
  std::string socket_;
  pid_t pid_ = 0;
  bool started_ = false;
  std::string reason_;
  std::string old_address_;
  bool had_address_ = false;
};

}  // namespace poread::test
