/*
 * Shows the waiting packets in a window with six buttons and carries out what the user picks,
 * until a packet is chosen or the user leaves. Run resolves the directories, builds the list, then
 * loops: Interact turns keys and clicks into a button index, Act performs that button, and the
 * returned Next value says whether to stay, rebuild, leave or return the chosen name. Directories,
 * the quit flag and settings live in the session, while the list, sort order and bar position live
 * in the Chooser. The free functions at the end build command lines, call texts and the BBS file
 * list.
 */
#include "intake/packet_list/packet_chooser.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <set>

#include "config/runner/command_runner.h"
#include "intake/archives/archive_command.h"
#include "intake/packet_list/bbs_info_screen.h"
#include "intake/packet_list/file_facts.h"
#include "intake/packet_list/packet_list.h"
#include "intake/packet_list/packet_names.h"
#include "intake/packet_list/packet_speech.h"
#include "platform/kit/entry_screen.h"
#include "platform/kit/menu_library.h"
#include "platform/kit/menu_runner.h"
#include "platform/kit/notice.h"
#include "platform/kit/pick_list.h"
#include "platform/kit/question.h"
#include "platform/kit/window.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"

namespace poread::intake {
namespace {

namespace pf = poread::platform;
namespace text = poread::session::text;

// Buttons are numbered from 0 to 5. Interact returns these numbers and Act switches on them, with
// 0 opening the entry and kButtons - 1 leaving, so the order here, in the labels and in Act must
// agree.
constexpr int kButtons = 6;
constexpr int kButtonWidth = 10;
// A step of 12 leaves two blanks after each 10-character label. The buttons start in window
// columns 5, 17, 29, 41, 53 and 65, and the last one ends in column 74, inside the 78 columns of
// the window.
constexpr int kButtonStep = 12;
constexpr int kButtonFirstCol = 5;
constexpr std::size_t kDirWidth = 35;
constexpr int kEmptyListSeconds = 5;
constexpr int kWindowInner = 78;  // the list writes its lines from the second column

// Built-in button labels, for a language file whose texts were emptied.
constexpr std::array<std::string_view, kButtons> kFallbackButtons = {
    "Open", "Tools", "BBS Info", "Mail Dirs", "Call", "Exit"};

// Tools items 9 to 14 run the user commands of language texts 179 to 184.
constexpr std::uint32_t kToolCommandFirst = 9;

// Without a `stop` character find gives npos and substr returns the whole text. A text that begins
// with `stop` gives an empty string, which the callers take as having no label.
std::string UpTo(std::string_view text, char stop) {
  return std::string(text.substr(0, text.find(stop)));
}

// The size check keeps the root directory "/" from becoming an empty string.
std::string WithoutSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// `text` padded to `width`, or its end after "..." when it is longer (a path's last
// directories say most).
std::string FitKeepingEnd(const std::string& text, std::size_t width) {
  if (text.size() <= width) return pf::PadRight(text, width);
  // With width 35 and a path of 40 characters, the copy starts at 40 - 32 = 8 and gives the last
  // 32 characters, 35 with the dots. The width must be at least 3, because the subtraction is
  // unsigned.
  return "..." + text.substr(text.size() - (width - 3));
}

// A menu label with a hot-key marker before the first letter or digit not taken yet.
std::string MarkedLabel(std::string_view label, std::set<char>& used) {
  std::string out;
  bool marked = false;
  for (char c : label) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // The insert stands last in the condition, so letters after the marked one are not claimed.
    // With "Delete packet" and then "Delete reply", the first label takes D and the second,
    // finding D used, marks its first e. If every character is already taken, the label stays
    // unmarked.
    if (!marked && alnum && used.insert(pf::ToUpper(c)).second) {
      out += pf::kHotKeyMarker;
      marked = true;
    }
    // A marker character that belongs to the label is written twice, which sets it apart from the
    // single one inserted above.
    if (c == pf::kHotKeyMarker) out += pf::kHotKeyMarker;
    out += c;
  }
  return out;
}

// Holds the state of one chooser session. It keeps references to the environment and a plain
// pointer to the speech settings, so both must outlive it. Interact is entered only with a list
// that is not empty, because Run returns as soon as RebuildOrLeave fails.
class Chooser {
 public:
  Chooser(IntakeEnv& env, std::string spec, const ChooserSpeech* speech)
      : env_(env), s_(env.session), kit_(env.kit), spec_(std::move(spec)), speech_(speech) {}

  std::string Run();

 private:
  // What Run does after a button: kStay shows the same list again, kRebuild reads the directory
  // anew, kLeave returns an empty name, and kChosen returns chosen_, which must be set before this
  // value is returned.
  enum class Next : std::uint8_t { kStay, kRebuild, kLeave, kChosen };

  void SetDirectories();
  std::vector<PacketListEntry> Build() const;
  int PacketCount() const;
  bool RebuildOrLeave();
  int Interact(pf::Window& window);
  void DrawFrame(pf::Window& window);
  void DrawButtons(pf::Window& window);
  void DrawNameHint(pf::Window& window);
  std::string ButtonLabel(int index) const;
  int ButtonAt(const pf::Window& window, pf::ScreenPos pos) const;
  int ButtonForKey(pf::Key key) const;
  int ListHeight() const;
  bool SpeechOn() const;
  void Announce(const std::string& line);

