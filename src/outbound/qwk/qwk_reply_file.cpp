/*
 * Turns stored reply files into one QWK reply file and back. ConvertRepliesToQwk makes blocks of
 * each stored reply with QwkReplyBlocks and adds the messages of an earlier reply file whose keys
 * are new; SplitBackReplies reads such a file with ReadQwkReplyFile and writes its messages
 * through StoredFileOfQwk. Both find duplicates by comparing QwkReplyKey with StoredReplyKey, so
 * the two must go on giving equal keys for equal messages. Line end, base36 and style should match
 * in both directions, since texts, names and keys depend on them. Between calls the only state is
 * the files in the work directory.
 */
#include "outbound/qwk/qwk_reply_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "intake/archives/file_copy.h"
#include "intake/opp/packet_control.h"
#include "outbound/replies/reply_files.h"
#include "outbound/replies/stored_reply.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "store/messages/conf_ext.h"
#include "store/messages/qwk_text_head.h"

namespace poread::outbound {
namespace {

namespace pf = platform;
using Block = std::array<std::uint8_t, store::kQwkBlockSize>;

// Set in the header of every stored reply that StoredFileOfQwk builds.
constexpr std::uint16_t kAttrLocal = 0x0100;
// Two blank bytes read as a 16-bit number. Conference 8224 has the same bytes; it then comes from
// the number field, which QwkReplyBlocks fills as well.
constexpr std::uint16_t kTwoBlanks = 0x2020;

// Writes no padding, so the caller fills the block with blanks first; longer text is cut to
// `width`. The caller also keeps `at` + `width` within the block.
void Put(Block& block, std::size_t at, std::size_t width, std::string_view text) {
  const std::size_t n = std::min(width, text.size());
  std::memcpy(block.data() + at, text.data(), n);
}

std::string Decimal(long value) {
  return std::to_string(value);
}

// The second remainder brings negative values into 0..99 too: 1994 gives "94", 2005 gives "05", -1
// gives "99".
std::string TwoDigits(int value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", ((value % 100) + 100) % 100);
  return buf;
}

std::optional<std::vector<std::uint8_t>> ReadBytes(const std::filesystem::path& file) {
  return intake::ReadWholeFile(file.parent_path(), file.filename().string());
}

// The text part of a stored file: from byte 190 up to its NUL.
std::span<const std::uint8_t> StoredText(std::span<const std::uint8_t> stored_file) {
  // A file that is all header has an empty text. Without a NUL the text runs to the end of the
  // file. The result points into the caller's bytes.
  if (stored_file.size() <= store::kStoredHeaderSize) return {};
  std::span<const std::uint8_t> text = stored_file.subspan(store::kStoredHeaderSize);
  const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
  return text.first(static_cast<std::size_t>(end - text.begin()));
}

// A header field as the block holds it: upper-cased unless the door takes mixed case.
std::string BlockField(std::string_view text, const QwkReplyStyle& style) {
  return style.mixed_case ? std::string(text) : platform::Upper(text);
}

// The QWKE text of a stored text: the lines carrying what the block cannot, then the text
// with its "In-Reply-To" control line taken out. Nothing is added when nothing needs it.
std::vector<std::uint8_t> QwkeText(const store::MsgHeader& stored,
                                   std::span<const std::uint8_t> stored_text,
                                   std::uint8_t line_end) {
  const std::string_view all(reinterpret_cast<const char*>(stored_text.data()), stored_text.size());
  std::string body;
  std::string reply_id;
  std::size_t at = 0;
  // Only the unbroken run of lines starting with byte 0x01 at the top counts as control lines. The
  // first other line ends the loop, so an "In-Reply-To" further down stays part of the message.
  while (at < all.size() && all[at] == '\x01') {
    const std::size_t nl = all.find('\n', at);
    // A control line without a line feed reaches to the end of the text.
    const std::size_t end = nl == std::string_view::npos ? all.size() : nl + 1;
    const std::string_view line = all.substr(at, end - at);
    if (line.substr(1).starts_with(kInReplyToLine)) {
      reply_id = platform::TrimControlsAndBlanks(line.substr(1 + kInReplyToLine.size()));
    } else {
      body.append(line);
    }
    at = end;
  }
  body.append(all.substr(at));

  std::string head;
  const char end_byte = static_cast<char>(line_end);
  auto field = [&head, end_byte](std::string_view key, const std::string& value) {
    // A value of exactly 25 characters fits the header block and needs no line; one of 26 gets a
    // line with the whole value.
    if (value.size() > kQwkFieldWidth) head += std::string(key) + value + end_byte;
  };
  field("To: ", stored.To);
  field("From: ", stored.From);
  field("Subject: ", stored.Subject);
  if (!reply_id.empty()) head += "@REPLY: " + reply_id + end_byte;
  // The empty line parts the head from the message, and is written only when there is a head.
  if (!head.empty()) head += end_byte;

  std::vector<std::uint8_t> out(head.begin(), head.end());
  // Only the body goes through QwkText; the head was built with `line_end` already in place.
  const std::vector<std::uint8_t> text =
      QwkText({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}, line_end);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// Cutting, upper-casing and trimming make a field compare equal however it was written: "Bob " and
// "BOB" both give "BOB".
std::string TrimmedField(std::string_view text) {
  return std::string(platform::TrimBlanksRight(
      platform::Upper(text.substr(0, std::min(text.size(), kQwkFieldWidth)))));
}

std::vector<std::string> StoredReplyNames(const std::filesystem::path& work_dir) {
  std::vector<std::string> names;
  for (const pf::DirEntry& e : pf::FindFiles(work_dir, "!*.*")) {
    // The pattern can match directories as well, and those are no replies.
    if ((e.attributes & pf::kAttrDirectory) == 0) names.push_back(e.name);
  }
  return names;
}

// The keys of the stored replies of the work directory (unreadable ones have none).
std::set<std::string> StoredKeys(const std::filesystem::path& work_dir, bool base36,
                                 std::uint8_t line_end, const QwkReplyStyle& style) {
  std::set<std::string> keys;
  for (const std::string& name : StoredReplyNames(work_dir)) {
    const std::optional<std::int16_t> conference = ConferenceOfName(name, base36);
    // A name without a conference is merely passed over here, while ConvertRepliesToQwk fails on
    // it: a missing key does not lose the stored file, but a reply left out of the conversion
    // would go unsent.
    if (!conference) continue;
    const std::optional<std::vector<std::uint8_t>> bytes = ReadBytes(work_dir / name);
    if (bytes && bytes->size() >= store::kStoredHeaderSize) {
      keys.insert(StoredReplyKey(*bytes, *conference, line_end, style));
    }
  }
  return keys;
}

std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::string QwkReplyFileName(std::string_view packet_id) {
  return std::string(packet_id) + ".MSG";
}

std::array<std::uint8_t, store::kQwkBlockSize> QwkReplyFirstBlock(std::string_view packet_id) {
  Block block;
  block.fill(' ');
  Put(block, 0, 8, packet_id);
  return block;
}

std::vector<std::uint8_t> QwkText(std::span<const std::uint8_t> stored_text,
                                  std::uint8_t line_end) {
  std::vector<std::uint8_t> out;
  out.reserve(stored_text.size());
  for (const std::uint8_t b : stored_text) {
    if (b == '\r') continue;
    // A stored CR LF pair becomes a single byte because its CR was dropped above: "Hi", CR, LF,
    // "Yo" gives 5 bytes with `line_end` in the middle. The output is never longer than the input.
    out.push_back(b == '\n' || b == 0x8D ? line_end : b);
  }
  return out;
}

std::vector<std::uint8_t> QwkReplyBlocks(std::span<const std::uint8_t> stored_file,
                                         std::int16_t conference,
                                         const platform::DateTime& packed_at, std::uint8_t line_end,
                                         const QwkReplyStyle& style) {
  if (stored_file.size() < store::kStoredHeaderSize) return {};
  const store::MsgHeader stored =
      store::DecodeStoredHeader(stored_file.first<store::kStoredHeaderSize>());
  const std::vector<std::uint8_t> text = style.qwke
                                             ? QwkeText(stored, StoredText(stored_file), line_end)
                                             : QwkText(StoredText(stored_file), line_end);
  // Rounds up to whole blocks: 0 bytes need 0, 128 need 1 and 200 need 2. The count in the header
  // is one more, for the header block itself.
  const std::size_t text_blocks = (text.size() + store::kQwkBlockSize - 1) / store::kQwkBlockSize;

  Block header;
  // The blanks set here remain as the password, as bytes 125 and 126, and as the padding of every
  // field written by Put.
  header.fill(' ');
  header[0] = (stored.Attribute & store::atPrivate) != 0 ? '*' : ' ';
  Put(header, 1, 7, Decimal(conference));
  Put(header, 8, 8,
      TwoDigits(packed_at.month) + "-" + TwoDigits(packed_at.day) + "-" +
          TwoDigits(packed_at.year));
  Put(header, 16, 5, TwoDigits(packed_at.hour) + ":" + TwoDigits(packed_at.minute));
  Put(header, 21, kQwkFieldWidth, BlockField(stored.To, style));
  Put(header, 46, kQwkFieldWidth, BlockField(stored.From, style));
  Put(header, 71, kQwkFieldWidth, BlockField(stored.Subject, style));
  Put(header, 108, 8, Decimal(stored.ReplyTo));
  Put(header, 116, 6, Decimal(static_cast<long>(text_blocks + 1)));
  header[122] = kQwkActiveFlag;
  // Going through an unsigned 16-bit value keeps the bit pattern of a negative number. Conference
  // 300 is 0x012C, stored as 0x2C, 0x01.
  header[123] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(conference) & 0xFF);
  header[124] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(conference) >> 8);
  header[127] = 0x00;

