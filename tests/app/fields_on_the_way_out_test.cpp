// The fields the program has open when it ends in the middle of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/key_script.h"
#include "tests/support/field_files.h"

namespace pk {
namespace {

using test::fileByteValues;

// A ray computation on the real program up to its last prompt, with all of its fields
// still open (and small enough to sit wholly in their caches).
std::string rayComputationUpToTheLastPrompt() {
  return "alt+d\ntype f\nexpect o.k.\nwait 1\nalt+a\ntype s\n"
         "expect Radius des Ausgangsbündels\ntype 5\nkey enter\n"
         "expect Anzahl der Rasterungen des Radius'\ntype 60\nkey enter\n"
         "expect nur Zweierpotenzen\ntype 256\nkey enter\n"
         "expect Grafische Ausgabe der Rasterung\nkey enter\n"
         "expect Nummer der reflektierenden Fläche\ntype 9\nkey enter\n"
         "expect Ausgabe als Kreisringe\ntype i\nkey enter\n"
         "expect Ausgabe auf max. Randstrahl\ntype r\nkey enter\n"
         "expect In welchem Verzeichnis sollen die Datenfelder angelegt werden?\n"
         "expect ┌────────────┬\nkey esc\n"
         "expect Bildschirm löscht nach <Enter>\n";
}

// The program ends in the middle of the run (the window closes at its last prompt): the
// files on disk are those of the same run left the ordinary way, with Enter.
TEST(FieldsOnTheWayOut, ProgramEndedDuringARunLeavesTheBytesOfTheCompleteRun) {
  test::FieldDirectory complete, ended;
  for (const auto* dir : {&complete, &ended}) {
    const std::string script = rayComputationUpToTheLastPrompt() +
                               (dir == &complete ? "key enter\nexpect Datensatz: Festdaten\n" : "");
    auto session = runScript(script, {dir->root(), dir->path("drucker.prn")});
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    // Ended at the prompt on the graphics screen, or back in the menu.
    EXPECT_EQ(session->machine.inGraphicsMode(), dir == &ended);
  }
  for (const char* name :
       {"xkoord_.dat", "ykoord_.dat", "inull__.dat", "delta__.dat", "paramet.dat", "raster.dat"}) {
    const std::vector<uint8_t> bytes = fileByteValues(complete.path(name));
    EXPECT_GT(bytes.size(), 2u) << name;
    EXPECT_NE(std::count(bytes.begin(), bytes.end(), 0), static_cast<long>(bytes.size())) << name;
    EXPECT_TRUE(fileByteValues(ended.path(name)) == bytes) << name;
  }
}

}  // namespace
}  // namespace pk
