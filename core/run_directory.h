#pragma once
// A run directory: the data fields one ray computation writes and the stored-run readers
// open, their file names, and the run state that holds the open fields.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pk {

class DataFields;
class FileSystem;

// The fields of a run directory.
inline constexpr const char* kXkoordField = "xkoord_.dat";
inline constexpr const char* kYkoordField = "ykoord_.dat";
inline constexpr const char* kInullField = "inull__.dat";
inline constexpr const char* kDeltaField = "delta__.dat";
inline constexpr const char* kParametField = "paramet.dat";
inline constexpr const char* kRasterField = "raster.dat";
inline constexpr const char* kPhrasterField = "phraster.dat";
// The five fields a run writes ray by ray (and paramet.dat), in the order they are created.
inline constexpr const char* kPerRunFields[5] = {kXkoordField, kYkoordField, kInullField,
                                                 kParametField, kDeltaField};
// raster.dat, paramet.dat, phraster.dat and the per-ray fields hold 4-byte elements.
inline constexpr int kFourByteRecords = 4;

// The run state of the ray computation and the stored-run readers.
struct RunState {
  int32_t rayNumber = 0;
  std::string dataDirectory;  // full path without a trailing separator
  int16_t xkoordFile = 0;
  int16_t ykoordFile = 0;
  int16_t inullFile = 0;
  int16_t parametFile = 0;
  int16_t deltaFile = 0;
  int16_t rasterFile = 0;
};

// A directory as the data directory: without a trailing separator (the root becomes the
// empty path, so that field paths hold exactly one separator).
std::string dataDirectoryOf(const std::string& directory);

// A field's path: the data directory, one separator, the file name.
std::string dataFieldPath(const RunState& run, const std::string& fileName);

// Whether the data directory holds the field as a regular file (a directory or device of
// that name does not count).
bool hasDataField(const FileSystem& files, const RunState& run, const std::string& fileName);

// The data fields a reader needs and the data directory lacks: their file names, and the
// lines that name them on the graphics screen.
struct MissingFields {
  std::vector<std::string> files;
  std::vector<std::string> lines;  // code page 437
  bool any() const { return !lines.empty(); }
  // The field named and its line "Fehlendes Datenfeld NAME".
  void addField(const std::string& fileName);
};

// raster.dat and paramet.dat, those of them the data directory lacks, in this order.
MissingFields missingRunFields(const FileSystem& files, const RunState& run);

// The four fields a run writes one element per ray.
inline constexpr const char* kPerRayFields[4] = {kXkoordField, kYkoordField, kInullField,
                                                 kDeltaField};

// A per-ray field that holds fewer elements than the rays a run counts: its length and the
// length those rays need, in bytes.
struct ShortField {
  std::string file;
  int64_t length = 0;
  int64_t expected = 0;
  int32_t rays = 0;
};
// The first of the named per-ray fields that the data directory holds shorter than rays need
// (one it lacks is left to the missing-field checks).
std::optional<ShortField> firstShortField(const FileSystem& files, const RunState& run,
                                          const std::vector<const char*>& names, int32_t rays);
// Which field is short, how long it is and how long it must be (UTF-8).
std::string describeShortField(const ShortField& field);

// Opens raster.dat and paramet.dat of the data directory and keeps their file numbers.
void openRunFields(DataFields& fields, RunState& run);

// The line shown when paramet.dat cannot belong to a ray computation (code page 437).
std::string damagedDirectoryText();

}  // namespace pk
