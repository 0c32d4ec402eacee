/*
 * Turns an unpacked work directory into an open packet held in the session, and later saves or
 * drops what was built. RecognisePacket drives the opening: the files present and the control file
 * decide the family, one importer fills the shared store::Packet, and the filled description then
 * feeds the BIF file and the log. That order matters, because the packet ID, names and counters
 * read early are what the later steps look up. A refusal releases the packet before reporting
 * kNotOpened, so callers find no half-built state. Statistics and the index must be saved before
 * ReleasePacket empties the packet.
 */
#include "intake/lifecycle/packet_open.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include "intake/opp/opp_import.h"
#include "intake/opp/packet_control.h"
#include "intake/packet_list/packet_names.h"
#include "intake/qwk/qwk_import.h"
#include "platform/kit/entry_screen.h"
#include "platform/kit/notice.h"
#include "platform/kit/window.h"
#include "platform/os/dos_files.h"
#include "platform/os/system_info.h"
#include "platform/text/text.h"
#include "session/services/problem_ids.h"
#include "session/services/text_ids.h"
#include "store/messages/mail_fdx.h"
#include "store/reader/conference_screens.h"

namespace poread::intake {

namespace {

namespace fs = std::filesystem;
namespace pf = platform;

// A menu library path longer than the BIF record's file name field is left out, not cut; see
// WriteBbsInformation.
constexpr std::size_t kBifPathLimit = kBbsFileNameCapacity;
constexpr std::string_view kSorterOutOfMemoryText = "Forum Record Sorter Out of Memory";

// An empty work_dir stands for the current directory. The result is then relative, so it points
// elsewhere once the process changes directory.
fs::path WorkDir(const IntakeSession& s) {
  return s.work_dir.empty() ? fs::path(".") : fs::path(s.work_dir);
}

bool Exists(const fs::path& dir, std::string_view name) {
  return pf::FindNoCase(dir, name).has_value();
}

// A window naming what is being read, up while the import runs.
class ReadingWindow {
 public:
  // An empty text opens no window, and the import runs without one.
  ReadingWindow(IntakeEnv& env, const std::string& text) {
    if (text.empty()) return;
    pf::Kit& kit = env.kit;
    // Two frame columns and a blank on each side make up the 4. A text of 20 characters gives
    // width 24 and left column 29, so the window covers columns 29 to 52 of 80. On 25 rows it
    // takes rows 11 to 13.
    const int width = std::min<int>(static_cast<int>(text.size()) + 4, 78);
    const int left = (80 - width) / 2 + 1;
    const int top = kit.screen().Rows() / 2 - 1;
    window_.emplace(kit.windows(), pf::ScreenRect{top, left, top + 2, left + width - 1},
                    pf::kWinFrame | pf::kWinClear | pf::kWinSaveBeneath,
                    config::DialogColours(env.session.colours));
    window_->get().Write(pf::WindowPos{1, 2}, text);
    kit.Refresh();
  }