  // The tools menu (menu PACKETOPTIONS): one row per command key; its label is language
  // text 170 + key. A row that needs a packet beeps unless a packet is highlighted.
  enum ToolNeeds : std::uint8_t { kAnyEntry = 0, kNeedsPacket = 1u << 0 };
  // The handlers share one signature so that they fit in a table. RunTool checks `needs` before
  // the call, which is why a handler marked kNeedsPacket may dereference `entry` without a test.
  // The key is passed on so that one handler can serve several rows.
  struct Tool {
    std::uint32_t key;
    std::uint8_t needs;
    Next (Chooser::*run)(std::uint32_t key, const PacketListEntry* entry);
  };
  static const Tool kTools[];

  Next Act(int button);
  Next OpenEntry(const PacketListEntry& entry);
  Next Tools();
  Next RunTool(std::uint32_t key, const PacketListEntry* entry);
  // The order is a template argument so that each table row can point to its own instance with the
  // common handler signature. DeleteFiles does the same with its file bits.
  template <PacketSort kOrder>
  Next SortBy(std::uint32_t key, const PacketListEntry* entry);
  // The files of the highlighted packet a delete tool removes (bits).
  enum DeletedFiles : std::uint8_t {
    kPacketFile = 1u << 0,
    kReplyFile = 1u << 1,
    kHoldFile = 1u << 2,
    kAllFiles = kPacketFile | kReplyFile | kHoldFile,
  };
  template <std::uint8_t kFiles>
  Next DeleteFiles(std::uint32_t key, const PacketListEntry* entry);
  Next StripMail(std::uint32_t key, const PacketListEntry* entry);
  Next RenamePacket(std::uint32_t key, const PacketListEntry* entry);
  Next UserCommand(std::uint32_t key, const PacketListEntry* entry);
  Next Call(const PacketListEntry& entry);
  bool Rename(const PacketListEntry& entry);
  void Delete(const std::string& dir, const std::string& name);
  PacketCommandNames NamesOf(const PacketListEntry& entry) const;
  const PacketListEntry* Current() const;
  void Refuse() { kit_.screen().Bell(); }

