// Run directories from anyone, full disks and Ctrl+C through polariskop-cli: nothing is written
// through a link planted in a data directory, a write that fails or is interrupted leaves no
// partial file and the old one as it was, and the readers of a whole run refuse per-ray fields
// shorter than the run.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/bundle_grid.h"
#include "tests/support/cli_process.h"
#include "tests/support/full_disk.h"

namespace pk {
namespace {

namespace fs = std::filesystem;
using test::fileBytes;
using test::runCli;
using Words = std::vector<std::string>;

// The fixed data set's run of 6 rings and 64 outer points, or of as many as given.
const BundleGrid kGrid = makeBundleGrid(5, 6, 64);

std::string computedRun(const std::string& directory, const std::string& rings = "6",
                        const std::string& outer = "64") {
  const test::CliOutcome run =
      runCli({"run", "--fixed", "--radius", "5", "--rings", rings, "--outer", outer, "--mirror",
              "9", "--dim", "e", "--out", directory});
  EXPECT_EQ(run.status, 0) << run.err;
  return directory;
}

// The entries of a directory (the full disk's filler left out), links as links, and the bytes
// of each file.
std::map<std::string, std::string> contents(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name == test::FullDisk::kFiller) continue;
    files[name] = fs::is_symlink(entry.symlink_status())
                      ? "link to " + fs::read_symlink(entry.path()).string()
                      : fileBytes(entry.path().string());
  }
  return files;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(HostileDirectory, APhaseImageWritesNothingThroughALinkedPhaseRaster) {
  test::ScratchDirectory dir;
  const std::string run = computedRun(dir.file("lauf"));
  fs::create_directory(dir.file("home"));
  const std::string victim = dir.file("home/authorized_keys");
  fs::create_symlink(victim, run + "/phraster.dat");
  for (const char* picture : {"phase-total", "phase-mod2pi"}) {
    SCOPED_TRACE(picture);
    const test::CliOutcome drawn =
        runCli({"image", picture, run, "--png", dir.file(std::string(picture) + ".png")});
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(run + "/phraster.dat")));
  }
  EXPECT_TRUE(fs::is_empty(dir.file("home")));
}

// Every field a run creates, as a link to a file that does not exist yet or to one that does:
// the run replaces the links and leaves their targets alone.
TEST(HostileDirectory, ARunReplacesLinkedFieldsInsteadOfFollowingThem) {
  const char* const fields[] = {"xkoord_.dat", "ykoord_.dat", "inull__.dat", "delta__.dat",
                                "paramet.dat", "raster.dat",  "phraster.dat"};
  for (const bool targetsExist : {false, true}) {
    SCOPED_TRACE(targetsExist ? "existing targets" : "dangling links");
    test::ScratchDirectory dir;
    fs::create_directory(dir.file("home"));
    fs::create_directory(dir.file("lauf"));
    for (const char* field : fields) {
      const std::string target = dir.file("home/") + field;
      if (targetsExist) std::ofstream(target) << "mine";
      fs::create_symlink(target, dir.file("lauf/") + field);
    }
    const std::map<std::string, std::string> home = contents(dir.file("home"));
    computedRun(dir.file("lauf"));
    EXPECT_EQ(contents(dir.file("home")), home);
    for (const char* field : fields) {
      const fs::file_status status = fs::symlink_status(dir.file("lauf/") + field);
      // The run deletes the earlier phase raster and builds none.
      EXPECT_EQ(status.type(), std::string(field) == "phraster.dat" ? fs::file_type::not_found
                                                                    : fs::file_type::regular)
          << field;
    }
  }
}

// A full disk while the phase raster is built: the same error, but no phraster.dat that a later
// image would trust; once there is room, the image is the one of an untouched copy.
TEST(FullDisk, APhaseImageThatFailsLeavesNoPhaseRasterBehind) {
  test::ScratchDirectory dir;
  const std::string copy = computedRun(dir.file("copy"));
  fs::create_directory(dir.file("disk"));
  test::FullDisk disk(dir.file("disk"));
  const std::string run = dir.file("disk/lauf");
  fs::copy(copy, run);
  const std::map<std::string, std::string> before = contents(run);
  disk.fill();
  const test::CliOutcome failed =
      runCli({"image", "phase-total", run, "--png", dir.file("failed.png")});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "polariskop-cli image: " + run +
                            "/phraster.dat: data field error 3 (Datenträger voll) at site 96\n");
  EXPECT_EQ(contents(run), before);
  disk.makeRoom();

  for (const std::string& directory : {run, copy}) {
    const test::CliOutcome drawn =
        runCli({"image", "phase-total", directory, "--png", directory + ".png"});
    EXPECT_EQ(drawn.status, 0) << drawn.err;
  }
  EXPECT_EQ(fileBytes(run + ".png"), fileBytes(copy + ".png"));
  EXPECT_EQ(fileBytes(run + "/phraster.dat"), fileBytes(copy + "/phraster.dat"));
}

