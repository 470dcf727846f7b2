/*
 * Saves the screen under the lowest free picture number and times the title note that announces
 * it.
 */
#include "platform/screen_picture.h"

#include <cstdio>
#include <filesystem>

#include "core/png_file.h"
#include "platform/screen_render.h"

namespace pk {
namespace {

constexpr int kMaxPictures = 999;

}  // namespace

std::string saveScreenPicture(const Display& display, const std::string& directory) {
  for (int number = 1; number <= kMaxPictures; ++number) {
    char name[16];
    std::snprintf(name, sizeof name, "bild%03d.png", number);
    const std::filesystem::path path = std::filesystem::path(directory) / name;
    std::error_code error;
    // A name that cannot be checked counts as taken; with 001 and 003 present, 002 is next.
    if (std::filesystem::exists(path, error) || error) continue;
    // A failed write ends the search; no further number is tried.
    return writePng(path.string(), renderDisplay(display, true)) ? name : "";
  }
  return "";
}

void WindowTitle::notePicture(const std::string& fileName, double now) {
  note_ = "polariskop: " + fileName + " gespeichert";
  noteUntil_ = now + kPictureTitleSeconds;
}

std::string WindowTitle::at(double now) const {
  // A picture noted at 5.0 gives way to the title at exactly 7.0.
  return now < noteUntil_ ? note_ : title_;
}

}  // namespace pk
