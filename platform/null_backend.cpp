/*
 * Serves keys from a queue and time from set values or the system clocks; waitKey settles whether
 * a key can come at all, then leaves the taking to pollKey.
 */
#include "platform/null_backend.h"

#include <chrono>
#include <ctime>

#include "platform/program_exit.h"

namespace pk {

void NullBackend::type(const std::string& text) {
  // Splits by byte, so a key whose string is longer than one byte has to go through press.
  for (const char c : text) keys_.push_back(std::string(1, c));
}

void NullBackend::setTime(double elapsedSeconds, int secondsOfDay) {
  elapsed_ = elapsedSeconds;
  secondsOfDay_ = secondsOfDay;
}

std::string NullBackend::pollKey() {
  if (keys_.empty()) return everyRead_;
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

std::string NullBackend::waitKey() {
  // Must precede pollKey, whose empty string means no key and would reach a caller that counts on
  // getting one.
  if (keys_.empty() && everyRead_.empty()) throw ProgramExit{};
  return pollKey();
}

double NullBackend::elapsedSeconds() {
  if (clock_ == Clock::Set) return elapsed_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int NullBackend::secondsOfDay() {
  if (clock_ == Clock::Set) return secondsOfDay_;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace pk
