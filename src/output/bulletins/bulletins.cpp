/*
 * Shows the text files and screen images that come with a packet, either one after another or
 * picked from the packet's bulletin list. Names taken from the packet are first reduced to files
 * of the work directory. The automatic run pages through each file itself, and the paging reports
 * whether it already stopped for a key, so that the run asks only when it did not. Picked
 * bulletins go to the file viewer instead, whose closing key decides between a neighbouring
 * bulletin and the list. The desktop markers test only whether the list files exist.
 */
#include "output/bulletins/bulletins.h"

#include <algorithm>
#include <optional>

#include "config/hot_keys/screen_image.h"
#include "platform/kit/kit.h"
#include "platform/kit/notice.h"
#include "platform/kit/window.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"

namespace poread::output {
namespace {

using platform::Key;
using platform::ScreenPos;
using platform::ScreenRect;

constexpr int kNoListSeconds = 10;

// A name from a packet's list or control file, reduced to a file of the work directory:
// directory parts (either separator) are dropped, so a packet cannot point elsewhere.
std::optional<std::filesystem::path> WorkFile(const std::filesystem::path& work_dir,
                                              std::string_view name) {
  const std::string trimmed(platform::TrimWhitespace(name));
  // The colon counts as a separator too, so both "C:\BBS\NEWS.TXT" and "C:NEWS.TXT" become
  // "NEWS.TXT".
  const std::size_t slash = trimmed.find_last_of("/\\:");
  const std::string base = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  // A name ending in a separator leaves nothing, and the dot names would mean directories.
  if (base.empty() || base == "." || base == "..") return std::nullopt;
  std::optional<std::filesystem::path> found = platform::FindNoCase(work_dir, base);
  if (!found || !platform::FileExists(*found)) return std::nullopt;
  return found;
}

std::optional<std::filesystem::path> ExistingList(const std::filesystem::path& work_dir,
                                                  const char* name) {
  std::optional<std::filesystem::path> found = platform::FindNoCase(work_dir, name);
  if (!found || !platform::FileExists(*found)) return std::nullopt;
  return found;
}

// A prompt on the bottom row of `area`; the row is put back afterwards.
class BottomPrompt {
 public:
  // The members are initialised in the order they are declared, and the save needs both the screen
  // and the row. Keep that order when changing the fields, and save before the prompt is written.
  BottomPrompt(ViewerContext& context, const ScreenRect& area, int text_id)
      : screen_(context.kit.screen()),
        row_(ScreenRect{area.bottom, area.left, area.bottom, area.right}),
        saved_(screen_.Save(row_)),
        cursor_(screen_.Cursor()) {
    std::string text = " " + context.texts.Fetch(text_id) + " ";
    // Pads a short prompt so that it covers the whole row, and cuts a long one at the edge of the
    // area.
    text.resize(static_cast<std::size_t>(row_.Width()), ' ');
    screen_.Write(ScreenPos{row_.top, row_.left}, text,
                  context.colours.Get(config::kViewerBarColour));
  }
  // Runs on every return from the prompt functions, so they need no clean-up of their own.
  ~BottomPrompt() {
    screen_.Restore(saved_);
    screen_.SetCursor(cursor_);
  }
  // A copy would put the row back a second time, over whatever had been drawn since.
  BottomPrompt(const BottomPrompt&) = delete;
  BottomPrompt& operator=(const BottomPrompt&) = delete;

