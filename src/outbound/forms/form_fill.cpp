/*
 * Runs a data-entry form and turns what was typed into files or stored messages. FillForm reads
 * the form, lets FormScreen::Run collect one string per field, and hands these to StoreForm, which
 * prefixes and hashes them before it writes the storage entries. For FIDO storage the written file
 * becomes the text source for StoreAsMessage, which builds the header from the same processed
 * values. Fields are tied together by index: form.fields[i], values[i] and the screen's ids_[i]
 * belong to one field, while references inside a form count from 1.
 */
#include "outbound/forms/form_fill.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "config/scripts/script_windows.h"
#include "outbound/compose/composition.h"
#include "outbound/macros/text_macros.h"
#include "outbound/replies/reply_files.h"
#include "outbound/replies/stored_reply.h"
#include "platform/kit/kit.h"
#include "platform/kit/notice.h"
#include "platform/kit/pick_list.h"
#include "platform/kit/window.h"
#include "platform/text/text.h"
#include "store/conferences/conference_table.h"
#include "store/messages/conf_ext.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;

// Splits at line feeds and drops one carriage return before each, so CR LF and LF files read
// alike. A file that cannot be opened gives no lines, just as an empty one does.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (in && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Copies the bytes as they are, without filling field references. An empty path or a file that
// cannot be opened adds nothing, so callers pass optional parts unchecked.
void AppendFile(std::ofstream& out, const fs::path& file) {
  if (file.empty()) return;
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  out << in.rdbuf();
}

// A field's value blank-filled to its length; a longer value (a hashed one) is kept whole.
std::string Field(const FormDef& form, const std::vector<std::string>& values, std::size_t i) {
  // `i` counts from 0 and must be valid for both vectors; FillFieldReferences checks the range
  // before it calls.
  std::string value = values[i];
  const auto length = static_cast<std::size_t>(form.fields[i].Length());
  if (value.size() < length) value.append(length - value.size(), ' ');
  return value;
}

// The remainder makes a full year usable as well: 1997 gives "97", and 5 gives "05".
std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

// The two keywords are matched in any case; any other default is used literally. The clock is read
// once, so the parts of one date or time belong to the same moment.
std::string DefaultValue(const OutboundContext& ctx, const FormField& f) {
  const pf::DateTime now = ctx.Now();
  if (pf::EqualNoCase(f.default_value, "CURRENTDATE")) {
    return TwoDigits(now.month) + "/" + TwoDigits(now.day) + "/" + TwoDigits(now.year);
  }
  if (pf::EqualNoCase(f.default_value, "CURRENTTIME")) {
    return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
  }
  return f.default_value;
}

// ---------------------------------------------------------------------------------------
// The screen

class FormScreen {
 public:
  FormScreen(OutboundContext& ctx, const FormRequest& request, const FormDef& form)
      : ctx_(ctx), request_(request), form_(form) {}

