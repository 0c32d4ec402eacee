/*
 * Shows the reply files of the work directory as a list and lets the user act on them one at a
 * time. Run builds the entries once and then loops: Interact turns keys into a button while the
 * window is open, the window closes, and the chosen action works on the highlighted entry. The
 * actions share entries_ and pos_ and show their result by changing the entry in place, so the
 * list is not rebuilt. HoldOrReleaseName only works out the other name of a file; the renaming is
 * left to its caller.
 */
#include "outbound/compose/stored_replies_list.h"

#include <array>
#include <system_error>

#include "outbound/replies/reply_files.h"
#include "outbound/replies/stored_reply_reader.h"
#include "output/print/message_writer.h"
#include "platform/kit/kit.h"
#include "platform/kit/notice.h"
#include "platform/kit/pick_list.h"
#include "platform/kit/question.h"
#include "platform/kit/window.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"
#include "store/messages/conf_ext.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;
namespace text_id = session::text;

constexpr int kButtons = 6;
constexpr int kButtonWidth = 10;
constexpr int kButtonStep = 12;
constexpr pf::ScreenRect kFrame{1, 2, 20, 76};
constexpr int kListRows = 15;
constexpr int kNoticeSeconds = 10;
constexpr int kEmptySeconds = 5;
constexpr char kModifiedMark = 'M';
constexpr char kDeletedMark = 'K';
constexpr int kListHelp = 6;  // the help topic of the desktop command

// Labels for a language file whose texts were emptied.
constexpr std::array<std::string_view, kButtons> kFallbackButtons = {"Modify", "View",   "Print",
                                                                     "File",   "Delete", "Exit"};

// The values index the language texts from kStoredButtonModify on, kFallbackButtons and the places
// in the button row, so the order here must match all of them.
enum Button : int { kModify, kView, kPrint, kFile, kDelete, kExit };

// The first character of `line` doubles as the entry's state: Mark writes it and Deleted reads it,
// so a line must not be empty.
struct Entry {
  std::string name;  // the file in the work directory
  std::string line;
};

class StoredRepliesList {
 public:
  explicit StoredRepliesList(CompositionEnv& env) : env_(env), ctx_(env.out), kit_(env.out.kit()) {}

  void Run();

 private:
  bool Build();
  std::optional<std::string> LineOf(const std::string& name) const;
  std::string ButtonLabel(int index) const;
  int ButtonForKey(pf::Key key) const;
  int ButtonAt(pf::ScreenPos pos) const;
  void DrawButtons(pf::Window& window) const;
  int Interact(pf::Window& window);
  // pos_.current counts from 1, so position 1 is entries_[0]. Run reaches the actions only after
  // Build found an entry, and none of them removes one, so there is an entry to return.
  Entry& Current() { return entries_[static_cast<std::size_t>(pos_.current - 1)]; }
  bool Deleted() { return Current().line.front() == kDeletedMark; }
  std::optional<std::int16_t> ConferenceOf(const std::string& name) const;
  bool Readable(const std::string& name);
  bool CanUse(bool service);
  void Mark(char mark) { Current().line.front() = mark; }
  void Counted() { ctx_.packet.description.ReplyCounter = CountStoredReplies(ctx_.work_dir); }

  void Modify();
  void View();
  void Print();
  void File();
  void Delete();
  void HoldOrRelease();

  CompositionEnv& env_;
  OutboundContext& ctx_;
  pf::Kit& kit_;
  std::vector<Entry> entries_;
  pf::PickPosition pos_;
  // Kept between rounds: after a view the bar stands on View again, and Enter repeats it.
  int button_ = kModify;
};

std::optional<std::int16_t> StoredRepliesList::ConferenceOf(const std::string& name) const {
  return ConferenceOfName(name, ctx_.packet.description.WideConfNumbers);
}

// Makes the list line from the file's header, and the held state from its name. Nothing comes back
// when the name gives no conference or the file cannot be read; Build then leaves the entry out,
// and Modify goes looking for the reply under a new name.
std::optional<std::string> StoredRepliesList::LineOf(const std::string& name) const {
  const std::optional<std::int16_t> conference = ConferenceOf(name);
  if (!conference) return std::nullopt;
  const std::optional<StoredReply> reply = ReadStoredReply(ctx_.work_dir / name);
  if (!reply) return std::nullopt;
  const std::string short_name = store::ShortName(ctx_.packet.conferences, *conference).short_name;
  return StoredReplyListLine(short_name, reply->header, IsHeldName(name));
}

