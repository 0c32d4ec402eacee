/*
 * Files messages into cabinet files and lets the user browse, read and delete what was filed.
 * FileStoredReply prepares a reply and hands it to FileMessage, which settles the name, turns it
 * into a path and lets Append do the writing and any rollback. ViewCabinet goes the other way,
 * from the cabinet list to a chosen cabinet, shown by an outside program or by ShowCabinet.
 * CabinetContext carries the settings, the callbacks and the last cabinet used, and some callbacks
 * may be empty, so they are tested before use.
 */
#include "output/cabinet/file_cabinet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "config/record/record_file.h"
#include "output/cabinet/cabinet_file.h"
#include "output/print/printing.h"
#include "platform/kit/notice.h"
#include "platform/kit/question.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"
#include "store/reader/message_reader/message_actions.h"

namespace poread::output {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;
namespace text = session::text;

constexpr std::size_t kCabinetNameLength = 79;
constexpr int kNoticeSeconds = 5;
constexpr int kListNoticeSeconds = 10;
/// The pause after filing: about 2 seconds of clock ticks.
constexpr std::uint32_t kFiledPauseTicks = 36;
/// How much of an existing file is looked at before appending to it.
constexpr std::size_t kCabinetCheckBytes = 64 * 1024;

std::string Notice(const CabinetContext& ctx, int number, std::string_view value) {
  return pf::FormatText(ctx.language.Fetch(number), value);
}

// Both callers take an empty result as not found.
std::string ListFileOf(const session::ProgramFileContext& files, std::string_view name) {
  std::string found = session::SearchFile(files, pf::DefaultExtension(name, "LIS"));
  return found;
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file, std::size_t limit, bool& ok) {
  std::ifstream in(file, std::ios::binary);
  ok = static_cast<bool>(in);
  std::vector<std::uint8_t> bytes;
  if (!ok) return bytes;
  // The buffer starts at the full limit and is cut to what was read. A 100-byte file read with a
  // limit of 65536 gives 100 bytes and ok stays true, since reaching the end sets eof and fail but
  // not bad.
  bytes.resize(limit);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) ok = false;
  return bytes;
}

std::vector<std::uint8_t> ReadAll(const fs::path& file, bool& ok) {
  std::error_code ec;
  // The size is taken before the file is opened, so bytes added in between are not read.
  const auto size = fs::file_size(file, ec);
  if (ec) {
    ok = false;
    return {};
  }
  return ReadBytes(file, static_cast<std::size_t>(size), ok);
}

// Adds a cabinet created by filing to the cabinet list, unless it is listed already.
void ListNewCabinet(const CabinetContext& ctx, const fs::path& cabinet) {
  bool exists = false;
  const fs::path list = CabinetListPath(ctx.config, ctx.files, &exists);
  if (list.empty()) return;
  const std::string cabinet_dir(pf::TrimBlanks(ctx.config.Get(config::kFileCabinetDirectory)));
  std::string entry = cabinet.string();
  // A cabinet in the cabinet directory is listed by its bare name, which CabinetPath resolves to
  // that directory again; others keep their full path.
  if (!cabinet_dir.empty() &&
      pf::AsciiEqualNoCase(pf::WithTrailingSlash(cabinet_dir), pf::SplitPath(entry).dir)) {
    entry = cabinet.filename().string();
  }
  if (exists) {
    // The list can already name a cabinet that was just created, for instance one ShowCabinet
    // removed with its last text. Both the short and the full spelling are compared, so neither
    // form leads to a second line.
    std::ifstream in(list);
    std::string line;
    while (std::getline(in, line)) {
      const std::string_view t = pf::TrimFileLine(line);
      if (pf::AsciiEqualNoCase(t, entry) || pf::AsciiEqualNoCase(t, cabinet.string())) return;
    }
  }
  // Append mode also creates the list when there is none yet.
  std::ofstream out(list, std::ios::app | std::ios::binary);
  out << entry << "\r\n";
}

