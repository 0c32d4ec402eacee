/*
 * Lets the user edit two small text lists, file requests and uploads, on entry screens with a
 * fixed number of rows. Both editors take the same path: ReadListFile gives lines, RequestRows or
 * UploadRows spreads them over the rows the limit allows, the screen edits those strings, and on
 * accept they are turned back into text and written by Finish. Leaving the screen another way does
 * not touch the file. Accepting a list with no names left deletes it, because WriteListFile treats
 * empty text as a removal.
 */
#include "outbound/requests/request_lists.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/kit/notice.h"
#include "platform/text/text.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;

// Both lists are a few short lines; a file far larger is read only in part.
constexpr std::streamsize kMostListBytes = 1 << 20;
constexpr int kNoLimitNoticeSeconds = 20;

std::string Trimmed(std::string_view text) {
  return std::string(platform::TrimBlanksAndTabs(text));
}

// A negative limit becomes 0, which the editors treat as not offered.
int Rows(std::int32_t limit) {
  return static_cast<int>(std::clamp<std::int32_t>(limit, 0, kMaxRequestRows));
}

std::string TwoDigits(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

void WriteFailedNotice(RequestScreenContext& ctx, const fs::path& file, int err) {
  platform::TimedNotice(ctx.kit,
                        file.filename().string() + " could not be written: " + std::strerror(err));
}

// The error number travels from WriteListFile to the notice as a value, so later calls that change
// errno cannot spoil the message.
ListEditOutcome Finish(RequestScreenContext& ctx, const fs::path& file, const std::string& text) {
  if (const int err = WriteListFile(file, text)) {
    WriteFailedNotice(ctx, file, err);
    return ListEditOutcome::kWriteFailed;
  }
  return ListEditOutcome::kSaved;
}

void BindHelp(RequestScreenContext& ctx, platform::EntryScreen& screen) {
  if (ctx.help) screen.SetHelpHook(ctx.help);
}

}  // namespace

std::vector<std::string> ReadListFile(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened reads as an empty list, so a first edit starts with blank rows.
  if (!in) return lines;
  std::string bytes(static_cast<std::size_t>(kMostListBytes), '\0');
  in.read(bytes.data(), kMostListBytes);
  // The buffer starts at the full limit, so it is shrunk to what was actually read.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  std::string line;
  bool pending = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string has an unspecified value, so it is cleared before it is filled again.
      line.clear();
      pending = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    // Tabs survive because UploadRows accepts them between name and description.
    line.push_back(u < 0x20 && c != '\t' ? ' ' : c);
    pending = true;
  }
  // Just an unterminated last line is left over here; a final line end adds no empty line.
  if (pending) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> RequestRows(const std::vector<std::string>& lines, int rows) {
  std::vector<std::string> out(static_cast<std::size_t>(std::max(rows, 0)));
  // Without this return, out.size() - 1 would wrap around for zero rows.
  if (out.empty()) return out;
  std::size_t at = 0;
  for (const std::string& line : lines) {
    out[at] = platform::AsciiUpper(platform::Cut(Trimmed(line), kRequestNameWidth));
    // The index stops at the last row, so surplus lines overwrite it: with 3 rows, the lines A, B,
    // C, D give A, B, D. Saving then writes just those rows.
    at = std::min(at + 1, out.size() - 1);
  }
  return out;
}

std::vector<UploadEntry> UploadRows(const std::vector<std::string>& lines, int rows) {
  std::vector<UploadEntry> out(static_cast<std::size_t>(std::max(rows, 0)));
  if (out.empty()) return out;
  std::size_t at = 0;
  for (const std::string& raw : lines) {
    // Trimming before the split keeps a leading blank from producing an empty name. "a.zip  My
    // file" gives the file "a.zip" and the description "My file"; a line without a blank has no
    // description.
    const std::string line = Trimmed(raw);
    const std::size_t blank = line.find_first_of(" \t");
    UploadEntry entry;
    entry.file = platform::Cut(line.substr(0, blank), kUploadNameWidth);
    if (blank != std::string::npos) {
      entry.description =
          platform::Cut(Trimmed(std::string_view(line).substr(blank)), kUploadDescriptionWidth);
    }
    out[at] = std::move(entry);
    at = std::min(at + 1, out.size() - 1);
  }
  return out;
}

std::string RequestListText(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) {
    const std::string name = Trimmed(row);
    // Blank rows are skipped, so gaps between names close up in the file.
    if (!name.empty()) text += name + "\r\n";
  }
  return text;
}

std::string UploadListText(const std::vector<UploadEntry>& rows) {
  std::string text;
  for (const UploadEntry& row : rows) {
    const std::string name = Trimmed(row.file);
    // A description without a name is dropped, since on reading back its first word would be taken
    // for the name.
    if (name.empty()) continue;
    text += name + " " + Trimmed(row.description) + "\r\n";
  }
  return text;
}

