// The data fields against a byte model: creations, openings, element reads and writes of
// every type (one and two indices, records in range, past the end, before the first),
// closings, on a few files that several numbers may have open at once. Every read gives the
// model's bytes (zeros past the end) and the model's result code; once the files are closed,
// every file on disk holds exactly the model's bytes (its length, and the bytes written since
// the last comparison; a name no number has opened since then is not looked at again). The
// write-back cache in between must not show.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/data_field.h"
#include "fuzz/fuzz_support.h"

namespace {

using pk::fuzz::require;

// Fewer files than numbers, so that two numbers often share a file.
constexpr int kPaths = 3;
constexpr int kNumbers = 6;
// The model keeps files up to this size; writes beyond it are left out.
constexpr uint64_t kLargestModelled = 2 << 20;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool more() const { return pos_ < size_; }
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t word() {
    return byte() | uint32_t{byte()} << 8 | uint32_t{byte()} << 16 | uint32_t{byte()} << 24;
  }
  // Mostly records inside small fields and at the edges of the cache's 64 KiB pages (for 2-,
  // 4- and 8-byte records), sometimes far out, before the first, anything at all.
  int32_t record() {
    const uint8_t how = byte();
    if (how < 128) return 1 + static_cast<int32_t>(word() % 1024);
    if (how < 180) {
      const int32_t perPage = 8192 << (byte() % 3);
      return perPage * (1 + byte() % 12) + static_cast<int32_t>(byte() % 17) - 8;
    }
    if (how < 220) return 1 + static_cast<int32_t>(word() % 300000);
    if (how < 235) return -static_cast<int32_t>(byte() % 3);
    return static_cast<int32_t>(word());
  }
  // Mostly small fields, sometimes larger than the cache's four pages (up to six of them with
  // four rows of 8-byte records; larger fields only cost their zeros).
  int32_t extent() {
    if (byte() < 200) return 1 + byte() % 200;
    return 1 + static_cast<int32_t>((byte() | uint32_t{byte()} << 8) % 12288);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

struct Opened {
  int file = -1;  // the model's file, which a new field of the same name no longer is
  uint32_t recordLength = 0;
};

class Model {
 public:
  // Every input starts on fresh files.
  void restart(const std::string& dir) {
    dir_ = dir;
    for (int path = 0; path < kPaths; ++path) ::unlink(pathOf(path).c_str());
    fields_.emplace(dir);
  }

  // Once the files are compared, everything the input took goes again, but for the model's
  // buffers, which stay so that their memory is not fetched anew for each input. What an
  // input leaves allocated is then a leak of the code under test, which libFuzzer looks for.
  void finish() {
    fields_.reset();
    for (auto& [file, bytes] : files_) spare_.push_back(std::move(bytes));
    files_.clear();
    onDisk_.clear();
    opened_.clear();
    changed_.clear();
    touched_.clear();
  }

  void step(Input& in) {
    switch (in.byte() % 8) {
      case 0:
        create(in);
        break;
      case 1:
        open(in);
        break;
      case 2:
      case 3:
        transfer(in, true);
        break;
      case 4:
      case 5:
        transfer(in, false);
        break;
      case 6:
        close(in.byte() % kNumbers + 1);
        break;
      default:
        closeAllAndCompare();
    }
  }

  void closeAllAndCompare() {
    fields_->files().closeAll();
    opened_.clear();
    for (const auto& [path, file] : onDisk_) {
      if (touched_.count(path) > 0) compare(path, file);
    }
    touched_.clear();
    changed_.clear();
  }

 private:
  std::string pathOf(int path) const { return dir_ + "/feld" + std::to_string(path) + ".dat"; }

  void create(Input& in) {
    static const char* const kTypes[] = {"integer", "long", "single", "double", "%", "!", "x"};
    static const int kSizes[] = {2, 4, 4, 8, 2, 4, 0};
    const int type = in.byte() % 7;
    const int path = in.byte() % kPaths;
    const int32_t d1 = in.extent();
    const int32_t d2 = 1 + in.byte() % 4;
    if (fields_->files().lowestFreeNumber() > kNumbers) return;
    int16_t number = 0;
    touched_.insert(path);  // a refused creation must leave the file as it was
    const int16_t code = pk::createDataField(*fields_, pathOf(path), kTypes[type], d1, d2, number);
    if (kSizes[type] == 0) {
      require(code == pk::kFieldBadType, "an unknown type is refused");
      return;
    }
    require(code == pk::kFieldOk, "a field is created");
    // A new file takes the name; numbers open on the old one keep it.
    const int file = onDisk_[path] = newFile();
    files_[file].assign(static_cast<size_t>(kSizes[type]) * d1 * d2 + 2, 0);
    changed(file, 0, files_[file].size());
    opened_[number] = Opened{file, static_cast<uint32_t>(kSizes[type])};
  }

  void open(Input& in) {
    static const int kLengths[] = {2, 4, 8, 3};
    const int path = in.byte() % kPaths;
    const int length = kLengths[in.byte() % 4];
    const int16_t number = fields_->files().lowestFreeNumber();
    if (number == 0 || number > kNumbers) return;
    fields_->open(pathOf(path), length);
    touched_.insert(path);
    // A missing file is created empty.
    if (onDisk_.count(path) == 0) onDisk_[path] = newFile();
    const int file = onDisk_[path];
    opened_[number] = Opened{file, static_cast<uint32_t>(length)};
  }

  // The code the model expects, and the offset when the transfer goes through.
  int16_t expected(int16_t number, int32_t record, uint32_t width, uint64_t& offset) const {
    // The order of the checks decides which code wins when several things are wrong: record 0 of a
    // closed number must give kFieldNotOpen.
    const auto it = opened_.find(number);
    if (it == opened_.end()) return pk::kFieldNotOpen;
    if (width > it->second.recordLength) return pk::kFieldWrongElementType;
    if (record < 1) return pk::kFieldOtherError;
    // Computed in 64 bits so that the limit below can be tested. With 8-byte records, record
    // 536870912 starts at 4294967288 and passes, while the next starts at 4294967296 and is
    // refused.
    offset = static_cast<uint64_t>(record - 1) * it->second.recordLength;
    if (offset > UINT32_MAX) return pk::kFieldOtherError;
    return pk::kFieldOk;
  }

  void transfer(Input& in, bool writing) {
    static const uint32_t kWidths[] = {2, 4, 4, 8};
    const int kind = in.byte() % 4;  // integer, long, single, double
    const uint32_t width = kWidths[kind];
    const int16_t number = static_cast<int16_t>(in.byte() % (kNumbers + 1));
    const bool twoIndices = in.byte() % 4 == 0;
    int32_t record = 0;
    int32_t n = 0, i = 0, j = 0;
    bool recordFits = true;
    if (twoIndices) {
      n = static_cast<int32_t>(in.byte()) - 20;
      i = in.record();
      j = static_cast<int32_t>(in.byte()) - 2;
      const int64_t r = int64_t{n} * j + i;
      recordFits = r >= INT32_MIN && r <= INT32_MAX;
      record = static_cast<int32_t>(recordFits ? r : 0);
    } else {
      record = in.record();
    }
    uint64_t offset = 0;
    const int16_t code =
        recordFits ? expected(number, record, width, offset) : pk::kFieldOtherError;
    uint8_t value[8] = {};
    for (uint32_t b = 0; b < width; ++b) value[b] = in.byte();
    if (writing && code == pk::kFieldOk && offset + width > kLargestModelled) return;
    int16_t got = 0;
    uint8_t read[8] = {};
    if (twoIndices) {
      got = writing ? write2D(kind, number, n, i, j, value) : read2D(kind, number, n, i, j, read);
    } else {
      got = writing ? write1D(kind, number, record, value) : read1D(kind, number, record, read);
    }
    require(got == code, "the transfer gives the model's result code");
    if (code != pk::kFieldOk) return;
    const int file = opened_.at(number).file;
    std::vector<uint8_t>& bytes = files_[file];
    if (writing) {
      // The zeros before a write past the end are new too.
      changed(file, std::min<uint64_t>(offset, bytes.size()), offset + width);
      if (bytes.size() < offset + width) bytes.resize(offset + width, 0);
      std::memcpy(bytes.data() + offset, value, width);
    } else {
      uint8_t want[8] = {};
      for (uint32_t b = 0; b < width; ++b) {
        want[b] = offset + b < bytes.size() ? bytes[offset + b] : 0;
      }
      require(std::memcmp(want, read, width) == 0, "a read gives the model's bytes");
    }
  }

  // A file of the model, empty, in a buffer of an earlier input where there is one.
  int newFile() {
    const int file = nextFile_++;
    std::vector<uint8_t>& bytes = files_[file];
    if (!spare_.empty()) {
      bytes = std::move(spare_.back());
      spare_.pop_back();
    }
    bytes.clear();
    return file;
  }

  // Bytes from .. to - 1 of the file may differ from what the last comparison saw.
  void changed(int file, uint64_t from, uint64_t to) {
    const auto [it, fresh] = changed_.try_emplace(file, from, to);
    if (fresh) return;
    it->second.first = std::min(it->second.first, from);
    it->second.second = std::max(it->second.second, to);
  }

  // The file a name leads to: its length, and the bytes changed since the last comparison.
  // (Each look at the disk is a system call or more: they are what an input costs.)
  void compare(int path, int file) {
    const std::vector<uint8_t>& bytes = files_.at(file);
    const auto dirty = changed_.find(file);
    struct stat status {};
    if (dirty == changed_.end()) {
      require(::stat(pathOf(path).c_str(), &status) == 0 &&
                  static_cast<uint64_t>(status.st_size) == bytes.size(),
              "a closed file has the model's length");
      return;
    }
    const int fd = ::open(pathOf(path).c_str(), O_RDONLY | O_CLOEXEC);
    require(fd >= 0 && ::fstat(fd, &status) == 0 &&
                static_cast<uint64_t>(status.st_size) == bytes.size(),
            "a closed file has the model's length");
    const uint64_t to = std::min<uint64_t>(dirty->second.second, bytes.size());
    const uint64_t from = std::min(dirty->second.first, to);
    diskBytes_.resize(to - from);
    const ssize_t got = ::pread(fd, diskBytes_.data(), diskBytes_.size(), static_cast<off_t>(from));
    require(got == static_cast<ssize_t>(diskBytes_.size()) &&
                std::memcmp(diskBytes_.data(), bytes.data() + from, diskBytes_.size()) == 0,
            "a closed file holds the model's bytes");
    ::close(fd);
  }

  // Copying avoids alignment and aliasing trouble when raw bytes become a number.
  template <typename T>
  static T as(const uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
  template <typename T>
  static void put(T value, uint8_t* bytes) {
    std::memcpy(bytes, &value, sizeof value);
  }

  // The data fields hold their elements least significant byte first, as this machine does.
  int16_t write1D(int kind, int16_t f, int32_t r, const uint8_t* v) {
    switch (kind) {
      case 0:
        return pk::writeFieldInteger(*fields_, f, r, as<int16_t>(v));
      case 1:
        return pk::writeFieldLong(*fields_, f, r, as<int32_t>(v));
      case 2:
        return pk::writeFieldSingle(*fields_, f, r, as<float>(v));
      default:
        return pk::writeFieldDouble(*fields_, f, r, as<double>(v));
    }
  }
  int16_t read1D(int kind, int16_t f, int32_t r, uint8_t* out) {
    int16_t code = 0;
    switch (kind) {
      case 0: {
        int16_t v = 0;
        code = pk::readFieldInteger(*fields_, f, r, v);
        put(v, out);
        break;
      }
      case 1: {
        int32_t v = 0;
        code = pk::readFieldLong(*fields_, f, r, v);
        put(v, out);
        break;
      }
      case 2: {
        float v = 0;
        code = pk::readFieldSingle(*fields_, f, r, v);
        put(v, out);
        break;
      }
      default: {
        double v = 0;
        code = pk::readFieldDouble(*fields_, f, r, v);
        put(v, out);
      }
    }
    return code;
  }
  int16_t write2D(int kind, int16_t f, int32_t n, int32_t i, int32_t j, const uint8_t* v) {
    switch (kind) {
      case 0:
        return pk::writeFieldInteger2D(*fields_, f, n, i, j, as<int16_t>(v));
      case 1:
        return pk::writeFieldLong2D(*fields_, f, n, i, j, as<int32_t>(v));
      case 2:
        return pk::writeFieldSingle2D(*fields_, f, n, i, j, as<float>(v));
      default:
        return pk::writeFieldDouble2D(*fields_, f, n, i, j, as<double>(v));
    }
  }
  int16_t read2D(int kind, int16_t f, int32_t n, int32_t i, int32_t j, uint8_t* out) {
    int16_t code = 0;
    switch (kind) {
      case 0: {
        int16_t v = 0;
        code = pk::readFieldInteger2D(*fields_, f, n, i, j, v);
        put(v, out);
        break;
      }
      case 1: {
        int32_t v = 0;
        code = pk::readFieldLong2D(*fields_, f, n, i, j, v);
        put(v, out);
        break;
      }
      case 2: {
        float v = 0;
        code = pk::readFieldSingle2D(*fields_, f, n, i, j, v);
        put(v, out);
        break;
      }
      default: {
        double v = 0;
        code = pk::readFieldDouble2D(*fields_, f, n, i, j, v);
        put(v, out);
      }
    }
    return code;
  }

  void close(int16_t number) {
    fields_->files().close(number);
    opened_.erase(number);
  }

  std::string dir_;
  std::optional<pk::DataFields> fields_;
  std::map<int, std::vector<uint8_t>> files_;  // every file the model knows
  std::map<int, int> onDisk_;                  // the file each path names
  int nextFile_ = 0;
  std::map<int16_t, Opened> opened_;
  std::map<int, std::pair<uint64_t, uint64_t>> changed_;  // of each file
  std::set<int> touched_;  // the paths opened or created since the last comparison
  std::vector<std::vector<uint8_t>> spare_;  // buffers of an earlier input's files
  std::string diskBytes_;                    // what a comparison reads
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Model model;
  static const std::string dir = pk::fuzz::freshScratchDirectory();
  model.restart(dir);
  Input in(data, size);
  for (int steps = 0; in.more() && steps < 400; ++steps) model.step(in);
  model.closeAllAndCompare();
  model.finish();
  return 0;
}
