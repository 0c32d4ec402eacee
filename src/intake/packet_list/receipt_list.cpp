/*
 * Collects the notes on sent replies and answers whether a given reply is among them. ReadReceipts
 * passes the text of each readable receipt file to ParseReceipts and joins the results; IsSent
 * searches that list.
 */
#include "intake/packet_list/receipt_list.h"

#include <fstream>
#include <sstream>

#include "platform/os/dos_files.h"
#include "platform/text/text.h"

namespace poread::intake {
std::vector<Receipt> ParseReceipts(std::string_view text) {
  std::vector<Receipt> receipts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // For a last line without a line feed this moves past the end of the text and so ends the
    // loop.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    if (line.substr(0, 3) != "ID=") continue;
    const std::vector<std::string> words = platform::SplitAtBlanksAndTabs(line);
    // Four words are needed because the fourth is used: "ID=1 BBS.REP AT 01/02/99.10:11:12" gives
    // the name BBS.REP and the time after "AT".
    if (words.size() < 4) continue;
    receipts.push_back(Receipt{std::string(words[1]), std::string(words[3])});
  }
  return receipts;
}

std::vector<Receipt> ReadReceipts(const std::filesystem::path& dir) {
  std::vector<Receipt> receipts;
  for (const platform::DirEntry& entry : platform::FindFiles(dir, kReceiptPattern)) {
    std::ifstream in(dir / entry.name, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<Receipt> found = ParseReceipts(text.str());
    receipts.insert(receipts.end(), found.begin(), found.end());
  }
  return receipts;
}

bool IsSent(const std::vector<Receipt>& receipts, std::string_view reply_name,
            std::string_view time_text) {
  // Both must match in the same receipt; the time is compared as text, character for character.
  for (const Receipt& r : receipts) {
    if (platform::AsciiEqualNoCase(r.reply_name, reply_name) && r.sent_time == time_text)
      return true;
  }
  return false;
}

}  // namespace poread::intake
