#pragma once
// Numbers of the reports in the problem-report file POERT.DAT.
//
// A report is looked up by kind and number, so each number must be raised with the kind its
// comment names: "Problem" (a !PROBLEM section, shown as a problem) or "Warning" (a !WARNING
// section, shown as a warning). The texts listed after the kind are the caller's text 1, 2
// and 3, in that order; the report body quotes them as %1, %2 and %3. Error codes are the
// system's error numbers (errno), or the archiver's exit status where the comment says so.
// Every number here has a section of its kind in data/POERT.DAT.

namespace poread::session::problem {

/// Problem: the work directory could not be emptied or removed when a packet was left (also
/// used for other failures to delete work files). Texts: error code, work directory, start
/// directory.
inline constexpr int kWorkDirNotRemoved = 1;
/// Problem: the work directory could not be created, or (with -O) does not exist. Texts:
/// error code (or "3" when it was not found), work directory.
inline constexpr int kWorkDirUnavailable = 2;
/// Problem: the conference table could not be created; the packet is not opened. Texts: the
/// large-array error code, free memory in bytes.
inline constexpr int kConferenceTableFailed = 3;
/// Problem: extracting the whole packet into the work directory failed. Texts: exit code,
/// error code, operation log name ("EXPAND").
inline constexpr int kUnpackFailed = 5;
/// Problem: building the reply packet or the hold file failed; the session stays resumable.
/// Texts: exit code, error code, operation log name ("ADD").
inline constexpr int kPackRepliesFailed = 6;
/// Problem: a file named in POFILE.LST could not be copied to the attach directory. Texts:
/// the file, the destination.
inline constexpr int kAttachedFileCopyFailed = 7;
/// Problem: an archiver program could not be started at all; raised in place of the
/// operation's own problem for exec errors. Texts: exit code, error code, operation log name.
inline constexpr int kProgramStartFailed = 8;
/// Problem: the start directory could not be made current when leaving the work directory;
/// nothing is deleted. Texts: error code, work directory, start directory.
inline constexpr int kStartDirUnavailable = 10;
/// Problem: a file of the upload list could not be added to the reply packet. Texts: exit
/// code, the file, the reply packet name.
inline constexpr int kUploadAddFailed = 12;
/// Problem: no control file after unpacking and the extract command's program cannot be
/// found. Texts: the extract command.
inline constexpr int kExtractProgramMissing = 18;
/// Problem: the archiver detector does not recognise a packet or reply archive. Texts: the
/// archive path.
inline constexpr int kArchiveNotRecognised = 19;
/// Warning: the unpacked packet holds OPPINFO.DAT (an information packet); it is not opened.
/// Texts: none.
inline constexpr int kInformationPacket = 20;
/// Warning: another packet was asked for although the packet was opened with -O. Texts: none.
inline constexpr int kDirectPacketFixed = 21;
/// Problem: the external editor could not be run or returned a non-zero status. Texts: the
/// editor command.
inline constexpr int kExternalEditorFailed = 23;
/// Problem: no external editor is set, so the built-in editor is used; shown before it
/// opens. Texts: none.
inline constexpr int kNoExternalEditor = 26;
/// Problem: the desktop menu could not be loaded from either menu library; the run ends.
/// Texts: the error text, the menu library path.
inline constexpr int kDesktopMenuMissing = 27;
/// Problem: a command's program was not found by the existence check; it is not run. Texts:
/// the program name.
inline constexpr int kProgramNotFound = 28;
/// Problem: the extract command ran but left no control file. Texts: the extract command,
/// the packet name, the exit code text followed by " Exec Error: " and the error code.
inline constexpr int kNoControlFile = 29;
/// Problem: a search rule file could not be created. Texts: the rule file name, the error
/// code.
inline constexpr int kRuleFileNotCreated = 30;
/// Problem: a stored reply could not be added to the QWK reply file (BBSID.MSG). Texts: the
/// stored reply file name, the error code.
inline constexpr int kQwkReplyFileFailed = 32;
/// Problem: the QWK reply file of an earlier session, brought back into the work directory,
/// was cut short or damaged; its complete messages became stored replies. Texts: the reply
/// file's name, the number of replies recovered, the number of bytes that could not be read.
inline constexpr int kEarlierRepliesDamaged = 33;
/// Problem: a stored message could not be written (nothing half-written stays; the text
/// file is kept). Texts: the I/O error code.
inline constexpr int kStoredMessageWriteFailed = 44;
/// Problem: a chosen colour file could not be loaded. Texts: the colour file.
inline constexpr int kColourFileLoadFailed = 51;
/// Warning: no colour file is available to choose from. Texts: none.
inline constexpr int kNoColourFiles = 52;
/// Problem: forwarding is not allowed for this packet or conference. Texts: none.
inline constexpr int kForwardingNotAllowed = 57;
/// Warning: bad message headers were skipped while importing a QWK packet. Texts: the packet
/// name, the BBS name, the number of bad messages.
inline constexpr int kBadQwkMessages = 60;
/// Problem: a ZIP library operation failed. Texts: the archive, the status code, the status
/// text.
inline constexpr int kZipLibraryError = 70;
/// Problem: the reader could not read a message from the bundle. Texts: the message's
/// position in the list.
inline constexpr int kMessageUnreadable = 89;
/// Warning: less than 8000 bytes are free before writing (the reader's E, F, O, R, S and X
/// keys); the command goes on. Texts: none.
inline constexpr int kLowDiskSpace = 100;
/// Problem: less than 4000 bytes are free before writing; the command is refused. Texts:
/// none.
inline constexpr int kNoDiskSpace = 101;
/// Problem: mail removal failed; nothing was changed. Texts: the stage (1 to 10), the error
/// code.
inline constexpr int kMailRemovalFailed = 109;
/// Problem: memory ran out while building a list or searching. Texts: where ("CONFERENCE
/// SELECTION" or "SEARCH PROCESS").
inline constexpr int kOutOfMemory = 119;

}  // namespace poread::session::problem
