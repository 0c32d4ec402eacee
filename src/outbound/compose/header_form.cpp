/*
 * Runs the data-entry window that fills an OutboundHeader before a message is written, and holds
 * the small text rules the window relies on. EditReplyHeader builds a HeaderForm for one call; Run
 * checks memory, sets the starting values, builds the fields and hands control to the entry
 * screen. The fields are bound to the header itself, except the recipient and the file transfer
 * choice, which live in the form and are copied back at the end. Code that changes a bound value
 * from outside the fields has to reload the screen afterwards. Conference bits and door flags
 * decide which fields exist and which are protected.
 */
#include "outbound/compose/header_form.h"

#include <algorithm>

#include "outbound/replies/reply_rules.h"
#include "platform/kit/keys.h"
#include "platform/kit/kit.h"
#include "platform/kit/notice.h"
#include "platform/os/system_info.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"
#include "store/conferences/conference_table.h"

namespace poread::outbound {
namespace {

namespace pf = platform;
namespace text_id = session::text;

using pf::EntryAt;
using pf::EntryCommand;
using pf::EntryReaction;
using pf::EntryScreen;
using pf::FieldId;

// The command Run binds to Alt-F2; the command handler sends it on to LookupNode.
constexpr EntryCommand kLookupNode = pf::kEntryUser;

constexpr int kLeftLabel = 2;
constexpr int kLeftEntry = 20;
constexpr int kRightLabel = 42;
constexpr int kRightEntry = 60;
constexpr int kWindowLeft = 2;
constexpr int kWindowRight = 78;
constexpr int kTopRow = 4;
constexpr int kTallTopRow = 10;
constexpr int kOkColumn = 25;
constexpr int kCancelColumn = 42;

// Indexed by the FileTransfer value, so the order must match the enum. The words are padded to the
// 7 columns the choice field is given.
const std::vector<std::string> kTransferWords = {"NOTHING", "ATTACH ", "REQUEST"};

// Header texts taken from a message may hold control bytes; they are blanks here, so they
// never reach the screen's glyphs or the BBS as they came.
std::string Printable(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    // The byte is compared as unsigned, so characters from 128 up are kept; as a signed char they
    // would be negative and count as control bytes.
    if (b < 32 || b == 127) c = ' ';
  }
  return out;
}

// A field holding only blanks or control bytes counts as empty too.
bool Empty(std::string_view s) {
  return pf::TrimControlsAndBlanks(s).empty();
}

// The fields of one form, by their role (0 when the field is not on the form).
struct Ids {
  // Build stores each id as it adds the field. PickList, Check and the cursor moves find fields
  // through these, never by position.
  FieldId short_message = 0, quote = 0, from = 0, orig = 0, to = 0, internet = 0, dest = 0;
  FieldId zone_gate = 0, private_mail = 0, crash = 0, immediate = 0, direct = 0, hold = 0;
  FieldId kill_sent = 0, transfer = 0, kill_file = 0, subject = 0, import = 0;

  // Tells PickList whether F2 should open the netmail flags list. The test for 0 is needed because
  // absent fields hold 0 and would otherwise match an id of 0. Short Message and Quote Message are
  // left out, so F2 on them only rings the bell.
  bool IsFlag(FieldId id) const {
    return id != 0 &&
           (id == zone_gate || id == private_mail || id == crash || id == immediate ||
            id == direct || id == hold || id == kill_sent || id == transfer || id == kill_file);
  }
};

// One run of the form: the values it binds, its fields and its reactions.
class HeaderForm {
 public:
  HeaderForm(OutboundContext& ctx, const HeaderFormHooks& hooks, const HeaderFormRequest& request,
             OutboundHeader& header)
      : ctx_(ctx),
        hooks_(hooks),
        request_(request),
        h_(header),
        netmail_((request.packet_attr & store::anNet) != 0),
        internet_((request.pf & store::pfInternet) != 0),
        door_flags_(ReplyRulesOf(ctx.packet.description).netmail_flags) {}

  bool Run();

