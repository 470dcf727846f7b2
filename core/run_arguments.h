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

// A value as the sentences show it: the shortest text that reads back as the same number
// ("0.1", "10.100000000000001", "1e+30"), so that two numbers that differ read differently.
std::string numberText(double value);
// A 32-bit value the same way, as short as the float allows ("0.1" for 0.1f).
std::string floatText(float value);

// A whole number that fits the 16-bit counts of the grid and the surface numbers.
Fault wholeNumberFault(const std::string& name, const std::string& shown, double value);
// The bundle radius a run keeps of a given value: the nearest 32-bit float (beyond the float
// range the largest float of its sign, which is out of range all the same).
float bundleRadiusOf(double given);
// 0.1 <= R <= the free radius of surface 1 for R = bundleRadiusOf(given).
Fault radiusFault(const std::string& name, const std::string& shown, double given,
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
