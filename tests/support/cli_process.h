#pragma once
// polariskop-cli started as a user starts it, with its exit status and what it wrote on both
// streams; standard error may be a file or a terminal (a pseudo-terminal in raw mode, so that
// the bytes arrive as written).
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"

namespace pk::test {

struct CliOutcome {
  int status = -1;
  std::string out, err;
};

enum class ErrorStream { File, Terminal };

inline CliOutcome runCli(const std::vector<std::string>& args,
                         ErrorStream errorStream = ErrorStream::File) {
  ScratchDirectory streams("cli-streams");
  const std::string outFile = streams.file("stdout.txt");
  const std::string errFile = streams.file("stderr.txt");
  std::vector<std::string> words = {POLARISKOP_CLI};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int terminal = -1, terminalSide = -1;
  if (errorStream == ErrorStream::Terminal) {
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&terminal, &terminalSide, nullptr, &raw, nullptr) != 0) return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = errorStream == ErrorStream::Terminal
                        ? terminalSide
                        : ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    ::execv(POLARISKOP_CLI, argv.data());
    ::_exit(127);
  }
  CliOutcome outcome;
  if (errorStream == ErrorStream::Terminal) {
    ::close(terminalSide);
    // Read until the program's side is closed (EIO), so that nothing blocks its writes.
    char buffer[4096];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
      outcome.err.append(buffer, static_cast<size_t>(got));
    }
    ::close(terminal);
  }
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  }
  outcome.out = fileBytes(outFile);
  if (errorStream == ErrorStream::File) outcome.err = fileBytes(errFile);
  return outcome;
}

}  // namespace pk::test
