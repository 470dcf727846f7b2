// Optics data files whose names do not fit 8.3 are chosen and loaded through the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/key_script.h"
#include "app/program.h"
#include "tests/support/selector_fixture.h"

namespace pk {
namespace {

class OpticsFileNames : public test::SelectorTest {
 protected:
  // Runs body with the program state after changing into the directory (relative to the tree).
  std::unique_ptr<ScriptSession> run(const std::string& script, const std::string& directory,
                                     const ProgramBody& body) {
    auto session = runScript(script, startInTheTree(), [&](Machine& machine, ProgramState& state) {
      if (enter(machine, directory)) body(machine, state);
    });
    EXPECT_EQ(session->result.status, 0) << session->result.message;
    return session;
  }
};

TEST_F(OpticsFileNames, FileWithLongOrMixedCaseNameIsLoaded) {
  OpticsDataSet saved;
  {
    auto session =
        run("alt+d\ntype f\nwait 1\nalt+d\ntype s\nexpect Name des Files\ntype linse\nkey enter\n",
            "home/work", [&](Machine& machine, ProgramState& state) {
              try {
                runProgram(machine, state);
              } catch (...) {
                saved = state.optics;
                throw;
              }
            });
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(tree.path("home/work/linse.opt")));
  for (const std::string name : {"Linse Nr1.OPT", "sehr_langer_name.opt"}) {
    std::filesystem::rename(tree.path("home/work/linse.opt"), tree.path("home/work/" + name));
    // The only file is entry 4, after the drives and "..".
    auto session =
        run("alt+d\ntype l\nexpect F2: Extension\nkey down\nkey enter\nwait 1\n", "home/work",
            [](Machine& machine, ProgramState& state) { runProgram(machine, state); });
    const OpticsDataSet& loaded = session->state.optics;
    EXPECT_EQ(loaded.dataSetName, name);
    ASSERT_EQ(loaded.surfaceCount, saved.surfaceCount);
    for (int i = 1; i <= saved.surfaceCount; ++i) {
      EXPECT_EQ(loaded.sa[i], saved.sa[i]) << i;
      EXPECT_EQ(loaded.r[i], saved.r[i]) << i;
    }
    std::filesystem::rename(tree.path("home/work/" + name), tree.path("home/work/linse.opt"));
  }
}

}  // namespace
}  // namespace pk
