#pragma once
// The keyboard-only pull-down menu engine and its key reading helpers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pk {

class Machine;

// items is indexed 1 .. menu count (element 0 unused); the strings are normalised in place.
void runPullDownMenu(Machine& machine, int16_t& altState, const std::string& menuBar,
                     std::vector<std::string>& items, const std::string& exitKeys, int16_t& menu,
                     int16_t& item, std::string& key, int16_t shadow);

// Empties the keyboard buffer, then waits for one key: an extended key gives its scan code
// character and extended = 1; otherwise the character in lower case and extended = 0.
std::string getKey(Machine& machine, int16_t& extended);

}  // namespace pk