 private:
  // Ties the window to the scope of the importer, so each return path there takes it off the
  // screen.
  std::optional<pf::ScopedWindow> window_;
};

// Steps out of a packet that is not opened: the work directory is left, or with -O the
// reader only goes back to the start directory.
void LeaveRefusedPacket(IntakeEnv& env) {
  IntakeSession& s = env.session;
  // With -O the work directory was there before the session, so only the current directory
  // changes. The error code keeps a failed change from throwing.
  if (s.direct_open) {
    std::error_code ec;
    fs::current_path(s.startup_path, ec);
    s.packet_open = false;
    return;
  }
  LeaveWorkDirectory(env);
}

void ShowNotices(IntakeEnv& env, const std::vector<std::string>& notices, int seconds = 10) {
  for (const std::string& text : notices) pf::TimedNotice(env.kit, text, seconds);
}

void Log(IntakeSession& s, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) s.log.Write(line);
}

// Creates the table and counters for conferences read from a control file.
int BuildTable(const std::vector<store::ConferenceRec>& conferences, store::Packet& packet) {
  // The size comes from the parsed list, so the table holds one row for each record. A nonzero
  // return is the code of the Create call that failed.
  const auto count = static_cast<std::int32_t>(conferences.size());
  int code = packet.conferences.Create(count);
  if (code == 0) code = packet.counters.Create(count);
  // Both are freed even when just the second Create failed, so a table never remains without its
  // counters.
  if (code != 0) {
    packet.conferences.Free();
    packet.counters.Free();
    return code;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const store::ConferenceRec& rec = conferences[static_cast<std::size_t>(i)];
    packet.conferences.Put(i, rec);
    // The counter is addressed by the slot stored in the record, not by the row i, since the two
    // need not be equal.
    packet.counters.SetSlot(rec.CounterSlot, rec.ConfNumber);
  }
  return 0;
}

void ReportTableFailure(IntakeEnv& env, int code) {
  ShowProblem(env, session::problem::kConferenceTableFailed, std::to_string(code),
              std::to_string(pf::FreeMemory()));
}

TitleTagger TaggerOf(const IntakeSession& s) {
  // With the setting off the importers receive an empty function. The lambda captures nothing, so
  // it may outlive the session reference.
  if (s.config.Get(config::kConvertNationalChars) == 0) return {};
  return [](std::string_view title) { return TagTitle(title); };
}

// The OPP import of a packet described by PCONTROL.DAT: its index from MAIL.FDX only.
void LoadControlledOppIndex(const fs::path& work, store::Packet& packet) {
  // A missing or unreadable MAIL.FDX is not an error here: the function returns early, ReadBefore
  // is not touched, and ImportOpp still reports success.
  if (!store::MailFdxExists(work)) return;
  if (store::LoadMailFdx(work, store::BundleFamily::kOpp, INT32_MAX, packet.index) != 0) return;
  // The padding is trimmed before the tally, so that zero entries are neither counted nor kept as
  // messages.
  packet.index.Resize(OppIndexEntriesInUse(packet.index));
  packet.description.ReadBefore = store::Tally(packet.index, packet.counters).any_read;
}

// Returns false when the packet was refused (and the work area is gone).
// Says in one window what keeps the packet's mail from being read, and logs it; the
// packet opens with what could be read.
void ShowPacketFaults(IntakeEnv& env, const std::vector<std::string>& faults) {
  // Called after each QWK import; an empty list means no log line and no window.
  if (faults.empty()) return;
  IntakeSession& s = env.session;
  for (const std::string& fault : faults) s.log.Write("PACKET    : " + fault);
  pf::ListNotice(env.kit, "[ " + s.packet_file + " is damaged ]", faults);
}

// Has three ways through: index only when PCONTROL.DAT supplied the description, nothing further
// when brdinfo.dat is absent, and otherwise the full import. On false the packet is already reset
// and the work directory dealt with, so the caller has only to pass on kNotOpened.
bool ImportOpp(IntakeEnv& env, const PacketFiles& files) {
  IntakeSession& s = env.session;
  store::Packet& packet = s.packet;
  const fs::path work = WorkDir(s);
  packet.bundle.Open(store::BundleFamily::kOpp, work, false);
  ReadingWindow reading(env, s.Text(session::text::kReadingOppPacket));
  if (packet.description.ControlFileRead) {
    LoadControlledOppIndex(work, packet);
    return true;
  }
  // Reached when MAIL.DAT alone made the packet OPP. The packet still opens, though this import
  // adds no conferences or messages.
  if (!files.brdinfo) return true;
  OppImportResult result =
      ImportOppPacket(work, packet, s.Text(session::text::kPacketDescriptionMissing));
  if (result.refused) {
    // The bundle was opened on a file in the work area, so the packet is reset before that area is
    // removed.
    packet.Reset();
    ShowNotices(env, result.notices);
    bool left_cwd = false;
    const std::string failure = RemoveWorkArea(work, s.startup_path, &left_cwd);
    if (left_cwd) env.kit.screen().Bell();
    if (!failure.empty()) pf::TimedNotice(env.kit, failure);
    s.packet_open = false;
    return false;
  }
  // Notices can accompany a successful import too, so they are shown before the table code is
  // looked at.
  ShowNotices(env, result.notices);
  if (result.table_code != 0) {
    ReportTableFailure(env, result.table_code);
    packet.Reset();
    LeaveRefusedPacket(env);
    return false;
  }
  packet.description.ReadBefore = result.any_read;
  Log(s, result.log_lines);
  return true;
}

// A QWK reply file of an earlier session (brought back with the old reply archive) turns
// back into stored replies.
void SplitOldQwkReply(IntakeEnv& env, const QwkReplySplitter& split) {
  const store::PacketDescription& d = env.session.packet.description;
  // Without a packet ID the lookup would be for a bare ".MSG", so it is not tried.
  if (!split || d.PacketId.empty()) return;
  const std::optional<fs::path> msg = pf::FindNoCase(WorkDir(env.session), d.PacketId + ".MSG");
  if (!msg) return;
  // The splitter gets the bare name as found on disk, whose case may differ: packet ID ABC can
  // match abc.msg, and abc.msg is what is passed.
  const int result = split(msg->filename().string());
  if (result != 0) pf::TimedNotice(env.kit, SplitErrorText(result));
}

// Either CONTROL.DAT supplies description, conferences and index together, or PCONTROL.DAT has
// already supplied the first two and the index is all that is imported. Both ways end in the same
// report, fault window and reply split.
void ImportQwk(IntakeEnv& env, const QwkReplySplitter& split) {
  IntakeSession& s = env.session;
  store::Packet& packet = s.packet;
  store::PacketDescription& d = packet.description;
  const fs::path work = WorkDir(s);
  packet.bundle.Open(store::BundleFamily::kQwk, work, false);
  ReadingWindow reading(env, s.Text(session::text::kReadingQwkPacket));
  QwkIndexReport report;
  std::vector<std::string> control_faults;
  if (!d.ControlFileRead) {
    QwkImportOptions options;
    options.control.netmail_conference = d.NetmailConference;
    options.control.tag_title = TaggerOf(s);
    options.control.long_qwk_limits = s.long_qwk_limits;
    options.scan_qwk = s.scan_qwk;
    QwkImport imported = ImportQwkPacket(work, packet.bundle, options);
    if (imported.control) {
      const QwkControl& c = *imported.control;
      d.BbsName = c.bbs_name;
      d.BbsLocation = c.bbs_city;
      d.BbsPhone = c.bbs_phone;
      d.SysopName = c.sysop_name;
      d.PacketId = c.packet_id;
      d.UserName = c.user_name;
      d.UserNameUpper = c.user_name_upper;
      d.AutoBulletins = c.auto_bulletins;
      d.ReplyLimits = {c.reply_limits.from, c.reply_limits.to, c.reply_limits.subject};
      // An empty alias must not overwrite one already in the description.
      if (!imported.alias.empty()) d.Alias = imported.alias;
      d.Qwke = imported.qwke;
      control_faults = c.faults;
      ReadDoorId(work, d);
    } else {
      // Missing control data does not refuse the packet: the notice is shown and whatever the
      // import produced is still taken over below.
      pf::TimedNotice(env.kit, kNoControlFileText, kNoControlFileSeconds);
    }
    packet.conferences = std::move(imported.conferences);
    packet.counters = std::move(imported.counters);
    packet.index = std::move(imported.index);
    packet.long_headers = std::move(imported.long_headers);
    report = imported.report;
  } else {
    // The conference table and counters built from PCONTROL.DAT stay in place; the index is read
    // into the packet and works with those counters.
    QwkIndexOptions options;
    options.scan_qwk = s.scan_qwk;
    options.user_name_upper = d.UserNameUpper;
    report = ImportQwkIndex(work, packet.bundle, options, packet.index, packet.counters);
    packet.long_headers = store::QwkLongHeaders::Load(
        work, packet.bundle.Size() / std::int64_t{store::kQwkBlockSize});
    BuildBulletinList(work);
  }
  d.ReadBefore = report.any_read;
  ReportQwkImport(report, s.log, env.reports, env.report_settings(), s.packet_file, d.BbsName);
  // Whole blocks only: with QWK's 128-byte blocks, a file of 1300 bytes counts as 10 and the
  // remaining 20 bytes are dropped. A bundle that is not open counts as 0 without being asked for
  // its size.
  const std::int64_t blocks =
      packet.bundle.is_open() ? packet.bundle.Size() / std::int64_t{store::kQwkBlockSize} : 0;
  ShowPacketFaults(
      env, QwkPacketFaults(std::move(control_faults), packet.bundle.is_open(), blocks, report));
  // Comes last because the reply file is found by the packet ID, which the import above may only
  // just have filled in.
  SplitOldQwkReply(env, split);
}

// Reads, changes and rewrites the BIF record, so fields that PacketBbsInfo does not set keep their
// values. If the file cannot be read, the record starts out empty. Failures go to the log and the
// opening continues.
void WriteBbsInformation(IntakeSession& s) {
  if (s.bif_file.empty()) return;
  const fs::path file = fs::path(s.packet_dir) / s.bif_file;
  const store::PacketDescription& d = s.packet.description;
  std::string menu_file;
  if (!d.PacketId.empty()) {
    if (const auto found = pf::FindNoCase(WorkDir(s), d.PacketId + ".LIB")) {
      std::error_code ec;
      // The path is made absolute because the work directory may be relative, while the BIF file
      // lies beside the packet and is read from there.
      menu_file = fs::absolute(*found, ec).lexically_normal().string();
      // A path of exactly the limit still fits. Clearing a longer one makes PacketBbsInfo keep the
      // menu file the record already names.
      if (menu_file.size() > kBifPathLimit) {
        s.log.Write("MENU FILE : path too long for " + s.bif_file + ": " + menu_file);
        menu_file.clear();
      }
    }
  }
  const BbsInfoRead read = ReadBbsInfo(file);
  const BbsInfoRec rec = PacketBbsInfo(read.ok() ? read.record : BbsInfoRec{}, d, menu_file);
  if (WriteBbsInfo(file, rec) != 0) s.log.Write("BIF FILE  : " + file.string() + " not written");
}

}  // namespace