  // The values typed, or nothing when the user left.
  std::optional<std::vector<std::string>> Run() {
    pf::Kit& kit = ctx_.kit();
    const int rows = kit.screen().Rows();
    const FormWindow w = ParseFormWindow(form_.window, rows);
    // Works on a copy of the caller's colours. A 0 in the form's window colours keeps the caller's
    // choice, and the first entry sets both prompt and window.
    pf::EntryColours colours = request_.colours;
    if (w.colours[0] != 0) colours.prompt = colours.window = static_cast<pf::Attr>(w.colours[0]);
    if (w.colours[1] != 0) colours.field = static_cast<pf::Attr>(w.colours[1]);
    if (w.colours[2] != 0) colours.current = static_cast<pf::Attr>(w.colours[2]);
    if (w.colours[3] != 0) colours.title = static_cast<pf::Attr>(w.colours[3]);

    // The outline is drawn first and stays beneath the fields until the form ends.
    config::ScriptRunState script_run;
    std::unique_ptr<config::ScriptDisplay> outline;
    // An outline that is named but does not exist falls back to the framed window, so the form
    // stays usable.
    const bool framed = form_.outline.empty() || !fs::exists(form_.outline);
    if (!framed) {
      outline = std::make_unique<config::ScriptDisplay>(kit, ctx_.config, script_run,
                                                        config::ScriptShared{});
      for (const std::string& line : ReadLines(form_.outline)) outline->Offer(line);
    }

    const pf::ScreenRect rect{w.top, w.left, w.bottom, w.right};
    pf::EntryScreen es(kit, rect, form_.title, colours);
    es.SetFramed(framed);
    // A frame takes one row and one column on each side. The lower bound of 1 keeps the clamps
    // below valid, since std::clamp needs its low limit not to exceed its high one.
    const int inner_rows = std::max(1, rect.Height() - (framed ? 2 : 0));
    const int inner_cols = std::max(1, rect.Width() - (framed ? 2 : 0));

    // Both vectors get their full size before the first field is added, so their elements do not
    // move while the entry screen is in use.
    values_.assign(form_.fields.size(), std::string());
    ids_.assign(form_.fields.size(), 0);
    for (std::size_t i = 0; i < form_.fields.size(); ++i) {
      const FormField& f = form_.fields[i];
      values_[i] = DefaultValue(ctx_, f);
      const int length = f.Length();
      // Everything is pulled inside the window. With 38 inner columns and a 12-character prompt at
      // column 30, the prompt is cut to 9 characters, the entry would start at 39 and is moved to
      // 38, and its width shrinks to 1.
      const int prompt_row = std::clamp(f.prompt_row, 1, inner_rows);
      const int prompt_col = std::clamp(f.prompt_col, 1, inner_cols);
      const std::string prompt =
          pf::Cut(f.prompt, static_cast<std::size_t>(inner_cols - prompt_col + 1));
      // A column, row or width that is not positive means "not given": the entry then follows its
      // prompt, shares the prompt's row, or is as wide as the field is long.
      int col = f.col > 0 ? f.col : prompt_col + static_cast<int>(prompt.size());
      col = std::clamp(col, 1, inner_cols);
      const int row = std::clamp(f.row > 0 ? f.row : prompt_row, 1, inner_rows);
      // `col` is at most `inner_cols` here, so the upper limit is at least 1.
      const int width = std::clamp(f.width > 0 ? f.width : length, 1, inner_cols - col + 1);
      pf::FieldRef ref = es.AddString(pf::EntryAt{prompt_row, prompt_col, col, row}, prompt,
                                      values_[i], length, width);
      ref.Picture(f.Picture())
          .Upper(f.type == '!' || f.type == 'A')
          .Protect(f.read_only)
          .Password(f.password)
          .FirstClear(f.first_clear)
          .FirstEnd(f.first_end)
          .Help(static_cast<std::uint16_t>(f.help_index));
      if (!f.valid_chars.empty()) ref.ValidChars(f.valid_chars);
      if (f.has_colours) {
        ref.Colours(static_cast<pf::Attr>(f.colours[0]), static_cast<pf::Attr>(f.colours[1]));
      }
      // The index is captured by value because the loop variable is gone by the time the field is
      // entered.
      if (f.autopop) {
        ref.OnEnter([this, i](pf::EntryScreen& screen, pf::FieldId) { Choose(screen, i); });
      }
      // The handlers below receive or ask for screen ids; this entry lets IndexOf turn them back
      // into field indexes.
      ids_[i] = ref.Id();
    }
    es.SetCommandHandler([this](pf::EntryScreen& screen, pf::EntryCommand command) {
      if (command == pf::kEntryPickList) {
        if (const std::optional<std::size_t> i = IndexOf(screen.Current())) Choose(screen, *i);
      }
      return pf::EntryReaction::kStay;
    });
    // The numeric help index is ignored. The text is found through the current field's help key
    // instead.
    es.SetHelpHook([this, &es](std::uint16_t) {
      if (const std::optional<std::size_t> i = IndexOf(es.Current())) Help(*i);
    });
    // Returns the first forced field that is too short, or 0 when none is. Trailing blanks do not
    // count: "12345   " in a field of length 8 has only 5 characters. Read-only fields are exempt,
    // as the user could not fill them.
    es.SetAcceptCheck([this](pf::EntryScreen& screen) -> pf::FieldId {
      for (std::size_t i = 0; i < form_.fields.size(); ++i) {
        const FormField& f = form_.fields[i];
        if (f.force && !f.read_only &&
            static_cast<int>(pf::TrimBlanksRight(screen.FieldText(ids_[i])).size()) < f.Length()) {
          return ids_[i];
        }
      }
      return 0;
    });
    const pf::EntryCommand end = es.Run();
    // Closes the outline whether the form was accepted or left, hence before the test that may
    // return.
    if (outline) outline->CloseAll();
    if (end != pf::kEntryAccept) return std::nullopt;
    return values_;
  }

