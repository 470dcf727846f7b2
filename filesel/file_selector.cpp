// Placeholder until this operation is built: it does nothing yet.
#include "filesel/file_selector.h"

namespace pk {

std::string selectFile(Machine&, const std::string&) { return std::string(1, 27); }

}  // namespace pk
