/*
 * Plays a script to the program from inside the program's own keyboard polls. load() queues
 * actions, and pollKey() turns one action at a time into steps, then works through them until one
 * answers the poll with a key or an empty string. Virtual time moves only with those empty
 * answers, so a deadline in a step is met only if the program polls again. A failed expectation or
 * a script that has run out ends the program by throwing ProgramExit from within the poll. Once
 * the program has ended without a failure, finishAfterProgramEnd() goes through the rest of the
 * script with the clock standing still.
 */
#include "platform/headless/headless_backend.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/cp437.h"
#include "core/file_writing.h"
#include "core/png_file.h"
#include "platform/display_text.h"
#include "platform/program_exit.h"
#include "platform/screen_render.h"

namespace pk {
namespace {

constexpr int64_t kTicksPerDay = int64_t{86400} * HeadlessBackend::kTicksPerSecond;

// C++ gives a remainder the sign of the dividend; adding b brings it into 0 to b - 1 for a
// positive b. For a = -1 and b = 10 the steps are -1, 9, 9.
int64_t floorMod(int64_t a, int64_t b) {
  return ((a % b) + b) % b;
}

// Marks the back end as inside a waiting read for as long as the read lasts.
class WaitingRead {
 public:
  explicit WaitingRead(bool& flag) : flag_(flag) { flag_ = true; }
  ~WaitingRead() { flag_ = false; }
  WaitingRead(const WaitingRead&) = delete;
  WaitingRead& operator=(const WaitingRead&) = delete;

