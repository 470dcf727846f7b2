#pragma once
// A temporary home with a working directory in it, and key-script runs of the file dialogs
// started in a directory of that tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/headless/script_run.h"
#include "platform/machine.h"
#include "tests/support/screen_checks.h"
#include "tests/support/temp_tree.h"
#include "ui/file_selector.h"

namespace pk::test {

class SelectorTest : public ::testing::Test {
 protected:
  // Drive H is the home directory the file system reads when the machine is made.
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    ::setenv("HOME", tree.path("home").c_str(), 1);
    tree.dir("home/work");
  }
  void TearDown() override {
    if (savedHome_) {
      ::setenv("HOME", savedHome_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

  // Runs body after changing into the directory (relative to the tree); screen dumps go to
  // the tree's top, outside the listed directories.
  std::unique_ptr<ScriptRun> run(const std::string& script, const std::string& directory,
                                 const MachineBody& body) {
    auto session = runOnHeadlessMachine(script, startInTheTree(), [&](Machine& machine) {
      if (enter(machine, directory)) body(machine);
    });
    EXPECT_EQ(session->result.status, 0) << session->result.message;
    return session;
  }

  // The start directory of the runs: the tree's top.
  ReplayOptions startInTheTree() const { return ReplayOptions{tree.root(), ""}; }
  // Changes into the directory (relative to the tree); false, failing the test, when it cannot.
  bool enter(Machine& machine, const std::string& directory) {
    const bool entered = machine.fileSystem().changeDirectory(tree.path(directory));
    EXPECT_TRUE(entered) << directory;
    return entered;
  }

  // selectFile in the directory; its result lands in result.
  std::unique_ptr<ScriptRun> select(const std::string& script, const std::string& pattern,
                                    const std::string& directory = "home/work") {
    return run(script, directory, [&](Machine& machine) { result = selectFile(machine, pattern); });
  }

  const TextScreen& shot(ScriptRun& session, const std::string& name) {
    EXPECT_TRUE(session.snapshots.count(name)) << "no screen " << name;
    return session.snapshots[name].text;
  }

  TempTree tree;
  std::string result = "(not returned)";

 private:
  std::optional<std::string> savedHome_;
};

}  // namespace pk::test