 private:
  platform::Screen& screen_;
  ScreenRect row_;
  platform::SavedRegion saved_;
  ScreenPos cursor_;
};

// The continue prompt: true to go on, false to end the file.
bool ContinuePrompt(ViewerContext& context, const ScreenRect& area) {
  BottomPrompt prompt(context, area, session::text::kMorePrompt);
  while (true) {
    const Key key = context.kit.WaitKey();
    // Keys that are not characters become 0, which matches none of the letters below.
    const char ch =
        platform::IsCharKey(key) ? platform::ToUpper(static_cast<char>(platform::KeyChar(key))) : 0;
    if (key == platform::kKeyEnter || ch == 'Y') return true;
    if (key == platform::kKeyEsc || ch == 'N') return false;
    // F is passed over without the bell, and the wait goes on.
    if (ch == 'F') continue;
    context.Bell();
  }
}

// The key prompt: false when Esc was pressed.
bool KeyPrompt(ViewerContext& context, const ScreenRect& area) {
  BottomPrompt prompt(context, area, session::text::kKeyPrompt);
  return context.kit.WaitKey() != platform::kKeyEsc;
}

bool IsScreenImage(const std::filesystem::path& file) {
  const platform::PathParts parts = platform::SplitPath(file.filename().string());
  // The extension includes its dot, so the letter tested is the first one after it: ".BIN" and
  // ".b" both count as images. The size test covers names with no extension or a bare dot.
  return parts.ext.size() > 1 && platform::AsciiUpper(parts.ext[1]) == 'B';
}

void DrawMarker(platform::Screen& screen, const ScreenRect& rect, std::string_view text,
                std::string_view title, platform::Attr attr, const platform::FrameChars& frame) {
  // Filled first, because the frame, title and text are drawn over it.
  screen.Fill(rect, ' ', attr);
  const int width = rect.Width();
  screen.Put(ScreenPos{rect.top, rect.left}, {frame.upper_left, attr});
  screen.Put(ScreenPos{rect.top, rect.right}, {frame.upper_right, attr});
  screen.Put(ScreenPos{rect.bottom, rect.left}, {frame.lower_left, attr});
  screen.Put(ScreenPos{rect.bottom, rect.right}, {frame.lower_right, attr});
  for (int col = rect.left + 1; col < rect.right; ++col) {
    screen.Put(ScreenPos{rect.top, col}, {frame.horizontal, attr});
    screen.Put(ScreenPos{rect.bottom, col}, {frame.horizontal, attr});
  }
  for (int row = rect.top + 1; row < rect.bottom; ++row) {
    screen.Put(ScreenPos{row, rect.left}, {frame.vertical, attr});
    screen.Put(ScreenPos{row, rect.right}, {frame.vertical, attr});
  }
  // Centres the title in the top frame: in a box 12 wide, a title of 5 characters starts 3 columns
  // in and leaves 4 on its right.
  const int title_col = rect.left + (width - static_cast<int>(title.size())) / 2;
  screen.Write(ScreenPos{rect.top, title_col}, title, attr);
  screen.Write(ScreenPos{rect.top + 1, rect.left + 1}, text, attr);
}

}  // namespace

// The marker has to be the whole line apart from surrounding blanks, in any case: " [more] "
// counts, "see [MORE]" is ordinary text.
PageMarker PageMarkerOf(std::string_view line) {
  const std::string word = platform::Upper(platform::TrimWhitespace(line));
  if (word == "[MORE]" || word == "@MORE@") return PageMarker::kMore;
  if (word == "[PAUSE]" || word == "@WAIT@") return PageMarker::kPause;
  if (word == "[PAGE]") return PageMarker::kPage;
  if (word == "[BEEP]") return PageMarker::kBeep;
  return PageMarker::kNone;
}

// The result stays at its defaults until the contents have been loaded, so a file that is absent
// or unreadable, or a window that is too small, is reported as not shown.
TextScreenResult ShowTextScreen(ViewerContext& context, const ScreenRect& area,
                                const std::filesystem::path& file) {
  TextScreenResult result;
  const std::optional<std::filesystem::path> found = platform::ResolveNoCase(file);
  if (!found || !platform::FileExists(*found)) return result;
  platform::Screen& screen = context.kit.screen();
  const ScreenRect window = area.Intersect(screen.Bounds());
  // The bottom row is kept for the prompts, so a single row would leave no room for text and make
  // the page length 0.
  if (window.Height() < 2) return result;

  if (IsScreenImage(*found)) {
    const std::optional<config::ScreenImage> image = config::LoadScreenImage(found->string());
    if (!image) return result;
    result.shown = true;
    screen.Fill(window, ' ', platform::kAttrNormal);
    config::DrawScreenImage(screen, *image, window);
    // Tells the caller that this file has already waited for a key. The answer itself is not used,
    // so Esc here ends only the image.
    result.prompted = true;
    KeyPrompt(context, window);
    return result;
  }

  const std::optional<std::vector<std::string>> lines = LoadTextLines(*found);
  if (!lines) return result;
  result.shown = true;
  AnsiWriterOptions options;
  options.bell = [&context] { context.Bell(); };
  AnsiWriter writer(screen, window, context.ansi, options);
  // The ANSI state belongs to the context and outlives a file. Without this reset, a sequence cut
  // off at the end of one file would swallow the first characters of the next.
  context.ansi.in_sequence = false;
  context.ansi.params.clear();
  writer.SetColour(platform::kAttrNormal);
  writer.Clear();
  const int per_page = window.Height() - 1;
  int count = 0;
  for (const std::string& line : *lines) {
    // In the marker cases, continue moves on to the next line of the file, so marker lines are
    // neither written nor counted.
    switch (PageMarkerOf(line)) {
      case PageMarker::kMore:
        result.prompted = true;
        if (!ContinuePrompt(context, window)) return result;
        continue;
      case PageMarker::kPause:
        result.prompted = true;
        if (!KeyPrompt(context, window)) return result;
        continue;
      case PageMarker::kPage:
        writer.Clear();
        count = 0;
        continue;
      case PageMarker::kBeep:
        context.Bell();
        continue;
      case PageMarker::kNone:
        break;
    }
    writer.Line(line);
    // A window of 24 rows holds 23 lines of text before the prompt. A file of exactly 23 lines
    // therefore prompts after its last line, and the caller does not ask again.
    if (++count >= per_page) {
      result.prompted = true;
      if (!ContinuePrompt(context, window)) return result;
      count = 0;
    }
  }
  return result;
}

int ShowAutoBulletins(ViewerContext& context, const std::filesystem::path& work_dir,
                      std::span<const std::string> names) {
  platform::Kit& kit = context.kit;
  // Leaves the last row of the screen uncovered: with 25 rows the area is rows 1 to 24.
  const ScreenRect area{1, 1, kit.screen().Rows() - 1, platform::kScreenCols};
  // Has to live until the run ends, since the screen beneath is saved with it.
  platform::ScopedWindow window(kit.windows(), area,
                                platform::kWinClear | platform::kWinSaveBeneath,
                                platform::WindowColors{});
  int shown = 0;
  for (const std::string& name : names) {
    const std::optional<std::filesystem::path> file = WorkFile(work_dir, name);
    // Names without a matching file are passed over and do not count as shown.
    if (!file) continue;
    const TextScreenResult result = ShowTextScreen(context, area, *file);
    if (!result.shown) continue;
    ++shown;
    // Only Esc at this closing prompt ends the run. Esc at a prompt inside a file ends that file,
    // and the next one follows.
    if (!result.prompted && !KeyPrompt(context, area)) break;
  }
  return shown;
}

std::vector<BulletinEntry> ReadBulletinList(const std::filesystem::path& work_dir) {
  std::vector<BulletinEntry> entries;
  // The order matters: the second list is read only when the first gives no entries.
  for (const char* name : {kDoorBulletinListName, kQwkBulletinListName}) {
    const std::optional<std::filesystem::path> list = ExistingList(work_dir, name);
    if (!list) continue;
    const std::optional<std::vector<std::string>> lines = LoadTextLines(*list);
    if (!lines) continue;
    for (const std::string& raw : *lines) {
      const std::string line(platform::TrimWhitespace(raw));
      if (line.empty()) continue;
      // "NEWS.TXT  Latest news" splits into the file "NEWS.TXT" and the title "Latest news".
      // Without a blank the position is npos, so the whole line is the file name and, further
      // down, the title as well.
      const std::size_t blank = line.find_first_of(" \t");
      BulletinEntry entry;
      entry.line = line;
      entry.file = line.substr(0, blank);
      entry.title = blank == std::string::npos
                        ? std::string()
                        : std::string(platform::TrimWhitespace(line.substr(blank)));
      if (entry.title.empty()) entry.title = entry.file;
      entries.push_back(std::move(entry));
    }
    // Tests the entries and not the file, so a list that exists but holds only blank lines does
    // not stop the search.
    if (!entries.empty()) break;
  }
  return entries;
}

// On a 25-row screen 40 entries get a height of 15 and 4 entries a height of 4. Screen sizes not
// named here get a row for each entry, and the result is at least 1 even without entries.
int BulletinListHeight(int screen_rows, int entries) {
  int height = entries;
  if (screen_rows == platform::kRows25) height = 15;
  if (screen_rows == platform::kRows43) height = 30;
  if (screen_rows == platform::kRows50) height = 38;
  return std::max(1, std::min(height, entries));
}

// Returns false only when there was nothing to list, after the notice; leaving the list returns
// true.
bool RunBulletinList(ViewerContext& context, const std::filesystem::path& work_dir,
                     const platform::PickColours& pick_colours) {
  const std::vector<BulletinEntry> entries = ReadBulletinList(work_dir);
  if (entries.empty()) {
    platform::TimedNotice(context.kit, context.texts.Fetch(session::text::kNoBulletinList),
                          kNoListSeconds);
    return false;
  }
  const auto count = static_cast<std::int32_t>(entries.size());
  platform::PickListSpec spec;
  spec.count = count;
  spec.item_text = [&entries](std::int32_t i) {
    // The pick list counts from 1, the vector from 0.
    return entries[static_cast<std::size_t>(i - 1)].line;
  };
  spec.height = BulletinListHeight(context.kit.screen().Rows(), count);
  spec.title = context.texts.Fetch(session::text::kBulletinListTitle);
  // Declared outside the loop so that the list reopens where it was left.
  platform::PickPosition position;
  while (true) {
    const platform::PickResult picked =
        platform::RunPickList(context.kit, spec, pick_colours, position);
    if (picked.outcome != platform::PickOutcome::kChosen) return true;
    std::int32_t index = picked.index;
    // Steps through neighbouring bulletins without going back to the list. At the first or last
    // entry the matching key falls through to the final branch and returns to the list.
    while (true) {
      const BulletinEntry& entry = entries[static_cast<std::size_t>(index - 1)];
      const std::optional<std::filesystem::path> file = WorkFile(work_dir, entry.file);
      if (!file) {
        // The list may name a file the packet did not bring; after the bell the list comes back on
        // that entry.
        context.Bell();
        break;
      }
      const Key key = ViewFile(context, *file, entry.title, index < count);
      if (key == platform::kKeyGreyPlus && index < count) {
        ++index;
      } else if (key == platform::kKeyGreyMinus && index > 1) {
        --index;
      } else {
        break;
      }
    }
    // Choosing entry 2 and pressing grey plus twice reopens the list on entry 4.
    position.current = index;
  }
}

// Looks for the files without reading them, so a list with no usable lines still sets its marker.
DesktopMarkers FindDesktopMarkers(const std::filesystem::path& work_dir) {
  DesktopMarkers markers;
  markers.new_files = FindNewFilesList(work_dir).has_value();
  markers.bulletins = ExistingList(work_dir, kDoorBulletinListName).has_value() ||
                      ExistingList(work_dir, kQwkBulletinListName).has_value();
  return markers;
}

// The 2 added columns are the frame on either side. On 25 rows the box covers rows 20 to 22:
// frame, text, frame. As it starts in column 1, its width is also its right column.
ScreenRect NewFilesMarkerRect(int rows) {
  const int width = static_cast<int>(kNewFilesMarkerText.size()) + 2;
  return ScreenRect{rows - 5, 1, rows - 3, width};
}

// Shares its rows with the other box, so a new-files text of more than 17 characters would reach
// column 20 and run into this one.
ScreenRect BulletinsMarkerRect(int rows) {
  const int width = static_cast<int>(kBulletinsMarkerText.size()) + 2;
  return ScreenRect{rows - 5, 20, rows - 3, 20 + width - 1};
}

void DrawDesktopMarkers(platform::Screen& screen, const config::ColourRecord& colours,
                        const DesktopMarkers& markers, const platform::FrameChars& frame) {
  // Read at each drawing, so the boxes follow a change in the number of screen rows.
  const int rows = screen.Rows();
  if (markers.new_files) {
    DrawMarker(screen, NewFilesMarkerRect(rows), kNewFilesMarkerText, kNewFilesMarkerTitle,
               colours.Get(config::kNewFilesMarkerColour), frame);
  }
  if (markers.bulletins) {
    DrawMarker(screen, BulletinsMarkerRect(rows), kBulletinsMarkerText, kBulletinsMarkerTitle,
               colours.Get(config::kBulletinsMarkerColour), frame);
  }
}

}  // namespace poread::output