  std::vector<std::uint8_t> out(header.begin(), header.end());
  out.insert(out.end(), text.begin(), text.end());
  // Pads the last text block with blanks, so that the next message starts on a block boundary.
  out.resize(store::kQwkBlockSize * (text_blocks + 1), ' ');
  return out;
}

// Walks from header to header by their block counts. Each header must therefore be valid before
// its count is used to step on; after a bad one there is no telling where the next message starts,
// and reading stops.
QwkReplyRead ReadQwkReplyFile(std::span<const std::uint8_t> bytes) {
  QwkReplyRead out;
  const std::size_t size = bytes.size();
  auto damaged = [&out, size](std::size_t at) {
    out.damaged = true;
    out.damaged_at = at;
    out.lost_bytes = size - at;
  };
  if (size < store::kQwkBlockSize) {
    damaged(0);
    return out;
  }
  const std::size_t whole_blocks = size / store::kQwkBlockSize;
  std::size_t block = 1;
  while (block < whole_blocks) {
    const std::size_t at = block * store::kQwkBlockSize;
    const std::span<const std::uint8_t, store::kQwkBlockSize> raw =
        bytes.subspan(at).first<store::kQwkBlockSize>();
    // An end block finishes the reading without damage, and whatever follows it is ignored.
    if (store::IsQwkEndBlock(raw)) break;
    const store::QwkHeaderRec header = store::UnpackQwkHeader(raw);
    const std::int32_t count = store::QwkBlockCount(header);
    // A count of 0 would keep the loop on the same block, and a negative one must be caught before
    // the cast makes it huge. With 5 whole blocks and a header at block 3, at most 2 is accepted.
    if (count < 1 || static_cast<std::size_t>(count) > whole_blocks - block) {
      damaged(at);
      return out;
    }
    const std::size_t blocks = static_cast<std::size_t>(count);
    // Only the inactive mark excludes a message; a header with any other flag byte is taken as
    // active.
    if (header.Active == kQwkInactiveFlag) {
      ++out.inactive;
    } else {
      QwkReply reply;
      reply.header = header;
      reply.conference = static_cast<std::int16_t>(header.Conference);
      if (header.Conference == kTwoBlanks) {
        // When the number field is not decimal either, the conference stays at the value of the
        // two blanks.
        if (const std::optional<std::int32_t> n = store::DecimalValue(header.Number)) {
          reply.conference = static_cast<std::int16_t>(*n);
        }
      }
      const std::span<const std::uint8_t> text =
          bytes.subspan(at + store::kQwkBlockSize, (blocks - 1) * store::kQwkBlockSize);
      // Padding cannot be told from blanks the writer typed at the end, so both go. QwkReplyKey
      // trims its text likewise.
      std::size_t end = text.size();
      while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == 0)) --end;
      reply.text.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end));
      // Position and length are kept so that ConvertRepliesToQwk can copy the original blocks
      // unchanged.
      reply.first_block = block;
      reply.blocks = blocks;
      out.replies.push_back(std::move(reply));
    }
    block += blocks;
  }
  // Bytes after the last whole block count as damage only if the walk got that far. A file of 300
  // bytes has 2 whole blocks: damage is reported at 256 with 44 bytes lost.
  if (size % store::kQwkBlockSize != 0 && block >= whole_blocks) {
    damaged(whole_blocks * store::kQwkBlockSize);
  }
  return out;
}

