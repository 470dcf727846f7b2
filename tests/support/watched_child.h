#pragma once
// Many cases in one child process, each under a real-time alarm, so that a case that crashes,
// trips a sanitizer or hangs ends the child instead of the test, and the test can name it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "tests/support/scratch_directory.h"

namespace pk::test {

struct WatchedCases {
  int count = 0;
  unsigned secondsPerCase = 30;
  // Where the child keeps its report (.progress, .failures) as the parent sees it, and as
  // the child sees it once prepare has run (a child that changes its root sees it elsewhere).
  std::string reportDirectory;
  std::string reportDirectoryInChild;
  // Run in the child before the first case; a non-empty answer skips the test with it.
  std::function<std::string()> prepare;
  // One case: what went wrong, or nothing.
  std::function<std::string(int)> run;
  // The case in words, for a failure message.
  std::function<std::string(int)> describe;
};

namespace detail {

inline int runInChild(const WatchedCases& cases, int reportPipe) {
  if (cases.prepare) {
    const std::string why = cases.prepare();
    if (!why.empty()) {
      (void)!::write(reportPipe, why.data(), why.size());
      return 3;
    }
  }
  ::close(reportPipe);
  const std::string dir = cases.reportDirectoryInChild;
  std::ofstream failures(dir + "/.failures");
  for (int index = 0; index < cases.count; ++index) {
    std::ofstream(dir + "/.progress") << index;
    ::alarm(cases.secondsPerCase);
    std::string wrong;
    try {
      wrong = cases.run(index);
    } catch (const std::exception& error) {
      wrong = std::string("threw ") + error.what();
    }
    ::alarm(0);
    // One line per failure: its line ends as unit separators.
    std::replace(wrong.begin(), wrong.end(), '\n', '\x1F');
    if (!wrong.empty()) failures << index << " " << wrong << "\n" << std::flush;
  }
  std::ofstream(dir + "/.progress") << "done";
  return 0;
}

}  // namespace detail

// Runs the cases and reports every failure as a test failure; skips the test when prepare
// says why it cannot run.
inline void runWatchedCases(const WatchedCases& cases) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ends[0]);
    // Straight out: the child's copy of the test has nothing to tidy up.
    ::_exit(detail::runInChild(cases, ends[1]));
  }
  ::close(ends[1]);
  std::string why(512, '\0');
  const ssize_t got = ::read(ends[0], why.data(), why.size());
  ::close(ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    GTEST_SKIP() << why.substr(0, got > 0 ? static_cast<size_t>(got) : 0);
  }
  const std::string progress = fileBytes(cases.reportDirectory + "/.progress");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const int index = std::atoi(progress.c_str());
    ADD_FAILURE() << "case " << index
                  << (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? " hung" : " crashed")
                  << " (wait status " << status << "): " << cases.describe(index);
  } else {
    EXPECT_EQ(progress, "done");
  }
  std::ifstream failures(cases.reportDirectory + "/.failures");
  for (std::string line; std::getline(failures, line);) {
    std::replace(line.begin(), line.end(), '\x1F', '\n');
    const int index = std::atoi(line.c_str());
    ADD_FAILURE() << "case " << index << ": " << line.substr(line.find(' ') + 1) << "\n"
                  << cases.describe(index);
  }
}

}  // namespace pk::test
