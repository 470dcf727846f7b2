// Placeholder until this operation is built: it does nothing yet.
#include "filesel/file_selector.h"

namespace pk {

void viewFile(Machine&, const std::string&) {}

}  // namespace pk
