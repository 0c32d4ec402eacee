#pragma once
// The receipt list: which reply packets the communications side has already sent.
//
// A terminal program or script that uploads a reply packet may note it in a receipt file
// PRECEIPT.D?? in the packet directory. Each file is plain text; empty lines and lines
// starting with ";" are skipped; a line whose first word begins "ID=" names the reply
// file in its second word and the time that file carried when it was sent in its fourth
// word, in the date text style 12 ("mm/dd/yy.hh:mi:ss"). Lines of any other form are
// ignored. The packet list marks a reply " SENT" when a receipt names it with the reply
// file's present time, so a reply changed after sending shows as not sent.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace poread::intake {

/// The file pattern of receipt files.
inline constexpr std::string_view kReceiptPattern = "PRECEIPT.D??";

struct Receipt {
  std::string reply_name;  ///< the reply file name as written in the receipt
  std::string sent_time;   ///< its date-time text when sent (style 12)
};

/// Reads every receipt file of `dir` in name order. A directory or file that cannot be
/// read gives no receipts.
std::vector<Receipt> ReadReceipts(const std::filesystem::path& dir);

/// Reads the receipts of one file's text.
std::vector<Receipt> ParseReceipts(std::string_view text);

/// True when a receipt names `reply_name` (without regard to case) with exactly
/// `time_text`.
bool IsSent(const std::vector<Receipt>& receipts, std::string_view reply_name,
            std::string_view time_text);

}  // namespace poread::intake
