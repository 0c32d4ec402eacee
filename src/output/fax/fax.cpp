/*
 * Collects a fax job in an entry form, packs it into a little-endian task file, hands that file to
 * the fax manager and shows the manager's status. SendFax and FaxPrintedMessage check that a
 * manager is present, run the form over the caller's FaxJob and, once it is accepted, go through
 * SubmitFax. SubmitFax resolves the file or fax list, lets BuildTaskFile lay out the bytes, writes
 * them to the storage directory and passes the path on. The status path runs the other way:
 * FaxStatus fetches a control block from the manager and a window decodes it at the same byte
 * offsets that the task file uses. Those offset constants are therefore shared by writer and
 * reader and must change together.
 */
#include "output/fax/fax.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <span>
#include <system_error>

#include "output/print/printing.h"
#include "platform/kit/notice.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"

namespace poread::output {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;
namespace text = session::text;
using pf::EntryCommand;
using pf::EntryReaction;
using pf::EntryScreen;
using pf::FieldId;

// Task file places.
constexpr std::size_t kSendTimeAt = 4;
constexpr std::size_t kSendDateAt = 6;
constexpr std::size_t kRecordCountAt = 8;
constexpr std::size_t kFirstRecordAt = 10;
// Text widths include the terminating zero byte, so 47 leaves room for 46 characters.
constexpr std::size_t kPhoneAt = 12, kPhoneWidth = 47;
constexpr std::size_t kTagAt = 59, kTagWidth = 64;
constexpr std::size_t kCoverFlagAt = 137;
// From here the header fields lie back to back: 218 + 21 = 239, 239 + 32 = 271, 271 + 32 = 303,
// and 303 + 80 = 383, which is kTaskHeaderSize. Widening one would run into the next.
constexpr std::size_t kRemoteIdAt = 218, kRemoteIdWidth = 21;
constexpr std::size_t kToAt = 239, kToWidth = 32;
constexpr std::size_t kFromAt = 271, kFromWidth = 32;
constexpr std::size_t kLogoAt = 303, kLogoWidth = 80;
// Filled in by the manager.
constexpr std::size_t kStatusAt = 2;
constexpr std::size_t kConnectSecondsAt = 124;  // then minutes, hours
constexpr std::size_t kLoggedPagesAt = 127;
constexpr std::size_t kLoggedSentAt = 131;
constexpr std::size_t kErrorsAt = 138;
// File record places.
constexpr std::size_t kRecordSentAt = 11;
constexpr std::size_t kRecordPagesAt = 13;
// One more than kTaskFileNameMax, for the zero byte. The name ends at 15 + 80 = 95, within the
// 128-byte record.
constexpr std::size_t kRecordNameAt = 15, kRecordNameWidth = 80;

// Applied both when a list file is read and when its lines are parsed, so ReadFaxList keeps the
// limit for lines from elsewhere too.
constexpr std::size_t kListLineMax = 80;
// The date field's last year (two-digit years stand for 1980 to 2079).
constexpr int kLastFaxYear = 2079;

// The form.
constexpr std::string_view kFormTitle = "[ Caldin Pondra Fax ]";
constexpr int kFormTop = 7;
constexpr int kFormLeft = 7;
constexpr int kFormWidth = 65;
constexpr int kPromptCol = 2;
constexpr int kFieldCol = 20;
constexpr int kTimeCol = 30;
constexpr EntryCommand kEditFile = pf::kEntryUser;
constexpr std::string_view kCoverDefault = "cover.txt";
constexpr std::string_view kHandingOverText =
    "Handing the fax to the fax manager.... Press ESCAPE to stop";

// The status window.
constexpr pf::ScreenRect kStatusRect{3, 10, 19, 67};
constexpr std::string_view kStatusTitle = "[ Fax Status ]";
constexpr int kValueCol = 12;
constexpr int kSentCol = 26;
constexpr std::uint32_t kStatusPassTicks = 9;  // about half a second
constexpr std::string_view kStatusFooter = "ESC - Exit   F3 - Cancel Fax";
// Indexed by the status word of the control block, so the order is part of the format. A status
// past the end shows as blanks.
constexpr std::string_view kStatusWords[] = {"COMPLETED  ", "WAITING    ", "DIALED     ",
                                             "SENDING    ", "RECEIVING  ", "ABORTED    ",
                                             "NEW_STATUS "};
struct StatusLabel {
  int row;
  std::string_view text;
};
constexpr StatusLabel kStatusLabels[] = {
    {2, "To      : "},
    {3, "From    :"},
    {4, "Phone   :"},
    {5, "Files(s):"},
    {6, "Pages   :        Sent :"},
    {8, "AppTag  :"},
    {9, "Status  :"},
    {10, "Errors  :"},
    {11, "Connect :"},
    {12, "RemoteID:"},
};
constexpr int kFooterRow = 14;

// Low byte first: 0x1234 is stored as 0x34, 0x12. The caller must have sized the buffer to hold
// both bytes, as there is no bounds check.
void PutLe16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Writes no terminator: the buffer must already be zero at this place, as BuildTaskFile makes it.
// Text longer than width - 1 is cut, so a 35-character name in a 32-byte field keeps its first 31.
void PutAsciiz(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t width,
               std::string_view value) {
  const std::size_t n = std::min(value.size(), width - 1);
  std::copy_n(value.begin(), n, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Bytes beyond the end read as zero. FaxStatus relies on this when no logged event could be read
// and the block is empty.
std::uint16_t GetLe16(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at + 1 >= bytes.size()) return 0;
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint8_t GetByte(std::span<const std::uint8_t> bytes, std::size_t at) {
  return at < bytes.size() ? bytes[at] : 0;
}

// Stops at the zero byte, at the field's width or at the end of the data, whichever comes first,
// so a field without a terminator does not run into its neighbour.
std::string GetAsciiz(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::string value;
  for (std::size_t i = at; i < at + width && i < bytes.size() && bytes[i] != 0; ++i) {
    value.push_back(static_cast<char>(bytes[i]));
  }
  return value;
}

std::string Trimmed(std::string_view value) {
  return std::string(pf::TrimBlanks(value));
}

// Columns `first` to `last` (1-based) of a list line, trimmed.
std::string Columns(std::string_view line, std::size_t first, std::size_t last) {
  // A short line has no such columns; without this test substr could throw. A line that ends
  // inside the range gives what there is. Columns 13 to 35 are 23 characters from offset 12.
  if (line.size() < first) return {};
  return Trimmed(line.substr(first - 1, last - first + 1));
}

// No value means the file could not be opened, while an empty file gives an empty vector;
// SubmitFax reports the two differently.
std::optional<std::vector<std::string>> ReadLines(const std::string& name) {
  std::ifstream in(name);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Lists with DOS line ends leave a carriage return behind getline. It goes before the cut, so
    // it does not count toward the 80 characters.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, kListLineMax));
  }
  return lines;
}

bool Readable(const std::string& name) {
  std::error_code ec;
  // Opening a directory as a stream can succeed on some systems, so directories are ruled out
  // first.
  if (fs::is_directory(name, ec)) return false;
  return std::ifstream(name).good();
}

pf::DateTime Clock(const FaxContext& ctx) {
  return ctx.now ? ctx.now() : pf::Now();
}

void Bell(FaxContext& ctx) {
  if (ctx.bell) {
    ctx.bell();
  } else {
    ctx.kit.screen().Bell();
  }
}

void ShowNoManager(FaxContext& ctx) {
  pf::TimedNotice(ctx.kit, ctx.language.Fetch(text::kNoFaxManager), ctx.notice_seconds);
}

// Submits with the hand-over window up, then shows a failure.
void SubmitAndReport(FaxContext& ctx, const FaxJob& job) {
  FaxSubmission done;
  {
    // The inner block closes the hand-over window before a failure notice appears. The result has
    // to be declared outside it to outlive the window.
    std::optional<pf::ScopedWindow> window;
    ShowLineWindow(window, ctx.kit, kHandingOverText, ctx.dialog);
    done = SubmitFax(ctx, job);
  }
  // A handle, zero included, means success, and nothing more is shown.
  if (done.result >= 0) return;
  std::string message = FaxErrorCodeText(done.result);
  if (!done.reason.empty()) message += "  " + done.reason;
  pf::TimedNotice(ctx.kit, message, ctx.notice_seconds);
}

// The send form while it runs.
class Form {
 public:
  // Holds references, so the context and the job must outlive the form. Values go straight into
  // the caller's job, and nothing in this class puts the old ones back on a cancel.
  Form(FaxContext& ctx, FaxJob& job) : ctx_(ctx), job_(job) {}

  bool Run() {
    const pf::DateTime now = Clock(ctx_);
    // The send moment starts at the present each time the form opens, replacing a date and time
    // left from an earlier fax. Left unchanged, it is normally past by the time of submission, and
    // FaxSendTime then gives 0, send at once.
    job_.FaxDate = pf::MakeDayNumber(now.year, now.month, now.day);
    job_.FaxTime = now.hour * 3600 + now.minute * 60 + now.second;
    // The sender falls back in steps: the job's own value, then the user's name, then the sender
    // in the manager's data block. A sender typed for an earlier fax therefore stays.
    if (Trimmed(job_.FaxFrom).empty()) job_.FaxFrom = ctx_.user_name;
    if (Trimmed(job_.FaxFrom).empty()) {
      const pf::FaxDataBlock data = ctx_.manager.ExternalData();
      job_.FaxFrom = GetAsciiz(data, pf::kFaxDataSender, kFromWidth + 1);
    }
    const pf::ScreenRect rect{kFormTop, kFormLeft, 0, kFormLeft + kFormWidth - 1};
    EntryScreen es(ctx_.kit, rect, kFormTitle, ctx_.entry);
    es.SetSubtitle(ctx_.language.Fetch(text::kFaxFormSubtitle));
    Build(es, job_.FaxDate);
    // These keys become commands: F10 and F3 end the form, while F2 and F4 reach the handler
    // below, which keeps it open.
    es.BindKey(pf::kKeyF10, pf::kEntryAccept);
    es.BindKey(pf::kKeyF3, pf::kEntryCancel);
    es.BindKey(pf::kKeyF2, pf::kEntryPickList);
    es.BindKey(pf::kKeyF4, kEditFile);
    es.SetCommandHandler([this](EntryScreen& screen, EntryCommand command) {
      if (command == pf::kEntryPickList) return PickList(screen);
      if (command == kEditFile) return Edit(screen);
      return EntryReaction::kStay;
    });
    if (ctx_.help) es.SetHelpHook([this](std::uint16_t index) { ctx_.help(index); });
    return es.Run() == pf::kEntryAccept;
  }

 private:
  // Binds the fields to the job's members and keeps the ids of the three fields that F2 and F4
  // treat specially. The help numbers 1 to 7 follow the rows, with date and time sharing 5.
  void Build(EntryScreen& es, pf::DayNumber today) {
    auto at = [](int row) { return pf::EntryAt{row, kPromptCol, kFieldCol}; };
    file_ = es.AddString(at(1), "File To Fax     :", job_.FaxFile, 65, 40).Trim().Help(1).Id();
    es.AddString(at(2), "From Whom       :", job_.FaxFrom, 35, 25).Trim().Help(2);
    es.AddString(at(3), "To whom         :", job_.FaxTo, 35, 25).Trim().Help(3);
    phone_ = es.AddString(at(4), "Fax Phone       :", job_.FaxPhone, 20).Trim().Help(4).Id();
    // The earliest date is today. Taking the larger of today and the end of 2079 keeps the range
    // from turning upside down when the clock is later than that.
    es.AddDate(at(5), "When to Send    :", job_.FaxDate, today,
               std::max(today, pf::MakeDayNumber(kLastFaxYear, 12, 31)), "mm-dd-yy")
        .Help(5);
    // Shares row 5 with the date. 86399 is 23:59:59, the last second of a day.
    es.AddTime(pf::EntryAt{5, kTimeCol, kTimeCol}, "", job_.FaxTime, 0, 86399, "hh:mmte").Help(5);
    es.AddString(at(6), "Logo File Name  :", job_.FaxLogo, 65, 40).Trim().Help(6);
    cover_ = es.AddString(at(7), "Cover File Name :", job_.FaxCover, 65, 40).Trim().Help(7).Id();
    es.AddOkCancel(9);
  }

  // F2: the field's list, or its own text when that is not a list.
  EntryReaction PickList(EntryScreen& es) {
    // The current field decides which job member is changed and which configured list is offered.
    // On another field value stays null and the key just beeps.
    const FieldId id = es.Current();
    std::string* value = nullptr;
    std::string list;
    int title = 0;
    if (id == file_) {
      value = &job_.FaxFile;
      list = ctx_.config.Get(config::kFaxFilePickList);
      title = text::kFaxFileListTitle;
    } else if (id == phone_) {
      value = &job_.FaxPhone;
      list = ctx_.config.Get(config::kFaxPhoneBookPickList);
      title = text::kFaxPhoneListTitle;
    } else if (id == cover_) {
      value = &job_.FaxCover;
      list = ctx_.config.Get(config::kFaxCoverFilePickList);
      title = text::kFaxCoverListTitle;
    }
    if (value == nullptr || !ctx_.pick_or_literal) {
      Bell(ctx_);
      return EntryReaction::kStay;
    }
    std::string spec = Trimmed(*value);
    // An empty field offers the configured list; a field with text passes that text on, be it a
    // list reference or a literal.
    if (spec.empty()) spec = "@" + Trimmed(list);
    std::string chosen = Trimmed(ctx_.pick_or_literal(spec, ctx_.language.Fetch(title),
                                                      ctx_.language.Fetch(text::kListFileMissing)));
    // Nothing chosen leaves the field as it was.
    if (chosen.empty()) return EntryReaction::kStay;
    // File names keep their case; a phone number may carry letters of a dialling prefix.
    if (id == phone_) chosen = pf::AsciiUpper(chosen);
    *value = chosen.substr(0, id == phone_ ? 20 : 65);
    // The job member was changed behind the form's back, so the field has to be loaded again to
    // show it.
    es.Reload(id);
    return EntryReaction::kStay;
  }

  // F4: the file the field names, in the editor.
  EntryReaction Edit(EntryScreen& es) {
    // Works out a file name from the current field; a name that stays empty, as on the other
    // fields, ends in a beep.
    const FieldId id = es.Current();
    std::string name;
    if (id == file_ || id == phone_) {
      std::string named = Trimmed(id == file_ ? job_.FaxFile : job_.FaxPhone);
      // A phone number is no file: the phone book is.
      if (id == phone_ && !named.starts_with('@')) {
        named = "@" + Trimmed(std::string_view(ctx_.config.Get(config::kFaxPhoneBookPickList)));
      }
      // With a leading "@" the rest names a list file; without it the text is itself the file to
      // edit.
      name = named.starts_with('@') ? ListFile(std::string_view(named).substr(1))
                                    : session::ResolveUserFile(ctx_.files, named);
    } else if (id == cover_) {
      // The default name goes into the job too, so pressing F4 on an empty cover field also
      // chooses a cover.
      if (Trimmed(job_.FaxCover).empty()) job_.FaxCover = kCoverDefault;
      name = Trimmed(job_.FaxCover);
      // A bare name is looked up along the search path. If no readable file turns up, the name is
      // placed in the program's directory, so a new cover can be created there, and the field
      // takes over the full name.
      if (!fs::path(name).has_parent_path()) {
        const std::string found = session::SearchFile(ctx_.files, name);
        name = !found.empty() && Readable(found)
                   ? found
                   : (fs::path(ctx_.files.program_path) / name).string();
        job_.FaxCover = name.substr(0, 65);
      }
      es.Reload(id);
    }
    if (name.empty() || !ctx_.edit_file) {
      Bell(ctx_);
      return EntryReaction::kStay;
    }
    ctx_.edit_file(name);
    return EntryReaction::kStay;
  }

  // A list file named in a field: extension LIS by default, found along the search path.
  std::string ListFile(std::string_view named) const {
    // The extension is added before the search, so the search sees the complete name: "friends" is
    // looked for with LIS.
    const std::string name = pf::DefaultExtension(pf::TrimBlanks(named), "LIS");
    if (name.empty() || fs::path(name).has_parent_path()) {
      return session::ResolveUserFile(ctx_.files, name);
    }
    // The search is for bare names. When it finds nothing the name is resolved like a user file,
    // which still gives the editor a place for a new list.
    const std::string found = session::SearchFile(ctx_.files, name);
    return !found.empty() ? found : session::ResolveUserFile(ctx_.files, name);
  }

  FaxContext& ctx_;
  FaxJob& job_;
  // Set by Build and compared with the screen's current field in PickList and Edit, so Build must
  // run before the keys are handled.
  FieldId file_ = 0, phone_ = 0, cover_ = 0;
};

// The status window's values, drawn from a control-file header and a file record.
class StatusWindow {
 public:
  // Draws the frame, labels and footer once; Show then overwrites the value cells alone.
  explicit StatusWindow(FaxContext& ctx)
      : ctx_(ctx),
        window_(ctx.kit.windows(), kStatusRect, pf::kWinFrame | pf::kWinClear | pf::kWinSaveBeneath,
                ctx.dialog, kStatusTitle) {
    for (const StatusLabel& label : kStatusLabels) window_->Write({label.row, 2}, label.text);
    const int inner = kStatusRect.right - kStatusRect.left - 1;
    // Centres the footer: the inside is 67 - 10 - 1 = 56 columns, the text 28, so it starts at 1 +
    // 28 / 2 = 15.
    const int footer_col = 1 + (inner - static_cast<int>(kStatusFooter.size())) / 2;
    window_->Write({kFooterRow, footer_col}, kStatusFooter);
  }

  // Takes the record offset and the page counts from the caller, because a live block and a logged
  // control file keep them in different places.
  void Show(std::span<const std::uint8_t> control, std::size_t record, std::uint16_t pages,
            std::uint16_t sent) {
    // Cuts or pads each value to its full cell, so a shorter value wipes out what the previous
    // pass left there.
    auto value = [&](int row, int col, std::string_view v, int width) {
      std::string cell(v.substr(0, static_cast<std::size_t>(width)));
      cell.resize(static_cast<std::size_t>(width), ' ');
      window_->Write({row, col}, cell);
    };
    // 67 - 10 - 12 = 45 columns, which run from 12 to 56, the last column inside the frame.
    const int wide = kStatusRect.right - kStatusRect.left - kValueCol;
    const std::uint16_t status = GetLe16(control, kStatusAt);
    char connect[16];
    // The bytes are stored as seconds, minutes, hours, so they are read backwards to print hours
    // first. Even three-digit byte values fit the buffer.
    std::snprintf(connect, sizeof connect, "%02u:%02u:%02u",
                  static_cast<unsigned>(GetByte(control, kConnectSecondsAt + 2)),
                  static_cast<unsigned>(GetByte(control, kConnectSecondsAt + 1)),
                  static_cast<unsigned>(GetByte(control, kConnectSecondsAt)));
    value(2, kValueCol, GetAsciiz(control, kToAt, kToWidth), wide);
    value(3, kValueCol, GetAsciiz(control, kFromAt, kFromWidth), wide);
    value(4, kValueCol, GetAsciiz(control, kPhoneAt, kPhoneWidth), wide);
    value(5, kValueCol, GetAsciiz(control, record + kRecordNameAt, kRecordNameWidth), wide);
    value(6, kValueCol, std::to_string(pages), 5);
    value(6, kSentCol, std::to_string(sent), 5);
    value(8, kValueCol, GetAsciiz(control, kTagAt, kTagWidth), wide);
    value(9, kValueCol, status < std::size(kStatusWords) ? kStatusWords[status] : "", 11);
    value(10, kValueCol, std::to_string(GetLe16(control, kErrorsAt)), 5);
    value(11, kValueCol, connect, 8);
    value(12, kValueCol, GetAsciiz(control, kRemoteIdAt, kRemoteIdWidth), wide);
    ctx_.kit.Refresh();
  }

 private:
  FaxContext& ctx_;
  pf::ScopedWindow window_;
};

}  // namespace

std::uint8_t FaxFileType(std::string_view name) {
  // Looks at the last path component alone, so a dot in a directory name is not taken for an
  // extension.
  const std::string file = fs::path(std::string(name)).filename().string();
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos) return kFaxFileAscii;
  // Three characters count: "page.pcxold" is still taken as PCX.
  const std::string extension = pf::AsciiUpper(std::string_view(file).substr(dot + 1, 3));
  if (extension == "PCL") return kFaxFilePcl;
  if (extension == "PCX") return kFaxFilePcx;
  if (extension == "DCX") return kFaxFileDcx;
  return kFaxFileAscii;
}