 private:
  bool& flag_;
};

}  // namespace

HeadlessBackend::HeadlessBackend(std::string outputDirectory)
    : outputDirectory_(std::move(outputDirectory)) {}

void HeadlessBackend::load(std::vector<ScriptAction> actions) {
  actions_ = std::move(actions);
  nextAction_ = 0;
  steps_.clear();
}

// Deadlines count from ticks_ at this moment. Since pollKey() expands an action only once steps_
// is empty, a wait starts where the line before it was finished, not where the script was loaded.
void HeadlessBackend::expand(const ScriptAction& action) {
  using K = Step::Kind;
  const int line = action.line;
  auto add = [&](K kind, std::string text = {}, int64_t tick = 0) {
    steps_.push_back(Step{kind, line, std::move(text), tick});
  };
  switch (action.kind) {
    case ScriptAction::Kind::Keys:
      for (const std::string& key : action.keys) {
        if (key == std::string{'\0', kPrintScreenScan}) {
          add(K::PrintScreen);
          continue;
        }
        add(K::Idle);
        add(K::Key, key);
      }
      break;
    case ScriptAction::Kind::Type:
      // One step for the whole text: a long line costs its bytes, not a step per key.
      add(K::Type, action.text);
      break;
    case ScriptAction::Kind::AltTap:
      add(K::AltDown);
      add(K::HoldAlt, {}, ticks_ + kAltHoldLimit);
      add(K::AltUp);
      break;
    case ScriptAction::Kind::AltKey:
      add(K::AltDown);
      // The key comes behind HoldAlt, so it is handed out only after the program has asked
      // altHeld() or 500 ticks have gone by. AltUp follows the key, so Alt is still down when the
      // program reads it.
      add(K::HoldAlt, {}, ticks_ + kAltHoldLimit);
      add(K::Key, action.keys.at(0));
      add(K::AltUp);
      break;
    case ScriptAction::Kind::AltDown:
      add(K::AltDown);
      add(K::HoldAlt, {}, ticks_ + kAltHoldLimit);
      break;
    case ScriptAction::Kind::AltUp:
      add(K::AltUp);
      break;
    case ScriptAction::Kind::Wait:
      add(K::WaitUntil, {}, ticks_ + action.ticks);
      break;
    case ScriptAction::Kind::Expect:
      add(K::Expect, action.text, ticks_ + kExpectTimeout);
      break;
    case ScriptAction::Kind::Screen:
      add(K::Screen, action.text);
      break;
    case ScriptAction::Kind::Png:
      add(K::Png, action.text);
      break;
    case ScriptAction::Kind::ExpectExit:
      add(K::ExpectExit);
      break;
    case ScriptAction::Kind::Clock:
      add(K::Clock, {}, action.ticks);
      break;
  }
}

std::string HeadlessBackend::pollKey() {
  using K = Step::Kind;
  if (pollWatch_) pollWatch_();
  // A step either answers this poll by returning or is dropped with continue, so several steps,
  // such as a met Expect and a Screen, can pass in one poll.
  for (;;) {
    if (steps_.empty()) {
      if (nextAction_ == actions_.size()) return scriptExhausted();
      expand(actions_[nextAction_++]);
      continue;
    }
    Step& step = steps_.front();
    switch (step.kind) {
      case K::Idle:
        steps_.pop_front();
        return idle();
      case K::Key: {
        std::string key = std::move(step.text);
        steps_.pop_front();
        return key;
      }
      case K::Type:
        if (step.next == step.text.size()) {
          steps_.pop_front();
          continue;
        }
        // Polls alternate between an idle one and a character: "ab" is answered with nothing, a,
        // nothing, b, and the poll after that drops the step and goes on to the next.
        step.idled = !step.idled;
        if (step.idled) return idle();
        return std::string(1, step.text[step.next++]);
      case K::AltDown:
        altDown_ = true;
        altSeen_ = false;
        steps_.pop_front();
        return idle();
      case K::AltUp:
        // The release is an idle moment of its own, so the program sees Alt up.
        altDown_ = false;
        steps_.pop_front();
        return idle();
      case K::HoldAlt:
        if (altSeen_ || ticks_ >= step.tick) {
          steps_.pop_front();
          continue;
        }
        return idle();
      case K::WaitUntil:
        if (ticks_ >= step.tick) {
          steps_.pop_front();
          continue;
        }
        // Has to be asked before idle(), which clears the flags it reads.
        if (onlyWaitingForInput()) skipIdlePollsBefore(step.tick);
        return idle();
      case K::Expect:
        // Looked for before the deadline is checked, so text that shows up by the very poll that
        // reaches the deadline still counts.
        if (visible(step.text)) {
          steps_.pop_front();
          continue;
        }
        if (ticks_ >= step.tick) {
          fail(step.line, "\"" + cp437ToUtf8(step.text) + "\" did not appear within " +
                              std::to_string(kExpectTimeout / kTicksPerSecond) + " seconds");
        }
        return idle();
      case K::Screen:
        takeScreen(step);
        steps_.pop_front();
        continue;
      case K::Png:
        takePng(step);
        steps_.pop_front();
        continue;
      case K::PrintScreen:
        pressPrintScreen();
        steps_.pop_front();
        continue;
      case K::ExpectExit:
        fail(step.line, "the program is still running");
      case K::Clock:
        setTimeOfDay(step.tick);
        steps_.pop_front();
        continue;
    }
  }
}

std::string HeadlessBackend::waitKey() {
  const WaitingRead waiting(waiting_);
  for (;;) {
    std::string key = pollKey();
    if (!key.empty()) return key;
  }
}

std::string HeadlessBackend::idle() {
  // A program that waits asks for the time or the Alt key between its polls (or blocks);
  // one that polls straight after polling is at work, e.g. drawing and watching for Esc.
  ticks_ += waiting_ || askedSincePoll_ ? kIdlePollTicks : kBusyPollTicks;
  // Each idle poll is judged by what was asked since the idle poll before it, so the flags start
  // afresh here.
  askedSincePoll_ = false;
  askedTimeSincePoll_ = false;
  if (ranOut_ && ticks_ - ranOutTick_ > kIdleAfterScript) endProgram();
  return {};
}

// A program blocked for a key, or polling for keys and Alt without looking at the time, does
// the same at every idle poll until a key comes.
bool HeadlessBackend::onlyWaitingForInput() const {
  // Asking for the time rules the jump out, because a loop that watches the clock may act at a
  // moment inside the wait, which would be passed over.
  return (waiting_ || askedSincePoll_) && !askedTimeSincePoll_;
}

// The clock as the idle polls up to the last one before tick would leave it, in one step.
void HeadlessBackend::skipIdlePollsBefore(int64_t tick) {
  // Stops short of tick so that the idle() that follows makes the last move. From 1000 to 6000:
  // 4999 / 10 * 10 = 4990 gives 5990, and idle() makes it 6000. The caller has checked that tick
  // is still ahead.
  ticks_ += (tick - ticks_ - 1) / kIdlePollTicks * kIdlePollTicks;
}

// Nothing more to type: a program that blocks for a key is ended as a closed window would
// end it; a polling loop may go on for a while (a timed box, a drawing that checks for Esc).
std::string HeadlessBackend::scriptExhausted() {
  // Noted once, so that the time idle() allows a polling loop counts from the first poll that
  // found the script used up.
  if (!ranOut_) {
    ranOut_ = true;
    ranOutTick_ = ticks_;
  }
  if (waiting_) endProgram();
  return idle();
}

bool HeadlessBackend::altHeld() {
  askedSincePoll_ = true;
  if (altDown_) altSeen_ = true;
  return altDown_;
}

double HeadlessBackend::elapsedSeconds() {
  askedSincePoll_ = true;
  askedTimeSincePoll_ = true;
  return static_cast<double>(ticks_) / kTicksPerSecond;
}

int HeadlessBackend::secondsOfDay() {
  // With the starting offset of 36,000,000 and 90,000 ticks gone, 36,090,000 / 1000 gives 36090,
  // which is 10:01:30. The remainder makes the day begin again at midnight.
  return static_cast<int>(floorMod(dayOffsetTicks_ + ticks_, kTicksPerDay) / kTicksPerSecond);
}

void HeadlessBackend::setTimeOfDay(int64_t ticksSinceMidnight) {
  // Only the offset changes, so elapsed time and the deadlines of steps are untouched. It may be
  // negative: 00:00:01 set at tick 5000 gives -4000.
  dayOffsetTicks_ = ticksSinceMidnight - ticks_;
}

void HeadlessBackend::tone(double hertz, double seconds) {
  tones_.push_back(RecordedTone{hertz, seconds, elapsedSeconds()});
}

void HeadlessBackend::bell() {
  bells_.push_back(elapsedSeconds());
}

std::string HeadlessBackend::screenText() const {
  return display_ == nullptr ? std::string() : displayText(*display_);
}

bool HeadlessBackend::visible(const std::string& cp437Text) const {
  if (display_ == nullptr) return false;
  if (display_->mode == DisplayMode::Graphics) {
    for (int row = 1; row <= GraphicsScreen::kTextRows; ++row) {
      if (display_->graphics->textRowString(row).find(cp437Text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  // Rows are searched one at a time, counted from 1, so text that runs over the end of a row is
  // not found.
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    if (display_->text->rowText(row).find(cp437Text) != std::string::npos) return true;
  }
  return false;
}

std::string HeadlessBackend::pathOf(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  // An empty result tells the callers to write no file; an absolute name gets its file even so.
  if (outputDirectory_.empty()) return {};
  return outputDirectory_ + "/" + name;
}

void HeadlessBackend::takeScreen(const Step& step) {
  if (display_ == nullptr) return;
  ScreenSnapshot& snapshot = snapshots_[step.text];
  snapshot.mode = display_->mode;
  snapshot.text = *display_->text;
  snapshot.graphics = *display_->graphics;
  snapshot.title = title_.at(static_cast<double>(ticks_) / kTicksPerSecond);
  if (pathOf(step.text).empty()) return;  // kept in memory only
  FileReplacement out(pathOf(step.text), NameOwner::User);
  const std::string text = screenText();
  if (out.ready() && std::fwrite(text.data(), 1, text.size(), out.stream()) != text.size()) {
    fail(step.line, "cannot write " + pathOf(step.text) + ": " + std::strerror(errno));
  } else if (!out.commit()) {
    fail(step.line, "cannot write " + pathOf(step.text) + ": " + out.failure());
  }
}

void HeadlessBackend::takePng(const Step& step) {
  if (display_ == nullptr) return;
  if (pathOf(step.text).empty()) return;
  const bool cursor = display_->mode == DisplayMode::Text && display_->text->cursorVisible();
  std::string error;
  if (!writePng(pathOf(step.text), renderDisplay(*display_, cursor), &error)) {
    fail(step.line, "cannot write " + pathOf(step.text) + ": " + error);
  }
}

void HeadlessBackend::pressPrintScreen() {
  if (display_ == nullptr) return;
  // Read from ticks_ directly, since elapsedSeconds() would count as the program asking for the
  // time.
  const double now = static_cast<double>(ticks_) / kTicksPerSecond;
  const std::string name = saveScreenPicture(*display_, pictureDirectory_);
  if (name.empty()) {
    bells_.push_back(now);
    return;
  }
  tones_.push_back(RecordedTone{kPictureToneHertz, kPictureToneSeconds, now});
  title_.notePicture(name, now);
}

void HeadlessBackend::finishAfterProgramEnd() {
  using K = Step::Kind;
  for (;;) {
    if (failed_) return;
    if (steps_.empty()) {
      if (nextAction_ == actions_.size()) return;
      expand(actions_[nextAction_++]);
      continue;
    }
    const Step step = steps_.front();
    steps_.pop_front();
    try {
      switch (step.kind) {
        case K::Key:
          recordFailure(step.line, "the program has ended; keys are left unread");
          return;
        case K::Type:
          // The last character leaves a Type step in place until another poll drops it. A program
          // that ends on reading the b of "ab" has next at 2, so nothing was left unread.
          if (step.next < step.text.size()) {
            recordFailure(step.line, "the program has ended; keys are left unread");
            return;
          }
          break;
        case K::Expect:
          // No waiting here: the program can no longer change the screen, so the text is there now
          // or not at all.
          if (!visible(step.text)) {
            recordFailure(step.line,
                          "\"" + cp437ToUtf8(step.text) + "\" is not on the screen at the end");
            return;
          }
          break;
        case K::Screen:
          takeScreen(step);
          break;
        case K::Png:
          takePng(step);
          break;
        case K::PrintScreen:
          pressPrintScreen();  // the last screen is still there
          break;
        case K::Clock:
          setTimeOfDay(step.tick);
          break;
        default:
          break;  // idle moments, Alt and waits mean nothing once the program is gone
      }
    } catch (const ProgramExit&) {
      return;  // a dump that could not be written, already recorded
    }
  }
}

void HeadlessBackend::recordFailure(int line, const std::string& what) {
  failed_ = true;
  failure_ = "line " + std::to_string(line) + ": " + what + "\nscreen:\n" + screenText();
}

void HeadlessBackend::fail(int line, const std::string& what) {
  recordFailure(line, what);
  // Unwinds through the program's own code up to runBody(), which tells this from a normal exit by
  // failed().
  throw ProgramExit{1};
}

void HeadlessBackend::endProgram() {
  // Unlike fail(), this leaves failed_ unset, so running out of script is not an error.
  endedByScript_ = true;
  throw ProgramExit{};
}

}  // namespace pk