PacketFiles LookAtWorkDirectory(const fs::path& work_dir) {
  const fs::path dir = work_dir.empty() ? fs::path(".") : work_dir;
  PacketFiles files;
  files.oppinfo = Exists(dir, kOppInfoName);
  files.pcontrol = Exists(dir, kPcontrolName);
  files.brdinfo = Exists(dir, kBrdInfoName);
  files.control_dat = Exists(dir, kControlDatName);
  files.messages_dat = Exists(dir, store::kQwkBundleName);
  files.mail_dat = Exists(dir, store::kOppBundleName);
  return files;
}

std::uint8_t RecognisedType(const PacketFiles& files, bool pcontrol_read, std::uint8_t named_type) {
  std::uint8_t type = pcontrol_read ? named_type : store::kPacketUnknown;
  if (!files.pcontrol) {
    if (files.brdinfo) {
      type = store::kPacketOpp;
    } else if (files.control_dat) {
      type = store::kPacketQwk;
    }
  }
  if (type == store::kPacketUnknown) {
    if (files.messages_dat) {
      type = store::kPacketQwk;
    } else if (files.mail_dat) {
      type = store::kPacketOpp;
    }
  }
  return type;
}

std::vector<std::string> PacketLogLines(const store::PacketDescription& d) {
  std::vector<std::string> lines;
  lines.push_back("PACKET ID : " + d.PacketId + " (" +
                  std::string(PacketTypeName(static_cast<PacketType>(d.PacketType))) + " PACKET)");
  lines.push_back("BBS NAME  : " + d.BbsName);
  // Phone and alias are left out when empty; the other values are logged even when blank.
  if (!d.BbsPhone.empty()) lines.push_back("BBS PHONE : " + d.BbsPhone);
  lines.push_back("SYSOPNAME : " + d.SysopName);
  std::string user = "USER NAME : " + d.UserName;
  if (!d.Alias.empty()) user += " [alias: " + d.Alias + "]";
  lines.push_back(user);
  return lines;
}

