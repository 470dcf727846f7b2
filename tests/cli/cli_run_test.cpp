// polariskop-cli run: the same run as the menu entry, its argument checks and its endings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "app/key_script.h"
#include "core/data_field.h"
#include "core/optics_file.h"
#include "platform/screen_render.h"
#include "tests/support/png_file.h"
#include "tests/support/trace_test_support.h"

namespace pk {
namespace {

using test::readPng;

// The words after "run".
using Arguments = std::vector<std::string>;

// Starts the run command as a child process and checks its exit status, its two output streams and
// the data files it leaves. fixedRun builds a complete argument list, which the tests extend or
// spoil, and runCli executes it and collects the outcome. Several tests compare whole data
// directories: optics file against fixed data, one thread against many, and the command against a
// scripted session through the dialogs, whose end screen is compared too. The interrupt test forks
// its own child, since it has to send signals while the run is going on.
struct CliOutcome {
  int status = 0;
  std::string out, err;
};

// polariskop-cli run with the arguments, as the user starts it from the working directory:
// its exit status and what it wrote on both streams.
CliOutcome runCli(const Arguments& args) {
  // The streams go to a directory of their own, so that the test's directory receives nothing but
  // what the program itself writes.
  test::ScratchDirectory streams;
  const std::string outFile = streams.file("stdout.txt");
  const std::string errFile = streams.file("stderr.txt");
  std::vector<std::string> words = {POLARISKOP_CLI, "run"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not be changed after this loop. The list
  // is complete before the fork, which leaves the child only opening, redirecting and starting to
  // do.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 126 and 127 are statuses that no test here expects, so a failed redirection or start cannot
    // pass for an ending of the program. _exit leaves without running the test process's exit
    // handlers or flushing its copied buffers a second time.
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    ::execv(POLARISKOP_CLI, argv.data());
    ::_exit(127);
  }
  CliOutcome outcome;
  int status = 0;
  // A failed fork is tested first, because waitpid with -1 would wait for any child. A child ended
  // by a signal has no exit status and is reported as -1 as well.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    outcome.status = -1;
  } else {
    outcome.status = WEXITSTATUS(status);
  }
  // The files are read only after the wait, when the child can write no more.
  outcome.out = test::fileBytes(outFile);
  outcome.err = test::fileBytes(errFile);
  return outcome;
}

// The values are passed as text, so that a test can also hand over words that are no numbers.
// Options such as --png or --threads are appended by the caller.
Arguments fixedRun(const std::string& out, const std::string& radius, const std::string& rings,
                   const std::string& outer, const std::string& mirror, const std::string& output,
                   const std::string& dimensioning) {
  return {"--fixed", "--radius", radius, "--rings", rings,        "--outer", outer, "--mirror",
          mirror,    "--output", output, "--dim",   dimensioning, "--out",   out};
}

const char* const kRunFiles[] = {"xkoord_.dat", "ykoord_.dat", "inull__.dat",
                                 "delta__.dat", "paramet.dat", "raster.dat"};

TEST(CliRun, WritesTheFilesAndPrintsTheSummaryAndTime) {
  test::ScratchDirectory dir;
  // Neither run nor deeper exists yet, so the command has to create both levels.
  const std::string out = dir.file("run/deeper");
  const CliOutcome outcome = runCli(fixedRun(out, "1", "1", "16", "9", "p", "e"));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  for (const char* name : kRunFiles) {
    EXPECT_TRUE(std::filesystem::exists(out + "/" + name)) << name;
  }
  // The fifth number, 17, is the count of rays that the summary below prints, and the 101 is its
  // raster size.
  EXPECT_EQ(test::fileElements<int32_t>(out + "/paramet.dat"),
            (std::vector<int32_t>{1, 1, 16, 16, 17, 9, 120, 101, 888888, 0}));
  // The heading is matched exactly as the program prints it, spelling and blanks included, so the
  // text here must follow the output.
  EXPECT_NE(outcome.out.find(" * * * * *      E R G R B N I S    D E R    B E R E C H N U N G"),
            std::string::npos);
  EXPECT_NE(outcome.out.find("Anzahl der gerechneten Strahlen: 17 \n"), std::string::npos);
  EXPECT_NE(outcome.out.find("Raster der Ausgabematrix: 101 * 101 \n"), std::string::npos);
  EXPECT_NE(outcome.out.find("\nRechenzeit:  "), std::string::npos);
}

TEST(CliRun, OpticsDataFileGivesTheSameRunAsTheFixedData) {
  test::ScratchDirectory dir;
  {
    DataFields fields(dir.path());
    writeOpticsFile(fields, dir.file("fest.opt"), test::fixedOptics());
    // The child reads this file, so it has to be closed before the first run starts.
    fields.files().closeAll();
  }
  const std::vector<std::string> grid = {"--radius", "3.5",      "--rings", "6",     "--outer",
                                         "128",      "--mirror", "8",       "--dim", "r"};
  Arguments fromFile = {"--opt", dir.file("fest.opt"), "--out", dir.file("file")};
  Arguments fixed = {"--fixed", "--out", dir.file("fixed")};
  fromFile.insert(fromFile.end(), grid.begin(), grid.end());
  fixed.insert(fixed.end(), grid.begin(), grid.end());
  ASSERT_EQ(runCli(fromFile).status, 0);
  ASSERT_EQ(runCli(fixed).status, 0);
  for (const char* name : kRunFiles) {
    EXPECT_TRUE(test::fileBytes(dir.file("file/") + name) ==
                test::fileBytes(dir.file("fixed/") + name))
        << name;
  }
  // The first number is the radius kept as an integer: 3.5 is rounded to 4, not cut to 3.
  EXPECT_EQ(test::fileElements<int32_t>(dir.file("file/paramet.dat"))[0], 4);
}

TEST(CliRun, RelativePathsAreTakenFromTheWorkingDirectory) {
  test::ScratchDirectory dir;
  const std::filesystem::path before = std::filesystem::current_path();
  // The child inherits the working directory at the fork, which makes data and end.png land in the
  // scratch directory. The program's own path in POLARISKOP_CLI must be valid from there too.
  std::filesystem::current_path(dir.path());
  Arguments args = fixedRun("data", "1", "1", "16", "9", "p", "e");
  args.insert(args.end(), {"--png", "end.png"});
  const CliOutcome outcome = runCli(args);
  // The old directory is restored before the first ASSERT, since a failure would otherwise leave
  // the later tests in a scratch directory that no longer exists.
  std::filesystem::current_path(before);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("data/paramet.dat")));
  EXPECT_EQ(readPng(dir.file("end.png")).width, 640);
}