 private:
  std::optional<std::size_t> IndexOf(pf::FieldId id) const {
    for (std::size_t i = 0; i < ids_.size(); ++i) {
      if (ids_[i] == id) return i;
    }
    return std::nullopt;
  }

  // Looks in the request's directory first, using only the file name part of what the form says,
  // then falls back to the path as written. The test for an empty directory keeps a bare file name
  // from being looked up in the current directory by accident.
  fs::path ChoiceFile() const {
    if (form_.choice_file.empty()) return {};
    const fs::path named(form_.choice_file);
    const fs::path in_packet = request_.choice_dir / named.filename();
    if (!request_.choice_dir.empty() && fs::exists(in_packet)) return in_packet;
    return named;
  }

  // Serves both the pick-list command and fields that open their list on entry. A read-only field
  // or a missing or empty section only sounds the bell, and leaving the list without a choice
  // keeps the old value.
  void Choose(pf::EntryScreen& screen, std::size_t i) {
    const FormField& f = form_.fields[i];
    const std::vector<std::string> entries = ChoiceSection(ChoiceFile(), f.choice_key);
    if (entries.empty() || f.read_only) {
      ctx_.kit().screen().Bell();
      return;
    }
    pf::PickListSpec spec;
    spec.count = static_cast<std::int32_t>(entries.size());
    // The list numbers its items from 1. Capturing `entries` by reference works because
    // RunPickList returns before the vector goes out of scope.
    spec.item_text = [&entries](std::int32_t n) {
      return entries[static_cast<std::size_t>(n - 1)];
    };
    spec.row = 5;
    spec.col = 10;
    spec.title = std::string(kChoiceListTitle);
    pf::PickPosition position;
    const pf::PickResult result =
        pf::RunPickList(ctx_.kit(), spec, request_.pick_colours, position);
    if (result.outcome != pf::PickOutcome::kChosen) return;
    const auto length = static_cast<std::size_t>(f.Length());
    // The value is made exactly as long as the field: for length 10, "Yes" gets seven blanks and a
    // longer entry loses its tail. Reload has to follow, since the value was changed here and not
    // typed.
    values_[i] =
        pf::PadRight(pf::Cut(entries[static_cast<std::size_t>(result.index - 1)], length), length);
    screen.Reload(ids_[i]);
  }

  // Help sections use the same file layout as choice lists, so ChoiceSection reads them too.
  void Help(std::size_t i) {
    const FormField& f = form_.fields[i];
    const std::vector<std::string> lines = form_.help_file.empty() || f.help_key.empty()
                                               ? std::vector<std::string>()
                                               : ChoiceSection(form_.help_file, f.help_key);
    pf::Kit& kit = ctx_.kit();
    if (lines.empty()) {
      kit.screen().Bell();
      return;
    }
    // Two rows above the window and two for its frame are set aside, so a 25-row screen shows at
    // most 21 lines; further lines are not shown.
    const int rows = std::min<int>(static_cast<int>(lines.size()), kit.screen().Rows() - 4);
    int width = 20;
    for (const std::string& line : lines) width = std::max(width, static_cast<int>(line.size()));
    // Leaves a blank on both sides of the text. On 80 columns a longest line of 30 gives width 32,
    // left edge 24 and right edge 57, with the text starting one column in from the frame.
    width = std::min(width + 2, kit.screen().Cols() - 2);
    const int left = (kit.screen().Cols() - width) / 2;
    pf::ScopedWindow window(kit.windows(), pf::ScreenRect{2, left, 2 + rows + 1, left + width + 1},
                            pf::kWinFrame | pf::kWinClear | pf::kWinSaveBeneath,
                            ctx_.dialog_colours, " Help ");
    for (int r = 0; r < rows; ++r) {
      window->Write(pf::WindowPos{r + 1, 2}, lines[static_cast<std::size_t>(r)]);
    }
    // The window lives until the end of this scope, so waiting here is what keeps the help
    // readable.
    kit.WaitKey();
  }

  // These three are references: the context, the request and the form must outlive the screen
  // object.
  OutboundContext& ctx_;
  const FormRequest& request_;
  const FormDef& form_;
  // Both run parallel to `form_.fields`; Run sizes and fills them before the handlers can use
  // them.
  std::vector<std::string> values_;
  std::vector<pf::FieldId> ids_;
};

// ---------------------------------------------------------------------------------------
// Storing

