// polariskop-cli on the command line: the help of every command, the refusal of arguments
// that do not fit, and when the run's progress bar is drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/progress_pace.h"
#include "tests/support/cli_process.h"

namespace pk {
namespace {

using test::CliOutcome;
using test::ErrorStream;
using test::runCli;
using Words = std::vector<std::string>;

// Runs polariskop-cli through runCli and judges it by exit status, standard output and standard
// error: help goes to standard output with status 0, a refusal to standard error with status 2.
// linesOf cuts such output into lines without their newlines, so a closing newline adds no empty
// line. The pace of the progress bar is tested apart from the command, on ProgressPace with a
// clock the test sets by hand, and then once in a real run.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CliHelp, EveryCommandAnswersHelpWithItsUsageAndEveryOption) {
  struct Case {
    const char* command;
    std::vector<const char*> shown;  // arguments and options the help must name
  };
  // An entry with an empty list, such as crystals, is still checked for its status, the start of
  // its usage and the width of its lines.
  const Case cases[] = {
      {"replay", {"SCRIPT", "--dir DIR", "--printer FILE"}},
      {"run",
       {"--fixed", "--opt FILE", "--radius R", "--rings N", "--outer M", "--mirror m",
        "--output k|p|i|r", "--dim r|e", "--out DIR", "--png FILE", "--progress",
        "--tilt SURFACE:DEG:AZIMUTH", "--plate-tilt DEG", "--plate-azimuth DEG"}},
      {"image", {"PICTURE", "DIR", "--png FILE", "--scale K", "--cells K"}},
      {"export", {"DIR", "--csv FILE"}},
      {"printout", {"FILE", "--png OUT", "--dpi D"}},
      {"glyphs", {"--png FILE", "--graphics"}},
      {"detector",
       {"--fixed",
        "--opt FILE",
        "--radius R",
        "--rings N",
        "--outer M",
        "--mirror m",
        "--dim r|e",
        "--tilt SURFACE:DEG:AZIMUTH",
        "--plate-tilt DEG",
        "--stokes S0,S1,S2,S3",
        "--polariser DEG",
        "--analyser DEG",
        "--spectrum NM|gauss:C:FWHM:K|FILE",
        "--crystal NAME",
        "--pixels P",
        "--half-edge MM",
        "--photons N",
        "--seed K",
        "--png FILE",
        "--npy FILE",
        "--threads N"}},
      {"crystals", {}},
  };
  for (const Case& c : cases) {
    for (const char* help : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(c.command) + " " + help);
      // The arguments a command needs are not needed for its help.
      const CliOutcome outcome = runCli({c.command, help});
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(outcome.err, "");
      // rfind from position 0 can match at the start alone, so this tests a prefix. The blank
      // after the command keeps a longer name from passing for it.
      EXPECT_EQ(outcome.out.rfind(std::string("usage: polariskop-cli ") + c.command + " ", 0), 0u)
          << outcome.out;
      for (const char* shown : c.shown) {
        // An option's help follows on its line, or on the next one after a long name.
        const std::string entry = "\n  " + std::string(shown);
        // With the newline and two blanks before the entry, a mention in the usage line does not
        // count. The blank or newline after it rejects a longer placeholder: --dir DIR would not
        // be found in --dir DIRECTORY.
        EXPECT_TRUE(outcome.out.find(entry + " ") != std::string::npos ||
                    outcome.out.find(entry + "\n") != std::string::npos)
            << shown << " in\n"
            << outcome.out;
      }
      // size counts bytes, so a character of several bytes in UTF-8 uses up more than one of the
      // 80.
      for (const std::string& line : linesOf(outcome.out)) EXPECT_LE(line.size(), 80u) << line;
    }
  }
}

TEST(CliHelp, TopLevelHelpListsTheCommandsAndTheExitStatuses) {
  const CliOutcome outcome = runCli({"--help"});
  ASSERT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  for (const char* command :
       {"replay SCRIPT", "run (--fixed", "image (intensity", "printout FILE", "glyphs --png"}) {
    EXPECT_NE(outcome.out.find(std::string("\n  ") + command), std::string::npos) << command;
  }
  for (const char* status : {"\n  0  done", "\n  1  the work failed", "\n  2  bad arguments",
                             "\n  3  run: two surfaces"}) {
    EXPECT_NE(outcome.out.find(status), std::string::npos) << status << " in\n" << outcome.out;
  }
  // The short form must give the same text to the byte, which carries the checks above over to it.
  EXPECT_EQ(runCli({"-h"}).out, outcome.out);
}

