// The cached element access must leave exactly the bytes on disk that one positioned
// transfer per element leaves, and must report a full disk at the call that meets it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/data_field.h"
#include "tests/support/field_files.h"
#include "tests/support/small_file_system.h"

namespace pk {
namespace {

using test::FieldFiles;
using test::fileByteValues;
using test::fileLength;

// One positioned transfer per element, as the plain reference.
class ReferenceField {
 public:
  ReferenceField(const std::string& path, int size, int32_t elements) : size_(size) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    const std::vector<uint8_t> zeros(static_cast<size_t>(size) * elements + 2, 0);
    EXPECT_EQ(::pwrite(fd_, zeros.data(), zeros.size(), 0), static_cast<ssize_t>(zeros.size()));
  }
  ~ReferenceField() { ::close(fd_); }
  void write(int32_t record, const void* bytes) { ASSERT_TRUE(written(record, bytes)); }
  bool written(int32_t record, const void* bytes) {
    return ::pwrite(fd_, bytes, static_cast<size_t>(size_), offset(record)) == size_;
  }
  void read(int32_t record, void* bytes) {
    std::memset(bytes, 0, static_cast<size_t>(size_));
    ASSERT_GE(::pread(fd_, bytes, static_cast<size_t>(size_), offset(record)), 0);
  }

 private:
  off_t offset(int32_t record) const { return static_cast<off_t>(record - 1) * size_; }
  int fd_ = -1;
  int size_;
};

struct Scenario {
  const char* type;
  int size;
  int32_t elements;
  int32_t maxRecord;  // beyond the elements: writes behind the end
  int operations;
};

// Random reads and writes over more pages than the cache holds, some behind the end.
void runAgainstReference(const Scenario& s, unsigned seed) {
  FieldFiles fm;
  int16_t number = 0;
  ASSERT_EQ(createDataField(fm.fields, "cached.dat", s.type, s.elements, 1, number), 0);
  ReferenceField reference(fm.dir.path("reference.dat"), s.size, s.elements);

  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> anyRecord(1, s.maxRecord);
  int32_t streak = 1;  // runs of neighbouring records, as the system writes them
  for (int k = 0; k < s.operations; ++k) {
    const int32_t record = random() % 4 == 0 ? anyRecord(random) : std::min(streak++, s.maxRecord);
    if (random() % 3 == 0) {
      double expected = 0, got = 0;
      uint8_t bytes[8];
      reference.read(record, bytes);
      if (s.size == 8) {
        std::memcpy(&expected, bytes, 8);
        ASSERT_EQ(readFieldDouble(fm.fields, number, record, got), 0);
      } else {
        int32_t want = 0, have = 0;
        std::memcpy(&want, bytes, 4);
        ASSERT_EQ(readFieldLong(fm.fields, number, record, have), 0);
        expected = want;
        got = have;
      }
      ASSERT_EQ(got, expected) << "record " << record << " operation " << k;
    } else if (s.size == 8) {
      const double value = static_cast<double>(random()) / 7.0;
      reference.write(record, &value);
      ASSERT_EQ(writeFieldDouble(fm.fields, number, record, value), 0);
    } else {
      const int32_t value = static_cast<int32_t>(random());
      reference.write(record, &value);
      ASSERT_EQ(writeFieldLong(fm.fields, number, record, value), 0);
    }
    if (random() % 5000 == 0) streak = anyRecord(random);
  }
  fm.fields.files().closeAll();
  EXPECT_EQ(fileLength(fm.dir.path("cached.dat")), fileLength(fm.dir.path("reference.dat")));
  EXPECT_TRUE(fileByteValues(fm.dir.path("cached.dat")) ==
              fileByteValues(fm.dir.path("reference.dat")));
}

TEST(CachedElementAccess, LeavesTheBytesOfElementByElementTransfers) {
  const Scenario scenarios[] = {
      {"long", 4, 200000, 200000, 100000},  // within the pre-filled content only
      {"long", 4, 1000, 300000, 100000},    // mostly behind the end, with holes
      {"#", 8, 50000, 80000, 100000},
      {"&", 4, 0, 20000, 30000},  // only the two trailing bytes at first
  };
  unsigned seed = 1;
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(::testing::Message() << s.type << " " << s.elements << " " << s.maxRecord);
    runAgainstReference(s, seed++);
  }
}

