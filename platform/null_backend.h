#pragma once
// A back end without a window, for the command line, benchmarks and tests: keys come from a
// queue, tones and bells are counted, and the clock is either set by hand or the real one.
// A waiting read with no key left ends the program, as a closed window would; a poll with
// no key left finds none.
#include <deque>
#include <string>
#include <utility>

#include "platform/backend.h"

namespace pk {

class NullBackend : public Backend {
 public:
  enum class Clock { Set, Real };
  explicit NullBackend(Clock clock = Clock::Set) : clock_(clock) {}

  // Queues the characters of text (code page 437), one key each, or one key string.
  void type(const std::string& text);
  void press(const std::string& key) { keys_.push_back(key); }
  // Once the queue is empty every read finds this key (Enter, say, so that prompts pass).
  void answerEveryReadWith(std::string key) { everyRead_ = std::move(key); }
  // The time a set clock shows: seconds since start and the time of day.
  void setTime(double elapsedSeconds, int secondsOfDay);

  void attach(const Display&) override {}
  std::string pollKey() override;
  std::string waitKey() override;
  bool altHeld() override { return false; }
  double elapsedSeconds() override;
  int secondsOfDay() override;
  void tone(double, double) override { ++tones; }
  void bell() override { ++bells; }

  int tones = 0;
  int bells = 0;

 private:
  Clock clock_;
  std::deque<std::string> keys_;
  std::string everyRead_;
  double elapsed_ = 0;
  int secondsOfDay_ = 10 * 3600;
};

}  // namespace pk
