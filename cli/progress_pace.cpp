/*
 * Judges each request by the clock and the last granted draw; once the finished bar is granted,
 * every later call is refused.
 */
#include "cli/progress_pace.h"

#include <utility>

namespace pk {

ProgressPace::ProgressPace(bool onTerminal, Now now)
    : onTerminal_(onTerminal), now_(std::move(now)) {}

bool ProgressPace::due(bool finished) {
  if (!onTerminal_ || finishedDrawn_) return false;
  const Clock::time_point now = now_();
  if (!finished && lastDrawn_ && now - *lastDrawn_ < kInterval) return false;
  lastDrawn_ = now;
  finishedDrawn_ = finished;
  return true;
}

}  // namespace pk
