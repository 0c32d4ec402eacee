/*
 * Prints message text to the spooler, a file, the null device or a fax file, and hands a message
 * to an outside command. PrintText and PrintSavedMessage both end in PrintMessage, which lets
 * ParseDevice interpret the setting, opens a Device, fills it through WriteMessage and closes it.
 * Device must be opened successfully before its output is used, and Close comes before a fax is
 * submitted, so the receiver gets a finished file. ProcessMessageWithProgram goes its own way: it
 * writes a plain file and runs the command on it.
 */
#include "output/print/printing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kit/notice.h"
#include "platform/os/dos_files.h"
#include "platform/os/dos_time.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"
#include "store/reader/message_reader/message_actions.h"

namespace poread::output {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;
namespace text = session::text;
using config::PrintFormfeeds;

constexpr std::string_view kPrintingWindowText = "Printing.... Press ESCAPE to EXIT";
constexpr int kOpenErrorSeconds = 5;
constexpr int kWriteErrorSeconds = 7;

// The open device of one printout.
class Device {
 public:
  Device(PrintContext& ctx, PrintDevice device) : ctx_(ctx), device_(std::move(device)) {}
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  // Covers exits that never reach Close; after Close fd_ is -1 and nothing is closed twice.
  ~Device() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Opens the device; false when it cannot be (the caller shows the notice).
  bool Open() {
    switch (device_.kind) {
      case DeviceKind::kNull:
        fd_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        break;
      case DeviceKind::kFile:
        path_ = PlaceOutsideWorkDir(device_.file, {}, ctx_.files);
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        break;
      case DeviceKind::kFax: {
        // A supplied clock takes precedence over the system time, which makes the file name
        // predictable for the caller.
        const std::uint32_t now = ctx_.now ? ctx_.now() : pf::PackDosDateTime(pf::Now());
        path_ = PlaceOutsideWorkDir(FaxFileName(now), ctx_.config.Get(config::kFaxStorageDirectory),
                                    ctx_.files);
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        break;
      }
      case DeviceKind::kSpooler: {
        // The lookup precedes the creation of the spool file, so a system without lp is refused
        // with no temporary file left behind.
        const session::ProgramLookup lp = session::FindProgram(ctx_.files, "lp");
        if (!lp.found) return false;
        lp_ = lp.path;
        const char* tmp = std::getenv("TMPDIR");
        std::string spool =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/poread-print-XXXXXX";
        // mkstemp replaces the XXXXXX in the buffer with the name it chose, so the path has to be
        // copied after the call.
        fd_ = ::mkstemp(spool.data());
        path_ = spool;
        break;
      }
    }
    return fd_ >= 0;
  }

  // The descriptor is lent, not handed over: it is valid until Close or the destructor runs.
  TextOutput Output() const { return TextOutput{fd_}; }

  // Closes the device; for the spooler hands the spool file to `lp`. Returns the text to
  // add to the failure notice, or nothing when all went well.
  std::optional<std::string> Close(bool hand_over) {
    // Ownership moves to the local variable first, so the destructor cannot close a number that
    // may have been reused meanwhile.
    const int fd = fd_;
    fd_ = -1;
    if (device_.kind != DeviceKind::kSpooler) {
      // close can report a write error that came late. The empty string still counts as a failure,
      // since the caller tests whether there is a value and then appends the text to its notice.
      if (::close(fd) != 0) return std::string{};
      return std::nullopt;
    }
    // A printout broken off by an error is dropped together with its spool file, so no partial
    // text from it reaches lp.
    if (!hand_over) {
      ::close(fd);
      ::unlink(path_.c_str());
      return std::nullopt;
    }
    // lp reads through this same descriptor, so it must stay open until Spool returns.
    std::optional<std::string> failure = Spool(fd);
    ::close(fd);
    // The spool file is left in place here, and the returned text completes the caller's notice,
    // for example "Error writing to device PRN: lp could not be started. The printout is kept in
    // ...".
    if (failure) return *failure + " The printout is kept in " + path_.string() + ".";
    ::unlink(path_.c_str());
    return std::nullopt;
  }

  const fs::path& path() const { return path_; }

