// PrintScreen on the headless machine, as the window has it: the picture goes to the start
// directory wherever the file selector has gone, with a tone and the title naming the file
// for two seconds; the program never sees the key.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <vector>

#include "app/key_script.h"
#include "platform/screen_picture.h"
#include "platform/screen_render.h"
#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> pngPixels(const fs::path& file) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, file.c_str()) == 0) return {};
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  return rgb;
}

std::vector<uint8_t> picture(const ScreenSnapshot& snapshot) {
  Display display;
  display.mode = snapshot.mode;
  display.text = &snapshot.text;
  display.graphics = &snapshot.graphics;
  return renderDisplay(display, true).rgb;
}

TEST(PrintScreen, SavesInTheStartDirectoryWithAToneAndTheNameInTheTitle) {
  test::ScratchDirectory scratch{"print-screen"};
  const fs::path start = scratch.path();
  fs::create_directories(start / "unter");
  const auto session = runScript(
      "alt+d\ntype l\nexpect F2: Extension\n"
      "key down\nkey enter\nexpect unter\n"  // the selector now lists unter/
      "screen before\nkey printscreen\nscreen saved\n"
      "wait 1.9\nscreen still\nwait 0.2\nscreen after\n"
      "key printscreen\nkey esc\nalt\nalt\nexpect-exit\n",
      ReplayOptions{start.string(), ""});
  ASSERT_EQ(session->result.status, 0) << session->result.message;

  EXPECT_FALSE(fs::exists(start / "unter" / "bild001.png"));
  ASSERT_TRUE(fs::exists(start / "bild001.png"));
  EXPECT_TRUE(fs::exists(start / "bild002.png"));
  EXPECT_FALSE(fs::exists(start / "bild003.png"));
  EXPECT_EQ(pngPixels(start / "bild001.png"), picture(session->snapshots["saved"]));

  // The program did not see the key: no bell for an unknown key, the selector unchanged.
  EXPECT_TRUE(session->backend.bells().empty());
  EXPECT_EQ(picture(session->snapshots["saved"]), picture(session->snapshots["before"]));
  ASSERT_EQ(session->backend.tones().size(), 2u);
  EXPECT_EQ(session->backend.tones()[0].hertz, kPictureToneHertz);
  EXPECT_EQ(session->backend.tones()[0].seconds, kPictureToneSeconds);

  EXPECT_EQ(session->snapshots["before"].title, "polariskop");
  EXPECT_EQ(session->snapshots["saved"].title, "polariskop: bild001.png gespeichert");
  EXPECT_EQ(session->snapshots["still"].title, "polariskop: bild001.png gespeichert");
  EXPECT_EQ(session->snapshots["after"].title, "polariskop");
}

}  // namespace
}  // namespace pk
