/*
 * Checks the numbered binary data fields at the level of result codes, returned values and exact
 * file bytes. Each test builds a FieldFiles, whose directory takes the files and whose DataFields
 * object hands out the file numbers, so numbering starts at 1 again with each one. A field is
 * created or opened to get a number, elements go through that number by 1-based record, and the
 * contents are compared byte by byte after closeAll. The later tests hold the block and series
 * transfers to the behaviour of single element calls, with two fields filled both ways as the
 * reference.
 */
#include "core/data_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "tests/support/field_files.h"

namespace pk {
namespace {

using test::FieldFiles;
using test::fileByteValues;
using test::fileLength;

// The length is size * 5 * 3 plus two trailing bytes, so "integer" gives 2 * 15 + 2 = 32 bytes and
// "double" gives 122. The word and its one-character form have to yield the same size, whatever
// the case of the word.
TEST(CreateDataField, TypeWordsAndCharactersInAnyCase) {
  const struct {
    const char* type;
    int size;
  } cases[] = {{"integer", 2}, {"%", 2},      {"INTEGER", 2}, {"long", 4},   {"&", 4},
               {"Long", 4},    {"single", 4}, {"!", 4},       {"SINGLE", 4}, {"double", 8},
               {"Double", 8},  {"DOUBLE", 8}, {"#", 8}};
  for (const auto& c : cases) {
    // A fresh table for each case is what makes the expected number 1 every time.
    FieldFiles fm;
    int16_t number = 0;
    ASSERT_EQ(createDataField(fm.fields, "f.dat", c.type, 5, 3, number), 0) << c.type;
    EXPECT_EQ(number, 1);
    EXPECT_EQ(fileLength(fm.dir.path("f.dat")), c.size * 15 + 2) << c.type;
    fm.fields.files().closeAll();
    EXPECT_EQ(fileByteValues(fm.dir.path("f.dat")), std::vector<uint8_t>(c.size * 15 + 2, 0));
  }
}

// A rejected type must be noticed before any side effect: the caller's number keeps its 42, and
// the length of -1 shows that no file came into being.
TEST(CreateDataField, UnknownTypeTouchesNothing) {
  FieldFiles fm;
  // "int" is the beginning of a valid word and "singles" is one with a letter too many, so a
  // comparison of prefixes would wrongly accept them.
  for (const char* type : {"real", "", "int", "singles", "$"}) {
    int16_t number = 42;
    EXPECT_EQ(createDataField(fm.fields, "f.dat", type, 5, 1, number), kFieldBadType) << type;
    EXPECT_EQ(number, 42);
    EXPECT_EQ(fileLength(fm.dir.path("f.dat")), -1);
  }
}

TEST(CreateDataField, SingleFieldOfFiveIsTwentyTwoBytesOfZeros) {
  FieldFiles fm;
  int16_t number = 0;
  ASSERT_EQ(createDataField(fm.fields, "xkoord_.dat", "single", 5, 1, number), 0);
  EXPECT_EQ(fileLength(fm.dir.path("xkoord_.dat")), 22);
  for (int32_t r = 1; r <= 5; ++r) {
    // Starting from -1 proves that the zero was stored by the read and was not there before.
    float v = -1;
    EXPECT_EQ(readFieldSingle(fm.fields, number, r, v), 0);
    EXPECT_EQ(v, 0.0f);
  }
}

// The new field needs 2 * 2 * 4 + 2 = 18 bytes, far fewer than the old 1000. Overwriting without
// truncating would leave a tail of 'x' and fail the comparison.
TEST(CreateDataField, ReplacesAnExistingFile) {
  FieldFiles fm;
  {
    // The enclosing block destroys the stream, which flushes and closes it, so the old content is
    // on disk before the field is created.
    std::ofstream out(fm.dir.path("f.dat"), std::ios::binary);
    out << std::string(1000, 'x');
  }
  int16_t number = 0;
  ASSERT_EQ(createDataField(fm.fields, "f.dat", "long", 2, 2, number), 0);
  fm.fields.files().closeAll();
  EXPECT_EQ(fileByteValues(fm.dir.path("f.dat")), std::vector<uint8_t>(18, 0));
}

// Full pieces come first and the remainder last: 65521 = 2 * 32760 + 1 gives three pieces. A
// content of exactly 32760 bytes must not be followed by an empty piece.
TEST(CreateDataField, InitialContentIsWrittenInPiecesOfAtMost32760Bytes) {
  EXPECT_EQ(initialContentPieces(2), std::vector<int32_t>({2}));
  EXPECT_EQ(initialContentPieces(32760), std::vector<int32_t>({32760}));
  EXPECT_EQ(initialContentPieces(32761), std::vector<int32_t>({32760, 1}));
  EXPECT_EQ(initialContentPieces(65521), std::vector<int32_t>({32760, 32760, 1}));

  // These two sizes lie on either side of the limit: 16379 * 2 + 2 = 32760 fits one piece, while
  // 16380 * 2 + 2 = 32762 needs a second piece of 2 bytes.
  FieldFiles fm;
  int16_t a = 0, b = 0;
  ASSERT_EQ(createDataField(fm.fields, "a.dat", "%", 16379, 1, a), 0);  // 32760 bytes
  ASSERT_EQ(createDataField(fm.fields, "b.dat", "%", 16380, 1, b), 0);  // 32762 bytes
  EXPECT_EQ(fileLength(fm.dir.path("a.dat")), 32760);
  EXPECT_EQ(fileLength(fm.dir.path("b.dat")), 32762);
}

// 70000 * 70000 is already 4.9e9 elements before the factor of 8, so the size has to be worked out
// in more than 32 bits to be recognised as too large. A negative dimension, here -5 * 4 + 2 = -18
// bytes, ends in the same code.
TEST(CreateDataField, ContentBeyondThe32BitCountIsReportedAsCreationFailure) {
  FieldFiles fm;
  int16_t number = 0;
  EXPECT_EQ(createDataField(fm.fields, "f.dat", "#", 70000, 70000, number), kFieldCreateDiskFull);
  EXPECT_EQ(createDataField(fm.fields, "g.dat", "!", -5, 1, number), kFieldCreateDiskFull);
}

// A zero dimension is not an error: 0 * 7 * 4 + 2 leaves just the two bytes that follow the
// elements.
TEST(CreateDataField, EmptyDimensionsGiveTheTwoTrailingBytes) {
  FieldFiles fm;
  int16_t number = 0;
  ASSERT_EQ(createDataField(fm.fields, "f.dat", "single", 0, 7, number), 0);
  EXPECT_EQ(fileLength(fm.dir.path("f.dat")), 2);
}

// One name lies in a directory that does not exist, the other is a directory itself. Both fail
// with one code, and number 1 must still be free afterwards, or failed creations would use up the
// table.
TEST(CreateDataField, MissingDirectoryOrDirectoryNameGivesCode2) {
  FieldFiles fm;
  int16_t number = 0;
  EXPECT_EQ(createDataField(fm.fields, "nowhere/f.dat", "single", 5, 1, number),
            kFieldCannotCreate);
  EXPECT_EQ(createDataField(fm.fields, fm.dir.root(), "single", 5, 1, number), kFieldCannotCreate);
  EXPECT_FALSE(fm.fields.files().isOpen(1));
}

// The relative name has to follow the directory set in the fields' own file system. The file is
// then found under run with 3 * 3 * 4 + 2 = 38 bytes.
TEST(CreateDataField, PathsAreResolvedAgainstTheCurrentDirectory) {
  FieldFiles fm;
  std::filesystem::create_directory(fm.dir.path("run"));
  ASSERT_TRUE(fm.fields.fileSystem().changeDirectory("run"));
  int16_t number = 0;
  ASSERT_EQ(createDataField(fm.fields, "raster.dat", "!", 3, 3, number), 0);
  EXPECT_EQ(fileLength(fm.dir.path("run/raster.dat")), 38);
}

// Creating and opening draw on the same numbers. Once 2 is closed, open takes 2 again, and since 1
// to 3 are then in use the next creation gets 4. After closeAll the count starts at 1.
TEST(FileNumbers, LowestFreeNumberIsTakenAndShared) {
  FieldFiles fm;
  int16_t a = 0, b = 0, c = 0, d = 0;
  ASSERT_EQ(createDataField(fm.fields, "a.dat", "!", 1, 1, a), 0);
  ASSERT_EQ(createDataField(fm.fields, "b.dat", "!", 1, 1, b), 0);
  ASSERT_EQ(createDataField(fm.fields, "c.dat", "!", 1, 1, c), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  fm.fields.files().close(b);
  float v = 0;
  // The variable b still holds 2, but a closed number must be refused until something is opened
  // under it again.
  EXPECT_EQ(readFieldSingle(fm.fields, b, 1, v), kFieldNotOpen);
  EXPECT_EQ(fm.fields.open("b.dat", 4), 2);
  ASSERT_EQ(createDataField(fm.fields, "d.dat", "!", 1, 1, d), 0);
  EXPECT_EQ(d, 4);
  fm.fields.files().closeAll();
  EXPECT_EQ(fm.fields.open("d.dat", 4), 1);
}

TEST(FileNumbers, NoFreeNumberMeansTheFieldCannotBeCreated) {
  FieldFiles fm;
  int16_t number = 0;
  ASSERT_EQ(createDataField(fm.fields, "f.dat", "!", 1, 1, number), 0);
  // Opening one file over and over is allowed and takes a new number each time, so this fills the
  // table from 2 up to its last entry. The creation that follows finds no number left.
  for (int i = 2; i <= FileTable::kMaxFileNumber; ++i) {
    ASSERT_EQ(fm.fields.open("f.dat", 4), i);
  }
  EXPECT_EQ(createDataField(fm.fields, "g.dat", "!", 1, 1, number), kFieldCannotCreate);
}

TEST(ElementAccess, ResultCodes) {
  FieldFiles fm;
  int16_t number = 0;
  ASSERT_EQ(createDataField(fm.fields, "f.dat", "single", 5, 1, number), 0);
  float v = -1;
  EXPECT_EQ(readFieldSingle(fm.fields, number, 10, v), 0);  // behind the end: zero
  EXPECT_EQ(v, 0.0f);
  double wide = -1;
  // The number was created with 4-byte records, and a double needs 8, so both directions are
  // refused. The width is compared against the record length, not against anything stored in the
  // file.
  EXPECT_EQ(readFieldDouble(fm.fields, number, 1, wide), kFieldWrongElementType);
  EXPECT_EQ(writeFieldDouble(fm.fields, number, 1, 1.0), kFieldWrongElementType);
  EXPECT_EQ(readFieldSingle(fm.fields, number, 0, v), kFieldOtherError);
  EXPECT_EQ(writeFieldSingle(fm.fields, number, 0, 1.0f), kFieldOtherError);
  EXPECT_EQ(readFieldSingle(fm.fields, number, -7, v), kFieldOtherError);
  // Subtracting 1 from INT32_MIN overflows in 32 bits, so this record must be caught by a range
  // check or computed in a wider type.
  EXPECT_EQ(writeFieldSingle(fm.fields, number, INT32_MIN, 1.0f), kFieldOtherError);
  // The byte offset must fit 32 bits: (2^30 - 1) * 4 does, 2^30 * 4 does not.
  EXPECT_EQ(readFieldSingle(fm.fields, number, 1073741824, v), 0);
  EXPECT_EQ(readFieldSingle(fm.fields, number, 1073741825, v), kFieldOtherError);
  EXPECT_EQ(writeFieldSingle(fm.fields, number, INT32_MAX, 1.0f), kFieldOtherError);
  // Number 2 is simply unused here, while 0 and -1 are below the first number ever given. All of
  // them must give the not-open code rather than reach into the table.
  for (const int16_t other : {int16_t{0}, int16_t{2}, int16_t{-1}, int16_t{256}, int16_t{32767}}) {
    EXPECT_EQ(readFieldSingle(fm.fields, other, 1, v), kFieldNotOpen) << other;
    EXPECT_EQ(writeFieldSingle(fm.fields, other, 1, 1.0f), kFieldNotOpen) << other;
  }
  fm.fields.files().close(number);
  EXPECT_EQ(readFieldSingle(fm.fields, number, 1, v), kFieldNotOpen);
  EXPECT_EQ(writeFieldLong(fm.fields, number, 1, 1), kFieldNotOpen);
  EXPECT_EQ(fileLength(fm.dir.path("f.dat")), 22);  // nothing was written
}

// With 8-byte records, record 2 starts at byte 8. Only the two bytes of the integer are written
// there, low byte first, so the file ends at 10 bytes and is not filled up to 16; the skipped
// first record reads as zeros.
TEST(ElementAccess, NarrowerElementsUseTheStartOfTheRecord) {
  FieldFiles fm;
  const int16_t number = fm.fields.open("f.dat", 8);
  ASSERT_EQ(writeFieldInteger(fm.fields, number, 2, int16_t{0x0102}), 0);
  fm.fields.files().closeAll();
  EXPECT_EQ(fileByteValues(fm.dir.path("f.dat")),
            std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01}));
}

// The values are chosen so that swapped bytes show: -2 is FE FF, 1.0f is 00 00 80 3F, and -2.0 has
// a single nonzero byte, C0, in the last place. Each type is first read back through the open
// number and then checked in the file.
TEST(ElementAccess, ElementsAreStoredLeastSignificantByteFirst) {
  FieldFiles fm;
  int16_t i16 = 0, i32 = 0, f32 = 0, f64 = 0;
  ASSERT_EQ(createDataField(fm.fields, "i.dat", "%", 2, 1, i16), 0);
  ASSERT_EQ(createDataField(fm.fields, "l.dat", "&", 2, 1, i32), 0);
  ASSERT_EQ(createDataField(fm.fields, "s.dat", "!", 2, 1, f32), 0);
  ASSERT_EQ(createDataField(fm.fields, "d.dat", "#", 2, 1, f64), 0);
  ASSERT_EQ(writeFieldInteger(fm.fields, i16, 2, int16_t{-2}), 0);
  ASSERT_EQ(writeFieldLong(fm.fields, i32, 1, 0x01020304), 0);
  ASSERT_EQ(writeFieldSingle(fm.fields, f32, 2, 1.0f), 0);
  ASSERT_EQ(writeFieldDouble(fm.fields, f64, 1, -2.0), 0);

  int16_t a = 0;
  int32_t b = 0;
  float c = 0;
  double d = 0;
  EXPECT_EQ(readFieldInteger(fm.fields, i16, 2, a), 0);
  EXPECT_EQ(readFieldLong(fm.fields, i32, 1, b), 0);
  EXPECT_EQ(readFieldSingle(fm.fields, f32, 2, c), 0);
  EXPECT_EQ(readFieldDouble(fm.fields, f64, 1, d), 0);
  EXPECT_EQ(a, -2);
  EXPECT_EQ(b, 0x01020304);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(d, -2.0);

  fm.fields.files().closeAll();
  EXPECT_EQ(fileByteValues(fm.dir.path("i.dat")), std::vector<uint8_t>({0, 0, 0xFE, 0xFF, 0, 0}));
  EXPECT_EQ(fileByteValues(fm.dir.path("l.dat")),
            std::vector<uint8_t>({4, 3, 2, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(fileByteValues(fm.dir.path("s.dat")),
            std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0}));
  std::vector<uint8_t> doubles(18, 0);
  doubles[7] = 0xC0;
  EXPECT_EQ(fileByteValues(fm.dir.path("d.dat")), doubles);
}

TEST(ElementAccess, WritesBehindTheEndExtendTheFileWithZeros) {
  FieldFiles fm;
  int16_t number = 0;
  ASSERT_EQ(createDataField(fm.fields, "f.dat", "long", 2, 1, number),
            0);  // 10 bytes
  // Record 5 covers bytes 16 to 19, which lengthens the file from 10 to 20 bytes. The gap from
  // byte 10 to 15 has to come out as zeros.
  ASSERT_EQ(writeFieldLong(fm.fields, number, 5, -1), 0);
  EXPECT_EQ(fileLength(fm.dir.path("f.dat")), 20);
  int32_t v = 7;
  // Record 3 is bytes 8 to 11: the first two are the old trailing bytes, the other two lie in the
  // gap. The 7 in v must be replaced by zero.
  EXPECT_EQ(readFieldLong(fm.fields, number, 3, v), 0);  // partly behind the old end
  EXPECT_EQ(v, 0);
  EXPECT_EQ(readFieldLong(fm.fields, number, 5, v), 0);
  EXPECT_EQ(v, -1);
  fm.fields.files().closeAll();
  std::vector<uint8_t> expected(20, 0);
  for (int k = 16; k < 20; ++k) expected[k] = 0xFF;
  EXPECT_EQ(fileByteValues(fm.dir.path("f.dat")), expected);
}

// A field created whole and written in one transfer against one created with zeros and
// written element by element: the same bytes, from a few values to more than the cache holds,
// behind the end of the field too, and the same codes where a write cannot be made.
TEST(WholeField, BlockOfValuesLeavesTheBytesOfElementWrites) {
  // The cases are a whole field, its beginning, records 4 to 7 of a field of 5, a large field in
  // full, a stretch inside it, and no values at all. Records 4 to 7 overwrite the two trailing
  // bytes and lengthen the file.
  const struct {
    int32_t elements;
    int32_t firstRecord;
    int32_t values;
  } cases[] = {{5, 1, 5}, {5, 1, 2}, {5, 4, 4}, {100000, 1, 100000}, {100000, 30001, 1000},
               {3, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.elements << " " << c.firstRecord << " " << c.values);
    FieldFiles fm;
    DataFields& fields = fm.fields;
    std::vector<float> values(static_cast<size_t>(c.values));
    // None of these values is zero, as 0.5 * k = 7.25 has no whole k, so a record that was skipped
    // cannot pass for one that was written.
    for (int32_t k = 0; k < c.values; ++k) values[k] = 0.5f * k - 7.25f;
    int16_t whole = 0, single = 0;
    ASSERT_EQ(createWholeDataField(fields, "whole.dat", "single", c.elements, 1, whole), 0);
    ASSERT_EQ(createDataField(fields, "single.dat", "single", c.elements, 1, single), 0);
    // The length must be right before any value arrives, because the case with no values never
    // writes one.
    EXPECT_EQ(fileLength(fm.dir.path("whole.dat")), 4 * c.elements + 2);
    float before = -1;  // brings the last record's page into the cache
    // Without the lower bound of 1, the empty case would ask for record 1 + 0 - 1 = 0 and get an
    // error code. For the case past the end the read still gives zero.
    EXPECT_EQ(readFieldSingle(fields, whole, std::max(1, c.firstRecord + c.values - 1), before), 0);
    EXPECT_EQ(before, 0.0f);
    fields.writeSingles(whole, c.firstRecord, values, 104);
    for (int32_t k = 0; k < c.values; ++k) {
      ASSERT_EQ(writeFieldSingle(fields, single, c.firstRecord + k, values[k]), 0);
    }
    if (c.values > 0) {  // the cached page holds the new values
      float last = -1;
      EXPECT_EQ(readFieldSingle(fields, whole, c.firstRecord + c.values - 1, last), 0);
      EXPECT_EQ(last, values.back());
    }
    fm.fields.files().closeAll();
    EXPECT_TRUE(fileByteValues(fm.dir.path("whole.dat")) ==
                fileByteValues(fm.dir.path("single.dat")));
  }
}

// Block writes report failure by throwing a FieldError with the code and the caller's site number.
// In the last check the first record's offset, (2^30 - 1) * 4, still fits, but the third record's
// does not, so looking at the first record alone is not enough.
TEST(WholeField, BlockThatCannotBeWrittenGivesTheCodeOfAnElementWrite) {
  FieldFiles fm;
  DataFields& fields = fm.fields;
  const std::vector<float> values = {1, 2, 3};
  const int16_t wide = fields.open("wide.dat", 8);
  // Turns the exception into a pair of code and site; a write that succeeds gives two zeros, which
  // no expectation here accepts.
  const auto failure = [&](int16_t file, int32_t record) -> std::pair<int16_t, int16_t> {
    try {
      fields.writeSingles(file, record, values, 105);
    } catch (const FieldError& error) {
      return {error.code, error.site};
    }
    return {0, 0};
  };
  EXPECT_EQ(failure(wide, 1), std::make_pair(int16_t{kFieldWrongElementType}, int16_t{105}));
  EXPECT_EQ(failure(wide + 1, 1), std::make_pair(int16_t{kFieldNotOpen}, int16_t{105}));
  // Opened only after the check on wide + 1, because this file takes exactly that number and would
  // make it valid.
  const int16_t narrow = fields.open("narrow.dat", 4);
  EXPECT_EQ(failure(narrow, 0), std::make_pair(int16_t{kFieldOtherError}, int16_t{105}));
  // The last record's byte offset must fit 32 bits.
  EXPECT_EQ(failure(narrow, 1073741824), std::make_pair(int16_t{kFieldOtherError}, int16_t{105}));
}

// A series of records read or written in one call against the same records one by one: the
// same values, bytes and code, for a raster's column, neighbouring records inside and past the
// end, a series that starts before the first record, one that leaves the 32-bit offsets after
// its first record, and one on a number that is not open.
TEST(RecordSeries, TransfersAsElementByElement) {
  // Record k of a series is first + stride * k. The column runs 10, 17, ... 45, 52 and so ends
  // behind the 50 elements as well. The series beyond 32 bits asks for record 1, then 2^30 + 1,
  // whose offset of 2^32 no longer fits.
  const struct {
    const char* name;
    RecordSeries records;
    int16_t file;  // 0: the open field
  } cases[] = {
      {"column", {7 + 3, 7, 7}, 0},           {"neighbours", {5, 1, 20}, 0},
      {"over the end", {40, 1, 20}, 0},       {"before the first", {-2, 1, 5}, 0},
      {"beyond 32 bits", {1, 1 << 30, 3}, 0}, {"not open", {1, 1, 3}, 9},
  };
  const auto elementCode = [](DataFields& fields, int16_t file, int32_t record, float* value,
                              bool writing) {
    return writing ? writeFieldSingle(fields, file, record, *value)
                   : readFieldSingle(fields, file, record, *value);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FieldFiles fm;
    DataFields& fields = fm.fields;
    int16_t series = 0, single = 0;
    ASSERT_EQ(createDataField(fields, "series.dat", "single", 50, 1, series), 0);
    ASSERT_EQ(createDataField(fields, "single.dat", "single", 50, 1, single), 0);
    // Both fields get the same nonzero contents, so a series that picks the wrong records returns
    // different values and leaves different bytes.
    for (int32_t r = 1; r <= 50; ++r) {
      ASSERT_EQ(writeFieldSingle(fields, series, r, 0.25f * r), 0);
      ASSERT_EQ(writeFieldSingle(fields, single, r, 0.25f * r), 0);
    }
    // A case with its own file number uses it on both sides. Only 1 and 2 are open, so 9 is
    // refused in both.
    const int16_t seriesFile = c.file != 0 ? c.file : series;
    const int16_t singleFile = c.file != 0 ? c.file : single;

    // One by one, up to the first failure.
    std::vector<float> read, written;
    int16_t readCode = 0, writeCode = 0;
    // Stopping at the first failure also keeps the cast valid: for the series beyond 32 bits, k =
    // 2 would give 2^31 + 1, which an int32_t cannot hold.
    for (int32_t k = 0; k < c.records.count && readCode == 0; ++k) {
      float v = 0;
      readCode =
          elementCode(fields, singleFile,
                      static_cast<int32_t>(c.records.first + c.records.stride * k), &v, false);
      if (readCode == 0) read.push_back(v);
    }
    for (int32_t k = 0; k < c.records.count && writeCode == 0; ++k) {
      float v = -1.5f * k;
      writeCode =
          elementCode(fields, singleFile,
                      static_cast<int32_t>(c.records.first + c.records.stride * k), &v, true);
    }

    int16_t seriesReadCode = 0, seriesWriteCode = 0;
    try {
      // If the call throws, the comparison is never made and only the code counts; the values read
      // before the failure are not handed out.
      EXPECT_EQ(fields.readSingleSeries(seriesFile, c.records, 7), read);
    } catch (const FieldError& error) {
      seriesReadCode = error.code;
      EXPECT_EQ(error.site, 7);
    }
    std::vector<float> values(static_cast<size_t>(c.records.count));
    for (int32_t k = 0; k < c.records.count; ++k) values[k] = -1.5f * k;
    try {
      fields.writeSingleSeries(seriesFile, c.records, values.data(), 8);
    } catch (const FieldError& error) {
      seriesWriteCode = error.code;
      EXPECT_EQ(error.site, 8);
    }
    // A call that did not throw leaves its code at 0, so these lines also catch a series that
    // succeeds where single elements fail.
    EXPECT_EQ(seriesReadCode, readCode);
    EXPECT_EQ(seriesWriteCode, writeCode);
    fm.fields.files().closeAll();
    // Holds for the failing series too: what precedes the bad record must have been written. In
    // the case beyond 32 bits that is record 1, changed from 0.25 to -0.0.
    EXPECT_EQ(fileByteValues(fm.dir.path("series.dat")), fileByteValues(fm.dir.path("single.dat")));
  }
}

// With n = 101, i = j = 1 is record 101 * 1 + 1 = 102 and i = j = n is record 10302. The field has
// only 10201 elements, so the last column runs over its end, and records 1 to 101 are never
// addressed.
TEST(ElementAccess, TwoIndexRecordIsNTimesJPlusI) {
  FieldFiles fm;
  int16_t raster = 0;
  const int32_t n = 101;
  ASSERT_EQ(createDataField(fm.fields, "raster.dat", "!", n, n, raster), 0);
  EXPECT_EQ(fileLength(fm.dir.path("raster.dat")), n * n * 4 + 2);
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      ASSERT_EQ(writeFieldSingle2D(fm.fields, raster, n, i, j, static_cast<float>(i * 1000 + j)),
                0);
    }
  }
  float v = 0;
  EXPECT_EQ(readFieldSingle(fm.fields, raster, 102, v), 0);
  EXPECT_EQ(v, 1001.0f);
  EXPECT_EQ(readFieldSingle(fm.fields, raster, 10302, v), 0);
  EXPECT_EQ(v, 101101.0f);
  EXPECT_EQ(readFieldSingle2D(fm.fields, raster, n, 7, 9, v), 0);
  EXPECT_EQ(v, 7009.0f);
  EXPECT_EQ(readFieldSingle(fm.fields, raster, 101, v), 0);  // records 1 .. n stay 0
  EXPECT_EQ(v, 0.0f);
  fm.fields.files().closeAll();
  // The file has grown from 40806 bytes to 10302 * 4 = 41208. The two trailing bytes were
  // overwritten by elements and are not added again.
  EXPECT_EQ(fileLength(fm.dir.path("raster.dat")), 41208);
}

