#pragma once
// A back end for tests that call the program's parts directly, without a key script: keys and
// the Alt state at given keyboard polls (counted from 1), every other poll finding no key with
// Alt up; after the last poll given, a poll finds no key or ends the program as a closed
// window would. The clock advances a set step per poll from a set time of day; bells are
// counted.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/program_exit.h"

namespace pk::test {

class ScriptedBackend : public Backend {
 public:
  struct Poll {
    std::string key;
    bool alt = false;
  };

  // The polls one after the other from the first, with no idle moment in between but the
  // empty ones, as a fast typist or the key repeat gives them; the program ends after them.
  static ScriptedBackend inOrder(const std::vector<Poll>& polls) {
    ScriptedBackend backend;
    for (size_t k = 0; k < polls.size(); ++k) backend.atPoll[static_cast<int>(k) + 1] = polls[k];
    backend.endAfterLastPoll = true;
    return backend;
  }
  // A back end for parts that never read a key: the first poll ends the program.
  static ScriptedBackend noKeys() {
    ScriptedBackend backend;
    backend.endAfterLastPoll = true;
    return backend;
  }

  void keyAt(int poll, std::string key, bool alt = false) { atPoll[poll] = {std::move(key), alt}; }

  void attach(const Display&) override {}
  std::string pollKey() override {
    ++polls;
    if (endAfterLastPoll && (atPoll.empty() || polls > atPoll.rbegin()->first)) throw ProgramExit{};
    const auto poll = atPoll.find(polls);
    alt_ = poll != atPoll.end() && poll->second.alt;
    return poll == atPoll.end() ? std::string() : poll->second.key;
  }
  bool altHeld() override { return alt_; }
  double elapsedSeconds() override { return polls * secondsPerPoll; }
  int secondsOfDay() override { return timeOfDay; }
  void tone(double, double) override {}
  void bell() override { ++bells; }

  std::map<int, Poll> atPoll;
  bool endAfterLastPoll = false;
  double secondsPerPoll = 0.01;
  int timeOfDay = 10 * 3600;
  int polls = 0;
  int bells = 0;

 private:
  bool alt_ = false;
};

}  // namespace pk::test