bool StoredRepliesList::Build() {
  entries_.clear();
  for (const std::string& name : StoredMessageFiles(ctx_.work_dir)) {
    if (std::optional<std::string> line = LineOf(name)) entries_.push_back({name, *line});
  }
  return !entries_.empty();
}

// Cuts the text at its first "|" (or takes it whole when there is none) and brings it to 10
// characters, so "Quit|x" gives "Quit" and six blanks. The fixed width lets ButtonAt test columns
// without knowing the labels, and as the result is never empty, ButtonForKey can read its first
// character.
std::string StoredRepliesList::ButtonLabel(int index) const {
  const std::string& text = ctx_.Text(text_id::kStoredButtonModify + index);
  std::string label = text.substr(0, text.find('|'));
  if (label.empty()) label = std::string(kFallbackButtons[static_cast<std::size_t>(index)]);
  label.resize(kButtonWidth, ' ');
  return label;
}

int StoredRepliesList::ButtonForKey(pf::Key key) const {
  const char letter = pf::IsCharKey(key) ? pf::ToUpper(static_cast<char>(pf::KeyChar(key)))
                                         : pf::ToUpper(pf::AltKeyLetter(key));
  if (letter == 0 || letter == ' ') return -1;
  for (int i = 0; i < kButtons; ++i) {
    if (pf::ToUpper(ButtonLabel(i)[0]) == letter) return i;
  }
  return -1;
}

int StoredRepliesList::ButtonAt(pf::ScreenPos pos) const {
  if (pos.row != kFrame.bottom - 1) return -1;
  for (int i = 0; i < kButtons; ++i) {
    // With the frame's left edge at 2, button 0 covers columns 6 to 15 and button 1 starts at 18,
    // so a click on 16 or 17 hits neither. DrawButtons must use the same offsets.
    const int left = kFrame.left + 4 + i * kButtonStep;
    if (pos.col >= left && pos.col < left + kButtonWidth) return i;
  }
  return -1;
}

void StoredRepliesList::DrawButtons(pf::Window& window) const {
  const pf::MenuColours& menu = env_.menu_colours;
  const pf::PickColours& pick = ctx_.lists.colours;
  for (int i = 0; i < kButtons; ++i) {
    window.Write(pf::WindowPos{window.Rows(), 4 + i * kButtonStep}, ButtonLabel(i),
                 i == button_ ? pick.selected : menu.selected_hot);
  }
}

// Runs the list until a button is pressed; the button's index.
int StoredRepliesList::Interact(pf::Window& window) {
  pf::PickListSpec spec;
  spec.count = static_cast<std::int32_t>(entries_.size());
  spec.item_text = [this](std::int32_t i) {
    return entries_[static_cast<std::size_t>(i - 1)].line;
  };
  spec.show_cursor = static_cast<bool>(env_.form.speak);
  const pf::ScreenRect inner = window.Inner();
  // The first inner row is left to the heading that Run writes. The frame's top is 1, so the inner
  // area starts on row 2 and the list takes rows 3 to 17.
  const pf::ScreenRect area{inner.top + 1, inner.left, inner.top + kListRows, inner.right};
  pf::PickList list(kit_.screen(), area, spec, ctx_.lists.colours, pos_);
  list.Draw();
  DrawButtons(window);
  for (;;) {
    const pf::Key key = kit_.WaitKey();
    pos_ = list.Position();
    if (key == pf::kKeyEsc || key == pf::kKeyMouseRight) return kExit;
    if (key == pf::kKeyLeft || key == pf::kKeyShiftTab || key == pf::kKeyRight ||
        key == pf::kKeyTab) {
      // Going left adds 5 instead of subtracting 1, so the sum never turns negative: from button
      // 0, (0 + 5) % 6 is 5, the last one.
      const int step = (key == pf::kKeyLeft || key == pf::kKeyShiftTab) ? kButtons - 1 : 1;
      button_ = (button_ + step) % kButtons;
      DrawButtons(window);
      continue;
    }
    int pressed = -1;
    if (key == pf::kKeyEnter) pressed = button_;
    if (key == pf::kKeyMouseLeft) pressed = ButtonAt(kit_.mouse().pos);
    // H is tested before the hot keys, so a translated label starting with H cannot be picked by
    // that plain letter.
    if (pf::IsCharKey(key) && pf::ToUpper(static_cast<char>(pf::KeyChar(key))) == 'H') {
      HoldOrRelease();
      list.Draw();
      continue;
    }
    if (pressed < 0) pressed = ButtonForKey(key);
    if (pressed >= 0) button_ = pressed;
    if (pressed < 0) {
      const pf::PickAction action = list.HandleKey(key, kit_.mouse().pos);
      pos_ = list.Position();
      if (action == pf::PickAction::kChosen) pressed = button_;
      if (action == pf::PickAction::kCancel) return kExit;
      if (action == pf::PickAction::kHelp && env_.form.help) env_.form.help(kListHelp);
    }
    if (pressed < 0) continue;
    // Deleting asks over the list; the other buttons need the screen.
    if (pressed != kDelete) return pressed;
    Delete();
    DrawButtons(window);
    list.Draw();
  }
}

