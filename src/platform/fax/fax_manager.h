#pragma once
// The fax manager: the program that owns the fax modem. The reader only writes task files
// (TempTask.TSK, built in output/fax) and hands them over; it never dials itself.
//
// FaxManager is the manager's interface, one call per manager function the reader uses:
// presence, submitting a task, aborting the current event, the first event of the log
// queue and its control file, the external data block and the current event's status.
// Results follow the manager's conventions: 0 or a handle on success, a negative code on
// failure.
//
// CommandFaxManager is the manager shipped on Linux: it hands each task file to a
// command-line fax client. It is present only when both the fax storage directory and the
// client command are set. The command is split at blanks into a program and its own
// arguments (no shell), and the task file's path is added as one more argument; its
// standard input is /dev/null and what it writes is kept apart from the screen (the first
// line is quoted when it fails). The reader waits for the command; one that runs longer
// than the timeout, or is stopped by the caller's interrupt check, is ended (its whole
// process group). Every handed-over task, sent or failed, joins the log queue with its
// status word: COMPLETED when the command succeeded, ABORTED otherwise. The task file is
// never removed, so a failed task can be sent again.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace poread::platform {

/// The environment variable naming the fax client command.
inline constexpr std::string_view kFaxCommandVariable = "PONDRA_FAX_CMD";

/// The external data block and where the reader finds its fields (ASCIIZ each).
inline constexpr std::size_t kFaxDataBlockSize = 256;
inline constexpr std::size_t kFaxDataDirectory = 2;  ///< the manager's directory
inline constexpr std::size_t kFaxDataLogo = 83;      ///< the default logo file
inline constexpr std::size_t kFaxDataSender = 96;    ///< the default sender, <= 32 characters
using FaxDataBlock = std::array<std::uint8_t, kFaxDataBlockSize>;

/// A status buffer: an event's control-file header and its first file record.
inline constexpr std::size_t kFaxStatusSize = 511;
using FaxStatusBlock = std::array<std::uint8_t, kFaxStatusSize>;

/// Event status words (offset 2 of a control file).
inline constexpr std::uint16_t kFaxEventCompleted = 0;
inline constexpr std::uint16_t kFaxEventAborted = 5;

/// Negative results of CommandFaxManager::SubmitTask.
inline constexpr int kFaxTaskUnreadable = -1;  ///< the task file could not be read
inline constexpr int kFaxCommandNotStarted = -2;
inline constexpr int kFaxCommandStopped = -3;    ///< ran over the timeout, or interrupted
inline constexpr int kFaxCommandSignalled = -4;  ///< ended by a signal
/// A command that exited with code n (1 to 255) gives -(kFaxCommandExitBase + n).
inline constexpr int kFaxCommandExitBase = 0x100;

class FaxManager {
 public:
  virtual ~FaxManager() = default;
  /// Whether a manager is there to take tasks.
  virtual bool Present() const = 0;
  /// Submits the task file at `path`: an event handle (>= 0) or a negative error.
  virtual int SubmitTask(const std::string& path) = 0;
  /// Aborts the event being worked on, if any.
  virtual void AbortCurrent() = 0;
  /// The first event of the log queue: 0 and its handle, or a nonzero code when there is
  /// none.
  virtual int FindFirstLoggedEvent(int& handle) = 0;
  /// Event `handle`'s control file (opened, read and closed): 0, or a nonzero code when
  /// the event or its file is unknown.
  virtual int ReadEventControl(int handle, std::vector<std::uint8_t>& bytes) = 0;
  /// The external data block.
  virtual FaxDataBlock ExternalData() const = 0;
  /// The current event's status: 0 with `status` filled, negative when no event is
  /// being worked on.
  virtual int CurrentStatus(FaxStatusBlock& status) = 0;
  /// Why the last submission failed, as a sentence ("" after a success).
  virtual std::string LastError() const = 0;
};

class CommandFaxManager final : public FaxManager {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{std::chrono::minutes(2)};

  /// The directory (the fax storage directory) and the command; either empty = absent.
  void Configure(std::string directory, std::string command) {
    directory_ = std::move(directory);
    command_ = std::move(command);
  }
  void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  /// Asked while the command runs; true stops it (the user pressed Escape).
  void SetInterrupt(std::function<bool()> interrupted) { interrupted_ = std::move(interrupted); }

  bool Present() const override;
  int SubmitTask(const std::string& path) override;
  void AbortCurrent() override {}
  int FindFirstLoggedEvent(int& handle) override;
  int ReadEventControl(int handle, std::vector<std::uint8_t>& bytes) override;
  FaxDataBlock ExternalData() const override;
  int CurrentStatus(FaxStatusBlock& status) override;
  std::string LastError() const override { return last_error_; }

 private:
  struct Event {
    int handle = 0;
    std::vector<std::uint8_t> control;
  };
  int RunCommand(const std::string& path);

  std::string directory_;
  std::string command_;
  std::chrono::milliseconds timeout_ = kDefaultTimeout;
  std::function<bool()> interrupted_;
  std::string last_error_;
  std::vector<Event> log_;  // newest first
  int next_handle_ = 1;
};

/// The fax client command from the environment ("" when unset).
std::string FaxCommandFromEnvironment();

}  // namespace poread::platform
