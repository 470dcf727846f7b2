#pragma once
// Shared pieces of the optics tests: a temporary directory, key-script answers for input
// boxes, screen reading and a bit-for-bit comparison of data sets (data_set_checks.h).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "base/cp437.h"
#include "platform/headless/script_run.h"
#include "platform/text_screen.h"
#include "tests/support/data_set_checks.h"
#include "tests/support/scratch_directory.h"

namespace pk::test {

inline ReplayOptions optionsIn(const ScratchDirectory& dir) {
  ReplayOptions options;
  options.directory = dir.path();
  return options;
}

// Script lines that type each answer into an input box and press Enter.
inline std::string answers(std::initializer_list<std::string> texts) {
  std::string script;
  for (const std::string& text : texts) {
    if (!text.empty()) script += "type " + text + "\n";
    script += "key enter\n";
  }
  return script;
}

// count cells of a row from a column, as UTF-8.
inline std::string screenText(const TextScreen& screen, int col, int row, int count) {
  return cp437ToUtf8(screen.rowText(row).substr(col - 1, count));
}

}  // namespace pk::test