TEST(FullDisk, AnExportThatFailsKeepsTheOldTableAndSaysWhy) {
  test::ScratchDirectory dir;
  const std::string run = computedRun(dir.file("lauf"));
  fs::create_directory(dir.file("disk"));
  test::FullDisk disk(dir.file("disk"));
  const std::string table = dir.file("disk/rays.csv");
  std::ofstream(table) << "the old table\n";
  disk.fill();
  const test::CliOutcome failed = runCli({"export", run, "--csv", table});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(has(failed.err, "polariskop-cli export: cannot write " + table + ": ")) << failed.err;
  EXPECT_TRUE(has(failed.err, "No space left on device") || has(failed.err, "File too large"))
      << failed.err;
  EXPECT_EQ(contents(dir.file("disk")),
            (std::map<std::string, std::string>{{"rays.csv", "the old table\n"}}));
}

TEST(ShortPerRayFields, TheReadersOfTheWholeRunRefuseThemAndTheStoredPicturesSaySo) {
  const int32_t rays = kGrid.totalRays;
  const std::string needed =
      ", the " + std::to_string(rays) + " rays of paramet.dat need " + std::to_string(4 * rays);
  for (const char* field : {"xkoord_.dat", "ykoord_.dat", "inull__.dat", "delta__.dat"}) {
    SCOPED_TRACE(field);
    test::ScratchDirectory dir;
    const std::string run = computedRun(dir.file("lauf"));
    fs::resize_file(run + "/" + field, 1000);
    const std::string damage =
        run + ": damaged data directory: " + field + " is 1000 bytes long" + needed;

    const test::CliOutcome exported = runCli({"export", run, "--csv", dir.file("rays.csv")});
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(exported.err, "polariskop-cli export: " + damage + "\n");
    EXPECT_FALSE(fs::exists(dir.file("rays.csv")));

    const test::CliOutcome cells =
        runCli({"image", "intensity", run, "--cells", "101", "--png", dir.file("cells.png")});
    EXPECT_EQ(cells.status, 1);
    EXPECT_EQ(cells.err, "polariskop-cli image: " + damage + "\n");
    EXPECT_FALSE(fs::exists(dir.file("cells.png")));

    // The stored raster draws as it is.
    const test::CliOutcome stored =
        runCli({"image", "intensity", run, "--png", dir.file("stored.png")});
    EXPECT_EQ(stored.status, 0);
    EXPECT_EQ(stored.err, "polariskop-cli image: " + damage +
                              "; the picture is drawn from the stored raster\n");
    EXPECT_TRUE(fs::exists(dir.file("stored.png")));
  }
}

// polariskop-cli with the words, sent SIGINT as soon as it creates a hidden file in directory:
// how it ended, and whether it was interrupted while the file was there.
struct Interrupted {
  bool sent = false;
  int status = 0;
};

Interrupted interruptWhenWriting(const Words& args, const std::string& directory) {
  const int watch = ::inotify_init1(IN_CLOEXEC);
  Interrupted outcome;
  if (watch < 0 || ::inotify_add_watch(watch, directory.c_str(), IN_CREATE) < 0) return outcome;
  std::vector<std::string> words = {POLARISKOP_CLI};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execv(POLARISKOP_CLI, argv.data());
    ::_exit(127);
  }
  alignas(inotify_event) char events[4096];
  pollfd ready{watch, POLLIN, 0};
  while (!outcome.sent && ::poll(&ready, 1, 30000) == 1) {
    const ssize_t got = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && event->name[0] == '.' && !outcome.sent) {
        outcome.sent = ::kill(child, SIGINT) == 0;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::waitpid(child, &outcome.status, 0);
  ::close(watch);
  return outcome;
}

TEST(Interrupt, CtrlCDuringAPictureOrATableLeavesTheOldFileAndNoOther) {
  test::ScratchDirectory dir;
  const std::string small = computedRun(dir.file("klein"));
  // A table of a quarter of a million rays takes a while to write.
  const std::string large = computedRun(dir.file("gross"), "300", "1024");
  struct Case {
    const char* file;
    Words words;
  };
  fs::create_directory(dir.file("out"));
  const Case cases[] = {
      {"bild.png",
       {"image", "intensity", small, "--scale", "16", "--png", dir.file("out/bild.png")}},
      {"rays.csv", {"export", large, "--csv", dir.file("out/rays.csv")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(dir.file("out/") + c.file) << "old";
    const Interrupted interrupted = interruptWhenWriting(c.words, dir.file("out"));
    ASSERT_TRUE(interrupted.sent) << "no temporary file was seen";
    EXPECT_TRUE(WIFSIGNALED(interrupted.status) && WTERMSIG(interrupted.status) == SIGINT)
        << interrupted.status;
    EXPECT_EQ(contents(dir.file("out")), (std::map<std::string, std::string>{{c.file, "old"}}));
    fs::remove(dir.file("out/") + c.file);
  }
}

}  // namespace
}  // namespace pk
