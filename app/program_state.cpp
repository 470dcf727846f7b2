/*
 * Puts the working data back to an empty state field by field; the kept optics copy, the recovery
 * path, the menu state and the start directory stay as they are.
 */
#include "app/program_state.h"

namespace pk {

void resetAll(ProgramState& state) {
  OpticsDataSet& optics = state.optics;
  optics.surfaceCount = 1;
  resizeSurfaceArrays(optics);
  // Lowered only after the resize, so the arrays stay sized for one surface while the count says
  // none.
  optics.surfaceCount = 0;
  optics.savartSurface = 0;
  optics.focusLastSurface = 0;
  optics.systemNumber = 0;
  state.options.reflectingSurface = 0;
  state.grid.ringCount = 0;
  state.grid.totalRays = 0;
  state.run.rayNumber = 0;
  state.run.xkoordFile = state.run.ykoordFile = state.run.inullFile = 0;
  state.run.parametFile = state.run.deltaFile = state.run.rasterFile = 0;
  optics.receiverHalfEdge = 0;
  optics.wavelength = 0;
  optics.ordinaryIndex = 0;
  optics.extraordinaryIndex = 0;
  state.grid.bundleRadius = 0;
  state.grid.arcStep = 0;
  state.run.dataDirectory.clear();
  state.options.outputForm = OutputForm::None;
  state.options.dimensioning = Dimensioning::None;
  optics.dataSetName = "keiner";
}

}  // namespace pk
