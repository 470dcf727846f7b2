// Placeholder until this piece is built.
#include "images/run_parameters.h"

namespace pk {

SummaryValues RunParameters::summary() const { return {}; }
RunParameters readRunParameters(Machine&, int16_t, int16_t) { return {}; }

}  // namespace pk
