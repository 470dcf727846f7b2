#include "core/png_file.h"

#include <cerrno>
#include <cstring>

#include "core/file_writing.h"

namespace pk {

bool writePng(const std::string& path, const RgbImage& image, std::string* error) {
  const auto failed = [&](const std::string& why) {
    if (error != nullptr) *error = path + ": " + why;
    return false;
  };
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3) {
    return failed("empty or malformed picture");
  }
  FileReplacement file(path, NameOwner::User);
  if (!file.ready()) return failed(file.failure());
  errno = 0;
  if (!encodePng(file.stream(), image)) {
    return failed(errno != 0 ? std::strerror(errno) : "PNG encoding failed");
  }
  if (!file.commit()) return failed(file.failure());
  return true;
}

}  // namespace pk