BbsInfoRec PacketBbsInfo(BbsInfoRec base, const store::PacketDescription& d,
                         std::string_view menu_file) {
  // Each value is cut to the capacity of its field in the record. The menu path is not cut here,
  // so the caller must have checked its length.
  base.RemoteHostId = platform::Cut(d.PacketId, kBbsIdCapacity);
  base.SystemName = platform::Cut(d.BbsName, kBbsSystemNameCapacity);
  base.SysopName = platform::Cut(d.SysopName, kBbsSysopCapacity);
  base.PhoneNumber = platform::Cut(d.BbsPhone, kBbsPhoneCapacity);
  if (!menu_file.empty()) base.MenuFile = std::string(menu_file);
  return base;
}

std::int32_t OppIndexEntriesInUse(const store::MessageIndex& index) {
  store::IndexEntry entry;
  // Message numbers start at 1, and the search runs from the end so that a zero entry between used
  // ones still counts. With 5 entries of which 2, 4 and 5 are zero the result is 3; with all of
  // them zero it is 0.
  for (std::int32_t n = index.MsgCount(); n >= 1; --n) {
    index.Get(n, entry);
    if (!(entry == store::IndexEntry{0, 0, 0, 0, 0, 0})) return n;
  }
  return 0;
}

RecognitionResult RecognisePacket(IntakeEnv& env, bool /*resumed*/, const QwkReplySplitter& split) {
  IntakeSession& s = env.session;
  const fs::path work = WorkDir(s);
  RecognitionResult result;
  const PacketFiles files = LookAtWorkDirectory(work);

  // 1. An information packet carries no mail to read.
  if (files.oppinfo) {
    ShowProblem(env, session::problem::kInformationPacket);
    LeaveRefusedPacket(env);
    result.outcome = Recognition::kNotOpened;
    return result;
  }

  // 2. A fresh description.
  store::Packet& packet = s.packet;
  // The reset precedes reading, since the parsers write straight into this description and values
  // of an earlier packet would otherwise show through.
  packet.Reset();
  store::PacketDescription& d = packet.description;
  // Stays true on each early return below and is worked out anew only after the import.
  s.message_base_missing = true;

  // 3. The keyword control file, when its CRC allows.
  std::uint8_t named_type = store::kPacketUnknown;
  if (files.pcontrol) {
    const auto bytes = ReadWholeFile(work, kPcontrolName);
    if (bytes && PcrcMatches(work, *bytes)) {
      const PcontrolResult read = ParsePcontrol(*bytes, d, TaggerOf(s));
      // An incomplete read leaves this false, so the importers go to the packet's other files and
      // RecognisedType ignores the named type.
      d.ControlFileRead = read.complete;
      named_type = d.PacketType;
      // total_areas only decides whether a table is built. Zero still builds one from the parsed
      // list, while a negative value skips it.
      if (read.complete && read.total_areas >= 0) {
        const int code = BuildTable(read.conferences, packet);
        if (code != 0) {
          ReportTableFailure(env, code);
          packet.Reset();
          LeaveRefusedPacket(env);
          result.outcome = Recognition::kNotOpened;
          return result;
        }
      }
    }
  }

  // 4. and 5. The family.
  d.PacketType = RecognisedType(files, d.ControlFileRead, named_type);
  // The work directory is not left here; that is up to the caller. With PCONTROL.DAT present an
  // unknown type does not stop the opening: neither importer runs and the packet opens without
  // mail.
  if (d.PacketType == store::kPacketUnknown && !files.pcontrol) {
    packet.Reset();
    result.outcome = Recognition::kNoControlFile;
    return result;
  }
  // Replies follow the packet's own family unless the control file named a reply format, which is
  // kept.
  if (d.ReplyFormat == store::kPacketUnknown && d.PacketType != store::kPacketUnknown) {
    d.ReplyFormat = d.PacketType;
  }

  // 6. The conferences and messages.
  if (d.PacketType == store::kPacketOpp) {
    if (!ImportOpp(env, files)) {
      result.outcome = Recognition::kNotOpened;
      return result;
    }
  } else if (d.PacketType == store::kPacketQwk) {
    ImportQwk(env, split);
  }
  // Either lack is enough: an index without an open bundle has no texts to show, and a bundle
  // without entries has no messages to reach.
  s.message_base_missing = !packet.bundle.is_open() || packet.index.MsgCount() == 0;

  // 7. Conferences selected at the door first, then by number.
  if (!packet.conferences.Sort()) pf::TimedNotice(env.kit, kSorterOutOfMemoryText);

  // 8. and 9.
  WriteBbsInformation(s);
  // Logged only now because ImportOpp and ImportQwk can still change the description.
  Log(s, PacketLogLines(d));

  result.outcome = Recognition::kOpened;
  // Handed on for the password step, which the caller runs before FinishPacketOpening.
  result.stored_password = d.PasswordStored;
  return result;
}

