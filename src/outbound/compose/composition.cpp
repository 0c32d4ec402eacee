/*
 * Carries one outgoing message from its header form through editing to a stored reply file. Four
 * entry functions each build a fresh Composition and run one flow: reply, new, modify or forward.
 * A flow settles the target conference and the header, runs the form, fills the work text file and
 * then offers the action menu, whose entries work on that same text file and header. The order
 * matters, because the form request is built from the target and header, and the text file is
 * deleted when the menu ends.
 */
#include "outbound/compose/composition.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "config/picklists/pick_list_file.h"
#include "intake/archives/file_copy.h"
#include "outbound/compose/forward_text.h"
#include "outbound/macros/text_macros.h"
#include "outbound/replies/reply_files.h"
#include "outbound/replies/stored_reply.h"
#include "outbound/replies/stored_reply_reader.h"
#include "platform/kit/kit.h"
#include "platform/kit/menu_library.h"
#include "platform/kit/notice.h"
#include "platform/kit/question.h"
#include "platform/os/dos_time.h"
#include "platform/text/text.h"
#include "session/services/problem_ids.h"
#include "session/services/text_ids.h"
#include "store/messages/conf_ext.h"
#include "store/messages/message_header.h"
#include "store/reader/quoting.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;
namespace text_id = session::text;

