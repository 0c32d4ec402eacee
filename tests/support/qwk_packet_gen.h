#pragma once
// Builds well-formed QWK packets (and deliberately damaged ones) for tests and the bench:
// CONTROL.DAT, MESSAGES.DAT with the banner block, one NNN.NDX per conference and
// PERSONAL.NDX for the messages addressed to the user. Header only, so the bench can use
// it without the test library.
//
// Block numbers are 0-based as BundlePos holds them; NDX files get them 1-based as
// Microsoft single-precision numbers.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace poread::test {

/// A Microsoft single-precision number holding `value` (exact up to 2^24).
inline std::array<std::uint8_t, 4> MbfBytes(std::uint32_t value) {
  if (value == 0) return {0, 0, 0, 0};
  int exponent = 0;
  const double fraction = std::frexp(static_cast<double>(value), &exponent);  // 0.5 <= f < 1
  const auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24)) & 0x7FFFFF;
  return {static_cast<std::uint8_t>(mantissa), static_cast<std::uint8_t>(mantissa >> 8),
          static_cast<std::uint8_t>(mantissa >> 16), static_cast<std::uint8_t>(exponent + 128)};
}

/// One message of a generated packet.
struct QwkGenMessage {
  std::int32_t conference = 0;
  std::string number;  ///< the number field as written (7 characters at most)
  std::string to = "ALL";
  std::string from = "SYSOP";
  std::string subject = "Hello";
  char status = ' ';
  std::string text = "Hello there.";
  /// The block-count field as written; empty: the real count.
  std::string blocks_field;
  /// List the message in its conference's NDX file.
  bool in_ndx = true;
  /// Take the text's bytes as they are: "\n" stays LF instead of becoming the QWK
  /// line-end byte (UTF-8 texts end their lines with LF).
  bool raw_text = false;
};

class QwkPacketGen {
 public:
  explicit QwkPacketGen(std::string user = "TEST USER") : user_(std::move(user)) {
    std::array<std::uint8_t, 128> banner{};
    banner.fill(' ');
    const std::string text = "Produced by the poread packet generator";
    std::copy(text.begin(), text.end(), banner.begin());
    blocks_.push_back(banner);
  }

  void Conference(std::int32_t number, std::string name) {
    conferences_.emplace_back(number, std::move(name));
  }

  /// Appends a message; returns the 0-based block of its header.
  std::int32_t Message(const QwkGenMessage& m) {
    const auto header_at = static_cast<std::int32_t>(blocks_.size());
    std::string text = m.text;
    for (char& c : text) {
      if (c == '\n' && !m.raw_text) c = static_cast<char>(0xE3);
    }
    const std::size_t text_blocks = (text.size() + 127) / 128;
    std::array<std::uint8_t, 128> h{};
    h.fill(' ');
    auto put = [&h](std::size_t at, std::size_t width, const std::string& s) {
      for (std::size_t i = 0; i < width && i < s.size(); ++i)
        h[at + i] = static_cast<std::uint8_t>(s[i]);
    };
    h[0] = static_cast<std::uint8_t>(m.status);
    put(1, 7, m.number.empty() ? std::to_string(header_at) : m.number);
    put(8, 8, "01-11-26");
    put(16, 5, "10:00");
    put(21, 25, m.to);
    put(46, 25, m.from);
    put(71, 25, m.subject);
    put(116, 6, m.blocks_field.empty() ? std::to_string(1 + text_blocks) : m.blocks_field);
    h[122] = 0xE1;
    h[123] = static_cast<std::uint8_t>(m.conference & 0xFF);
    h[124] = static_cast<std::uint8_t>((m.conference >> 8) & 0xFF);
    h[125] = 0;
    h[126] = 0;
    h[127] = ' ';
    blocks_.push_back(h);
    for (std::size_t b = 0; b < text_blocks; ++b) {
      std::array<std::uint8_t, 128> t{};
      t.fill(' ');
      for (std::size_t i = 0; i < 128 && b * 128 + i < text.size(); ++i) {
        t[i] = static_cast<std::uint8_t>(text[b * 128 + i]);
      }
      blocks_.push_back(t);
    }
    ++messages_;
    if (m.in_ndx) ndx_[m.conference].push_back(header_at);
    if (Upper(m.to) == Upper(user_)) personal_.push_back(header_at);
    return header_at;
  }

