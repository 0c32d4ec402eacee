#pragma once
// The BBS's own screens that come with a packet: the automatic welcome and news screens,
// the bulletin list, and the two desktop markers that announce bulletins and new files.
//
// Text screens are shown in a window over the screen above the status row, page by page,
// through the ANSI writer. Page markers, each alone on a line (blanks around it ignored,
// any letter case): "[MORE]" or "@MORE@" ask whether to go on (language text 194: Enter
// or Y goes on, N or Esc ends the file, F keeps waiting, other keys beep); "[PAUSE]" or
// "@WAIT@" wait for a key (text 193: Esc ends the file); "[PAGE]" clears the window and
// starts the line count again; "[BEEP]" sounds the bell. After every (rows - 2) lines the
// continue prompt is asked. A file whose extension begins with "B" is a screen image
// (.BSV), drawn at the top of the window and followed by the key prompt. Prompts stand on
// the window's bottom row in the viewer's bar colour.
//
// Bulletin lists: the QWK import writes BULLETIN.LST (one file name a line); a door may
// send bulletins.lst ("file title" lines). The bulletin list reads bulletins.lst when
// present, else BULLETIN.LST (names matched without regard to case); a line without a
// title is titled by its file name. The "NEW BULLETINS" marker shows when either list
// exists, so the marker and the list always agree.
//
// Files named in lists and auto-bulletin names are looked up in the work directory, the
// last part of the name without regard to case.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/record/colour_record.h"
#include "output/viewer/text_viewer.h"
#include "platform/kit/pick_list.h"
#include "platform/kit/screen.h"
#include "platform/kit/window.h"

namespace poread::output {

inline constexpr const char* kDoorBulletinListName = "bulletins.lst";
inline constexpr const char* kQwkBulletinListName = "BULLETIN.LST";

/// A page marker line.
enum class PageMarker : std::uint8_t { kNone, kMore, kPause, kPage, kBeep };
/// The marker a line is, or kNone.
PageMarker PageMarkerOf(std::string_view line);

/// How showing one text file ended.
struct TextScreenResult {
  bool shown = false;     ///< the file could be opened
  bool prompted = false;  ///< a prompt was shown while it was displayed
};

/// Shows one text file in `area` (normally rows 1 to screen rows - 1), as described
/// above. A file that cannot be opened shows nothing.
TextScreenResult ShowTextScreen(ViewerContext& context, const platform::ScreenRect& area,
                                const std::filesystem::path& file);

/// Shows the auto-bulletin files in order (names with leading blanks removed; empty
/// names and missing files are passed over) in a window over rows 1 to screen rows - 1.
/// After a file that showed no prompt the key prompt is shown; Esc there ends the
/// sequence. Returns the number of files shown.
int ShowAutoBulletins(ViewerContext& context, const std::filesystem::path& work_dir,
                      std::span<const std::string> names);

/// One entry of the bulletin list.
struct BulletinEntry {
  std::string line;   ///< the line as read (what the list shows)
  std::string file;   ///< its first word
  std::string title;  ///< the rest of the line, trimmed; the file name when empty
  friend bool operator==(const BulletinEntry&, const BulletinEntry&) = default;
};

/// The list the bulletin list command offers: bulletins.lst, else BULLETIN.LST, of
/// `work_dir`. Blank lines are left out. Empty when neither exists or both are empty.
std::vector<BulletinEntry> ReadBulletinList(const std::filesystem::path& work_dir);

/// Pick-list height of the bulletin list: 15 rows on 25, 30 on 43, 38 on 50 rows, no more
/// than the entries.
int BulletinListHeight(int screen_rows, int entries);

/// Desktop command 13: the bulletin list (title text 120) and the viewer on the chosen
/// entry; in the viewer grey "-" and "+" go to the previous and next entry, Esc back to
/// the list; Esc in the list ends. Without a list, text 218 is shown for ten seconds.
/// Returns whether a list was shown.
bool RunBulletinList(ViewerContext& context, const std::filesystem::path& work_dir,
                     const platform::PickColours& pick_colours);

/// Which desktop markers the work directory calls for.
struct DesktopMarkers {
  bool new_files = false;  ///< NEWFILES.TXT, NEWFILES.DAT or NEWFILES.BW exists
  bool bulletins = false;  ///< bulletins.lst or BULLETIN.LST exists
  friend bool operator==(const DesktopMarkers&, const DesktopMarkers&) = default;
};
DesktopMarkers FindDesktopMarkers(const std::filesystem::path& work_dir);

/// The markers' texts and titles.
inline constexpr std::string_view kNewFilesMarkerText = "NEW FILES LIST";
inline constexpr std::string_view kNewFilesMarkerTitle = "ALT-F10";
inline constexpr std::string_view kBulletinsMarkerText = "NEW BULLETINS";
inline constexpr std::string_view kBulletinsMarkerTitle = "ALT-F9";

/// The outer rectangles of the two markers on a screen of `rows` rows: three rows high,
/// the top five rows above the bottom row, the new-files marker from column 1 and the
/// bulletins marker from column 20.
platform::ScreenRect NewFilesMarkerRect(int rows);
platform::ScreenRect BulletinsMarkerRect(int rows);

/// Draws the markers that are called for onto the desktop background (framed boxes with
/// their titles, `frame` characters). Nothing is drawn for a marker that is not called for.
void DrawDesktopMarkers(platform::Screen& screen, const config::ColourRecord& colours,
                        const DesktopMarkers& markers, const platform::FrameChars& frame);

}  // namespace poread::output
