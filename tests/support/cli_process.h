/*
 * Forks a child whose stdout and stderr go to separate scratch files, waits for it to end, then
 * reads both files into the outcome.
 */
#pragma once
// polariskop-cli started as the user starts it: its exit status and both output streams.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"

namespace pk::test {

struct CliOutcome {
  // Stays -1 when the fork or wait fails or a signal ends the child.
  int status = -1;
  std::string out, err;
};

// polariskop-cli with the words after its name.
inline CliOutcome runPolariskopCli(std::vector<std::string> words) {
  ScratchDirectory streams;
  const std::string outFile = streams.file("stdout.txt");
  const std::string errFile = streams.file("stderr.txt");
  words.insert(words.begin(), POLARISKOP_CLI);
  std::vector<char*> argv;
  // The pointers refer into words, so the program name has to be inserted before they are
  // collected.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Exit status 126 means the redirection failed, 127 that execv did; _exit skips the exit
    // handlers and stdio buffers copied from the test process.
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    ::execv(POLARISKOP_CLI, argv.data());
    ::_exit(127);
  }
  CliOutcome outcome;
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  }
  outcome.out = fileBytes(outFile);
  outcome.err = fileBytes(errFile);
  return outcome;
}

}  // namespace pk::test
