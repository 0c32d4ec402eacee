#pragma once
// Numbers of the texts in the language file POLANG.DEF.
//
// Fetch a text with LanguageTable::Fetch(text::kSomeName). The shipped file follows these
// conventions, which the comments below rely on:
// - "%s" marks where the caller puts its value (kRuleSaved uses "%1"); the caller replaces
//   the first occurrence. kCarbonCopyNotFound alone has no marker: it is written right
//   after the name it is about.
// - Button texts read "Label|hint": the button shows the part before "|" (at most 10
//   characters) and takes its first character as the hot key. Packet tools 9 to 14 read
//   "Label|command".
// - Yes/no questions name their default answer below.
// - A text the user emptied comes back as ""; only the places whose comment says so treat
//   an empty text as "skip this step".
// Every number here has an entry in data/POLANG.DEF, and every entry there a name here.

namespace poread::session::text {

// Session: start-up, desktop, settings.

/// Internal editor, first prompt text handed to it at start-up: the yes/no question asked when the
/// user leaves a changed text without saving.
inline constexpr int kEditorAbandonQuestion = 24;
/// Internal editor, second prompt text handed to it at start-up: the key hint written centred on
/// the bottom frame line of a framed editor window (outer blanks kept).
inline constexpr int kEditorKeyHint = 25;
/// Desktop quit: asked after a confirmed quit while first-time setup is pending; yes/no, default
/// Yes; yes saves as the save-settings command does.
inline constexpr int kSaveSettingsQuestion = 134;
/// Desktop save-settings command: timed notice (10 seconds) after the configuration and colour
/// files were written.
inline constexpr int kSettingsSaved = 136;
/// Desktop save-settings command: timed notice (10 seconds) when the configuration file cannot be
/// written; %s = the configuration file path.
inline constexpr int kSettingsSaveFailed = 137;
/// Desktop save-settings command: timed notice (10 seconds) when the configuration was written but
/// the colour file was not; %s = the colour file path.
inline constexpr int kColoursSaveFailed = 138;
/// Configuration screens: the subtitle every configuration entry screen shows.
inline constexpr int kConfigScreenSubtitle = 139;
/// Configuration screens, accepting: asked when a directory field names a directory that does
/// not exist; %s = the directory as typed; yes/no, default Yes. Yes creates it.
inline constexpr int kDirectoryMissingQuestion = 259;
/// Configuration screens, accepting: message line when the directory could not be created; %s =
/// the directory as typed.
inline constexpr int kDirectoryNotCreated = 260;
/// Configuration screens, accepting: message line when the program may not write into the
/// directory; %s = the directory as typed.
inline constexpr int kDirectoryNotWritable = 261;
/// Desktop quit: asked when "Use Escape to Quit Pondra:" is on; yes/no, default Yes. An empty text
/// skips the question.
inline constexpr int kQuitQuestion = 197;

// Packet intake: choosing, unpacking, packing, bulletins.

/// Leaving the work directory: shown while the reader returns to the start directory and empties
/// the work directory.
inline constexpr int kLeavingWorkDirectory = 2;
/// Unpacking: the message window shown while the whole packet is extracted into the work directory.
inline constexpr int kUnpackingPacket = 3;
/// Unpacking: asked (after two beeps) when a reply packet for this packet already exists; %s = the
/// reply file name; yes/no, default No. Yes deletes it, No extracts its replies into the work
/// directory.
inline constexpr int kOldReplyQuestion = 4;
/// Unpacking: asked (after two beeps) when a hold file for this packet already exists; %s = the
/// hold file name; yes/no, default No. Yes deletes it, No extracts it into the work directory.
inline constexpr int kOldHoldQuestion = 6;
/// Packing: announces an upload-list file while it is added to the reply packet; %s = the file
/// name.
inline constexpr int kAddingUploadFile = 11;
/// Packing: announces (with a key wait) a file named in the upload list that does not exist; %s =
/// the file name.
inline constexpr int kUploadFileMissing = 13;
/// Packing: the message window shown while the reply packet is built.
inline constexpr int kPackingReplies = 14;
/// Packing: the message window shown while MAIL.FDX (and rewritten mail files) are freshened into
/// the packet archive.
inline constexpr int kStoringIndexInPacket = 16;
/// Unpacking: title of the dialog that confirms moving a file listed in POFILE.LST.
inline constexpr int kAttachedFileTitle = 17;
/// Unpacking: the question of that dialog; %s = the file name; yes/no, default Yes.
inline constexpr int kMoveAttachedFileQuestion = 18;
/// Desktop markers: spoken when the "NEW FILES LIST" marker appears and speech is on.
inline constexpr int kNewFilesAnnouncement = 19;
/// Packing: the message window shown while the hold file is built.
inline constexpr int kPackingHeldReplies = 31;
/// Bulletin list (desktop command 13): title of the pick list.
inline constexpr int kBulletinListTitle = 120;
/// Packet chooser: shown for five seconds when the packet list is empty.
inline constexpr int kNoPacketsFound = 121;
/// Packet opening: shown while a QWK packet is imported.
inline constexpr int kReadingQwkPacket = 122;
/// Packet opening: shown while an OPP packet is imported.
inline constexpr int kReadingOppPacket = 123;
/// Packet chooser: title of the list window.
inline constexpr int kPacketListTitle = 160;
/// Packet chooser: the header line over the packet lines, 76 characters, aligned with the line
/// layout (name 1-12, date 14-29, size 30-34, reply date 37-52, reply size 53-57, state 58-62, hold
/// mark 63-65, read percentage 72-76).
inline constexpr int kPacketListHeader = 161;
/// Packet chooser button 1. Label = the text up to "|" (at most 10 characters); hot key = its first
/// character; the rest is a hint.
inline constexpr int kPacketButtonOpen = 162;
/// Packet chooser button 2 (the tools menu); label, hot key and hint as for button 1.
inline constexpr int kPacketButtonTools = 163;
/// Packet chooser button 3; label, hot key and hint as for button 1.
inline constexpr int kPacketButtonBbsInfo = 164;
/// Packet chooser button 4; label, hot key and hint as for button 1.
inline constexpr int kPacketButtonLocations = 165;
/// Packet chooser button 5 (writes the PONDRA.CLO line); label, hot key and hint as for button 1.
inline constexpr int kPacketButtonCall = 166;
/// Packet chooser button 6; label, hot key and hint as for button 1.
inline constexpr int kPacketButtonExit = 167;
/// Packet chooser: title of the tools menu (button 2).
inline constexpr int kPacketToolsTitle = 170;
/// Tools menu item 1: delete the packet file (the hold file goes too).
inline constexpr int kPacketToolDeletePacket = 171;
/// Tools menu item 2: delete the reply file.
inline constexpr int kPacketToolDeleteReply = 172;
/// Tools menu item 3: delete packet and reply file (and the hold file).
inline constexpr int kPacketToolDeleteBoth = 173;
/// Tools menu item 4.
inline constexpr int kPacketToolSortByName = 174;
/// Tools menu item 5.
inline constexpr int kPacketToolSortByDate = 175;
/// Tools menu item 6.
inline constexpr int kPacketToolDeleteHold = 176;
/// Tools menu item 7: delete the mail files from inside the packet archive.
inline constexpr int kPacketToolStripMail = 177;
/// Tools menu item 8: rename packet, reply, hold and BIF file in one form.
inline constexpr int kPacketToolRename = 178;
/// Tools menu item 9, a user command: label up to "|", then a shell command line in which the first
/// %inbox, %outbox, %opp, %rep, %bif and %hold are replaced by the packet directory, reply
/// directory and file names (each quoted for the shell).
inline constexpr int kPacketCommand1 = 179;
/// Tools menu item 10, a user command as item 9.
inline constexpr int kPacketCommand2 = 180;
/// Tools menu item 11, a user command as item 9.
inline constexpr int kPacketCommand3 = 181;
/// Tools menu item 12, a user command as item 9.
inline constexpr int kPacketCommand4 = 182;
/// Tools menu item 13, a user command as item 9.
inline constexpr int kPacketCommand5 = 183;
/// Tools menu item 14, a user command as item 9.
inline constexpr int kPacketCommand6 = 184;
/// Packet chooser with /B: title of the list of BIF files.
inline constexpr int kBbsFileListTitle = 190;
/// Bulletins and text screens: the key prompt on the bottom row; Esc ends the sequence.
inline constexpr int kKeyPrompt = 193;
/// Bulletins and text screens: the continue prompt on the bottom row (Enter/Y continue, N/Esc end
/// the file).
inline constexpr int kMorePrompt = 194;
/// Start of packet selection when PSESSION.DAT exists; yes/no, default No. Yes discards the old
/// session, No resumes it.
inline constexpr int kDiscardSessionQuestion = 211;
/// Bulletin list (desktop command 13): shown for ten seconds when bulletins.lst is missing or
/// empty.
inline constexpr int kNoBulletinList = 218;
/// OPP import: shown when brdinfo.dat cannot be opened; %s = its path.
inline constexpr int kPacketDescriptionMissing = 268;

// Conferences, message lists, reading.

/// Entry screens: the prompt line of the BBS information screen and of the save-search-rule screen.
inline constexpr int kEntryScreenPrompt = 33;
/// Reader key D: prompt line of the mail-process program list.
inline constexpr int kMailProcessPrompt = 39;
/// Message list building: status window while the headers are read (an empty text shows no window).
inline constexpr int kReadingHeaders = 54;
/// Message list building: status window while the list is sorted (an empty text shows no window).
inline constexpr int kSortingMessages = 55;
/// Stored replies list (desktop command 6): title.
inline constexpr int kStoredRepliesTitle = 70;
/// Stored replies list: the heading line, aligned with the list lines (mark 1, conference 2-21, P
/// 22, H 23, To 25-46, subject 48-72; the leading blank is kept).
inline constexpr int kStoredRepliesHeader = 71;
/// Stored replies button 1. Label = text up to "|" (at most 10 characters); hot key = its first
/// character; the rest is a hint.
inline constexpr int kStoredButtonModify = 72;
/// Stored replies button 2; as button 1.
inline constexpr int kStoredButtonView = 73;
/// Stored replies button 3; as button 1.
inline constexpr int kStoredButtonPrint = 74;
/// Stored replies button 4; as button 1.
inline constexpr int kStoredButtonFile = 75;
/// Stored replies button 5; as button 1 (its question is text 115).
inline constexpr int kStoredButtonDelete = 76;
/// Stored replies button 6; as button 1.
inline constexpr int kStoredButtonExit = 77;
/// Reader mouse bar button at column 2 (6 columns); its key is the first character (R).
inline constexpr int kReaderButton1 = 80;
/// Reader mouse bar button at column 9; key = first character (K).
inline constexpr int kReaderButton2 = 81;
/// Reader mouse bar button at column 16; key = first character (T).
inline constexpr int kReaderButton3 = 82;
/// Reader mouse bar button at column 23; key = first character (F).
inline constexpr int kReaderButton4 = 83;
/// Reader mouse bar button at column 30; key = first character (P).
inline constexpr int kReaderButton5 = 84;
/// Reader mouse bar button at column 37; key = first character (S).
inline constexpr int kReaderButton6 = 85;
/// Reader mouse bar: the PgDn button at column 44 (6 columns).
inline constexpr int kReaderButtonPgDn = 86;
/// Reader mouse bar: the PgUp button at column 51 (6 columns).
inline constexpr int kReaderButtonPgUp = 87;
/// Reader mouse bar: the next-message ('+') button at column 58 (3 columns).
inline constexpr int kReaderButtonNext = 88;
/// Reader mouse bar: the previous-message ('-') button at column 62 (3 columns).
inline constexpr int kReaderButtonPrevious = 89;
/// Reader mouse bar: the scroll-down button at column 66 (3 columns).
inline constexpr int kReaderButtonDown = 90;
/// Reader mouse bar: the scroll-up button at column 70 (3 columns).
inline constexpr int kReaderButtonUp = 91;
/// Reader mouse bar: the back-to-list button at column 74 (6 columns).
inline constexpr int kReaderButtonEsc = 92;
/// Writing a new message from the conference list: timed notice when less than 8000 bytes are free
/// (writing goes on).
inline constexpr int kLowDiskSpace = 100;
/// Writing a new message from the conference list: timed notice when less than 4000 bytes are free
/// (nothing is written).
inline constexpr int kNoDiskSpace = 101;
/// Conference selection list: title; %s = the BBS name, or the packet ID when the title would be
/// longer than 75 characters.
inline constexpr int kConferenceListTitle = 106;
/// Mail removal: yes/no, default No, when some messages are kept.
inline constexpr int kRemoveKilledQuestion = 108;
/// Mail removal: heading of the status window; %s = the number of messages removed.
inline constexpr int kRemovingMessages = 110;
/// Mail removal: shown after every message was removed.
inline constexpr int kAllMailRemoved = 111;
/// Stored replies list: timed notice when the work directory holds no stored or held reply.
inline constexpr int kNoStoredReplies = 114;
/// Stored replies button 5: the question asked is the text after "|"; yes/no.
inline constexpr int kDeleteReplyQuestion = 115;
/// Conference selection list in door-selection mode: title.
inline constexpr int kDoorConferenceListTitle = 116;
/// Mail removal: yes/no, default No, when every message is marked killed.
inline constexpr int kRemoveAllMailQuestion = 118;
/// Mail removal: timed notice when no message is marked killed.
inline constexpr int kNothingMarkedForRemoval = 127;
/// Host information window (desktop command 135): title.
inline constexpr int kHostInfoTitle = 130;
/// Conference selection list: timed notice when the list would be empty.
inline constexpr int kNoConferencesToList = 132;
/// Reader key D: title of the mail-process program list.
inline constexpr int kMailProcessListTitle = 135;
/// Reader Alt-T menu: title.
inline constexpr int kTagMenuTitle = 145;
/// Reader Alt-T menu item 1 (as key T).
inline constexpr int kTagMenuThisMessage = 146;
/// Reader Alt-T menu item 2.
inline constexpr int kTagMenuClearAll = 147;
/// Reader Alt-T menu item 3.
inline constexpr int kTagMenuSetAll = 148;
/// Decoding: the end marker appended as the last display line of a message; quoting stops at it,
/// exports and stored replies leave a line equal to it out. Keep it unlike any real message line.
inline constexpr int kEndOfMessageMarker = 195;
/// Reader keys R, O and X: asked when the quote buffer file exists; yes/no, default Yes.
inline constexpr int kUseQuoteBufferQuestion = 196;
/// Reader Alt-S: shown for up to 10 seconds after a screen line was filed as a tagline; %s = the
/// stolen-taglines file name.
inline constexpr int kTaglineStolen = 198;
/// Nodelist lookup: timed notice when either nodelist file cannot be opened.
inline constexpr int kNodelistMissing = 205;
/// Nodelist lookup: timed notice when no address matches; %s = the name looked up.
inline constexpr int kNodelistNoMatch = 206;
/// Reader Alt-F: the question when the message named no form; yes/no, default Yes.
inline constexpr int kFillFormQuestion = 208;
/// Mail removal: shown in the status window at the end, then a key is awaited (an empty text skips
/// it).
inline constexpr int kMailRemovalDone = 212;
/// Conference reading: timed notice when the conference lists nothing.
inline constexpr int kNoMailInConference = 213;
/// Personal mail: timed notice when nothing is listed.
inline constexpr int kNoPersonalMail = 214;
/// Keyword mail: timed notice when nothing is listed.
inline constexpr int kNoKeywordMail = 215;
/// Search with READ: timed notice when no hit is left to read.
inline constexpr int kNoSearchHits = 216;
/// Conference selection list for reading: the first line, a column heading aligned with the lines
/// (number 1-6, total 7-12, read 13-18, name from 21; leading blanks kept).
inline constexpr int kConferenceListHeader = 220;
/// Reader Alt-K menu: title.
inline constexpr int kKillMenuTitle = 225;
/// Reader Alt-K menu item 1 (as key K).
inline constexpr int kKillMenuThisMessage = 226;
/// Reader Alt-K menu item 2.
inline constexpr int kKillMenuClearAll = 227;
/// Reader Alt-K menu item 3.
inline constexpr int kKillMenuSetAll = 228;

// Search and mail rules.

/// Search screen F9: title of the save-rule screen (its prompt line is text 33).
inline constexpr int kSaveRuleTitle = 8;
/// Search screen F9: shown after the rule file was written; %1 = the rule file name.
inline constexpr int kRuleSaved = 9;
/// Search screen: prompt line.
inline constexpr int kSearchPrompt = 10;
/// Search screen: title.
inline constexpr int kSearchTitle = 34;
/// Search with FILE: shown while the hits are appended; %s = the file name.
inline constexpr int kFilingSearchHits = 109;
/// Search: title of the progress window.
inline constexpr int kSearchProgressTitle = 117;
/// Search screen F2: title of the rule list.
inline constexpr int kRuleListTitle = 185;
/// Search screen F2: shown when a RULE entry's file cannot be opened; %s = the rule file name.
inline constexpr int kRuleFileMissing = 186;
/// Search: shown when the rule list file or a keyword file is missing; %s = the name. Also a
/// general file-missing notice.
inline constexpr int kFileNotFound = 200;
/// Search: timed notice when the packet has no mail.
inline constexpr int kNoMailToSearch = 201;

// Replies and outbound mail.

/// Header form Alt-F2 and carbon copies: shown while the nodelist is searched; %s = the name.
inline constexpr int kNodelistSearching = 229;
/// Header form Alt-F2 and carbon copies: title of the pick list of matching addresses.
inline constexpr int kNodelistPickTitle = 230;
/// Carbon copies: told after the name of a netmail copy addressee that the nodelist does not know
/// (the caller writes the name, then this text; the leading blank is kept).
inline constexpr int kCarbonCopyNotFound = 231;
/// Storing a message: notice when the edited text file does not exist.
inline constexpr int kMessageFileMissing = 232;
/// A message to PONDRA CONFIG: notice after its lines were added to OFFLINE.CFG.
inline constexpr int kOfflineConfigStored = 233;
/// A message to PONDRA CONFIG: notice when the door accepts no offline configuration.
inline constexpr int kOfflineConfigRefused = 234;
/// Signature choice: title of the signature list.
inline constexpr int kSignatureListTitle = 235;
/// Signature choice: shown for up to 10 seconds when the list file is missing; %s = its name.
inline constexpr int kSignatureListMissing = 236;
/// Tagline choice: asked when a stolen tagline is pending; yes/no, default Yes.
inline constexpr int kUseStolenTaglineQuestion = 237;
/// Tagline choice: title of the tagline list.
inline constexpr int kTaglineListTitle = 238;
/// Tagline choice: shown when the list file is missing; %s = its name.
inline constexpr int kTaglineListMissing = 239;
/// Door configuration: shown for up to 10 seconds when neither RUSRCFG.DAT nor DUSRCFG.DAT can be
/// read.
inline constexpr int kNoDoorSettings = 240;
/// Door options screen: its help line.
inline constexpr int kDoorOptionsHelpLine = 241;
/// Door archiver and protocol lists: the first word titles the archiver list, the second the
/// protocol list; the same word goes into text 243.
inline constexpr int kDoorListNames = 242;
/// Door archiver and protocol lists: shown for up to 10 seconds when ARCHIVER.LST or PROTOCOL.LST
/// is missing; %s = the list's word from text 242.
inline constexpr int kDoorListMissing = 243;
/// Door keyword file: title of the built-in editor.
inline constexpr int kDoorKeywordsTitle = 244;
/// File requests (desktop command 18): shown for up to 20 seconds when the door's limit is 0.
inline constexpr int kNoFileRequests = 245;
/// File uploads (desktop command 19): shown for up to 20 seconds when the door's limit is 0.
inline constexpr int kNoUploads = 246;
/// Pad menu: shown for up to 10 seconds when the pad file cannot be opened; %s = its name.
inline constexpr int kPadFileMissing = 247;
/// Pad menu: title of the pick list.
inline constexpr int kPadMenuTitle = 248;
/// Reply, new message and forwarding: notice when a non-sysop targets a READ ONLY conference.
inline constexpr int kReadOnlyConference = 249;
/// Forwarding with comments: written after the forwarded text, before the user's own lines; %s =
/// the sender name. An empty text gives the built-in closing line.
inline constexpr int kForwardCommentsLine = 250;
/// Reply flow: asked when the sysop replies in conference 0; yes/no, default Yes.
inline constexpr int kReplyElsewhereQuestion = 251;
/// Reply flow: asked when the stored reply exists; yes/no, default No. Yes deletes it, No opens it
/// for modifying.
inline constexpr int kRewriteReplyQuestion = 252;
/// Reply and new-message flows: notice when the import file does not exist; %s = its name.
inline constexpr int kImportFileMissing = 253;
/// Reply flow: notice when the reply header list file is missing; %s = its name.
inline constexpr int kReplyHeaderListMissing = 254;
/// Reply flow: title of the reply header list.
inline constexpr int kReplyHeaderListTitle = 255;
/// Cross-posting offer after storing: yes/no, default Yes; %s = the conference name.
inline constexpr int kCrossPostQuestion = 256;

// Printing, fax, file cabinet, viewer.

/// Printing: title of the device list.
inline constexpr int kPrinterListTitle = 40;
/// Printing: subtitle of the device list.
inline constexpr int kPrinterListSubtitle = 41;
/// Printing: shown for up to 10 seconds when the device list file is missing; %s = its name.
inline constexpr int kPrinterListMissing = 42;
/// Fax form: subtitle.
inline constexpr int kFaxFormSubtitle = 43;
/// Fax command, fax status and printing to CASFAX: shown for up to 10 seconds when no fax manager
/// is present.
inline constexpr int kNoFaxManager = 44;
/// Fax form F2 on "File To Fax": title of the list.
inline constexpr int kFaxFileListTitle = 45;
/// Fax form F2 on "Fax Phone": title of the list.
inline constexpr int kFaxPhoneListTitle = 46;
/// Fax form F2 on "Cover File Name": title of the list.
inline constexpr int kFaxCoverListTitle = 47;
/// File cabinet: title of the box that asks for the cabinet file name.
inline constexpr int kCabinetNameTitle = 48;
/// File cabinet: prompt of that box.
inline constexpr int kCabinetNamePrompt = 49;
/// File cabinet: title of the cabinet list or file pattern list.
inline constexpr int kCabinetListTitle = 50;
/// File cabinet: shown for up to 10 seconds when the cabinet list file is missing; %s = its name.
inline constexpr int kCabinetListMissing = 51;
/// File cabinet: window text while a new cabinet file is written; %s = the file name.
inline constexpr int kCabinetCreating = 52;
/// File cabinet: window text while a message is appended; %s = the file name.
inline constexpr int kCabinetAppending = 53;
/// File cabinet: shown for up to 5 seconds when the file cannot be created or opened; %s = its
/// name.
inline constexpr int kCabinetOpenError = 56;
/// File cabinet: shown for up to 5 seconds when closing fails; %s = its name.
inline constexpr int kCabinetCloseError = 57;
/// New-files list (desktop command 14): shown for up to 10 seconds when no list exists.
inline constexpr int kNoNewFilesList = 58;
/// Text viewer P: shown for up to 30 seconds before printing a text that contained ANSI sequences.
inline constexpr int kAnsiPrintNotice = 59;
/// Text viewer bottom bar: the PgDn item.
inline constexpr int kViewerBarPgDn = 60;
/// Text viewer bottom bar: the PgUp item.
inline constexpr int kViewerBarPgUp = 61;
/// Text viewer bottom bar: the Down item.
inline constexpr int kViewerBarDown = 62;
/// Text viewer bottom bar: the Up item.
inline constexpr int kViewerBarUp = 63;
/// Text viewer bottom bar: the Escape item.
inline constexpr int kViewerBarExit = 64;
/// Text viewer bottom bar: the grey "+" item, shown when the caller offers a next text.
inline constexpr int kViewerBarNext = 65;

// Editors and external programs.

/// Hot key Alt-E: title of the box that asks for the file name.
inline constexpr int kEditFileTitle = 66;
/// Hot key Alt-V: title of the box that asks for the file name.
inline constexpr int kViewFileTitle = 67;
/// Hot keys Alt-E and Alt-V: prompt of the file-name box.
inline constexpr int kFileNamePrompt = 68;
/// Hot key Alt-P: title of the list of pick-list files to edit.
inline constexpr int kPickListEditorTitle = 69;
/// Message editing in the internal editor: window title when the caller gives none.
inline constexpr int kMessageEditorTitle = 257;
/// Pick lists without a notice of their own (fax lists, Alt-P list): shown for up to 10 seconds; %s
/// = the list name.
inline constexpr int kListFileMissing = 258;

}  // namespace poread::session::text