// Returns 0 or an errno value. The new text goes to a temporary file first, so a failed write
// leaves the old list as it was.
int WriteListFile(const fs::path& file, std::string_view text) {
  if (text.empty()) {
    // A list that does not exist is already in the wanted state, so ENOENT is no error.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return errno;
    return 0;
  }
  // The suffix is added to the full name, which keeps the temporary file in the same directory,
  // and so rename can put it in place of the list.
  const fs::path temp = fs::path(file).concat(".$$$");
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr) return errno;
  int err = 0;
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) err = errno ? errno : EIO;
  // fclose writes out buffered data, so a full disk may show up only here. An earlier error is
  // kept.
  if (std::fclose(out) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), file.c_str()) != 0) err = errno;
  // The cause is already saved in err, so this unlink may change errno freely.
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

ListEditOutcome EditFileRequests(RequestScreenContext& ctx, std::int32_t limit,
                                 const fs::path& file) {
  const int rows = Rows(limit);
  if (rows == 0) {
    platform::TimedNotice(ctx.kit, ctx.no_requests_text, kNoLimitNoticeSeconds);
    return ListEditOutcome::kNotOffered;
  }
  // The fields work on these strings, which are saved after Run, so the vector must not be resized
  // while the screen is in use.
  std::vector<std::string> entries = RequestRows(ReadListFile(file), rows);
  platform::EntryScreen screen(ctx.kit, platform::ScreenRect{8, 5, 0, 5 + 35 - 1},
                               "[ File Request ]", ctx.colours);
  for (int i = 0; i < rows; ++i) {
    screen
        .AddString(platform::EntryAt{i + 1, 2, 6}, TwoDigits(i + 1) + ") ",
                   entries[static_cast<std::size_t>(i)], static_cast<int>(kRequestNameWidth))
        .ValidChars(kRequestNameChars)
        .Upper()
        .Trim()
        .Help(kFileRequestHelp);
  }
  BindHelp(ctx, screen);
  if (screen.Run() != platform::kEntryAccept) return ListEditOutcome::kLeft;
  // Repeated after editing, so the saved names are in capitals whatever the strings hold by then.
  for (std::string& entry : entries) entry = platform::AsciiUpper(entry);
  return Finish(ctx, file, RequestListText(entries));
}

ListEditOutcome EditUploads(RequestScreenContext& ctx, std::int32_t limit, const fs::path& file) {
  const int rows = Rows(limit);
  if (rows == 0) {
    platform::TimedNotice(ctx.kit, ctx.no_uploads_text, kNoLimitNoticeSeconds);
    return ListEditOutcome::kNotOffered;
  }
  std::vector<UploadEntry> entries = UploadRows(ReadListFile(file), rows);
  platform::EntryScreen screen(ctx.kit, platform::ScreenRect{8, 2, 0, 2 + 77 - 1},
                               "[ File Upload ]", ctx.colours);
  screen.AddText(platform::WindowPos{1, 1}, "FILENAME TO UPLOAD");
  screen.AddText(platform::WindowPos{1, 40}, "DESCRIPTION and/or @PERSON NAME");
  // Runs parallel to `entries`: index i holds the id of row i's name field, which the accept check
  // returns.
  std::vector<platform::FieldId> name_fields;
  for (int i = 0; i < rows; ++i) {
    // Row 1 holds the headings, so entry i stands in row i + 2.
    UploadEntry& entry = entries[static_cast<std::size_t>(i)];
    name_fields.push_back(screen
                              .AddString(platform::EntryAt{i + 2, 1, 1}, "", entry.file,
                                         static_cast<int>(kUploadNameWidth), 32)
                              .Trim()
                              .Help(kFileUploadHelp)
                              .Id());
    screen
        .AddString(platform::EntryAt{i + 2, 40, 40}, "", entry.description,
                   static_cast<int>(kUploadDescriptionWidth), 30)
        .Trim()
        .Help(kFileUploadHelp);
  }
  // The list keeps the name and the description apart by the first blank, so a name
  // cannot hold one.
  screen.SetAcceptCheck([&](platform::EntryScreen& s) -> platform::FieldId {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Blanks around a name are trimmed when saving, so just inner ones count. "my file.zip"
      // would come back as the name "my" with "file.zip" in the description.
      if (Trimmed(entries[i].file).find_first_of(" \t") != std::string::npos) {
        s.ShowMessage("A file name to upload cannot hold blanks.");
        return name_fields[i];
      }
    }
    return 0;
  });
  BindHelp(ctx, screen);
  if (screen.Run() != platform::kEntryAccept) return ListEditOutcome::kLeft;
  return Finish(ctx, file, UploadListText(entries));
}

}  // namespace poread::outbound