std::uint32_t FaxSendTime(pf::DayNumber date, pf::SecondsOfDay time, const pf::DateTime& now) {
  // No date means send at once, whatever the time says.
  if (date == pf::kNoDate) return 0;
  // A date without a time means midnight at its start; for today that has normally passed, which
  // again gives 0.
  const pf::SecondsOfDay seconds = time == pf::kNoTime ? 0 : time;
  const pf::DayNumber today = pf::MakeDayNumber(now.year, now.month, now.day);
  const pf::SecondsOfDay now_seconds = now.hour * 3600 + now.minute * 60 + now.second;
  if (date < today || (date == today && seconds < now_seconds)) return 0;
  pf::DateTime at;
  if (!pf::SplitDayNumber(date, at.year, at.month, at.day)) return 0;
  // For example 47130 seconds: 47130 / 3600 = 13 hours, 785 minutes % 60 = 5, and 30 seconds, so
  // 13:05:30.
  at.hour = seconds / 3600;
  at.minute = seconds / 60 % 60;
  at.second = seconds % 60;
  return pf::PackDosDateTime(at);
}

// The buffer is sized in full and zeroed first; later steps rely on those zeros for text
// terminators and for the fields left at 0. The file names must already be within
// kTaskFileNameMax, since PutAsciiz would cut a longer one silently.
std::vector<std::uint8_t> BuildTaskFile(const FaxJob& job, std::uint32_t send_time,
                                        const std::vector<std::string>& files) {
  const std::size_t cover_size = job.FaxCover.size() + 1;
  // Records start after the cover bytes and their zero. With "cover.txt" that is 383 + 9 + 1 =
  // 393, so a second record starts at 521 and two files make 649 bytes.
  const std::size_t first_record = kTaskHeaderSize + cover_size;
  std::vector<std::uint8_t> bytes(first_record + kTaskRecordSize * files.size(), 0);
  // The packed moment has the time in its low word and the date in its high word, and the file
  // stores the time first.
  PutLe16(bytes, kSendTimeAt, static_cast<std::uint16_t>(send_time & 0xFFFF));
  PutLe16(bytes, kSendDateAt, static_cast<std::uint16_t>(send_time >> 16));
  PutLe16(bytes, kRecordCountAt, static_cast<std::uint16_t>(files.size()));
  PutLe16(bytes, kFirstRecordAt, static_cast<std::uint16_t>(first_record));
  PutAsciiz(bytes, kPhoneAt, kPhoneWidth, job.FaxPhone);
  PutAsciiz(bytes, kTagAt, kTagWidth, kFaxApplicationTag);
  bytes[kCoverFlagAt] = job.FaxCover.empty() ? 0 : 1;
  PutAsciiz(bytes, kToAt, kToWidth, job.FaxTo);
  PutAsciiz(bytes, kFromAt, kFromWidth, job.FaxFrom);
  PutAsciiz(bytes, kLogoAt, kLogoWidth, job.FaxLogo);
  // Copied without its terminator; cover_size counted one byte more, which is still zero.
  std::copy(job.FaxCover.begin(), job.FaxCover.end(),
            bytes.begin() + static_cast<std::ptrdiff_t>(kTaskHeaderSize));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::size_t record = first_record + i * kTaskRecordSize;
    bytes[record] = FaxFileType(files[i]);
    PutAsciiz(bytes, record + kRecordNameAt, kRecordNameWidth, files[i]);
  }
  return bytes;
}

