// An optics file that cannot be written ends the program with the data field error screen.
#include <gtest/gtest.h>

#include <string>

#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/optics_file.h"
#include "operations/field_error_screen.h"
#include "platform/headless/script_run.h"
#include "tests/support/optics_test_support.h"

namespace pk {
namespace {

using test::ScratchDirectory;

// Lets writeOpticsFile fail on a path that cannot be created and follows the error to the screen.
// The thrown FieldError is checked for its code, site and path, showFieldError displays it, and
// the program ends after a key.
TEST(OpticsFile, ATargetThatCannotBeCreatedEndsTheProgramWithItsSite) {
  ScratchDirectory dir;
  // The directory fehlt is not created in the scratch directory, so the file cannot be created in
  // it.
  const std::string path = dir.file("fehlt/neu.opt");
  const OpticsDataSet fixed = fixedData();
  // The snapshot comes before Enter, because that key ends the program.
  auto session = runOnHeadlessMachine("expect Bildschirm\nscreen fehler\nkey enter\nexpect-exit\n",
                                      {}, [&](Machine& m) {
                                        try {
                                          writeOpticsFile(m.dataFields(), path, fixed);
                                        } catch (const FieldError& error) {
                                          EXPECT_EQ(error.code, kFieldCannotCreate);
                                          EXPECT_EQ(error.site, 73);
                                          EXPECT_EQ(error.path, path);
                                          showFieldError(m, error);
                                        }
                                        // Reached if the write succeeds, but also if
                                        // showFieldError returns instead of leaving by an
                                        // exception.
                                        ADD_FAILURE() << "the file was created";
                                      });
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_TRUE(session->result.programEnded);
  const TextScreen& shown = session->snapshots.at("fehler").text;
  EXPECT_EQ(test::screenText(shown, 1, 2, 44), "Fehler bei virtueller Datenfeldoperation 73 ");
  EXPECT_EQ(test::screenText(shown, 1, 3, 32), "falscher Pfad oder file readonly");
}

}  // namespace
}  // namespace pk
