#pragma once
// The activity log: a plain-text diary of each run, appended to across runs.
//
// Every line is the local time as "hh:mm", one blank and the text. A run starts with
// "START " + the upper-cased program banner + " ON " + "mm/dd/yy" and ends with
// "STOP SESSION" followed by an empty line. The log is optional: an empty name means no
// log, and a file that cannot be opened leaves the log off for the run. Write errors are
// ignored. The file stays open from Open to Stop.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/dos_time.h"

namespace poread::session {

class ActivityLog {
 public:
  /// Supplies the local date and time of each line.
  using Clock = std::function<platform::DateTime()>;
  /// Shows plain screen lines and waits for Enter (used when the log cannot be opened).
  using ScreenLines = std::function<void(const std::vector<std::string>& lines)>;

  /// `clock` defaults to the system's local time.
  explicit ActivityLog(Clock clock = {});
  ~ActivityLog();
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  /// Opens `name` (leading blanks removed; its name on disk may differ in case) for
  /// appending, creating it when missing, and writes the start line. An empty name leaves
  /// the log off. When the file cannot be opened the log stays off and `on_failure` gets
  /// the three lines "Error CREATING LOG FILE = " + name, "Please Correct File Name in the
  /// Configuration Section" and "Press Enter To Continue". Returns whether the log is on.
  bool Open(std::string_view name, std::string_view banner, const ScreenLines& on_failure);

  /// Writes one time-stamped line; nothing when the log is off.
  void Write(std::string_view text);

  /// Forces written lines to the disk (before another program runs).
  void Flush();

  /// Writes "STOP SESSION" and an empty line, and closes the file. The log is off after.
  void Stop();

  bool active() const { return file_ != nullptr; }

 private:
  void Close();

  Clock clock_;
  std::FILE* file_ = nullptr;
};

}  // namespace poread::session
