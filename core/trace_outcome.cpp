/*
 * Builds the German overlap message, converting each fixed text to code page 437 before the
 * surface numbers are joined in.
 */
#include "core/trace_outcome.h"

#include "base/cp437.h"
#include "base/number_text.h"

namespace pk {

std::array<std::string, 3> overlapMessageLines(int16_t surface) {
  // Status 2 concerns a surface and its neighbour, so both are named: surface 5 gives 5 and 4.
  return {cp437("Flächenüberschneidung!"),
          cp437("Fehler im Optikdatensatz an Fläche") + formatNumber(int32_t{surface}) +
              cp437("oder") + formatNumber(int32_t{surface} - 1),
          cp437("Programm nach Datencheck neu starten!")};
}

}  // namespace pk