TEST(CliHelp, NoOrAnUnknownCommandIsRefusedWithTheUsageOnStandardError) {
  // The empty word list is a call without arguments. In the second case --help does not rescue an
  // unknown command: the name is refused first.
  const std::pair<Words, std::string> cases[] = {
      {{}, "polariskop-cli: no command given\n"},
      {{"frobnicate", "--help"}, "polariskop-cli: unknown command 'frobnicate'\n"},
  };
  for (const auto& [words, message] : cases) {
    const CliOutcome outcome = runCli(words);
    EXPECT_EQ(outcome.status, 2) << message;
    EXPECT_EQ(outcome.out, "");
    // The message and the usage are compared as one prefix, so nothing may stand between them.
    EXPECT_EQ(outcome.err.rfind(message + "usage: polariskop-cli (replay | run | image", 0), 0u)
        << outcome.err;
  }
}

// Gives its tests a fresh directory with a small printer file and a key script, so that a refusal
// which names these paths is about the arguments and not about an absent file.
class CliArguments : public ::testing::Test {
 protected:
  CliArguments() {
    std::ofstream(dir_.file("drucker.prn")) << "ok\r\n";
    std::ofstream(dir_.file("tour.keys")) << "alt\nalt\n";
  }
  std::string path(const std::string& name) const { return dir_.file(name); }
  // A run that still lacks its data source, --dim and --out, which the caller appends. Appending
  // an option already in the base repeats it; the case with a second --rings relies on that. One
  // ring of 16 and the centre make the 17 rays expected further down.
  Words run(const Words& more) const {
    Words words = {"run", "--radius", "1", "--rings", "1", "--outer", "16", "--mirror", "9"};
    words.insert(words.end(), more.begin(), more.end());
    return words;
  }

  test::ScratchDirectory dir_{"cli-arguments"};
};

// The first line of a refusal names the command and what is wrong; the usage follows.
TEST_F(CliArguments, BadArgumentsAreNamedWithTheValueAndTheUsageFollows) {
  // Neither path is created here; the end of the test checks that no refused command made them.
  const std::string png = path("never.png");
  const std::string out = path("never");
  // Numbers are tried just past their limits, 17 for 16 and 721 for 720, and 2x shows that a
  // leading digit is not enough. Where a command line has one fault, the expected message is that
  // fault's own.
  const std::pair<Words, std::string> cases[] = {
      {{"image", "intensity", dir_.path(), "--png", png, "--scale", "17"},
       "image: --scale must be a whole number from 1 to 16, not '17'"},
      {{"image", "intensity", dir_.path(), "--png", png, "--scale", "2x"},
       "image: --scale must be a whole number from 1 to 16, not '2x'"},
      {{"image", "intensity", dir_.path(), "--png", png, "--scale"},
       "image: --scale needs a value"},
      {{"image", "intensity", dir_.path(), "--png", png, "--png", png},
       "image: --png is given more than once"},
      {{"image", "intensity", dir_.path()}, "image: --png FILE is missing"},
      {{"image"}, "image: PICTURE is missing"},
      {{"image", "colour", dir_.path(), "--png", png},
       "image: unknown picture 'colour' (intensity, phase-total or phase-mod2pi)"},
      {{"image", "intensity", dir_.path(), "--png", png, "--size", "2"},
       "image: unknown option '--size'"},
      {{"printout", path("drucker.prn"), "--png", png, "--dpi", "-100"},
       "printout: --dpi must be a whole number from 60 to 720, not '-100'"},
      {{"printout", path("drucker.prn"), "--png", png, "--dpi", "721"},
       "printout: --dpi must be a whole number from 60 to 720, not '721'"},
      {{"printout", "--png", png}, "printout: FILE is missing"},
      {{"replay", path("tour.keys"), path("tour.keys")},
       "replay: unexpected argument '" + path("tour.keys") + "'"},
      {{"replay", path("tour.keys"), "--printer"}, "replay: --printer needs a value"},
      // A word no option takes is named before what is missing.
      {{"glyphs", "--colour"}, "glyphs: unknown option '--colour'"},
      {{"glyphs"}, "glyphs: --png FILE is missing"},
      {run({"--fixed", "--dim", "e", "--out", out, "--colour"}), "run: unknown option '--colour'"},
      {run({"--fixed", "--dim", "e"}), "run: --out DIR is missing"},
      {run({"--fixed", "--opt", path("x.opt"), "--dim", "e", "--out", out}),
       "run: give one of --fixed and --opt FILE, not both"},
      {run({"--fixed", "--dim", "e", "--out", out, "--rings", "2"}),
       "run: --rings is given more than once"},
      // A negative value is a value, not an option.
      {run({"--fixed", "--dim", "e", "--out", out, "--output", "-p"}),
       "run: --output '-p' is none of k, p, i, r"},
  };
  for (const auto& [words, message] : cases) {
    SCOPED_TRACE(message);
    const CliOutcome outcome = runCli(words);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    const std::vector<std::string> lines = linesOf(outcome.err);
    // Stops here when the usage is absent, since lines[1] below would then be read past the end.
    ASSERT_GE(lines.size(), 2u) << outcome.err;
    EXPECT_EQ(lines[0], "polariskop-cli " + message);
    // words[0] is the command, so each case must begin with one; a call without any belongs to the
    // test of unknown commands.
    EXPECT_EQ(lines[1].rfind("usage: polariskop-cli " + words[0] + " ", 0), 0u) << lines[1];
  }
  EXPECT_FALSE(std::filesystem::exists(png));
  EXPECT_FALSE(std::filesystem::exists(out));
}