bool FinishPacketOpening(IntakeSession& s) {
  const fs::path work = WorkDir(s);
  store::PacketDescription& d = s.packet.description;
  // Counted from the files on disk, so replies brought back with an old reply archive are
  // included.
  d.ReplyCounter = static_cast<std::int32_t>(pf::FindFiles(work, "!*.*").size());
  d.IsSysop = platform::EqualNoCase(d.UserName, d.SysopName);
  d.HasServices = Exists(work, kServicesName);
  return Exists(work, kTickerTapeName);
}

void ReleasePacket(IntakeSession& s) {
  // Resetting the packet and setting the flag belong together, so that nothing takes the emptied
  // packet for one with mail.
  s.packet.Reset();
  s.message_base_missing = true;
}

void CloseMessageBase(IntakeSession& s) {
  store::MessageBundle& bundle = s.packet.bundle;
  // Calling this again after the bundle is closed does nothing.
  if (!bundle.is_open()) return;
  const store::BundleResult closed = bundle.Close();
  if (!closed.ok()) s.log.Write(closed.text);
}

bool SaveMessageIndex(const IntakeSession& s) {
  const store::MessageIndex& index = s.packet.index;
  // An empty index is never written, so a MAIL.FDX already in the work directory is not replaced
  // by an empty one. The caller cannot tell this false from a failed write.
  if (!index.exists() || index.MsgCount() == 0) return false;
  return store::SaveMailFdx(index, WorkDir(s)) == 0;
}

