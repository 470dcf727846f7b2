#pragma once
// The headless machine's back end: a scripted keyboard, a virtual clock that moves only while
// the program polls the keyboard, recorded tones and bells, and dumps of the screen.
//
// The script arrives as actions (the key script runner parses the text). Each action is taken
// up at the program's next keyboard poll. Keys come one per poll, each after an idle poll, so
// that "empty the keyboard buffer, then wait" never swallows a scripted key.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics_screen.h"
#include "platform/screen_picture.h"
#include "platform/text_screen.h"

namespace pk {

// What the screen showed at a `screen NAME` line.
struct ScreenSnapshot {
  DisplayMode mode = DisplayMode::Text;
  TextScreen text;
  GraphicsScreen graphics;
  std::string title;  // the window title a window would show
};

// The PrintScreen key in a script's key list ("key printscreen"): the back end takes it as
// a window does, the program never sees it.
inline constexpr char kPrintScreenScan = 0x37;

// One line of a key script.
struct ScriptAction {
  enum class Kind {
    Keys,    // keys: key strings, one per poll
    Type,    // text: characters (code page 437), one key each
    AltTap,  // a lone tap of Alt
    AltKey,  // keys[0] pressed while Alt is held
    AltDown,
    AltUp,
    Wait,        // ticks of virtual time with no key
    Expect,      // text (code page 437) must become visible
    Screen,      // text: file name of a text dump
    Png,         // text: file name of a picture
    ExpectExit,  // the program must have ended
    Clock,       // ticks: the time of day, in ticks since midnight
  };
  Kind kind = Kind::Keys;
  int line = 0;
  std::vector<std::string> keys;
  std::string text;
  int64_t ticks = 0;
};

struct RecordedTone {
  double hertz = 0;
  double seconds = 0;
  double at = 0;  // virtual time when it sounded
};

class HeadlessBackend : public Backend {
 public:
  static constexpr int kTicksPerSecond = 1000;
  static constexpr int kIdlePollTicks = 10;  // a poll of a program that waits
  static constexpr int kBusyPollTicks = 1;   // a poll straight after a poll
  static constexpr int64_t kExpectTimeout = 60 * kTicksPerSecond;
  static constexpr int64_t kIdleAfterScript = 300 * kTicksPerSecond;
  static constexpr int64_t kAltHoldLimit = kTicksPerSecond / 2;
  static constexpr int kStartTimeOfDay = 10 * 3600;

  // Relative dump file names are written below outputDirectory.
  explicit HeadlessBackend(std::string outputDirectory = ".");

  // Where PrintScreen saves its pictures (the start directory); empty: the working one.
  void setPictureDirectory(std::string directory) { pictureDirectory_ = std::move(directory); }

  void load(std::vector<ScriptAction> actions);

  void attach(const Display& display) override { display_ = &display; }
  std::string pollKey() override;
  std::string waitKey() override;
  bool altHeld() override;
  double elapsedSeconds() override;
  int secondsOfDay() override;
  void tone(double hertz, double seconds) override;
  void bell() override;
  void setTitle(const std::string& title) override { title_.set(title); }
  // Called at every keyboard poll, before the poll is answered: a test's look at the program
  // between two of its steps.
  void setPollWatch(std::function<void()> watch) { pollWatch_ = std::move(watch); }
  // The title a window would show now.
  std::string title() const { return title_.at(static_cast<double>(ticks_) / kTicksPerSecond); }

  // After the program has ended: the lines still to come may only look at the screen or
  // require the end; keys left unread fail the script.
  void finishAfterProgramEnd();

  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }
  // The program was ended because the script ran out while it still waited for keys.
  bool scriptRanOut() const { return endedByScript_; }

  const std::vector<RecordedTone>& tones() const { return tones_; }
  const std::vector<double>& bells() const { return bells_; }
  std::map<std::string, ScreenSnapshot>& snapshots() { return snapshots_; }
  int64_t ticks() const { return ticks_; }

  // The active screen as text: 25 rows in text mode, the 30-row text layer in graphics
  // mode, one UTF-8 line each.
  std::string screenText() const;

 private:
  struct Step {
    enum class Kind {
      Idle,
      Key,
      AltDown,
      AltUp,
      HoldAlt,
      Type,  // text: the characters still to come from `next` on, each after an idle poll
      WaitUntil,
      Expect,
      Screen,
      Png,
      PrintScreen,
      ExpectExit,
      Clock
    };
    Kind kind;
    int line = 0;
    std::string text;
    int64_t tick = 0;
    size_t next = 0;
    bool idled = false;  // the idle poll before text[next] has been
  };

  void expand(const ScriptAction& action);
  std::string idle();
  bool onlyWaitingForInput() const;
  void skipIdlePollsBefore(int64_t tick);
  std::string scriptExhausted();
  bool visible(const std::string& cp437Text) const;
  void takeScreen(const Step& step);
  void takePng(const Step& step);
  void pressPrintScreen();
  void setTimeOfDay(int64_t ticksSinceMidnight);
  std::string pathOf(const std::string& name) const;
  void recordFailure(int line, const std::string& what);
  [[noreturn]] void fail(int line, const std::string& what);
  [[noreturn]] void endProgram();

  std::string outputDirectory_;
  std::string pictureDirectory_;
  WindowTitle title_;
  const Display* display_ = nullptr;
  bool askedSincePoll_ = false;      // time or Alt asked for since the last poll
  bool askedTimeSincePoll_ = false;  // the time asked for since the last poll
  std::vector<ScriptAction> actions_;
  size_t nextAction_ = 0;
  std::deque<Step> steps_;

  int64_t ticks_ = 0;
  int64_t dayOffsetTicks_ = int64_t{kStartTimeOfDay} * kTicksPerSecond;
  bool altDown_ = false;
  bool altSeen_ = false;
  bool waiting_ = false;
  bool ranOut_ = false;
  int64_t ranOutTick_ = 0;
  bool endedByScript_ = false;
  bool failed_ = false;
  std::string failure_;

  std::function<void()> pollWatch_;
  std::vector<RecordedTone> tones_;
  std::vector<double> bells_;
  std::map<std::string, ScreenSnapshot> snapshots_;
};

}  // namespace pk
