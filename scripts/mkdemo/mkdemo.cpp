// poread-mkdemo DIR: makes a demo mail packet and a configuration to read it with.
//
// DIR/in/DEMO.QWK     a QWK packet from the imaginary "Pondra Demo BBS": three
//                     conferences, a handful of messages (one of them personal), a
//                     welcome, news and goodbye screen, index files and DOOR.ID
// DIR/POREAD.CFG      inbound DIR/in, outbound DIR/out, work directory under DIR,
//                     activity log in DIR (written only when missing, so the settings
//                     a user saves survive the next run)
// DIR/out/            where reply packets go

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/record/config_record.h"
#include "platform/zip/zip_archive.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr char kUser[] = "DEMO USER";
// Ends each line inside a message's text as a single byte, while the packet's plain text files get
// CR and LF from CrLf.
constexpr std::uint8_t kLineBreak = 0xE3;

struct Conference {
  int number;
  const char* name;
};

struct Message {
  int conference;
  const char* from;
  const char* to;
  const char* subject;
  const char* date;  // mm-dd-yy
  const char* time;  // hh:mm
  bool priv;
  int reply_to;  // message number referred to, 0 = none
  std::vector<const char*> lines;
};

// MakePacketFiles uses a message's conference number directly as an index into a vector of this
// array's size, so the numbers must run from 0 without gaps, in array order.
const Conference kConferences[] = {
    {0, "Main Board"},
    {1, "Offline Readers"},
    {2, "Linux Corner"},
};

// A message's number is its place in this list, counted from 1, and reply_to refers to that
// number: "Re: Terminal sizes" is seventh and answers 6. Inserting or moving a message therefore
// means adjusting the reply_to of every reply whose target shifts.
const std::vector<Message>& Messages() {
  static const std::vector<Message> messages = {
      {0, "SYSOP", "ALL", "Welcome to the demo board", "12-01-26", "09:15", false, 0,
       {"Hello everyone,", "",
        "This packet was made to show what the reader can do. Read the",
        "messages, mark and tag a few, and leave the packet: what you have",
        "read is stored back into DEMO.QWK and shown as read next time.", "",
        "Have fun,", "The Sysop"}},
      {0, "JANE DOE", "SYSOP", "Thanks for the new board", "12-02-26", "18:40", false, 1,
       {"> This packet was made to show what the reader can do.", "",
        "It works nicely here. The conference list is easy to find my way",
        "around in.", "", "Jane"}},
      {1, "OLD TIMER", "ALL", "QWK in 2026?", "12-03-26", "21:05", false, 0,
       {"Still reading my mail offline after all these years. Anyone else",
        "here using a QWK reader on a modern terminal?"}},
      {1, "JANE DOE", "OLD TIMER", "Re: QWK in 2026?", "12-04-26", "07:30", false, 3,
       {"> Anyone else here using a QWK reader on a modern terminal?", "",
        "Every day. Download, read on the train, reply, upload at home."}},
      {1, "SYSOP", kUser, "Your account", "12-05-26", "10:00", true, 0,
       {"Hi,", "",
        "Your account is set up for offline mail. This message is private:",
        "only you can read it, and it shows up under personal mail.", "", "Sysop"}},
      {2, "TUX FAN", "ALL", "Terminal sizes", "12-06-26", "22:45", false, 0,
       {"Tip: the reader wants at least 80 columns and 25 rows. In a taller",
        "terminal the Tools menu switches to 43/50 lines."}},
      {2, "OLD TIMER", "TUX FAN", "Re: Terminal sizes", "12-07-26", "08:10", false, 6,
       {"> In a taller terminal the Tools menu switches to 43/50 lines.", "",
        "Works in tmux too. Thanks!"}},
  };
  return messages;
}

// Overwrites only the bytes the text needs, so the block must already be filled with spaces for
// the rest of the field to come out padded. Longer text is cut to the width. Offset plus width
// must lie inside the block, because nothing here checks it.
void PutField(Bytes& block, std::size_t offset, std::size_t width, const std::string& text,
              bool right = false) {
  std::string v = text.substr(0, width);
  std::size_t pad = width - v.size();
  std::size_t at = offset + (right ? pad : 0);
  std::memcpy(block.data() + at, v.data(), v.size());
}