// Writing with two indices and reading with one pins the formula down: n = 3, i = 2, j = 1 is
// record 3 * 1 + 2 = 5, and i = j = 3 is record 12, behind the 9 elements created.
TEST(ElementAccess, TwoIndexFormsOfEveryType) {
  FieldFiles fm;
  int16_t i16 = 0, i32 = 0, f64 = 0;
  ASSERT_EQ(createDataField(fm.fields, "i.dat", "%", 3, 3, i16), 0);
  ASSERT_EQ(createDataField(fm.fields, "l.dat", "&", 3, 3, i32), 0);
  ASSERT_EQ(createDataField(fm.fields, "d.dat", "#", 3, 3, f64), 0);
  ASSERT_EQ(writeFieldInteger2D(fm.fields, i16, 3, 2, 1, int16_t{-300}), 0);
  ASSERT_EQ(writeFieldLong2D(fm.fields, i32, 3, 3, 3, 123456789), 0);
  ASSERT_EQ(writeFieldDouble2D(fm.fields, f64, 3, 1, 2, 0.1), 0);
  int16_t a = 0;
  int32_t b = 0;
  double d = 0;
  EXPECT_EQ(readFieldInteger(fm.fields, i16, 5, a), 0);
  EXPECT_EQ(readFieldLong(fm.fields, i32, 12, b), 0);
  EXPECT_EQ(readFieldDouble2D(fm.fields, f64, 3, 1, 2, d), 0);
  EXPECT_EQ(a, -300);
  EXPECT_EQ(b, 123456789);
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(readFieldInteger2D(fm.fields, i16, 3, 2, 1, a), 0);
  EXPECT_EQ(readFieldLong2D(fm.fields, i32, 3, 3, 3, b), 0);
  EXPECT_EQ(a, -300);
  EXPECT_EQ(b, 123456789);
  // Records outside the 32-bit range, or below 1.
  EXPECT_EQ(readFieldDouble2D(fm.fields, i32, 3, 1, 1, d), kFieldWrongElementType);
  // The record is 65536 * 65536 + 1 = 2^32 + 1. Cut to 32 bits it would become record 1, and the
  // write after it would silently damage the first element, so the product has to be formed in a
  // wider type.
  EXPECT_EQ(readFieldLong2D(fm.fields, i32, 65536, 1, 65536, b), kFieldOtherError);
  EXPECT_EQ(writeFieldLong2D(fm.fields, i32, 65536, 1, 65536, 1), kFieldOtherError);
  // 3 * 1 - 3 gives record 0, just below the first one.
  EXPECT_EQ(writeFieldInteger2D(fm.fields, i16, 3, -3, 1, int16_t{1}), kFieldOtherError);
  EXPECT_EQ(writeFieldSingle2D(fm.fields, 9, 3, 1, 1, 1.0f), kFieldNotOpen);
}

