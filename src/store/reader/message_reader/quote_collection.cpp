/*
 * Gathers lines the user picks from the message and writes them as a quote buffer file. Picks pile
 * up in the reader state in the order they were made, and reach the disk only when a reply or the
 * buffer editor asks for them.
 */
#include "store/reader/message_reader/quote_collection.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/text.h"
#include "store/reader/message_reader/message_actions.h"
#include "store/reader/message_reader/reader_state.h"
#include "store/reader/quoting.h"

namespace poread::store {
namespace {

namespace pf = platform;

}  // namespace

void CollectQuoteLine(ReaderState& r) {
  const std::optional<std::size_t> line = LineAtCursor(r);
  if (!line) {
    r.env.Bell();
    return;
  }
  // Nothing looks for duplicates, so picking the same line twice quotes it twice.
  r.quote_collection.emplace_back(pf::TrimBlanksRight(r.lines[*line]));
}

bool WriteCollectedQuotes(ReaderState& r) {
  const std::string prefix =
      QuotePrefix(r.env.config.Get(config::kQuoteCharacters), r.decoded.header.From);
  const int code = WriteQuoteBuffer(r.env.work_dir, r.quote_collection,
                                    r.env.config.Get(config::kQuoteWidth), prefix, r.EndMarker());
  return code == 0;
}

void EditQuoteBuffer(ReaderState& r) {
  if (!r.env.actions.edit_file) {
    r.Unavailable("The editor");
    return;
  }
  // Written first, so that the editor opens on the lines picked so far.
  WriteCollectedQuotes(r);
  r.env.actions.edit_file(QuoteBufferPath(r.env.work_dir), kQuoteBufferTitle);
  AfterAction(r);
}

}  // namespace poread::store