  /// Adds a further file to the packet (HEADERS.DAT, TOREADER.EXT, DOOR.ID, ...).
  void ExtraFile(std::string name, std::string contents) {
    extra_files_[std::move(name)] = std::move(contents);
  }

  /// Appends a raw block (an end marker, garbage).
  void RawBlock(const std::array<std::uint8_t, 128>& block) { blocks_.push_back(block); }
  /// Adds a record to a conference's NDX file by hand (1-based value as stored).
  void NdxRecord(std::int32_t conference, std::uint32_t stored_value) {
    ndx_raw_[conference].push_back(stored_value);
  }

  std::string ControlDat() const {
    std::string s;
    auto line = [&s](const std::string& l) { s += l + "\r\n"; };
    line("Generated BBS");
    line("Testville, XX");
    line("555-0100");
    line("Gen Sysop, Sysop");
    line("00000,GENBBS");
    line("01-11-2026,10:00:00");
    line(user_);
    line("");
    line("0");
    line(std::to_string(MessageCount()));
    line(std::to_string(static_cast<int>(conferences_.size()) - 1));
    for (const auto& [number, name] : conferences_) {
      line(std::to_string(number));
      line(name);
    }
    line("WELCOME");
    line("NEWS");
    line("GOODBYE");
    return s;
  }

  std::vector<std::uint8_t> MessagesDat() const {
    std::vector<std::uint8_t> out;
    out.reserve(blocks_.size() * 128);
    for (const auto& b : blocks_) out.insert(out.end(), b.begin(), b.end());
    return out;
  }

  /// NDX file contents by conference (hand-made records after the generated ones).
  std::map<std::int32_t, std::vector<std::uint8_t>> NdxFiles() const {
    std::map<std::int32_t, std::vector<std::uint8_t>> out;
    for (const auto& [conference, headers] : ndx_) {
      for (std::int32_t at : headers)
        Append(out[conference], static_cast<std::uint32_t>(at) + 1, conference);
    }
    for (const auto& [conference, values] : ndx_raw_) {
      for (std::uint32_t v : values) Append(out[conference], v, conference);
    }
    return out;
  }

  std::vector<std::uint8_t> PersonalNdx() const {
    std::vector<std::uint8_t> out;
    for (std::int32_t at : personal_) Append(out, static_cast<std::uint32_t>(at) + 1, 0);
    return out;
  }

  /// Writes the packet's files into `dir`: CONTROL.DAT, MESSAGES.DAT, the extra files, the
  /// NDX files (named with three digits, more when the number needs them) and
  /// PERSONAL.NDX when some message is addressed to the user.
  void Write(const std::filesystem::path& dir, bool with_ndx = true) const {
    WriteFile(dir / "CONTROL.DAT", ControlDat());
    const auto messages = MessagesDat();
    WriteFile(dir / "MESSAGES.DAT", std::string(messages.begin(), messages.end()));
    for (const auto& [name, contents] : extra_files_) WriteFile(dir / name, contents);
    if (!with_ndx) return;
    for (const auto& [conference, bytes] : NdxFiles()) {
      char name[32];
      std::snprintf(name, sizeof name, "%03d.NDX", static_cast<int>(conference));
      WriteFile(dir / name, std::string(bytes.begin(), bytes.end()));
    }
    const auto personal = PersonalNdx();
    if (!personal.empty())
      WriteFile(dir / "PERSONAL.NDX", std::string(personal.begin(), personal.end()));
  }

  std::int32_t MessageCount() const { return messages_; }

  /// How the messages of the conferences stand in MESSAGES.DAT.
  enum class Layout {
    kGrouped,  ///< each conference's messages together, conferences in number order
    /// Conferences mixed through the file in short runs, as packets made by doors that
    /// gather mail by thread, by date or from several scans have them.
    kMixed,
  };

