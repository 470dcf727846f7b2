#pragma once
// Where a changed optics data set is kept when the program ends for an error: an optics data
// file in the start directory under a name that Optikdaten laden lists (8.3, *.opt) and that
// never replaces a file: the first free one of rett0001.opt, rett0002.opt, ... rett9999.opt.
#include <string>

#include "core/optics_data_set.h"

namespace pk {

class DataFields;

struct RecoveryFile {
  std::string path;     // the file written; empty when none could be
  std::string failure;  // why not (UTF-8)
};

// Writes the data set under the first free name in directory and closes that file again;
// the other open files stay as they are. Never throws a FieldError: a failure removes what
// was begun and is told in failure.
RecoveryFile writeRecoveryFile(DataFields& fields, const std::string& directory,
                               const OpticsDataSet& optics);

}  // namespace pk