std::string StoredTextOfQwk(std::span<const std::uint8_t> qwk_text, std::uint8_t line_end) {
  std::string out;
  out.reserve(qwk_text.size() + qwk_text.size() / 40);
  for (const std::uint8_t b : qwk_text) {
    if (b == line_end) {
      out += "\r\n";
    } else {
      // A NUL would end the stored text early, since StoredText stops at the first one.
      out.push_back(b == 0 ? ' ' : static_cast<char>(b));
    }
  }
  return out;
}

std::vector<std::uint8_t> StoredFileOfQwk(const QwkReply& reply, std::uint8_t line_end,
                                          const QwkReplyStyle& style) {
  const store::MsgHeader converted = store::ConvertQwkHeader(reply.header);
  store::MsgHeader h;
  // These texts come from the raw header; only the dates are taken from the converted one. They
  // must be set before ApplyQwkTextHead runs, which works on this header.
  h.From = reply.header.From;
  h.To = reply.header.To;
  h.Subject = reply.header.Subject;
  std::span<const std::uint8_t> body = reply.text;
  std::string control;
  if (style.qwke) {
    const store::QwkTextHead head = store::ReadQwkTextHead(reply.text, line_end);
    store::ApplyQwkTextHead(head, h);
    // Has the form QwkeText looks for, byte 0x01 and then the key, so the id goes back into an
    // "@REPLY: " line on the next conversion.
    if (!head.Reply.empty()) control = "\x01" + std::string(kInReplyToLine) + head.Reply + "\r\n";
    // The limit keeps the start within the text, as subspan must not begin past its end.
    body = body.subspan(std::min(head.body_start, body.size()));
  }
  h.DateText = converted.DateText;
  h.DateWritten = converted.DateWritten;
  h.DateArrived = converted.DateArrived;
  const std::optional<std::int32_t> reference = store::DecimalValue(reply.header.Reference);
  // Missing, zero and negative references mean no reply number. Larger ones keep their low 16
  // bits: 65537 becomes 1.
  h.ReplyTo = reference && *reference > 0 ? static_cast<std::uint16_t>(*reference) : 0;
  // The mask lets only the private bit through from the status character.
  h.Attribute = kAttrLocal | (store::QwkStatusAttribute(reply.header.Status) & store::atPrivate);
  const std::array<std::uint8_t, store::kStoredHeaderSize> raw = store::EncodeStoredHeader(h);
  std::vector<std::uint8_t> out(raw.begin(), raw.end());
  out.insert(out.end(), control.begin(), control.end());
  const std::string text = StoredTextOfQwk(body, line_end);
  out.insert(out.end(), text.begin(), text.end());
  // Ends the text for StoredText.
  out.push_back(0);
  return out;
}

