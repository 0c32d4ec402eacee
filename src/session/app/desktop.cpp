#include "session/app/desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/hot_keys/key_reader.h"
#include "config/hot_keys/screen_image.h"
#include "config/record/colour_record.h"
#include "config/record/config_record.h"
#include "intake/lifecycle/packet_lifecycle.h"
#include "intake/lifecycle/packet_open.h"
#include "platform/data/large_array.h"
#include "platform/kit/menu_library.h"
#include "platform/kit/menu_runner.h"
#include "platform/kit/notice.h"
#include "platform/os/dos_files.h"
#include "platform/os/dos_time.h"
#include "platform/os/system_info.h"
#include "session/app/desktop_commands.h"
#include "session/app/settings_files.h"
#include "session/screens/first_time_setup.h"
#include "session/services/problem_ids.h"
#include "session/services/problem_window.h"
#include "session/services/text_ids.h"
#include "session/wiring/editor_services.h"
#include "session/wiring/outbound_services.h"
#include "session/wiring/packet_screens.h"
#include "session/wiring/session_contexts.h"
#include "session/wiring/settings_screens.h"
#include "session/wiring/speech_wiring.h"

namespace poread::session {
namespace {

using platform::Kit;
using platform::ScreenPos;

// The editor, viewer and pick-list editor the global hot keys use.
void InstallKeyServices(Session& s, Kit& kit, ReportView& reports) {
  config::KeyReaderServices& services = s.keys.Services();
  services.edit_file = [&s, &kit, &reports](const std::string& file) {
    config::EditFile(EditorEnvironmentOf(s, kit, reports), file);
  };
  services.view_file = [&s, &kit](const std::string& file) {
    output::ViewerContext context = ViewerContextOf(s, kit);
    output::ViewFile(context, file, platform::SplitPath(file).name + platform::SplitPath(file).ext,
                     false);
  };
  services.pick_or_literal = [&s, &kit, &reports](const std::string& spec,
                                                  const std::string& title) {
    outbound::OutboundContext ctx = OutboundContextOf(s, kit, reports);
    return config::PickOrLiteral(ctx.lists, spec, title, s.Text(text::kListFileMissing));
  };
  services.edit_list = [&s, &kit, &reports](const std::string& file) {
    const config::EditorEnvironment env = EditorEnvironmentOf(s, kit, reports);
    config::SmallEditor(env, config::ConfiguredSmallEditor(env, file, file));
  };
}

// Choosing or opening a packet sets settings by itself (the archiver commands found for
// its archive, a BBS's own configuration file): that is no change of the user's to offer
// saving, so settings that were saved before count as saved after, and a BBS's
// configuration counts as saved as that BBS's file holds it.
void OpenPacketKeepingSavedState(Session& s, Kit& kit, bool direct, bool bbs_file_step) {
  const bool was_saved = !s.saved_settings.Changed(s.config, s.colours);
  const std::string cfg_file = s.cfg_file;
  KitReportView view(kit);
  intake::IntakeEnv env = IntakeEnvOf(s, kit, view);
  if (direct) {
    s.lifecycle.OpenDirect(env);
  } else {
    const intake::ChooserSpeech speech = ChooserSpeechOf(s);
    s.lifecycle.SelectAndOpen(env, bbs_file_step, &speech);
  }
  if (was_saved || s.cfg_file != cfg_file) s.saved_settings.Remember(s.config, s.colours);
}

// What the /WOE and /HOE switches do with an index error of a large array: a message
// window, or the end of the run (the terminal is restored on the way out).
void SetArrayErrorMode(const Session& s, Kit& kit) {
  platform::IndexErrorMode mode;
  mode.report_errors = s.array_error_window;
  mode.halt_on_error = s.array_error_halt;
  mode.report = [&kit](int code, std::string_view text) {
    platform::TimedNotice(kit, "Array error " + std::to_string(code) + ": " + std::string(text));
  };
  mode.halt = [&kit](int code, std::string_view text) {
    platform::TimedNotice(kit,
                          "Array error " + std::to_string(code) + ": " + std::string(text) +
                              ". The reader stops now.",
                          0);
    std::exit(3);
  };
  platform::SetIndexErrorMode(std::move(mode));
}

class Desktop : public DesktopScreen {
 public:
  Desktop(Session& s, Kit& kit) : s_(s), kit_(kit) {}

