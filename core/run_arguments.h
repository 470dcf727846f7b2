#pragma once
// The arguments of a run given without the dialogs (the command line, the Python module),
// checked by the dialogs' rules. Each check returns what is wrong in one sentence that names
// the argument as the caller names it (name) and the value as it was given (shown), or
// nothing when the dialog accepts the value.
#include <cstdint>
#include <optional>
#include <string>

namespace pk {

struct BundleGrid;
struct OpticsDataSet;

using Fault = std::optional<std::string>;

// A value as the sentences show it (the stream's shortest form, "0.1", "1e+30").
std::string numberText(double value);

// A whole number that fits the 16-bit counts of the grid and the surface numbers.
Fault wholeNumberFault(const std::string& name, const std::string& shown, double value);
// 0.1 <= R <= the free radius of surface 1.
Fault radiusFault(const std::string& name, const std::string& shown, float radius,
                  const OpticsDataSet& optics);
Fault ringCountFault(const std::string& name, const std::string& shown, int32_t rings);
Fault outerRasterCountFault(const std::string& name, const std::string& shown, double outer);
// The grid of N rings and M outer points below the capacity.
Fault capacityFault(const std::string& ringsName, const std::string& outerName,
                    const BundleGrid& grid);
Fault reflectingSurfaceFault(const std::string& name, int32_t mirror, const OpticsDataSet& optics);
// A surface of the data set, 1 .. n.
Fault surfaceFault(const std::string& name, int32_t surface, const OpticsDataSet& optics);

}  // namespace pk
