#pragma once
// The PrintScreen key, the same on every back end: the active screen as the next free
// bild001.png, bild002.png, ... in the start directory, confirmed with a short tone and,
// for two seconds, the file's name in the window title. The program never sees the key;
// a picture that cannot be written is answered with the bell.
#include <string>

#include "platform/backend.h"

namespace pk {

inline constexpr double kPictureToneHertz = 1200;
inline constexpr double kPictureToneSeconds = 0.06;
inline constexpr double kPictureTitleSeconds = 2.0;

// Writes the picture; the file name written ("bild004.png"), or empty when none could be.
std::string saveScreenPicture(const Display& display, const std::string& directory);

// The window's title: the program's own, or for a while the note of a saved picture.
class WindowTitle {
 public:
  void set(std::string title) { title_ = std::move(title); }
  void notePicture(const std::string& fileName, double now);
  std::string at(double now) const;
  // When the title next changes by itself (a picture's note ends); 0 when it does not.
  double changesAt() const { return noteUntil_; }

 private:
  std::string title_ = "polariskop";
  std::string note_;
  double noteUntil_ = 0;
};

}  // namespace pk
