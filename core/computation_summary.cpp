/*
 * Turns the values of a run into the text rows of its summary. summaryEntries pairs each label
 * with its formatted value, and computationSummaryLines sets those pairs below the two headings,
 * so a change to an entry also shows in the full block.
 */
#include "core/computation_summary.h"

#include "base/cp437.h"
#include "base/number_text.h"

namespace pk {

std::string summaryHeading() {
  return cp437(" * * * * *      E R G R B N I S    D E R    B E R E C H N U N G     * * * * *");
}

std::string summaryParameterHeading() {
  return cp437("S y s t e m -  u n d  B e r e c h n u n g s p a r a m e t e r :");
}

std::vector<SummaryEntry> summaryEntries(const SummaryValues& values) {
  return {
      {cp437("Kantenlänge der Empfängerfläche (mm):"), formatNumber(values.edge)},
      {cp437("Nummer des optischen Systems:"), formatNumber(values.system)},
      {cp437("Pupillenradius der Lichtbündels:"), formatNumber(values.radius)},
      {cp437("Rasterungen des Radius:"), formatNumber(int32_t{values.rings})},
      {cp437("Rasterungen des äußeren Kreises:"), formatNumber(int32_t{values.outer})},
      {cp437("Anzahl der gerechneten Strahlen:"), formatNumber(values.rays)},
      {cp437("Nummer der reflektierenden Fläche:"), formatNumber(int32_t{values.mirror})},
      {cp437("Raster der Ausgabematrix:"), formatNumber(values.n) + "*" + formatNumber(values.n)},
  };
}

std::vector<std::string> computationSummaryLines(const SummaryValues& values) {
  // These eight rows, blank ones included, put the first entry on row 9; adding or dropping one
  // shifts all entries.
  std::vector<std::string> lines{"", summaryHeading(),         "", "", "", "",
                                 "", summaryParameterHeading()};
  for (const SummaryEntry& entry : summaryEntries(values)) {
    // Nothing separates label and value here, so any gap has to come from the texts themselves.
    lines.push_back(entry.label + entry.value);
  }
  return lines;
}

}  // namespace pk
