#pragma once
// What the reader's keys hand to other parts of the program, through the environment's
// actions (message_reader.h): replies (R, O, X), a new message (E), forwarding (F),
// printing (P), saving (S: the save program or the file cabinet), processing (D), the
// ANSI view (Alt-A), stealing a tagline (Alt-S) and forms (Alt-F). An action the program
// has not given shows a notice naming the feature. Writing actions check the free disk
// space first: below kLowDiskRefusalBytes they are refused with a problem report, below
// kLowDiskWarningBytes they warn. Afterwards the reader is drawn again (the action's
// windows are gone, and a reply may exist now).

#include <string>
#include <string_view>

namespace poread::store {

struct ReaderState;

/// R, O and X (`kind` is the upper-cased key): offers the collected quotes as the start of
/// the reply.
void Reply(ReaderState& r, char kind);
/// E, F, P.
void WriteNewMessage(ReaderState& r);
void Forward(ReaderState& r);
void Print(ReaderState& r);
/// S: exports the message to EMAIL.TXT and runs "Save File Cabinet Program", or files it
/// in the cabinet when no program is set.
void SaveMessage(ReaderState& r);
/// D: exports the message and runs the chosen mail-process command ("/NH" in it: no
/// header).
void ProcessMessage(ReaderState& r);
/// Alt-A: the text before the tear line, without kludge lines, through the ANSI viewer.
void ViewAnsi(ReaderState& r);
/// Alt-S: files the line on the cursor's row as a tagline.
void StealTagline(ReaderState& r);
/// Alt-F, or a ".PFORM" line of the message: asks, then fills in the form from the message
/// exported to EMAIL.FRM.
void FillForm(ReaderState& r);

/// After another part ran: the reply mark looked for again and the reader drawn again.
void AfterAction(ReaderState& r);

/// `text` with every "%1" replaced by `file` put in as one word.
std::string CommandWithFileName(std::string_view command, std::string_view file);

}  // namespace poread::store
