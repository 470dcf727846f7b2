/*
 * Drives the interactive run from the data set check to the closing Enter prompt. The bundle is
 * set up before the directory is prepared because the new data fields take their length from the
 * grid.
 */
#include "trace/ray_computation.h"

#include "app/program_state.h"
#include "fields/data_directory.h"
#include "filesel/file_selector.h"
#include "optics/optics_operations.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "trace/bundle_dialog.h"
#include "trace/ray_run.h"
#include "trace/surface_trace.h"
#include "ui/dialogs.h"

namespace pk {

void prepareDataDirectory(Machine& machine, ProgramState& state) {
  walkToDirectory(machine, cp437("In welchem Verzeichnis sollen die Datenfelder angelegt werden?"),
                  "*.dat");
  // Must come before openRunDirectory, which deletes and creates files at paths built from the
  // data directory in state.
  takeCurrentDirectoryAsDataDirectory(machine, state);
  openRunDirectory(machine, state);
}

void runRayComputation(Machine& machine, ProgramState& state) {
  if (!requireMeaningfulDataSet(machine, state)) return;
  setUpBundle(machine, state);
  prepareDataDirectory(machine, state);
  RunHooks hooks;
  // This hook throws its own exit status, so the status 0 exit that follows the hook call in
  // ray_run.cpp is not reached here.
  hooks.overlap = [&machine](const SurfaceOverlap& overlap) {
    promptAfterOverlap(machine, overlap);
    // After the return pass nobody is asked for Enter, so the lines must stay readable.
    throw ProgramExit{kErrorEndStatus, overlap.returnPass};
  };
  const std::string start = computeRays(machine, state, hooks);
  showComputationTime(machine, start);
  machine.bell();
  waitKeyOrTimeout(machine, 0.5f);
  machine.bell();
  waitForEnterPrompt(machine, cp437("Bildschirm löscht nach <Enter>"));
  machine.files().closeAll();
}

}  // namespace pk