std::string QwkReplyKey(const QwkReply& reply, std::uint8_t line_end) {
  // Going to the stored form and back evens out the bytes a stored reply cannot keep: stray CRs
  // vanish, LF and 0x8D become line ends, NULs become blanks. Without this a message would differ
  // from its own stored copy.
  const std::string stored_text = StoredTextOfQwk(reply.text, line_end);
  std::vector<std::uint8_t> text = QwkText(AsBytes(stored_text), line_end);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const std::optional<std::int32_t> reference = store::DecimalValue(reply.header.Reference);
  const std::uint16_t reply_to =
      reference && *reference > 0 ? static_cast<std::uint16_t>(*reference) : 0;
  const bool is_private = (store::QwkStatusAttribute(reply.header.Status) & store::atPrivate) != 0;
  std::string key = std::to_string(reply.conference) + '\n' + (is_private ? "P" : "-") + '\n' +
                    TrimmedField(reply.header.To) + '\n' + TrimmedField(reply.header.From) + '\n' +
                    TrimmedField(reply.header.Subject) + '\n' + std::to_string(reply_to) + '\n';
  key.append(text.begin(), text.end());
  return key;
}

std::string StoredReplyKey(std::span<const std::uint8_t> stored_file, std::int16_t conference,
                           std::uint8_t line_end, const QwkReplyStyle& style) {
  // Builds the blocks and reads them back, so cutting, casing and trimming are the same as for a
  // message from a real reply file. The zero date does no harm, as the key holds no date.
  const std::vector<std::uint8_t> blocks =
      QwkReplyBlocks(stored_file, conference, platform::DateTime{}, line_end, style);
  // ReadQwkReplyFile skips block 0, so a blank one stands in front.
  std::vector<std::uint8_t> file(store::kQwkBlockSize, ' ');
  file.insert(file.end(), blocks.begin(), blocks.end());
  const QwkReplyRead read = ReadQwkReplyFile(file);
  // A file shorter than a header gives no blocks and so an empty key.
  return read.replies.empty() ? std::string() : QwkReplyKey(read.replies.front(), line_end);
}

