/*
 * Turns a crystal name and a wavelength into a pair of refractive indices, and those into a Savart
 * plate. One table holds each named crystal's wavelength range together with a function that
 * evaluates its dispersion formula. A lookup by name comes first, then the range check, then the
 * formula, so a formula reached through crystalIndices never sees a wavelength outside its range.
 * The data crystal has no row in the table and is therefore tested for before any lookup.
 */
#include "core/crystals.h"

#include <cmath>
#include <stdexcept>

#include "base/text.h"
#include "core/optics_data_set.h"
#include "core/run_arguments.h"
#include "core/surface_step.h"

namespace pk {
namespace {

// n^2 = A + B l^2 / (l^2 - C) + D l^2 / (l^2 - E), l in micrometres.
struct TwoPoleSellmeier {
  double A, B, C, D, E;
  double index(double um) const {
    const double l2 = um * um;
    // Across the range given for quartz, l2 stays above C and below E. The last denominator is
    // therefore negative, and its term lowers n^2 more and more towards long wavelengths.
    return std::sqrt(A + B * l2 / (l2 - C) + D * l2 / (l2 - E));
  }
};

// n^2 = A + B / (l^2 - C) - D l^2, l in micrometres: the form crystal data sheets give.
struct DataSheetSellmeier {
  double A, B, C, D;
  double index(double um) const {
    const double l2 = um * um;
    // For the ordinary ray of calcite at 1000 nm, l2 is 1 and n^2 = 2.69705 + 0.0192064 / 0.9818 -
    // 0.0151624 = 2.70145, so n is about 1.6436.
    return std::sqrt(A + B / (l2 - C) - D * l2);
  }
};

struct Crystal {
  CrystalInfo info;
  // A plain function pointer suffices because the table's lambdas capture nothing; their
  // coefficients are written in their bodies.
  CrystalIndices (*indices)(double um);
};

template <typename Formula>
CrystalIndices indicesOf(const Formula& ordinary, const Formula& extraordinary, double um) {
  return {ordinary.index(um), extraordinary.index(um)};
}

const std::vector<Crystal>& crystalTable() {
  // Built on the first call and constant afterwards, so pointers and references to its rows stay
  // valid for later callers. A row's name must be in lower case, since findCrystal lowers only the
  // name it is asked for.
  static const std::vector<Crystal> table = {
      {{"quartz", "crystalline quartz (alpha-SiO2)", "G. Ghosh, Opt. Commun. 163, 95-102 (1999)",
        198, 2053},
       [](double um) {
         return indicesOf(TwoPoleSellmeier{1.28604141, 1.07044083, 1.00585997e-2, 1.10202242, 100},
                          TwoPoleSellmeier{1.28851804, 1.09509924, 1.02101864e-2, 1.15662475, 100},
                          um);
       }},
      {{"calcite", "calcite (CaCO3)", "crystal data sheet formula (Newlight Photonics, calcite)",
        200, 2200},
       [](double um) {
         return indicesOf(DataSheetSellmeier{2.69705, 0.0192064, 0.01820, 0.0151624},
                          DataSheetSellmeier{2.18438, 0.0087309, 0.01018, 0.0024411}, um);
       }},
      {{"a-bbo", "alpha barium borate (alpha-BaB2O4)",
        "crystal data sheet formula (Agoptics / Newlight Photonics, alpha-BBO)", 189, 3500},
       [](double um) {
         return indicesOf(DataSheetSellmeier{2.7471, 0.01878, 0.01822, 0.01354},
                          DataSheetSellmeier{2.37153, 0.01224, 0.01667, 0.01516}, um);
       }},
      {{"yvo4", "yttrium orthovanadate (YVO4)",
        "crystal data sheet formula (United Crystals, YVO4)", 400, 5000},
       [](double um) {
         return indicesOf(DataSheetSellmeier{3.77834, 0.069736, 0.04724, 0.0108133},
                          DataSheetSellmeier{4.59905, 0.110534, 0.04813, 0.0122676}, um);
       }},
  };
  return table;
}

const Crystal* findCrystal(const std::string& name) {
  for (const Crystal& c : crystalTable()) {
    if (c.info.name == lowerCase(name)) return &c;
  }
  return nullptr;
}

std::string crystalNames() {
  std::string names = kDataCrystal;
  for (const Crystal& c : crystalTable()) names += ", " + c.info.name;
  return names;
}

// Also throws for "data", although the message lists it as a choice: callers that accept the data
// crystal have to test for it first.
const Crystal& requireNamed(const std::string& name) {
  const Crystal* crystal = findCrystal(name);
  if (!crystal) {
    throw std::invalid_argument("crystal '" + name + "' is none of " + crystalNames());
  }
  return *crystal;
}

}  // namespace

const std::vector<CrystalInfo>& namedCrystals() {
  static const std::vector<CrystalInfo> infos = [] {
    std::vector<CrystalInfo> list;
    for (const Crystal& c : crystalTable()) list.push_back(c.info);
    return list;
  }();
  return infos;
}

CrystalIndices crystalIndices(const std::string& name, double nm) {
  const Crystal& crystal = requireNamed(name);
  // Written as a negated "inside" test so that a NaN wavelength is refused too. Both ends of the
  // range are allowed.
  if (!(nm >= crystal.info.shortestNm && nm <= crystal.info.longestNm)) {
    throw std::invalid_argument("wavelength " + numberText(nm) + " nm is outside the range of " +
                                crystal.info.name + ", " + numberText(crystal.info.shortestNm) +
                                " ... " + numberText(crystal.info.longestNm) + " nm");
  }
  return crystal.indices(nm / 1000);
}

void requireCrystal(const std::string& name) {
  if (lowerCase(name) != kDataCrystal) requireNamed(name);
}

double dataSetNm(const OpticsDataSet& optics) {
  return optics.wavelength * 1e6;
}

SavartPlate plateOfCrystal(const OpticsDataSet& optics, const std::string& crystal, double nm) {
  // The data set's own wavelength keeps its bits: nm and back need not give them again.
  const double wavelength = nm == dataSetNm(optics) ? optics.wavelength : nm * 1e-6;
  // The data crystal passes no range check, as its indices do not depend on nm; only the
  // wavelength handed to the plate changes.
  if (lowerCase(crystal) == kDataCrystal) {
    return loadSavartPlate(optics, optics.ordinaryIndex, optics.extraordinaryIndex, wavelength);
  }
  const CrystalIndices n = crystalIndices(crystal, nm);
  return loadSavartPlate(optics, n.no, n.ne, wavelength);
}

}  // namespace pk