FaxList ReadFaxList(const std::vector<std::string>& lines) {
  FaxList list;
  // The first non-empty value wins, so a later header line can fill gaps but not replace anything.
  auto take = [](std::string& field, std::string value) {
    if (field.empty()) field = std::move(value);
  };
  for (const std::string& whole : lines) {
    const std::string_view line = std::string_view(whole).substr(0, kListLineMax);
    if (pf::TrimBlanks(line).empty()) continue;
    // Must be tested before the plain "*" below, which would otherwise drop header lines as
    // comments. The markers count only in the first column, as the line is not trimmed before
    // these tests.
    if (line.starts_with("**FX")) {
      take(list.from, Columns(line, 13, 35));
      take(list.to, Columns(line, 36, 60));
      take(list.phone, Columns(line, 61, 80));
      continue;
    }
    if (line.starts_with('*')) continue;
    std::string name;
    if (line.starts_with('@')) {
      // Skips the first word: "@x report.txt" names report.txt. Without a blank there is no name,
      // and the line adds nothing.
      const std::size_t blank = line.find(' ');
      if (blank != std::string_view::npos) name = Trimmed(line.substr(blank));
    } else {
      name = Trimmed(line);
    }
    if (!name.empty()) list.files.push_back(std::move(name));
  }
  return list;
}

