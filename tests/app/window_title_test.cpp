// The window's title names the data set once there is one, as the title row does.
#include <gtest/gtest.h>

#include "app/key_script.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/optics_file.h"
#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

// Takes the program from its start through a loaded file, the fixed data and an emptied data set,
// and compares the window title kept in the snapshot of each stage. The optics file must be
// written and closed before the script opens the selector on its directory.
TEST(WindowTitle, NamesTheDataSetLoadedReadOrNone) {
  test::ScratchDirectory dir{"window-title"};
  {
    DataFields fields(dir.path());
    writeOpticsFile(fields, dir.file("messung_lang_zwei.opt"), fixedData());
    fields.files().closeAll();
  }
  const auto session = runScript(
      "expect keiner\nscreen start\n"
      "alt+d\ntype l\nexpect F2: Extension\nkey right\nkey enter\nexpect messung_lang\n"
      "screen loaded\n"
      "alt+d\ntype f\nexpect o.k.\nwait 1\nexpect Festdaten\nscreen fixed\n"
      "alt+d\ntype n\nexpect keiner\nscreen new\n",
      ReplayOptions{dir.path(), ""});
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_EQ(session->snapshots["start"].title, "polariskop");
  // The script waits for messung_lang alone, but the title must carry the whole name with its
  // extension.
  EXPECT_EQ(session->snapshots["loaded"].title, "polariskop — messung_lang_zwei.opt");
  EXPECT_EQ(session->snapshots["fixed"].title, "polariskop — Festdaten");
  EXPECT_EQ(session->snapshots["new"].title, "polariskop");
}

}  // namespace
}  // namespace pk