std::optional<std::int16_t> FormConference(const OutboundContext& ctx, const FormRequest& request,
                                           std::string_view text) {
  // Yields nothing for text that names no usable conference; whether the packet really holds the
  // number is checked by the caller.
  const std::string upper = pf::Upper(pf::TrimBlanks(text));
  if (upper == "CURRENT") {
    if (request.conference < 0) return std::nullopt;
    return request.conference;
  }
  if (upper == "NETMAIL") {
    const std::int16_t net = ctx.packet.description.NetmailConference;
    if (net == store::kNoConference) return std::nullopt;
    return net;
  }
  // Digits only, so a sign is refused too. At most five of them means std::stoi cannot overflow;
  // 99999 still gets through and is turned away by the 32767 limit of the 16-bit result.
  if (upper.empty() || upper.find_first_not_of("0123456789") != std::string::npos ||
      upper.size() > 5) {
    return std::nullopt;
  }
  const int number = std::stoi(upper);
  if (number > 32767) return std::nullopt;
  return static_cast<std::int16_t>(number);
}

// Gives zone, net and node only; point and domain are left out.
std::string HostAddress(const store::PacketDescription& d) {
  return std::to_string(d.Address.zone) + ":" + std::to_string(d.Address.net) + "/" +
         std::to_string(d.Address.node);
}

// The stored message of one storage file; its name, or empty when it could not be stored.
std::string StoreAsMessage(OutboundContext& ctx, const FormRequest& request, const FormDef& form,
                           const std::vector<std::string>& values, const fs::path& storage) {
  const std::optional<std::int16_t> conference = FormConference(ctx, request, form.conference);
  const store::PacketDescription& d = ctx.packet.description;
  // Without a valid conference neither the file name nor the area can be settled, so the user is
  // told and an empty name returned. StoreForm then leaves the storage file where it is.
  if (!conference || !ctx.packet.conferences.Find(*conference)) {
    pf::TimedNotice(ctx.kit(),
                    "The form names no conference of this packet (AREANUM " +
                        (form.conference.empty() ? std::string("missing") : form.conference) +
                        "); its message was not stored.");
    return {};
  }
  OutboundHeader h;
  h.FromName = pf::Cut(FieldReferenceValue(form.from, values), kHeaderFromCapacity);
  // A referenced field left blank arrives here empty, because FieldReferenceValue trims trailing
  // blanks, and so also falls back to the login name.
  if (pf::EqualNoCase(pf::TrimBlanks(h.FromName), "USERNAME") || h.FromName.empty()) {
    h.FromName = pf::Cut(d.UserName, kHeaderFromCapacity);
  }
  h.ToName = pf::Cut(FieldReferenceValue(form.to, values), kHeaderToCapacity);
  h.Subject = pf::Cut(FieldReferenceValue(form.subject, values), kHeaderSubjectCapacity);
  // Resolves the field reference first and the keyword second, so a user may also type HOSTADDRESS
  // into the field.
  const auto address = [&](std::string_view text) {
    std::string value = FieldReferenceValue(text, values);
    if (pf::EqualNoCase(pf::TrimBlanks(value), "HOSTADDRESS")) value = HostAddress(d);
    return value;
  };
  h.OrigAddress = address(form.orig_address);
  h.DestAddress = address(form.dest_address);
  const auto zone = static_cast<std::int16_t>(d.Address.zone);
  const auto net = static_cast<std::int16_t>(d.Address.net);
  // The default must be in place before ParseOrigin, which derives the numeric parts from this
  // text.
  if (h.OrigAddress.empty()) h.OrigAddress = store::FormatNetAddress(d.Address);
  ParseOrigin(h, zone, net);
  // Either the form's mail type or the conference's own attribute makes it netmail. Only then is
  // the destination parsed; otherwise its numeric parts stay 0.
  h.NetmailConf = form.mail_type == FormMailType::kNet ||
                  (ctx.packet.conferences.PacketAttrOf(*conference) & store::paNetmailArea) != 0;
  if (h.NetmailConf) ParseDestination(h, zone, net);
  h.Private = (form.attributes & kFormPrivate) != 0;
  h.Crash = (form.attributes & kFormCrash) != 0;
  h.FileAttach = (form.attributes & kFormAttach) != 0;
  h.KillSent = (form.attributes & kFormKillSent) != 0;
  h.Hold = (form.attributes & kFormHold) != 0;
  h.FileRequest = (form.attributes & kFormRequest) != 0;
  h.Direct = form.direct;
  h.Immediate = form.immediate;
  h.ReplyToNumber = request.is_reply ? request.reply_to : 0;

  const std::string ext = store::EncodeConfExt(*conference, d.WideConfNumbers);
  StoreRequest r;
  r.text_file = storage;
  // A reply's name follows from the number it answers, while a new message takes the next name in
  // the work directory.
  r.file_name = request.is_reply ? ReplyFileName(request.reply_to, ext)
                                 : NextNewMessageName(ctx.work_dir, ext);
  r.header = h;
  r.extra_attr = kFormMessageBit;
  r.wrap_width = 79;
  r.macro_date = StoredDateOrder(pf::PackDosDateTime(ctx.Now()));
  const StoreOutcome outcome = StoreReply(ctx, r);
  // The list is tested as well as the status, because front() on an empty vector is undefined.
  if (outcome.status != StoreStatus::kStored || outcome.files.empty()) return {};
  return outcome.files.front();
}

}  // namespace

