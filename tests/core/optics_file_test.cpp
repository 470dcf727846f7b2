/*
 * Checks the binary optics file from both sides: the bytes that saving a data set leaves, and
 * which files reading accepts. For the first, writeTo saves a data set and record takes single
 * numbers out of the raw bytes; a round trip through readFrom then compares whole data sets. For
 * the second, writeRecords lays down hand-made records that start from the valid set of recordsOf,
 * mostly with one value changed, so that a refusal can be put down to that value. Both writeTo and
 * readFrom close their files before they return, so the next step finds them complete.
 */
#include "core/optics_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "base/angles.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "tests/support/data_set_checks.h"
#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

using test::expectSameDataSet;
using test::sameBits;
using test::ScratchDirectory;

// Turns the characters into unsigned bytes, because record ors them into a 64-bit number: a
// negative char would be sign-extended and set all the higher bits.
std::vector<unsigned char> fileBytes(const std::string& path) {
  const std::string bytes = test::fileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Record r (from 1) as a little-endian 64-bit float.
double record(const std::vector<unsigned char>& bytes, int r) {
  // Starts at the highest byte and shifts it up, so the result does not depend on the byte order
  // of the machine. Record 2, for example, is bytes 8 to 15; at throws for a record beyond the
  // end.
  uint64_t bits = 0;
  for (int b = 7; b >= 0; --b) bits = bits << 8 | bytes.at(8 * (r - 1) + b);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Writes the records low byte first, then two zero bytes. cut is the size the file is to have, not
// the number of bytes taken off, and 0 leaves it whole: 69 records make 554 bytes, and a cut of
// 552 drops just the two zeros.
void writeRecords(const std::string& path, const std::vector<double>& records, size_t cut = 0) {
  std::vector<unsigned char> bytes;
  for (double value : records) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<unsigned char>(bits >> (8 * b)));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  if (cut > 0) bytes.resize(cut);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A data set of one user surface with a distinct value in every field.
OpticsDataSet oneSurfaceDataSet() {
  OpticsDataSet o;
  o.dataSetName = "eins";
  o.systemNumber = 123456789;
  o.surfaceCount = 10;
  o.savartSurface = 4;
  o.focusLastSurface = 1;
  o.wavelength = 0.0006328;
  o.ordinaryIndex = 1.54295;
  o.extraordinaryIndex = 1.55202;
  o.receiverHalfEdge = 120;
  // Needs surfaceCount and must come before the elements below are set, as they are addressed by
  // surface number from 1.
  resizeSurfaceArrays(o);
  o.sa[1] = 12.5;
  // r holds the reciprocal of the radius, so a radius of -25 is stored as -0.04 and a plane as 0.
  o.r[1] = 1 / -25.0;
  o.bz[1] = 1.5;
  o.fh[1] = 225;
  o.dezentr[1] = {5 * kDegree, 359.5 * kDegree};
  // Comes last, since it derives its entries from the two indices and the receiver's half edge set
  // above.
  fillSystemSurfaces(o, 1);
  return o;
}

void writeTo(const std::string& path, const OpticsDataSet& optics) {
  DataFields fields("/");
  writeOpticsFile(fields, path, optics);
  fields.files().closeAll();
}

// Reads a file into a fresh data set; false when it is refused.
bool readFrom(const std::string& path, OpticsDataSet& optics) {
  DataFields fields("/");
  std::optional<OpticsDataSet> loaded = readOpticsFile(fields, path);
  // Closed before the result is looked at, so a refused file does not stay open either. On refusal
  // optics keeps its old content.
  fields.files().closeAll();
  if (!loaded) return false;
  optics = std::move(*loaded);
  return true;
}

TEST(OpticsFile, RecordLayoutOfTenSurfaces) {
  ScratchDirectory dir;
  const OpticsDataSet o = oneSurfaceDataSet();
  writeTo(dir.file("eins.opt"), o);
  const auto bytes = fileBytes(dir.file("eins.opt"));
  // The count is 6n + 9: the number n, five arrays of n, bz with n + 1, and seven single values,
  // so 1 + 50 + 11 + 7 = 69 for n = 10.
  ASSERT_EQ(bytes.size(), 554u);  // 69 records and two zero bytes
  EXPECT_EQ(bytes[552], 0);
  EXPECT_EQ(bytes[553], 0);
  const int n = 10;
  EXPECT_EQ(record(bytes, 1), 10.0);
  for (int i = 1; i <= n; ++i) {
    EXPECT_TRUE(sameBits(record(bytes, 1 + i), o.sa[i])) << i;
    EXPECT_TRUE(sameBits(record(bytes, n + 1 + i), o.r[i])) << i;
    EXPECT_TRUE(sameBits(record(bytes, 2 * n + 1 + i), o.fh[i])) << i;
    EXPECT_TRUE(sameBits(record(bytes, 3 * n + 1 + i), o.dezentr[i].tilt)) << i;
    EXPECT_TRUE(sameBits(record(bytes, 4 * n + 1 + i), o.dezentr[i].azimuth)) << i;
  }
  for (int i = 1; i <= n + 1; ++i)
    EXPECT_TRUE(sameBits(record(bytes, 5 * n + 1 + i), o.bz[i])) << i;
  EXPECT_EQ(record(bytes, 2), 12.5);
  EXPECT_EQ(record(bytes, 12), -0.04);
  EXPECT_EQ(record(bytes, 32), 5 * kDegree);
  EXPECT_EQ(record(bytes, 62), 1.000000001);
  EXPECT_EQ(record(bytes, 63), 123456789.0);
  EXPECT_EQ(record(bytes, 64), 0.0006328);
  EXPECT_EQ(record(bytes, 65), 4.0);
  EXPECT_EQ(record(bytes, 66), 1.54295);
  EXPECT_EQ(record(bytes, 67), 1.55202);
  EXPECT_EQ(record(bytes, 68), 120.0);
  EXPECT_EQ(record(bytes, 69), 1.0);
}

TEST(OpticsFile, FixedDataGives117Records) {
  ScratchDirectory dir;
  writeTo(dir.file("fest.opt"), fixedData());
  // 117 = 6 * 18 + 9, the records of 18 surfaces.
  EXPECT_EQ(fileBytes(dir.file("fest.opt")).size(), 8u * 117 + 2);
}

TEST(OpticsFile, SavingTwiceGivesIdenticalFilesAndAShorterDataSetShortensTheFile) {
  ScratchDirectory dir;
  const std::string path = dir.file("daten.opt");
  writeTo(path, fixedData());
  const auto first = fileBytes(path);
  writeTo(path, fixedData());
  EXPECT_EQ(fileBytes(path), first);
  // The longer file had 938 bytes; writing over it in place without shortening would leave its
  // tail behind the 554 new ones.
  writeTo(path, oneSurfaceDataSet());
  EXPECT_EQ(fileBytes(path).size(), 554u);
}

TEST(OpticsFile, WrittenAndReadBackBitForBit) {
  ScratchDirectory dir;
  for (const OpticsDataSet& original : {oneSurfaceDataSet(), fixedData()}) {
    const std::string path = dir.file("rund.opt");
    writeTo(path, original);
    OpticsDataSet loaded;
    ASSERT_TRUE(readFrom(path, loaded));
    loaded.dataSetName = original.dataSetName;  // the name is not kept in the file
    expectSameDataSet(loaded, original);
  }
}

// The records of a valid file of n surfaces, all values harmless: 1, except the Savart plate
// surface 5 and no tilt.
std::vector<double> recordsOf(double n) {
  const int surfaces = static_cast<int>(n);
  const int count = 6 * surfaces + 9;
  std::vector<double> records(static_cast<size_t>(count), 1.0);
  records[0] = n;
  for (int i = 1; i <= surfaces; ++i) records[3 * surfaces + i] = 0;  // record 3n + 1 + i
  records[count - 5] = 5;  // record 6n + 5, the Savart plate surface
  return records;
}

TEST(OpticsFile, IncompleteOrForeignFilesAreRefused) {
  ScratchDirectory dir;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<double> records;
    size_t cut;
  };
  // Takes the records by value, so each case changes its own copy. The index counts from 0: 62 is
  // record 63, the system number.
  auto withRecord = [](std::vector<double> records, size_t index, double value) {
    records[index] = value;
    return records;
  };
  // The bad values lie just past a limit or well beyond it: 551 bytes are one short of 69 * 8 =
  // 552, 3e9 exceeds 2147483647 and 40000 exceeds 32767. The Savart surface may be neither 0 nor
  // the last one, here 10.
  const Case cases[] = {
      {"empty", {}, 0},
      {"shorter than one record", recordsOf(10), 7},
      {"one byte short of 69 records", recordsOf(10), 551},
      {"n not whole", withRecord(recordsOf(10), 0, 10.5), 0},
      {"n below 10", withRecord(recordsOf(10), 0, 9), 0},
      {"n above 1000", withRecord(recordsOf(10), 0, 1001), 0},
      {"n not a number", withRecord(recordsOf(10), 0, nan), 0},
      {"system number beyond 32 bits", withRecord(recordsOf(10), 62, 3e9), 0},
      {"Savart surface 0", withRecord(recordsOf(10), 64, 0), 0},
      {"Savart surface is the last", withRecord(recordsOf(10), 64, 10), 0},
      {"focusing objective beyond 16 bits", withRecord(recordsOf(10), 68, 40000), 0},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("kaputt.opt");
    if (c.records.empty()) {
      // writeRecords would add its two zero bytes even to no records, and a cut of 0 means none,
      // so opening the stream alone makes the file of zero length.
      std::ofstream(path, std::ios::binary);
    } else {
      writeRecords(path, c.records, c.cut);
    }
    OpticsDataSet loaded;
    EXPECT_FALSE(readFrom(path, loaded)) << c.what;
  }
  // Exactly 69 records without the two trailing zero bytes are complete.
  writeRecords(dir.file("knapp.opt"), recordsOf(10), 552);
  OpticsDataSet loaded;
  EXPECT_TRUE(readFrom(dir.file("knapp.opt"), loaded));
  EXPECT_EQ(loaded.surfaceCount, 10);
  EXPECT_EQ(loaded.savartSurface, 5);
  // Ten surfaces need bz(1) to bz(11), and element 0 makes twelve.
  EXPECT_EQ(loaded.bz.size(), 12u);
}

// Record indices (from 0) of a file of 10 surfaces: record 1 + i holds sa(i), and so on.
constexpr size_t kSa = 0, kR = 10, kFh = 20, kTilt = 30, kAzimuth = 40, kBz = 50;
// These are complete indices, to which no surface number is added. They hold for ten surfaces
// only: the system number is at 6n + 2 = 62.
constexpr size_t kSystemNumber = 62, kWavelength = 63, kOrdinary = 65, kExtraordinary = 66,
                 kReceiver = 67, kFocus = 68;

TEST(OpticsFile, ValuesThatAreNotFiniteOrThatTheDialogsRefuseAreRefused) {
  ScratchDirectory dir;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    size_t index;
    double value;
    bool loads;
  };
  // Entries with loads set to true mark the near side of a rule: r may be 0 but fh may not, sa may
  // be negative but not 0. With ten surfaces only surface 1 is the user's, so the focusing
  // objective may be 0 but not 2.
  const Case cases[] = {
      {"sa(1) not a number", kSa + 1, nan, false},
      {"sa(10) infinite", kSa + 10, -inf, false},
      {"sa(2) 0", kSa + 2, 0, false},
      {"sa(2) negative", kSa + 2, -3, true},
      {"r(1) infinite", kR + 1, inf, false},
      {"r(1) 0, a plane", kR + 1, 0, true},
      {"fh(1) 0", kFh + 1, 0, false},
      {"fh(3) negative", kFh + 3, -1, false},
      {"fh(1) infinite", kFh + 1, inf, false},
      {"fh(1) 1e160, a free radius of 1e80", kFh + 1, 1e160, true},
      // Angles are free: only the dialogs limit what is typed.
      {"tilt(1) above 5 degrees", kTilt + 1, 5.01 * kDegree, true},
      {"tilt(1) 7 degrees", kTilt + 1, 7 * kDegree, true},
      {"tilt(1) 5 degrees", kTilt + 1, 5 * kDegree, true},
      {"tilt(1) negative", kTilt + 1, -20 * kDegree, true},
      {"tilt(4) not a number", kTilt + 4, nan, false},
      {"tilt(4) minus infinity", kTilt + 4, -inf, false},
      {"azimuth(1) 360 degrees", kAzimuth + 1, 360 * kDegree, true},
      {"azimuth(1) -45 degrees", kAzimuth + 1, -45 * kDegree, true},
      {"azimuth(1) 400 degrees", kAzimuth + 1, 400 * kDegree, true},
      {"azimuth(1) 359.5 degrees", kAzimuth + 1, 359.5 * kDegree, true},
      {"azimuth(2) not a number", kAzimuth + 2, nan, false},
      {"azimuth(2) infinite", kAzimuth + 2, inf, false},
      {"bz(11) 0", kBz + 11, 0, false},
      {"bz(2) not a number", kBz + 2, nan, false},
      {"bz(2) 0.5, as a change may set it", kBz + 2, 0.5, true},
      {"system number 0", kSystemNumber, 0, false},
      {"wavelength not a number", kWavelength, nan, false},
      {"ordinary index infinite", kOrdinary, inf, false},
      {"extraordinary index not a number", kExtraordinary, nan, false},
      {"receiver half edge infinite", kReceiver, inf, false},
      {"focusing objective behind the one user surface", kFocus, 2, false},
      {"focusing objective negative", kFocus, -1, false},
      {"focusing objective 0", kFocus, 0, true},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that no value of an earlier case remains.
    std::vector<double> records = recordsOf(10);
    records[c.index] = c.value;
    const std::string path = dir.file("wert.opt");
    writeRecords(path, records);
    OpticsDataSet loaded;
    EXPECT_EQ(readFrom(path, loaded), c.loads) << c.what;
  }
}

}  // namespace
}  // namespace pk
