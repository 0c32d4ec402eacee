#pragma once
// The files of small OPP packets for the lifecycle tests: a brdinfo.dat and a mail.dat.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace poread::intake::testenv {

// A minimal brdinfo.dat: door version 1.20, no check, the given conference numbers, one
// message record per conference.
inline std::vector<std::uint8_t> SmallBrdInfo(const std::vector<std::uint8_t>& conferences,
                                              std::string_view bbs_name) {
  std::vector<std::uint8_t> b(742, 0);
  b[0] = b[1] = b[2] = b[3] = 1;
  const std::string version = "1.20";
  b[4] = 4;
  std::copy(version.begin(), version.end(), b.begin() + 5);
  b[45] = static_cast<std::uint8_t>(bbs_name.size());
  std::copy(bbs_name.begin(), bbs_name.end(), b.begin() + 46);
  b.push_back(0);  // no bulletins
  b.push_back(static_cast<std::uint8_t>(conferences.size()));
  for (const std::uint8_t number : conferences) {
    std::vector<std::uint8_t> rec(86, 0);
    rec[2] = number;
    rec[3] = 4;
    rec[4] = 'A', rec[5] = 'r', rec[6] = 'e', rec[7] = 'a';
    b.insert(b.end(), rec.begin(), rec.end());
  }
  for (const std::uint8_t number : conferences) b.insert(b.end(), {1, 0, number, 0, ' '});
  return b;
}

inline std::vector<std::uint8_t> MailDat(int messages) {
  std::vector<std::uint8_t> mail;
  for (int i = 0; i < messages; ++i) {
    const std::vector<std::uint8_t> lead = {1, 0, 0, 0, 190, 0, 0, ' ', 0, 0, 0, 0, 0, 0};
    mail.insert(mail.end(), lead.begin(), lead.end());
    mail.resize(mail.size() + 190, 0);
  }
  return mail;
}

}  // namespace poread::intake::testenv
