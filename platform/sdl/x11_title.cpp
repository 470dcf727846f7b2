/*
 * Writes a window title straight into two X11 properties, one as UTF-8 and one as Latin-1 with a
 * single byte per decoded character. SDL supplies the display and window handles, and a window
 * outside X11 is left untouched.
 */
#include "platform/sdl/x11_title.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "base/cp437.h"

namespace pk {
namespace {

char latin1Of(char32_t ch) {
  // Latin-1 bytes equal the first 256 code points: U+00E4 becomes 0xE4.
  if (ch <= 0xFF) return static_cast<char>(ch);
  switch (ch) {
    case U'\u2010':  // hyphens and dashes
    case U'\u2011':
    case U'\u2012':
    case U'\u2013':
    case U'\u2014':
    case U'\u2015':
    case U'\u2212':  // minus
      return '-';
    default:
      return '?';
  }
}

}  // namespace

std::string latin1Title(std::string_view utf8) {
  std::string latin1;
  for (size_t pos = 0; pos < utf8.size();) latin1 += latin1Of(decodeUtf8(utf8, pos));
  return latin1;
}

bool setX11Title(SDL_Window* window, const std::string& utf8Title) {
  SDL_SysWMinfo info;
  // SDL reads this version to know the struct's layout, so it must be set before the query.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  Display* display = info.info.x11.display;
  const auto set = [&](Atom property, Atom type, const std::string& text) {
    XChangeProperty(display, info.info.x11.window, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
  };
  set(XInternAtom(display, "_NET_WM_NAME", False), XInternAtom(display, "UTF8_STRING", False),
      utf8Title);
  set(XA_WM_NAME, XA_STRING, latin1Title(utf8Title));
  // Xlib buffers requests; without the flush the new title could wait for later X traffic.
  XFlush(display);
  return true;
}

}  // namespace pk
