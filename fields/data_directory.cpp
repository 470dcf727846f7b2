// Placeholder until this piece is built.
#include "fields/data_directory.h"

namespace pk {

void selectDataDirectory(Machine&, ProgramState&) {}

}  // namespace pk
