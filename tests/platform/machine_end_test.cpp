// What the machine's end does for the data fields the program still has open.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/data_field.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "tests/support/data_field_support.h"

namespace pk {
namespace {

using test::fileByteValues;

TEST(FieldsOnTheWayOut, MachineEndFlushesWhatWasWritten) {
  test::FieldDirectory dir;
  {
    test::TypingBackend backend;
    Machine machine(backend, dir.root(), dir.path("drucker.prn"));
    int16_t number = 0;
    ASSERT_EQ(createDataField(machine.dataFields(), "f.dat", "long", 3, 1, number), 0);
    ASSERT_EQ(writeFieldLong(machine.dataFields(), number, 2, 0x11223344), 0);
    // The window closes while the program waits for a key.
    EXPECT_THROW(machine.readKeyWait(), ProgramExit);
  }
  EXPECT_EQ(fileByteValues(dir.path("f.dat")),
            std::vector<uint8_t>({0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace pk
