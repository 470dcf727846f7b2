// polariskop without a display: one line that names DISPLAY and polariskop-cli, status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome runWindow(const std::string& environment, const std::string& arguments = "") {
  // A window that opens anyway would wait for keys: the time limit ends it. The D-Bus
  // library SDL starts keeps memory to the end, which a leak checker would report.
  const std::string command =
      "timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
      "ASAN_OPTIONS=detect_leaks=0 " +
      environment + " " + POLARISKOP_WINDOW + " " + arguments + " 2>&1";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) outcome.output += buffer;
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(WindowMain, WithoutADisplaySaysSoInOneLine) {
  for (const std::string environment : {"", "DISPLAY=:12345"}) {
    const Outcome outcome = runWindow(environment);
    EXPECT_EQ(outcome.status, 1) << environment;
    EXPECT_NE(outcome.output.find("DISPLAY"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("polariskop-cli"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find('\n'), outcome.output.size() - 1) << outcome.output;
  }
}

TEST(WindowMain, TakesNoArguments) {
  const Outcome outcome = runWindow("", "--help");
  EXPECT_EQ(outcome.status, 2);
}

}  // namespace
