#include "platform/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <cstdlib>
#include <functional>
#include <sstream>

#include "platform/display_text.h"
#include "platform/program_exit.h"
#include "platform/screen_render.h"

namespace pk {
namespace {

constexpr double kFrameInterval = 1.0 / 60.0;
constexpr double kCursorBlinkHalfPeriod = 0.25;
// A waiting poll gives the browser its turn for a few milliseconds; a poll made while
// working (watching for Escape) gives it only once a frame, so the page stays alive.
constexpr int kIdlePollMs = 3;
constexpr int kWaitingReadMs = 10;
constexpr double kBellHertz = 800;
constexpr double kBellSeconds = 0.15;

// The page (web/page.js) keeps the events of its keyboard and window in a queue, one line
// each with the fields separated by tabs; the next one, or null when none is waiting.
// These functions touch the page's objects, which live on the browser's own thread (see
// onPageThread).
// clang-format off
EM_JS(char*, page_next_event, (), {
  const event = Module.polariskopEvents.shift();
  return event == undefined ? 0 : allocateUTF8(event);
});
EM_JS(void, page_show_frame, (const uint8_t* rgb, int width, int height), {
  Module.polariskopShowFrame(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height);
});
EM_JS(void, page_show_text, (const char* text), {
  Module.polariskopScreenText = UTF8ToString(text);
});
EM_JS(void, page_note_idle, (double polls), {
  Module.polariskopIdle = polls;
  Module.polariskopPolls++;
  if (polls == 0) Module.polariskopKeysTaken++;
});
EM_JS(void, page_show_title, (const char* title), {
  Module.polariskopShowTitle(UTF8ToString(title));
});
EM_JS(void, page_tone, (double hertz, double seconds), {
  Module.polariskopTone(hertz, seconds);
});
EM_JS(void, page_program_ended, (int status, const char* note), {
  Module.polariskopEnded(status, UTF8ToString(note));
});
EM_JS(int, page_seconds_of_day, (), {
  const now = new Date();
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds();
});
// clang-format on

// The threaded build's program runs on a thread of its own: a call to the page is made on
// the browser's thread, and waited for. In the single-threaded build it is already there.
void onPageThread(const std::function<void()>& call) {
#ifdef __EMSCRIPTEN_PTHREADS__
  if (!emscripten_is_main_browser_thread()) {
    const auto run = [](void* c) { (*static_cast<const std::function<void()>*>(c))(); };
    emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_VI, static_cast<void (*)(void*)>(run),
                                               const_cast<std::function<void()>*>(&call));
    return;
  }
#endif
  call();
}

char* web_next_event() {
  char* event = nullptr;
  onPageThread([&] { event = page_next_event(); });
  return event;
}
void web_show_frame(const uint8_t* rgb, int width, int height) {
  onPageThread([&] { page_show_frame(rgb, width, height); });
}
void web_show_text(const char* text) {
  onPageThread([&] { page_show_text(text); });
}
void web_note_idle(double polls) {
  onPageThread([&] { page_note_idle(polls); });
}
void web_show_title(const char* title) {
  onPageThread([&] { page_show_title(title); });
}
void web_tone(double hertz, double seconds) {
  onPageThread([&] { page_tone(hertz, seconds); });
}
void web_program_ended(int status, const char* note) {
  onPageThread([&] { page_program_ended(status, note); });
}
int web_seconds_of_day() {
  int seconds = 0;
  onPageThread([&] { seconds = page_seconds_of_day(); });
  return seconds;
}

// The browser gets its turn for a while. The single-threaded build suspends the program
// and resumes it from the browser's timer; the threaded build's program runs beside the
// page and only sleeps (not at all for none).
void giveTheBrowserItsTurn(int milliseconds) {
#ifdef __EMSCRIPTEN_PTHREADS__
  if (milliseconds > 0) emscripten_thread_sleep(milliseconds);
#else
  emscripten_sleep(milliseconds);
#endif
}

double now() {
  return emscripten_get_now() / 1000.0;
}

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

}  // namespace

WebBackend::WebBackend() : start_(now()), lastYield_(now()) {}

void WebBackend::attach(const Display& display) {
  display_ = &display;
  shownPicture_.clear();
}

std::string WebBackend::pollKey() {
  return nextKey(askedSincePoll_);
}

std::string WebBackend::waitKey() {
  for (;;) {
    askedSincePoll_ = true;
    std::string key = nextKey(true);
    if (!key.empty()) return key;
  }
}

