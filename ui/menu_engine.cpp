/*
 * Runs one pull-down menu dialogue from the keyboard: a bar of titles in row 2 and a box of items
 * below the chosen title. The strings are parsed into titles and rows, then run switches between
 * barMode and dropDownMode until something is chosen or cancelled. Both modes take their keys from
 * readKey, which also tracks Alt in the caller's altState, so that state outlives a single
 * dialogue. Screen positions, menus, rows and items count from 1, the vectors behind titles and
 * rows from 0. The box saves the screen beneath it and must be closed before its position changes.
 */
#include "ui/menu_engine.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/text.h"
#include "platform/machine.h"

namespace pk {
namespace {

constexpr uint8_t kMenuAttr = 0x70;
constexpr uint8_t kHotAttr = 0x7F;
constexpr uint8_t kHighlightAttr = 0x07;
constexpr uint8_t kHighlightHotAttr = 0x0F;
constexpr int kBarRow = 2;
constexpr int kDropTop = 3;
constexpr int kFrameSingle = 3;
constexpr char kEnter = '\r';
constexpr char kEsc = '\x1B';
// Scan codes of the arrow keys written as characters: 'H' is 0x48. They mean arrows only in a
// MenuKey with extended set; otherwise the same value is a typed character.
constexpr char kScanUp = 'H';
constexpr char kScanDown = 'P';
constexpr char kScanLeft = 'K';
constexpr char kScanRight = 'M';

// Alt with a letter (A to Z) or a digit (0 to 9): the PC keyboard's scan codes, searched in
// this order.
constexpr unsigned char kAltScanCodes[36] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x81,
                                             0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};
// Runs parallel to kAltScanCodes, so both must keep the same order: 0x1E at index 0 gives 'a',
// 0x81 at index 26 gives '0'.
constexpr char kAltScanKeys[] = "abcdefghijklmnopqrstuvwxyz0123456789";

struct Title {
  int column = 0;     // first displayed character on the bar
  int length = 0;     // displayed length
  int hotColumn = 0;  // 0: no hot key
  char hotLetter = 0;
};

struct MenuRow {
  std::string text;  // as displayed, without the marker
  bool separator = false;
  int hotOffset = -1;  // -1: no hot key
  char hotLetter = 0;
};

// One key as the menu dialogue reads it.
struct MenuKey {
  // Lower-case character, also for Alt with a letter or digit; a scan code when extended is set; 0
  // for an Alt tap.
  char key = 0;
  bool extended = false;
  bool altTapped = false;
  // Set when the keyboard was found empty with Alt up before this key came; dropDownMode uses it
  // to tell a new keystroke from a repeated one.
  bool altUpSeen = false;
};

// Gives each item a closing '#', which parseRows relies on, and drops one leading '#':
// "#Load#Save" becomes "Load#Save#". An empty string stays empty and yields no rows.
void normaliseItems(std::string& items) {
  if (items.empty() || items.back() != '#') items += '#';
  if (items.front() == '#') items.erase(0, 1);
}

// A title or an item with its first "@" taken out; offset of the marker or -1.
std::string withoutMarker(const std::string& text, int& markerOffset) {
  const size_t at = text.find('@');
  markerOffset = at == std::string::npos ? -1 : static_cast<int>(at);
  if (at == std::string::npos) return text;
  return text.substr(0, at) + text.substr(at + 1);
}

// Needs the text with its marker still in it. The letter is lowered because readKey lowers typed
// keys too; 0 means no marker, or a marker with nothing after it.
char hotLetterAfter(const std::string& text, int markerOffset) {
  if (markerOffset < 0 || markerOffset + 1 >= static_cast<int>(text.size())) return 0;
  return lowerCase(text[markerOffset + 1]);
}

// Only text closed by a '#' becomes a row, so the string must have gone through normaliseItems.
std::vector<MenuRow> parseRows(const std::string& items) {
  std::vector<MenuRow> rows;
  size_t start = 0;
  for (size_t hash = items.find('#'); hash != std::string::npos;
       start = hash + 1, hash = items.find('#', start)) {
    const std::string item = items.substr(start, hash - start);
    MenuRow row;
    if (item == "-") {
      row.separator = true;
      row.text = item;
    } else {
      // Taking the marker out moves the hot letter to the marker's own offset, so hotOffset fits
      // the displayed text: "Sa@ve" shows "Save" with offset 2.
      row.text = withoutMarker(item, row.hotOffset);
      row.hotLetter = hotLetterAfter(item, row.hotOffset);
      // A marker at the very end has no letter to paint, so the row counts as having no hot key.
      if (row.hotLetter == 0) row.hotOffset = -1;
    }
    rows.push_back(row);
  }
  return rows;
}

class MenuDialogue {
 public:
  MenuDialogue(Machine& machine, int16_t& altState, const std::string& menuBar,
               std::vector<std::string>& items, const std::string& exitKeys, int16_t shadow)
      : machine_(machine),
        screen_(machine.text()),
        altState_(altState),
        items_(items),
        exitKeys_(exitKeys),
        shadow_(shadow) {
    parseBar(menuBar);
    // Titles must be parsed first: their number decides how many item strings are needed. Menus
    // without a string get an empty one, so items_[k] exists for each title.
    if (items_.size() < titles_.size() + 1) items_.resize(titles_.size() + 1);
    for (size_t k = 1; k <= titles_.size(); ++k) normaliseItems(items_[k]);
  }