// The message is filed: the window named the file, the pause is over.
FileOutcome Append(CabinetContext& ctx, bool silent, const fs::path& path,
                   const std::vector<std::string>& lines, const MessageHeading* heading) {
  struct stat st {};
  const bool existed = ::stat(path.c_str(), &st) == 0;
  // This size is the rollback point and must be taken before anything is written.
  const off_t old_size = existed ? st.st_size : 0;
  // An empty file has nothing to check. For others only the first 64 KB are examined, and the
  // notice tells a file that cannot be read or is not a regular file from one that holds a zero
  // byte.
  if (existed && old_size > 0) {
    bool ok = false;
    const std::vector<std::uint8_t> start = ReadBytes(path, kCabinetCheckBytes, ok);
    if (!ok || !S_ISREG(st.st_mode) || !LooksLikeCabinet(start)) {
      pf::TimedNotice(ctx.kit,
                      ok && S_ISREG(st.st_mode)
                          ? pf::FormatText(kNotACabinetText, path.string())
                          : Notice(ctx, text::kCabinetOpenError, path.string()),
                      kNoticeSeconds);
      return FileOutcome::kFailed;
    }
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    pf::TimedNotice(ctx.kit, Notice(ctx, text::kCabinetOpenError, path.string()), kNoticeSeconds);
    return FileOutcome::kFailed;
  }
  // Covers both a missing and an empty file; neither gets a separator, because a separator only
  // stands between two texts.
  const bool fresh = old_size == 0;
  std::optional<pf::ScopedWindow> window;
  if (!silent) {
    const std::string shown =
        Notice(ctx, fresh ? text::kCabinetCreating : text::kCabinetAppending, path.string());
    ShowLineWindow(window, ctx.kit, shown, ctx.dialog);
  }
  const TextOutput out{fd};
  WriteResult written;
  // If the separator cannot be written the message is not tried, and the rollback below runs.
  if (!fresh) {
    written.error = out.Write(kCabinetSeparator);
    written.ok = written.error == 0;
  }
  if (written.ok) {
    // The caller's escape check wins, even for silent filing. Without one, only a filing that
    // shows its window polls the keyboard; a silent one gets an empty function and leaves waiting
    // keys alone.
    std::function<bool()> escape = ctx.escape_pressed;
    if (!escape && !silent) escape = [&ctx] { return ctx.kit.PollKey() == pf::kKeyEsc; };
    written = WriteMessage(out, lines, heading, escape);
  }
  // Write errors such as a full disk may surface only at fsync or close, so both count as
  // failures. The descriptor is closed in any case, and the first error is the one kept.
  int closed = written.ok && ::fsync(fd) != 0 ? errno : 0;
  if (::close(fd) != 0 && closed == 0) closed = errno;
  if (!written.ok || closed != 0) {
    // The cabinet keeps no half message.
    if (existed) {
      // Cutting back to the old size also removes the separator: a cabinet of 1200 bytes that had
      // grown to 1900 is 1200 bytes again.
      if (::truncate(path.c_str(), old_size) != 0) {
        // Nothing more can be done; the notice below says the filing failed.
      }
    } else {
      ::unlink(path.c_str());
    }
    // The window goes before any notice is shown. Escape ends here without a notice, but only
    // after the rollback, so a cancelled filing leaves the cabinet as it was.
    window.reset();
    if (written.escaped) return FileOutcome::kCancelled;
    pf::TimedNotice(ctx.kit,
                    !written.ok ? WriteErrorText(written.error)
                                : Notice(ctx, text::kCabinetCloseError, path.string()),
                    kNoticeSeconds);
    return FileOutcome::kFailed;
  }
  if (!silent && !ctx.config.Get(config::kMinimizePromptDelays)) {
    ctx.kit.WaitKeyFor(kFiledPauseTicks);
  }
  window.reset();
  // Tests existed rather than fresh: a file that was there but empty was not created by this
  // filing and is not added to the list. A failed filing never gets this far.
  if (!existed) ListNewCabinet(ctx, path);
  return FileOutcome::kFiled;
}

