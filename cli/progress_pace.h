#pragma once
// When the progress bar of a run is drawn: only where standard error is a terminal (a bar
// of carriage returns is noise in a file or a pipe), at most once per interval while the
// rays are traced, and the finished bar always, so that it ends at 100 %.
#include <chrono>
#include <functional>
#include <optional>

namespace pk {

class ProgressPace {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;
  // Ten bars a second at most.
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(100);

  explicit ProgressPace(bool onTerminal, Now now = Clock::now);

  // Whether a bar of this state is to be drawn now; the caller draws it.
  bool due(bool finished);
  // Whether any bar was drawn: its line is then to be ended.
  bool drawn() const { return lastDrawn_.has_value(); }

 private:
  bool onTerminal_;
  Now now_;
  bool finishedDrawn_ = false;
  std::optional<Clock::time_point> lastDrawn_;
};

}  // namespace pk