std::string SplitErrorText(int result) {
  if (result == -1 || result == -2) return "Error " + std::to_string(result);
  return "UnErr";
}

std::vector<std::string> HostInformationLines(const IntakeSession& s) {
  const store::PacketDescription& d = s.packet.description;
  std::vector<std::string> lines;
  lines.push_back("HOST Name      : " +
                  d.BbsName.substr(0, std::min<std::size_t>(d.BbsName.size(), 50)));
  if (d.InNetwork()) {
    lines.push_back("FidoNetAddress : " + std::to_string(d.Address.zone) + ":" +
                    std::to_string(d.Address.net) + "/" + std::to_string(d.Address.node) +
                    " NetMail Area : " + std::to_string(d.NetmailConference));
  } else {
    lines.push_back("FidoNetAddress : NOT A MEMBER OF FIDONET");
  }
  // A QWK packet names its BBS software only in DOOR.ID's SYSTEM line.
  std::string model =
      d.BbsSoftwareCode.empty() ? d.BbsVersion : d.BbsSoftwareCode + " " + d.BbsVersion;
  // The ID is the last resort, used when neither software code nor version is known; the
  // placeholder "UNKNOWN" is not shown, and the line then stays blank.
  if (model.empty() && d.BbsId != "UNKNOWN") model = d.BbsId;
  lines.push_back("BBS Model      : " + model);
  lines.push_back(
      "Mail Door      : " + (d.DoorId.empty() ? std::string(store::kDefaultDoorId) : d.DoorId) +
      " " + d.DoorVersion);
  lines.push_back("Packet ID      : " + d.PacketId);
  lines.push_back("Sysop Name     : " + d.SysopName);
  lines.push_back("Login Name     : " + d.UserName);
  lines.push_back("Alias Name     : " + d.Alias);
  bool taglines = false;
  const store::ConferenceTable& table = s.packet.conferences;
  // One conference with the tagline flag is enough for YES, so the loop stops at the first.
  for (std::int32_t i = 0; i < table.ConfCount() && !taglines; ++i) {
    taglines = (table.at(i).PF & store::pfTaglines) != 0;
  }
  lines.push_back(std::string("Taglines       : ") + (taglines ? "YES" : "NO "));
  lines.push_back("Inbox Path     : " + s.inbound_dir);
  lines.push_back("Outbox Path    : " + s.outbound_dir);
  lines.push_back("Work Path      : " + s.work_dir);
  lines.push_back("Packet Name    : " + s.packet_file);
  const SessionRecord commands = SessionRecordOf(s);
  lines.push_back("Expand Cmd     : " + commands.extract_command);
  lines.push_back("Compress Cmd   : " + commands.compress_command);
  lines.push_back("Delete Cmd     : " + commands.delete_command);
  return lines;
}