 private:
  void SetStartingValues();
  void Build(EntryScreen& es);
  bool DoorAllows(std::uint16_t bit) const { return (door_flags_ & bit) != 0; }
  // Either bit settles the Private flag for the conference, so the field is protected and a flags
  // list may not change it.
  bool PrivateFixed() const {
    return (request_.packet_attr & (store::anPrivateOnly | store::anPublicOnly)) != 0;
  }
  EntryReaction PickList(EntryScreen& es);
  std::string PickText(EntryScreen& es, FieldId id, std::string& value, std::string_view list,
                       std::string_view title);
  void TakeAddressee(EntryScreen& es, const std::string& before, const std::string& value);
  void TakeFlags(EntryScreen& es);
  EntryReaction LookupNode(EntryScreen& es);
  FieldId Check() const;
  void Redirect();
  void Accept();

  // These four refer to the caller's objects, which must outlive the form; edits to h_ are seen by
  // the caller at once.
  OutboundContext& ctx_;
  const HeaderFormHooks& hooks_;
  const HeaderFormRequest& request_;
  OutboundHeader& h_;
  const bool netmail_;
  const bool internet_;
  const std::uint16_t door_flags_;
  Ids ids_;
  std::string to_;  // the recipient as edited, before it is cut to 35
  // A FileTransfer value kept as a byte, the type the choice field's callback works on. Accept
  // turns it back into the header's two flags.
  std::uint8_t transfer_ = 0;
};

void HeaderForm::SetStartingValues() {
  const store::PacketDescription& d = ctx_.packet.description;
  h_.FromName = Printable(request_.default_from);
  // A blank alias is ignored, so the default sender stays.
  if ((request_.pa & store::paAlias) != 0 && !Empty(d.Alias)) h_.FromName = d.Alias;
  // Comes after the alias on purpose: when both bits are set, the login name wins.
  if ((request_.pa & store::paLoginName) != 0) h_.FromName = Printable(request_.default_from);
  to_ = Printable(request_.initial_to);
  h_.Subject = request_.fax_conference ? std::string() : Printable(request_.subject);

  if (!request_.not_a_reply && netmail_) {
    // The packet's own zone and net go into both parses, so origin and destination are read
    // against the same base.
    const auto zone = static_cast<std::int16_t>(d.Address.zone);
    const auto net = static_cast<std::int16_t>(d.Address.net);
    const ParsedAddress orig = ParseAddress(h_.OrigAddress, zone, net);
    const ParsedAddress dest = ParseAddress(h_.DestAddress, zone, net);
    // A destination zone of 0, or one equal to the origin's, leaves the origin alone. With an
    // origin in zone 1 and a destination in zone 2, the first alternate address in zone 2 becomes
    // the origin; if there is none, the origin stays in zone 1.
    if (dest.zone != 0 && dest.zone != orig.zone) {
      for (const store::NetAddress& aka : d.AltAddresses) {
        if (static_cast<std::int16_t>(aka.zone) == dest.zone) {
          h_.OrigAddress = store::FormatNetAddress(aka);
          break;
        }
      }
    }
  }
  // Runs after the subject was set above and before it is cut below, so the limit also covers what
  // the reply rule does to the text.
  if (!request_.not_a_reply && !request_.fax_conference) {
    h_.Subject = ReplySubject(h_.Subject, ctx_.config.Get(config::kStripReplyToken));
  }
  // The packet's field limits bound what the fields hold from the start.
  const store::ReplyFieldLimits limits = d.ReplyLimits;
  // The clamp keeps a limit of 0 or less from giving a zero length: it becomes 1. Build clamps the
  // same limits the same way, so a starting value never exceeds its field.
  h_.FromName = pf::Cut(h_.FromName, static_cast<std::size_t>(std::clamp(limits.from, 1, 255)));
  to_ = pf::Cut(to_, static_cast<std::size_t>(std::clamp(limits.to, 1, 255)));
  h_.Subject = pf::Cut(h_.Subject, static_cast<std::size_t>(std::clamp(limits.subject, 1, 255)));
  // If the header has both flags set, attach wins, since the field holds one value only.
  transfer_ = static_cast<std::uint8_t>(h_.FileAttach    ? FileTransfer::kAttach
                                        : h_.FileRequest ? FileTransfer::kRequest
                                                         : FileTransfer::kNothing);
}

// Adds every field in the order of the form.
void HeaderForm::Build(EntryScreen& es) {
  const store::ReplyFieldLimits limits = ctx_.packet.description.ReplyLimits;
  // In netmail the origin address shares the row and its label starts at column 42. An entry 20
  // wide from column 20 ends at 39, while 35 would run on to column 54.
  const int name_width = netmail_ ? 20 : 35;
  auto left = [](int row) { return EntryAt{row, kLeftLabel, kLeftEntry}; };
  auto right = [](int row) { return EntryAt{row, kRightLabel, kRightEntry}; };
  ids_.short_message = es.AddYesNo(left(1), "Short Message   : ", h_.ShortMessage).Id();
  ids_.quote = es.AddYesNo(left(2), "Quote Message   : ", h_.QuoteMessage)
                   .Protect(!request_.quote_editable)
                   .Id();
  pf::FieldRef from = es.AddString(left(3), "From Whom       : ", h_.FromName,
                                   std::clamp(limits.from, 1, 255), name_width);
  // The sender can be edited only when the conference's PA bits say so.
  from.Protect((request_.pa & store::paEditable) == 0);
  ids_.from = from.Id();
  if (netmail_) {
    ids_.orig = es.AddString(right(3), "NetMail Address : ", h_.OrigAddress, 50, 15).Id();
  }
  pf::FieldRef to =
      es.AddString(left(4), "To Whom         : ", to_, std::clamp(limits.to, 1, 255), name_width);
  // In plain conferences the user sees the replaced name as soon as the cursor leaves the field.
  // Netmail and Internet conferences are skipped here; for them Redirect makes the change on
  // acceptance.
  to.OnLeave([this](EntryScreen& screen, FieldId id) {
    if (netmail_ || internet_ || !hooks_.sysop_redirect || !IsSysopName(to_)) return;
    to_ = request_.send_to_name;
    screen.Reload(id);
    if (hooks_.speak) hooks_.speak(" Message will be sent to : " + request_.send_to_name);
  });
  ids_.to = to.Id();
  // Tracks the last address row, from which the rows below are worked out.
  int row = 4;
  if (internet_) {
    row = 5;
    ids_.internet = es.AddString(left(5), "Internet Address: ", h_.DestAddress, 80, 50).Id();
  }
  if (netmail_) {
    // Bound to the same DestAddress as the Internet field, so in a conference with both bits the
    // two fields show one value.
    ids_.dest = es.AddString(right(row), "NetMail Address : ", h_.DestAddress, 50, 15).Id();
    ++row;
    ids_.zone_gate = es.AddYesNo(right(row), "Send to ZoneGate: ", h_.ZoneGate).Id();
  }
  // One blank row separates addresses and flags. Private Mail lands on row 6 in a plain
  // conference, on 7 with either netmail or Internet, and on 8 with both.
  const int r = row + 2;
  ids_.private_mail =
      es.AddYesNo(left(r), "Private Mail    : ", h_.Private).Protect(PrivateFixed()).Id();
  int last_flag_row = r;
  if (netmail_) {
    ids_.crash =
        es.AddYesNo(left(r + 1), "Crash Mail      : ", h_.Crash).Protect(!DoorAllows(nfCrash)).Id();
    ids_.immediate = es.AddYesNo(left(r + 2), "Immediate Mail  : ", h_.Immediate)
                         .Protect(!DoorAllows(nfImmediate))
                         .Id();
    ids_.direct = es.AddYesNo(left(r + 3), "Direct Mail     : ", h_.Direct)
                      .Protect(!DoorAllows(nfDirect))
                      .Id();
    ids_.hold =
        es.AddYesNo(right(r), "Hold Mail       : ", h_.Hold).Protect(!DoorAllows(nfHold)).Id();
    ids_.kill_sent = es.AddYesNo(right(r + 1), "Kill Msg/Sent   : ", h_.KillSent)
                         .Protect(!DoorAllows(nfKillSent))
                         .Id();
    const bool attach_ok = DoorAllows(nfFileAttach);
    const bool request_ok = DoorAllows(nfFileRequest);
    // The callback serves both display and change. With step and letter both 0 it only returns the
    // word for the current value; otherwise StepFileTransfer picks the next permitted value first.
    ids_.transfer =
        es.AddChoice(right(r + 2), "File Transfer   : ", transfer_, 7,
                     [attach_ok, request_ok](std::uint8_t& value, int step,
                                             std::uint8_t letter) -> std::optional<std::string> {
                       const char c = static_cast<char>(letter);
                       // Letters other than N, A and R in either case are refused by returning
                       // nothing, and the value stays as it was.
                       if (letter != 0 && std::string_view("NnAaRr").find(c) == std::string::npos) {
                         return std::nullopt;
                       }
                       if (step != 0 || letter != 0) {
                         value = static_cast<std::uint8_t>(StepFileTransfer(
                             static_cast<FileTransfer>(value), step, c, attach_ok, request_ok));
                       }
                       // The min keeps the index inside the three words whatever the byte holds.
                       return kTransferWords[std::min<std::size_t>(value, 2)];
                     })
            .Protect(!attach_ok && !request_ok)
            .Id();
    ids_.kill_file = es.AddYesNo(right(r + 3), "Kill File/Sent  : ", h_.KillFileSent)
                         .Protect(!DoorAllows(nfKillFileSent))
                         .Id();
    last_flag_row = r + 3;
  }
  // In a plain conference the flags end on row 6, so the subject is on row 8, the import file on 9
  // and the buttons on 11. In netmail without an Internet row they end on 10, giving 12, 13 and
  // 15.
  const int subject_row = last_flag_row + 2;
  const std::string_view subject_label = request_.fax_conference ? "Fax Phone Number: "
                                         : netmail_              ? "Subject/File(s) : "
                                                                 : "Subject         : ";
  ids_.subject = es.AddString(left(subject_row), subject_label, h_.Subject,
                              std::clamp(limits.subject, 1, 255), 50)
                     .Id();
  ids_.import =
      es.AddString(left(subject_row + 1), "Import Filename : ", h_.ImportFile, 65, 40).Id();
  const int button_row = subject_row + 3;
  es.AddButton(pf::WindowPos{button_row, kOkColumn}, " OK ", pf::kEntryAccept);
  es.AddButton(pf::WindowPos{button_row, kCancelColumn}, " CANCEL ", pf::kEntryCancel);
  // Ids count from 1 in the order of adding. The last two are the buttons, which get no help
  // topic, so the buttons must stay the last fields added.
  for (FieldId id = 1; id <= es.FieldCount() - 2; ++id) {
    pf::FieldRef(&es, id).Help(kHeaderFormHelpTopic);
  }
}

// F2 on a text field: its list (the field's own "@" name, else the configured one) or,
// when the user leaves it, the text it had.
std::string HeaderForm::PickText(EntryScreen& es, FieldId id, std::string& value,
                                 std::string_view list, std::string_view title) {
  // Kept for two uses: the picker gets it as the text to fall back on, and it is returned so that
  // TakeAddressee can tell whether anything was picked.
  const std::string before = value;
  const std::string named = pf::TrimControlsAndBlanks(value).starts_with('@')
                                ? std::string(pf::TrimControlsAndBlanks(value))
                                : "@" + std::string(pf::TrimControlsAndBlanks(list));
  // Neither the field nor the configuration names a list, so the bell rings and the value is left
  // untouched.
  if (named == "@") {
    es.kit().screen().Bell();
    return before;
  }
  // The field shows the list's name while the picker is open; the second reload below replaces it
  // with the result.
  value = named;
  es.Reload(id);
  value =
      config::PickForField(ctx_.lists, named, before, title, ctx_.Text(text_id::kListFileMissing));
  es.Reload(id);
  return before;
}

// An addressee picked for To Whom or the destination: in netmail (an entry starting with a
// digit) and in Internet conferences it holds the address and the name.
void HeaderForm::TakeAddressee(EntryScreen& es, const std::string& before,
                               const std::string& value) {
  // An unchanged value means nothing was picked, so a text the user typed is not split.
  if (value == before) return;
  const bool digit = !value.empty() && value[0] >= '0' && value[0] <= '9';
  // In netmail without the Internet bit, an entry that starts with no digit is a bare name and
  // stays in its field whole.
  if (!((digit && netmail_) || internet_)) return;
  // Has to be split before the assignments below: value refers to to_ or DestAddress itself, and
  // writing either first would destroy the text still to be read.
  const Addressee a = SplitAddressee(value);
  h_.DestAddress = a.address;
  to_ = a.name;
  es.ReloadAll();
  // Address and name are both filled now, so the cursor skips on to the first flag.
  es.MoveTo(ids_.private_mail);
}

// Applies one line of the flags list to the form. Flags the line does not name are switched off,
// not kept: a line with only CRASH clears Hold if the user may change it. Protected fields keep
// their values.
void HeaderForm::TakeFlags(EntryScreen& es) {
  std::string none;
  const std::string chosen = config::PickForField(
      ctx_.lists,
      "@" + std::string(
                pf::TrimControlsAndBlanks(ctx_.config.Get(config::kNetmailFlagsListFilename))),
      none, "[ Matrix Netmail Flags ]", ctx_.Text(text_id::kListFileMissing));
  // The picker was given an empty fallback text, so an empty result means nothing was chosen and
  // the flags stay.
  if (chosen.empty()) return;
  const NetmailFlags f = NetmailFlagsOf(chosen);
  // Only the fields the user may change take the list's word.
  h_.ZoneGate = f.zone_gate;
  if (!PrivateFixed()) h_.Private = f.private_mail;
  if (DoorAllows(nfCrash)) h_.Crash = f.crash;
  if (DoorAllows(nfImmediate)) h_.Immediate = f.immediate;
  if (DoorAllows(nfDirect)) h_.Direct = f.direct;
  if (DoorAllows(nfHold)) h_.Hold = f.hold;
  if (DoorAllows(nfKillSent)) h_.KillSent = f.kill_sent;
  if (DoorAllows(nfKillFileSent)) h_.KillFileSent = f.kill_file_sent;
  const bool attach_ok = DoorAllows(nfFileAttach);
  const bool request_ok = DoorAllows(nfFileRequest);
  if (attach_ok || request_ok) {
    FileTransfer t = f.transfer;
    // Same order as in StepFileTransfer: a refused attach becomes a request, and that becomes
    // nothing if requests are refused too.
    if (t == FileTransfer::kAttach && !attach_ok) t = FileTransfer::kRequest;
    if (t == FileTransfer::kRequest && !request_ok) t = FileTransfer::kNothing;
    transfer_ = static_cast<std::uint8_t>(t);
  }
  es.ReloadAll();
  es.MoveTo(ids_.subject);
}

// Finds the list by the field under the cursor. Ids are tested against 0 first because fields
// missing from this form hold 0. Whatever the outcome, the form stays open.
EntryReaction HeaderForm::PickList(EntryScreen& es) {
  const FieldId id = es.Current();
  const config::ConfigRecord& c = ctx_.config;
  if (id != 0 && id == ids_.from) {
    PickText(es, id, h_.FromName, c.Get(config::kFromFieldListFilename), "Author List");
  } else if (id != 0 && id == ids_.to) {
    // Later lines override earlier ones, so the Internet list wins over the netmail list when the
    // conference has both bits. The destination branch below keeps the same order.
    std::string list = c.Get(config::kToFieldListFilename);
    if (netmail_) list = c.Get(config::kToNetMailListFilename);
    if (internet_) list = c.Get(config::kToInternetListFileName);
    const std::string before = PickText(es, id, to_, list, "Addressee List");
    TakeAddressee(es, before, to_);
  } else if (id != 0 && (id == ids_.dest || id == ids_.internet)) {
    const std::string list =
        internet_ ? c.Get(config::kToInternetListFileName) : c.Get(config::kToNetMailListFilename);
    const std::string before = PickText(es, id, h_.DestAddress, list, "Network Addressee List");
    TakeAddressee(es, before, h_.DestAddress);
  } else if (netmail_ && ids_.IsFlag(id)) {
    TakeFlags(es);
  } else if (id != 0 && id == ids_.subject) {
    PickText(es, id, h_.Subject,
             request_.fax_conference ? c.Get(config::kFaxPhoneBookPickList)
                                     : c.Get(config::kSubjectListFileName),
             "Subject Lines");
  } else if (id != 0 && id == ids_.import) {
    PickText(es, id, h_.ImportFile, c.Get(config::kImportListFileName),
             "Files Available to Import");
  } else {
    es.kit().screen().Bell();
  }
  return EntryReaction::kStay;
}

EntryReaction HeaderForm::LookupNode(EntryScreen& es) {
  // The lookup needs a netmail conference, the cursor on To Whom, a hook and a name to search for;
  // otherwise the key just rings the bell.
  if (!netmail_ || es.Current() != ids_.to || !hooks_.lookup_node || Empty(to_)) {
    es.kit().screen().Bell();
    return EntryReaction::kStay;
  }
  if (const std::optional<std::string> address =
          hooks_.lookup_node(pf::TrimControlsAndBlanks(to_))) {
    // Only the address is taken over; the name stays as the user typed it. Without a result the
    // form is unchanged.
    h_.DestAddress = *address;
    es.ReloadAll();
    es.MoveTo(ids_.private_mail);
  }
  return EntryReaction::kStay;
}

// Returns the first required field that is blank, in form order, or 0 when nothing is missing. The
// screen calls it before accepting. The import file is optional and not tested.
FieldId HeaderForm::Check() const {
  if (Empty(h_.FromName)) return ids_.from;
  if (netmail_ && Empty(h_.OrigAddress)) return ids_.orig;
  if (Empty(to_)) return ids_.to;
  if ((netmail_ || internet_) && Empty(h_.DestAddress)) {
    // With both address fields on the form, the netmail one is named; it is 0 in a purely Internet
    // conference.
    return ids_.dest != 0 ? ids_.dest : ids_.internet;
  }
  if (Empty(h_.Subject)) return ids_.subject;
  return 0;
}

void HeaderForm::Redirect() {
  if (hooks_.sysop_redirect && IsSysopName(to_)) to_ = request_.send_to_name;
}

// Runs only after Check found the required fields filled. The two file flags come from one value,
// so at most one of them is set.
void HeaderForm::Accept() {
  h_.FileAttach = static_cast<FileTransfer>(transfer_) == FileTransfer::kAttach;
  h_.FileRequest = static_cast<FileTransfer>(transfer_) == FileTransfer::kRequest;
  h_.FromName = ProperCase(pf::TrimControlsAndBlanks(h_.FromName));
  // Must come before the casing, so that the redirected name is cased like a typed one.
  Redirect();
  to_ = ProperCase(pf::TrimControlsAndBlanks(to_));
}

// The order matters: the starting values must be in place before Build binds and sizes the fields,
// and the hooks and keys before the screen runs. The screen is local to this call, so the form its
// callbacks point to outlives it.
bool HeaderForm::Run() {
  const std::uint64_t free = hooks_.free_memory ? hooks_.free_memory() : pf::FreeMemory();
  // Tested before anything is set, so a refusal for lack of memory leaves the header as the caller
  // passed it.
  if (free < kHeaderFormMemoryFloor) {
    pf::LowMemoryNotice(ctx_.kit(), kHeaderFormMemoryName, free);
    return false;
  }
  SetStartingValues();
  // Screens with more than 25 rows have room to start the window lower, at row 10 instead of 4.
  const int top = ctx_.kit().screen().Rows() > 25 ? kTallTopRow : kTopRow;
  const std::string title = HeaderFormTitle(request_.title);
  EntryScreen es(ctx_.kit(), pf::ScreenRect{top, kWindowLeft, 0, kWindowRight}, title,
                 hooks_.colours);
  Build(es);
  // Leaving with cancel keeps the edits in the bound values instead of putting the old ones back.
  es.SetRestoreOnCancel(false);
  es.BindKey(pf::kKeyF10, pf::kEntryAccept);
  es.BindKey(pf::kKeyF3, pf::kEntryCancel);
  es.BindKey(pf::kKeyF2, pf::kEntryPickList);
  es.BindKey(pf::kKeyAltF2, kLookupNode);
  es.SetCommandHandler([this](EntryScreen& screen, EntryCommand command) {
    if (command == pf::kEntryPickList) return PickList(screen);
    if (command == kLookupNode) return LookupNode(screen);
    return EntryReaction::kStay;
  });
  es.SetAcceptCheck([this](EntryScreen&) { return Check(); });
  // Hooks may be empty, and calling an empty std::function throws, so each is tested before it is
  // used.
  if (hooks_.help) {
    es.SetHelpHook([this](std::uint16_t topic) { hooks_.help(topic); });
  }
  if (hooks_.speak && hooks_.talking_cursor) {
    es.SetTalkHook([this](std::string_view prompt, std::string_view value) {
      hooks_.speak(std::string(prompt) + " " + std::string(value));
    });
  }
  if (hooks_.speak) hooks_.speak(title);
  const bool accepted = es.Run() == pf::kEntryAccept;
  if (accepted) Accept();
  // Done on cancel too, so the header shows the recipient as it was last edited. File transfer
  // differs: without acceptance the header's two file flags keep their old values.
  h_.ToName = pf::Cut(to_, kHeaderToCapacity);
  return accepted;
}

}  // namespace

