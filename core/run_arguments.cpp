#include "core/run_arguments.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "core/bundle_grid.h"
#include "core/optics_data_set.h"

namespace pk {

std::string numberText(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

Fault wholeNumberFault(const std::string& name, const std::string& shown, double value) {
  if (!std::isfinite(value) || value != std::nearbyint(value)) {
    return name + " '" + shown + "' is not a whole number";
  }
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
    return name + " " + shown + " is out of range";
  }
  return std::nullopt;
}

Fault radiusFault(const std::string& name, const std::string& shown, float radius,
                  const OpticsDataSet& optics) {
  const RadiusVerdict verdict = checkBundleRadius(radius, optics);
  if (verdict == RadiusVerdict::Accepted) return std::nullopt;
  if (verdict == RadiusVerdict::AboveParameterRange) {
    return name + " " + shown +
           " does not fit paramet.dat, which keeps the radius as a 32-bit integer";
  }
  return name + " " + shown + " is outside " + numberText(kMinimumBundleRadius) + " ... " +
         numberText(std::sqrt(optics.fh[1])) + " mm (the free radius of surface 1)";
}

Fault ringCountFault(const std::string& name, const std::string& shown, int32_t rings) {
  if (rings >= 1) return std::nullopt;
  return name + " " + shown + " is below 1";
}

Fault outerRasterCountFault(const std::string& name, const std::string& shown, double outer) {
  if (isOuterRasterCount(outer)) return std::nullopt;
  return name + " " + shown + " is not one of 16, 32, 64, 128, 256, 512, 1024";
}

Fault capacityFault(const std::string& ringsName, const std::string& outerName,
                    const BundleGrid& grid) {
  if (withinCapacity(grid)) return std::nullopt;
  return "the grid of " + ringsName + " " + std::to_string(grid.ringCount) + " and " + outerName +
         " " + std::to_string(grid.outerRasterCount) + " gives " + std::to_string(grid.totalRays) +
         " rays; at most " + std::to_string(kRayCapacity) + " fit";
}

Fault reflectingSurfaceFault(const std::string& name, int32_t mirror, const OpticsDataSet& optics) {
  if (isReflectingSurfaceAllowed(mirror, optics)) return std::nullopt;
  return name + " " + std::to_string(mirror) + " is outside " +
         std::to_string(optics.focusLastSurface + 1) + " ... " +
         std::to_string(optics.surfaceCount - 8);
}

Fault surfaceFault(const std::string& name, int32_t surface, const OpticsDataSet& optics) {
  if (surface >= 1 && surface <= optics.surfaceCount) return std::nullopt;
  return name + " " + std::to_string(surface) + " is outside 1 ... " +
         std::to_string(optics.surfaceCount);
}

}  // namespace pk
