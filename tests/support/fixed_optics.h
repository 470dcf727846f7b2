#pragma once
// The fixed data set and the elements of a data field file, for the ray computation tests.
#include <cstring>
#include <string>
#include <vector>

#include "core/fixed_data.h"
#include "core/optics_data_set.h"
#include "tests/support/scratch_directory.h"

namespace pk::test {

// The built-in data set, as Datei > Festdaten lesen gives it.
inline OpticsDataSet fixedOptics() {
  return fixedData();
}

template <typename T>
std::vector<T> fileElements(const std::string& path) {
  const std::string bytes = fileBytes(path);
  std::vector<T> values(bytes.size() / sizeof(T));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
  return values;
}

}  // namespace pk::test