// Microsoft binary format single-precision number, as NDX files hold record numbers.
void PutMsbin(Bytes& out, float value) {
  // Copying the bytes gives the bit pattern of the IEEE float, which is then split into sign,
  // exponent and mantissa. The 23 mantissa bits carry over unchanged; only the places of sign and
  // exponent, and the exponent's bias, differ.
  std::uint32_t ieee = 0;
  std::memcpy(&ieee, &value, sizeof ieee);
  std::uint32_t sign = ieee >> 31;
  std::uint32_t exponent = (ieee >> 23) & 0xFF;
  std::uint32_t mantissa = ieee & 0x7FFFFF;
  // An exponent of zero means zero or a number too small to be normal, and both are written as
  // four zero bytes, which is how this format spells zero.
  if (exponent == 0) {
    out.resize(out.size() + 4, 0);
    return;
  }
  out.push_back(static_cast<std::uint8_t>(mantissa & 0xFF));
  out.push_back(static_cast<std::uint8_t>((mantissa >> 8) & 0xFF));
  // The sign takes the top bit of the third byte, where the mantissa's implied leading 1 would
  // stand.
  out.push_back(static_cast<std::uint8_t>(((mantissa >> 16) & 0x7F) | (sign << 7)));
  // The exponent goes up by 2 because this format has a bias of 128 instead of 127 and puts the
  // binary point before the leading 1, not after it. For 2.0 the IEEE exponent is 128 and the
  // mantissa 0, so the bytes are 00 00 00 82.
  out.push_back(static_cast<std::uint8_t>(exponent + 2));
}

bool WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool WriteText(const fs::path& path, const std::string& text) {
  return WriteFile(path, Bytes(text.begin(), text.end()));
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Builds the bundle and all index entries in memory in one pass over the messages, then writes the
// files. It stops with false at the first write that fails and leaves the files already written in
// place; main removes the directory either way.
bool MakePacketFiles(const fs::path& dir) {
  // MESSAGES.DAT: a banner block, then each message as a header block and text blocks.
  Bytes dat(128, ' ');
  PutField(dat, 0, 128, "Produced by poread-mkdemo for the Pondra Demo BBS.");
  std::vector<std::vector<Bytes>> ndx(std::size(kConferences));
  Bytes personal;
  int number = 0;
  for (const Message& m : Messages()) {
    ++number;
    std::string text;
    for (const char* line : m.lines) {
      text += line;
      text += static_cast<char>(kLineBreak);
    }
    // Rounds up to whole 128-byte blocks. The third message has 64 + 45 characters and two line
    // breaks, 111 bytes, so (111 + 127) / 128 gives one block.
    const std::size_t text_blocks = (text.size() + 127) / 128;
    Bytes header(128, ' ');
    header[0] = m.priv ? '*' : ' ';
    PutField(header, 1, 7, std::to_string(number));
    PutField(header, 8, 8, m.date);
    PutField(header, 16, 5, m.time);
    PutField(header, 21, 25, m.to);
    PutField(header, 46, 25, m.from);
    PutField(header, 71, 25, m.subject);
    if (m.reply_to != 0) PutField(header, 108, 8, std::to_string(m.reply_to));
    // The count includes the header block itself, so a message with one text block is written as
    // 2.
    PutField(header, 116, 6, std::to_string(text_blocks + 1));
    header[122] = 0xE1;
    // The conference and message numbers are stored as two bytes each, low byte first.
    header[123] = static_cast<std::uint8_t>(m.conference & 0xFF);
    header[124] = static_cast<std::uint8_t>(m.conference >> 8);
    header[125] = static_cast<std::uint8_t>(number & 0xFF);
    header[126] = static_cast<std::uint8_t>(number >> 8);
    header[127] = ' ';

    // Must be worked out before the header is appended, while the size of dat still marks where
    // this message begins. With just the 128-byte banner present, the first message gets 128 / 128
    // + 1 = 2.
    const float record = static_cast<float>(dat.size() / 128 + 1);  // 1-based block number
    Bytes entry;
    PutMsbin(entry, record);
    // An index entry is five bytes: four of record number and one of conference, which has room
    // for numbers up to 255 only.
    entry.push_back(static_cast<std::uint8_t>(m.conference));
    ndx[static_cast<std::size_t>(m.conference)].push_back(entry);
    // A personal message is entered twice, in its conference's index and in the personal one, with
    // the same five bytes. The comparison is exact, so the addressee must be spelled just like
    // kUser.
    if (std::string(m.to) == kUser) personal.insert(personal.end(), entry.begin(), entry.end());

    dat.insert(dat.end(), header.begin(), header.end());
    // The body starts as spaces, so whatever the text leaves free in its last block is padding.
    Bytes body(text_blocks * 128, ' ');
    std::memcpy(body.data(), text.data(), text.size());
    dat.insert(dat.end(), body.begin(), body.end());
  }
  if (!WriteFile(dir / "MESSAGES.DAT", dat)) return false;
  for (std::size_t c = 0; c < ndx.size(); ++c) {
    // A conference without messages gets no index file.
    if (ndx[c].empty()) continue;
    Bytes bytes;
    for (const Bytes& e : ndx[c]) bytes.insert(bytes.end(), e.begin(), e.end());
    char name[32];
    // The file name is the conference number padded to three digits, such as 002.NDX for
    // conference 2.
    std::snprintf(name, sizeof name, "%03zu.NDX", c);
    if (!WriteFile(dir / name, bytes)) return false;
  }
  if (!personal.empty() && !WriteFile(dir / "PERSONAL.NDX", personal)) return false;

  std::vector<std::string> control = {
      "Pondra Demo BBS",
      "Anytown, Linux",
      "000-000-0000",
      "Demo Sysop",
      "12345,DEMO",
      "12-08-2026,09:00:00",
      kUser,
      "",
      "0",
      std::to_string(Messages().size()),
      std::to_string(std::size(kConferences) - 1),
  };
  for (const Conference& c : kConferences) {
    control.push_back(std::to_string(c.number));
    control.push_back(c.name);
  }
  // These names must match the screen files written below, since this is where a reader learns
  // what they are called.
  control.insert(control.end(), {"WELCOME", "NEWS", "GOODBYE"});
  return WriteText(dir / "CONTROL.DAT", CrLf(control)) &&
         WriteText(dir / "DOOR.ID", CrLf({"DOOR = poread-mkdemo", "VERSION = 1.0",
                                          "SYSTEM = Pondra Demo BBS", "CONTROLNAME = DEMO",
                                          "CONTROLTYPE = ADD", "CONTROLTYPE = DROP"})) &&
         WriteText(dir / "WELCOME", CrLf({"", "  Welcome to the Pondra Demo BBS!", "",
                                          "  This screen comes with every packet.", ""})) &&
         WriteText(dir / "NEWS", CrLf({"", "  News: the demo board now carries the",
                                       "  Linux Corner conference.", ""})) &&
         WriteText(dir / "GOODBYE", CrLf({"", "  Thanks for calling. See you next time!", ""}));
}

}  // namespace