  IntakeEnv& env_;
  IntakeSession& s_;
  pf::Kit& kit_;
  std::string spec_;
  const ChooserSpeech* speech_;
  std::vector<PacketListEntry> list_;
  PacketSort order_ = PacketSort::kName;
  // The bar position counts from 1 and outlives each Interact call, so the bar stays in place
  // after a tool or a rebuild. After a rebuild it may lie beyond the end of a shorter list;
  // Current clamps it.
  pf::PickPosition pos_;
  int button_ = 0;
  // Set when the user moves between buttons. The next Announce with speech on clears it and says
  // nothing, so one line goes unspoken.
  bool skip_announcement_ = false;
  std::string chosen_;
};

// The row order matters twice: Tools hands out hot keys from top to bottom, so earlier rows get
// first pick of the letters, and the built-in menu lists the rows in this order. The keys also
// select the label texts, so they must stay in step with the language file.
const Chooser::Tool Chooser::kTools[] = {
    {1, kNeedsPacket, &Chooser::DeleteFiles<kPacketFile | kHoldFile>},  // delete the packet
    {2, kNeedsPacket, &Chooser::DeleteFiles<kReplyFile>},               // delete the reply
    {3, kNeedsPacket, &Chooser::DeleteFiles<kAllFiles>},                // delete both
    {4, kAnyEntry, &Chooser::SortBy<PacketSort::kName>},                // sort by name
    {5, kAnyEntry, &Chooser::SortBy<PacketSort::kDate>},                // sort by date
    {6, kNeedsPacket, &Chooser::DeleteFiles<kHoldFile>},                // delete the hold file
    {7, kNeedsPacket, &Chooser::StripMail},                             // strip the mail files
    {8, kNeedsPacket, &Chooser::RenamePacket},  // rename with the companions
    {9, kNeedsPacket, &Chooser::UserCommand},   // user command 1
    {10, kNeedsPacket, &Chooser::UserCommand},  // user command 2
    {11, kNeedsPacket, &Chooser::UserCommand},  // user command 3
    {12, kNeedsPacket, &Chooser::UserCommand},  // user command 4
    {13, kNeedsPacket, &Chooser::UserCommand},  // user command 5
    {14, kNeedsPacket, &Chooser::UserCommand},  // user command 6
};

// The packet directory must be settled first, because an empty outbound directory falls back to
// the s_.packet_dir just stored. Both results end in a slash, which the other methods rely on when
// they join directory and file name by plain concatenation.
void Chooser::SetDirectories() {
  const std::string packet_dir = s_.inbound_dir.empty() ? s_.startup_path : s_.inbound_dir;
  s_.packet_dir = pf::WithTrailingSlash(pf::FullExpand(packet_dir, s_.startup_path));
  const std::string reply_dir = s_.outbound_dir.empty() ? s_.packet_dir : s_.outbound_dir;
  s_.reply_dir = pf::WithTrailingSlash(pf::FullExpand(reply_dir, s_.startup_path));
}

// Takes the settings from the session on each call, so a change of directory, search specification
// or sort order shows up at the next rebuild without further bookkeeping.
std::vector<PacketListEntry> Chooser::Build() const {
  PacketListRequest request;
  request.spec = spec_;
  request.packet_dir = s_.packet_dir;
  request.reply_dir = s_.reply_dir;
  request.rep_extension_only = s_.config.Get(config::kUseRepExtensionOnly);
  request.file_check = s_.config.Get(config::kPacketListFileCheck);
  request.internal_zip = s_.config.Get(config::kUseInternalZipper);
  // Directories are left out while patterns_overridden is set. Run relies on this when it returns
  // the first entry as the single packet.
  request.add_directories =
      s_.config.Get(config::kAddDrivesDirsToLoader) && !s_.patterns_overridden;
  request.archivers = &s_.archivers;
  return BuildPacketList(request, order_);
}

int Chooser::PacketCount() const {
  return static_cast<int>(std::count_if(list_.begin(), list_.end(), [](const PacketListEntry& e) {
    return e.kind == PacketEntryKind::kPacket;
  }));
}

// A false result means the notice has been shown and the caller must end the chooser without a
// packet. The bar position is left as it was.
bool Chooser::RebuildOrLeave() {
  list_ = Build();
  if (list_.empty()) {
    pf::TimedNotice(kit_, s_.Text(text::kNoPacketsFound), kEmptyListSeconds);
    return false;
  }
  return true;
}

int Chooser::ListHeight() const {
  const int rows = kit_.screen().Rows();
  if (rows >= pf::kRows43) return 30;
  if (rows == 30) return 20;
  return 15;
}

// The null test comes before speech_ is read. Announce and Interact dereference speech_ only after
// this has returned true.
bool Chooser::SpeechOn() const {
  return s_.speech && speech_ != nullptr && speech_->speak;
}

void Chooser::Announce(const std::string& line) {
  if (!SpeechOn()) return;
  if (skip_announcement_) {
    skip_announcement_ = false;
    return;
  }
  for (const std::string& said : PacketLineAnnouncements(line, speech_->loader_lines)) {
    speech_->speak(said);
  }
}

// The label is cut or padded to exactly 10 characters, so it is never empty and ButtonForKey may
// read its first character. `index` must lie between 0 and 5, as it also selects the fallback
// label.
std::string Chooser::ButtonLabel(int index) const {
  std::string label = UpTo(s_.Text(text::kPacketButtonOpen + index), '|');
  if (label.empty()) label = std::string(kFallbackButtons[static_cast<std::size_t>(index)]);
  label.resize(kButtonWidth, ' ');
  return label;
}

// Returns -1 when the key belongs to no button. If two labels start with the same letter, the
// button further left wins. A blank is refused before the search, so the space bar cannot press a
// button whose label starts with a blank.
int Chooser::ButtonForKey(pf::Key key) const {
  char letter = 0;
  if (pf::IsCharKey(key)) {
    letter = pf::ToUpper(static_cast<char>(pf::KeyChar(key)));
  } else {
    letter = pf::ToUpper(pf::AltKeyLetter(key));
  }
  if (letter == 0 || letter == ' ') return -1;
  for (int i = 0; i < kButtons; ++i) {
    if (pf::ToUpper(ButtonLabel(i)[0]) == letter) return i;
  }
  return -1;
}

// Window columns count from 1, hence the - 1 when they are turned into screen columns. Button 1
// covers inner.left + 16 to inner.left + 25, and a click on the two blanks between buttons gives
// -1.
int Chooser::ButtonAt(const pf::Window& window, pf::ScreenPos pos) const {
  const pf::ScreenRect inner = window.Inner();
  if (pos.row != inner.bottom) return -1;
  for (int i = 0; i < kButtons; ++i) {
    const int left = inner.left + kButtonFirstCol - 1 + i * kButtonStep;
    if (pos.col >= left && pos.col < left + kButtonWidth) return i;
  }
  return -1;
}

// Writes to the last inner row, the one ButtonAt tests for clicks; the two must change together.
// Redrawing all six buttons also removes the highlight from the one just left.
void Chooser::DrawButtons(pf::Window& window) {
  const pf::MenuColours menu = s_.colours.Get(config::kMenuColours);
  const pf::PickColours pick = s_.colours.Get(config::kPickListColours);
  const int row = window.Rows();
  for (int i = 0; i < kButtons; ++i) {
    window.Write(pf::WindowPos{row, kButtonFirstCol + i * kButtonStep}, ButtonLabel(i),
                 i == button_ ? pick.selected : menu.selected_hot);
  }
}

void Chooser::DrawFrame(pf::Window& window) {
  window.Clear();
  std::string header = s_.Text(text::kPacketListHeader);
  // The columns after the name move right with a wider name column.
  const std::size_t name_width = PacketNameWidth(list_);
  // The size test keeps the insert position within the string, since insert throws beyond the end.
  // If the longest name needs 5 more columns, 5 blanks go in. The unsigned subtraction counts on
  // PacketNameWidth never returning less than kPacketNameWidth.
  if (header.size() > kPacketNameWidth) {
    header.insert(kPacketNameWidth + 1, name_width - kPacketNameWidth, ' ');
  }
  header.resize(kPacketLineWidth, ' ');
  window.Write(pf::WindowPos{1, 2}, header);
  window.Write(pf::WindowPos{2, 2}, FitKeepingEnd(s_.packet_dir, kDirWidth) + "  " +
                                        FitKeepingEnd(s_.reply_dir, kDirWidth));
  DrawButtons(window);
}

// The row above the buttons names the packet under the bar in full when its name is cut.
void Chooser::DrawNameHint(pf::Window& window) {
  const PacketListEntry* entry = Current();
  std::string hint;
  if (entry != nullptr && entry->kind == PacketEntryKind::kPacket &&
      entry->name.size() > PacketNameWidth(list_)) {
    hint = entry->name;
  }
  window.Write(pf::WindowPos{window.Rows() - 1, 2}, pf::Fit(hint, kPacketLineWidth));
}

// Returns the index of the button to perform. Choosing an entry in the list counts as button 0
// whichever button is highlighted, and cancelling counts as the last button. The entry itself is
// not returned: Act finds it through pos_.
int Chooser::Interact(pf::Window& window) {
  DrawFrame(window);
  pf::PickListSpec spec;
  spec.count = static_cast<std::int32_t>(list_.size());
  // Items count from 1, the vector from 0. The lambda reads list_ directly, which holds because
  // list_ is not rebuilt while Interact runs.
  spec.item_text = [this](std::int32_t i) { return list_[static_cast<std::size_t>(i - 1)].line; };
  spec.show_cursor = SpeechOn();
  const pf::ScreenRect inner = window.Inner();
  // The list starts below the two header rows and leaves two rows under it, one for the name hint
  // and one for the buttons.
  const pf::ScreenRect area{inner.top + 2, inner.left, inner.top + 1 + ListHeight(), inner.right};
  const pf::PickColours colours = s_.colours.Get(config::kPickListColours);
  pf::PickList list(kit_.screen(), area, spec, colours, pos_);
  list.Draw();
  DrawNameHint(window);
  Announce(list.CurrentText());
  const bool talking = SpeechOn() && speech_->talking_cursor;

  for (;;) {
    const pf::Key key = kit_.WaitKey();
    // Stored ahead of the early returns below, so that Act finds the entry under the bar even when
    // no key has gone to the list yet.
    pos_ = list.Position();
    if (key == pf::kKeyEnter) return button_;
    if (key == pf::kKeyEsc || key == pf::kKeyMouseRight) return kButtons - 1;
    if (key == pf::kKeyLeft || key == pf::kKeyShiftTab || key == pf::kKeyRight ||
        key == pf::kKeyTab) {
      // Moving left adds 5 instead of subtracting 1, which keeps the remainder from going
      // negative: from button 0, (0 + 5) % 6 gives 5, the last button.
      const int step = (key == pf::kKeyLeft || key == pf::kKeyShiftTab) ? kButtons - 1 : 1;
      button_ = (button_ + step) % kButtons;
      DrawButtons(window);
      skip_announcement_ = true;
      continue;
    }
    // A click outside the buttons is not used up here. It goes on to the list, which gets the
    // mouse position with the key.
    if (key == pf::kKeyMouseLeft) {
      const int hit = ButtonAt(window, kit_.mouse().pos);
      if (hit >= 0) {
        button_ = hit;
        return hit;
      }
    }
    // Hot letters are tested before the list sees the key, so a letter that starts a button label
    // never reaches the list.
    if (const int hot = ButtonForKey(key); hot >= 0) {
      button_ = hot;
      return hot;
    }
    const pf::PickAction action = list.HandleKey(key, kit_.mouse().pos);
    // Must come before DrawNameHint, which looks up the entry through pos_.
    pos_ = list.Position();
    if (action == pf::PickAction::kChosen) return 0;
    if (action == pf::PickAction::kCancel) return kButtons - 1;
    if (action == pf::PickAction::kHelp && env_.help) env_.help(kPacketListHelp);
    if (action == pf::PickAction::kMoved) DrawNameHint(window);
    if (action == pf::PickAction::kMoved && talking) Announce(list.CurrentText());
  }
}

// The position is clamped because a rebuild can shorten the list: with position 10 and 7 entries
// the result is the seventh, at index 6. The pointer goes stale when list_ is next assigned, so do
// not keep it across a rebuild.
const PacketListEntry* Chooser::Current() const {
  if (list_.empty()) return nullptr;
  const std::size_t i = static_cast<std::size_t>(
      std::clamp<std::int32_t>(pos_.current, 1, static_cast<std::int32_t>(list_.size())) - 1);
  return &list_[i];
}

// Derives the companion names from the packet name alone, without looking whether the files exist.
// The tools, the call and the BBS info button take their names from here, so they agree on which
// files belong to a packet.
PacketCommandNames Chooser::NamesOf(const PacketListEntry& entry) const {
  const CompanionNames names =
      CompanionsOf(entry.name, s_.config.Get(config::kUseRepExtensionOnly));
  return PacketCommandNames{s_.packet_dir, s_.reply_dir, entry.name,
                            names.reply,   names.bif,    names.hold};
}

void Chooser::Delete(const std::string& dir, const std::string& name) {
  const std::optional<FileFacts> file = StatFile(dir + name);
  // A missing file is passed over without a notice, because a packet need not have a reply or hold
  // file.
  if (!file) return;
  std::error_code ec;
  if (!std::filesystem::remove(file->path, ec)) {
    pf::TimedNotice(kit_, file->path.string() + " could not be deleted: " + ec.message() + ".");
  }
}

// For a directory, both the inbound and the outbound setting are changed, so SetDirectories makes
// it the packet and the reply directory at once. The bar position is reset because it belonged to
// the old listing.
Chooser::Next Chooser::OpenEntry(const PacketListEntry& entry) {
  if (entry.kind == PacketEntryKind::kPacket) {
    chosen_ = entry.name;
    return Next::kChosen;
  }
  const std::string dir =
      pf::WithTrailingSlash(pf::FullExpand(s_.packet_dir + entry.name, s_.startup_path));
  s_.inbound_dir = dir;
  s_.outbound_dir = dir;
  SetDirectories();
  pos_ = pf::PickPosition{};
  return Next::kRebuild;
}

// Tries the user's menu library, then the default one unless it is the same file, and at last
// builds a plain menu from kTools, so the tools stay reachable without a menu file. Language texts
// then replace the labels where they are not empty.
Chooser::Next Chooser::Tools() {
  pf::MenuLoadResult loaded = pf::LoadMenu(s_.menu_file, pf::kPacketOptionsMenuName);
  if (!loaded.ok && s_.def_menu_file != s_.menu_file) {
    loaded = pf::LoadMenu(s_.def_menu_file, pf::kPacketOptionsMenuName);
  }
  pf::Menu menu = std::move(loaded.menu);
  if (!loaded.ok) {
    menu = pf::Menu{};
    for (const Tool& tool : kTools) menu.Add("Tool " + std::to_string(tool.key), tool.key);
  }
  if (!s_.Text(text::kPacketToolsTitle).empty()) menu.title = s_.Text(text::kPacketToolsTitle);
  // One set serves the whole menu, so no two labels marked here share a hot key.
  std::set<char> used;
  for (const Tool& tool : kTools) {
    const std::string label =
        UpTo(s_.Text(text::kPacketToolDeletePacket + static_cast<int>(tool.key) - 1), '|');
    if (!label.empty()) menu.SetText(tool.key, MarkedLabel(label, used));
  }
  const pf::MenuResult result = pf::PopUpMenu(kit_, menu, s_.colours.Get(config::kMenuColours));
  if (result.outcome != pf::MenuOutcome::kChosen) return Next::kStay;
  return RunTool(result.key, Current());
}

// This is the gate in front of the handlers. Sorting is let through without a highlighted packet,
// while the rows that work on files are stopped here with a beep.
Chooser::Next Chooser::RunTool(std::uint32_t key, const PacketListEntry* entry) {
  const Tool* tool = nullptr;
  for (const Tool& row : kTools) {
    if (row.key == key) tool = &row;
  }
  const bool packet = entry != nullptr && entry->kind == PacketEntryKind::kPacket;
  // A key no row knows (a menu library of one's own) beeps like a packet tool without a
  // packet, and does nothing else.
  if ((tool == nullptr || (tool->needs & kNeedsPacket) != 0) && !packet) {
    Refuse();
    return Next::kStay;
  }
  if (tool == nullptr) return Next::kStay;
  return (this->*tool->run)(key, entry);
}

// Only stores the order. The sorting happens when Run acts on kRebuild and Build passes order_ on.
template <PacketSort kOrder>
Chooser::Next Chooser::SortBy(std::uint32_t, const PacketListEntry*) {
  order_ = kOrder;
  return Next::kRebuild;
}

// The packet is removed from the packet directory, the reply and hold files from the reply
// directory; the BIF file is kept. The list is rebuilt even when a deletion failed, so it shows
// what is really on the disk.
template <std::uint8_t kFiles>
Chooser::Next Chooser::DeleteFiles(std::uint32_t, const PacketListEntry* entry) {
  const PacketCommandNames names = NamesOf(*entry);
  if ((kFiles & kPacketFile) != 0) Delete(names.packet_dir, names.packet);
  if ((kFiles & kReplyFile) != 0) Delete(names.reply_dir, names.reply);
  if ((kFiles & kHoldFile) != 0) Delete(names.reply_dir, names.hold);
  return Next::kRebuild;
}

Chooser::Next Chooser::StripMail(std::uint32_t, const PacketListEntry* entry) {
  const PacketCommandNames names = NamesOf(*entry);
  // Cleared first, so that an archiver choice left from an earlier operation is not carried over
  // to this packet.
  s_.archiver_choice = ArchiverChoice::kUndecided;
  ArchiveRequest request;
  request.operation = ArchiveOperation::kDelete;
  request.archive = names.packet_dir + names.packet;
  request.spec = ProgramMasks(kStripMasks);
  request.keep_date = true;
  RunArchiveOperation(env_, request);
  return Next::kRebuild;
}

// The result of Rename is not needed: even a rename that stopped halfway may have changed names on
// the disk, so the list is read again in any case.
Chooser::Next Chooser::RenamePacket(std::uint32_t, const PacketListEntry* entry) {
  Rename(*entry);
  return Next::kRebuild;
}

// Key 9 selects the first command text and key 14 the sixth. The text holds the label before the
// bar and the command after it, so "Backup|cp %opp /tmp" shows Backup and runs the rest. Without a
// bar, or with only blanks after it, there is no command and the bell sounds.
Chooser::Next Chooser::UserCommand(std::uint32_t key, const PacketListEntry* entry) {
  const std::string& item =
      s_.Text(text::kPacketCommand1 + static_cast<int>(key - kToolCommandFirst));
  const std::size_t bar = item.find('|');
  const std::string command = bar == std::string::npos ? std::string() : item.substr(bar + 1);
  if (command.find_first_not_of(' ') == std::string::npos) {
    Refuse();
    return Next::kStay;
  }
  config::RunCommand(env_.run_context(), ExpandPacketCommand(command, NamesOf(*entry)));
  return Next::kRebuild;
}

// Edits four names in one form, then renames the files whose names changed. Returns false when the
// user cancels or at the first rename that fails; files renamed before that failure keep their new
// names.
bool Chooser::Rename(const PacketListEntry& entry) {
  const bool rep_only = s_.config.Get(config::kUseRepExtensionOnly);
  const PacketCommandNames old_names = NamesOf(entry);
  struct Row {
    const char* label;
    std::string dir;
    std::string old_name;
    std::string new_name;
  };
  // The form's fields edit new_name in these rows, so the array is declared before the entry
  // screen and must outlive it. old_name stays untouched and serves to find the files afterwards.
  std::array<Row, 4> rows = {
      Row{"Packet file :", s_.packet_dir, old_names.packet, old_names.packet},
      Row{"Reply file  :", s_.reply_dir, old_names.reply, old_names.reply},
      Row{"Hold file   :", s_.reply_dir, old_names.hold, old_names.hold},
      Row{"BIF file    :", s_.packet_dir, old_names.bif, old_names.bif}};

  constexpr int kWidth = 76;
  constexpr int kShownOld = 24;
  constexpr int kFieldCol = 42;
  constexpr int kShownNew = 32;
  const int top = std::max(1, (kit_.screen().Rows() - 10) / 2 + 1);
  pf::EntryScreen es(kit_, pf::ScreenRect{top, 3, 0, 3 + kWidth - 1}, "[ Rename Packet ]",
                     s_.colours.Get(config::kEntryScreenColours));
  es.SetSubtitle(s_.Text(text::kEntryScreenPrompt));
  es.AddText({1, 16}, "Current name");
  es.AddText({1, kFieldCol}, "New name");
  std::array<pf::FieldId, 4> ids{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i) + 2;
    std::string shown = rows[i].old_name;
    // A name of 30 characters is shown as its first 23 and a "~", 24 in all, which keeps it clear
    // of the field in column 42.
    if (shown.size() > kShownOld) shown = shown.substr(0, kShownOld - 1) + "~";
    es.AddText({row, 16}, shown);
    ids[i] = es.AddString({row, 2, kFieldCol}, rows[i].label, rows[i].new_name, 255, kShownNew)
                 .Trim()
                 .Id();
  }
  // A new packet name carries the companion names along while they still follow the
  // packet's.
  std::string followed = rows[0].old_name;
  // A companion field changes only while it still equals the name derived from the last packet
  // name followed, so a name typed by hand is kept. Advancing `followed` lets a second change work
  // too: after A to B, the reply field holds B's reply name and is recognised when B becomes C. An
  // empty packet name is ignored, so the link survives clearing the field.
  std::function<void(pf::EntryScreen&, pf::FieldId)> follow = [&](pf::EntryScreen& screen,
                                                                  pf::FieldId) {
    if (rows[0].new_name.empty() || rows[0].new_name == followed) return;
    const CompanionNames before = CompanionsOf(followed, rep_only);
    const CompanionNames after = CompanionsOf(rows[0].new_name, rep_only);
    if (rows[1].new_name == before.reply) rows[1].new_name = after.reply;
    if (rows[2].new_name == before.hold) rows[2].new_name = after.hold;
    if (rows[3].new_name == before.bif) rows[3].new_name = after.bif;
    followed = rows[0].new_name;
    screen.ReloadAll();
  };
  pf::FieldRef(&es, ids[0]).OnLeave(follow);
  es.AddOkCancel(7);
  // Returns 0 to accept the form, or the field to go back to. Every row is checked before any file
  // is touched, so a name clash in the last row prevents the first rename as well.
  es.SetAcceptCheck([&](pf::EntryScreen& screen) -> pf::FieldId {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string& name = rows[i].new_name;
      if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        screen.ShowMessage("Give a file name without a directory.");
        return ids[i];
      }
      if (name == rows[i].old_name) continue;
      const std::optional<FileFacts> source = StatFile(rows[i].dir + rows[i].old_name);
      const std::optional<FileFacts> target = StatFile(rows[i].dir + name);
      // A target with the same path as the source is the file being renamed, not a clash. If the
      // source does not exist, any file already under the new name is refused.
      if (target && (!source || target->path != source->path)) {
        screen.ShowMessage("A file named " + target->path.filename().string() + " exists.");
        return ids[i];
      }
    }
    return 0;
  });
  if (es.Run() != pf::kEntryAccept) return false;

  for (const Row& row : rows) {
    if (row.new_name == row.old_name) continue;
    const std::optional<FileFacts> source = StatFile(row.dir + row.old_name);
    // A companion that does not exist has nothing to rename, and the remaining rows are still
    // handled.
    if (!source) continue;
    std::error_code ec;
    std::filesystem::rename(source->path, std::filesystem::path(row.dir) / row.new_name, ec);
    if (ec) {
      pf::TimedNotice(kit_, source->path.string() + " could not be renamed: " + ec.message() + ".");
      return false;
    }
  }
  return true;
}