using Clock = ProgressPace::Clock;

// Steps a clock through ten moments and compares the answer of due at each. Bars fall at 0, 100,
// 230 and 310 ms. The step at 300 ms is refused because it comes 70 ms after the bar at 230; a
// fixed grid of 100 ms would have drawn it.
TEST(ProgressPace, DrawsAtMostTenTimesASecondAndTheFinishedBarAlways) {
  Clock::time_point now{};
  // The lambda holds now by reference, so assigning to now moves the clock that pace reads.
  ProgressPace pace(true, [&now] { return now; });
  EXPECT_FALSE(pace.drawn());
  struct Step {
    int atMilliseconds;
    bool finished;
    bool due;
  };
  const Step steps[] = {
      {0, false, true},     // the first state at once
      {40, false, false},   // too soon after it
      {99, false, false},   //
      {100, false, true},   // a tenth of a second later
      {150, false, false},  //
      {230, false, true},   // counted from the last bar drawn, not from the one before
      {300, false, false},  //
      {310, true, true},    // the finished bar however soon
      {500, true, false},   // and only once
      {900, false, false},  // nothing after it
  };
  for (const Step& step : steps) {
    now = Clock::time_point(std::chrono::milliseconds(step.atMilliseconds));
    EXPECT_EQ(pace.due(step.finished), step.due) << step.atMilliseconds << " ms";
  }
  EXPECT_TRUE(pace.drawn());
}

// The steps are a second apart and the last one is finished, so both reasons to draw are present;
// the false given to the constructor must outweigh them.
TEST(ProgressPace, OffATerminalNothingIsDrawn) {
  Clock::time_point now{};
  ProgressPace pace(false, [&now] { return now; });
  for (int step = 0; step < 5; ++step) {
    now += std::chrono::seconds(1);
    EXPECT_FALSE(pace.due(step == 4));
  }
  EXPECT_FALSE(pace.drawn());
}

TEST_F(CliArguments, ProgressOnATerminalEndsAtAllRaysWithANewline) {
  const Words words = run({"--fixed", "--dim", "r", "--out", path("data"), "--progress"});
  const CliOutcome onTerminal = runCli(words, ErrorStream::Terminal);
  ASSERT_EQ(onTerminal.status, 0) << onTerminal.err;
  const std::string finished = "] 100 % (17 of 17 rays)\n";
  // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
  // substr would throw.
  ASSERT_GE(onTerminal.err.size(), finished.size());
  EXPECT_EQ(onTerminal.err.substr(onTerminal.err.size() - finished.size()), finished)
      << onTerminal.err;
  // The carriage return puts the bar at the start of the line, so that a later one overwrites it.
  EXPECT_EQ(onTerminal.err.rfind("\r[", 0), 0u) << onTerminal.err;
  // The first newline found is also the last character, so there is exactly one.
  EXPECT_EQ(onTerminal.err.find('\n'), onTerminal.err.size() - 1) << "one line, ended once";

  // The same run with standard error into a file: the summary, but no bar.
  const CliOutcome intoFile = runCli(words);
  ASSERT_EQ(intoFile.status, 0) << intoFile.err;
  EXPECT_EQ(intoFile.err, "");
  EXPECT_NE(intoFile.out.find("Anzahl der gerechneten Strahlen: 17 \n"), std::string::npos);
}

}  // namespace
}  // namespace pk