// The file holds nothing but elements and two zero bytes, so the record length passed to open
// decides which types are accepted. With 4, a long can be read and a double is refused.
TEST(OpenDataField, OpensWithTheGivenRecordLength) {
  FieldFiles fm;
  int16_t created = 0;
  ASSERT_EQ(createDataField(fm.fields, "paramet.dat", "long", 4, 1, created), 0);
  ASSERT_EQ(writeFieldLong(fm.fields, created, 3, 77), 0);
  fm.fields.files().closeAll();

  const int16_t number = fm.fields.open("paramet.dat", 4);
  EXPECT_EQ(number, 1);
  int32_t v = 0;
  EXPECT_EQ(readFieldLong(fm.fields, number, 3, v), 0);
  EXPECT_EQ(v, 77);
  double d = 0;
  EXPECT_EQ(readFieldDouble(fm.fields, number, 1, d), kFieldWrongElementType);
}

// A file made by open has no trailing bytes, unlike one from createDataField. Reading any record
// of it gives zero and code 0, not an error.
TEST(OpenDataField, MissingFileIsCreatedEmpty) {
  FieldFiles fm;
  const int16_t number = fm.fields.open("neu.opt", 8);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(fileLength(fm.dir.path("neu.opt")), 0);
  double d = 5;
  EXPECT_EQ(readFieldDouble(fm.fields, number, 3, d), 0);
  EXPECT_EQ(d, 0.0);
}

