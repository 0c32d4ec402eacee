#pragma once
// A packet's life, in one place: choosing or resuming it, unpacking, recognising and
// importing it, finishing the opening, and at the end packing the replies, storing the
// index back into the packet and leaving the work directory. PacketLifecycle runs every
// step in its order; the pieces are packet_session.h (PSESSION.DAT, unpacking, resuming,
// the password, leaving the work directory), packet_open.h (recognition, import, the
// finishing steps) and packet_close.h (packing).
//
// What belongs to the layers above the intake comes in through LifecycleHooks, which the
// session's wiring sets once: the application's own work after a packet opened and before
// it closes, and the two conversions of the QWK reply file (BBSID.MSG), which the
// outbound layer does. A hook that is not set is skipped; every step of the intake's own
// runs whether hooks are set or not.
//
// Opening (Open), after unpacking or resuming:
//   1. recognition and import (packet_open.h); a QWK packet's reply file left by an
//      earlier session is split back into stored replies (split_qwk_reply);
//   2. nothing recognisable: HandleNoControlFile; refused: the packet stays closed;
//   3. the packet password; a wrong answer releases the packet and leaves the work
//      directory (a resumed or -O packet: back to the start directory only, the work
//      directory and PSESSION.DAT stay);
//   4. the finishing steps: reply counter, sysop mark, whether services.po came;
//   5. the index is kept as it is now, for closing to tell whether it changed;
//   6. after_open (the welcome and news screens);
//   7. the ticker tape starts with the packet's TTAPE.DAT unless "Turn Off Ticker Tape" is on;
//   8. the packet is open and PSESSION.DAT is written.
// Closing (Close), only while a packet is open:
//   1. before_close;
//   2. ClosePacket (packet_close.h): the message base closed, the stored replies of a QWK
//      packet turned into the QWK reply file (build_qwk_reply), the reply and hold
//      archives packed, the BBS statistics, the index (when it changed, or when mail was
//      removed) stored back into the packet, the work directory left, the packet
//      released, the ticker tape emptied, PSESSION.DAT removed unless packing failed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "intake/archives/intake_env.h"
#include "intake/lifecycle/packet_close.h"
#include "intake/packet_list/packet_chooser.h"
#include "store/messages/message_index.h"

namespace poread::intake {

/// The steps of a packet's life that belong to the layers above the intake. Each may be
/// empty.
struct LifecycleHooks {
  /// Runs once the packet is open and its finishing steps are done, before the ticker
  /// tape starts and PSESSION.DAT is written: the welcome and news screens.
  std::function<void()> after_open;
  /// Runs first when an open packet is closed, while its messages are still there.
  std::function<void()> before_close;
  /// Splits the QWK reply file `msg_file` (in the work directory, left by an earlier
  /// session) back into stored replies. 0 when done; -1, -2 and other values are shown
  /// as "Error -1", "Error -2" and "UnErr". Empty: the file stays as it is.
  std::function<int(const std::string& msg_file)> split_qwk_reply;
  /// Turns the stored replies of a QWK packet into the QWK reply file `msg_file` in the
  /// work directory. Empty: a packet with stored replies cannot be packed (problem 32,
  /// the replies stay).
  std::function<QwkReplyResult(const std::string& msg_file)> build_qwk_reply;
};

class PacketLifecycle {
 public:
  void SetHooks(LifecycleHooks hooks) { hooks_ = std::move(hooks); }
  const LifecycleHooks& Hooks() const { return hooks_; }

  /// Select and open, the desktop's entry point at start and when the user leaves one
  /// packet for another: refuses when the packet was given with -O (warning 21), closes
  /// an open packet, resumes an interrupted session or lets the user choose a new packet
  /// (NewPacketChoice), unpacks a new one, and opens it. With `bbs_file_step` the
  /// packet's BIF file may name a configuration file (loaded in place of the running
  /// configuration, the archiver commands of this packet kept) and a menu library (used
  /// by the next desktop). Returns whether a packet is open afterwards.
  bool SelectAndOpen(IntakeEnv& env, bool bbs_file_step, const ChooserSpeech* speech = nullptr);

  /// The packet given with -O, found unpacked in the work directory: the work directory
  /// is entered (problem 2 with code 3 when it does not exist) and the packet opened
  /// there, its companion files beside it in the start directory. Returns whether it is
  /// open.
  bool OpenDirect(IntakeEnv& env);

  /// Opens the unpacked (`resumed`: unpacked by an earlier session) packet as the header
  /// comment describes. Returns whether it is open.
  bool Open(IntakeEnv& env, bool resumed);

  /// Closes the open packet as the header comment describes; nothing happens when none
  /// is open.
  CloseOutcome Close(IntakeEnv& env);

  /// Mail removal took messages out of the open packet's files (`all`: every message), so
  /// closing stores the rewritten files back into the packet (or takes the mail out).
  void NoteMailRemoved(bool all);

  /// Whether `index` differs from the index the packet holds. A resumed packet's index
  /// carries the marks of the interrupted session, which never reached the packet: it
  /// counts as changed.
  bool IndexChanged(const store::MessageIndex& index) const;

  /// Keeps the reading state in the work directory while a packet is open, so that a
  /// session that is killed leaves its marks for the resume: MAIL.FDX is rewritten there
  /// (through a temporary file) when the index changed since it was last written, at most
  /// once a second (`now` in clock ticks). Returns the reason of a failed write the first
  /// time it fails (empty otherwise, and while it goes on failing).
  std::string KeepReadingState(const store::MessageIndex& index, const std::string& work_dir,
                               std::uint32_t now);

 private:
  LifecycleHooks hooks_;
  /// The index as MAIL.FDX bytes when the packet was opened (empty after a resume).
  std::vector<std::uint8_t> index_at_open_;
  /// The index's change count when it was last written to the work directory.
  std::uint64_t index_saved_changes_ = 0;
  std::uint32_t index_saved_at_ = 0;
  bool index_save_failed_ = false;
  bool mail_removed_ = false;
  bool all_mail_removed_ = false;
};

}  // namespace poread::intake
