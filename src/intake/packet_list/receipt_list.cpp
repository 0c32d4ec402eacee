#include "intake/packet_list/receipt_list.h"

#include <fstream>
#include <sstream>

#include "platform/os/dos_files.h"

namespace poread::intake {
namespace {

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    std::size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > pos) words.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::vector<Receipt> ParseReceipts(std::string_view text) {
  std::vector<Receipt> receipts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    if (line.substr(0, 3) != "ID=") continue;
    const std::vector<std::string_view> words = Words(line);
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
  for (const Receipt& r : receipts) {
    if (SameNoCase(r.reply_name, reply_name) && r.sent_time == time_text) return true;
  }
  return false;
}

}  // namespace poread::intake