bool EditReplyHeader(OutboundContext& ctx, const HeaderFormHooks& hooks,
                     const HeaderFormRequest& request, OutboundHeader& header) {
  HeaderForm form(ctx, hooks, request, header);
  return form.Run();
}

std::string ProperCase(std::string_view name) {
  std::string out(name);
  // True while the next character begins a word. Any character other than a blank or "-" clears
  // it, digits and apostrophes included: "mary-ann o'NEIL" becomes "Mary-Ann O'neil". Bytes
  // outside A-Z and a-z pass unchanged.
  bool start = true;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z' && start) c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z' && !start) c = static_cast<char>(c - 'A' + 'a');
    start = c == ' ' || c == '-';
  }
  return out;
}

std::string HeaderFormTitle(std::string_view title) {
  // "Reply (private) to all" is shown as "Reply (private)"; a title without ")" is kept whole.
  const std::size_t close = title.find(')');
  return std::string(close == std::string_view::npos ? title : title.substr(0, close + 1));
}

FileTransfer StepFileTransfer(FileTransfer value, int step, char letter, bool attach_allowed,
                              bool request_allowed) {
  int v = static_cast<int>(value);
  switch (letter) {
    case 'N':
    case 'n':
      v = 0;
      break;
    case 'A':
    case 'a':
      v = 1;
      break;
    case 'R':
    case 'r':
      v = 2;
      break;
    default:
      // The sign and size of step do not count: -1 also moves one value forward. With both 0 the
      // value is only checked against the permissions below.
      if (step != 0) v = (v + 1) % 3;
      break;
  }
  // These two tests must stay in this order, so that a refused attach can fall through to nothing.
  // Stepping on from nothing gives 1; with attaching refused it becomes 2, and with requests
  // refused as well it ends at 0. Typed letters are checked the same way.
  if (v == 1 && !attach_allowed) v = 2;
  if (v == 2 && !request_allowed) v = 0;
  return static_cast<FileTransfer>(v);
}

