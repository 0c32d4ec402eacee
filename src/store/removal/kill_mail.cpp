/*
 * Runs the removal command from the first count to the final message. It counts the killed
 * messages, asks the user, and then takes one of two paths: dropping all mail at once, or
 * rewriting the packet while a status window lists the progress. The removal reports each line
 * through a callback into that window, which is closed before a failure is reported.
 */
#include "store/removal/kill_mail.h"

#include <string>
#include <vector>

#include "platform/kit/notice.h"
#include "platform/kit/question.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"
#include "store/removal/mail_removal.h"

namespace poread::store {
namespace {

namespace pf = platform;
namespace text = session::text;

constexpr pf::ScreenRect kStatusWindow{10, 10, 20, 70};

// The status window: the heading on the first row, the lines scrolling below it.
class StatusWindow {
 public:
  StatusWindow(pf::Kit& kit, const pf::WindowColors& colours, std::string_view heading)
      : kit_(kit),
        window_(kit.windows(), kStatusWindow, pf::kWinFrame | pf::kWinClear | pf::kWinSaveBeneath,
                colours) {
    // The heading starts in column 2 and is cut to two less than the width, which leaves a blank
    // column at either side.
    window_->Write(pf::WindowPos{1, 2},
                   pf::Cut(heading, static_cast<std::size_t>(window_->Cols() - 2)));
    kit_.Refresh();
  }

  void Line(std::string_view line) {
    const int first = 3;
    const int last = window_->Rows();
    // `next_row_` may stand one past the last row after a write. The scroll is put off until
    // another line arrives, so the window stays full until then.
    if (next_row_ > last) {
      // The lines below the heading scroll up by one.
      window_->Paint()
          .Sub(pf::WindowPos{first, 1}, pf::WindowPos{last, window_->Cols()})
          .Scroll(1, window_->Colors().window);
      next_row_ = last;
    }
    window_->Write(pf::WindowPos{next_row_++, 2}, line);
    // The window follows the work now and then, not at every message.
    if (kit_.Ticks() != last_refresh_) {
      last_refresh_ = kit_.Ticks();
      kit_.Refresh();
    }
  }

 private:
  pf::Kit& kit_;
  pf::ScopedWindow window_;
  int next_row_ = 3;
  std::uint32_t last_refresh_ = 0;
};

}  // namespace

KillMailOutcome KillMail(KillMailEnvironment& env) {
  KillMailOutcome outcome;
  const KillCounts counts = CountKilled(env.packet.index);
  if (counts.killed == 0) {
    pf::TimedNotice(env.kit, env.language.Fetch(text::kNothingMarkedForRemoval));
    return outcome;
  }
  // The two cases must be kept apart, because RemoveKilledMessages refuses to run when no message
  // would be kept.
  const bool all = counts.kept() == 0;
  const int question = all ? text::kRemoveAllMailQuestion : text::kRemoveKilledQuestion;
  if (!pf::AskYesNo(env.kit, env.language.Fetch(question), false, env.dialog)) return outcome;

  if (all) {
    RemoveAllMail(env.packet, env.work_dir);
    outcome.changed = outcome.all_removed = true;
    pf::TimedNotice(env.kit, env.language.Fetch(text::kAllMailRemoved));
    return outcome;
  }

  const std::string heading =
      pf::FormatText(env.language.Fetch(text::kRemovingMessages), std::to_string(counts.killed));
  // Declared outside the block so that it outlives the status window, whose scope ends before the
  // result is examined.
  RemovalResult result;
  {
    StatusWindow status(env.kit, env.dialog, heading);
    if (env.speak) env.speak(heading);
    result = RemoveKilledMessages(env.packet, env.work_dir,
                                  [&status](std::string_view line) { status.Line(line); });
    if (result.ok) {
      status.Line("TOTAL MESSAGES SHREDDED: " + std::to_string(result.removed));
      status.Line("");
      const std::string& done = env.language.Fetch(text::kMailRemovalDone);
      // With an empty closing text there is no wait for a key, and the window closes at once.
      if (!done.empty()) {
        status.Line(done);
        if (env.speak) env.speak(done);
        env.kit.WaitKey();
      }
    }
  }
  if (!result.ok) {
    if (env.report_failure) env.report_failure(result.stage, result.code);
    return outcome;
  }
  outcome.changed = true;
  return outcome;
}

}  // namespace poread::store