TEST(CachedElementAccess, ThreeFieldsWrittenRayByRayAndReadBack) {
  FieldFiles fm;
  const int32_t rays = 100000;
  int16_t x = 0, y = 0, w = 0;
  ASSERT_EQ(createDataField(fm.fields, "xkoord_.dat", "single", rays, 1, x), 0);
  ASSERT_EQ(createDataField(fm.fields, "ykoord_.dat", "single", rays, 1, y), 0);
  ASSERT_EQ(createDataField(fm.fields, "inull__.dat", "single", rays, 1, w), 0);
  for (int32_t r = 1; r <= rays; ++r) {
    ASSERT_EQ(writeFieldSingle(fm.fields, x, r, static_cast<float>(r)), 0);
    ASSERT_EQ(writeFieldSingle(fm.fields, y, r, static_cast<float>(-r)), 0);
    ASSERT_EQ(writeFieldSingle(fm.fields, w, r, 0.5f), 0);
  }
  for (int32_t r = rays; r >= 1; --r) {
    float a = 0, b = 0, c = 0;
    ASSERT_EQ(readFieldSingle(fm.fields, x, r, a), 0);
    ASSERT_EQ(readFieldSingle(fm.fields, y, r, b), 0);
    ASSERT_EQ(readFieldSingle(fm.fields, w, r, c), 0);
    ASSERT_EQ(a, static_cast<float>(r));
    ASSERT_EQ(b, static_cast<float>(-r));
    ASSERT_EQ(c, 0.5f);
  }
  fm.fields.files().closeAll();
  const std::vector<uint8_t> bytes = fileByteValues(fm.dir.path("ykoord_.dat"));
  ASSERT_EQ(bytes.size(), static_cast<size_t>(rays) * 4 + 2);
  float last = 0;
  std::memcpy(&last, &bytes[static_cast<size_t>(rays - 1) * 4], 4);
  EXPECT_EQ(last, -static_cast<float>(rays));
}

TEST(DiskFull, DeviceThatIsAlwaysFull) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  FieldFiles fm;
  int16_t number = 0;
  // A field is created fresh, never into what its name stands for: a device stays untouched.
  EXPECT_EQ(createDataField(fm.fields, "/dev/full", "single", 5, 1, number), kFieldCannotCreate);
  EXPECT_EQ(createWholeDataField(fm.fields, "/dev/full", "single", 5, 1, number),
            kFieldCannotCreate);
  fm.fields.files().closeAll();
  // Opened as it is, the device takes writes and meets the full disk.
  const int16_t field = fm.fields.open("/dev/full", 4);
  EXPECT_EQ(writeFieldSingle(fm.fields, field, 1, 1.0f), kFieldDiskFull);
  EXPECT_EQ(writeFieldSingle(fm.fields, field, 1000, 1.0f), kFieldDiskFull);
}

// A file system of 64 KiB of its own, when the test may mount one.
class SmallFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!disk_.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  }
  void TearDown() override { fm_.fields.files().closeAll(); }
  FieldFiles fm_;
  test::SmallFileSystem disk_{fm_.dir.root(), "64k"};
};

TEST_F(SmallFileSystem, CreationThatDoesNotFitGivesCode3) {
  int16_t number = 0;
  EXPECT_EQ(createDataField(fm_.fields, "big.dat", "single", 20000, 1, number),
            kFieldCreateDiskFull);
  // The number stays taken by the half-written file until all files are closed.
  EXPECT_TRUE(fm_.fields.files().isOpen(number));
}

TEST_F(SmallFileSystem, WriteThatMeetsTheFullDiskGivesCode6) {
  int16_t number = 0;
  ASSERT_EQ(createDataField(fm_.fields, "f.dat", "single", 1000, 1, number), 0);
  // Writes inside the pre-filled content never meet a full disk.
  for (int32_t r = 1; r <= 1000; ++r) ASSERT_EQ(writeFieldSingle(fm_.fields, number, r, 1.0f), 0);
  int32_t record = 1001;
  int16_t code = 0;
  for (; record < 100000; ++record) {
    code = writeFieldSingle(fm_.fields, number, record, 2.0f);
    if (code != 0) break;
  }
  EXPECT_EQ(code, kFieldDiskFull);
  EXPECT_GT(record, 1001);
  // Everything written before the full disk is there.
  fm_.fields.files().closeAll();
  const std::vector<uint8_t> bytes = fileByteValues(fm_.dir.path("f.dat"));
  ASSERT_GE(bytes.size(), static_cast<size_t>(record - 1) * 4);
  float first = 0, last = 0;
  std::memcpy(&first, &bytes[0], 4);
  std::memcpy(&last, &bytes[static_cast<size_t>(record - 2) * 4], 4);
  EXPECT_EQ(first, 1.0f);
  EXPECT_EQ(last, 2.0f);
}

