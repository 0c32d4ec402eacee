/*
 * Builds the header block of a message and writes it, followed by the text lines, to a file
 * descriptor. HeadingOf, or StoredReplyHeading when a packet may be missing, collects the values
 * into a MessageHeading; HeadingLines lays them out as text; WriteMessage passes those lines and
 * the body to TextOutput::Write one at a time. Nothing is kept between calls, and the descriptor
 * is neither opened nor closed here, so both stay with the caller.
 */
#include "output/print/message_writer.h"

#include <unistd.h>

#include <cerrno>

#include "platform/os/dos_time.h"
#include "platform/text/text.h"

namespace poread::output {
namespace {

namespace pf = platform;

// Date style of the reader's header.
constexpr int kReaderDateStyle = 2;
// Each label before a padded value is 9 characters long, so padding to 37 makes "HOST: " and "MSG:
// " both start after 46 characters.
constexpr std::size_t kLabelledWidth = 37;

// The empty test has to come first, because front() on an empty string is undefined.
bool IsKludge(const std::string& line) {
  return !line.empty() && line.front() == '\x01';
}

std::string Address(std::uint16_t zone, std::uint16_t net, std::uint16_t node) {
  store::NetAddress a;
  a.zone = zone;
  a.net = net;
  a.node = node;
  return store::FormatNetAddress(a);
}

}  // namespace

// With a blank echo tag, the title "Main (General) East" gives "General", and "Main (General"
// without a closing parenthesis gives "General" too.
std::string ForumName(const store::ConferenceTable& table, std::int32_t number) {
  const std::optional<std::int32_t> at = table.Find(number);
  if (!at) return std::string(store::kUnknownConferenceName);
  const store::ConferenceRec& rec = table.at(*at);
  std::string name;
  if (!pf::TrimBlanks(rec.EchoTag).empty()) {
    name = std::string(pf::TrimBlanks(rec.EchoTag));
  } else if (const std::size_t open = rec.Title.find('('); open != std::string::npos) {
    // The search starts behind the "(", so a ")" earlier in the title cannot end the name. If "("
    // is the last character, substr starts at size(), which is allowed and yields an empty name.
    const std::size_t close = rec.Title.find(')', open + 1);
    const std::size_t end = close == std::string::npos ? rec.Title.size() : close;
    name =
        std::string(pf::TrimBlanks(std::string_view(rec.Title).substr(open + 1, end - open - 1)));
  }
  // Reached with an empty name when the title has no "(" or has nothing but blanks inside it, as
  // in "Main ()"; the whole title is used then.
  if (name.empty()) name = rec.Title;
  return pf::Cut(name, kForumNameWidth);
}

MessageHeading HeadingOf(const store::Packet& packet, std::int16_t conference, std::uint32_t number,
                         const store::MsgHeader& header) {
  MessageHeading h;
  h.forum = ForumName(packet.conferences, conference);
  h.host = packet.description.BbsId;
  h.date = pf::DateText(header.DateWritten, kReaderDateStyle);
  h.number = number;
  h.private_mail = (header.Attribute & store::atPrivate) != 0;
  h.from = header.From;
  h.to = header.To;
  h.subject = header.Subject;
  // Netmail is a property of the conference, not of the single message, so the header's address
  // fields are read for netmail areas alone.
  const bool netmail = (packet.conferences.PacketAttrOf(conference) & store::paNetmailArea) != 0;
  const std::uint8_t type = packet.description.PacketType;
  if (netmail && type != store::kPacketQwk) {
    h.from += ", " + Address(header.OrigZone, header.OrigNet, header.OrigNode);
  }
  if (netmail && type == store::kPacketOpp) {
    h.to += ", " + Address(header.DestZone, header.DestNet, header.DestNode);
  }
  return h;
}

// Without a packet the host and date stay empty and private_mail stays false. HeadingLines still
// returns six lines then, with nothing after those labels.
MessageHeading StoredReplyHeading(const store::Packet* packet, std::int16_t conference,
                                  std::uint32_t number, const store::MsgHeader& header) {
  if (packet != nullptr) return HeadingOf(*packet, conference, number, header);
  MessageHeading heading;
  heading.forum = std::string(store::kUnknownConferenceName);
  heading.number = number;
  heading.from = header.From;
  heading.to = header.To;
  heading.subject = header.Subject;
  return heading;
}

std::vector<std::string> HeadingLines(const MessageHeading& h) {
  return {
      "FORUM:   " + pf::PadRight(h.forum, kLabelledWidth) + "HOST: " + h.host,
      "DATE:    " + pf::PadRight(h.date, kLabelledWidth) + "MSG:  " + std::to_string(h.number) +
          (h.private_mail ? " PVT" : ""),
      "FROM:    " + h.from,
      "TO:      " + h.to,
      "SUBJECT: " + h.subject,
      "",
  };
}

std::vector<std::string> LineTexts(const std::vector<store::MessageLine>& lines) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const store::MessageLine& line : lines) texts.push_back(line.text);
  return texts;
}

// A write may take fewer bytes than asked, so the loop goes on from where it stopped: if 60 of 100
// bytes are taken, the next call offers 40 from offset 60. Empty input returns 0 without a system
// call.
int TextOutput::Write(std::string_view bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal that arrives before anything was written is no failure; the same bytes are offered
    // again.
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 sets no errno and would repeat forever, so it is reported as a full device.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

WriteResult WriteMessage(const TextOutput& out, const std::vector<std::string>& lines,
                         const MessageHeading* heading,
                         const std::function<bool()>& escape_pressed) {
  WriteResult result;
  // Stores the outcome in the shared result, so a failed line can return it at once with the errno
  // already set.
  auto put = [&out, &result](const std::string& line) {
    result.error = out.Write(line + std::string(kLineEnd));
    result.ok = result.error == 0;
    return result.ok;
  };
  if (heading != nullptr) {
    for (const std::string& line : HeadingLines(*heading)) {
      if (!put(line)) return result;
    }
  }
  for (const std::string& line : lines) {
    // Skipped lines also bypass the Escape question below, which is asked after written body lines
    // and not within the header block.
    if (IsKludge(line)) continue;
    if (!put(line)) return result;
    if (escape_pressed && escape_pressed()) {
      // An Escape leaves error at 0 with ok false, so callers must look at escaped before treating
      // the result as a write failure. This holds even if the key came after the last line.
      result.ok = false;
      result.escaped = true;
      return result;
    }
  }
  return result;
}

std::string WriteErrorText(int error) {
  return "ERROR: " + std::to_string(error) + " writing to Device";
}

}  // namespace poread::output
