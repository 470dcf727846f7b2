// The key-script parser: any text is either a list of actions in line order or one error
// that names its line.
#include <cstdint>
#include <string>
#include <vector>

#include "app/key_script.h"
#include "fuzz/fuzz_support.h"

// Parses the input once as a script; a refusal is checked only for how its message starts, an
// accepted script for the line numbers and contents of its actions.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pk::fuzz::require;
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<pk::ScriptAction> actions;
  std::string error;
  if (!pk::parseKeyScript(script, actions, error)) {
    require(error.rfind("line ", 0) == 0, "an error names its line");
    return 0;
  }
  // One more than the line feeds, so "a\nb\n" gives 3: an upper bound for the line of an action.
  int lines = 1;
  for (const char c : script) lines += c == '\n';
  int previous = 0;
  for (const pk::ScriptAction& action : actions) {
    // Strictly greater, from 0 on: line numbers start at 1, and no two actions share a line.
    require(action.line > previous && action.line <= lines, "actions come in line order");
    previous = action.line;
    if (action.kind == pk::ScriptAction::Kind::Keys ||
        action.kind == pk::ScriptAction::Kind::AltKey) {
      require(!action.keys.empty(), "a key line has keys");
      for (const std::string& key : action.keys) {
        // Two bytes pass only when the first is zero.
        require(key.size() == 1 || (key.size() == 2 && key[0] == '\0'),
                "a key is one character or an extended key");
      }
    }
    if (action.kind == pk::ScriptAction::Kind::Type) {
      require(!action.text.empty(), "a type line has characters");
    }
    if (action.kind == pk::ScriptAction::Kind::Wait) {
      require(action.ticks >= 0, "a wait does not go back in time");
    }
  }
  return 0;
}