// The steps run from harmless to final: read the BIF file, ask, write the line, and only then set
// the quit flag. A failure or a "no" before that point leaves the program running with the list
// unchanged.
Chooser::Next Chooser::Call(const PacketListEntry& entry) {
  if (entry.kind != PacketEntryKind::kPacket) return Next::kStay;
  const PacketCommandNames names = NamesOf(entry);
  const BbsInfoRead bif = ReadBbsInfo(names.packet_dir + names.bif);
  if (!bif.ok()) {
    pf::TimedNotice(kit_, CallRefusedNotice(names.bif));
    return Next::kStay;
  }
  // The call ends the program: say so and ask first.
  if (!pf::AskYesNo(kit_, CallQuestion(bif.record, names), true,
                    config::DialogColours(s_.colours))) {
    return Next::kStay;
  }
  std::string dir = s_.config.Get(config::kCrashCallPath);
  dir = pf::WithTrailingSlash(pf::FullExpand(dir.empty() ? s_.startup_path : dir, s_.startup_path));
  std::filesystem::path file = dir + std::string(kCallFileName);
  // An existing call file spelled in another letter case is used as it is, so a second file does
  // not appear beside it.
  if (auto found = pf::FindNoCase(dir, kCallFileName)) file = *found;
  // Opened for appending, so calls noted earlier stay in the file.
  std::ofstream out(file, std::ios::app | std::ios::binary);
  out << CallLine(bif.record, names) << '\n';
  // Closed before the test because buffered output may fail only when it is flushed. The test
  // below thus covers opening, writing and closing.
  out.close();
  if (!out) {
    pf::TimedNotice(kit_, file.string() + " could not be written.");
    return Next::kStay;
  }
  s_.quit = true;
  return Next::kLeave;
}

