#pragma once
// Running an operation on the headless machine from a key script, with the parts of the
// program state that the operations receive: the data set, the bundle grid, the run options
// and the run. Whole-program runs (start-up, main menu) are the app tests' (app/key_script.h).
#include <functional>
#include <memory>
#include <string>

#include "operations/ray_computation.h"
#include "platform/headless/script_run.h"
#include "platform/machine.h"
#include "tests/support/run_parts.h"

namespace pk::test {

inline RayComputation rayComputationOf(RunParts& state) {
  return {state.optics, state.grid, state.options, state.run};
}

struct OperationSession : ScriptRun {
  using ScriptRun::ScriptRun;
  RunParts state;
};

using OperationBody = std::function<void(Machine&, RunParts&)>;

// Runs body until the script is done or the body ends, as runScript runs a body of the program.
inline std::unique_ptr<OperationSession> runOperation(const std::string& script,
                                                      const ReplayOptions& options,
                                                      const OperationBody& body) {
  auto session = std::make_unique<OperationSession>(script, options);
  RunParts& state = session->state;
  runBody(*session, [&](Machine& machine) { body(machine, state); });
  return session;
}

}  // namespace pk::test
