#pragma once
// The fixed data: the built-in optical system of nine user surfaces and the nine system
// surfaces.
#include "core/optics_data_set.h"

namespace pk {

OpticsDataSet fixedData();

}  // namespace pk
