#pragma once
// The main screen background behind the menus.
#include <string>

namespace pk {

class Machine;

// The main screen background: the desktop pattern, the title row and the data set name.
void redrawMainScreen(Machine& machine, const std::string& dataSetName);
// The data set name in its field of the title row (column 68). A name taken from a file
// name is file-system text and is shown in code page 437.
void showDataSetName(Machine& machine, const std::string& dataSetName);

}  // namespace pk
