// The key script runner and the headless machine it drives.
#include "app/key_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/cp437.h"
#include "platform/program_exit.h"
#include "tests/support/memory_peak.h"
#include "tests/support/scratch_directory.h"
#include "ui/menu_engine.h"

namespace pk {
namespace {

namespace fs = std::filesystem;

// Reads keys with the waiting read until the script has run out.
std::vector<std::string> keysRead(const std::string& script) {
  // The loop has no exit of its own. The waiting read that finds the script used up ends the
  // program from inside the call, so the vector then holds the keys in script order.
  std::vector<std::string> keys;
  auto session = runScript(script, {}, [&](Machine& m, ProgramState&) {
    for (;;) keys.push_back(m.readKeyWait());
  });
  EXPECT_EQ(session->result.status, 0) << session->result.message;
  // Without this check a run that stopped early for another reason would look like a short key
  // list.
  EXPECT_TRUE(session->result.scriptRanOut);
  return keys;
}

// Extended keys are two-byte strings, a zero byte and then the scan code. The expected values pass
// the length 2 because a plain literal would end at the zero byte.
TEST(KeyScript, TypedAndNamedKeysArriveAsKeyStrings) {
  // The blank between Ä and 1 is a key of its own, so the type line gives four keys: a, Ä, blank
  // and 1.
  const std::vector<std::string> keys = keysRead(
      "type aÄ 1\nkey enter esc backspace tab up down left right\n"
      "key home end pgup pgdn ins del f1 f10 f11 f12\n");
  const std::vector<std::string> expected = {"a",
                                             cp437("Ä"),
                                             " ",
                                             "1",
                                             "\r",
                                             "\x1B",
                                             "\b",
                                             "\t",
                                             std::string("\0H", 2),
                                             std::string("\0P", 2),
                                             std::string("\0K", 2),
                                             std::string("\0M", 2),
                                             std::string("\0G", 2),
                                             std::string("\0O", 2),
                                             std::string("\0I", 2),
                                             std::string("\0Q", 2),
                                             std::string("\0R", 2),
                                             std::string("\0S", 2),
                                             std::string("\0;", 2),
                                             std::string("\0D", 2),
                                             std::string("\0\x85", 2),
                                             std::string("\0\x86", 2)};
  EXPECT_EQ(keys, expected);
}

// The codes follow key positions and not the alphabet, and a capital letter counts like a small
// one. Digits 1 to 9 run from 0x78 to 0x80, and 0 comes after 9 at 0x81.
TEST(KeyScript, AltWithLetterOrDigitGivesTheAltScanCode) {
  const std::vector<std::string> keys = keysRead("alt+a\nalt+Z\nalt+d\nalt+0\nalt+1\nalt+9\n");
  const std::vector<std::string> expected = {std::string("\0\x1E", 2), std::string("\0\x2C", 2),
                                             std::string("\0\x20", 2), std::string("\0\x81", 2),
                                             std::string("\0\x78", 2), std::string("\0\x80", 2)};
  EXPECT_EQ(keys, expected);
}

// getKey drops waiting keys before it waits, so a script that put its keys into the buffer ahead
// of time would lose them here. A key may arrive only once the program is ready for it.
TEST(KeyScript, EmptyingTheBufferBeforeWaitingKeepsEveryScriptedKey) {
  std::string got;
  auto session = runScript("type abc\nkey down\n", {}, [&](Machine& m, ProgramState&) {
    for (;;) {
      int16_t extended = 0;
      const std::string key = getKey(m, extended);
      // For an extended key getKey sets the flag and returns just the scan code character. Cursor
      // down, a zero byte and P, therefore shows up as <P>.
      got += extended ? "<" + key + ">" : key;
    }
  });
  EXPECT_EQ(got, "abc<P>");
  EXPECT_TRUE(session->result.scriptRanOut);
}

// By script line the trace reads DU for alt, D for altdown, K for key right, U for altup and DKU
// for alt+x.
TEST(KeyScript, AltIsSeenHeldThenReleased) {
  // The program samples Alt between empty polls, as the menus do.
  std::string trace;
  auto session =
      runScript("alt\naltdown\nkey right\naltup\nalt+x\n", {}, [&](Machine& m, ProgramState&) {
        bool wasHeld = false;
        for (;;) {
          const std::string key = m.readKeyNoWait();
          // The key is noted before the Alt state of the same pass. DK for alt+x therefore means
          // that Alt was already seen down in an earlier pass than the key; a change in the same
          // pass would give KD.
          if (!key.empty()) trace += key.size() == 2 ? "K" : "k";
          const bool held = m.isAltHeld();
          if (held != wasHeld) trace += held ? "D" : "U";
          wasHeld = held;
        }
      });
  EXPECT_EQ(trace, "DUDKUDKU");
  EXPECT_TRUE(session->result.scriptRanOut);
  EXPECT_EQ(session->result.status, 0);
}

// A waiting read could never return once no keys are left, so it gets no grace period, unlike the
// polling loop in the next test.
TEST(KeyScript, WaitingReadEndsTheProgramAtOnceWhenTheScriptRunsOut) {
  auto session = runScript("type x\n", {}, [](Machine& m, ProgramState&) {
    m.readKeyWait();
    m.readKeyWait();
    ADD_FAILURE() << "the second read should have ended the program";
  });
  EXPECT_EQ(session->result.status, 0);
  EXPECT_TRUE(session->result.programEnded);
  EXPECT_TRUE(session->result.scriptRanOut);
  EXPECT_LT(session->machine.elapsedSeconds(), 0.1);
}

// The 2 seconds of the wait line and 300 seconds of grace make 302. The tolerance leaves room for
// the steps in which polls move the clock.
TEST(KeyScript, PollingLoopMayGoOnForFiveMinutesAfterTheScript) {
  double lastSeen = 0;
  auto session = runScript("wait 2\n", {}, [&](Machine& m, ProgramState&) {
    for (;;) {
      m.readKeyNoWait();
      lastSeen = m.elapsedSeconds();
    }
  });
  EXPECT_TRUE(session->result.scriptRanOut);
  EXPECT_EQ(session->result.status, 0);
  EXPECT_NEAR(lastSeen, 302.0, 0.02);
}

// The only key has been used up, yet the script does not count as run out: that flag needs a
// further read after the last key, and this body returns first.
TEST(KeyScript, BodyThatReturnsEndsTheRunWithoutRunningOut) {
  auto session = runScript("type q\n", {}, [](Machine& m, ProgramState&) { m.readKeyWait(); });
  EXPECT_EQ(session->result.status, 0);
  EXPECT_TRUE(session->result.programEnded);
  EXPECT_FALSE(session->result.scriptRanOut);
}

// Time of day is cut to whole seconds, so 1.5 seconds after 10:00:00 reads 10:00:01. One second
// after 23:59:59 it wraps to 00:00:00.
TEST(KeyScript, VirtualClockStartsAtTenAndMovesOnlyWhileWaiting) {
  std::vector<std::string> times;
  double afterWait = 0;
  auto session =
      runScript("wait 1.5\nclock 23:59:59\nwait 1\n", {}, [&](Machine& m, ProgramState&) {
        times.push_back(m.timeOfDay());
        EXPECT_EQ(m.elapsedSeconds(), 0.0);
        while (m.elapsedSeconds() < 1.5) m.readKeyNoWait();
        afterWait = m.elapsedSeconds();
        times.push_back(m.timeOfDay());
        m.readKeyNoWait();  // takes the clock line
        times.push_back(m.timeOfDay());
        // Counting from t makes the next loop last one second whatever the elapsed time has
        // reached by now.
        const double t = m.elapsedSeconds();
        while (m.elapsedSeconds() < t + 1) m.readKeyNoWait();
        times.push_back(m.timeOfDay());
      });
  EXPECT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_DOUBLE_EQ(afterWait, 1.5);
  EXPECT_EQ(times, (std::vector<std::string>{"10:00:00", "10:00:01", "23:59:59", "00:00:00"}));
}

// A program that only waits for a key lets a long wait pass in a few polls, on the clock the
// idle polls would have reached; one that watches the time gets every poll.
TEST(KeyScript, ALongWaitCostsFewPollsWhereNothingButAKeyIsAwaited) {
  const struct {
    const char* what;
    ProgramBody body;
    // Below 1000000 this is an upper limit on the polls; at 1000000 the check turns round and it
    // is the least number expected.
    int64_t mostPolls;
  } cases[] = {
      {"a waiting read", [](Machine& m, ProgramState&) { m.readKeyWait(); }, 10},
      {"polls for keys and Alt (the menu bar)",
       [](Machine& m, ProgramState&) {
         while (m.readKeyNoWait().empty()) m.isAltHeld();
       },
       10},
      {"polls and watches the time (a timed box)",
       [](Machine& m, ProgramState&) {
         while (m.readKeyNoWait().empty()) m.elapsedSeconds();
       },
       1000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t polls = 0;
    // The session is built by hand so that the poll counter is in place before the body starts.
    // The bodies have to return by themselves, which they do when x arrives.
    ScriptSession session("wait 10000.005\ntype x\n", {});
    session.backend.setPollWatch([&] { ++polls; });
    c.body(session.machine, session.state);
    // The wait's end on the idle polls' 10 ms steps (from a first busy poll of 1 ms or not),
    // then the key's own idle poll.
    const int64_t idle = HeadlessBackend::kIdlePollTicks;
    // Ticks are milliseconds, and the odd 5 puts the wait's end off the 10 ms grid. Steps from 0
    // pass it at 10000010 and steps from 1 at 10000011; one more idle poll gives 10000020 or
    // 10000021, both inside the limits of 10000015 and 10000025.
    EXPECT_GE(session.backend.ticks(), 10000005 + idle);
    EXPECT_LE(session.backend.ticks(), 10000005 + 2 * idle);
    if (c.mostPolls < 1000000) {
      EXPECT_LE(polls, c.mostPolls);
    } else {
      // 10000.005 seconds in steps of 10 ms take just over a million polls, so a smaller count
      // would mean that time was skipped while the program was watching it.
      EXPECT_GE(polls, 1000000);
    }
  }
}

// A 16 MiB type line costs a few times its bytes, not a step of its own per key.
TEST(KeyScript, ALongTypeLineCostsMemoryInProportionToItsBytes) {
  const size_t length = size_t{16} << 20;
  const std::string script = "type " + std::string(length, 'a') + "x\n";
  std::string firstTwo;
  const std::optional<int64_t> growth = test::peakMemoryGrowth([&] {
    auto session = runScript(script, {}, [&](Machine& m, ProgramState&) {
      // Both reads give the same letter, so the order in which the two operands are evaluated does
      // not matter.
      firstTwo = m.readKeyWait() + m.readKeyWait();
    });
    EXPECT_EQ(session->result.status, 1);  // keys left unread
  });
  if (!growth) GTEST_SKIP() << "the peak of the resident set cannot be reset here";
  EXPECT_EQ(firstTwo, "aa");
  // The limit is 16 bytes for each typed character, 256 MiB in all. A separate string object per
  // key would usually go beyond it.
  EXPECT_LT(*growth, static_cast<int64_t>(16 * length)) << *growth / (1 << 20) << " MiB";
}

TEST(KeyScript, ExpectWaitsForTheTextAndFailsAfterSixtySeconds) {
  // The text appears after 5 seconds and the body never returns, so both runs below can end only
  // through a failing script line.
  const auto showLater = [](Machine& m, ProgramState&) {
    while (m.elapsedSeconds() < 5) m.readKeyNoWait();
    m.text().writeText(10, 12, cp437("Größe"), 0x07);
    for (;;) m.readKeyNoWait();
  };
  auto seen = runScript("expect Größe\nexpect-exit\n", {}, showLater);
  EXPECT_EQ(seen->result.status, 1);
  EXPECT_NE(seen->result.message.find("line 2: the program is still running"), std::string::npos)
      << seen->result.message;
  // expect-exit fails as soon as it is reached, at the moment the text appears; it does not wait
  // out the 60 seconds that expect allows.
  EXPECT_NEAR(seen->machine.elapsedSeconds(), 5.0, 0.02);

  auto missed = runScript("# nothing comes\n\nexpect Breite\n", {}, showLater);
  EXPECT_EQ(missed->result.status, 1);
  EXPECT_FALSE(missed->result.programEnded);
  const std::string& message = missed->result.message;
  // Searching backwards from position 0 can match only at the start, so this tests how the message
  // begins.
  EXPECT_EQ(message.rfind("line 3: \"Breite\" did not appear within 60 seconds", 0), 0) << message;
  EXPECT_NE(message.find("Größe"), std::string::npos) << "the screen belongs to the message";
  EXPECT_NEAR(missed->machine.elapsedSeconds(), 60.0, 0.02);
}

// Once the program has ended, screen and expect lines still work on the last screen it left. Lines
// that need a running program, such as type, make the run fail.
TEST(KeyScript, ExpectExitAndScreenLinesAfterTheEnd) {
  test::ScratchDirectory dir("key-script");
  ReplayOptions options;
  options.directory = dir.path();
  auto ended = runScript("type x\nexpect-exit\nscreen end.txt\nexpect bye\n", options,
                         [](Machine& m, ProgramState&) {
                           m.readKeyWait();
                           m.text().writeText(1, 25, "bye", 0x07);
                           // Leaving by this exception counts as a normal end, just like returning
                           // from the body.
                           throw ProgramExit{};
                         });
  EXPECT_EQ(ended->result.status, 0) << ended->result.message;
  EXPECT_TRUE(ended->result.programEnded);
  EXPECT_FALSE(ended->result.scriptRanOut);
  // This has to stop the test on failure, because the lookup by name below would quietly insert an
  // empty snapshot.
  ASSERT_EQ(ended->snapshots.count("end.txt"), 1u);
  EXPECT_EQ(ended->snapshots["end.txt"].text.rowText(25).substr(0, 3), "bye");

  auto leftOver =
      runScript("type x\ntype y\n", options, [](Machine& m, ProgramState&) { m.readKeyWait(); });
  EXPECT_EQ(leftOver->result.status, 1);
  EXPECT_EQ(leftOver->result.message.rfind("line 2: the program has ended", 0), 0)
      << leftOver->result.message;
}

TEST(KeyScript, ScreenDumpsTextAndGraphicsModes) {
  test::ScratchDirectory dir("key-script");
  ReplayOptions options;
  options.directory = dir.path();
  auto session = runScript("screen text.txt\nwait 1\nscreen sub/../graphics.txt\npng pic.png\n",
                           options, [](Machine& m, ProgramState&) {
                             // Three characters from column 79 of row 1: two fit, and the third
                             // wraps to column 1 of row 2. The dump is UTF-8, although the screen
                             // holds code page 437.
                             m.text().writeText(79, 1, cp437("äß▓"), 0x1F);
                             // This poll lets the script take the first screen line while the
                             // machine is still in text mode. Without it the mode would change
                             // before the dump.
                             m.readKeyNoWait();
                             m.setGraphicsMode();
                             // Here the row comes first and the column second, the reverse of
                             // writeText above.
                             m.graphics().locate(30, 1);
                             m.graphics().printText("unten");
                             for (;;) m.readKeyNoWait();
                           });
  // sub/ does not exist: the graphics dump cannot be written.
  EXPECT_EQ(session->result.status, 1);
  EXPECT_NE(session->result.message.find("line 3: cannot write"), std::string::npos)
      << session->result.message;

  const std::string text = test::fileBytes(dir.file("text.txt"));
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], std::string(78, ' ') + "äß");
  EXPECT_EQ(lines[1], "▓" + std::string(79, ' '));
  EXPECT_EQ(session->snapshots["text.txt"].mode, DisplayMode::Text);

