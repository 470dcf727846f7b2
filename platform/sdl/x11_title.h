#pragma once
// The window title's properties on X11, both set here instead of by SDL: SDL converts the
// title to the locale's text first and sets nothing when that fails (a title with "ä" in the
// C locale, where it also loses the converted text), and otherwise types UTF-8 bytes as
// Latin-1 in WM_NAME, which tools that read only WM_NAME show as "geÃ¤nderte".
#include <SDL.h>

#include <string>
#include <string_view>

namespace pk {

// The title in Latin-1: characters beyond it as the nearest ASCII ("—" as "-") or "?".
std::string latin1Title(std::string_view utf8);

// Sets _NET_WM_NAME to the UTF-8 title and WM_NAME to its Latin-1 form. False, with nothing
// done, for a window that is not on X11.
bool setX11Title(SDL_Window* window, const std::string& utf8Title);

}  // namespace pk