 private:
  // Runs lp with the spool file as its input; the first line it wrote on a failure.
  std::optional<std::string> Spool(int spool_fd) {
    // Writing left the file offset at the end; without going back lp would find no input.
    if (::lseek(spool_fd, 0, SEEK_SET) != 0) return std::string(std::strerror(errno));
    // Collects what lp says on both output streams for the notice. If no temporary file can be
    // had, printing goes on and a failure is described by its exit code instead.
    std::FILE* said = std::tmpfile();
    config::ExecPlan plan;
    plan.path = lp_;
    plan.argv = {"lp"};
    // LPT2 becomes `lp -d LPT2`; for PRN and LPT1 the queue is empty and lp picks its default
    // destination.
    if (!device_.queue.empty()) plan.argv.insert(plan.argv.end(), {"-d", device_.queue});
    config::ChildSetup setup;
    setup.stdin_fd = spool_fd;
    setup.stdout_fd = said != nullptr ? ::fileno(said) : -1;
    setup.stderr_fd = setup.stdout_fd;
    const auto child = config::StartChild(plan, setup);
    // Stays -1 unless lp really started, which separates "could not be started" from an exit code
    // of lp itself.
    int exit_code = -1;
    if (child) {
      // The wait comes before the look at started, so a child that failed to start lp is waited
      // for as well.
      const int status = config::WaitForChild(child->pid);
      if (child->started) exit_code = config::ExitCodeOf(status);
    }
    std::string first_line;
    if (said != nullptr) {
      std::rewind(said);
      char line[256] = {};
      // Takes the first line, or its first 255 characters if it is longer.
      if (std::fgets(line, sizeof line, said) != nullptr) first_line = line;
      std::fclose(said);
    }
    if (exit_code == 0) return std::nullopt;
    // Removes the line feed that fgets keeps, so the test for a final period below sees the last
    // real character.
    first_line = std::string(pf::TrimWhitespace(first_line));
    if (exit_code < 0) return std::string(": lp could not be started.");
    return ": " +
           (first_line.empty() ? "lp ended with code " + std::to_string(exit_code) : first_line) +
           (first_line.empty() || first_line.back() == '.' ? "" : ".");
  }

  PrintContext& ctx_;
  PrintDevice device_;
  int fd_ = -1;
  fs::path path_;
  std::string lp_;
};

bool EscapePressed(pf::Kit& kit) {
  return kit.PollKey() == pf::kKeyEsc;
}

}  // namespace

// "lpt2/n" gives form feeds never, name and queue "LPT2" and the spooler, provided no directory
// "lpt2" exists. Any text that matches no device name ends as a file.
PrintDevice ParseDevice(std::string_view device_text, PrintFormfeeds formfeeds) {
  std::string text(pf::TrimBlanks(device_text));
  PrintDevice device;
  device.formfeeds = formfeeds;
  if (text.size() >= 2 && text[text.size() - 2] == '/') {
    const char letter = pf::AsciiUpper(text.back());
    const std::string before = text.substr(0, text.size() - 2);
    // For "/n" alone the part before the suffix is empty, so the root directory is tested; it
    // exists, and the text stays a path.
    if ((letter == 'N' || letter == 'B' || letter == 'A') &&
        !pf::DirectoryExists(before.empty() ? "/" : before)) {
      device.formfeeds = letter == 'N'   ? PrintFormfeeds::kNever
                         : letter == 'B' ? PrintFormfeeds::kBefore
                                         : PrintFormfeeds::kAfter;
      text = before;
    }
  }
  if (text.empty()) text = "PRN";
  const std::string upper = pf::Upper(text);
  device.name = upper;
  if (upper == "PRN" || upper == "LPT1") {
    device.kind = DeviceKind::kSpooler;
  } else if (upper == "LPT2" || upper == "LPT3") {
    device.kind = DeviceKind::kSpooler;
    device.queue = upper;
  } else if (upper == "NUL") {
    device.kind = DeviceKind::kNull;
  } else if (upper == "CASFAX") {
    device.kind = DeviceKind::kFax;
  } else {
    device.kind = DeviceKind::kFile;
    // Replaces the capitals set above with the typed spelling, because file names distinguish
    // case.
    device.name = text;
    device.file = text;
  }
  return device;
}

// With no preferred directory and the system path "/po", "out.txt" becomes "/po/out.txt". A name
// inside the work directory loses its directory part and keeps just name and extension.
fs::path PlaceOutsideWorkDir(std::string_view name, std::string_view preferred_dir,
                             const session::ProgramFileContext& files) {
  const pf::PathParts parts = pf::SplitPath(name);
  if (!parts.dir.empty() && !session::InWorkDir(files, name)) return fs::path(std::string(name));
  std::string dir(pf::TrimBlanks(preferred_dir));
  if (dir.empty()) dir = files.system_path;
  if (dir.empty()) dir = files.startup_path;
  return fs::path(pf::WithTrailingSlash(dir)) / (parts.name + parts.ext);
}

