#pragma once
// The modal dialog helpers every subsystem uses: timed message box, timed wait, centred
// input box with its field editor, and the Enter prompt on the graphics screen.
#include <cstdint>
#include <string>
#include <string_view>

namespace pk {

class Machine;

inline constexpr uint8_t kBoxAttr = 0x3E;
inline const std::string kEscape(1, '\x1B');  // the one-character result of a cancelled choice

// Left column of a centred box of outer width w: 40 - w / 2, halves to even.
int centredColumn(int width);

// All texts are code page 437 bytes.
void showMessageBox(Machine& machine, std::string_view text, float seconds);
void waitKeyOrTimeout(Machine& machine, float seconds);
std::string inputTextBox(Machine& machine, std::string_view prompt, int16_t maxLength);
std::string editField(Machine& machine, int row, int col, int width, int background,
                      int foreground);
std::string waitForEnterPrompt(Machine& machine, std::string_view text);

// The 2000 Hz reject tone of about 16 ms.
void rejectTone(Machine& machine);

}  // namespace pk
