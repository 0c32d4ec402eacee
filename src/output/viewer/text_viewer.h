#pragma once
// The full-screen text viewer: bulletins, new-file lists, cabinet files and any text file
// the user opens, with ANSI sequences and "@" colour codes interpreted.
//
// Layout: row 1 is the title row ("VIEWER: " + the file's name, then the caller's
// title); rows 2 to (screen rows - 1) show the text, one file line per row (longer lines
// are cut at the right edge); the last row is a bar of clickable items (language texts
// 60-64: PgDn, PgUp, Down, Up, Esc; text 65 for the grey "+" when the caller offers a
// next text). Colours: the colour record's viewer roles (kViewerTextColour, kViewerTitleColour,
// kViewerBarColour, kViewerBarItemColour).
//
// Keys: Esc, grey "-" and grey "+" end the view and are returned (a plain "-" or "+"
// counts as the grey key). Enter and PgDn show the next page; at the end they sound the
// bell, and the third such bell in a row ends the view as grey "+". PgUp shows the
// previous page (bell at the top), Home the first. Up and Down move the cursor row,
// scrolling one line at the window's edge; Left and Right move the cursor column (1-80,
// wrapping). F1 asks for help topic 280. S files the text, P prints it (after the ANSI
// notice, text 59, for up to 30 seconds when the text held ANSI sequences); both go to
// the context's procedures and beep when the program has none. A left click on a bar
// item acts as its key.
//
// While the viewer is open the desktop status line is held (it would draw over the bar),
// the screen is saved, the ANSI state's no-clear flag is set and its ANSI-seen flag
// starts cleared; all of it is restored at the end.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/record/colour_record.h"
#include "output/viewer/ansi_display.h"
#include "platform/kit/kit.h"
#include "session/services/language_table.h"

namespace poread::output {

/// Help topic of the viewer.
inline constexpr int kViewerHelpTopic = 280;
/// The title ShowNewFiles gives the viewer.
inline constexpr std::string_view kNewFilesTitle = "NEW FILES LISTING";
/// Ends of the bell count that closes the view from its last page.
inline constexpr int kEndBellsToLeave = 3;

/// What the viewer (and the bulletin screens) need from the program. The procedures may
/// be empty: then that part is left out (no speech, no help) or the key beeps.
struct ViewerContext {
  ViewerContext(platform::Kit& kit_in, const config::ColourRecord& colours_in,
                const session::LanguageTable& texts_in, AnsiState& ansi_in)
      : kit(kit_in), colours(colours_in), texts(texts_in), ansi(ansi_in) {}

  platform::Kit& kit;
  const config::ColourRecord& colours;
  const session::LanguageTable& texts;
  /// The run's ANSI state.
  AnsiState& ansi;
  /// The standard bell; empty = the screen's bell.
  std::function<void()> bell;
  /// Holds (true) or releases (false) the desktop status line.
  std::function<void(bool hold)> hold_status_line;
  /// Speech output; empty when speech is off.
  std::function<void(std::string_view text)> speak;
  /// "Speak First Page For New Messages   :": the first page is spoken line by line.
  bool speak_first_page = false;
  /// The reader's talking cursor: the line under the cursor is spoken when it moves.
  bool talking_cursor = false;
  /// F1: shows a help topic.
  std::function<void(int topic)> help;
  /// S: files the text into the cabinet (without a header).
  std::function<void(const std::vector<std::string>& lines)> file_text;
  /// P: prints the text (without a header).
  std::function<void(const std::vector<std::string>& lines)> print_text;

  /// Sounds the standard bell.
  void Bell() const;
  /// Speaks when speech is on.
  void Speak(std::string_view text) const;
};

/// The lines of a text file as the viewer shows them: lines end in CR LF, LF or CR; a
/// Ctrl-Z ends the text; lines keep at most 255 characters. Empty when the file cannot
/// be read.
std::optional<std::vector<std::string>> LoadTextLines(const std::filesystem::path& file);

/// `ViewFile`: views `file` (its last part matched without regard to case). Returns the
/// key that ended the view: kKeyEsc, kKeyGreyMinus or kKeyGreyPlus. A file that cannot
/// be read shows nothing and gives kKeyEsc.
platform::Key ViewFile(ViewerContext& context, const std::filesystem::path& file,
                       std::string_view title, bool offer_next);

/// The same over lines already in memory; `name` stands for the file's name.
platform::Key ViewLines(ViewerContext& context, std::string_view name,
                        const std::vector<std::string>& lines, std::string_view title,
                        bool offer_next);

/// The new-files list of `dir`: NEWFILES.TXT, else NEWFILES.DAT, else NEWFILES.BW (any
/// letter case), or none.
std::optional<std::filesystem::path> FindNewFilesList(const std::filesystem::path& dir);

/// `ShowNewFiles`: views the new-files list of `dir` titled "NEW FILES LISTING"; without
/// one, shows language text 58 for up to 10 seconds. Returns whether a list was shown.
bool ShowNewFiles(ViewerContext& context, const std::filesystem::path& dir);

}  // namespace poread::output
