#pragma once
// A QWK packet in the style of a current Synchronet system, for tests and for trying the
// reader by hand (bench/make_qwk_packet NAME.QWK synchronet): conferences numbered as
// Synchronet numbers them (0 for e-mail, group * 1000 + sub), NDX files named without
// padding, DOOR.ID with its CONTROLTYPE lines and "MIXEDCASE = YES", TOREADER.EXT with an
// ALIAS and AREA flags, HEADERS.DAT sections named by the hexadecimal offset of each
// header ("Utf8", "Message-ID", "In-Reply-To", "WhenWritten", "Sender", "Subject", "To",
// "Conference"), QWKE "From:"/"To:"/"Subject:" lines at the top of texts whose values
// outgrow the header block, @-kludges (@VIA, @MSGID, @REPLY, @TZ, @PID), UTF-8 texts with
// LF line ends, and vote records (header blocks without text, status "V", in no NDX file,
// described in VOTING.DAT).
//
// Header only, like qwk_packet_gen.h.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/qwk_packet_gen.h"

namespace poread::test {

/// The facts a test checks against the generated packet.
struct SynchronetFacts {
  /// Messages per conference (vote records are no messages).
  std::map<std::int32_t, std::int32_t> per_conference;
  std::int32_t votes = 0;
  /// The block of the message whose names and subject only QWKE lines and HEADERS.DAT
  /// give in full.
  std::int32_t long_names_block = 0;
  /// The block of the UTF-8 message.
  std::int32_t utf8_block = 0;
};

/// The long names and subject of the message at long_names_block.
inline constexpr const char* kSyncLongFrom = "Bartholomew Fitzgerald-Hutchinson";
inline constexpr const char* kSyncLongTo = "Maximilian Alexander Worthington";
inline constexpr const char* kSyncLongSubject =
    "Re: Upgrading the message base to the new format next week";
/// The UTF-8 message's sender and first text line (UTF-8 bytes).
inline constexpr const char* kSyncUtf8From = "Jos\xC3\xA9 M\xC3\xBCller";
inline constexpr const char* kSyncUtf8Line =
    "Gr\xC3\xBC\xC3\x9F"
    "e aus K\xC3\xB6ln \xE2\x80\x94 caf\xC3\xA9, na\xC3\xAFve, \xE2\x80\x9C"
    "quoted\xE2\x80\x9D \xE2\x94\x80\xE2\x94\xBC\xE2\x94\x80 \xE2\x95\x91 \xC5\x81"
    "\xC3\xB3"
    "d\xC5\xBA";

/// Builds the packet into `gen` (a generator made for the user "TEST USER"); `filler`
/// more messages spread over the echo conferences make the lists longer.
inline SynchronetFacts BuildSynchronetPacket(QwkPacketGen& gen, std::int32_t filler = 0) {
  SynchronetFacts facts;
  gen.Conference(0, "E-mail");
  gen.Conference(1001, "Main General Chat");
  gen.Conference(1002, "Main Tech Talk");
  gen.Conference(2001, "FidoNet Linux Echo");

  std::string headers;
  std::string voting;
  std::int32_t serial = 100;
  // One message: its header block, its HEADERS.DAT section.
  auto add = [&](std::int32_t conference, std::string from, std::string to, std::string subject,
                 const std::vector<std::string>& top, const std::string& body, bool utf8,
                 const std::string& msgid, const std::string& reply) {
    QwkGenMessage m;
    m.conference = conference;
    m.number = std::to_string(++serial);
    m.from = from.substr(0, 25);
    m.to = to.substr(0, 25);
    m.subject = subject.substr(0, 25);
    m.raw_text = utf8;
    const std::string end = utf8 ? "\n" : "\xE3";
    m.text.clear();
    for (const std::string& line : top) m.text += line + end;
    std::string text = body;
    if (!utf8) {
      for (char& c : text) {
        if (c == '\n') c = '\xE3';
      }
    }
    m.text += text;
    const std::int32_t at = gen.Message(m);
    char section[32];
    std::snprintf(section, sizeof section, "[%x]\n", static_cast<unsigned>(at) * 128u);
    headers += section;
    headers += std::string("Utf8 = ") + (utf8 ? "true" : "false") + "\n";
    headers += "Message-ID: " + msgid + "\n";
    if (!reply.empty()) headers += "In-Reply-To: " + reply + "\n";
    headers += "WhenWritten:  20260111100000-0500 412c\n";
    headers += "WhenImported: 20260111100500-0500 412c\n";
    headers += "Sender: " + from + "\n";
    headers += "Organization: Vertrauen\n";
    headers += "Subject: " + subject + "\n";
    headers += "To: " + to + "\n";
    headers += "Conference: " + std::to_string(conference) + "\n\n";
    ++facts.per_conference[conference];
    return at;
  };
  auto id = [](int n) { return "<" + std::to_string(n) + ".general@vert.example>"; };

  add(1001, "Rob Swindell", "All", "Welcome to the new message base",
      {"@MSGID: " + id(1), "@TZ: 412c"},
      "Hello everyone,\nthe message base has moved.\n\n--- SBBSecho\n", false, id(1), "");
  facts.long_names_block = add(
      1001, kSyncLongFrom, kSyncLongTo, kSyncLongSubject,
      {std::string("From: ") + kSyncLongFrom, std::string("To: ") + kSyncLongTo,
       std::string("Subject: ") + kSyncLongSubject, "@VIA: VERT", "@MSGID: " + id(2),
       "@REPLY: " + id(1), "@TZ: 412c"},
      "Rob wrote:\n> the message base has moved.\n\nThanks, it reads well.\n", false, id(2), id(1));
  facts.utf8_block = add(1002, std::string(kSyncUtf8From), "All", "Umlaute und Linien",
                         {"@MSGID: " + id(3), "@PID: SBBS 3.20"},
                         std::string(kSyncUtf8Line) + "\nZweite Zeile.\n", true, id(3), "");
  add(2001, "Linus Fan", "All", "Kernel 7.0 released", {"@MSGID: " + id(4), "@PID: GoldED+"},
      "The new kernel is out.\n", false, id(4), "");
  add(0, "Sysop", "TEST USER", "Your account", {}, "Welcome aboard.\n", false, id(5), "");
  add(1001, "Rob Swindell", kSyncLongFrom, "Re: Welcome to the new message base",
      {"@MSGID: " + id(6), "@REPLY: " + id(2)}, "Glad to hear it.\n", false, id(6), id(2));

  // Vote records: header blocks without text, listed in no NDX file.
  for (int v = 0; v < 3; ++v) {
    QwkGenMessage vote;
    vote.conference = 1001;
    vote.number = std::to_string(++serial);
    vote.status = 'V';
    vote.from = "Voter " + std::to_string(v);
    vote.subject = "Welcome to the new message";
    vote.text.clear();
    vote.in_ndx = false;
    const std::int32_t at = gen.Message(vote);
    char section[32];
    std::snprintf(section, sizeof section, "[%x]\n", static_cast<unsigned>(at) * 128u);
    voting += section;
    voting += "[vote:" + id(900 + v) + "]\nUpVote = true\nIn-Reply-To: " + id(1) +
              "\nSender: Voter " + std::to_string(v) + "\nConference: 1001\n\n";
    ++facts.votes;
  }

  for (std::int32_t f = 0; f < filler; ++f) {
    const std::int32_t conference = f % 3 == 0 ? 1002 : (f % 3 == 1 ? 1001 : 2001);
    add(conference, "Poster " + std::to_string(f % 7), "All",
        "Filler topic " + std::to_string(f % 5), {"@MSGID: " + id(1000 + f)},
        "Filler text " + std::to_string(f) + ".\n", false, id(1000 + f), "");
  }

  gen.ExtraFile("HEADERS.DAT", headers);
  gen.ExtraFile("VOTING.DAT", voting);
  gen.ExtraFile("DOOR.ID",
                "DOOR = Synchronet\r\nVERSION = 3.20a\r\nSYSTEM = Synchronet BBS 3.20a\r\n"
                "CONTROLNAME = SBBS\r\nCONTROLTYPE = ADD\r\nCONTROLTYPE = DROP\r\n"
                "CONTROLTYPE = YOURS\r\nCONTROLTYPE = RESET\r\nCONTROLTYPE = NDX\r\n"
                "CONTROLTYPE = TZ\r\nCONTROLTYPE = VIA\r\nMIXEDCASE = YES\r\n");
  gen.ExtraFile("TOREADER.EXT",
                "ALIAS Tester\r\nAREA 1001 aXwLH\r\nAREA 1002 aOFRL\r\nAREA 2001 aXEH\r\n"
                "AREA 3001 aO\r\nKEYWORD linux\r\n");
  return facts;
}

}  // namespace poread::test
