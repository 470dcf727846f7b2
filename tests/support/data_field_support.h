#pragma once
// A machine for data field tests: a back end that types the keys it is given and, once
// they are used up, ends the program as a closed window would; and a directory below /tmp
// that goes away with the test (tests/support/field_files.h).
#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "platform/null_backend.h"
#include "platform/program_exit.h"
#include "tests/support/field_files.h"

namespace pk::test {

// Types the keys it is given; a waiting read after the last one ends the program as a
// closed window would.
using TypingBackend = NullBackend;

// A machine whose current directory is a fresh directory of its own.
struct FieldMachine {
  FieldDirectory dir;
  TypingBackend backend;
  Machine machine{backend, dir.root(), dir.path("drucker.prn")};
};

}  // namespace pk::test
