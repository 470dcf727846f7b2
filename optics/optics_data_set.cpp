/*
 * Sizes, fills, checks and clears the optics data set. Surface arrays are indexed from 1, so
 * sizing must precede filling, and a surface count below 10 marks a data set that operations
 * refuse.
 */
#include "optics/optics_data_set.h"

#include "app/program_state.h"
#include "optics/optics_operations.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "ui/dialogs.h"

namespace pk {

// Discards all old surface values. Slot 0 is a spare, and bz has one more entry for the medium
// behind the last surface: 10 surfaces give 11 entries in sa and 12 in bz. A negative count is
// treated as 0.
void resizeSurfaceArrays(OpticsDataSet& optics) {
  const size_t n = optics.surfaceCount > 0 ? static_cast<size_t>(optics.surfaceCount) : 0;
  optics.sa.assign(n + 1, 0.0);
  optics.r.assign(n + 1, 0.0);
  optics.fh.assign(n + 1, 0.0);
  optics.bz.assign(n + 2, 0.0);
  optics.dezentr.assign(n + 1, {0.0, 0.0, 0.0});
}

// Fills surfaces k + 1 to k + 9 and bz up to k + 10, so the arrays must already reach that far.
// The refractive indices and receiverHalfEdge must be set beforehand.
void fillSystemSurfaces(OpticsDataSet& optics, int k) {
  static constexpr double kDistance[9] = {100, 5, 20, 2, 20, 5, 20, 5, 100};
  const double plateIndex = (optics.ordinaryIndex + optics.extraordinaryIndex) / 2;
  const double index[10] = {1.0, 1.6, 1.0, plateIndex, 1.0, 1.6, 1.0, 1.6, 1.0, 1.000000001};
  for (int s = 0; s < 9; ++s) {
    const int i = k + 1 + s;
    optics.sa[i] = kDistance[s];
    // r holds curvature, so 0 means a plane surface.
    optics.r[i] = 0;
    optics.fh[i] = 120.0 * 120.0;
    optics.dezentr[i] = {0.0, 0.0, 0.0};
  }
  // Must follow the loop, which has just stored 120 * 120 for this surface too.
  optics.fh[k + 9] = optics.receiverHalfEdge * optics.receiverHalfEdge / 2;
  for (int s = 0; s < 10; ++s) optics.bz[k + 1 + s] = index[s];
}

bool requireMeaningfulDataSet(Machine& machine, const ProgramState& state) {
  if (state.optics.surfaceCount >= 10) return true;
  machine.bell();
  showMessageBox(machine, cp437("kein sinnvoller Datensatz vorhanden"), 1.5f);
  return false;
}

void resetAll(ProgramState& state) {
  OpticsDataSet& optics = state.optics;
  optics.surfaceCount = 1;
  // Sized with a count of 1 so that index 1 exists even though the count then becomes 0.
  resizeSurfaceArrays(optics);
  optics.surfaceCount = 0;
  optics.savartSurface = 0;
  optics.focusLastSurface = 0;
  optics.systemNumber = 0;
  state.options.reflectingSurface = 0;
  state.grid.ringCount = 0;
  state.grid.totalRays = 0;
  state.run.rayNumber = 0;
  // Only the numbers are cleared; no file is closed here.
  state.run.xkoordFile = state.run.ykoordFile = state.run.inullFile = 0;
  state.run.parametFile = state.run.deltaFile = state.run.rasterFile = 0;
  state.run.optFileNumber = 0;
  optics.receiverHalfEdge = 0;
  optics.wavelength = 0;
  optics.ordinaryIndex = 0;
  optics.extraordinaryIndex = 0;
  state.grid.bundleRadius = 0;
  state.grid.arcStep = 0;
  state.run.dataDirectory.clear();
  state.options.outputForm.clear();
  state.options.dimensioning.clear();
  optics.dataSetName = "keiner";
}

}  // namespace pk