void StoredRepliesList::Run() {
  if (!Build()) {
    pf::TimedNotice(kit_, ctx_.Text(text_id::kNoStoredReplies), kEmptySeconds);
    return;
  }
  for (;;) {
    int pressed = kExit;
    {
      // The inner block closes the window before the action runs; the next round opens it again
      // over the changed entries.
      pf::ScopedWindow window(kit_.windows(), kFrame,
                              pf::kWinFrame | pf::kWinClear | pf::kWinSaveBeneath,
                              ctx_.dialog_colours, ctx_.Text(text_id::kStoredRepliesTitle));
      window->Write(pf::WindowPos{1, 1}, ctx_.Text(text_id::kStoredRepliesHeader));
      pressed = Interact(window.get());
    }
    switch (pressed) {
      case kModify:
        Modify();
        break;
      case kView:
        View();
        break;
      case kPrint:
        Print();
        break;
      case kFile:
        File();
        break;
      default:
        return;
    }
  }
}

// True when the highlighted reply's file can still be read; otherwise the notice.
bool StoredRepliesList::Readable(const std::string& name) {
  if (Deleted()) {
    kit_.screen().Bell();
    return false;
  }
  // The file is read again because it may have changed since the list was built. Only a file that
  // is gone gets the deleted mark; a damaged one stays unmarked, so Delete, which does not ask
  // Readable, can still remove it.
  if (ConferenceOf(name) && ReadStoredReply(ctx_.work_dir / name)) return true;
  pf::TimedNotice(kit_, std::string(kStoredReplyMissing) + name, kNoticeSeconds);
  if (!fs::exists(ctx_.work_dir / name)) Mark(kDeletedMark);
  return false;
}

void StoredRepliesList::Modify() {
  const std::string name = Current().name;
  if (!Readable(name)) return;
  // Taken before the flow runs: a name that turns up only afterwards is how the held file is
  // recognised.
  const std::vector<std::string> before = StoredMessageFiles(ctx_.work_dir);
  ModifyStoredReply(env_, name);
  Counted();
  if (std::optional<std::string> line = LineOf(name)) {
    Current().line = *line;
    Mark(kModifiedMark);
    return;
  }
  // Held from the menu: the reply lives on under its held name.
  for (const std::string& now : StoredMessageFiles(ctx_.work_dir)) {
    if (std::find(before.begin(), before.end(), now) != before.end()) continue;
    if (std::optional<std::string> line = LineOf(now)) {
      Current() = Entry{now, *line};
      Mark(kModifiedMark);
      return;
    }
  }
  Mark(kDeletedMark);
}

// True when `service` is there (else a beep) and the highlighted reply can be read.
bool StoredRepliesList::CanUse(bool service) {
  if (!service) {
    kit_.screen().Bell();
    return false;
  }
  return Readable(Current().name);
}