QwkConversion ConvertRepliesToQwk(const std::filesystem::path& work_dir, std::string_view packet_id,
                                  bool base36, std::uint8_t line_end, const platform::DateTime& now,
                                  const QwkReplyStyle& style) {
  QwkConversion out;
  const std::string msg_name = QwkReplyFileName(packet_id);
  // An existing file is found in any letter case and its own name reused, so that it is replaced
  // and no second one appears beside it.
  const std::filesystem::path msg_path =
      pf::FindNoCase(work_dir, msg_name).value_or(work_dir / msg_name);

  std::vector<std::uint8_t> file;
  const std::array<std::uint8_t, store::kQwkBlockSize> first = QwkReplyFirstBlock(packet_id);
  file.assign(first.begin(), first.end());

  const bool old_file = pf::FileExists(msg_path);
  std::set<std::string> stored_keys;
  std::vector<std::vector<std::uint8_t>> converted;
  for (const std::string& name : StoredReplyNames(work_dir)) {
    const std::optional<std::int16_t> conference = ConferenceOfName(name, base36);
    const std::optional<std::vector<std::uint8_t>> bytes = ReadBytes(work_dir / name);
    // EIO steps in when errno is 0, so a failed read cannot pass as success. `conference` and
    // `bytes` may be used below only because this check has passed.
    const int error = !bytes ? (errno != 0 ? errno : EIO)
                      : (!conference || bytes->size() < store::kStoredHeaderSize) ? EINVAL
                                                                                  : 0;
    if (error != 0) {
      out.ok = false;
      out.failed_file = name;
      out.error = error;
      // Nothing has been written or removed yet, so the work directory is as it was.
      return out;
    }
    if (old_file) stored_keys.insert(StoredReplyKey(*bytes, *conference, line_end, style));
    converted.push_back(QwkReplyBlocks(*bytes, *conference, now, line_end, style));
  }

  // Messages of a reply file already here that no stored reply holds.
  if (old_file) {
    if (const std::optional<std::vector<std::uint8_t>> old = ReadBytes(msg_path)) {
      for (const QwkReply& reply : ReadQwkReplyFile(*old).replies) {
        if (stored_keys.contains(QwkReplyKey(reply, line_end))) continue;
        // The blocks are copied as they stand, so a kept message retains its packing date and
        // header.
        const auto from =
            old->begin() + static_cast<std::ptrdiff_t>(reply.first_block * store::kQwkBlockSize);
        file.insert(file.end(), from,
                    from + static_cast<std::ptrdiff_t>(reply.blocks * store::kQwkBlockSize));
        ++out.kept;
      }
    }
  }
  for (const std::vector<std::uint8_t>& blocks : converted) {
    file.insert(file.end(), blocks.begin(), blocks.end());
    ++out.converted;
  }

  // With no messages the file would be block 0 alone. The error_code form does not throw, and a
  // file that is not there is no error.
  if (out.converted == 0 && out.kept == 0) {
    std::error_code ec;
    std::filesystem::remove(msg_path, ec);
    return out;
  }
  if (const int err = intake::WriteFileSafely(msg_path.string(), file)) {
    out.ok = false;
    out.failed_file = msg_path.filename().string();
    out.error = err;
  }
  return out;
}