// Two fields written on past their ends, element by element: a few elements of the first,
// then the second until the disk is full or the writes end, column after column as the
// averaging writes a raster (a single column: in order). Where a column's writes leave gaps of
// whole blocks (holes), the later columns fill them. The cached access fails at the same element as
// one positioned transfer per element, and leaves the same files.
TEST_F(SmallFileSystem, WritesPastTheEndFailWhereOneTransferEachFails) {
  struct Order {
    int32_t columns;  // as many records apart as a column's neighbours
    int32_t rows;     // of each column, written one after the other
  };
  const Order orders[] = {
      {1, 100000},  // in order: the disk fills
      {300, 40},    // no holes: the columns after the first wait in the cache
      {1500, 12},   // holes between the first column's blocks, filled until the disk is full
  };
  struct Outcome {
    int32_t failingWrite = 0;  // the count of writes when none failed
    std::vector<uint8_t> first, second;
  };
  const auto valueOf = [](int32_t record) { return static_cast<float>(record) * 0.5f; };
  const std::string first = fm_.dir.path("first.dat"), second = fm_.dir.path("second.dat");
  const auto outcomeAndRemove = [&](int32_t failingWrite) {
    Outcome outcome{failingWrite, fileByteValues(first), fileByteValues(second)};
    EXPECT_EQ(::unlink(first.c_str()), 0);
    EXPECT_EQ(::unlink(second.c_str()), 0);
    return outcome;
  };

  for (const Order& order : orders) {
    SCOPED_TRACE(::testing::Message() << order.columns << " x " << order.rows);
    const int32_t writes = order.columns * order.rows;
    const auto recordOf = [&](int32_t write) {
      return 11 + write / order.rows + (write % order.rows) * order.columns;
    };

    DataFields& fields = fm_.fields;
    int16_t a = 0, b = 0;
    ASSERT_EQ(createDataField(fields, first, "single", 10, 1, a), 0);
    ASSERT_EQ(createDataField(fields, second, "single", 10, 1, b), 0);
    for (int32_t r = 11; r <= 20; ++r) ASSERT_EQ(writeFieldSingle(fields, a, r, valueOf(r)), 0);
    int32_t write = 0;
    for (; write < writes; ++write) {
      const int32_t record = recordOf(write);
      const int16_t code = writeFieldSingle(fields, b, record, valueOf(record));
      if (code == 0) continue;
      EXPECT_EQ(code, kFieldDiskFull);
      break;
    }
    fm_.fields.files().closeAll();
    const Outcome cached = outcomeAndRemove(write);

    {
      ReferenceField referenceA(first, 4, 10), referenceB(second, 4, 10);
      for (int32_t r = 11; r <= 20; ++r) {
        const float value = valueOf(r);
        ASSERT_TRUE(referenceA.written(r, &value));
      }
      for (write = 0; write < writes; ++write) {
        const int32_t record = recordOf(write);
        const float value = valueOf(record);
        if (!referenceB.written(record, &value)) break;
      }
    }
    const Outcome reference = outcomeAndRemove(write);

    EXPECT_EQ(cached.failingWrite, reference.failingWrite);
    EXPECT_TRUE(cached.first == reference.first);
    EXPECT_TRUE(cached.second == reference.second);
  }
}

// A write-protected disk: its fields can be read; writes and creations are refused.
TEST_F(SmallFileSystem, WriteProtectedDiskIsReadOnly) {
  int16_t number = 0;
  ASSERT_EQ(createDataField(fm_.fields, "f.dat", "single", 3, 1, number), 0);
  ASSERT_EQ(writeFieldSingle(fm_.fields, number, 2, 2.5f), 0);
  fm_.fields.files().closeAll();
  ASSERT_TRUE(disk_.makeReadOnly());

  const int16_t field = fm_.fields.open("f.dat", 4);
  float v = 0;
  EXPECT_EQ(readFieldSingle(fm_.fields, field, 2, v), 0);
  EXPECT_EQ(v, 2.5f);
  EXPECT_EQ(readFieldSingle(fm_.fields, field, 9, v), 0);  // behind the end
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(writeFieldSingle(fm_.fields, field, 1, 1.0f), kFieldOtherError);
  EXPECT_EQ(writeFieldSingle(fm_.fields, field, 9, 1.0f), kFieldOtherError);
  EXPECT_EQ(createDataField(fm_.fields, "f.dat", "single", 3, 1, number), kFieldCannotCreate);
  EXPECT_EQ(createDataField(fm_.fields, "g.dat", "single", 3, 1, number), kFieldCannotCreate);
  fm_.fields.files().closeAll();
  EXPECT_EQ(fileByteValues(fm_.dir.path("f.dat")),
            std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0x20, 0x40, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SmallFileSystem, WriteIntoAHoleOfAFullDiskGivesCode6) {
  const int16_t sparse = fm_.fields.open("sparse.dat", 4);
  ASSERT_EQ(writeFieldSingle(fm_.fields, sparse, 12000, 1.0f),
            0);  // leaves a hole before it
  {
    std::ofstream fill(fm_.dir.path("fill.dat"), std::ios::binary);
    const std::string block(4096, 'x');
    for (int k = 0; k < 64 && fill; ++k) fill << block << std::flush;
  }
  EXPECT_EQ(writeFieldSingle(fm_.fields, sparse, 1, 2.0f), kFieldDiskFull);
  float v = -1;
  EXPECT_EQ(readFieldSingle(fm_.fields, sparse, 1, v), 0);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(readFieldSingle(fm_.fields, sparse, 12000, v), 0);
  EXPECT_EQ(v, 1.0f);
}

}  // namespace
}  // namespace pk