  // With sub/ in place the same path resolves, and the graphics dump and the picture are written.
  fs::create_directories(dir.file("sub"));
  auto graphics = runScript("wait 1\nscreen sub/../graphics.txt\npng pic.png\n", options,
                            [](Machine& m, ProgramState&) {
                              m.setGraphicsMode();
                              m.graphics().locate(30, 1);
                              m.graphics().printText("unten");
                              for (;;) m.readKeyNoWait();
                            });
  EXPECT_EQ(graphics->result.status, 0) << graphics->result.message;
  const std::string dump = test::fileBytes(dir.file("graphics.txt"));
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 30);
  // The last 81 bytes are row 30: 80 columns and the newline. Counting bytes as columns works
  // because this row is plain ASCII.
  EXPECT_EQ(dump.substr(dump.size() - 81), "unten" + std::string(75, ' ') + "\n");
  // Snapshots are filed under the path as the script spells it, without resolving the dots.
  EXPECT_EQ(graphics->snapshots["sub/../graphics.txt"].mode, DisplayMode::Graphics);
  EXPECT_EQ(test::fileBytes(dir.file("pic.png")).substr(0, 8), "\x89PNG\r\n\x1A\n");
}

TEST(KeyScript, TonesBellsAndThePrinterAreRecorded) {
  test::ScratchDirectory dir("key-script");
  ReplayOptions options;
  options.directory = dir.path();
  // The wait line keeps the script busy for 2 seconds, so the tone is recorded at 0 and the bell
  // at exactly 2.0.
  auto session = runScript("wait 2\n", options, [](Machine& m, ProgramState&) {
    m.tone(2000, 0.016);
    while (m.elapsedSeconds() < 2) m.readKeyNoWait();
    m.bell();
    m.printer().printLine("x");
  });
  ASSERT_EQ(session->backend.tones().size(), 1u);
  EXPECT_EQ(session->backend.tones()[0].hertz, 2000);
  EXPECT_EQ(session->backend.tones()[0].seconds, 0.016);
  EXPECT_EQ(session->backend.tones()[0].at, 0);
  EXPECT_EQ(session->backend.bells(), std::vector<double>{2.0});
  EXPECT_EQ(session->machine.printer().target(), dir.file("drucker.prn"));
  // The session still exists while the file is read, so the printed line must be on disk by the
  // end of the run and not only after the machine is destroyed.
  EXPECT_EQ(test::fileBytes(dir.file("drucker.prn")), "x\r\n");
  EXPECT_EQ(session->machine.fileSystem().currentDirectory(), dir.path());
}