// As in the window: a poll between two questions for the Alt state or the time belongs to
// a loop that waits and gives the browser a moment; a poll straight after a poll is made
// while working and gives it its turn only once a frame.
std::string WebBackend::nextKey(bool waiting) {
  askedSincePoll_ = false;
  keyboard_.pollBegins();
  takeEvents();
  showTitle();
  present(waiting || clock() - lastPresent_ >= kFrameInterval);
  std::string key = keyboard_.keyForPoll();
  idlePolls_ = key.empty() ? idlePolls_ + 1 : 0;
  web_note_idle(static_cast<double>(idlePolls_));
  // A key held back for one poll (so that its Alt is seen first) comes at the next one.
  if (!key.empty() || keyboard_.hasKey()) return key;
  const double t = now();
  if (waiting) {
    giveTheBrowserItsTurn(askedSincePoll_ ? kWaitingReadMs : kIdlePollMs);
    lastYield_ = now();
  } else if (t - lastYield_ >= kFrameInterval) {
    giveTheBrowserItsTurn(0);
    lastYield_ = now();
  }
  return "";
}

void WebBackend::takeEvents() {
  while (char* event = web_next_event()) {
    takeEvent(event);
    std::free(event);
  }
  keyboard_.endOfEvents();
}

// "key\tdown\tcode\tkey\tmodifiers\trepeat\tms" (modifiers: s c a n for Shift, Ctrl, Alt,
// NumLock) or "focus\tgained\tms".
void WebBackend::takeEvent(const std::string& line) {
  const std::vector<std::string> fields = fieldsOf(line);
  if (fields.size() == 3 && fields[0] == "focus") {
    keyboard_.focus(fields[1] == "1",
                    static_cast<uint32_t>(std::strtoul(fields[2].c_str(), nullptr, 10)));
    return;
  }
  if (fields.size() != 7 || fields[0] != "key") return;
  DomKeyEvent event;
  event.down = fields[1] == "1";
  event.code = fields[2];
  event.key = fields[3];
  const std::string& modifiers = fields[4];
  event.shift = modifiers.find('s') != std::string::npos;
  event.ctrl = modifiers.find('c') != std::string::npos;
  event.alt = modifiers.find('a') != std::string::npos;
  event.numLock = modifiers.find('n') != std::string::npos;
  event.repeat = fields[5] == "1";
  event.milliseconds = static_cast<uint32_t>(std::strtoul(fields[6].c_str(), nullptr, 10));
  if (isPrintScreen(event.code)) {
    if (event.down && !event.repeat) savePicture();
    return;
  }
  keyboard_.handle(event);
}

bool WebBackend::altHeld() {
  askedSincePoll_ = true;
  takeEvents();
  return keyboard_.altHeld();
}

double WebBackend::elapsedSeconds() {
  askedSincePoll_ = true;
  return clock();
}

double WebBackend::clock() const {
  return now() - start_;
}

int WebBackend::secondsOfDay() {
  return web_seconds_of_day();
}

// The tone lasts as long as the program waits for it, as the loudspeaker did.
void WebBackend::tone(double hertz, double seconds) {
  web_tone(hertz, seconds);
  if (seconds > 0) giveTheBrowserItsTurn(static_cast<int>(seconds * 1000));
  lastYield_ = now();
}

void WebBackend::bell() {
  web_tone(kBellHertz, kBellSeconds);
}

void WebBackend::setTitle(const std::string& title) {
  title_.set(title);
  showTitle();
}

void WebBackend::showTitle() {
  const std::string title = title_.at(clock());
  if (title == shownTitle_) return;
  web_show_title(title.c_str());
  shownTitle_ = title;
}

bool WebBackend::cursorBlinkOn() const {
  return static_cast<long long>(clock() / kCursorBlinkHalfPeriod) % 2 == 0;
}

// The picture goes to the canvas when it differs from the one shown; the page learns the
// screen's text with it.
void WebBackend::present(bool due) {
  if (!due || display_ == nullptr) return;
  lastPresent_ = clock();
  const RgbImage picture = renderDisplay(*display_, cursorBlinkOn());
  if (picture.rgb != shownPicture_) {
    web_show_frame(picture.rgb.data(), picture.width, picture.height);
    shownPicture_ = picture.rgb;
  }
  std::string text = displayText(*display_);
  if (text != shownText_ || !framePresented_) {
    web_show_text(text.c_str());
    shownText_ = std::move(text);
  }
  framePresented_ = true;
}

void WebBackend::savePicture() {
  if (display_ == nullptr) return;
  const std::string name =
      saveScreenPicture(*display_, pictureDirectory_ ? pictureDirectory_() : ".");
  if (name.empty()) {
    bell();
    return;
  }
  web_tone(kPictureToneHertz, kPictureToneSeconds);
  title_.notePicture(name, clock());
  showTitle();
}

void WebBackend::programEnded(int status, const std::string& note) {
  present(true);
  web_program_ended(status, note.c_str());
}

}  // namespace pk