// Opening must succeed without write permission, so the refusal appears only at the write, as a
// code. The superuser is not bound by file permissions, hence the skip.
TEST(OpenDataField, ReadOnlyFileCanBeReadButNotWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
  FieldFiles fm;
  int16_t created = 0;
  ASSERT_EQ(createDataField(fm.fields, "r.dat", "single", 2, 1, created), 0);
  ASSERT_EQ(writeFieldSingle(fm.fields, created, 2, 2.5f), 0);
  fm.fields.files().closeAll();
  std::filesystem::permissions(fm.dir.path("r.dat"), std::filesystem::perms::owner_read);
  const int16_t number = fm.fields.open("r.dat", 4);
  float v = 0;
  EXPECT_EQ(readFieldSingle(fm.fields, number, 2, v), 0);
  EXPECT_EQ(v, 2.5f);
  EXPECT_EQ(writeFieldSingle(fm.fields, number, 1, 1.0f), kFieldOtherError);
}

// Neither number is closed between the calls, so a write through one must be visible at once
// through the other. This includes the length: record 12 is added through b and then read through
// a.
TEST(OpenDataField, SameFileUnderTwoNumbersSeesOneContent) {
  FieldFiles fm;
  int16_t a = 0;
  ASSERT_EQ(createDataField(fm.fields, "f.dat", "single", 10, 1, a), 0);
  const int16_t b = fm.fields.open("f.dat", 4);
  ASSERT_EQ(b, 2);
  ASSERT_EQ(writeFieldSingle(fm.fields, a, 3, 3.0f), 0);
  float v = 0;
  EXPECT_EQ(readFieldSingle(fm.fields, b, 3, v), 0);
  EXPECT_EQ(v, 3.0f);
  ASSERT_EQ(writeFieldSingle(fm.fields, b, 12, 12.0f), 0);  // extends the file
  EXPECT_EQ(readFieldSingle(fm.fields, a, 12, v), 0);
  EXPECT_EQ(v, 12.0f);
  // Creating the file anew gives a fresh file under the name; the numbers open before keep
  // the one they had.
  int16_t c = 0;
  ASSERT_EQ(createDataField(fm.fields, "f.dat", "single", 2, 1, c), 0);
  EXPECT_EQ(readFieldSingle(fm.fields, a, 3, v), 0);
  EXPECT_EQ(v, 3.0f);
  EXPECT_EQ(readFieldSingle(fm.fields, c, 2, v), 0);
  EXPECT_EQ(v, 0.0f);
  // Closing a and b must not carry their old contents into the new file of the same name, which
  // has to stay at 2 * 4 + 2 = 10 zero bytes.
  fm.fields.files().closeAll();
  EXPECT_EQ(fileByteValues(fm.dir.path("f.dat")), std::vector<uint8_t>(10, 0));
}

}  // namespace
}  // namespace pk