// The filed texts of one cabinet, until the user leaves.
void ShowCabinet(CabinetContext& ctx, const fs::path& path) {
  // Kept outside the loop so the list reopens where the user left it after reading or deleting a
  // text.
  pf::PickPosition position;
  for (;;) {
    bool ok = false;
    // The file is read anew each round, so entries and offsets match what is on disk after a
    // deletion.
    const std::vector<std::uint8_t> bytes = ReadAll(path, ok);
    if (!ok) {
      pf::TimedNotice(ctx.kit, Notice(ctx, text::kCabinetOpenError, path.string()), kNoticeSeconds);
      return;
    }
    const CabinetContents contents = ReadCabinet(bytes);
    if (!contents.is_cabinet) {
      pf::TimedNotice(ctx.kit, pf::FormatText(kNotACabinetText, path.string()), kNoticeSeconds);
      return;
    }
    if (contents.entries.empty()) {
      pf::TimedNotice(ctx.kit, "The cabinet " + path.string() + " is empty.", kNoticeSeconds);
      return;
    }
    pf::PickListSpec spec;
    spec.count = static_cast<std::int32_t>(contents.entries.size());
    // The pick list counts from 1 and the entries from 0, hence the minus one here and for index
    // below.
    spec.item_text = [&contents](std::int32_t i) {
      return CabinetEntryLine(contents.entries[static_cast<std::size_t>(i - 1)],
                              static_cast<std::size_t>(i - 1));
    };
    spec.title = "[ " + path.filename().string() + ": Enter read  V whole file  Del delete ]";
    spec.width = 76;
    spec.exit_keys = {pf::kKeyDel, 'v', 'V'};
    const pf::PickResult r = pf::RunPickList(ctx.kit, spec, ctx.pick, position);
    if (r.outcome == pf::PickOutcome::kCancel) return;
    const std::size_t index = static_cast<std::size_t>(position.current - 1);
    if (r.outcome == pf::PickOutcome::kChosen) {
      if (ctx.view_lines) ctx.view_lines(path.filename().string(), contents.entries[index].lines);
      continue;
    }
    // Of the exit keys only Del and the two cases of V exist, so anything but Del means showing
    // the whole file.
    if (r.exit_key != pf::kKeyDel) {
      if (ctx.view_file) ctx.view_file(path);
      continue;
    }
    if (!pf::AskYesNo(ctx.kit,
                      "Delete message " + std::to_string(index + 1) + " from this cabinet?", false,
                      ctx.dialog)) {
      continue;
    }
    // Deleting the only text removes the file instead of leaving an empty cabinet, and there is
    // nothing left to list.
    if (contents.entries.size() == 1) {
      std::error_code ec;
      fs::remove(path, ec);
      return;
    }
    // Built from the bytes and contents of this same round, then written as the whole file. If
    // writing fails the user is told and the next round shows what the file holds then.
    const std::vector<std::uint8_t> rest = CabinetWithout(bytes, contents, index);
    if (config::WriteRecordFile(path, rest) != 0) {
      pf::TimedNotice(ctx.kit, Notice(ctx, text::kCabinetCloseError, path.string()),
                      kNoticeSeconds);
    }
  }
}

}  // namespace

fs::path CabinetPath(std::string_view name, const config::ConfigRecord& config,
                     const session::ProgramFileContext& files) {
  std::string ext(pf::TrimBlanks(config.Get(config::kFileCabinetExtension)));
  if (ext.empty()) ext = kDefaultCabinetExtension;
  // With no extension configured "jokes" becomes "jokes.cab"; a name that has an extension keeps
  // it.
  const std::string named = pf::DefaultExtension(pf::TrimBlanks(name), ext);
  return PlaceOutsideWorkDir(named, config.Get(config::kFileCabinetDirectory), files);
}

fs::path CabinetListPath(const config::ConfigRecord& config,
                         const session::ProgramFileContext& files, bool* exists) {
  std::string name(pf::TrimBlanks(config.Get(config::kFileCabinetListFileName)));
  // The setting may be written with a leading "@" like a typed list name. It is dropped here
  // because ViewCabinet puts its own "@" before the path.
  if (!name.empty() && name.front() == '@') name.erase(0, 1);
  if (name.empty()) name = kDefaultCabinetList;
  name = pf::DefaultExtension(name, "LIS");
  fs::path found = ListFileOf(files, name);
  // A list found nowhere still yields a path, in the start-up directory, so ListNewCabinet can
  // create it there. Callers must look at exists to tell the two cases apart.
  if (found.empty()) found = fs::path(pf::WithTrailingSlash(files.startup_path)) / name;
  if (exists != nullptr) *exists = pf::FileExists(found);
  return found;
}

