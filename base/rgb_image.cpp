// Pictures as 8-bit RGB and their PNG files.
#include "base/rgb_image.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pk {
namespace {

void setError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// Where the picture goes: the file a name stands for, through symbolic links.
std::string targetFile(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// A new hidden file (the file selector leaves it out) beside target, open for writing;
// nullptr with errno set when none can be made.
FILE* createBeside(const std::string& target, std::string& name) {
  const std::string directory = target.substr(0, target.find_last_of('/') + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = directory + ".polariskop-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) +
           ".png";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      FILE* file = ::fdopen(fd, "wb");
      if (file == nullptr) {
        ::close(fd);
        ::unlink(name.c_str());
      }
      return file;
    }
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
}  // namespace

uint8_t channel8(uint8_t v6) {
  const unsigned v = v6 & 63u;
  return static_cast<uint8_t>((v * 255u * 2u + 63u) / (63u * 2u));
}
RgbImage scaleImage(const RgbImage& image, int factor) {
  if (factor <= 1) return image;
  RgbImage scaled;
  scaled.width = image.width * factor;
  scaled.height = image.height * factor;
  scaled.rgb.resize(static_cast<size_t>(scaled.width) * scaled.height * 3);
  for (int y = 0; y < scaled.height; ++y) {
    const uint8_t* source = &image.rgb[static_cast<size_t>(y / factor) * image.width * 3];
    uint8_t* target = &scaled.rgb[static_cast<size_t>(y) * scaled.width * 3];
    for (int x = 0; x < scaled.width; ++x) {
      std::memcpy(target + x * 3, source + (x / factor) * 3, 3);
    }
  }
  return scaled;
}
namespace {

// The rows of a picture as libpng takes them.
struct PngRows {
  int width = 0, height = 0;
  int bitDepth = 8;
  int colourType = PNG_COLOR_TYPE_RGB;
  std::vector<png_bytep> rows;
};

// Encodes the rows into file and closes it; false with the reason on failure.
bool encodePng(FILE* file, PngRows& image, const std::string& path, std::string* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(file);
    setError(error, "out of memory");
    return false;
  }
  // libpng reports its errors by longjmp; no C++ object is created between here and there.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    setError(error, path + ": PNG encoding failed");
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, image.rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) {
    setError(error, path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// Writes the rows to path, whole or not at all.
bool writeRows(const std::string& path, PngRows& image, std::string* error) {
  // A device or a pipe takes the bytes as they come; a file is written under a temporary
  // name and renamed when complete, so a failed write leaves no file, or the old one.
  struct stat st {};
  const bool inPlace = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  const std::string target = inPlace ? path : targetFile(path);
  std::string temporary;
  FILE* file = inPlace ? std::fopen(path.c_str(), "wb") : createBeside(target, temporary);
  if (file == nullptr) {
    setError(error, path + ": " + std::strerror(errno));
    return false;
  }
  if (!encodePng(file, image, path, error)) {
    if (!inPlace) ::unlink(temporary.c_str());
    return false;
  }
  if (!inPlace && std::rename(temporary.c_str(), target.c_str()) != 0) {
    setError(error, path + ": " + std::strerror(errno));
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool writePng(const std::string& path, const RgbImage& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3) {
    setError(error, "empty or malformed picture");
    return false;
  }
  PngRows rows{image.width, image.height, 8, PNG_COLOR_TYPE_RGB, {}};
  for (int y = 0; y < image.height; ++y) {
    rows.rows.push_back(
        const_cast<png_bytep>(&image.rgb[static_cast<size_t>(y) * image.width * 3]));
  }
  return writeRows(path, rows, error);
}

bool writeGreyPng16(const std::string& path, int width, int height,
                    const std::vector<uint16_t>& grey, std::string* error) {
  if (width <= 0 || height <= 0 || grey.size() != static_cast<size_t>(width) * height) {
    setError(error, "empty or malformed picture");
    return false;
  }
  // PNG keeps 16-bit samples most significant byte first.
  std::vector<png_byte> bytes;
  bytes.reserve(grey.size() * 2);
  for (const uint16_t v : grey) {
    bytes.push_back(static_cast<png_byte>(v >> 8));
    bytes.push_back(static_cast<png_byte>(v & 0xff));
  }
  PngRows rows{width, height, 16, PNG_COLOR_TYPE_GRAY, {}};
  for (int y = 0; y < height; ++y) rows.rows.push_back(&bytes[static_cast<size_t>(y) * width * 2]);
  return writeRows(path, rows, error);
}

}  // namespace pk