void ShowHostInformation(IntakeEnv& env) {
  IntakeSession& s = env.session;
  const std::vector<std::string> lines = HostInformationLines(s);
  const int rows = env.kit.screen().Rows();
  // Centres a window of 22 rows: 25 screen rows give top 2 and bottom 23, 50 give 15 and 36. On
  // fewer than 22 rows the top is held at 1.
  const int top = std::max(1, (rows - 22) / 2 + 1);
  std::function<void(std::string_view)> speak;
  // Without speech the function stays empty. It holds env by reference, so it must not be kept
  // beyond this call.
  if (s.speech) speak = [&env](std::string_view text) { env.reports.Speak(std::string(text)); };
  store::ShowInformationWindow(env.kit, pf::ScreenRect::FromCorners(3, top, 78, top + 21),
                               s.Text(session::text::kHostInfoTitle), lines,
                               s.colours.Get(config::kEntryScreenColours), speak, env.help);
}

int SavePacketStatistics(const IntakeSession& s) {
  if (!s.config.Get(config::kKeepBbsInformation) || s.bif_file.empty()) return 0;
  // Counted afresh from the index, so this has to run while the packet is still loaded; after
  // ReleasePacket there would be nothing to count.
  const store::IndexStatistics stats = store::CountStatistics(s.packet.index);
  ReadingStatistics reading;
  reading.total = stats.total;
  reading.read = stats.read;
  reading.personal = stats.personal;
  reading.personal_read = stats.personal_read;
  reading.last_conference = s.packet.LastConference;
  reading.last_message = s.packet.LastMessage;
  return SaveReadingStatistics(fs::path(s.packet_dir) / s.bif_file, reading);
}

}  // namespace poread::intake