FaxSubmission SubmitFax(FaxContext& ctx, const FaxJob& job) {
  FaxSubmission done;
  // List headers fill in this copy, so the caller's job does not take on names or a phone from a
  // list. The result starts as kFaxFailed, which is why the early returns set just a reason.
  FaxJob task = job;
  std::vector<std::string> names;
  const std::string named = Trimmed(job.FaxFile);
  if (named.starts_with('@')) {
    const std::string list_name =
        session::ResolveUserFile(ctx.files, pf::TrimBlanks(std::string_view(named).substr(1)));
    const std::optional<std::vector<std::string>> lines = ReadLines(list_name);
    if (list_name.empty() || !lines) {
      done.reason = "The fax list file " + list_name + " cannot be opened.";
      return done;
    }
    FaxList list = ReadFaxList(*lines);
    if (list.files.empty()) {
      done.reason = "The fax list file " + list_name + " names no file to send.";
      return done;
    }
    // What the form holds takes precedence; a header value is used where the form's field is
    // blank.
    if (Trimmed(task.FaxFrom).empty()) task.FaxFrom = list.from;
    if (Trimmed(task.FaxTo).empty()) task.FaxTo = list.to;
    if (Trimmed(task.FaxPhone).empty()) task.FaxPhone = list.phone;
    names = std::move(list.files);
  } else {
    const std::string full = session::ResolveUserFile(ctx.files, named);
    if (full.empty() || !Readable(full)) {
      done.reason = "The file to fax " + named + " cannot be opened.";
      return done;
    }
    names.push_back(full);
  }
  for (std::string& name : names) {
    // The manager reads the files from wherever it runs: full names.
    name = session::ResolveUserFile(ctx.files, name);
    // Checked after resolving, since the full name is what goes into the record. One name that is
    // too long refuses the whole task before anything is written.
    if (name.size() > kTaskFileNameMax) {
      done.reason = "The file name " + name + " is longer than the " +
                    std::to_string(kTaskFileNameMax) + " characters a fax task can hold.";
      return done;
    }
  }

  std::string directory = Trimmed(ctx.config.Get(config::kFaxStorageDirectory));
  // Without a configured directory the manager's own is used. Its field in the data block reaches
  // up to the logo field, hence the width.
  if (directory.empty()) {
    directory = GetAsciiz(ctx.manager.ExternalData(), pf::kFaxDataDirectory,
                          pf::kFaxDataLogo - pf::kFaxDataDirectory);
  }
  if (directory.empty()) {
    done.reason = "No fax storage directory is set.";
    return done;
  }
  const fs::path path = fs::path(session::ResolveUserFile(ctx.files, directory)) / kTaskFileName;
  const std::vector<std::uint8_t> bytes =
      BuildTaskFile(task, FaxSendTime(task.FaxDate, task.FaxTime, Clock(ctx)), names);
  // Cleared so that an old error is not reported as the cause. If the stream fails without setting
  // errno, EIO stands in below.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the data, so a write error that shows up late is caught by the test below,
    // and the manager is handed a complete file.
    out.close();
  }
  if (!out) {
    const int error = errno != 0 ? errno : EIO;
    done.reason =
        "The fax task " + path.string() + " cannot be written: " + std::strerror(error) + ".";
    return done;
  }
  // Set once the file is written, so a path here means the task file exists even if the manager
  // then refuses it.
  done.task_file = path;
  done.result = ctx.manager.SubmitTask(path.string());
  if (done.result < 0) {
    // The file stays on disk after a refusal, and the message says where. The name is fixed, so
    // the next submission to the same directory overwrites it.
    done.reason = ctx.manager.LastError();
    if (!done.reason.empty()) done.reason += " ";
    done.reason += "The task is kept in " + path.string() + ".";
  }
  return done;
}

