#pragma once
// Quote collection: Q picks the line on the cursor's row for quoting; the picked lines go
// to the quote buffer (Pbuffer.txt in the work directory, quoting.h) before a reply, where
// the reply may start from them, and Alt-Q edits that buffer. The collection is emptied,
// and the buffer deleted, whenever another message is shown.

namespace poread::store {

struct ReaderState;

/// Q: adds the line on the cursor's row (trailing blanks dropped); beeps on a row without
/// a line.
void CollectQuoteLine(ReaderState& r);

/// Writes the collected lines, quoted, to the quote buffer. Returns false when it could
/// not be written.
bool WriteCollectedQuotes(ReaderState& r);

/// Alt-Q: writes the buffer and edits it in the internal editor.
void EditQuoteBuffer(ReaderState& r);

}  // namespace poread::store