  // Runs the menu loop until quit. Returns false when the menu could not be loaded.
  bool Run();

  void CloseMenu() override;
  void Redraw() override;
  void OtherPacket() override;

 private:
  bool LoadMenu();
  void SetMenuStates();

  Session& s_;
  Kit& kit_;
  platform::Menu menu_;
  std::optional<platform::MenuRunner> runner_;
  bool first_round_ = true;
  bool packet_menu_ = false;  // the menu library is the packet's own
};

bool Desktop::LoadMenu() {
  platform::MenuLoadResult loaded = platform::LoadMenu(s_.menu_file, platform::kDesktopMenuName);
  packet_menu_ = loaded.ok && s_.menu_file != s_.def_menu_file;
  if (!loaded.ok) loaded = platform::LoadMenu(s_.def_menu_file, platform::kDesktopMenuName);
  // A BBS's own menu library serves one desktop only.
  s_.menu_file = s_.def_menu_file;
  if (!loaded.ok) {
    KitReportView view(kit_);
    ShowProblem(view, ReportSettingsOf(s_), problem::kDesktopMenuMissing, loaded.error.Text(),
                s_.def_menu_file, "");
    return false;
  }
  menu_ = std::move(loaded.menu);
  return true;
}

void Desktop::SetMenuStates() {
  SetDesktopMenuStates(menu_, s_);
  if (first_round_ && s_.skip_open) {
    menu_.MakeCurrent(kDesktopMailLocations);
  } else if (!menu_.MakeCurrent(kDesktopPersonalMail)) {
    menu_.MakeCurrent(kDesktopNewMessage);
  }
}

void Desktop::CloseMenu() {
  if (runner_) runner_->Close();
  runner_.reset();
}

void Desktop::Redraw() {
  CloseMenu();
  DrawDesktop(s_, kit_);
  runner_.emplace(kit_, menu_, s_.colours.Get(config::kMenuColours));
}

bool Desktop::Run() {
  if (!LoadMenu()) return false;
  SetMenuStates();
  first_round_ = false;
  Redraw();
  platform::MenuRunOptions options;
  options.exit_keys = {platform::AltFunctionKey(9), platform::AltFunctionKey(10)};
  // Menu entries carry their topic number as help index.
  options.on_help = [this](std::uint16_t help) {
    s_.help.Request(kit_, platform::HelpScreenKind::kMenu, help);
  };
  while (!s_.quit) {
    platform::MenuResult r = runner_->Run(options);
    std::uint32_t code = 0;
    switch (r.outcome) {
      case platform::MenuOutcome::kChosen:
        code = r.key;
        break;
      case platform::MenuOutcome::kEscape:
        if (!s_.config.Get(config::kUseEscapeToQuitPondra)) continue;
        code = kDesktopQuit;
        break;
      case platform::MenuOutcome::kExitKey:
        code = r.exit_key == platform::AltFunctionKey(9) ? kDesktopBulletins : kDesktopNewFiles;
        break;
    }
    runner_->HideSubMenus();
    DesktopCommandContext context{s_, kit_, *this, r.item, packet_menu_};
    RunDesktopCommand(code, context);
  }
  if (runner_) runner_->Close();
  return true;
}

// Leaves this packet for another: the menu comes off the screen, packet selection runs
// with the BBS-file step, and the desktop is drawn again with the menu library and the
// entries the new packet calls for.
void Desktop::OtherPacket() {
  CloseMenu();
  OpenPacketKeepingSavedState(s_, kit_, false, true);
  if (!LoadMenu()) {
    s_.quit = true;
    return;
  }
  SetMenuStates();
  Redraw();
}

// Opens the help file; when it cannot be read, says why and leaves help off for the run.
void OpenHelp(Session& s, Kit& kit) {
  s.help.SetColours(
      platform::HelpColours::FromPickColours(s.colours.Get(config::kPickListColours)));
  const platform::HelpOpenResult opened = s.help.Open(s.help_file);
  if (!opened.ok()) {
    s.help.Close();
    platform::TimedNotice(kit, opened.line, 10);
  }
}

// The window of -DEBUG: where every program file was found.
void ShowDebugWindow(Kit& kit, const Session& s) {
  const std::pair<std::string_view, std::string> lines[] = {
      {"_cfg_Log_path : ", s.config.Get(config::kPoreadLogPath)},
      {"Log_file      : ", s.log_file},
      {"cfg_file      : ", s.cfg_file},
      {"menu_file     : ", s.menu_file},
      {"def_cfg_file  : ", s.def_cfg_file},
      {"def_menu_file : ", s.def_menu_file},
      {"color_file    : ", s.color_file},
      {"arch_file     : ", s.arch_file},
      {"help_file     : ", s.help_file},
      {"poert_file    : ", s.poert_file},
      {"startup_path  : ", s.startup_path},
      {"program_path  : ", s.program_path},
      {"_searchpath   : ", s.search_path},
  };
  const int rows = static_cast<int>(std::size(lines)) + 4;
  platform::ScopedWindow w(kit.windows(), platform::ScreenRect{2, 1, 1 + rows, 80},
                           platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath,
                           platform::WindowColors{0x1F, 0x1B, 0x1E}, " PONDRA DEBUG DUMPSTER ");
  int row = 1;
  for (const auto& [label, value] : lines) {
    w->Write(platform::WindowPos{row++, 1}, std::string(label) + value);
  }
  w->Write(platform::WindowPos{row + 1, 1}, "-------------------------------------- PRESS ENTER");
  while (kit.WaitKey() != platform::kKeyEnter) {
  }
}

}  // namespace

void ApplyColours(const Session& s, Kit& kit) {
  platform::WindowStyle& style = kit.windows().Style();
  style.shadows = s.colours.WindowShadows();
  style.solid_frames = s.colours.SolidFrames();
  style.frame = s.plain_frames ? platform::FrameChars::Ascii() : platform::FrameChars::Single();
}

void DrawStatusLine(const Session& s, Kit& kit) {
  if (s.status_line_held) return;
  // The clock stops while the screen saver runs, when the saver is to hide it.
  if (s.keys.Saver().Running() && s.keys.Saver().Settings().blank_first) return;
  const int row = kit.screen().Rows();
  platform::DateTime now = platform::Now();
  char text[81];
  std::snprintf(text, sizeof text, " %02d:%02d:%02d  Memory: %7llu   %-40s", now.hour, now.minute,
                now.second, static_cast<unsigned long long>(platform::FreeMemory()),
                s.packet_open ? s.packet_file.c_str() : "No packet open");
  std::string line(text);
  line.resize(platform::kScreenCols, ' ');
  kit.screen().Write(ScreenPos{row, 1}, line, s.colours.Get(config::kDesktopStatusColour));
}

void DrawDesktop(const Session& s, Kit& kit) {
  platform::Screen& screen = kit.screen();
  const platform::Attr title_attr = s.colours.Get(config::kDesktopTitleColour);
  std::string title(kDesktopTitle);
  std::string line(platform::kScreenCols, ' ');
  line.replace(static_cast<std::size_t>(platform::kScreenCols - title.size()) / 2, title.size(),
               title);
  screen.Write(ScreenPos{1, 1}, line, title_attr);
  const std::uint8_t fill =
      s.plain_frames ? static_cast<std::uint8_t>('#') : s.colours.Get(config::kDesktopBackdropChar);
  const platform::ScreenRect backdrop{2, 1, screen.Rows() - 1, platform::kScreenCols};
  screen.Fill(backdrop, fill, s.colours.Get(config::kDesktopBackdropColour));
  // A packet may bring its own desktop picture.
  if (s.packet_open) config::ShowScreenImage(screen, s.work_dir + "DESKTOP.BSV", backdrop);
  DrawPacketMarkers(s, kit);
  DrawStatusLine(s, kit);
}

int RunDesktopSession(Session& s, Kit& kit) {
  // Mouse and the program's idle work.
  const bool use_mouse = s.config.Get(config::kUseMouseIfAvailable);
  kit.EnableMouse(use_mouse);
  // The terminal draws its own pointer; the soft cursor masks are kept for the kit but
  // the cell cursor is not drawn over the terminal's.
  if (use_mouse && kit.mouse().present) {
    kit.SetSoftCursor(static_cast<std::uint16_t>(s.config.Get(config::kMouseScreenMask)),
                      static_cast<std::uint16_t>(s.config.Get(config::kMouseCursorMask)));
  }
  // The global hot keys, the screen saver and the ticker tape.
  config::InstallKeyReader(s.keys, KeyReaderSetupOf(s, kit), kit);
  // What the application adds to opening and closing a packet.
  s.lifecycle.SetHooks(LifecycleHooksOf(s, kit));
  KitReportView editor_reports(kit);
  InstallKeyServices(s, kit, editor_reports);
  std::uint32_t last_status = 0;
  kit.SetIdleProc([&s, &last_status](Kit& k) {
    std::uint32_t now = k.Ticks();
    if (now - last_status >= 9) {  // about twice a second
      last_status = now;
      DrawStatusLine(s, k);
    }
    if (s.packet_open) {
      const std::string failed = s.lifecycle.KeepReadingState(s.packet.index, s.work_dir, now);
      if (!failed.empty()) {
        s.log.Write(failed);
        platform::TimedNotice(k, failed, 5);
      }
    }
    s.keys.Idle(k);
  });

  ApplyColours(s, kit);
  OpenHelp(s, kit);
  if (s.debug) ShowDebugWindow(kit, s);

  if ((s.tall_screen || s.config.Get(config::kFiftyLineMode) != 0) && kit.screen().Rows() == 25) {
    kit.SetLineMode(platform::LineMode::kTall);
  }

  OpenSessionLog(s, kit);
  SetArrayErrorMode(s, kit);

  intake::ArchiverLoadResult archivers = s.archivers.Load(s.arch_file);
  s.archiver_file_read = archivers.status == 0;
  if (!archivers.log_line.empty()) s.log.Write(archivers.log_line);
  if (archivers.status != 0) {
    if (!archivers.message.empty()) platform::TimedNotice(kit, archivers.message, 10);
    s.log.Write("ARCHIVER.DEF FILE NOT FOUND: PACKET DETECTION SYSTEM OFF");
    s.config.Set(config::kUseArchiverDetector, false);
    s.config.Set(config::kPacketListFileCheck, false);
  }
  StartSpeech(s, kit);

  DrawDesktop(s, kit);

  if (s.setup_pending) {
    {
      KitSetupIo io(kit);
      RunFirstTimeSetup(s, io);
    }
    if (const SettingsSave saved = SaveConfigurationFile(s); saved.result != 0) {
      platform::TimedNotice(kit, s.Text(text::kSettingsSaveFailed) + " " + saved.file, 10);
    } else {
      s.saved_settings.Remember(s.config, s.colours);
    }
    DrawDesktop(s, kit);
  } else {
    // The records as the run starts (switches and start-up steps applied) count as saved.
    s.saved_settings.Remember(s.config, s.colours);
  }

  s.keys.Ticker().Reset(kit.screen());

  // Choose and open a packet, or open the one given already unpacked, unless told not to.
  if (!s.skip_open) {
    OpenPacketKeepingSavedState(s, kit, s.direct_open, false);
    DrawDesktop(s, kit);
  }

  Desktop desktop(s, kit);
  desktop.Run();

  // Shutdown: the open packet is closed first (replies packed, index stored).
  if (s.packet_open) {
    KitReportView view(kit);
    intake::IntakeEnv env = IntakeEnvOf(s, kit, view);
    s.lifecycle.Close(env);
  }
  // Shutdown steps that still have the screen.
  kit.SetKeyHook({});  // both refer to this function's locals
  kit.SetIdleProc({});
  kit.EnableMouse(false);
  s.log.Stop();
  s.language.Release();
  StopSpeech(s, kit);
  kit.windows().Style().shadows = false;
  kit.SetLineMode(platform::LineMode::k25);
  kit.screen().Clear();
  kit.Refresh();
  return 0;
}

}  // namespace poread::session