bool FaxForm(FaxContext& ctx, FaxJob& job) {
  Form form(ctx, job);
  return form.Run();
}

void SendFax(FaxContext& ctx, FaxJob& job) {
  if (!ctx.manager.Present()) {
    ShowNoManager(ctx);
    return;
  }
  if (FaxForm(ctx, job)) SubmitAndReport(ctx, job);
}

void FaxPrintedMessage(FaxContext& ctx, FaxJob& job, const fs::path& fax_file) {
  if (!ctx.manager.Present()) {
    ShowNoManager(ctx);
    return;
  }
  // Clearing comes after the manager check, so without a manager the earlier job is left alone.
  // The form then fills in sender, date and time again.
  job = FaxJob{};
  job.FaxFile = fax_file.string();
  if (FaxForm(ctx, job)) SubmitAndReport(ctx, job);
}

void FaxStatus(FaxContext& ctx) {
  if (!ctx.manager.Present()) {
    ShowNoManager(ctx);
    return;
  }
  StatusWindow window(ctx);
  pf::FaxStatusBlock current{};
  // A negative result means there is no current event, and the window turns to the logged one.
  bool live = ctx.manager.CurrentStatus(current) >= 0;
  // An event that ends while the window is up keeps its last values on show.
  const bool from_current = live;
  std::vector<std::uint8_t> logged;
  std::uint16_t logged_pages = 0;
  std::uint16_t logged_sent = 0;
  std::size_t logged_record = kTaskHeaderSize;
  if (!live) {
    int handle = 0;
    // If either step fails the block is emptied, and the readers then yield zeros and empty texts
    // instead of half-read data.
    if (ctx.manager.FindFirstLoggedEvent(handle) != 0 ||
        ctx.manager.ReadEventControl(handle, logged) != 0) {
      logged.clear();
    }
    logged_pages = GetLe16(logged, kLoggedPagesAt);
    logged_sent = GetLe16(logged, kLoggedSentAt);
    // In a control file the first record follows the cover text.
    logged_record = std::max<std::size_t>(GetLe16(logged, kFirstRecordAt), kTaskHeaderSize);
  }
  for (;;) {
    if (from_current) {
      // In the live block the record follows the header directly, so the pages are at 383 + 13 =
      // 396 and the pages sent at 383 + 11 = 394. A logged event has its counts in the header
      // instead.
      window.Show(current, kTaskHeaderSize, GetLe16(current, kTaskHeaderSize + kRecordPagesAt),
                  GetLe16(current, kTaskHeaderSize + kRecordSentAt));
    } else {
      window.Show(logged, logged_record, logged_pages, logged_sent);
    }
    // Waiting for a key also paces the loop: when none comes within the ticks, the values are
    // fetched and drawn again.
    const pf::Key key = ctx.kit.WaitKeyFor(kStatusPassTicks);
    if (key == pf::kKeyF3) {
      ctx.manager.AbortCurrent();
      return;
    }
    if (key != pf::kKeyNone) return;
    // Once the event has ended live stays false, so the manager is not asked again and an event
    // that starts later is not picked up.
    if (live) {
      pf::FaxStatusBlock again{};
      // Reads into a fresh block, so a failed call cannot disturb the values on show.
      live = ctx.manager.CurrentStatus(again) >= 0;
      if (live) current = again;
    }
  }
}

std::string FaxErrorCodeText(int code) {
  char digits[8];
  // The code is negated before printing: -1 gives 0001 and -300 gives 012C. The mask keeps 16
  // bits, so four digits and the zero byte fit the buffer.
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(-code) & 0xFFFFu);
  return std::string("FAX ERROR CODE : ") + digits;
}

}  // namespace poread::output
