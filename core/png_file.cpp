/*
 * Checks a picture's dimensions against its buffer, encodes it into a replacement file and commits
 * that file only after the encoder has succeeded. The two public writers supply a size check and
 * an encoder, and one template fixes the order of steps and puts the path in front of any failure
 * message.
 */
#include "core/png_file.h"

#include <cerrno>
#include <cstring>

#include "core/file_writing.h"

namespace pk {

namespace {

// The picture encoded into the file the user named, whole.
template <typename Picture, typename Encode>
bool writeWhole(const std::string& path, const Picture& image, bool wellFormed, Encode encode,
                std::string* error) {
  const auto failed = [&](const std::string& why) {
    if (error != nullptr) *error = path + ": " + why;
    return false;
  };
  if (!wellFormed) return failed("empty or malformed picture");
  FileReplacement file(path, NameOwner::User);
  if (!file.ready()) return failed(file.failure());
  // Cleared right before encoding, because a nonzero errno afterwards is reported as the reason; a
  // value left by an earlier call would name the wrong one.
  errno = 0;
  if (!encode(file.stream(), image)) {
    return failed(errno != 0 ? std::strerror(errno) : "PNG encoding failed");
  }
  if (!file.commit()) return failed(file.failure());
  return true;
}

}  // namespace

bool writePng(const std::string& path, const RgbImage& image, std::string* error) {
  const bool wellFormed = image.width > 0 && image.height > 0 &&
                          image.rgb.size() == static_cast<size_t>(image.width) * image.height * 3;
  return writeWhole(path, image, wellFormed, encodePng, error);
}

bool writeGreyPng16(const std::string& path, const GreyImage16& image, std::string* error) {
  const bool wellFormed = image.width > 0 && image.height > 0 &&
                          image.grey.size() == static_cast<size_t>(image.width) * image.height;
  return writeWhole(path, image, wellFormed, encodeGreyPng16, error);
}

}  // namespace pk
