/*
 * Appends time-stamped lines to a text file that stays open between writes. The file handle
 * doubles as the on/off state: while it is null, writing, flushing and stopping do nothing, so
 * callers need no check of their own.
 */
#include "session/services/activity_log.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "platform/os/dos_files.h"
#include "platform/text/text.h"

namespace poread::session {
namespace {

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

}  // namespace

ActivityLog::ActivityLog(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return platform::Now(); };
}

ActivityLog::~ActivityLog() {
  Close();
}

bool ActivityLog::Open(std::string_view name, std::string_view banner,
                       const ScreenLines& on_failure) {
  Close();
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  if (name.empty()) return false;

  std::string path(name);
  // An existing file whose name differs only in case is continued, rather than a second one begun
  // beside it.
  if (auto on_disk = platform::ResolveNoCase(path)) path = on_disk->string();
  file_ = std::fopen(path.c_str(), "ab");
  if (file_ == nullptr) {
    if (on_failure) {
      on_failure({"Error CREATING LOG FILE = " + std::string(name),
                  "Please Correct File Name in the Configuration Section",
                  "Press Enter To Continue"});
    }
    return false;
  }
  const platform::DateTime now = clock_();
  Write("START " + platform::Upper(banner) + " ON " + TwoDigits(now.month) + "/" +
        TwoDigits(now.day) + "/" + TwoDigits(now.year));
  return true;
}

void ActivityLog::Write(std::string_view text) {
  if (file_ == nullptr) return;
  const platform::DateTime now = clock_();
  std::string line = TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + " ";
  line.append(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), file_);
}

void ActivityLog::Flush() {
  if (file_ == nullptr) return;
  // fflush hands the stdio buffer to the system before fsync pushes the data to the disk; in the
  // other order buffered lines would be missed.
  std::fflush(file_);
  ::fsync(::fileno(file_));
}

void ActivityLog::Stop() {
  if (file_ == nullptr) return;
  // Write adds a line end of its own, so the one in this text yields the empty line.
  Write("STOP SESSION\n");
  Close();
}

void ActivityLog::Close() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace poread::session
