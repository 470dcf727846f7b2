// Placeholder until this piece is built.
#include "ui/pulldown_menu.h"

namespace pk {

// Waits for no key: menu and item stay as passed in, and key becomes the single character 27,
// which is Escape.
void runPullDownMenu(Machine&, int16_t&, const std::string&, std::vector<std::string>&, const std::string&, int16_t&, int16_t&, std::string& key, int16_t) { key = std::string(1, 27); }
std::string getKey(Machine&, int16_t& extended) { extended = 0; return {}; }
std::string fitText(std::string_view, int) { return {}; }
char lowerCase(char c) { return c; }
std::string lowerCase(std::string_view t) { return std::string(t); }

}  // namespace pk
