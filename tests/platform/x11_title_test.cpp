// The title's Latin-1 form for the legacy WM_NAME property.
#include "platform/sdl/x11_title.h"

#include <gtest/gtest.h>

#include <string>

namespace pk {
namespace {

// Substitution goes by character, not by byte: the euro sign (three UTF-8 bytes) and the emoji
// (four) each give a single '?'. Both dashes become '-', while ä, U+00E4, becomes the one byte E4.
TEST(X11Title, Latin1KeepsWhatItHasAndStandsInForTheRest) {
  const struct {
    std::string utf8, latin1;
  } cases[] = {
      {"polariskop", "polariskop"},
      {"polariskop: geänderte Optikdaten gesichert in /tmp/rett0001.opt",
       "polariskop: ge\xE4nderte Optikdaten gesichert in /tmp/rett0001.opt"},
      {"polariskop — Maße ±0,5 µm",
       "polariskop - Ma\xDF"
       "e \xB1"
       "0,5 \xB5m"},
      {"Preis 5 € – netto 😀", "Preis 5 ? - netto ?"},
  };
  for (const auto& c : cases) EXPECT_EQ(latin1Title(c.utf8), c.latin1) << c.utf8;
}

}  // namespace
}  // namespace pk