// Maps the button index to its action. Opening and calling do nothing without an entry, while BBS
// info beeps unless a packet is highlighted.
Chooser::Next Chooser::Act(int button) {
  const PacketListEntry* entry = Current();
  switch (button) {
    case 0:
      return entry != nullptr ? OpenEntry(*entry) : Next::kStay;
    case 1:
      return Tools();
    case 2:
      if (entry == nullptr || entry->kind != PacketEntryKind::kPacket) {
        Refuse();
        return Next::kStay;
      }
      EditBbsInfo(s_, kit_, NamesOf(*entry).packet_dir + NamesOf(*entry).bif);
      return Next::kRebuild;
    case 3:
      // The mail location screen is an optional callback, and calling an empty std::function would
      // throw.
      if (!env_.mail_locations) {
        Refuse();
        return Next::kStay;
      }
      if (!env_.mail_locations()) return Next::kStay;
      // From here on the configured search specification replaces the one the chooser was started
      // with, including one taken from a BBS file.
      spec_ = s_.config.Get(config::kSearchSpecification);
      SetDirectories();
      return Next::kRebuild;
    case 4:
      return entry != nullptr ? Call(*entry) : Next::kStay;
    default:
      return Next::kLeave;
  }
}

std::string Chooser::Run() {
  if (s_.bbs_file_first) {
    const std::string file = ChooseBbsFile(env_, s_.startup_path);
    if (!file.empty()) {
      const BbsInfoRead bif = ReadBbsInfo(file);
      if (bif.ok()) spec_ = bif.record.SearchSpec;
    }
  }
  // Tested after the BBS file has had its say, so a specification from there that holds no pattern
  // also falls back to the default.
  if (SpecPatterns(spec_).empty()) spec_ = std::string(kDefaultSearchSpec);
  SetDirectories();
  if (!RebuildOrLeave()) return {};
  // Happens before the window is created, so nothing is drawn. Clearing the mark makes this
  // shortcut work once; a later chooser run shows its list, even for a single packet.
  if (s_.patterns_overridden && PacketCount() == 1) {
    s_.patterns_overridden = false;
    return list_.front().name;
  }

  const pf::PickColours colours = s_.colours.Get(config::kPickListColours);
  const int rows = kit_.screen().Rows();
  // The 6 extra rows are the two header rows, the name hint, the buttons and the two frame lines.
  // On a 25-row screen the height is 15 + 6 = 21 and the top row (25 - 21) / 2 + 1 = 3, so the
  // window ends in row 23.
  const int height = ListHeight() + 6;
  const int top = std::max(2, (rows - height) / 2 + 1);
  // One window serves the whole loop. Interact clears and redraws it on each round, and it goes
  // away when Run returns by any path below.
  pf::ScopedWindow window(kit_.windows(),
                          pf::ScreenRect{top, 1, top + height - 1, kWindowInner + 2},
                          pf::kWinFrame | pf::kWinClear | pf::kWinSaveBeneath,
                          pf::WindowColors{colours.item, colours.frame, colours.title},
                          s_.Text(text::kPacketListTitle));
  for (;;) {
    const int pressed = Interact(window.get());
    button_ = 0;  // after any button, Enter opens again
    switch (Act(pressed)) {
      case Next::kStay:
        break;
      case Next::kRebuild:
        if (!RebuildOrLeave()) return {};
        break;
      case Next::kLeave:
        return {};
      case Next::kChosen:
        return chosen_;
    }
  }
}

}  // namespace