// The digits are padded with zeros, so 0x5A21 gives "00005A21.fax". Eight digits, the extension
// and the terminator need 13 of the 16 bytes.
std::string FaxFileName(std::uint32_t packed) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X.fax", static_cast<unsigned>(packed));
  return name;
}

void ShowLineWindow(std::optional<pf::ScopedWindow>& window, pf::Kit& kit, std::string_view text,
                    const pf::WindowColors& colours) {
  // The four extra columns hold the frame and a blank on either side. The 33 characters of the
  // printing text give a width of 37, which on an 80-column screen runs from column 22 to 58.
  const int width = std::min<int>(pf::kScreenCols, static_cast<int>(text.size()) + 4);
  const int left = (pf::kScreenCols - width) / 2 + 1;
  const int top = kit.screen().Rows() / 2 - 1;
  // emplace destroys a window already held in the optional before it opens the new one. The
  // caller's optional owns the window and takes it down by reset.
  window.emplace(kit.windows(), pf::ScreenRect{top, left, top + 2, left + width - 1},
                 pf::kWinFrame | pf::kWinClear | pf::kWinSaveBeneath, colours);
  (*window)->Write(pf::WindowPos{1, 2}, text);
  kit.Refresh();
}

// The steps are: choose the device, open it, write an optional leading form feed, the message and
// an optional trailing form feed, then close. The first write failure decides the notice, and the
// outcome tells the caller whether text was completed, stopped or failed.
PrintOutcome PrintMessage(PrintContext& ctx, bool batch, std::string_view device_setting,
                          const std::vector<std::string>& lines, const MessageHeading* heading) {
  std::string chosen(pf::TrimBlanks(device_setting));
  if (chosen.empty()) chosen = "PRN";
  // front() is allowed because an empty setting was replaced by "PRN" just before.
  if (chosen.front() == '@') {
    if (!ctx.pick_or_literal) return PrintOutcome::kCancelled;
    chosen = ctx.pick_or_literal(chosen, ctx.language.Fetch(text::kPrinterListTitle),
                                 ctx.language.Fetch(text::kPrinterListMissing));
    if (pf::TrimBlanks(chosen).empty()) return PrintOutcome::kCancelled;
  }
  const PrintDevice device = ParseDevice(chosen, ctx.config.Get(config::kUsePrintFormfeeds));
  if (device.kind == DeviceKind::kFax && !ctx.submit_fax) {
    // No fax manager: nothing to write a fax file for.
    pf::TimedNotice(ctx.kit, ctx.language.Fetch(text::kNoFaxManager));
    return PrintOutcome::kFailed;
  }
  Device out(ctx, device);
  if (!out.Open()) {
    pf::TimedNotice(ctx.kit, "Error With OutPut Port " + device.name, kOpenErrorSeconds);
    return PrintOutcome::kFailed;
  }
  const bool fax = device.kind == DeviceKind::kFax;
  std::optional<pf::ScopedWindow> window;
  if (!batch && !fax) {
    ShowLineWindow(window, ctx.kit, kPrintingWindowText, ctx.dialog);
  }
  const std::string form_feed(1, kFormFeed);
  if (device.formfeeds == PrintFormfeeds::kBefore && out.Output().Write(form_feed) != 0) {
    window.reset();
    // Passing false discards the spool file; whatever Close returns is ignored, as the notice
    // below already reports the failure.
    out.Close(false);
    pf::TimedNotice(ctx.kit, "Error Printing", kWriteErrorSeconds);
    return PrintOutcome::kFailed;
  }
  const WriteResult written =
      WriteMessage(out.Output(), lines, heading, [&ctx] { return EscapePressed(ctx.kit); });
  PrintOutcome outcome = PrintOutcome::kPrinted;
  std::string failure;
  if (!written.ok) {
    outcome = written.escaped ? PrintOutcome::kCancelled : PrintOutcome::kFailed;
    // An Escape leaves the failure text empty, so no error notice appears for it. The trailing
    // form feed in the next branch is tried after a complete message and nowhere else.
    if (!written.escaped) failure = WriteErrorText(written.error);
  } else if (device.formfeeds == PrintFormfeeds::kAfter && out.Output().Write(form_feed) != 0) {
    outcome = PrintOutcome::kFailed;
    failure = "Error writing to device " + device.name;
  }
  // The window goes before lp is run and before a notice is shown, so neither happens with
  // "Printing...." still on the screen.
  window.reset();
  // What was printed up to an Escape still goes to the printer.
  if (const std::optional<std::string> closing = out.Close(written.ok || written.escaped)) {
    // An earlier failure text is kept, since it names the first cause. A failed close still turns
    // the outcome into kFailed, even after an Escape.
    if (failure.empty()) failure = "Error writing to device " + device.name + *closing;
    outcome = PrintOutcome::kFailed;
  }
  if (!failure.empty()) {
    pf::TimedNotice(ctx.kit, failure, kWriteErrorSeconds);
    return outcome;
  }
  // A fax stopped by Escape is kCancelled and is not submitted.
  if (fax && outcome == PrintOutcome::kPrinted) ctx.submit_fax(out.path());
  return outcome;
}