// Doubles each byte and keeps the low eight bits: 'A' (65) becomes 130, and 200 becomes 400 - 256
// = 144. The result is three bytes longer than the input, so a full field of 8 gives 11, which is
// why Field accepts values beyond the field length.
std::string HashedValue(std::string_view value) {
  std::string out = "(H)";
  for (const char c : value) {
    out += static_cast<char>((static_cast<unsigned char>(c) * 2) & 0xFF);
  }
  return out;
}

std::string FillFieldReferences(std::string_view line, const FormDef& form,
                                const std::vector<std::string>& values) {
  std::string out(line);
  std::size_t from = 0;
  for (;;) {
    const std::size_t start = out.find("&F", from);
    if (start == std::string::npos) break;
    // At most six digits are taken, which keeps the number well within range for std::stoul.
    std::size_t end = start + 2;
    while (end < out.size() && end - start < 8 && out[end] >= '0' && out[end] <= '9') ++end;
    // No digits or no closing "&" means this is ordinary text; it stays, and the search resumes
    // behind "&F".
    if (end == start + 2 || end >= out.size() || out[end] != '&') {
      from = start + 2;
      continue;
    }
    const std::size_t n = std::stoul(out.substr(start + 2, end - start - 2));
    // A number without a field leaves the reference in the line as written.
    if (n < 1 || n > form.fields.size() || n > values.size()) {
      from = end + 1;
      continue;
    }
    // Length of the whole reference, 4 for "&F1&". A 10-character value then removes 6 characters
    // behind it and a 2-character one inserts 2 blanks, so following text keeps its column. Near
    // the end of the line fewer characters may be left to remove, and the line grows.
    const std::size_t reference = end + 1 - start;
    const std::string value = Field(form, values, n - 1);
    if (reference < value.size()) {
      // The value is longer: as many characters after the reference make room for it.
      out.erase(end + 1, std::min(value.size() - reference, out.size() - (end + 1)));
    } else if (reference > value.size()) {
      out.insert(end + 1, reference - value.size(), ' ');
    }
    out.replace(start, reference, value);
    // Continues behind the inserted value, so a "&F2&" typed by the user is not expanded in turn.
    from = start + value.size();
  }
  return out;
}

// Text without a leading "#" or "&" is returned unchanged. Otherwise up to five characters after
// the mark must all be digits, so `n` stays below 100000; a lone "#" or "#1 " gives the error
// text. Unlike Field, this trims trailing blanks, as header values need no fixed width.
std::string FieldReferenceValue(std::string_view text, const std::vector<std::string>& values) {
  if (text.empty() || (text.front() != '#' && text.front() != '&')) return std::string(text);
  const std::string digits(text.substr(1, 5));
  int n = 0;
  bool number = !digits.empty();
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      number = false;
      break;
    }
    n = n * 10 + (c - '0');
  }
  if (!number || n < 1 || n > static_cast<int>(values.size())) {
    return std::string(kFieldNumberError) + std::string(text);
  }
  return std::string(pf::TrimBlanksRight(values[static_cast<std::size_t>(n - 1)]));
}

std::vector<std::string> ChoiceSection(const fs::path& file, std::string_view key) {
  std::string wanted = pf::Upper(pf::TrimBlanks(key));
  if (wanted.empty() || file.empty()) return {};
  // The key may be written with or without its star.
  if (wanted.front() != '*') wanted.insert(wanted.begin(), '*');
  std::vector<std::string> entries;
  bool inside = false;
  for (const std::string& line : ReadLines(file)) {
    if (!line.empty() && line.front() == '*') {
      // Any line starting with "*" ends the section, so only the first section with this name is
      // read. Blank lines inside it count as entries.
      if (inside) break;
      inside = pf::Upper(pf::TrimBlanksRight(line)) == wanted;
      continue;
    }
    if (inside) entries.push_back(line);
  }
  return entries;
}