// Cuts the template at the macro positions and joins the pieces with the quoted values. In "cp
// %inbox/%opp %outbox" the macros are found at 3, 10 and 15, and the text between them is copied
// unchanged. A second occurrence of the same macro stays as it is written.
std::string ExpandPacketCommand(std::string_view command, const PacketCommandNames& names) {
  const std::array<std::pair<std::string_view, std::string>, 6> macros = {{
      {"%inbox", WithoutSlash(names.packet_dir)},
      {"%outbox", WithoutSlash(names.reply_dir)},
      {"%opp", names.packet},
      {"%rep", names.reply},
      {"%bif", names.bif},
      {"%hold", names.hold},
  }};
  // Positions of the first occurrence of each macro in the template itself.
  std::vector<std::pair<std::size_t, std::size_t>> found;  // position, macro index
  for (std::size_t m = 0; m < macros.size(); ++m) {
    const std::size_t at = command.find(macros[m].first);
    if (at != std::string_view::npos) found.emplace_back(at, m);
  }
  // The search ran in table order, but the replacement below walks the template from left to right
  // and needs the positions ascending.
  std::sort(found.begin(), found.end());
  std::string out;
  std::size_t pos = 0;
  for (const auto& [at, m] : found) {
    if (at < pos) continue;  // inside a macro already replaced
    out.append(command.substr(pos, at - pos));
    out.append(ShellQuote(macros[m].second));
    pos = at + macros[m].first.size();
  }
  out.append(command.substr(pos));
  return out;
}