// The null heading leaves out the header block; the window is shown because batch is false.
PrintOutcome PrintText(PrintContext& ctx, const std::vector<std::string>& lines) {
  return PrintMessage(ctx, false, ctx.config.Get(config::kPrinterPort), lines, nullptr);
}

std::optional<StoredReplyText> ReadStoredReplyText(const fs::path& file,
                                                   const store::DecodeOptions& decode,
                                                   std::string* low_memory_name) {
  store::MsgHeader header;
  store::MsgBuffer buffer;
  const store::BundleResult read = store::ReadStoredMessage(file, header, buffer);
  if (!read.ok()) {
    // The name is filled in for a low-memory failure alone, so callers can tell that case from
    // other read errors by a non-empty string.
    if (low_memory_name != nullptr && read.notice == store::NoticeKind::kLowMemory) {
      *low_memory_name = read.text;
    }
    return std::nullopt;
  }
  // Works on a copy, so the changes for stored replies do not reach the caller's options, which
  // PrintSavedMessage takes from the shared context.
  store::DecodeOptions options = decode;
  options.family = store::BundleFamily::kOpp;  // the stored layout: 190-byte header, text
  options.output_file.clear();
  const store::DecodedMessage decoded = store::DecodeMessage(buffer, options);
  // The returned header is the one DecodeMessage produced, not the one ReadStoredMessage filled in
  // above.
  return StoredReplyText{decoded.header, LineTexts(decoded.lines)};
}

// True means a completed printout; a cancelled or failed one gives false, just like an unreadable
// file. Of the read failures, low memory is the one that gets a notice here.
bool PrintSavedMessage(PrintContext& ctx, const fs::path& file, std::int16_t conference,
                       std::uint32_t number) {
  std::string low_memory;
  const std::optional<StoredReplyText> reply = ReadStoredReplyText(file, ctx.decode, &low_memory);
  if (!reply) {
    if (!low_memory.empty()) pf::LowMemoryNotice(ctx.kit, low_memory, 0);
    return false;
  }
  const MessageHeading heading = StoredReplyHeading(ctx.packet, conference, number, reply->header);
  return PrintMessage(ctx, false, ctx.config.Get(config::kPrinterPort), reply->lines, &heading) ==
         PrintOutcome::kPrinted;
}

int ProcessMessageWithProgram(PrintContext& ctx, std::string_view command,
                              const std::vector<std::string>& lines,
                              const MessageHeading* heading) {
  const fs::path dir =
      ctx.files.work_dir.empty() ? fs::path(pf::CurrentDirectory()) : fs::path(ctx.files.work_dir);
  const fs::path file = dir / std::string(kProcessFileName);
  // The same name is used for each run, so truncating is needed to keep the end of a longer
  // earlier message out of this one.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  // No Escape procedure is passed, so a result that is not ok always carries a write error.
  const WriteResult written = WriteMessage(TextOutput{fd}, lines, heading, {});
  // The file is closed even after a failed write, and errno is saved at once before another call
  // can change it. The write error is returned ahead of the close error.
  const int closed = ::close(fd) == 0 ? 0 : errno;
  if (!written.ok) return written.error;
  if (closed != 0) return closed;
  std::string run(command);
  // "grep word" becomes "grep word %1", so the file name lands at the end.
  if (run.find("%1") == std::string::npos) run += " %1";
  // Runs after the close, when the file is complete. The command's own result is not passed on: 0
  // says the file was written, whether or not a runner was set.
  if (ctx.run_command) ctx.run_command(store::CommandWithFileName(run, file.string()));
  return 0;
}

}  // namespace poread::output
