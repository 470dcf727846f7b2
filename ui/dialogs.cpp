/*
 * Draws modal prompts over the text screen and reads the keyboard until the user answers or time
 * runs out. Both boxes follow one sequence: save the covered rectangle, draw the frame, wait, then
 * restore the same rectangle. The input box hands its typing to the field editor, which works at a
 * given screen position and returns the text or the Escape string. The Enter prompt instead uses
 * the graphics screen and draws no box.
 */
#include "ui/dialogs.h"

#include <cmath>

#include "platform/machine.h"

namespace pk {
namespace {

constexpr int kFrameDouble = 4;
constexpr int kShadowOn = 1;
constexpr int kMessageRow = 5;
constexpr int kInputRow = 10;
constexpr int kFieldBackground = kCyan;
constexpr int kFieldForeground = kYellow;
constexpr double kRejectToneHertz = 2000;
constexpr double kClockTick = 1 / 18.2;

bool isAcceptedFieldCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ',' ||
         c == '.' || c == '-' || c == ' ';
}

void blankField(TextScreen& text, int row, int col, int width) {
  text.setCursor(row, col);
  text.print(std::string(static_cast<size_t>(width), ' '));
  // Printing the blanks moved the cursor, so it goes back to the start of the field for the next
  // character.
  text.setCursor(row, col);
}

}  // namespace

int centredColumn(int width) {
  // Ties go to the even column under the default rounding mode: width 15 gives 32.5 and so 32,
  // width 17 gives 31.5 and also 32.
  return static_cast<int>(std::nearbyint(40 - width / 2.0));
}

void rejectTone(Machine& machine) {
  machine.tone(kRejectToneHertz, 0.3 * kClockTick);
}

void showMessageBox(Machine& machine, std::string_view text, float seconds) {
  TextScreen& screen = machine.text();
  const int width = static_cast<int>(text.size()) + 5;
  const int left = centredColumn(width);
  // Two columns and one row more than the frame, so the shadow is saved too; the restore must name
  // the same rectangle.
  screen.saveRect(left, kMessageRow, width + 2, 4);
  screen.drawFrameBox(left, kMessageRow, width, 3, kBoxAttr, kFrameDouble, kShadowOn);
  screen.writeText(left + 2, kMessageRow + 1, text, kBoxAttr);
  waitKeyOrTimeout(machine, seconds);
  screen.restoreRect(left, kMessageRow, width + 2, 4);
}

// Only Escape and Enter end the wait early; other keys are read and dropped. The keyboard is
// polled once even when seconds is 0.
void waitKeyOrTimeout(Machine& machine, float seconds) {
  const double start = machine.elapsedSeconds();
  for (;;) {
    machine.wakeBy(start + seconds);
    const std::string key = machine.readKeyNoWait();
    if (key == "\x1B" || key == "\r") return;
    if (machine.elapsedSeconds() - start >= seconds) return;
  }
}

std::string inputTextBox(Machine& machine, std::string_view prompt, int16_t maxLength) {
  TextScreen& screen = machine.text();
  const int promptLength = static_cast<int>(prompt.size());
  const int width = promptLength + maxLength + 5;
  const int left = centredColumn(width);
  screen.saveRect(left, kInputRow, width + 2, 4);
  screen.drawFrameBox(left, kInputRow, width, 3, kBoxAttr, kFrameDouble, kShadowOn);
  screen.writeText(left + 2, kInputRow + 1,
                   std::string(prompt) + std::string(static_cast<size_t>(maxLength), ' '),
                   kBoxAttr);
  std::string typed;
  do {
    // The editor clears a field once it is full, so it gets one cell more than the caller allows:
    // with maxLength 3 the width is 4, and a fourth character wipes the entry. Escape reopens the
    // field empty, so callers never receive kEscape, though Enter alone returns an empty string.
    typed = editField(machine, kInputRow + 1, left + promptLength + 3, maxLength + 1,
                      kFieldBackground, kFieldForeground);
  } while (typed == kEscape);
  screen.restoreRect(left, kInputRow, width + 2, 4);
  return typed;
}

std::string editField(Machine& machine, int row, int col, int width, int background,
                      int foreground) {
  TextScreen& screen = machine.text();
  screen.setPrintColours(foreground, background);
  screen.setCursor(row, col);
  screen.showCursor(true);
  int count = 0;
  std::string result;
  for (;;) {
    if (count == width) {
      // A full field starts over: the user keeps at most width - 1 characters.
      result.clear();
      blankField(screen, row, col, width);
      count = 0;
      rejectTone(machine);
      continue;
    }
    const std::string key = machine.readKeyWait();
    if (key.size() != 1) {
      rejectTone(machine);  // a cursor or function key adds nothing to a field
      continue;
    }
    const char c = key[0];
    if (isAcceptedFieldCharacter(c)) {
      screen.print(key);
      result += c;
      ++count;
    } else if (c == '\r') {
      break;
    } else if (c == '\x1B') {
      result = kEscape;
      blankField(screen, row, col, width);
      rejectTone(machine);
      break;
    } else {
      // Backspace ends up here as well, so a typed character can't be deleted singly.
      rejectTone(machine);
    }
  }
  screen.showCursor(false);
  const size_t comma = result.find(',');
  // Only the first comma becomes a decimal point: "1,5" returns "1.5", but "1,2,3" returns
  // "1.2,3".
  if (comma != std::string::npos) result[comma] = '.';
  return result;
}

std::string waitForEnterPrompt(Machine& machine, std::string_view text) {
  GraphicsScreen& screen = machine.graphics();
  screen.locate(29, 1);
  screen.printText(std::string(text) + "? ");
  return machine.readLine();
}

}  // namespace pk