SplitBackResult SplitBackReplies(const std::filesystem::path& work_dir, std::string_view packet_id,
                                 bool base36, std::uint8_t line_end, const QwkReplyStyle& style) {
  SplitBackResult out;
  const std::optional<std::filesystem::path> msg_path =
      pf::FindNoCase(work_dir, QwkReplyFileName(packet_id));
  if (!msg_path || !pf::FileExists(*msg_path)) return out;
  out.found = true;
  out.file = msg_path->filename().string();
  const std::optional<std::vector<std::uint8_t>> bytes = ReadBytes(*msg_path);
  if (!bytes) {
    out.code = kSplitUnreadable;
    return out;
  }
  const QwkReplyRead read = ReadQwkReplyFile(*bytes);
  out.inactive = read.inactive;
  // Taken before anything is written; the loop adds the key of each new reply itself.
  std::set<std::string> keys = StoredKeys(work_dir, base36, line_end, style);
  for (const QwkReply& reply : read.replies) {
    const std::string key = QwkReplyKey(reply, line_end);
    if (keys.contains(key)) {
      ++out.duplicates;
      continue;
    }
    const std::string ext = store::EncodeConfExt(reply.conference, base36);
    const std::vector<std::uint8_t> stored = StoredFileOfQwk(reply, line_end, style);
    // Reads the reply-to number from the header just encoded, low byte first: 0x2C, 0x01 is 300.
    // It is thus already cut to 16 bits, and the file name agrees with the header.
    const std::uint16_t reply_to = static_cast<std::uint16_t>(stored[184] | (stored[185] << 8));
    std::string name = reply_to != 0 ? ReplyFileName(reply_to, ext) : std::string();
    // An existing reply is never overwritten: a taken "!R" name falls back to the next new-message
    // name, as does a message without a reference.
    if (name.empty() || pf::FindNoCase(work_dir, name)) name = NextNewMessageName(work_dir, ext);
    if (const int err = intake::WriteFileSafely((work_dir / name).string(), stored)) {
      out.code = err;
      // The reply file stays, so a later run can try again and pass over the replies already
      // written.
      return out;
    }
    // Also catches the same message occurring twice within one reply file.
    keys.insert(key);
    out.made.push_back(name);
  }
  std::error_code ec;
  // Must come after the last write, since until then this file may be the only copy of a message.
  std::filesystem::remove(*msg_path, ec);
  if (read.damaged) {
    out.code = kSplitDamaged;
    out.lost_bytes = read.lost_bytes;
  }
  return out;
}

}  // namespace poread::outbound
