// Pictures as 8-bit RGB and their PNG encoding.
#include "base/rgb_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace pk {

// The two top bits are dropped, so 64 gives 0. Doubling both sides of the division lets half the
// divisor be added as a whole number: 32 gives (16320 + 63) / 126 = 130, where 8160 / 63 cut off
// would give 129.
uint8_t channel8(uint8_t v6) {
  const unsigned v = v6 & 63u;
  return static_cast<uint8_t>((v * 255u * 2u + 63u) / (63u * 2u));
}
RgbImage scaleImage(const RgbImage& image, int factor) {
  // Zero and negative factors give a plain copy too, which keeps the divisions by factor below
  // from dividing by zero.
  if (factor <= 1) return image;
  RgbImage scaled;
  scaled.width = image.width * factor;
  scaled.height = image.height * factor;
  scaled.rgb.resize(static_cast<size_t>(scaled.width) * scaled.height * 3);
  for (int y = 0; y < scaled.height; ++y) {
    const uint8_t* source = &image.rgb[static_cast<size_t>(y / factor) * image.width * 3];
    uint8_t* target = &scaled.rgb[static_cast<size_t>(y) * scaled.width * 3];
    for (int x = 0; x < scaled.width; ++x) {
      // Each source pixel is repeated: with factor 3, target columns 0 to 2 read source column 0
      // and columns 3 to 5 read column 1.
      std::memcpy(target + x * 3, source + (x / factor) * 3, 3);
    }
  }
  return scaled;
}
namespace {

// The rows of a picture as libpng takes them.
struct PngRows {
  int width, height;
  int bitDepth;
  int colourType;
  std::vector<png_bytep> rows;
};

// The row pointers must stay valid until this returns. The file stays open on every path; closing
// it is left to the caller.
bool encodeRows(std::FILE* file, const PngRows& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng reports its errors by longjmp; no C++ object is created between here and there.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, const_cast<png_bytepp>(image.rows.data()));
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  // Bytes may still sit in the stdio buffer, so a full disk can show up only at this flush.
  return std::fflush(file) == 0;
}

}  // namespace

bool encodePng(std::FILE* file, const RgbImage& image) {
  // The row pointers below are computed from width and height, so a buffer of another size would
  // send libpng outside it.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3) {
    return false;
  }
  PngRows rows{image.width, image.height, 8, PNG_COLOR_TYPE_RGB, {}};
  for (int y = 0; y < image.height; ++y) {
    rows.rows.push_back(
        const_cast<png_bytep>(&image.rgb[static_cast<size_t>(y) * image.width * 3]));
  }
  return encodeRows(file, rows);
}

bool encodeGreyPng16(std::FILE* file, const GreyImage16& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.grey.size() != static_cast<size_t>(image.width) * image.height) {
    return false;
  }
  // PNG keeps 16-bit samples most significant byte first.
  std::vector<png_byte> bytes;
  bytes.reserve(image.grey.size() * 2);
  for (const uint16_t v : image.grey) {
    bytes.push_back(static_cast<png_byte>(v >> 8));
    bytes.push_back(static_cast<png_byte>(v & 0xff));
  }
  PngRows rows{image.width, image.height, 16, PNG_COLOR_TYPE_GRAY, {}};
  // The pointers are taken only now that bytes has its final size; growth of the vector could move
  // its storage and leave them dangling.
  for (int y = 0; y < image.height; ++y) {
    rows.rows.push_back(&bytes[static_cast<size_t>(y) * image.width * 2]);
  }
  return encodeRows(file, rows);
}

}  // namespace pk