// Returns 2 for wrong usage, 1 when something cannot be written, and 0 on success. The packet
// files are first made in a staging directory under DIR, then packed into the archive.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const fs::path dir = fs::absolute(argv[1]);
  std::error_code ec;
  fs::create_directories(dir / "in", ec);
  fs::create_directories(dir / "out", ec);
  const fs::path staging = dir / "mkdemo.tmp";
  // Compress takes everything in the staging directory, so remains of an interrupted run would
  // otherwise end up in the packet.
  fs::remove_all(staging, ec);
  fs::create_directories(staging, ec);
  // Each filesystem call overwrites ec, so at this point it tells of creating the staging
  // directory.
  if (ec || !MakePacketFiles(staging)) {
    std::fprintf(stderr, "poread-mkdemo: cannot write the packet files in %s\n",
                 staging.c_str());
    return 1;
  }

  const fs::path packet = dir / "in" / "DEMO.QWK";
  // The packet is made anew on every run, so anything a reader stored back into the previous one
  // is gone.
  fs::remove(packet, ec);
  poread::platform::ZipArchive zip;
  int status = zip.Create(packet);
  if (status == 0) {
    zip.SetOutputPath(staging);
    zip.SetCompressionMode(poread::platform::ZipCompression::kDeflate);
    status = zip.Compress({"*.*"});
    zip.Close();
  }
  // Staging is removed before the status is looked at, so a failed build cleans up as well.
  fs::remove_all(staging, ec);
  if (!poread::platform::IsSuccess(status)) {
    std::fprintf(stderr, "poread-mkdemo: cannot build %s (status %d)\n", packet.c_str(), status);
    return 1;
  }

  const fs::path cfg = dir / "POREAD.CFG";
  if (!fs::exists(cfg)) {
    namespace config = poread::config;
    config::ConfigRecord record;
    // The chain ends at the first path that does not fit its setting, and nothing has been saved
    // by then, so no partial configuration is left behind.
    const bool fits = record.Set(config::kInboundMailDirectory, (dir / "in").string()) &&
                      record.Set(config::kOutboundMailDirectory, (dir / "out").string()) &&
                      record.Set(config::kTemporaryWorkDirectory, dir.string()) &&
                      record.Set(config::kPoreadLogPath, dir.string());
    if (!fits) {
      std::fprintf(stderr, "poread-mkdemo: %s is too long for the directory settings\n",
                   dir.c_str());
      return 1;
    }
    // These commands are fixed text, so unlike the paths above their length does not depend on
    // DIR, and the results are not tested.
    record.Set(config::kExpansionCommand, "unzip -o -qq %1");
    record.Set(config::kCompressionCommand, "zip -q -m %1");
    record.Set(config::kDeletionCommand, "zip -q -d %1");
    record.Set(config::kViewCommand, "unzip -l %1");
    if (config::SaveConfig(record, cfg) != 0) {
      std::fprintf(stderr, "poread-mkdemo: cannot write %s\n", cfg.c_str());
      return 1;
    }
  }
  std::printf("Demo packet: %s\n", packet.c_str());
  return 0;
}