  /// Generates `messages` short messages spread over `conferences` conferences numbered
  /// from 1, every `personal_every`-th addressed to the user (0: none). Message texts run
  /// from one to `max_text_blocks` blocks. Each conference gets the same share of the
  /// messages whatever the layout; kMixed places them in runs of 1 to 8 messages whose
  /// conference is drawn from a fixed pseudo-random sequence (the same packet every time).
  static QwkPacketGen Uniform(std::int32_t messages, std::int32_t conferences,
                              std::int32_t personal_every = 0, std::int32_t max_text_blocks = 1,
                              Layout layout = Layout::kGrouped) {
    QwkPacketGen gen;
    for (std::int32_t c = 1; c <= conferences; ++c)
      gen.Conference(c, "Conference " + std::to_string(c));
    const std::vector<std::int32_t> order = ConferenceOrder(messages, conferences, layout);
    const std::string line = "The quick brown fox jumps over the lazy dog, again and again.\n";
    for (std::int32_t i = 0; i < messages; ++i) {
      QwkGenMessage m;
      m.conference = order[static_cast<std::size_t>(i)];
      m.number = std::to_string(1 + i);
      if (personal_every > 0 && i % personal_every == 0) m.to = gen.user_;
      m.subject = "Message " + std::to_string(1 + i);
      const std::int32_t blocks = 1 + (i % std::max(max_text_blocks, 1));
      m.text.clear();
      while (m.text.size() + line.size() <= static_cast<std::size_t>(blocks) * 128) m.text += line;
      gen.Message(m);
    }
    return gen;
  }

  const std::string& user() const { return user_; }

 private:
  // The conference of each message in file order: the grouped shares, and for kMixed the
  // same shares dealt out in runs (a linear congruential sequence picks the conference of
  // each run among those with messages left).
  static std::vector<std::int32_t> ConferenceOrder(std::int32_t messages, std::int32_t conferences,
                                                   Layout layout) {
    std::vector<std::int32_t> order;
    order.reserve(static_cast<std::size_t>(std::max(messages, 0)));
    for (std::int32_t i = 0; i < messages; ++i)
      order.push_back(1 + static_cast<std::int32_t>(static_cast<std::int64_t>(i) * conferences /
                                                    std::max(messages, 1)));
    if (layout == Layout::kGrouped || conferences <= 1) return order;
    std::map<std::int32_t, std::int32_t> shares;
    for (std::int32_t c : order) ++shares[c];
    std::vector<std::pair<std::int32_t, std::int32_t>> left(shares.begin(), shares.end());
    order.clear();
    std::uint32_t state = 12345;
    auto next = [&state]() {
      state = state * 1103515245u + 12345u;
      return state >> 8;
    };
    while (!left.empty()) {
      const std::size_t pick = next() % left.size();
      auto& [conference, count] = left[pick];
      const std::int32_t run =
          std::min<std::int32_t>(1 + static_cast<std::int32_t>(next() % 8), count);
      for (std::int32_t k = 0; k < run; ++k) order.push_back(conference);
      count -= run;
      if (count == 0) {
        left[pick] = left.back();
        left.pop_back();
      }
    }
    return order;
  }
  static std::string Upper(std::string s) {
    for (char& c : s) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
  }
  static void Append(std::vector<std::uint8_t>& out, std::uint32_t value, std::int32_t conference) {
    const auto mbf = MbfBytes(value);
    out.insert(out.end(), mbf.begin(), mbf.end());
    out.push_back(static_cast<std::uint8_t>(conference & 0xFF));
  }
  static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string user_;
  std::vector<std::pair<std::int32_t, std::string>> conferences_;
  std::vector<std::array<std::uint8_t, 128>> blocks_;
  std::map<std::int32_t, std::vector<std::int32_t>> ndx_;
  std::map<std::int32_t, std::vector<std::uint32_t>> ndx_raw_;
  std::vector<std::int32_t> personal_;
  std::map<std::string, std::string> extra_files_;
  std::int32_t messages_ = 0;
};

}  // namespace poread::test