TEST(CliRun, BadArgumentsNameTheValueAndTouchNoFile) {
  test::ScratchDirectory dir;
  const std::string out = dir.file("never");
  // The temporary stream is destroyed at the end of this statement, so the file is written and
  // closed before a run opens it.
  std::ofstream(dir.file("broken.opt")) << "not an optics data file";
  const auto with = [&](const std::string& radius, const std::string& rings,
                        const std::string& outer, const std::string& mirror) {
    return fixedRun(out, radius, rings, outer, mirror, "p", "e");
  };
  // Each entry pairs a full argument list with a piece of text that the message must contain,
  // mostly the refused value itself. 439041 is different: it is none of the arguments, but a
  // number the program works out.
  const std::pair<Arguments, std::string> cases[] = {
      {with("0.05", "1", "16", "9"), "0.05"},
      {with("10.2", "1", "16", "9"), "10.2"},
      {with("abc", "1", "16", "9"), "abc"},
      {with("1e31", "1", "16", "9"), "--radius 1e31 is above 10.1 mm"},
      {with("1", "40000", "16", "9"), "--rings 40000 is above 32767"},
      {with("1", "0", "16", "9"), "--rings 0"},
      {with("1", "2.5", "16", "9"), "2.5"},
      {with("1", "1", "100", "9"), "--outer 100"},
      {with("10", "500", "1024", "9"), "439041"},
      {with("1", "1", "16", "5"), "--mirror 5"},
      {with("1", "1", "16", "11"), "--mirror 11"},
      {{"--opt", dir.file("missing.opt"), "--radius", "1", "--rings", "1", "--outer", "16",
        "--mirror", "9", "--dim", "e", "--out", out},
       "missing.opt"},
      {{"--opt", dir.file("broken.opt"), "--radius", "1", "--rings", "1", "--outer", "16",
        "--mirror", "9", "--dim", "e", "--out", out},
       "broken.opt"},
      {fixedRun(out, "1", "1", "16", "9", "x", "e"), "'x'"},
      {fixedRun(out, "1", "1", "16", "9", "p", "q"), "'q'"},
      {{"--fixed", "--radius", "1", "--rings", "1", "--outer", "16", "--mirror", "9", "--dim", "e"},
       "--out"},
      {{"--radius", "1", "--rings", "1", "--outer", "16", "--mirror", "9", "--dim", "e", "--out",
        out},
       "--fixed"},
      {[&] {
         Arguments args = with("1", "1", "16", "9");
         args.push_back("--colour");
         return args;
       }(),
       "--colour"},
      {[&] {
         Arguments args = with("1", "1", "16", "9");
         args.insert(args.end(), {"--threads", "0"});
         return args;
       }(),
       "--threads 0 is below 1"},
      {[&] {
         Arguments args = with("1", "1", "16", "9");
         args.insert(args.end(), {"--threads", "two"});
         return args;
       }(),
       "--threads 'two' is not a whole number"},
      {[&] {
         Arguments args = with("1", "1", "16", "9");
         // The directory nowhere does not exist. The picture would be written at the end of a run,
         // yet the path has to be refused at the start, before the output directory is created.
         args.insert(args.end(), {"--png", dir.file("nowhere/picture.png")});
         return args;
       }(),
       "picture.png"},
  };
  for (const auto& [args, named] : cases) {
    const CliOutcome outcome = runCli(args);
    EXPECT_EQ(outcome.status, 2) << named;
    EXPECT_NE(outcome.err.find(named), std::string::npos) << named << ": " << outcome.err;
    // The messages belong on the error stream; a refused call must leave standard output empty.
    EXPECT_EQ(outcome.out, "") << named;
    EXPECT_FALSE(std::filesystem::exists(out)) << named;
  }
}

