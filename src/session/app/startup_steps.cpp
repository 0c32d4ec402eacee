#include "session/app/startup_steps.h"

#include <algorithm>

#include "config/record/config_upgrade.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/command_line.h"
#include "session/wiring/session_contexts.h"

namespace poread::session {
namespace {

// The speech words of the SFI environment variable.
void ApplySfiVariable(Session& s, std::string_view value) {
  for (const std::string& w : platform::SplitAtBlanksAndTabs(platform::Upper(value))) {
    if (w == "ON") s.speech = true;
    if (w == "SLF") s.speech_slf = true;
    if (w == "BIOS") s.bios_speech = true;
  }
}

}  // namespace

std::string LogFileFor(std::string_view setting, std::string_view user_dir,
                       std::string_view startup_path) {
  const std::string value(platform::TrimBlanksLeft(setting));
  if (platform::AsciiUpper(value.substr(0, 3)) == "NUL") return {};
  if (value.empty()) return platform::WithTrailingSlash(user_dir) + "poread.log";
  return platform::WithTrailingSlash(platform::FullExpand(value, startup_path)) + "poread.log";
}

std::string RunDirectoryFor(std::string_view setting, std::string_view startup_path) {
  if (setting.empty()) return {};
  return platform::WithTrailingSlash(platform::FullExpand(setting, startup_path));
}

std::string UserDirectoryFor(std::span<const std::string> args, std::string_view startup_path) {
  const std::optional<std::string> cfg = SwitchValue(args, Switch::kConfigFile);
  if (!cfg || cfg->empty()) return platform::WithTrailingSlash(startup_path);
  const std::string file = platform::FullExpand(*cfg, startup_path);
  return platform::WithTrailingSlash(platform::SplitPath(file).dir);
}

std::string WorkDirectoryFor(std::string_view base, std::string_view startup_path) {
  std::string dir = base.empty() ? std::string(startup_path) : std::string(base);
  dir = platform::WithTrailingSlash(platform::FullExpand(dir, startup_path));
  return dir + "WORK/";
}

PrepareResult PrepareSession(Session& s, const StartupEnvironment& env) {
  const auto& args = s.args;
  auto print = [&](std::string_view line) {
    if (env.print_line) env.print_line(line);
  };
  auto getenv = [&](std::string_view name) -> std::optional<std::string> {
    if (!env.getenv) return std::nullopt;
    return env.getenv(name);
  };

  // A request for the switch list, or a switch the program does not know, ends the run
  // before anything is read.
  if (AsksForHelp(args)) {
    for (const std::string& line : SwitchHelpLines()) print(line);
    return {false, 0};
  }
  if (const std::optional<std::string> unknown = UnknownParameter(args)) {
    print("poread: unknown switch: " + *unknown);
    print("poread -? lists the switches.");
    return {false, kUnknownSwitchExit};
  }

  // Switches read before anything else.
  s.bbs_file_first = HasSwitch(args, Switch::kBbsFileFirst);
  s.debug = HasSwitch(args, Switch::kDebug);
  s.archiver_pause = HasSwitch(args, Switch::kArchiverPause);
  if (auto v = SwitchValue(args, Switch::kLineBreakChar)) {
    if (auto c = ParseLineBreakChar(*v)) s.line_break_char = *c;
  }
  s.plain_frames = HasSwitch(args, Switch::kPlainFrames);

  // Where we are and where our files may be.
  s.startup_path = platform::WithTrailingSlash(env.current_dir);
  s.program_path =
      platform::WithTrailingSlash(env.program_path.empty() ? env.current_dir : env.program_path);
  s.user_dir = UserDirectoryFor(args, s.startup_path);
  auto psfp = getenv("PSFP");
  auto path = getenv("PATH");
  s.search_path = BuildSearchPath(s.startup_path, s.user_dir, s.program_path,
                                  psfp ? std::optional<std::string_view>(*psfp) : std::nullopt,
                                  path ? std::optional<std::string_view>(*path) : std::nullopt);

  // The language file must exist before anything can be said in it.
  {
    ProgramFileContext ctx = FileContextOf(s);
    ctx.system_path.clear();  // the configuration is not read yet
    ctx.current_dir = s.startup_path;
    s.language_file = SearchFile(ctx, "POLANG.DEF");
    if (s.language_file.empty() || !platform::FileExists(s.language_file)) {
      print("Missing Pondra Language File: POLANG.DEF");
      return {false, 1};
    }
  }

  // PESP named where the DOS reader swapped itself out while an external program ran.
  // Here an external program is a child process and the reader stays in memory, so no
  // swap file is ever written; the directory is only kept.
  if (auto pesp = getenv("PESP"); pesp && !pesp->empty()) {
    s.swap_dir = platform::WithTrailingSlash(*pesp);
  }

  // Program files. The configuration is not loaded yet, so the system path is not known;
  // the search list alone decides.
  {
    ProgramFileContext ctx = FileContextOf(s);
    ctx.system_path.clear();
    ctx.current_dir = s.startup_path;
    // The user's files: a configuration found nowhere is made in the user's directory,
    // and the colours are looked for beside the configuration first.
    s.cfg_file = LocateProgramFile(ctx, args, "-C", "POREAD.CFG", s.user_dir);
    s.menu_file = LocateProgramFile(ctx, args, "-X", "CPMENU.LIB", s.program_path);
    s.def_cfg_file = s.cfg_file;
    s.def_menu_file = s.menu_file;
    const std::string cfg_dir = platform::SplitPath(s.cfg_file).dir;
    if (auto beside = platform::FindNoCase(cfg_dir, "POREAD.CLR");
        beside && platform::FileExists(*beside)) {
      s.color_file = beside->string();
    } else {
      s.color_file = LocateProgramFile(ctx, args, "", "POREAD.CLR", cfg_dir);
    }
    s.arch_file = LocateProgramFile(ctx, args, "", "ARCHIVER.DEF", s.program_path);
    s.help_file = LocateProgramFile(ctx, args, "", "POREAD.HLP", s.program_path);
    s.poert_file = LocateProgramFile(ctx, args, "", "POERT.DAT", s.program_path);
  }

  if (auto v = SwitchValue(args, Switch::kTickerDelay)) s.ticker_delay = ParseTickerDelay(*v);

  // The configuration: a missing file means first-time setup; a read error keeps what
  // was read over the defaults.
  if (config::LoadConfig(s.config, s.cfg_file) == -1) s.setup_pending = true;
  s.loaded_config_version = s.config.Get(config::kConfigVersion);
  config::LoadColours(s.colours, s.color_file);

  config::UpgradeOutcome upgrade =
      config::UpgradeConfig(s.config, s.colours, s.program_path, print);
  if (upgrade.setup_pending) s.setup_pending = true;
  config::ApplyStartupColourRule(s.colours);

  if (HasSwitch(args, Switch::kMouseOff)) s.config.Set(config::kUseMouseIfAvailable, false);
  if (auto v = SwitchValue(args, Switch::kPacketPatterns)) {
    s.config.Set(config::kSearchSpecification,
                 std::string_view(*v).substr(0, config::kSearchSpecification.capacity));
    s.patterns_overridden = true;
  }

  LanguageLoadResult lang = s.language.Load(s.language_file);
  if (lang.code == kLanguageCannotOpen) {
    print("ERROR READING PONDRA LANGUAGE FILE : " + s.language_file);
    return {false, 1};
  }
  if (lang.code != kLanguageLoaded) {
    print(lang.message);
    return {false, 1};
  }
  s.editor_prompt_1 = s.Text(24);
  s.editor_prompt_2 = s.Text(25);

  s.array_error_window = HasSwitch(args, Switch::kArrayErrorWindow);
  s.array_error_halt = HasSwitch(args, Switch::kArrayErrorHalt);

  // Run-time directories.
  std::string work_base = s.config.Get(config::kTemporaryWorkDirectory);
  s.outbound_dir = s.config.Get(config::kOutboundMailDirectory);
  s.inbound_dir = s.config.Get(config::kInboundMailDirectory);
  if (auto v = SwitchValue(args, Switch::kWorkDir)) work_base = *v;
  if (auto v = SwitchValue(args, Switch::kReplyDir)) s.outbound_dir = *v;
  if (auto v = SwitchValue(args, Switch::kMailDir)) s.inbound_dir = *v;
  s.inbound_dir = RunDirectoryFor(s.inbound_dir, s.startup_path);
  s.outbound_dir = RunDirectoryFor(s.outbound_dir, s.startup_path);

  if (auto v = SwitchValue(args, Switch::kOpenUnpacked); v && !v->empty()) {
    s.direct_open = true;
    s.packet_file = *v;
    s.reply_file = platform::ForceExtension(*v, "REP");
    s.hold_file = platform::ForceExtension(*v, "HLD");
    s.bif_file = platform::ForceExtension(*v, "BIF");
  }

  s.work_dir = WorkDirectoryFor(work_base, s.startup_path);

  // -DV (or the DESQview flag) is remembered and changes nothing: output goes through the
  // terminal, which already suits any window or multiplexer it runs in.
  s.desqview = HasSwitch(args, Switch::kDesqview) || s.config.Get(config::kDesqviewAware) != 0;
  s.log_file = LogFileFor(s.config.Get(config::kPoreadLogPath), s.user_dir, s.startup_path);

  s.tall_screen = HasSwitch(args, Switch::kTallScreen);
  s.keep_work = HasSwitch(args, Switch::kKeepWork) || s.config.Get(config::kKeepWorkFiles) != 0;
  s.skip_open = HasSwitch(args, Switch::kSkipOpen);
  s.long_qwk_limits = HasSwitch(args, Switch::kLongQwkLimits);
  s.scan_qwk = HasSwitch(args, Switch::kScanQwk);
  s.speech_slf = HasSwitch(args, Switch::kSpeechSlf);
  s.bios_speech = HasSwitch(args, Switch::kBiosSpeech);
  s.speech = HasSwitch(args, Switch::kSpeech) || s.config.Get(config::kUseSpeechFriendlyInterface);
  if (auto sfi = getenv("SFI")) ApplySfiVariable(s, *sfi);
  return {};
}

}  // namespace poread::session
