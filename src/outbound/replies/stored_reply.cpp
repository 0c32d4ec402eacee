/*
 * Turns the user's edited text into finished message files in the work directory. StoreReply first
 * settles what the target conference and packet permit, then splits the text into carbon copies
 * and body lines, and completes the body once with signature, tagline and tear line. That one body
 * is shared by the main message and its copies; addresses, binary header and control lines are
 * built anew for each file. The main message is written first, then the copies one by one, and the
 * reply counter is recounted from the directory at the end. A message addressed to the
 * configuration name leaves this path early and is appended to a separate file.
 */
#include "outbound/replies/stored_reply.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "intake/archives/file_copy.h"
#include "intake/opp/packet_control.h"
#include "outbound/macros/text_macros.h"
#include "outbound/replies/reply_files.h"
#include "outbound/replies/reply_rules.h"
#include "outbound/signatures/signatures.h"
#include "platform/data/crc.h"
#include "platform/kit/notice.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/problem_ids.h"
#include "session/services/text_ids.h"
#include "store/messages/conf_ext.h"
#include "store/messages/message_header.h"
#include "store/reader/quoting.h"

namespace poread::outbound {
namespace {

namespace pf = platform;
namespace text_id = session::text;

constexpr std::uint16_t kAttrLocal = 0x0100;
constexpr std::uint16_t kAttrKillSent = 0x0080;
constexpr std::uint16_t kAttrHold = 0x0200;
constexpr std::string_view kOfflineConfigName = "OFFLINE.CFG";
// Must stay in upper case, since it is compared with upper-cased header fields.
constexpr std::string_view kPondraConfig = "PONDRA CONFIG";
constexpr int kNoticeSeconds = 10;

// A view without a copy: the string must outlive its use. A temporary passed inside a call lasts
// until that call has returned.
std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// An unreadable file gives nothing, while an empty file gives an empty string; StoreReply treats
// just the first as a missing text.
std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      intake::ReadWholeFile(file.parent_path(), file.filename().string());
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// The lines of a text: LF or CR LF ends, a Ctrl-Z ends the text, no empty line after a
// final line end.
std::vector<std::string> SplitLines(std::string_view text) {
  if (const std::size_t eof = text.find('\x1A'); eof != std::string_view::npos) {
    text = text.substr(0, eof);
  }
  std::vector<std::string> lines;
  while (!text.empty()) {
    // Without a further LF, find returns npos and min turns that into the rest of the text, so an
    // unfinished last line is kept.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // The min keeps remove_prefix within the view when the last line has no LF. "a\r\n\r\nb" gives
    // "a", "" and "b".
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// What the target conference and the packet decide about the message.
struct Mode {
  bool internet = false;
  // Gates the control lines outside Internet conferences, whose INETDEST and INETORIG lines do not
  // depend on it.
  bool kludges = true;
  bool netmail = false;
  bool own_format_tear = false;
  // The conference's flags, handed on to the choice of tagline.
  std::uint8_t pf = 0;
  std::string ext;  // the stored name's extension, without the dot
};

// The conference is taken from the file name's extension, not from the header, so the name must be
// right before anything is stored. If the extension names no conference, or the packet does not
// have it, the record stays as constructed and its flags decide.
Mode ModeOf(const OutboundContext& ctx, const std::string& file_name) {
  Mode m;
  const store::PacketDescription& d = ctx.packet.description;
  const std::optional<std::int16_t> conference = ConferenceOfName(file_name, d.WideConfNumbers);
  store::ConferenceRec rec;
  if (conference) {
    if (const std::optional<std::int32_t> at = ctx.packet.conferences.Find(*conference)) {
      rec = ctx.packet.conferences.at(*at);
    }
  }
  m.pf = rec.PF;
  m.internet = (rec.PF & store::pfInternet) != 0;
  m.netmail = (rec.PacketAttr & store::paNetmailArea) != 0;
  const bool qwk_off =
      d.ReplyFormat == store::kPacketQwk && !ctx.config.Get(config::kSupportQwkKludgeLines);
  const bool type4_off = d.ReplyFormat == 4 && ctx.config.Get(config::kType4KludgeLines) == 0;
  // Any one of three things turns the lines off: the conference's own flag, a QWK reply format
  // without its setting, or format 4 without its setting.
  m.kludges = (rec.PF & store::pfNoKludges) == 0 && !qwk_off && !type4_off;
  m.own_format_tear = d.ReplyFormat == store::kPacketOpp || d.ReplyFormat == 4;
  const std::string ext = pf::SplitPath(file_name).ext;
  // Carbon copies reuse this extension and so land in the same conference as the main message.
  m.ext = ext.empty() ? std::string() : ext.substr(1);
  return m;
}

// One carbon-copy line as it was kept.
struct CarbonCopy {
  std::string line;     // as typed (with "@" + the nodelist's address added)
  std::string name;     // between "CC:"/"BC:" and "@", trimmed
  std::string address;  // after "@", trimmed; empty when none
  bool blind = false;
};

bool IsCarbonCopyLine(std::string_view line) {
  return platform::StartsWithNoCase(line, "CC:") || platform::StartsWithNoCase(line, "BC:");
}

// The pre-pass over the user's text: carbon copies out, the end marker out, long lines
// split once, tabs expanded.
struct Prepared {
  std::vector<std::string> lines;
  std::vector<CarbonCopy> copies;
};

// Each tab becomes a fixed number of blanks, regardless of its column: with width 4, "a\tb" has
// four blanks between the letters. A width of 0 or less leaves tabs alone.
std::string ExpandTabs(std::string_view line, int width) {
  if (width <= 0) return std::string(line);
  std::string out;
  for (const char c : line) {
    if (c == '\t') {
      out.append(static_cast<std::size_t>(width), ' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Carbon-copy lines are recognised just in an unbroken block at the top. The first other line,
// even an empty one, ends the block, and a later "CC:" is ordinary text. For a held message the
// block never opens, so such lines stay in the body and no copies are made.
Prepared Prepare(OutboundContext& ctx, const std::vector<std::string>& input, bool held,
                 const Mode& mode, int wrap_width) {
  Prepared out;
  const std::string end_marker = store::EndMarkerOr(ctx.Text(text_id::kEndOfMessageMarker));
  const int tabs = ctx.config.Get(config::kExternalEditorTabsExpansion);
  bool in_copies = !held;
  auto write = [&](std::string_view line) { out.lines.push_back(ExpandTabs(line, tabs)); };
  for (const std::string& line : input) {
    if (in_copies) {
      if (!line.empty() && IsCarbonCopyLine(line)) {
        CarbonCopy cc;
        cc.line = line;
        cc.blind = platform::StartsWithNoCase(line, "BC:");
        // Both "CC:" and "BC:" are three characters long. Without an "@", the whole rest is the
        // name and the address stays empty.
        const std::string_view rest = std::string_view(line).substr(3);
        const std::size_t at = rest.find('@');
        cc.name = std::string(platform::TrimControlsAndBlanks(rest.substr(0, at)));
        if (at != std::string_view::npos)
          cc.address = std::string(platform::TrimControlsAndBlanks(rest.substr(at + 1)));
        // Netmail cannot be delivered to a bare name, so the address is looked up. If the lookup
        // is absent or finds nothing, the user gets a notice, the copy is dropped and its line
        // does not reach the body either; the lines after it are still read as copies.
        if (mode.netmail && cc.address.empty()) {
          std::optional<std::string> found;
          if (ctx.services.find_node) found = ctx.services.find_node(cc.name);
          if (!found || found->empty()) {
            pf::TimedNotice(ctx.kit(), cc.name + ctx.Text(text_id::kCarbonCopyNotFound),
                            kNoticeSeconds);
            continue;
          }
          cc.address = *found;
          // The kept line is shown in the main message, so it gets the found address as well.
          cc.line += "@" + *found;
        }
        out.copies.push_back(std::move(cc));
        continue;
      }
      in_copies = false;
    }
    // The whole line has to equal the marker; text that just contains it is kept.
    if (line == end_marker) continue;
    // Cutting inside an escape sequence or an "@" sequence would break it, so lines holding either
    // character are left whole.
    const bool splittable =
        line.find('\x1B') == std::string::npos && line.find('@') == std::string::npos;
    if (wrap_width > 0 && splittable && line.size() > static_cast<std::size_t>(wrap_width)) {
      // Trailing blanks are removed first, so a line that is too long just because of them is not
      // split.
      const std::string_view trimmed = platform::TrimBlanksRight(line);
      if (trimmed.size() > static_cast<std::size_t>(wrap_width)) {
        const std::size_t width = static_cast<std::size_t>(wrap_width);
        const std::size_t blank = trimmed.substr(0, width).rfind(' ');
        // The cut falls after the last blank within the width, or at the width when there is none.
        // With width 10, "hello brave world" has its blank at 5 and becomes "hello " and "brave
        // world"; the second part is not split again although it has 11 characters.
        const std::size_t cut = blank == std::string_view::npos ? width : blank + 1;
        write(trimmed.substr(0, cut));
        write(trimmed.substr(cut));
        continue;
      }
      write(trimmed);
      continue;
    }
    // Tabs are expanded on writing, after the length test, so a tab counts as one character
    // towards the wrap width.
    write(line);
  }
  return out;
}

// The addresses a stored message carries.
struct Addresses {
  ParsedAddress origin;  // as used: the AKA when one applies
  // Kept apart because origin may be replaced by an AKA in the destination's zone. Comparing that
  // with the destination would hide that the message crosses zones, and INTL would not be written.
  std::int16_t typed_origin_zone = 0;
  ParsedAddress destination;  // the real destination
};

// Works on the header's origin and the destination passed in, so it serves the main message and
// each copy alike.
Addresses AddressesOf(const OutboundContext& ctx, const OutboundHeader& h,
                      const ParsedAddress& dest) {
  Addresses a;
  a.origin = ParsedAddress{h.OrigZone, h.OrigNet, h.OrigNode, h.OrigPoint, h.OrigDomain};
  a.typed_origin_zone = h.OrigZone;
  a.destination = dest;
  // A destination zone of 0 means none is known, and the origin stays as typed. Otherwise the
  // first AKA in the list with the destination's zone wins: typed origin zone 2, destination zone
  // 1 and an AKA 1:105/7 make 1:105/7 the origin.
  if (dest.zone != 0 && dest.zone != h.OrigZone) {
    for (const store::NetAddress& aka : ctx.packet.description.AltAddresses) {
      if (static_cast<std::int16_t>(aka.zone) == dest.zone) {
        a.origin = ParsedAddress{
            static_cast<std::int16_t>(aka.zone), static_cast<std::int16_t>(aka.net),
            static_cast<std::int16_t>(aka.node), static_cast<std::int16_t>(aka.point), aka.domain};
        break;
      }
    }
  }
  return a;
}

// Point and domain are left out on purpose; a destination point travels in the TOPT line instead.
std::string ZoneNetNode(const ParsedAddress& a) {
  return FormatAddress(a.zone, a.net, a.node, 0, {});
}

// The control lines are built afterwards from this result, because the MSGID serial covers the
// names, subject and date stored here.
store::MsgHeader StoredHeaderOf(const OutboundContext& ctx, const OutboundHeader& h,
                                const std::string& to, const Addresses& a, const Mode& mode,
                                const ReplyRules& rules, const std::string& date_text,
                                std::uint32_t packed_now, std::uint16_t extra_attr) {
  store::MsgHeader s;
  s.From = h.FromName;
  s.To = to;
  s.Subject = h.Subject;
  s.DateText = date_text;
  const bool zones = mode.netmail && rules.uses_zones;
  s.DestZone = zones ? static_cast<std::uint16_t>(a.destination.zone) : 0;
  s.DestNet = static_cast<std::uint16_t>(a.destination.net);
  s.DestNode = static_cast<std::uint16_t>(a.destination.node);
  s.OrigZone = zones ? static_cast<std::uint16_t>(a.origin.zone) : 0;
  s.OrigNet = static_cast<std::uint16_t>(a.origin.net);
  s.OrigNode = static_cast<std::uint16_t>(a.origin.node);
  // Replaces the destination set above, so it has to come after it. From zone 2 to 1:105/42, with
  // packet zone 2, zones in use and no AKA in zone 1, the header gets zone 2, net 2, node 1. The
  // real address survives in the INTL line, which reads it from the Addresses.
  if (h.ZoneGate && mode.netmail) {
    s.DestZone = rules.uses_zones ? ctx.packet.description.Address.zone : 0;
    s.DestNet = static_cast<std::uint16_t>(a.origin.zone);
    s.DestNode = static_cast<std::uint16_t>(a.destination.zone);
  }
  s.DateWritten = packed_now;
  s.DateArrived = packed_now;
  s.ReplyTo = h.ReplyToNumber;
  // Direct, Immediate and KillFileSent have no bit here; they travel in the FLAGS line. A file
  // request is given in both places.
  std::uint16_t attr = kAttrLocal | extra_attr;
  if (h.Private) attr |= store::atPrivate;
  if (h.Crash) attr |= store::atCrash;
  if (h.FileAttach) attr |= store::atFileAttached;
  if (h.KillSent) attr |= kAttrKillSent;
  if (h.Hold) attr |= kAttrHold;
  if (h.FileRequest) attr |= store::atFileRequest;
  s.Attribute = attr;
  return s;
}

// The control lines, each with its byte 1 and CR LF. A carbon copy gets INTL, PID, TOPT
// and FLAGS only.
std::string ControlLines(const OutboundContext& ctx, const OutboundHeader& h,
                         const std::string& dest_text, const Addresses& a, const Mode& mode,
                         const ReplyRules& rules, const store::MsgHeader& stored,
                         std::string_view reply_id, bool copy) {
  std::string out;
  auto line = [&out](const std::string& text) { out += "\x01" + text + "\r\n"; };
  // This comes before the kludges test, so an Internet conference gets its address lines whatever
  // that says, and none of the lines below. A carbon copy gets no control line here at all.
  if (mode.internet) {
    if (!copy && !dest_text.empty()) line("INETDEST " + dest_text);
    if (!copy && !h.OrigAddress.empty()) line("INETORIG " + h.OrigAddress);
    return out;
  }
  if (!mode.kludges) return out;
  // The typed zone is compared, not the one in a.origin, which may already be the AKA's. The
  // second test lets the door demand INTL even within one zone.
  if (mode.netmail &&
      (a.destination.zone != a.typed_origin_zone || (rules.netmail_flags & nfAlwaysIntl) != 0)) {
    line("INTL " + ZoneNetNode(a.destination) + " " + ZoneNetNode(a.origin));
  }
  if (mode.netmail || rules.conference_kludges) {
    line("PID: " + rules.pid);
    if (!copy && ctx.config.Get(config::kNoMsgIdKludges) == 0) {
      line("MSGID: " + ZoneNetNode(a.origin) + " " +
           MsgIdSerial(stored.From, stored.To, stored.Subject, stored.DateText));
      // REPLY depends on MSGID: when the setting turns MSGID off, the link to the answered message
      // is left out too.
      if (!reply_id.empty()) line("REPLY: " + std::string(reply_id));
    }
  }
  if (mode.netmail && a.destination.point != 0) line("TOPT " + std::to_string(a.destination.point));
  if (mode.netmail) {
    std::string flags;
    if (h.FileRequest) flags += " FRQ";
    if (h.Direct) flags += " DIR";
    // Hold and immediate contradict each other, and hold wins.
    if (h.Immediate && !h.Hold) flags += " IMM";
    if (h.KillFileSent) flags += " KFS";
    if (!flags.empty()) line("FLAGS" + flags);
  }
  return out;
}

std::string TearLine(const OutboundContext& ctx, const Mode& mode) {
  if (mode.own_format_tear) return std::string("--- Via ") + kProductName + "\r\n";
  std::string out;
  // The dashes and the marker are separate settings, so the product line appears whether or not a
  // "---" line stands above it.
  if (ctx.config.Get(config::kTearLineDashes) != 0) out += "---\r\n";
  out += ctx.config.Get(config::kTearLineBlockMarker) != 0 ? " \xFE " : " * ";
  return out + kProductName + "\r\n";
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// The encoded header has a fixed size, so the text begins at the same offset in every stored
// message. The closing NUL is part of the string's size and does reach the file.
std::string FileBytes(const store::MsgHeader& header, const std::string& text) {
  const std::array<std::uint8_t, store::kStoredHeaderSize> raw = store::EncodeStoredHeader(header);
  std::string out(reinterpret_cast<const char*>(raw.data()), raw.size());
  out += text;
  out.push_back('\0');
  return out;
}

// The outcome is passed on with its files list intact, so the caller can still see which messages
// were stored before the failure.
StoreOutcome WriteFailed(OutboundContext& ctx, StoreOutcome outcome, int err) {
  outcome.status = StoreStatus::kWriteFailed;
  outcome.error = err;
  if (ctx.services.problem) {
    ctx.services.problem(session::problem::kStoredMessageWriteFailed, std::to_string(err), {});
  }
  return outcome;
}

// Appends the text to the configuration file beside the text file. No stored message is made, so
// the reply counter does not change.
StoreOutcome OfflineConfiguration(OutboundContext& ctx, const StoreRequest& request,
                                  const std::string& text) {
  StoreOutcome outcome;
  if (!ctx.packet.description.OfflineConfigAllowed) {
    pf::TimedNotice(ctx.kit(), ctx.Text(text_id::kOfflineConfigRefused), kNoticeSeconds);
    outcome.status = StoreStatus::kOfflineConfigRefused;
    return outcome;
  }
  const std::filesystem::path dir = request.text_file.parent_path().empty()
                                        ? std::filesystem::path(".")
                                        : request.text_file.parent_path();
  // An existing file is reused under its own spelling; otherwise a file system that respects case
  // could end up with two.
  const std::filesystem::path file =
      pf::FindNoCase(dir, kOfflineConfigName).value_or(dir / kOfflineConfigName);
  std::string contents = ReadWhole(file).value_or(std::string());
  // Ends an unfinished last line, so that the first new line is not glued to it.
  if (!contents.empty() && contents.back() != '\n') contents += "\r\n";
  contents += Joined(SplitLines(text));
  if (const int err = intake::WriteFileSafely(file.string(), Bytes(contents))) {
    return WriteFailed(ctx, outcome, err);
  }
  pf::TimedNotice(ctx.kit(), ctx.Text(text_id::kOfflineConfigStored), kNoticeSeconds);
  outcome.status = StoreStatus::kOfflineConfig;
  outcome.files.push_back(file.filename().string());
  return outcome;
}

}  // namespace

// Fills in the settings alone; the caller still has to supply the text file, the file name and the
// header.
StoreRequest StoreRequestFromSettings(const config::ConfigRecord& config) {
  StoreRequest r;
  const int width = config.Get(config::kViewMessageWidth);
  r.wrap_width = width == 0 ? 80 : width;
  r.signature_source = config.Get(config::kSignatureOrFileName);
  r.tagline_source = config.Get(config::kTagLineOrFileName);
  return r;
}

// The result is 19 characters, which with the NUL fills the header's 20-byte date field: 5 March
// 1996, 7:08:09 gives "05 Mar 96  07:08:09". The remainders keep every number at two digits.
std::string StoredDateText(const platform::DateTime& when) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d %s %02d  %02d:%02d:%02d", when.day % 100,
                std::string(store::MonthName(when.month).substr(0, 3)).c_str(), when.year % 100,
                when.hour % 100, when.minute % 100, when.second % 100);
  return buf;
}

// The four parts are joined without separators, and nothing else enters the sum, so the same
// header values give the same serial.
std::string MsgIdSerial(std::string_view from, std::string_view to, std::string_view subject,
                        std::string_view date_text) {
  const std::string all =
      std::string(from) + std::string(to) + std::string(subject) + std::string(date_text);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(platform::Crc32Register(all)));
  return buf;
}

StoreOutcome StoreReply(OutboundContext& ctx, const StoreRequest& request) {
  // The name is joined to the work directory below and must not carry a path of its own.
  assert(request.file_name.find('/') == std::string::npos);
  StoreOutcome outcome;
  const Mode mode = ModeOf(ctx, request.file_name);
  const ReplyRules rules = ReplyRulesOf(ctx.packet.description);
  // Either the flag or a "$" name makes the message held.
  const bool held = request.held || IsHeldName(request.file_name);

  OutboundHeader h = request.header;
  // Trimming comes before the macros, the configuration test and the header, so that all of them
  // see the same names.
  h.ToName = std::string(platform::TrimControlsAndBlanks(h.ToName));
  h.FromName = std::string(platform::TrimControlsAndBlanks(h.FromName));
  h.Subject = std::string(platform::TrimControlsAndBlanks(h.Subject));

  MacroContext macros;
  macros.MsgDate = request.macro_date;
  macros.FromName = h.FromName;
  macros.ToName = h.ToName;
  // Author and recipient belong to the message being answered, while FromName and ToName above
  // belong to the one being written.
  macros.AuthorName = request.answered_author;
  macros.RecipientName = request.answered_recipient;
  macros.UserName = ctx.packet.description.UserName;
  macros.Alias = ctx.packet.description.Alias;
  macros.SysopName = ctx.packet.description.SysopName;

  const std::optional<std::string> text = ReadWhole(request.text_file);
  if (!text) {
    pf::TimedNotice(ctx.kit(), ctx.Text(text_id::kMessageFileMissing), kNoticeSeconds);
    outcome.status = StoreStatus::kTextMissing;
    return outcome;
  }
  // Both fields must match, ignoring case. The test stands before Prepare, so the configuration
  // text gets no wrapping, signature or tear line.
  if (platform::Upper(h.ToName) == kPondraConfig && platform::Upper(h.Subject) == kPondraConfig) {
    return OfflineConfiguration(ctx, request, *text);
  }

  Prepared prepared = Prepare(ctx, SplitLines(*text), held, mode, request.wrap_width);
  std::string body = Joined(prepared.lines);
  if (!held) {
    const SignatureText signature = ChooseSignature(ctx, request.signature_source, macros);
    body += signature.block;
    if (const std::optional<std::string> tagline =
            ChooseTagline(ctx, request.tagline_source, mode.pf, macros)) {
      // A tagline without a signature gets an empty line to set it off from the user's text.
      if (!signature.has_signature) body += "\r\n";
      body += TaglineLine(*tagline, macros, ctx.Now()) + "\r\n";
    }
  }
  body += TearLine(ctx, mode);

  // Taken once for the stored headers, so the main message and its copies carry the same time in
  // both the text and the packed form.
  const platform::DateTime now = ctx.Now();
  const std::string date_text = StoredDateText(now);
  const std::uint32_t packed_now = platform::PackDosDateTime(now);
  const std::int16_t zone = static_cast<std::int16_t>(ctx.packet.description.Address.zone);
  const std::int16_t net = static_cast<std::int16_t>(ctx.packet.description.Address.net);
  const ParsedAddress main_dest{h.DestZone, h.DestNet, h.DestNode, h.DestPoint, h.DestDomain};
  const Addresses main_addresses = AddressesOf(ctx, h, main_dest);
  const std::string original_to =
      " * Original to: " + h.ToName + (mode.netmail ? "@" + h.DestAddress : std::string());

  // The main message.
  {
    const store::MsgHeader stored = StoredHeaderOf(ctx, h, h.ToName, main_addresses, mode, rules,
                                                   date_text, packed_now, request.extra_attr);
    std::string all = ControlLines(ctx, h, h.DestAddress, main_addresses, mode, rules, stored,
                                   request.reply_id, false);
    // Added outside ControlLines, so the answered id is kept even where the conference or the
    // settings suppress the other control lines.
    if (ctx.packet.description.Qwke && !request.answered_id.empty()) {
      all += "\x01" + std::string(kInReplyToLine) + request.answered_id + "\r\n";
    }
    bool visible_copies = false;
    for (const CarbonCopy& cc : prepared.copies) visible_copies = visible_copies || !cc.blind;
    // With blind copies alone, the main message shows no trace of them, not even the "Original to"
    // line.
    if (visible_copies) {
      all += original_to + "\r\n";
      for (const CarbonCopy& cc : prepared.copies) {
        if (!cc.blind) all += cc.line + "\r\n";
      }
    }
    all += body;
    const std::string path = (ctx.work_dir / request.file_name).string();
    // The main message goes first: if it fails, no carbon copy exists yet and the files list is
    // empty.
    if (const int err = intake::WriteFileSafely(path, Bytes(FileBytes(stored, all)))) {
      return WriteFailed(ctx, outcome, err);
    }
    outcome.files.push_back(request.file_name);
  }

  // The carbon copies.
  for (const CarbonCopy& cc : prepared.copies) {
    // The name is chosen inside the loop, after the previous copy has been written, so the scan
    // sees that file: with none present, two copies become "!C0000" and "!C0001".
    const std::string name = NextCarbonCopyName(ctx.work_dir, mode.ext);
    if (name.empty()) return WriteFailed(ctx, outcome, ENOSPC);
    OutboundHeader copy = h;
    copy.ToName = cc.name;
    // A copy without an address, possible outside netmail, keeps the main message's address.
    if (!cc.address.empty()) copy.DestAddress = cc.address;
    // Must run after DestAddress is replaced and before the address parts are read below, or the
    // copy would carry the main recipient's net and node. The packet's own zone and net are passed
    // along.
    ParseDestination(copy, zone, net);
    const ParsedAddress dest{copy.DestZone, copy.DestNet, copy.DestNode, copy.DestPoint,
                             copy.DestDomain};
    const Addresses addresses = AddressesOf(ctx, copy, dest);
    const store::MsgHeader stored = StoredHeaderOf(ctx, copy, cc.name, addresses, mode, rules,
                                                   date_text, packed_now, request.extra_attr);
    std::string all =
        ControlLines(ctx, copy, copy.DestAddress, addresses, mode, rules, stored, {}, true);
    all += original_to + "\r\n";
    for (const CarbonCopy& other : prepared.copies) {
      // The addresses are compared to recognise the copy being written. With A visible and B and C
      // blind, A's file lists A, B's lists A and B, and C's lists A and C, so no blind recipient
      // is shown to anyone else.
      if (other.blind && &other != &cc) continue;
      all += "cc: " + other.name + (other.address.empty() ? "" : "@" + other.address) + "\r\n";
    }
    all += body;
    const std::string path = (ctx.work_dir / name).string();
    if (const int err = intake::WriteFileSafely(path, Bytes(FileBytes(stored, all)))) {
      // The main message and any earlier copies are already in the directory, so the counter is
      // brought up to date before the failure is reported.
      ctx.packet.description.ReplyCounter = CountStoredReplies(ctx.work_dir);
      return WriteFailed(ctx, outcome, err);
    }
    outcome.files.push_back(name);
  }
  // Counting the files again, rather than adding to the old value, stays right when a reply
  // replaced an existing file of the same name or when the message was held.
  ctx.packet.description.ReplyCounter = CountStoredReplies(ctx.work_dir);
  return outcome;
}

}  // namespace poread::outbound
