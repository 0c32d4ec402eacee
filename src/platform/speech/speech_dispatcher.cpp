/*
 * Finds the speech-dispatcher server's socket and hands texts to the server through one of two
 * clients behind the same interface. ConnectSpeechDispatcher prefers libspeechd, loaded with
 * dlopen, and turns to the spd-say command when the library cannot be used or is not allowed. Both
 * clients turn code page 437 into UTF-8 before sending. The running check makes and drops a
 * connection of its own, so it needs no client.
 */
#include "platform/speech/speech_dispatcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/text/cp437.h"

// The library is loaded at start-up when it is installed; its header gives the types.
#if __has_include(<speech-dispatcher/libspeechd.h>)
#include <dlfcn.h>
#include <speech-dispatcher/libspeechd.h>
// The header is used for its types alone; the functions are found with dlsym, so the program
// starts without the library. A build without the header has just the spd-say client.
#define POREAD_LIBSPEECHD_HEADER 1
#endif

extern char** environ;

namespace poread::platform {
namespace {

constexpr std::string_view kUnixSocketPrefix = "unix_socket:";
constexpr std::string_view kClientName = "poread";

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// True when something accepts connections on the local socket `path`.
bool SocketAnswers(const std::string& path) {
  sockaddr_un addr{};
  // The copy below takes size() + 1 bytes for the closing zero, so a path as long as sun_path is
  // already too long.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Connecting, not looking for the file, is the test: a socket file left by a dead server refuses
  // the connection.
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// A directory on the PATH holds an executable `name`.
bool OnPath(std::string_view name) {
  const std::string path = EnvOrEmpty("PATH");
  std::size_t start = 0;
  // The <= lets an empty last entry be tried: for "/bin:" the second round starts at 5, equal to
  // the size, and takes the entry as the current directory.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string file = dir + "/" + std::string(name);
    if (access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

#ifdef POREAD_LIBSPEECHD_HEADER

// The library's entry points, looked up once.
struct Libspeechd {
  decltype(&spd_open2) open2 = nullptr;
  decltype(&spd_say) say = nullptr;
  decltype(&spd_close) close = nullptr;
  bool loaded = false;
};

// The static is set once, at the first call, and a failed load is remembered too. The loaded flag
// stays false unless all three functions are found.
const Libspeechd& LoadLibspeechd() {
  static const Libspeechd lib = [] {
    Libspeechd l;
    void* handle = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return l;
    l.open2 = reinterpret_cast<decltype(&spd_open2)>(dlsym(handle, "spd_open2"));
    l.say = reinterpret_cast<decltype(&spd_say)>(dlsym(handle, "spd_say"));
    l.close = reinterpret_cast<decltype(&spd_close)>(dlsym(handle, "spd_close"));
    l.loaded = l.open2 != nullptr && l.say != nullptr && l.close != nullptr;
    // The handle stays open for the run: connections may outlive any one caller.
    return l;
  }();
  return lib;
}

class LibraryClient final : public SpeechDispatcher {
 public:
  LibraryClient(const Libspeechd& lib, SPDConnection* connection)
      : lib_(lib), connection_(connection) {}
  // The client owns the connection; copying is deleted because two copies would close it twice.
  ~LibraryClient() override { lib_.close(connection_); }
  LibraryClient(const LibraryClient&) = delete;
  LibraryClient& operator=(const LibraryClient&) = delete;

  bool Say(std::string_view text, std::string* error) override {
    const std::string utf8 = Cp437ToUtf8(text);
    if (lib_.say(connection_, SPD_TEXT, utf8.c_str()) < 0) {
      if (error) *error = "speech-dispatcher did not take the text";
      return false;
    }
    return true;
  }
  std::string_view Client() const override { return "libspeechd"; }

 private:
  const Libspeechd& lib_;
  SPDConnection* connection_;
};

#endif

// Without the library: one run of `spd-say` per text.
class CommandClient final : public SpeechDispatcher {
 public:
  // Blocks until spd-say has exited, so the next text cannot overtake this one.
  bool Say(std::string_view text, std::string* error) override {
    const std::string utf8 = Cp437ToUtf8(text);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its messages would land on the full screen.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "spd-say";
    // Without this a text such as "-5 points" would be read as options.
    std::string end_of_options = "--";
    std::string argument = utf8;
    char* argv[] = {program.data(), end_of_options.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (rc != 0) {
      if (error) *error = "spd-say could not be started: " + std::string(std::strerror(rc));
      return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit status to read, so WIFEXITED is tested first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      if (error) *error = "spd-say could not reach speech-dispatcher";
      return false;
    }
    return true;
  }
  std::string_view Client() const override { return "spd-say"; }
};

}  // namespace

std::string SpeechDispatcherSocket() {
  const std::string address = EnvOrEmpty("SPEECHD_ADDRESS");
  if (!address.empty()) {
    if (address.rfind(kUnixSocketPrefix, 0) != 0) return {};
    return address.substr(kUnixSocketPrefix.size());
  }
  std::string runtime = EnvOrEmpty("XDG_RUNTIME_DIR");
  if (runtime.empty()) {
    runtime = EnvOrEmpty("XDG_CACHE_HOME");
    if (runtime.empty()) runtime = EnvOrEmpty("HOME") + "/.cache";
  }
  // With SPEECHD_ADDRESS unset and XDG_RUNTIME_DIR=/run/user/1000 this gives
  // /run/user/1000/speech-dispatcher/speechd.sock.
  return runtime + "/speech-dispatcher/speechd.sock";
}

// A network address has to be settled first: SpeechDispatcherSocket gives "" for it, which
// SocketAnswers would report as no server.
bool SpeechDispatcherRunning() {
  const std::string address = EnvOrEmpty("SPEECHD_ADDRESS");
  // A server reached over the network is taken at its word; connecting tells the rest.
  if (!address.empty() && address.rfind(kUnixSocketPrefix, 0) != 0) return true;
  return SocketAnswers(SpeechDispatcherSocket());
}

std::unique_ptr<SpeechDispatcher> ConnectSpeechDispatcher(std::string* error,
                                                          bool library_allowed) {
#ifdef POREAD_LIBSPEECHD_HEADER
  if (const Libspeechd& lib = LoadLibspeechd(); library_allowed && lib.loaded) {
    char* failure = nullptr;
    // No autospawn: the server the user runs is the one we talk to.
    SPDConnection* connection =
        lib.open2(kClientName.data(), "main", nullptr, SPD_MODE_SINGLE, nullptr, 0, &failure);
    // A loaded library that cannot connect ends the attempt here; spd-say is not tried after it.
    if (connection == nullptr) {
      if (error) {
        *error = "speech-dispatcher cannot be reached";
        if (failure != nullptr) *error += std::string(": ") + failure;
      }
      // The message belongs to the caller and is freed after it is copied into the error; free
      // ignores a null one.
      std::free(failure);
      return nullptr;
    }
    std::free(failure);
    return std::make_unique<LibraryClient>(lib, connection);
  }
#else
  (void)library_allowed;
#endif
  // No connection is tried on this path, so a stopped server shows up at the first Say.
  if (!OnPath("spd-say")) {
    if (error) *error = "neither libspeechd nor spd-say is installed";
    return nullptr;
  }
  return std::make_unique<CommandClient>();
}

}  // namespace poread::platform