// "1:105/42 - Some Name, Some Town" gives the address "1:105/42" and the name "Some Name". An
// entry of one word is all address and leaves the name empty.
Addressee SplitAddressee(std::string_view entry) {
  const std::string_view trimmed = pf::TrimControlsAndBlanks(entry);
  const std::size_t blank = trimmed.find(' ');
  Addressee a;
  a.address = std::string(trimmed.substr(0, blank));
  // substr throws when its start lies past the end, so an entry without a blank needs its own
  // case.
  std::string_view rest =
      blank == std::string_view::npos ? std::string_view() : trimmed.substr(blank);
  rest = pf::TrimControlsAndBlanks(rest);
  if (!rest.empty() && (rest.front() == '-' || rest.front() == ':')) {
    rest = pf::TrimBlanksLeft(rest.substr(1));
  }
  a.name = std::string(pf::TrimControlsAndBlanks(rest.substr(0, rest.find(','))));
  return a;
}

NetmailFlags NetmailFlagsOf(std::string_view line) {
  const std::string up = pf::AsciiUpper(line);
  // Matches anywhere in the line, inside longer words too: "IMMED" also finds "IMMEDIATE". "Crash,
  // Kill Mail, File Attach" sets crash, kill_sent and an attach transfer.
  auto has = [&up](std::string_view word) { return up.find(word) != std::string::npos; };
  NetmailFlags f;
  f.zone_gate = has("ZONE GATE");
  f.private_mail = has("PRIVATE");
  f.crash = has("CRASH");
  f.immediate = has("IMMED");
  f.direct = has("DIRECT");
  f.hold = has("HOLD");
  f.kill_sent = has("KILL MAIL");
  f.kill_file_sent = has("KILL FILE");
  const bool attach = has("FILE ATTACH");
  const bool request = has("FILE REQUEST");
  f.transfer = request  ? FileTransfer::kRequest
               : attach ? FileTransfer::kAttach
                        : FileTransfer::kNothing;
  return f;
}

bool IsSysopName(std::string_view to) {
  return pf::AsciiUpper(pf::TrimBlanksRight(to)) == "SYSOP";
}

}  // namespace poread::outbound
