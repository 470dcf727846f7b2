#pragma once
// The crystals a Savart plate can be cut from: the data set's own indices, or a named crystal
// whose ordinary and extraordinary indices follow a published dispersion formula within the
// wavelength range it was fitted over.
#include <string>
#include <vector>

namespace pk {

struct OpticsDataSet;
struct SavartPlate;

// The crystal that takes the data set's n_o and n_e at every wavelength.
inline constexpr const char* kDataCrystal = "data";

struct CrystalIndices {
  double no = 0, ne = 0;
};

// A named crystal: its formula's source and the wavelengths it holds for, nm.
struct CrystalInfo {
  std::string name;
  std::string title;
  std::string source;
  double shortestNm = 0, longestNm = 0;
};
const std::vector<CrystalInfo>& namedCrystals();

// n_o and n_e of a named crystal at nm. Throws std::invalid_argument for a name that is no
// named crystal or a wavelength outside its range.
CrystalIndices crystalIndices(const std::string& name, double nm);

// "data" or one of the named crystals; throws std::invalid_argument for any other name.
void requireCrystal(const std::string& name);

// The run's plate cut from this crystal, at nm: its thickness and orientation stay the data
// set's. The data crystal at the data set's own wavelength is exactly loadSavartPlate's.
SavartPlate plateOfCrystal(const OpticsDataSet& optics, const std::string& crystal, double nm);

// The data set's wavelength in nm.
double dataSetNm(const OpticsDataSet& optics);

}  // namespace pk