// A first surface with a free radius of 1e80 lets the radius go far beyond what paramet.dat
// keeps as a 32-bit integer.
TEST(CliRun, RadiusThatParametDatCannotKeepIsRefusedBeforeAnyWork) {
  test::ScratchDirectory dir;
  OpticsDataSet wide = test::fixedOptics();
  // The element holds the square of the free radius: 1e160 is 1e80 squared.
  wide.fh[1] = 1e160;
  {
    DataFields fields(dir.path());
    writeOpticsFile(fields, dir.file("weit.opt"), wide);
    fields.files().closeAll();
  }
  const auto run = [&](const std::string& radius, const std::string& out) {
    return runCli({"--opt", dir.file("weit.opt"), "--radius", radius, "--rings", "1", "--outer",
                   "16", "--mirror", "9", "--dim", "r", "--out", dir.file(out)});
  };
  // The largest 32-bit integer is 2147483647, so 3e9 is already too large while the 2e9 used below
  // still fits. 1e80 is as large as the free radius itself and is refused for the same reason.
  for (const char* radius : {"1e30", "3e9", "1e80"}) {
    const CliOutcome refused = run(radius, "nie");
    EXPECT_EQ(refused.status, 2) << radius;
    // The refusal, then the usage.
    EXPECT_EQ(refused.err.substr(0, refused.err.find('\n') + 1),
              "polariskop-cli run: --radius " + std::string(radius) +
                  " does not fit paramet.dat, which keeps the radius as a 32-bit integer\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("nie")));
  }
  const CliOutcome fits = run("2e9", "weit");
  ASSERT_EQ(fits.status, 0) << fits.err;
  // The stored value shows that the radius reaches the file undamaged close to the limit of the
  // integer.
  EXPECT_EQ(test::fileElements<int32_t>(dir.file("weit/paramet.dat"))[0], 2000000000);
}

TEST(CliRun, ThreadCountChangesNoByte) {
  test::ScratchDirectory dir;
  const auto on = [&](const std::string& threads) {
    // The thread count doubles as the name of the output directory, which keeps the three runs
    // apart for the comparison.
    Arguments args = fixedRun(dir.file(threads), "10", "40", "1024", "9", "i", "r");
    args.insert(args.end(), {"--threads", threads});
    return runCli(args);
  };
  const CliOutcome one = on("1");
  ASSERT_EQ(one.status, 0) << one.err;
  // The run on one thread is the reference. 3 does not divide the 40 rings evenly, and 64 is more
  // than there are rings.
  for (const char* threads : {"3", "64"}) {
    const CliOutcome many = on(threads);
    ASSERT_EQ(many.status, 0) << many.err;
    for (const char* name : kRunFiles) {
      EXPECT_TRUE(test::fileBytes(dir.file("1/") + name) ==
                  test::fileBytes(dir.file(threads) + "/" + name))
          << threads << " " << name;
    }
  }
}

TEST(CliRun, SurfaceOverlapEndsWithTheMessagesAndStatusThree) {
  test::ScratchDirectory dir;
  // The thread test runs the same radius, rings and outer value with mirror 9 without trouble;
  // mirror 10 is what brings the overlap here.
  const CliOutcome outcome = runCli(fixedRun(dir.path(), "10", "40", "1024", "10", "p", "e"));
  EXPECT_EQ(outcome.status, 3);
  EXPECT_NE(outcome.err.find("Flächenüberschneidung!\n"
                             "Fehler im Optikdatensatz an Fläche 7 oder 6 \n"
                             "Programm nach Datencheck neu starten!\n"),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.out, "");
  // What was written before the overlap stays.
  EXPECT_EQ(test::fileElements<int32_t>(dir.file("paramet.dat"))[1], 40);
}

TEST(CliRun, ADataFieldThatCannotBeCreatedEndsWithOneLineNamingFileCodeAndSite) {
  // The directory exists but takes no files: the first field of the run fails.
  const CliOutcome outcome = runCli({"--fixed", "--radius", "5", "--rings", "10", "--outer", "64",
                                     "--mirror", "9", "--dim", "r", "--out", "/proc/self/fdinfo"});
  EXPECT_EQ(outcome.status, 1);
  // The whole error stream is compared, so a usage text or a second line after the message would
  // fail the test.
  EXPECT_EQ(outcome.err,
            "polariskop-cli run: /proc/self/fdinfo/xkoord_.dat: data field error 2 "
            "(falscher Pfad oder file readonly) at site 11\n");
  EXPECT_EQ(outcome.out, "");
}

// Ctrl+C once the run has created its fields: the process is held (SIGSTOP) as soon as
// xkoord_.dat appears, Ctrl+C comes, and it goes on: the run stops at its next step with its
// fields closed. A run that was already past its last step is tried again.
TEST(CliRun, CtrlCStopsTheRunWithItsFieldsClosedAsTheyStand) {
  // The loop has no end condition of its own: it ends by the return after an interrupted run or by
  // this assertion after ten attempts. Each attempt starts with fresh directories, so that no
  // xkoord_.dat of an earlier one is seen.
  for (int attempt = 0;; ++attempt) {
    ASSERT_LT(attempt, 10) << "every run ended before Ctrl+C came";
    test::ScratchDirectory dir;
    test::ScratchDirectory streams("ctrl-c");
    std::vector<std::string> words = {POLARISKOP_CLI, "run"};
    // The 400 rings make the run long, which gives the signal a chance to arrive before the last
    // step.
    for (const std::string& word : fixedRun(dir.path(), "10", "400", "1024", "9", "i", "r")) {
      words.push_back(word);
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string errFile = streams.file("stderr.txt");
    const pid_t child = ::fork();
    if (child == 0) {
      const int out = ::open("/dev/null", O_WRONLY);
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
      ::execv(POLARISKOP_CLI, argv.data());
      ::_exit(127);
    }
    ASSERT_GT(child, 0);
    while (!std::filesystem::exists(dir.file("xkoord_.dat"))) {
      int unused = 0;
      // waitpid with WNOHANG returns 0 while the child is alive. Without this check a child that
      // ended early would leave the loop waiting for a file that never comes.
      ASSERT_EQ(::waitpid(child, &unused, WNOHANG), 0) << "the run ended without its fields";
      ::usleep(200);
    }
    ::kill(child, SIGSTOP);
    ::kill(child, SIGINT);
    ::kill(child, SIGCONT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The program has to catch the signal and exit by itself; a process killed by SIGINT would not
    // count as exited.
    ASSERT_TRUE(WIFEXITED(status));
    // Status 0 means that the run finished before the signal took effect, which proves nothing, so
    // the next attempt begins.
    if (WEXITSTATUS(status) == 0) continue;
    // 130 is 128 + 2, the shell's usual status for an end by SIGINT, whose number is 2.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string err = test::fileBytes(errFile);
    EXPECT_EQ(err, "polariskop-cli run: interrupted; the data fields are closed as they stand\n");
    // The fields of the 351169 rays as created.
    EXPECT_EQ(std::filesystem::file_size(dir.file("xkoord_.dat")), 4u * 351169 + 2);
    return;
  }
}

TEST(CliRun, ProgressBarIsNotDrawnIntoAFile) {
  test::ScratchDirectory dir;
  Arguments args = fixedRun(dir.path(), "5", "10", "64", "9", "k", "r");
  // runCli sends the error stream to a regular file, not a terminal, so even with the option given
  // nothing may be drawn there.
  args.push_back("--progress");
  const CliOutcome outcome = runCli(args);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
}

// The script loads the fixed data, starts the run dialog and answers its prompts in order. There
// may be at most seven answers, one for each prompt in the list.
std::string interactiveScript(const std::vector<std::string>& answers) {
  std::string script = "alt+d\ntype f\nexpect o.k.\nwait 1\nalt+a\ntype s\n";
  const char* prompts[] = {"Radius des Ausgangsbündels", "Anzahl der Rasterungen des Radius'",
                           "nur Zweierpotenzen",         "Grafische Ausgabe der Rasterung",
                           "Nummer der reflektierenden", "Ausgabe als Kreisringe",
                           "Ausgabe auf max. Randstrahl"};
  for (size_t i = 0; i < answers.size(); ++i) {
    script += std::string("expect ") + prompts[i] + "\n";
    // An empty answer types nothing and only presses Enter, which accepts what the dialog offers.
    if (!answers[i].empty()) script += "type " + answers[i] + "\n";
    script += "key enter\n";
  }
  // The intensity image checks the keyboard after every cell, a tick of virtual time each.
  return script + "expect ┌────────────┬\nkey esc\nwait 110\n" +
         "expect Bildschirm löscht nach <Enter>\nscreen end\nkey enter\n";
}

// The summary rows and the display area of two pictures of the end screen.
void expectSameEndScreen(const RgbImage& a, const RgbImage& b) {
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(b.width, 640);
  ASSERT_EQ(a.height, b.height);
  int differing = 0;
  for (int y = 0; y < a.height; ++y) {
    // The summary takes the top 16 text rows of 16 pixels, which is y from 0 to 255, over the full
    // width.
    const bool summary = y < 16 * 16;
    const bool display = y >= 164 && y <= 436;
    if (!summary && !display) continue;
    for (int x = 0; x < a.width; ++x) {
      // Below the summary only columns 324 to 596 count, which makes the display area 273 pixels
      // wide and as high. In rows 164 to 255 the two areas overlap and the full width is compared;
      // everything else, such as the prompt, may differ.
      if (!summary && (x < 324 || x > 596)) continue;
      const size_t at = (static_cast<size_t>(y) * a.width + x) * 3;
      differing += std::memcmp(&a.rgb[at], &b.rgb[at], 3) != 0;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(CliRun, SameRunThroughTheDialogsGivesAByteIdenticalDataDirectory) {
  struct Case {
    std::vector<std::string> answers;
  };
  // The answers follow the order of the prompts in interactiveScript. The two cases differ in
  // every answer, so the output and dimensioning words are each tried with two values.
  const Case cases[] = {{{"5", "10", "64", "", "9", "i", "r"}},
                        {{"2.5", "7", "128", "n", "7", "r", "e"}}};
  for (const Case& c : cases) {
    test::ScratchDirectory dialogDir, cliDir;
    ReplayOptions options;
    options.directory = dialogDir.path();
    auto session = runScript(interactiveScript(c.answers), options);
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    const std::string png = cliDir.file("end.png");
    // The answer with index 3, about showing the raster graphically, is left out, because fixedRun
    // has no argument for it.
    Arguments args = fixedRun(cliDir.path(), c.answers[0], c.answers[1], c.answers[2], c.answers[4],
                              c.answers[5], c.answers[6]);
    args.insert(args.end(), {"--png", png});
    const CliOutcome outcome = runCli(args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    for (const char* name : kRunFiles) {
      const std::string dialogBytes = test::fileBytes(dialogDir.file(name));
      // Two empty contents would compare as equal, so the dialog's file must hold something first.
      EXPECT_FALSE(dialogBytes.empty()) << name;
      EXPECT_TRUE(dialogBytes == test::fileBytes(cliDir.file(name))) << name;
    }
    // The snapshot was taken before the last Enter, while the end screen was still up, and it is
    // rendered to pixels for comparison with the command's PNG.
    expectSameEndScreen(readPng(png), renderGraphics(session->snapshots.at("end").graphics));
  }
}

}  // namespace
}  // namespace pk