// The names are trimmed first, so a field holding nothing but blanks counts as empty and the next
// choice is tried.
std::string CallQuestion(const BbsInfoRec& bif, const PacketCommandNames& names) {
  std::string who(pf::TrimBlanks(bif.SystemName));
  if (who.empty()) who = std::string(pf::TrimBlanks(bif.RemoteHostId));
  if (who.empty()) who = names.packet;
  return "Note a call to " + who + " in " + std::string(kCallFileName) +
         " and quit, so that your dialer can make it?";
}

std::string CallRefusedNotice(std::string_view bif_name) {
  return "There is nothing to call: " + std::string(bif_name) +
         " cannot be read. BBS Info makes one.";
}

// Blanks separate the fields of the line, so "555 1234" becomes "555-1234" to stay one field, and
// "?" holds the place of a missing number. The directories may come with or without a final slash.
std::string CallLine(const BbsInfoRec& bif, const PacketCommandNames& names) {
  std::string phone = bif.PhoneNumber.empty() ? std::string("?") : bif.PhoneNumber;
  std::replace(phone.begin(), phone.end(), ' ', '-');
  const std::string packet_dir = pf::WithTrailingSlash(names.packet_dir);
  const std::string reply_dir = pf::WithTrailingSlash(names.reply_dir);
  return phone + " " + bif.RemoteHostId + " " + packet_dir + names.packet + " " + reply_dir +
         names.reply + " " + packet_dir + names.bif;
}

