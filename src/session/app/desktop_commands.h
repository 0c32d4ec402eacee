#pragma once
// The desktop's commands: one row per command code of the desktop menu (menu "100" of the
// menu library), saying what must be open before the entry is enabled and what runs when
// it is chosen. The desktop enables its menu entries from the rows and hands every code it
// gets (a chosen entry, or Esc, Alt-F9 and Alt-F10 turned into codes) to RunDesktopCommand.
//
// To add a command: add its row to the table in desktop_commands.cpp, its entry (the code
// as command key and as help index) to menu "100" of data/CPMENU.LIB, and a topic with
// that number to data/POREAD.HLP.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/kit/kit.h"
#include "platform/kit/menu.h"
#include "session/app/session_state.h"

namespace poread::session {

/// What a command needs before its menu entry is enabled (bits of DesktopCommand::needs).
enum DesktopNeeds : std::uint8_t {
  kNeedsNothing = 0,
  kNeedsPacket = 1u << 0,    ///< a packet is open
  kNeedsMessages = 1u << 1,  ///< a packet is open and its messages can be read
  /// a packet is open whose door takes changed door settings back
  kNeedsDoorSettings = 1u << 2,
};

/// The desktop itself, for the commands that change its screen or its packet.
class DesktopScreen {
 public:
  virtual ~DesktopScreen() = default;
  /// Takes the menu off the screen; Redraw draws the desktop and puts the menu back.
  virtual void CloseMenu() = 0;
  virtual void Redraw() = 0;
  /// Leaves the open packet for another one: packet selection with the BBS-file step, then
  /// the menu loaded again with its entries enabled for the new packet, and the desktop
  /// redrawn. Ends the run when the menu cannot be loaded.
  virtual void OtherPacket() = 0;
};

/// What a command runs with. The references outlive the call.
struct DesktopCommandContext {
  Session& session;
  platform::Kit& kit;
  DesktopScreen& desktop;
  /// The menu entry chosen; null when a key (Esc, Alt-F9, Alt-F10) gave the code.
  const platform::MenuItem* item = nullptr;
  /// The menu came with the packet (a BBS's menu library): its user commands are the
  /// BBS's text, not the user's.
  bool packet_menu = false;
};

/// One desktop command.
struct DesktopCommand {
  std::uint32_t code = 0;  ///< command key and help index of its menu entry
  std::uint8_t needs = kNeedsNothing;
  void (*run)(DesktopCommandContext& context) = nullptr;
};

/// Codes the desktop names itself: the first highlight, the keys that become commands.
inline constexpr std::uint32_t kDesktopPersonalMail = 3;
inline constexpr std::uint32_t kDesktopNewMessage = 5;
inline constexpr std::uint32_t kDesktopBulletins = 13;
inline constexpr std::uint32_t kDesktopNewFiles = 14;
inline constexpr std::uint32_t kDesktopMailLocations = 27;
inline constexpr std::uint32_t kDesktopQuit = 130;
/// Menu entries with these codes are the user's own: each carries a pad command.
inline constexpr std::uint32_t kFirstUserCommand = 151;
inline constexpr std::uint32_t kLastUserCommand = 255;

/// What Tools / 43/50 lines says in a terminal that cannot show more than 25 lines.
inline constexpr std::string_view kNoTallLinesNotice =
    "This terminal shows fewer than 43 lines; make it taller first.";

/// What Mail / News and welcome screens says when the packet brought none of them.
inline constexpr std::string_view kNoNewsScreensNotice =
    "This packet has no news or welcome screens to show.";

/// Every desktop command, one row per code.
std::span<const DesktopCommand> DesktopCommands();

/// The row of `code`, or null.
const DesktopCommand* FindDesktopCommand(std::uint32_t code);

/// Whether the command's needs are met in `session`.
bool DesktopCommandAvailable(const DesktopCommand& command, const Session& session);

/// Enables or disables the menu entries of every command by its needs.
void SetDesktopMenuStates(platform::Menu& menu, const Session& session);

/// Runs the command with `code`. A user command without its menu entry or pad command
/// beeps; a code without a row says it is not there yet.
void RunDesktopCommand(std::uint32_t code, DesktopCommandContext& context);

}  // namespace poread::session
