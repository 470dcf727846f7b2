// polariskop-cli glyphs: the character test pattern as a PNG file.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/graphics_screen.h"
#include "platform/screen_render.h"
#include "platform/text_screen.h"

namespace pk {
namespace {

// The command goes through the shell, which splits the arguments into words and discards the error
// messages. The result is the exit status, or -1 when the command did not end normally.
int runCli(const std::string& arguments) {
  const std::string command = std::string(POLARISKOP_CLI) + " glyphs " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns three bytes for each pixel, or an empty vector if the file cannot be read. The sizes are
// set once the header has been read.
std::vector<uint8_t> readRgb(const std::string& path, int& width, int& height) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return {};
  // The format has to be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
  png.format = PNG_FORMAT_RGB;
  width = static_cast<int>(png.width);
  height = static_cast<int>(png.height);
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  return rgb;
}

TEST(CliGlyphs, WritesThePatternOfEitherScreen) {
  TextScreen text;
  GraphicsScreen graphics;
  drawTestPattern(text);
  drawTestPattern(graphics);
  Display display;
  display.text = &text;
  display.graphics = &graphics;
  const std::string path = testing::TempDir() + "/cli_glyphs.png";
  for (const bool onGraphics : {false, true}) {
    // A picture left from the first pass must not stand in for one that the second failed to
    // write.
    std::filesystem::remove(path);
    ASSERT_EQ(runCli("--png " + path + (onGraphics ? " --graphics" : "")), 0);
    display.mode = onGraphics ? DisplayMode::Graphics : DisplayMode::Text;
    int width = 0, height = 0;
    const std::vector<uint8_t> rgb = readRgb(path, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_TRUE(rgb == renderDisplay(display, false).rgb) << (onGraphics ? "graphics" : "text");
  }
  std::filesystem::remove(path);
}

TEST(CliGlyphs, RefusesBadArguments) {
  EXPECT_EQ(runCli(""), 2);
  EXPECT_EQ(runCli("--png"), 2);
  EXPECT_EQ(runCli("--graphics"), 2);
  EXPECT_EQ(runCli("--png a.png --colour"), 2);
  // These arguments are well formed, but the file cannot be created: status 1 instead of 2.
  EXPECT_EQ(runCli("--png /nonexistent-dir/a.png"), 1);
}

}  // namespace
}  // namespace pk