std::string ChooseBbsFile(IntakeEnv& env, const std::string& dir) {
  struct Choice {
    std::string line;
    std::string path;
  };
  std::vector<Choice> choices;
  const std::string base = pf::WithTrailingSlash(dir);
  for (const pf::DirEntry& file : pf::FindFiles(dir, "*.bif")) {
    const BbsInfoRead bif = ReadBbsInfo(base + file.name);
    // Files that cannot be read are left out, so a directory holding nothing else gives the same
    // empty result as one without BIF files.
    if (!bif.ok()) continue;
    std::string id = bif.record.RemoteHostId;
    // Pads short IDs to 8 so the dashes line up, while the max keeps longer IDs whole: a
    // 3-character ID gains 5 blanks and a 10-character one is unchanged.
    id.resize(std::max<std::size_t>(id.size(), 8), ' ');
    choices.push_back(Choice{id + " - " + bif.record.SystemName.substr(0, 60), base + file.name});
  }
  if (choices.empty()) return {};
  pf::PickListSpec spec;
  spec.count = static_cast<std::int32_t>(choices.size());
  spec.item_text = [&choices](std::int32_t i) {
    return choices[static_cast<std::size_t>(i - 1)].line;
  };
  spec.title = env.session.Text(text::kBbsFileListTitle);
  spec.show_cursor = env.session.speech;
  pf::PickPosition position;
  const pf::PickResult result =
      pf::RunPickList(env.kit, spec, env.session.colours.Get(config::kPickListColours), position);
  if (result.outcome != pf::PickOutcome::kChosen) return {};
  // The pick list counts from 1, so the index is lowered by one before it selects the path.
  return choices[static_cast<std::size_t>(result.index - 1)].path;
}

// Each call makes a fresh Chooser, so the sort order and bar position start over, while the
// directories stored in the session remain. `speech` must stay valid until the call returns.
std::string ChoosePacket(IntakeEnv& env, std::string spec, const ChooserSpeech* speech) {
  Chooser chooser(env, std::move(spec), speech);
  return chooser.Run();
}

}  // namespace poread::intake
