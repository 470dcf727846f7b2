/*
 * Runs the caller's body, or the whole program when none is given, on a scripted machine and hands
 * back the session holding the state it left.
 */
#include "app/key_script.h"

#include "app/program.h"

namespace pk {

std::unique_ptr<ScriptSession> runScript(const std::string& script, const ReplayOptions& options,
                                         const ProgramBody& body) {
  auto session = std::make_unique<ScriptSession>(script, options);
  ProgramState& state = session->state;
  runBody(*session, [&](Machine& machine) {
    if (body) {
      body(machine, state);
    } else {
      runProgram(machine, state);
    }
  });
  return session;
}

}  // namespace pk