std::optional<std::string> ChooseCabinetFile(CabinetContext& ctx, std::string_view default_name) {
  // Lives across the rounds, so after a missing list or a choice that was left the prompt starts
  // from the text typed before.
  std::string name(default_name);
  for (;;) {
    if (!pf::AskLine(ctx.kit, ctx.language.Fetch(text::kCabinetNamePrompt) + " ",
                     kCabinetNameLength, name, ctx.dialog,
                     ctx.language.Fetch(text::kCabinetNameTitle))) {
      return std::nullopt;
    }
    const std::string typed(pf::TrimBlanks(name));
    if (typed.empty()) continue;
    std::string list;
    if (typed.front() == '@') {
      const std::string file = ListFileOf(ctx.files, typed.substr(1));
      if (file.empty() || !pf::FileExists(file)) {
        pf::TimedNotice(ctx.kit, Notice(ctx, text::kCabinetListMissing, typed.substr(1)),
                        kListNoticeSeconds);
        continue;
      }
      list = "@" + file;
    } else if (HasWildcard(typed)) {
      // A pattern is resolved like a cabinet name, so it gets the same default extension and
      // directory as a plain name.
      list = CabinetPath(typed, ctx.config, ctx.files).string();
    } else {
      // A plain name is returned as typed; FileMessage turns it into a path.
      return typed;
    }
    if (!ctx.pick_from_list) continue;
    const ListChoice choice = ctx.pick_from_list(list, ctx.language.Fetch(text::kCabinetListTitle));
    if (choice.status == ListChoice::Status::kMissing) {
      pf::TimedNotice(ctx.kit, Notice(ctx, text::kCabinetListMissing, list), kListNoticeSeconds);
    }
    // Anything but a chosen entry with text, including a blank line of the list, leads back to the
    // name prompt.
    if (choice.status == ListChoice::Status::kChosen && !pf::TrimBlanks(choice.text).empty()) {
      return std::string(pf::TrimBlanks(choice.text));
    }
  }
}

FileOutcome FileMessage(CabinetContext& ctx, bool silent, std::string_view name,
                        const std::vector<std::string>& lines, const MessageHeading* heading) {
  std::string chosen(name);
  if (!silent) {
    const std::optional<std::string> asked = ChooseCabinetFile(ctx, name);
    if (!asked) return FileOutcome::kCancelled;
    chosen = *asked;
  }
  const fs::path path = CabinetPath(chosen, ctx.config, ctx.files);
  // Set before the writing, so the next filing is offered this cabinet even when this one fails or
  // is cancelled. It holds the full path, not the name as typed.
  ctx.last_cabinet = path.string();
  return Append(ctx, silent, path, lines, heading);
}

FileOutcome FileStoredReply(CabinetContext& ctx, bool silent, std::string_view cabinet,
                            const fs::path& reply_file, std::int16_t conference,
                            std::uint32_t number) {
  std::string low_memory;
  const std::optional<StoredReplyText> reply =
      ReadStoredReplyText(reply_file, ctx.decode, &low_memory);
  // Only a lack of memory is announced here; other reading failures just return kFailed, and
  // telling the user is left to the caller.
  if (!reply) {
    if (!low_memory.empty()) pf::LowMemoryNotice(ctx.kit, low_memory, 0);
    return FileOutcome::kFailed;
  }
  // Passed on by pointer; it lives until FileMessage has returned.
  const MessageHeading heading = StoredReplyHeading(ctx.packet, conference, number, reply->header);
  return FileMessage(ctx, silent, cabinet, reply->lines, &heading);
}

// Loops so that leaving a cabinet shown by ShowCabinet brings back the cabinet list; leaving that
// list ends the command.
void ViewCabinet(CabinetContext& ctx) {
  for (;;) {
    bool exists = false;
    const fs::path list = CabinetListPath(ctx.config, ctx.files, &exists);
    if (!exists) {
      pf::TimedNotice(ctx.kit, Notice(ctx, text::kCabinetListMissing, list.string()),
                      kListNoticeSeconds);
      return;
    }
    if (!ctx.pick_from_list) return;
    const ListChoice choice =
        ctx.pick_from_list("@" + list.string(), ctx.language.Fetch(text::kCabinetListTitle));
    if (choice.status == ListChoice::Status::kMissing) {
      pf::TimedNotice(ctx.kit, Notice(ctx, text::kCabinetListMissing, list.string()),
                      kListNoticeSeconds);
    }
    // A missing list ends here too, after its notice.
    if (choice.status != ListChoice::Status::kChosen || pf::TrimBlanks(choice.text).empty()) return;
    const fs::path cabinet = CabinetPath(choice.text, ctx.config, ctx.files);
    const std::string program(pf::TrimBlanks(ctx.config.Get(config::kFileCabinetViewerProgram)));
    // Without a way to run commands the built-in list is used even when a viewer program is set.
    // After an outside program the command ends instead of returning to the cabinet list.
    if (!program.empty() && ctx.run_command) {
      ctx.run_command(store::CommandWithFileName(program, cabinet.string()));
      return;
    }
    ShowCabinet(ctx, cabinet);
  }
}

}  // namespace poread::output