void StoredRepliesList::View() {
  if (!CanUse(static_cast<bool>(env_.view))) return;
  const std::string name = Current().name;
  // Shown as it would be printed.
  const store::DecodeOptions decode =
      env_.printing != nullptr ? env_.printing->decode : store::DecodeOptions{};
  const std::optional<output::StoredReplyText> reply =
      output::ReadStoredReplyText(ctx_.work_dir / name, decode);
  if (!reply) return;
  const std::int16_t conference = ConferenceOf(name).value_or(0);
  std::vector<std::string> lines =
      output::HeadingLines(output::StoredReplyHeading(&ctx_.packet, conference, 0, reply->header));
  lines.insert(lines.end(), reply->lines.begin(), reply->lines.end());
  env_.view(lines, name);
}

void StoredRepliesList::Print() {
  if (!CanUse(env_.printing != nullptr)) return;
  const std::string name = Current().name;
  output::PrintSavedMessage(*env_.printing, ctx_.work_dir / name, ConferenceOf(name).value_or(0),
                            0);
}

void StoredRepliesList::File() {
  if (!CanUse(env_.cabinet != nullptr)) return;
  const std::string name = Current().name;
  output::FileStoredReply(*env_.cabinet, false, env_.cabinet->last_cabinet, ctx_.work_dir / name,
                          ConferenceOf(name).value_or(0), 0);
}

void StoredRepliesList::Delete() {
  if (Deleted()) {
    kit_.screen().Bell();
    return;
  }
  const std::string& text = ctx_.Text(text_id::kDeleteReplyQuestion);
  const std::size_t bar = text.find('|');
  const std::string question = bar == std::string::npos ? text : text.substr(bar + 1);
  if (!pf::AskYesNo(kit_, question, false, ctx_.dialog_colours)) return;
  std::error_code ec;
  // Removing a file that is already gone is not an error for fs::remove, so such an entry simply
  // gets its mark.
  fs::remove(ctx_.work_dir / Current().name, ec);
  if (ec) {
    pf::TimedNotice(kit_, ec.message() + ": " + Current().name, kNoticeSeconds);
    return;
  }
  Mark(kDeletedMark);
  Counted();
}

void StoredRepliesList::HoldOrRelease() {
  const std::string name = Current().name;
  if (!Readable(name)) return;
  const std::string renamed = HoldOrReleaseName(ctx_.work_dir, name);
  std::error_code ec;
  if (renamed.empty()) {
    kit_.screen().Bell();
    return;
  }
  fs::rename(ctx_.work_dir / name, ctx_.work_dir / renamed, ec);
  if (ec) {
    pf::TimedNotice(kit_, ec.message() + ": " + name, kNoticeSeconds);
    return;
  }
  // The line is made anew because its held state comes from the name. The mark is set after it, or
  // the new line would wipe it out.
  if (std::optional<std::string> line = LineOf(renamed)) Current() = Entry{renamed, *line};
  Mark(kModifiedMark);
  Counted();
}

}  // namespace

void ShowStoredReplies(CompositionEnv& env) {
  StoredRepliesList(env).Run();
}

// Changes the prefix and keeps the rest, except for a file whose second character is N, which gets
// a freshly numbered name with the same extension. A held "$A12.005" becomes "!A12.005". A name
// shorter than two characters gives an empty result.
std::string HoldOrReleaseName(const std::filesystem::path& work_dir, std::string_view name) {
  if (name.size() < 2) return {};
  const bool held = IsHeldName(name);
  const std::string ext = pf::SplitPath(name).ext;
  std::string renamed;
  if (pf::ToUpper(name[1]) == 'N' && ext.size() > 1) {
    renamed = NextNewMessageName(work_dir, std::string_view(ext).substr(1), !held);
  } else if (held) {
    renamed = std::string(1, kStoredPrefix) + std::string(name.substr(1));
  } else {
    renamed = HeldFileName(name);
  }
  // fs::rename would replace an existing file, so a taken name is refused here, before the caller
  // renames anything.
  if (renamed.empty() || fs::exists(work_dir / renamed)) return {};
  return renamed;
}

}  // namespace poread::outbound