constexpr int kNoticeSeconds = 10;
constexpr int kShortNoticeSeconds = 5;
// The date style of the reader's header, and the width of the labels of the view lines.
constexpr int kReaderDateStyle = 2;
constexpr std::size_t kViewLabelWidth = 9;

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> ReadWhole(const fs::path& file) {
  // An empty file gives an empty string, not nullopt; only a file that cannot be opened gives
  // nullopt.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Adds `bytes` to the end of `file` (created when missing). False when it failed.
bool Append(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test, because buffered bytes may fail to reach the disk only at this point.
  out.close();
  return static_cast<bool>(out);
}

// Splits at CR LF, a lone CR or a lone LF. "a\r\n\r\nb" gives "a", "" and "b"; a break at the very
// end adds no empty line, and a last line without a break is kept.
std::vector<std::string> SplitLines(std::string_view all) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const char c = all[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Ends every line with CR LF, the last one too, so SplitLines gives the same lines back.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\r\n";
  return all;
}

// Errors are swallowed on purpose: callers use this to make sure a file is gone, and a file that
// was never there is no failure.
void Remove(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

// The menu the entries come from when no library holds it.
pf::Menu BuiltInActionMenu() {
  // Each key added here needs a row in kActions; a key without one would only bring the menu up
  // again.
  pf::Menu menu;
  menu.title = "Message Ready";
  menu.Add("~View it", kActionView);
  menu.Add("~Store it", kActionStore);
  menu.Add("~Edit it again", kActionEdit);
  menu.Add("~Print it", kActionPrint);
  menu.Add("~File it in the cabinet", kActionFile);
  menu.Add("~Hold it", kActionHold);
  menu.Add("Spell ~check", kActionSpellCheck);
  menu.Add("Change the hea~der", kActionHeader);
  menu.Add("~Abandon it", kActionAbandon);
  return menu;
}

// Which flow is running decides how addresses are parsed, whether signature and tagline are added,
// whether copies are offered, and what abandoning or renaming does to the stored file.
enum class Flow : std::uint8_t { kReply, kNew, kModify, kForward };

// One message being written, from its header to the end of the action menu.
class Composition {
 public:
  explicit Composition(CompositionEnv& env)
      : env_(env), ctx_(env.out), text_(env.out.work_dir / std::string(kMessageTextFile)) {}

  void Reply(ReplyKind kind, const AnsweredMessage& message, const fs::path& start_text);
  void New(std::int16_t conference, const NewMessagePreset& preset);
  void Modify(const std::string& file_name);
  void Forward(const AnsweredMessage& source);

  // The "Message Ready" entries; true ends the menu.
  bool View();
  bool Store();
  bool EditAgain();
  bool Print();
  bool File();
  bool Hold();
  bool SpellCheck();
  bool HeaderAgain();
  bool Abandon();

 private:
  // Fills `heading` and returns the text lines, for printing and filing alike.
  std::vector<std::string> OutputLines(output::MessageHeading& heading) const;
  const store::PacketDescription& Packet() const { return ctx_.packet.description; }
  std::int16_t Zone() const { return static_cast<std::int16_t>(Packet().Address.zone); }
  std::int16_t Net() const { return static_cast<std::int16_t>(Packet().Address.net); }
  bool ReplyLimitReached();
  bool MayWriteIn(const TargetConference& target);
  HeaderFormRequest FormRequest(std::string title, bool not_a_reply, bool quote_editable,
                                std::string default_from) const;
  bool RunForm(const HeaderFormRequest& request);
  bool ParseAddresses();
  bool ImportText(const fs::path& caller_file);
  std::string ForwardDestination(const AnsweredMessage& source) const;
  bool WriteForwardText(const AnsweredMessage& source, bool comments);
  void QuoteInto(const AnsweredMessage& message);
  MacroContext Macros() const;
  bool Edit();
  void EditAndOffer();
  StoreOutcome StoreAs(const std::string& name, bool held);
  bool Stored(const StoreOutcome& outcome, const std::string& name);
  void CrossPost();

  CompositionEnv& env_;
  OutboundContext& ctx_;
  // The work text file. The editor, the spell checker and the quote program are given its path,
  // and storing reads the text from it; it lives only as long as the flow.
  const fs::path text_;
  Flow flow_ = Flow::kReply;
  TargetConference target_;
  OutboundHeader h_;
  // The request of the flow's first form. Its title is used again by the viewer and by later
  // header changes.
  HeaderFormRequest request_;
  // The file name in the work directory under which the message is stored, or will be. It changes
  // only after a store under another name has succeeded.
  std::string stored_name_;
  // This and the next four fields describe the answered or forwarded message for the macros and
  // the store. A new message leaves them empty and the date 0; a modified one fills only the two
  // ids, from its control lines.
  std::string reply_id_;
  std::string answered_id_;
  std::uint32_t macro_date_ = 0;
  std::string author_;
  std::string recipient_;
};

// Ties a menu key to the method that carries it out; the method's result tells whether the menu is
// finished.
struct ActionRow {
  std::uint32_t key;
  bool (Composition::*run)();
};

constexpr ActionRow kActions[] = {
    {kActionView, &Composition::View},
    {kActionStore, &Composition::Store},
    {kActionEdit, &Composition::EditAgain},
    {kActionPrint, &Composition::Print},
    {kActionFile, &Composition::File},
    {kActionHold, &Composition::Hold},
    {kActionSpellCheck, &Composition::SpellCheck},
    {kActionHeader, &Composition::HeaderAgain},
    {kActionAbandon, &Composition::Abandon},
};

bool Composition::ReplyLimitReached() {
  const std::uint16_t limit = Packet().MaxReplies;
  // A limit of 0 means no limit. With a limit of 5, the fifth message can still be written and the
  // sixth is refused.
  if (limit == 0 || CountStoredReplies(ctx_.work_dir) < limit) return false;
  pf::TimedNotice(ctx_.kit(), kReplyLimitNotice, kNoticeSeconds);
  return true;
}

// A read-only conference takes messages from the sysop only.
bool Composition::MayWriteIn(const TargetConference& target) {
  if (!target.read_only || Packet().IsSysop) return true;
  pf::TimedNotice(ctx_.kit(), ctx_.Text(text_id::kReadOnlyConference), kNoticeSeconds);
  return false;
}

// Reads `h_` and `target_`, so both must be set before the call.
HeaderFormRequest Composition::FormRequest(std::string title, bool not_a_reply, bool quote_editable,
                                           std::string default_from) const {
  HeaderFormRequest r;
  r.title = std::move(title);
  r.initial_to = h_.ToName;
  r.subject = h_.Subject;
  r.packet_attr = target_.rec.PacketAttr;
  r.pa = target_.rec.PA;
  r.pf = target_.rec.PF;
  r.fax_conference = target_.fax;
  r.not_a_reply = not_a_reply;
  r.quote_editable = quote_editable;
  r.default_from = std::move(default_from);
  // A conference whose moderator field is blank falls back on the sysop of the packet.
  r.send_to_name = pf::TrimControlsAndBlanks(target_.rec.Moderator).empty() ? Packet().SysopName
                                                                            : target_.rec.Moderator;
  return r;
}

// The form, then the checks every flow makes after it. False ends the flow.
bool Composition::RunForm(const HeaderFormRequest& request) {
  // The form edits `h_` in place, so after a false result the header may already be changed;
  // HeaderAgain restores its copy for this reason.
  if (!EditReplyHeader(ctx_, env_.form, request, h_)) return false;
  if (pf::TrimControlsAndBlanks(h_.ToName).empty() ||
      pf::TrimControlsAndBlanks(h_.FromName).empty())
    return false;
  return ParseAddresses();
}

// The address texts into their parts, as each flow reads them.
bool Composition::ParseAddresses() {
  const bool netmail = target_.netmail;
  const bool internet = target_.internet;
  // Netmail cannot be delivered without a destination, so a blank one ends any flow here.
  if (netmail && pf::TrimControlsAndBlanks(h_.DestAddress).empty()) return false;
  // The forward flow tests for blank addresses in every kind of conference but splits them into
  // parts for netmail only.
  if (flow_ == Flow::kForward) {
    // A copy needs both ends; in Internet conferences the origin is the door's business.
    if (pf::TrimControlsAndBlanks(h_.DestAddress).empty()) return false;
    if (!internet && pf::TrimControlsAndBlanks(h_.OrigAddress).empty()) return false;
    if (netmail) {
      ParseOrigin(h_, Zone(), Net());
      ParseDestination(h_, Zone(), Net());
    }
    return true;
  }
  // A changed reply gets both addresses split outside Internet conferences, whether or not it is
  // netmail.
  if (flow_ == Flow::kModify) {
    if (!internet) {
      ParseOrigin(h_, Zone(), Net());
      ParseDestination(h_, Zone(), Net());
    }
    return true;
  }
  if (netmail) ParseDestination(h_, Zone(), Net());
  // A reply has its origin parsed even in an Internet conference; a new message there does not.
  if (flow_ == Flow::kReply || !internet) ParseOrigin(h_, Zone(), Net());
  return true;
}

// The import file's text at the end of the text file: the caller's own file as it is
// (it may be longer than the field shows, so its beginning is enough), any other name
// found in the "Pondra System Path" directory. False (after the notice) when it is not
// there.
bool Composition::ImportText(const fs::path& caller_file) {
  const std::string name(pf::TrimControlsAndBlanks(h_.ImportFile));
  fs::path file;
  // An empty name is the beginning of every path and would pick the caller's file, so callers test
  // the field for blanks first. With the caller's file "C:\TMP\START.TXT", a field cut to
  // "C:\TMP\STA" still matches.
  if (!caller_file.empty() && std::string_view(caller_file.string()).starts_with(name)) {
    file = caller_file;
  } else {
    file = name;
    // An absolute name is used as it stands. A relative one is joined to the configured directory,
    // or to the startup path when that setting is blank.
    if (file.is_relative()) {
      const std::string system(
          pf::TrimControlsAndBlanks(ctx_.config.Get(config::kPondraSystemPath)));
      const std::string base = system.empty() ? ctx_.lists.files.startup_path : system;
      file = fs::path(base) / name;
    }
  }
  const std::optional<std::string> contents = ReadWhole(file);
  if (!contents) {
    pf::TimedNotice(ctx_.kit(), pf::FormatText(ctx_.Text(text_id::kImportFileMissing), name),
                    kNoticeSeconds);
    return false;
  }
  Append(text_, *contents);
  return true;
}

MacroContext Composition::Macros() const {
  MacroContext m;
  m.MsgDate = macro_date_;
  m.FromName = h_.FromName;
  m.ToName = h_.ToName;
  m.AuthorName = author_;
  m.RecipientName = recipient_;
  m.UserName = Packet().UserName;
  m.Alias = Packet().Alias;
  m.SysopName = Packet().SysopName;
  return m;
}

// The quoted message, after the reply header line; or the quote program's work.
void Composition::QuoteInto(const AnsweredMessage& message) {
  const std::string end_marker = store::EndMarkerOr(ctx_.Text(text_id::kEndOfMessageMarker));
  const std::string program(
      pf::TrimControlsAndBlanks(ctx_.config.Get(config::kOptionalQuoteProgram)));
  // With a quote program configured, the message is exported to the text file and the program is
  // run on it. The function then returns, so neither the reply header line nor the built-in
  // quoting is added.
  if (!program.empty()) {
    store::ExportRequest request;
    request.tag = std::string(store::kQuoteProgramExportTag);
    request.date = store::SortText(message.date_written);
    request.from = message.from;
    request.to = message.to;
    request.subject = message.subject;
    request.end_marker = end_marker;
    // The program runs only after a successful export (code 0) and when the caller supplied a way
    // to run commands.
    if (store::ExportWithHeader(text_, request, message.lines) == 0 && env_.run_command) {
      env_.run_command(config::CommandWithFile(program, text_.string()));
    }
    return;
  }
  const MacroContext macros = Macros();
  // Holds `macros` by reference, so it must not outlive this call.
  const config::EntryTransform expand = [&macros, this](std::string_view entry) {
    return ExpandMacros(entry, macros, ctx_.Now());
  };
  std::string line = config::PickOrLiteral(ctx_.lists, ctx_.config.Get(config::kReplyHeader),
                                           ctx_.Text(text_id::kReplyHeaderListTitle),
                                           ctx_.Text(text_id::kReplyHeaderListMissing), expand);
  // An empty choice leaves the header line out, and the quoted text comes first.
  if (!line.empty()) {
    line = BackslashNToLineBreaks(ExpandMacros(line, macros, ctx_.Now()));
    Append(text_, line + "\r\n");
  }
  store::Quote(true, text_, ctx_.config.Get(config::kQuoteWidth),
               store::QuotePrefix(ctx_.config.Get(config::kQuoteCharacters), message.from),
               message.lines, end_marker);
}

// False means that no editor is available or that the editor reported failure. EditAndOffer then
// skips the menu and drops the text, whereas EditAgain ignores the result and returns to the menu.
bool Composition::Edit() {
  if (!env_.edit_text) return false;
  config::MessageTextRequest r;
  r.file = text_.string();
  r.sender = h_.FromName;
  r.recipient = h_.ToName;
  r.subject = h_.Subject;
  r.conference_number = target_.number;
  r.conference_name = target_.name;
  r.use_small_editor = h_.ShortMessage;
  return env_.edit_text(r);
}

// Editing, then the "Message Ready" menu until an entry ends it; then the text file goes.
void Composition::EditAndOffer() {
  if (Edit()) {
    pf::Menu menu;
    bool loaded = false;
    // The files are tried in order and the first one that holds the menu wins, so earlier files
    // override later ones.
    for (const fs::path& file : env_.menu_files) {
      pf::MenuLoadResult result = pf::LoadMenu(file, pf::kReplyActionMenuName);
      if (result.ok) {
        menu = std::move(result.menu);
        loaded = true;
        break;
      }
    }
    if (!loaded) menu = BuiltInActionMenu();
    menu.MakeCurrent(ctx_.config.Get(config::kSaveMenuDefaultOption));
    pf::MenuRunOptions options;
    if (env_.form.help) options.on_help = [this](std::uint16_t topic) { env_.form.help(topic); };
    options.show_cursor = static_cast<bool>(env_.form.speak);
    for (bool done = false; !done;) {
      const pf::MenuResult result = pf::PopUpMenu(ctx_.kit(), menu, env_.menu_colours, options);
      // Leaving the menu without a choice only rings the bell; the message must be stored, held or
      // abandoned explicitly.
      if (result.outcome != pf::MenuOutcome::kChosen) {
        ctx_.kit().screen().Bell();
        continue;
      }
      for (const ActionRow& row : kActions) {
        // A key without a row leaves `done` false, and the menu comes up again.
        if (row.key == result.key) done = (this->*row.run)();
      }
    }
  }
  // Runs after a failed edit as well, so no text is left behind for the next message.
  Remove(text_);
}

// Gathers the settings, the header and the details of the answered message into one request.
// Store, Hold and the uncommented forward all go through here, so a field added to the request
// needs setting only once.
StoreOutcome Composition::StoreAs(const std::string& name, bool held) {
  StoreRequest r = StoreRequestFromSettings(ctx_.config);
  r.held = held;
  r.text_file = text_;
  r.file_name = name;
  r.header = h_;
  r.reply_id = reply_id_;
  r.answered_id = answered_id_;
  r.macro_date = macro_date_;
  r.answered_author = author_;
  r.answered_recipient = recipient_;
  if (flow_ == Flow::kModify) {
    // The stored text already ends with the signature and tagline it got when it was
    // first stored; another pair would only repeat them.
    r.signature_source.clear();
    r.tagline_source.clear();
  }
  return StoreReply(ctx_, r);
}

// After a store under `name`: true when the menu is done. A changed stored reply that now
// lives under another name (held) leaves its old file.
bool Composition::Stored(const StoreOutcome& outcome, const std::string& name) {
  // When the write failed and no file came out of it, the menu stays open, because ending it would
  // delete the text. When some files were written, the menu ends.
  if (outcome.status == StoreStatus::kWriteFailed) return !outcome.files.empty();
  if (outcome.status == StoreStatus::kStored && name != stored_name_) {
    // The old file must go before `stored_name_` takes the new name, which is the only record of
    // the old one. Without this, a changed reply that is now held would exist twice.
    if (flow_ == Flow::kModify) Remove(ctx_.work_dir / stored_name_);
    stored_name_ = name;
  }
  return true;
}

bool Composition::View() {
  if (!env_.view) {
    ctx_.kit().screen().Bell();
    return false;
  }
  const std::optional<std::string> all = ReadWhole(text_);
  // An unreadable text file still shows the header lines. The result is false so that the menu
  // returns after viewing.
  env_.view(MessageViewLines(h_, all ? SplitLines(*all) : std::vector<std::string>{}),
            HeaderFormTitle(request_.title));
  return false;
}

bool Composition::Store() {
  // A held reply that is changed and stored again stays held, since the state is read from its
  // name.
  const bool held = IsHeldName(stored_name_);
  const StoreOutcome outcome = StoreAs(stored_name_, held);
  const bool done = Stored(outcome, stored_name_);
  // Copies are offered only for a message that was really stored, is not held, and is not a change
  // to an earlier one, so changing a reply does not send its copies a second time.
  if (outcome.status == StoreStatus::kStored && !held && flow_ != Flow::kModify) CrossPost();
  return done;
}

bool Composition::EditAgain() {
  Edit();
  return false;
}

// The message as printed and filed: its header block and the text of EMAIL.TXT. It has
// no number yet, and the date is now.
std::vector<std::string> Composition::OutputLines(output::MessageHeading& heading) const {
  heading.forum = output::ForumName(ctx_.packet.conferences, target_.number);
  heading.host = Packet().BbsId;
  heading.date = pf::DateText(ctx_.Now(), kReaderDateStyle);
  heading.private_mail = h_.Private;
  const std::vector<std::string> view = MessageViewLines(h_, {});
  // Cuts the label off the view line: "FROM:    Ann" becomes "Ann", with the address still
  // attached in netmail. The labels in MessageViewLines must therefore stay exactly
  // kViewLabelWidth (9) characters wide, and From and To must stay its first two lines.
  heading.from = view[0].substr(kViewLabelWidth);
  heading.to = view[1].substr(kViewLabelWidth);
  heading.subject = h_.Subject;
  const std::optional<std::string> all = ReadWhole(text_);
  return all ? SplitLines(*all) : std::vector<std::string>{};
}

bool Composition::Print() {
  if (env_.printing == nullptr) {
    ctx_.kit().screen().Bell();
    return false;
  }
  output::MessageHeading heading;
  const std::vector<std::string> lines = OutputLines(heading);
  output::PrintMessage(*env_.printing, false, env_.printing->config.Get(config::kPrinterPort),
                       lines, &heading);
  return false;
}

bool Composition::File() {
  if (env_.cabinet == nullptr) {
    ctx_.kit().screen().Bell();
    return false;
  }
  output::MessageHeading heading;
  const std::vector<std::string> lines = OutputLines(heading);
  output::FileMessage(*env_.cabinet, false, env_.cabinet->last_cabinet, lines, &heading);
  return false;
}

bool Composition::Hold() {
  // Works on a copy of the name, so a failed store leaves `stored_name_` as it was and the menu
  // can go on.
  std::string name = stored_name_;
  if (!IsHeldName(name)) {
    // Names starting with "!N" take the next free held name for the conference; other names are
    // turned into their held form.
    name = pf::StartsWithNoCase(name, "!N")
               ? NextNewMessageName(ctx_.work_dir,
                                    store::EncodeConfExt(target_.number, Packet().WideConfNumbers),
                                    true)
               : HeldFileName(name);
  }
  return Stored(StoreAs(name, true), name);
}

bool Composition::SpellCheck() {
  std::string command(pf::TrimControlsAndBlanks(ctx_.config.Get(config::kSpellCheckerProgram)));
  // A blank setting falls back on the built-in command.
  if (command.empty()) command = kDefaultSpellChecker;
  if (!env_.run_command) {
    ctx_.kit().screen().Bell();
    return false;
  }
  env_.run_command(config::CommandWithFile(command, text_.string()));
  return false;
}

bool Composition::HeaderAgain() {
  // Kept so that cancelling the form, or leaving a required name or address blank, puts the whole
  // header back, including address parts already parsed.
  const OutboundHeader before = h_;
  // The current From name is the default, so a sender chosen earlier is not replaced by the user's
  // own name.
  HeaderFormRequest again = FormRequest(request_.title, true, false, h_.FromName);
  if (!RunForm(again)) h_ = before;
  return false;
}

bool Composition::Abandon() {
  // A changed stored reply stays as it was; a new one is not kept.
  if (flow_ != Flow::kModify) Remove(ctx_.work_dir / stored_name_);
  return true;
}

// The copies offered after a store: every conference selected in the conference list
// that the user may write in, other than the message's own.
void Composition::CrossPost() {
  const store::ConferenceTable& table = ctx_.packet.conferences;
  bool copied = false;
  for (std::int32_t i = 0; i < table.ConfCount(); ++i) {
    const store::ConferenceRec& rec = table.at(i);
    if (rec.ReaderSelected == 0 || rec.ConfNumber == target_.number) continue;
    const TargetConference other = TargetOf(ctx_.packet, rec.ConfNumber);
    // The same rule as in MayWriteIn but without its notice, so read-only conferences are passed
    // over silently.
    if (other.read_only && !Packet().IsSysop) continue;
    if (!pf::AskYesNo(ctx_.kit(),
                      pf::FormatText(ctx_.Text(text_id::kCrossPostQuestion), other.name), true,
                      ctx_.dialog_colours)) {
      continue;
    }
    // The conference of the copy is carried by its file name; Modify later reads it back from
    // there.
    const std::string copy = NextNewMessageName(
        ctx_.work_dir, store::EncodeConfExt(rec.ConfNumber, Packet().WideConfNumbers));
    // Copies the file that was stored, not the work text. A failed copy is reported and the loop
    // goes on with the next conference.
    if (const int err = intake::CopyFileSafely((ctx_.work_dir / stored_name_).string(),
                                               (ctx_.work_dir / copy).string())) {
      if (ctx_.services.problem) {
        ctx_.services.problem(session::problem::kStoredMessageWriteFailed, std::to_string(err), "");
      }
      continue;
    }
    copied = true;
  }
  // Counted afresh from the directory instead of added up, so the counter agrees with the files
  // there.
  if (copied) ctx_.packet.description.ReplyCounter = CountStoredReplies(ctx_.work_dir);
}

void Composition::Reply(ReplyKind kind, const AnsweredMessage& message,
                        const fs::path& start_text) {
  flow_ = Flow::kReply;
  if (ReplyLimitReached()) return;
  const bool base36 = Packet().WideConfNumbers;
  stored_name_ = ReplyFileName(message.number, store::EncodeConfExt(message.conference, base36));
  std::int16_t conference = message.conference;
  // A plain reply stays in the message's own conference; the other kinds ask for one. The sysop
  // answering in conference 0 is asked first: Yes leads to the choice, No stays, and Escape ends
  // the reply.
  bool elsewhere = kind != ReplyKind::kReply;
  if (kind == ReplyKind::kReply && message.conference == 0 && Packet().IsSysop) {
    const pf::Answer answer = pf::AskYesNoOrEscape(
        ctx_.kit(), ctx_.Text(text_id::kReplyElsewhereQuestion), true, ctx_.dialog_colours);
    if (answer == pf::Answer::kEscape) return;
    elsewhere = answer == pf::Answer::kYes;
  }
  if (elsewhere) {
    if (!env_.choose_conference) return;
    const std::optional<std::int16_t> chosen = env_.choose_conference(message.conference);
    if (!chosen) return;
    conference = *chosen;
    // Used whenever a conference was chosen, even if it is the message's own.
    stored_name_ = ForeignReplyFileName(message.number, store::EncodeConfExt(conference, base36));
  }
  target_ = TargetOf(ctx_.packet, conference);
  if (!MayWriteIn(target_)) return;

  const fs::path stored = ctx_.work_dir / stored_name_;
  // An answer to this message already exists. Escape leaves it alone, No opens it for changing,
  // and Yes deletes it and starts afresh.
  if (fs::exists(stored)) {
    const pf::Answer answer = pf::AskYesNoOrEscape(
        ctx_.kit(), ctx_.Text(text_id::kRewriteReplyQuestion), false, ctx_.dialog_colours);
    if (answer == pf::Answer::kEscape) return;
    if (answer == pf::Answer::kNo) {
      Modify(stored_name_);
      return;
    }
    Remove(stored);
  }

  // The answered message's conference may differ from the target, and the defaults need to know
  // whether the original was netmail.
  const TargetConference answered_in = TargetOf(ctx_.packet, message.conference);
  ReplyStart start =
      ReplyDefaults(Packet(), ctx_.config, target_, message, kind, answered_in.netmail);
  h_ = start.header;
  // Puts the caller's prepared text into the import field. While the field stays filled, that text
  // is imported and nothing is quoted.
  h_.ImportFile = start_text.string();
  author_ = message.from;
  recipient_ = message.to;
  macro_date_ = StoredDateOrder(message.date_written);
  reply_id_ = message.kludges.Get(store::KludgeKind::kMsgId);
  answered_id_ = message.message_id;

  // The quote choice can be edited in the form only when the setting is to prompt.
  const bool prompt = ctx_.config.Get(config::kWhenToQuote) == config::WhenToQuote::kPrompt;
  request_ = FormRequest(" Reply Mail " + target_.name + " ", false, prompt, Packet().UserName);
  if (!RunForm(request_)) return;

  // A fresh text: an earlier export left in the work directory is not part of it.
  Remove(text_);
  if (!start.first_line.empty()) Append(text_, start.first_line + "\r\n");
  if (!pf::TrimControlsAndBlanks(h_.ImportFile).empty()) {
    if (!ImportText(start_text)) {
      Remove(text_);
      return;
    }
  } else if (h_.QuoteMessage) {
    QuoteInto(message);
  }
  EditAndOffer();
}

void Composition::New(std::int16_t conference, const NewMessagePreset& preset) {
  flow_ = Flow::kNew;
  if (ReplyLimitReached()) return;
  target_ = TargetOf(ctx_.packet, conference);
  if (!MayWriteIn(target_)) return;
  h_ = NewMessageDefaults(Packet(), ctx_.config, target_, preset);
  const std::string& name = preset.title_name.empty() ? target_.name : preset.title_name;
  request_ = FormRequest("New Mail " + name, true, false, Packet().UserName);
  if (!RunForm(request_)) return;
  // The name is chosen only after the form is accepted.
  stored_name_ =
      NextNewMessageName(ctx_.work_dir, store::EncodeConfExt(conference, Packet().WideConfNumbers));
  Remove(text_);
  // There is no caller file here, so the name is always looked up as a path. The text file was
  // removed just before because ImportText appends.
  if (!pf::TrimControlsAndBlanks(h_.ImportFile).empty() && !ImportText({})) {
    Remove(text_);
    return;
  }
  EditAndOffer();
}

void Composition::Modify(const std::string& file_name) {
  flow_ = Flow::kModify;
  stored_name_ = file_name;
  // The conference comes from the file name alone. A name that yields none is treated like an
  // unreadable file: a notice is shown and nothing is changed.
  const std::optional<std::int16_t> conference =
      ConferenceOfName(file_name, Packet().WideConfNumbers);
  const std::optional<StoredReply> reply =
      conference ? ReadStoredReply(ctx_.work_dir / file_name) : std::nullopt;
  if (!reply) {
    pf::TimedNotice(ctx_.kit(), std::string(kStoredReplyMissing) + file_name, kNoticeSeconds);
    return;
  }
  target_ = TargetOf(ctx_.packet, *conference);
  h_ = OutboundHeaderOf(*reply, Zone(), Net());
  // These flags are taken from the target as it is now; MessageViewLines shows addresses only when
  // the netmail flag is set.
  h_.NetmailConf = target_.netmail;
  h_.InternetConf = target_.internet;
  h_.ShortMessage = ctx_.config.Get(config::kUseSmallMsgEditorAsDefault);
  // The text comes from the stored reply, so quoting and importing are switched off.
  h_.QuoteMessage = false;
  h_.ImportFile.clear();
  // Recovers the ids so that storing again passes them on. "REPLY: abc" gives "abc", since the
  // first 6 characters are the label. If a label occurs twice, the last line wins.
  for (const std::string& line : reply->control_lines) {
    if (pf::StartsWithNoCase(line, "REPLY:"))
      reply_id_ = std::string(pf::TrimControlsAndBlanks(line.substr(6)));
    if (line.starts_with(kInReplyToLine))
      answered_id_ = std::string(pf::TrimControlsAndBlanks(line.substr(kInReplyToLine.size())));
  }
  request_ = FormRequest("Modify Mail " + target_.name, true, true, h_.FromName);
  if (!RunForm(request_)) return;
  Remove(text_);
  // Only the work text is written here; the stored file stays untouched until the user stores or
  // holds the message.
  if (!Append(text_, JoinLines(reply->text))) {
    pf::TimedNotice(ctx_.kit(), std::string(kStoredReplyMissing) + file_name, kNoticeSeconds);
    Remove(text_);
    return;
  }
  EditAndOffer();
}

// Where a netmail copy goes: the original's sender (parts that are 0 are the BBS's), or
// the origin of its INTL line.
std::string Composition::ForwardDestination(const AnsweredMessage& source) const {
  const store::MsgHeader& mh = source.header;
  const store::NetAddress& bbs = Packet().Address;
  // Each part falls back on its own: an original with zone 0, net 5 and node 7 on a BBS in zone 2
  // gives zone 2, net 5, node 7.
  ParsedAddress dest{static_cast<std::int16_t>(mh.OrigZone != 0 ? mh.OrigZone : bbs.zone),
                     static_cast<std::int16_t>(mh.OrigNet != 0 ? mh.OrigNet : bbs.net),
                     static_cast<std::int16_t>(mh.OrigNode != 0 ? mh.OrigNode : bbs.node), 0, ""};
  const std::string_view intl =
      pf::TrimControlsAndBlanks(source.kludges.Get(store::KludgeKind::kIntl));
  // The origin is the second word: "2:1/1 3:4/5" gives "3:4/5". Without a blank there is no second
  // word, and the address from the header stands.
  if (const std::size_t blank = intl.find(' '); blank != std::string_view::npos) {
    const std::string_view second = pf::TrimControlsAndBlanks(intl.substr(blank));
    const std::string_view word = second.substr(0, second.find(' '));
    if (!word.empty()) dest = ParseAddress(word, dest.zone, dest.net);
  }
  return FormatAddress(dest);
}

// EMAIL.TXT for the copy; false (after the notice) when it could not be written.
bool Composition::WriteForwardText(const AnsweredMessage& source, bool comments) {
  // The commenter's name and address come from `h_`, so this must run after the form.
  ForwardBlock block;
  block.from = source.from;
  block.from_address = SenderAddress(source.header, source.kludges, Packet().Address.zone);
  block.to = source.to;
  block.to_address = RecipientAddress(source.header, Packet().Address.zone);
  // A source conference that is not in the table leaves the forum name empty.
  if (const std::optional<std::int32_t> at = ctx_.packet.conferences.Find(source.conference)) {
    block.forum = ForumOf(ctx_.packet.conferences.at(*at));
  }
  block.comments = comments;
  block.commenter = h_.FromName;
  // A packet without a netmail address has nothing to put in the parentheses.
  const ParsedAddress origin = ParseAddress(h_.OrigAddress, Zone(), Net());
  if (origin.net != 0 || origin.node != 0) block.commenter_address = h_.OrigAddress;
  block.closing_text = ctx_.Text(text_id::kForwardCommentsLine);
  block.end_marker = store::EndMarkerOr(ctx_.Text(text_id::kEndOfMessageMarker));
  const std::string all = ForwardText(block, source.lines);

  Remove(text_);
  std::ofstream out(text_, std::ios::binary | std::ios::trunc);
  if (!out) {
    pf::TimedNotice(ctx_.kit(), kForwardCreateFailed, kNoticeSeconds);
    return false;
  }
  out.write(all.data(), static_cast<std::streamsize>(all.size()));
  out.close();
  // Tested after closing, since a full disk may show only then. The partial file is removed so
  // that it cannot be stored as the message.
  if (!out) {
    pf::TimedNotice(ctx_.kit(), kForwardCloseFailed, kShortNoticeSeconds);
    Remove(text_);
    return false;
  }
  return true;
}

void Composition::Forward(const AnsweredMessage& source) {
  flow_ = Flow::kForward;
  const std::optional<std::int32_t> at = ctx_.packet.conferences.Find(source.conference);
  // Both the packet and the conference the message comes from must allow forwarding; a conference
  // missing from the table counts as a refusal. The target is checked separately by MayWriteIn.
  const bool conference_allows =
      at && (ctx_.packet.conferences.at(*at).PF & store::pfForwarding) != 0;
  if (!Packet().ForwardingAllowed || !conference_allows) {
    if (ctx_.services.problem) {
      ctx_.services.problem(session::problem::kForwardingNotAllowed, "", "");
    }
    return;
  }
  if (ReplyLimitReached() || !env_.choose_conference) return;
  const std::optional<std::int16_t> chosen = env_.choose_conference(source.conference);
  if (!chosen) return;
  target_ = TargetOf(ctx_.packet, *chosen);
  if (!MayWriteIn(target_)) return;

  NewMessagePreset preset;
  preset.subject = source.subject;
  h_ = NewMessageDefaults(Packet(), ctx_.config, target_, preset);
  h_.QuoteMessage = true;
  if (target_.internet) {
    h_.OrigAddress.clear();
    h_.DestAddress.clear();
  } else {
    // Outside netmail the copy takes its own origin as destination, because ParseAddresses ends a
    // forward whose destination is blank.
    h_.DestAddress = target_.netmail ? ForwardDestination(source) : h_.OrigAddress;
  }
  author_ = source.from;
  recipient_ = source.to;
  macro_date_ = StoredDateOrder(source.date_written);

  request_ = FormRequest(target_.netmail ? "Matrix Forward Mail" : "Forward Mail", true, false,
                         Packet().UserName);
  if (!RunForm(request_)) return;
  stored_name_ = NextNewMessageName(ctx_.work_dir,
                                    store::EncodeConfExt(target_.number, Packet().WideConfNumbers));

  const pf::Answer answer =
      pf::AskYesNoOrEscape(ctx_.kit(), kForwardCommentsQuestion, false, ctx_.dialog_colours);
  // Escape ends the forward before any text is written.
  if (answer == pf::Answer::kEscape) return;
  const bool comments = answer == pf::Answer::kYes;
  if (!WriteForwardText(source, comments)) return;
  // With comments the user edits the text and gets the action menu; without them the copy is
  // stored at once.
  if (comments) {
    EditAndOffer();
    return;
  }
  const StoreOutcome outcome = StoreAs(stored_name_, false);
  // Removed before the status is tested, so the text goes whether or not the store worked.
  // CrossPost does not need it, as it copies the stored file.
  Remove(text_);
  if (outcome.status != StoreStatus::kStored) return;
  CrossPost();
  pf::TimedNotice(ctx_.kit(), std::string(kForwardedNotice) + std::to_string(target_.number),
                  kShortNoticeSeconds);
}

}  // namespace

// Each entry function uses its own Composition, so no header, name or id carries over from one
// message to the next.
void ReplyToMessage(CompositionEnv& env, ReplyKind kind, const AnsweredMessage& message,
                    const std::filesystem::path& start_text) {
  Composition(env).Reply(kind, message, start_text);
}

void WriteNewMessage(CompositionEnv& env, std::int16_t conference, const NewMessagePreset& preset) {
  Composition(env).New(conference, preset);
}

void ModifyStoredReply(CompositionEnv& env, const std::string& file_name) {
  Composition(env).Modify(file_name);
}

void ForwardMessage(CompositionEnv& env, const AnsweredMessage& source) {
  Composition(env).Forward(source);
}

// Builds three labelled lines and a blank one, then the text. Addresses follow the names only in
// netmail and only when present. OutputLines relies on the order and on the label width.
std::vector<std::string> MessageViewLines(const OutboundHeader& header,
                                          const std::vector<std::string>& text) {
  const bool netmail = header.NetmailConf;
  std::vector<std::string> lines;
  lines.push_back("FROM:    " + header.FromName +
                  (netmail && !header.OrigAddress.empty() ? " " + header.OrigAddress : ""));
  lines.push_back("TO:      " + header.ToName +
                  (netmail && !header.DestAddress.empty() ? " " + header.DestAddress : ""));
  lines.push_back("SUBJECT: " + header.Subject);
  lines.emplace_back();
  lines.insert(lines.end(), text.begin(), text.end());
  return lines;
}

}  // namespace poread::outbound
