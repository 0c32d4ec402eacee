#pragma once
// The help viewer: shows topics of the help file (help_file.h) in a window, with
// cross-references to follow, a topic index titled " Topics " and a keyword search.
//
// Opening. Open reads the whole file; the result carries the code the rest of the
// program reports with (0 opened; 2 not found; 5 no access; 100 read error; 106 not a
// valid help file; 203 too large to hold) and, on failure, the line to show
// (HelpOpenFailureLine). A viewer that is not open shows nothing and beeps on requests.
//
// Showing. Show runs the help window until Esc: topic n's title on the top frame, its text
// below, the cross-references marked. Keys: Up/Down scroll a line, PgUp/PgDn a page,
// Home/End (Ctrl-PgUp/Ctrl-PgDn) the start/end; Tab and Shift-Tab select the next or
// previous cross-reference and Enter (or a click on it) follows it; Backspace goes back
// to the topic shown before; F1 opens the topic index; Esc or the right button closes.
// The window covers rows 1 to 24 and columns 1 to 79 when speech is on, otherwise a
// window centred on the screen. With speech on, the visible lines are spoken one by one
// after a topic (or another page of it) is shown, followed by "Key words Available
// beginning with, " and the topic's cross-reference words; a selected cross-reference is
// spoken too.
//
// Help requests. The program's screens hand over a help index and the kind of screen
// asking; HelpTopicFor turns that into a topic number with the bases kept in HelpBases:
// pick lists add the list base, the memo editor adds the second base, menus (kind 6) and
// the buttons of entry screens (kind 4, index 401) use the index as it is, every other
// screen adds the current base.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/kit/help_file.h"
#include "platform/kit/pick_list.h"
#include "platform/kit/screen.h"

namespace poread::platform {

class Kit;

/// Open result codes.
inline constexpr int kHelpOpened = 0;
inline constexpr int kHelpFileNotFound = 2;
inline constexpr int kHelpAccessDenied = 5;
inline constexpr int kHelpReadError = 100;
inline constexpr int kHelpInvalidFormat = 106;
inline constexpr int kHelpNoHeap = 203;
/// Files larger than this are refused with kHelpNoHeap.
inline constexpr std::uintmax_t kMaxHelpFileBytes = 8u * 1024u * 1024u;

struct HelpOpenResult {
  int code = kHelpOpened;
  std::string line;    ///< the line to show when the file could not be opened
  std::string detail;  ///< for diagnosis: what exactly was wrong (line number and fault)
  bool ok() const { return code == kHelpOpened; }
};

/// The line shown when the help file could not be opened: "Help file has invalid format"
/// (106), "Insufficient heap space available" (203), `file_name` + " FILE NOT FOUND" (2),
/// otherwise "Help initialization error " + the code. Empty for code 0.
std::string HelpOpenFailureLine(int code, std::string_view file_name);

/// The kinds of screen that ask for help.
enum class HelpScreenKind : std::uint8_t {
  kPickList = 1,     ///< adds the list base
  kEditor = 2,       ///< the memo editor: adds the second base
  kViewer = 3,       ///< text viewers and other full screens: add the current base
  kEntryScreen = 4,  ///< adds the current base, except for the buttons' index 401
  kHelp = 5,         ///< the help viewer itself: adds the current base
  kMenu = 6,         ///< menus: the index is the topic
};

struct HelpBases {
  std::uint16_t list = 0;     ///< base of the pick list on screen
  std::uint16_t second = 0;   ///< base of the memo editor
  std::uint16_t current = 0;  ///< base of the current screen
};

/// The topic number of help index `index` asked for by a screen of kind `kind`.
std::uint16_t HelpTopicFor(HelpScreenKind kind, std::uint16_t index, const HelpBases& bases);

/// The help window's colours by role.
struct HelpColours {
  Attr text = 0x03;      ///< the topic text
  Attr frame = 0x0F;     ///< the frame and the key line on it
  Attr title = 0x03;     ///< the topic title on the frame
  Attr link = 0x0B;      ///< cross-references
  Attr selected = 0x1E;  ///< the selected cross-reference
  /// The help window in the look of the pick lists (text, frame, title, hot letters and
  /// the bar).
  static HelpColours FromPickColours(const PickColours& pick);
};

/// Hands a text to the speech output.
using HelpSpeakProc = std::function<void(std::string_view)>;

class HelpViewer {
 public:
  /// Reads the help file at `path`, replacing any file read before (which is kept when
  /// the new one cannot be read).
  HelpOpenResult Open(const std::filesystem::path& path);
  /// The same for a help file's text already in memory; `name` stands for the file in
  /// the result's texts.
  HelpOpenResult OpenText(std::string_view text, std::string_view name);
  bool IsOpen() const { return open_; }
  /// Forgets the file; help is off afterwards.
  void Close();
  const HelpFile& File() const { return file_; }

  void SetColours(const HelpColours& colours) { colours_ = colours; }
  /// Speech on or off, and where spoken texts go.
  void SetSpeech(bool on, HelpSpeakProc speak) {
    speech_ = on;
    speak_ = std::move(speak);
  }
  bool Speech() const { return speech_; }

  /// Shows topic `topic` and runs the help window until it is closed. Topic 0 shows
  /// nothing (true); an unknown topic or a closed viewer beeps and gives false.
  bool Show(Kit& kit, std::uint16_t topic);
  /// The topic index " Topics ": every topic by title, in file order; a chosen topic is
  /// shown, and closing it comes back to the index. False (with a beep) when help is off.
  bool Contents(Kit& kit);
  /// Asks for words to look for; an empty answer lists every keyword. One topic found is
  /// shown at once, several are offered in a list; none gives a notice.
  bool Search(Kit& kit);

  HelpBases& Bases() { return bases_; }
  /// A help request of a screen: shows HelpTopicFor(kind, index, Bases()).
  bool Request(Kit& kit, HelpScreenKind kind, std::uint16_t index);
  /// A help hook for a screen of `kind` whose base is `base` (the list base for pick
  /// lists, the second base for the editor, the current base otherwise): sets that base
  /// and makes the request each time it is called. The viewer and `kit` must outlive it.
  std::function<void(std::uint16_t)> Hook(Kit& kit, HelpScreenKind kind, std::uint16_t base);

 private:
  bool PickTopic(Kit& kit, std::uint16_t& topic);

  HelpFile file_;
  bool open_ = false;
  HelpColours colours_;
  HelpBases bases_;
  bool speech_ = false;
  HelpSpeakProc speak_;
  PickPosition index_position_;
};

}  // namespace poread::platform