TEST(KeyScript, MalformedLinesAreReportedWithTheirNumber) {
  struct Case {
    const char* line;
    const char* reason;
  };
  // Some cases sit close to valid input: the hour needs two digits, a number may have no unit
  // behind it, and blanks after png do not count as a file name.
  const Case cases[] = {
      {"press enter", "unknown command 'press'"},
      {"key", "key needs at least one key name"},
      {"key enter return", "unknown key name 'return'"},
      {"type", "type needs something after it"},
      {"type €", "has no code page 437 character"},
      {"alt+", "alt+ takes one letter or digit"},
      {"alt+ab", "alt+ takes one letter or digit"},
      {"alt+ä", "alt+ takes one letter or digit"},
      {"alt x", "alt takes nothing after it"},
      {"wait", "wait takes a number of seconds"},
      {"wait -1", "wait takes a number of seconds"},
      {"wait 2s", "wait takes a number of seconds"},
      {"clock 24:00:00", "clock takes HH:MM:SS"},
      {"clock 9:00:00", "clock takes HH:MM:SS"},
      {"clock 10:60:00", "clock takes HH:MM:SS"},
      {"screen", "screen needs something after it"},
      {"png   ", "png needs something after it"},
      {"expect", "expect needs something after it"},
      {"expect-exit now", "expect-exit takes nothing after it"},
  };
  for (const Case& c : cases) {
    bool ran = false;
    auto session = runScript(std::string("# fine\n  key enter\n") + c.line + "\ntype x\n", {},
                             [&](Machine&, ProgramState&) { ran = true; });
    EXPECT_EQ(session->result.status, 1) << c.line;
    EXPECT_EQ(session->result.message.rfind("line 3: ", 0), 0) << session->result.message;
    EXPECT_NE(session->result.message.find(c.reason), std::string::npos)
        << c.line << " -> " << session->result.message;
    // The bad line stands after a valid key, so a runner that parsed line by line while the
    // program ran would already have started the body.
    EXPECT_FALSE(ran) << "a malformed script runs nothing: " << c.line;
  }
}

}  // namespace
}  // namespace pk