  void run(int16_t& menu, int16_t& item, std::string& key);

 private:
  // In the drop-down, Chosen also covers Escape and the exit keys; the caller tells them apart by
  // the returned key.
  enum class Outcome { Chosen, Cancelled, BackToBar };

  int menuCount() const { return static_cast<int>(titles_.size()); }
  void parseBar(const std::string& menuBar);
  MenuKey readKey();

  Outcome barMode(int& current, MenuKey& opening);
  Outcome dropDownMode(int& current, int& row, MenuKey previous, MenuKey& ending);

  void drawBarHighlight(int current, bool showHotLetters);
  void openDropDown(int m, int row);
  void closeDropDown();
  void paintRow(int row, bool highlighted);
  void moveHighlight(int& row, int to);
  int nextRow(int row, int step) const;
  int rowOfItem(int item) const;
  int itemOfRow(int row) const;

  Machine& machine_;
  TextScreen& screen_;
  int16_t& altState_;
  std::vector<std::string>& items_;
  const std::string& exitKeys_;
  int16_t shadow_;

  std::vector<Title> titles_;  // titles_[k - 1] is title k
  std::string barText_;

  // True while the screen under the box is saved. dropLeft_, dropWidth_ and dropHeight_ must then
  // stay unchanged, since closeDropDown restores by them.
  bool open_ = false;
  int dropLeft_ = 0;
  int dropWidth_ = 0;
  int dropHeight_ = 0;
  std::vector<MenuRow> rows_;  // rows_[i - 1] is row i of the open menu
};

// "@File @Edit" puts File at column 3 and Edit at column 9. Each title lands one column right of
// its place in w, and the cell of a removed marker becomes a blank behind its title, so later
// titles do not shift.
void MenuDialogue::parseBar(const std::string& menuBar) {
  std::string w = menuBar;
  if (w.empty() || w[0] != ' ') w.insert(0, 1, ' ');
  w += ' ';
  size_t pos = 0;
  while (pos < w.size()) {
    if (w[pos] == ' ') {
      ++pos;
      continue;
    }
    const size_t end = w.find(' ', pos);
    const std::string title = w.substr(pos, end - pos);
    const int s = static_cast<int>(pos) + 1;
    if (static_cast<int>(barText_.size()) < s) barText_.resize(static_cast<size_t>(s), ' ');
    Title t;
    int marker = -1;
    const std::string shown = withoutMarker(title, marker);
    t.column = static_cast<int>(barText_.size()) + 1;
    t.length = static_cast<int>(shown.size());
    t.hotLetter = hotLetterAfter(title, marker);
    if (t.hotLetter != 0) t.hotColumn = s + marker + 1;
    barText_ += shown;
    titles_.push_back(t);
    pos = end;
  }
  barText_ = fitText(barText_, TextScreen::kColumns);
}

// Polls until a key or an Alt tap arrives. altState_ is 0 at rest, 1 while Alt is down with no
// extended key since, and 2 once an extended key came. Releasing Alt from 1 is a tap; from 2 it
// only returns to 0, so Alt+F does not also count as a tap.
MenuKey MenuDialogue::readKey() {
  MenuKey result;
  for (;;) {
    const std::string key = machine_.readKeyNoWait();
    if (key.empty()) {
      const bool alt = machine_.isAltHeld();
      if (!alt) {
        result.altUpSeen = true;
        if (altState_ == 2) altState_ = 0;
        if (altState_ == 1) {
          result.altTapped = true;
          altState_ = 0;
          return result;
        }
      } else if (altState_ == 0) {
        altState_ = 1;
      }
      continue;
    }
    if (key.size() == 1) {
      result.key = lowerCase(key[0]);
      return result;
    }
    altState_ = 2;
    const unsigned char scan = static_cast<unsigned char>(key[1]);
    const auto* found = std::find(std::begin(kAltScanCodes), std::end(kAltScanCodes), scan);
    if (found != std::end(kAltScanCodes)) {
      result.key = kAltScanKeys[found - std::begin(kAltScanCodes)];
    } else {
      result.key = key[1];
      result.extended = true;
    }
    return result;
  }
}

// Repainting the whole row first removes the previous highlight. The current title is painted last
// and with a blank on either side, so its hot letter takes the highlight colour; current 0
// highlights nothing.
void MenuDialogue::drawBarHighlight(int current, bool showHotLetters) {
  screen_.paintAttributes(1, kBarRow, TextScreen::kColumns, kMenuAttr);
  if (showHotLetters) {
    for (const Title& t : titles_) {
      if (t.hotColumn != 0) screen_.paintAttributes(t.hotColumn, kBarRow, 1, kHotAttr);
    }
  }
  if (current > 0) {
    const Title& t = titles_[current - 1];
    screen_.paintAttributes(t.column - 1, kBarRow, t.length + 2, kHighlightAttr);
  }
}

void MenuDialogue::openDropDown(int m, int row) {
  // Must come before the new size is computed, or the old box would be restored at the wrong
  // place.
  if (open_) closeDropDown();
  rows_ = parseRows(items_[m]);
  int widest = 0;
  for (const MenuRow& r : rows_) widest = std::max(widest, static_cast<int>(r.text.size()));
  // Two frame cells and a blank on each side. With the box two columns left of the title, item
  // texts start right under it: title column 9 gives left edge 7 and text at 9.
  dropWidth_ = widest + 4;
  dropHeight_ = static_cast<int>(rows_.size()) + 2;
  dropLeft_ = titles_[m - 1].column - 2;
  if (dropLeft_ + dropWidth_ + 2 > TextScreen::kColumns) {
    // Shifts the box so that the saved area ends at column 80: width 14 gives left edge 65, and 16
    // saved columns reach from 65 to 80.
    dropLeft_ = TextScreen::kColumns - 1 - dropWidth_;
  } else if (dropLeft_ < 1) {
    dropLeft_ = 1;
  }
  // Two columns and one row more than the box, for the shadow; closeDropDown restores the same
  // area.
  screen_.saveRect(dropLeft_, kDropTop, dropWidth_ + 2, dropHeight_ + 1);
  open_ = true;
  drawBarHighlight(m, false);
  screen_.drawFrameBox(dropLeft_, kDropTop, dropWidth_, dropHeight_, kMenuAttr, kFrameSingle,
                       shadow_);
  for (int i = 1; i <= static_cast<int>(rows_.size()); ++i) {
    const MenuRow& r = rows_[i - 1];
    const int y = kDropTop + i;
    if (r.separator) {
      std::string line = cp437("├");
      for (int k = 0; k < dropWidth_ - 2; ++k) line += cp437("─");
      line += cp437("┤");
      screen_.writeText(dropLeft_, y, line, kMenuAttr);
      continue;
    }
    screen_.writeText(dropLeft_ + 2, y, r.text, kMenuAttr);
    if (r.hotOffset >= 0) screen_.paintAttributes(dropLeft_ + r.hotOffset + 2, y, 1, kHotAttr);
  }
  if (row >= 1 && row <= static_cast<int>(rows_.size())) paintRow(row, true);
}

void MenuDialogue::closeDropDown() {
  screen_.restoreRect(dropLeft_, kDropTop, dropWidth_ + 2, dropHeight_ + 1);
  open_ = false;
}

void MenuDialogue::paintRow(int row, bool highlighted) {
  const MenuRow& r = rows_[row - 1];
  const int y = kDropTop + row;
  screen_.paintAttributes(dropLeft_ + 1, y, dropWidth_ - 2,
                          highlighted ? kHighlightAttr : kMenuAttr);
  if (r.hotOffset >= 0) {
    screen_.paintAttributes(dropLeft_ + r.hotOffset + 2, y, 1,
                            highlighted ? kHighlightHotAttr : kHotAttr);
  }
}

void MenuDialogue::moveHighlight(int& row, int to) {
  paintRow(row, false);
  row = to;
  paintRow(row, true);
}

// The row after (step 1) or before (step -1) row, round the menu, over one separator.
int MenuDialogue::nextRow(int row, int step) const {
  const int n = static_cast<int>(rows_.size());
  // Adding n keeps the remainder from going negative: with 4 rows, up from row 1 gives (0 - 1 + 4)
  // % 4 + 1 = 4. There must be at least one row.
  auto advance = [&](int r) { return (r - 1 + step + n) % n + 1; };
  int next = advance(row);
  if (rows_[next - 1].separator) next = advance(next);
  return next;
}

// Items are counted without separators: in "Load#-#Quit#" item 2 is row 3. An item of 0 or beyond
// the last gives row 1.
int MenuDialogue::rowOfItem(int item) const {
  int count = 0;
  for (int i = 1; i <= static_cast<int>(rows_.size()); ++i) {
    if (!rows_[i - 1].separator && ++count == item) return i;
  }
  return 1;
}

// Inverse of rowOfItem: row 3 with one separator above it is item 2.
int MenuDialogue::itemOfRow(int row) const {
  int separators = 0;
  for (int i = 1; i <= row && i <= static_cast<int>(rows_.size()); ++i) {
    if (rows_[i - 1].separator) ++separators;
  }
  return row - separators;
}

// current is -1 until Alt has first been pressed, 0 while the bar is active without a highlight,
// then the title number. The first tap highlights title 1; a tap with a title already highlighted
// cancels.
MenuDialogue::Outcome MenuDialogue::barMode(int& current, MenuKey& opening) {
  if (current == -1) {
    // Keys typed before Alt goes down do not count.
    do {
      machine_.readKeyNoWait();
    } while (!machine_.isAltHeld());
    // Counts the Alt just pressed as down, so its release reaches readKey as a tap.
    altState_ = 1;
    current = 0;
  }
  drawBarHighlight(current, true);
  bool firstTap = false;
  for (;;) {
    const MenuKey k = readKey();
    const bool hadCurrent = current > 0;
    // Comes before the key is handled, so a first Right arrow goes to title 2, and a first Left to
    // the last title.
    if (current <= 0) current = 1;
    if (k.altTapped) {
      if (hadCurrent || firstTap) return Outcome::Cancelled;
      firstTap = true;
      drawBarHighlight(current, true);
      continue;
    }
    if (!k.extended) {
      if (k.key == kEnter) {
        opening = k;
        return Outcome::Chosen;
      }
      if (k.key == kEsc) return Outcome::Cancelled;
      for (int t = 1; t <= menuCount(); ++t) {
        if (titles_[t - 1].hotLetter != 0 && titles_[t - 1].hotLetter == k.key) {
          current = t;
          opening = k;
          return Outcome::Chosen;
        }
      }
      continue;
    }
    if (k.key == kScanRight) current = current % menuCount() + 1;
    if (k.key == kScanLeft) current = current == 1 ? menuCount() : current - 1;
    drawBarHighlight(current, true);
  }
}

MenuDialogue::Outcome MenuDialogue::dropDownMode(int& current, int& row, MenuKey previous,
                                                 MenuKey& ending) {
  openDropDown(current, row);
  for (;;) {
    MenuKey k;
    // A key repeated while it was already waiting is taken once.
    do {
      // Holding Alt+F after it opened a menu keeps sending 'f', which would otherwise pick an item
      // with that hot letter.
      k = readKey();
    } while (k.key == previous.key && !k.extended && !k.altUpSeen);
    previous = k;
    ending = k;
    if (k.altTapped) {
      closeDropDown();
      return Outcome::BackToBar;
    }
    if (!k.extended) {
      if (k.key == kEnter || k.key == kEsc) return Outcome::Chosen;
      for (int i = 1; i <= static_cast<int>(rows_.size()); ++i) {
        if (rows_[i - 1].hotLetter != 0 && rows_[i - 1].hotLetter == k.key) {
          row = i;
          return Outcome::Chosen;
        }
      }
      continue;
    }
    // Tested before the arrows, so an arrow listed in exitKeys_ ends the dialogue instead of
    // moving.
    if (exitKeys_.find(k.key) != std::string::npos) return Outcome::Chosen;
    if (k.key == kScanRight || k.key == kScanLeft) {
      current = k.key == kScanRight ? current % menuCount() + 1
                                    : (current == 1 ? menuCount() : current - 1);
      row = 1;
      openDropDown(current, row);
    } else if (rows_.empty()) {
      // Without rows nextRow would divide by zero; Left and Right still work, being handled above.
      continue;
    } else if (k.key == kScanDown) {
      moveHighlight(row, nextRow(row, 1));
    } else if (k.key == kScanUp) {
      moveHighlight(row, nextRow(row, -1));
    }
  }
}

// Opens the drop-down directly when menu and item are both nonzero, otherwise waits in the bar for
// Alt. Cancelling in the bar sets menu and key but leaves item alone.
void MenuDialogue::run(int16_t& menu, int16_t& item, std::string& key) {
  screen_.writeText(1, kBarRow, barText_, kMenuAttr);
  // The title arithmetic takes remainders by the menu count, so an empty bar must end here, as
  // Escape.
  if (menuCount() == 0) {
    key = std::string(1, kEsc);
    return;
  }
  const bool directOpen = menu != 0 && item != 0;
  int current = -1;
  MenuKey opening;
  if (directOpen) {
    current = menu < 1 || menu > menuCount() ? 1 : menu;
    // The caller's key stands in for the opening key, so its repeats are dropped like those of a
    // key pressed in the bar.
    if (key.size() == 1) opening.key = key[0];
  }
  bool inBar = !directOpen;
  for (;;) {
    if (inBar && barMode(current, opening) == Outcome::Cancelled) {
      screen_.paintAttributes(1, kBarRow, TextScreen::kColumns, kMenuAttr);
      menu = static_cast<int16_t>(current);
      key = std::string(1, kEsc);
      return;
    }
    // rowOfItem reads rows_, so the rows are needed before the box opens.
    rows_ = parseRows(items_[current]);
    int row = rowOfItem(item);
    MenuKey ending;
    if (dropDownMode(current, row, opening, ending) == Outcome::BackToBar) {
      inBar = true;
      continue;
    }
    closeDropDown();
    screen_.paintAttributes(1, kBarRow, TextScreen::kColumns, kMenuAttr);
    menu = static_cast<int16_t>(current);
    item = static_cast<int16_t>(itemOfRow(row));
    // An extended key goes back as a zero character and its scan code, while Alt with a letter
    // goes back as the plain letter.
    key = ending.extended ? std::string{'\0', ending.key} : std::string(1, ending.key);
    return;
  }
}

}  // namespace

void runPullDownMenu(Machine& machine, int16_t& altState, const std::string& menuBar,
                     std::vector<std::string>& items, const std::string& exitKeys, int16_t& menu,
                     int16_t& item, std::string& key, int16_t shadow) {
  MenuDialogue dialogue(machine, altState, menuBar, items, exitKeys, shadow);
  dialogue.run(menu, item, key);
}

std::string getKey(Machine& machine, int16_t& extended) {
  // Discards keys typed ahead, so the answer is one pressed after the question appeared.
  while (!machine.readKeyNoWait().empty()) {
  }
  const std::string key = machine.readKeyWait();
  if (key.size() == 2) {
    extended = 1;
    return key.substr(1);
  }
  extended = 0;
  return lowerCase(key);
}

}  // namespace pk
