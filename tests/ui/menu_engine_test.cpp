// The pull-down menu engine with menus of its own, driven by key scripts on the headless machine.
#include "ui/menu_engine.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/cp437.h"
#include "base/text.h"
#include "platform/headless/script_run.h"
#include "platform/program_exit.h"
#include "tests/support/scripted_backend.h"

namespace pk {
namespace {

const std::string kF10("\0\x44", 2);

TEST(MenuEngine, ItemStringsAreNormalisedInPlace) {
  std::vector<std::string> items = {"", "#@Alpha#-#@Beta", "@Gamma#"};
  int16_t menu = 0, item = 0, altState = 0;
  std::string key;
  auto session = runOnHeadlessMachine("alt+z\nscreen s\nkey enter\n", {}, [&](Machine& m) {
    runPullDownMenu(m, altState, "@Eins @Zwei", items, kF10, menu, item, key, 0);
  });
  EXPECT_EQ(items[1], "@Alpha#-#@Beta#");
  EXPECT_EQ(items[2], "@Gamma#");
  const TextScreen& s = session->snapshots["s"].text;
  // "@Eins @Zwei" is read as " @Eins @Zwei ": Zwei at column 9, its box of one row from 7.
  EXPECT_EQ(cp437ToUtf8(s.rowText(2).substr(0, 13)), "  Eins  Zwei ");
  EXPECT_EQ(cp437ToUtf8(s.rowText(3).substr(6, 9)), "┌───────┐");
  EXPECT_EQ(cp437ToUtf8(s.rowText(4).substr(6, 9)), "│ Gamma │");
  EXPECT_EQ(cp437ToUtf8(s.rowText(5).substr(6, 9)), "└───────┘");
  EXPECT_EQ(s.attrAt(16, 4), 0x07) << "no shadow asked for";
  EXPECT_EQ(menu, 2);
  EXPECT_EQ(item, 1);
}

struct TypeAheadOutcome {
  int16_t item = 0;
  std::string key;
};

// Keys that may already be waiting one after the other, with no idle moment in between, as a
// fast typist or the key repeat gives them.
TypeAheadOutcome typeAhead(const std::vector<test::ScriptedBackend::Poll>& polls) {
  test::ScriptedBackend backend = test::ScriptedBackend::inOrder(polls);
  backend.secondsPerPoll = 0;
  backend.timeOfDay = 0;
  Machine machine(backend, "/", "/dev/null");
  std::vector<std::string> items = {"", "@Zweite#@Erste#@Dritte"};
  int16_t menu = 0, altState = 0;
  TypeAheadOutcome out;
  runPullDownMenu(machine, altState, "@Eins", items, kF10, menu, out.item, out.key, 1);
  return out;
}

TEST(MenuEngine, AKeyRepeatedWhileWaitingIsTakenOnce) {
  const std::string altE("\0\x12", 2);
  const std::string down("\0P", 2);
  // Alt+E opens Eins; the same Alt+E waiting right behind it is dropped, Enter chooses row 1.
  TypeAheadOutcome repeated = typeAhead({{"", true}, {altE, true}, {altE, true}, {"\r", true}});
  EXPECT_EQ(repeated.item, 1);
  EXPECT_EQ(repeated.key, "\r");
  // After an idle moment with Alt up the same letter counts: it chooses Erste.
  TypeAheadOutcome later = typeAhead({{"", true}, {altE, true}, {"", false}, {"e", false}});
  EXPECT_EQ(later.item, 2);
  EXPECT_EQ(later.key, "e");
  // Extended keys are never dropped this way.
  TypeAheadOutcome cursor =
      typeAhead({{"", true}, {altE, true}, {down, true}, {down, true}, {"\r", true}});
  EXPECT_EQ(cursor.item, 3);
}

TEST(MenuEngine, GetKeyFitTextAndLowerCase) {
  std::vector<std::pair<std::string, int>> got;
  runOnHeadlessMachine("type A\nkey f10\ntype Ö\n", {}, [&](Machine& m) {
    for (;;) {
      int16_t extended = 0;
      const std::string key = getKey(m, extended);
      got.emplace_back(key, extended);
    }
  });
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"a", 0}, {"D", 1}, {cp437("ö"), 0}}));

  EXPECT_EQ(fitText("abc", 5), "abc  ");
  EXPECT_EQ(fitText("abcdef", 3), "abc");
  EXPECT_EQ(fitText("abc", 0), "");
  EXPECT_EQ(fitText("abc", -2), "");
  EXPECT_EQ(lowerCase(cp437("ÄÖÜäöüß AZ az É@[")), cp437("äöüäöüß az az É@["));
}

}  // namespace
}  // namespace pk
