// Placeholder until this operation is built: it does nothing yet.
#include "app/cli_commands.h"

namespace pk {

int cliImage(const Arguments&) { return 2; }

}  // namespace pk