std::vector<std::string> StoreForm(OutboundContext& ctx, const FormServices& services,
                                   const FormRequest& request, const FormDef& form,
                                   std::vector<std::string> values) {
  // The prefix goes on before hashing, so it is hashed along with the value. Header references and
  // prolog lines later see these processed values, not the typed ones.
  for (std::size_t i = 0; i < form.fields.size() && i < values.size(); ++i) {
    const FormField& f = form.fields[i];
    if (!f.prefix.empty()) values[i] = f.prefix + values[i];
    if (f.hash) values[i] = HashedValue(values[i]);
  }
  // Missing values become empty strings, which makes indexing by field number valid in the loops
  // below.
  values.resize(form.fields.size());
  std::vector<std::string> written;
  const fs::path text_file = ctx.work_dir / std::string(kMessageTextFile);
  for (const FormStorage& storage : form.storages) {
    fs::path text;
    if (pf::StartsWithNoCase(storage.text, "EDITOR")) {
      std::error_code ignored;
      // Clears the text of an earlier storage entry, so the editor starts without it and it cannot
      // end up in this entry's file.
      fs::remove(text_file, ignored);
      // Skips the six letters of "EDITOR", which the prefix test guarantees are there; " INTERNAL"
      // is then trimmed and compared.
      const bool internal =
          pf::EqualNoCase(pf::TrimBlanks(std::string_view(storage.text).substr(6)), "INTERNAL");
      // Giving up the text ends the whole loop, but entries already written stay and are still
      // returned, and the clean-up below runs. With no editor procedure the file does not exist
      // and AppendFile adds nothing.
      if (services.edit_text && !services.edit_text(text_file, internal)) break;
      text = text_file;
    }
    const fs::path path(storage.name);
    {
      // The inner block closes the stream before the file is used as message text or removed. An
      // existing file of this name is replaced.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (!out) continue;
      std::ifstream prolog_in;
      // Opened only to learn whether the prolog can be read; ReadLines opens it again. If it
      // cannot, the prompt and value lines are written instead.
      if (!storage.prolog.empty()) prolog_in.open(storage.prolog, std::ios::binary);
      if (prolog_in.is_open()) {
        for (const std::string& line : ReadLines(storage.prolog)) {
          out << FillFieldReferences(line, form, values) << "\r\n";
        }
      } else {
        for (std::size_t i = 0; i < form.fields.size(); ++i) {
          out << form.fields[i].prompt << ' ' << values[i] << "\r\n";
        }
      }
      AppendFile(out, text);
      AppendFile(out, storage.epilog);
      if (!out) continue;
    }
    if (form.storage_type == FormStorageType::kFido) {
      const std::string stored = StoreAsMessage(ctx, request, form, values, path);
      std::error_code ignored;
      // The storage file is removed only once its message exists. If storing failed, it stays on
      // disk but is not listed as written.
      if (!stored.empty()) {
        fs::remove(path, ignored);
        written.push_back(stored);
      }
    } else {
      written.push_back(path.string());
    }
  }
  std::error_code ignored;
  if (fs::exists(text_file)) fs::remove(text_file, ignored);
  return written;
}

// Returns false when the form cannot be read, the user leaves, or nothing was written;
// `result_name` is then left untouched. Problems found while reading are shown but do not stop the
// form.
bool FillForm(OutboundContext& ctx, const FormServices& services, const FormRequest& request,
              std::string& result_name) {
  const fs::path scratch = ctx.work_dir;
  const FormRead read = ReadFormFile(request.form_file, request.storage_dir, scratch);
  if (!read.ok) return false;
  if (!read.problems.empty() && services.show_problems) services.show_problems(read.problems);
  bool stored = false;
  // The screen keeps a reference to `read.form`, so `read` has to live as long as it does.
  FormScreen screen(ctx, request, read.form);
  if (std::optional<std::vector<std::string>> values = screen.Run()) {
    const std::vector<std::string> written =
        StoreForm(ctx, services, request, read.form, std::move(*values));
    if (!written.empty()) {
      result_name = written.back();
      stored = true;
    }
  }
  // Comes after StoreForm, which still opens files the form names, and runs whether the form was
  // accepted or left.
  RemoveFormScratchFiles(scratch);
  return stored;
}

}  // namespace poread::outbound
