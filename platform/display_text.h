#pragma once
// The active screen as text (UTF-8, one line per row): the 25 rows of the text screen, or
// the 30 rows of the graphics screen's text layer.
#include <string>

#include "platform/backend.h"

namespace pk {

std::string displayText(const Display& display);

}  // namespace pk
