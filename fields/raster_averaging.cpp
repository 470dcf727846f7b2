// Placeholder until this operation is built: it does nothing yet.
#include "fields/raster_averaging.h"

namespace pk {

void averageRaster(Machine&, ProgramState&) {}

}  // namespace pk
