// The printer port: where the printout goes, the status byte, and the two channels.
#include "platform/printer_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/print_test_support.h"

namespace pk {
namespace {

using test::fileBytes;
using test::ScratchDirectory;

constexpr uint8_t kReady = 0x90;
constexpr uint8_t kIoErrorNotSelected = 0x08;

TEST(PrinterTarget, EnvironmentNamesTheDeviceElseDruckerPrnInTheStartDirectory) {
  const char* saved = std::getenv("POLARISKOP_PRINTER");
  const std::string kept = saved ? saved : "";
  unsetenv("POLARISKOP_PRINTER");
  EXPECT_EQ(printerTargetFor("/home/user/runs"), "/home/user/runs/drucker.prn");
  EXPECT_EQ(printerTargetFor("/"), "/drucker.prn");
  setenv("POLARISKOP_PRINTER", "", 1);
  EXPECT_EQ(printerTargetFor("/tmp"), "/tmp/drucker.prn");
  setenv("POLARISKOP_PRINTER", "/dev/usb/lp0", 1);
  EXPECT_EQ(printerTargetFor("/tmp"), "/dev/usb/lp0");
  if (saved) {
    setenv("POLARISKOP_PRINTER", kept.c_str(), 1);
  } else {
    unsetenv("POLARISKOP_PRINTER");
  }
}

TEST(PrinterStatus, ReadyExactlyWhenTheTargetCanBeOpenedForWriting) {
  ScratchDirectory dir;
  const std::string readOnlyDir = dir.file("locked");
  ASSERT_EQ(mkdir(readOnlyDir.c_str(), 0555), 0);
  const std::string spooler = dir.file("spooler");
  ASSERT_EQ(mkfifo(spooler.c_str(), 0600), 0);
  const bool root = geteuid() == 0;  // root writes into read-only directories
  struct Case {
    std::string target;
    uint8_t status;
  };
  const Case cases[] = {
      {dir.file("drucker.prn"), kReady},  // created on the first line
      {dir.file("missing/drucker.prn"), kIoErrorNotSelected},
      {dir.path(), kIoErrorNotSelected},  // a directory takes no printout
      {"", kIoErrorNotSelected},
      {readOnlyDir + "/drucker.prn", root ? kReady : kIoErrorNotSelected},
      {"/dev/null", kReady},
      {spooler, kIoErrorNotSelected},  // a pipe nobody reads from
  };
  for (const Case& c : cases) {
    PrinterPort port(c.target);
    EXPECT_EQ(port.readPrinterStatus(), c.status) << c.target;
    EXPECT_EQ(port.readPrinterStatus() & 0x40, 0) << c.target;
  }
  // Asking for the status creates no file.
  EXPECT_FALSE(std::filesystem::exists(dir.file("drucker.prn")));
}

TEST(PrinterChannels, TextLinesGetCrLfRawBytesStayAsTheyAreBothAppended) {
  ScratchDirectory dir;
  const std::string target = dir.file("drucker.prn");
  {
    std::ofstream earlier(target, std::ios::binary);
    earlier << "earlier printout\r\n";
  }
  const std::string line =
      "\x1B"
      "E Gr\x94\xE1"
      "e";
  const std::string raw("\x1B*\x27\x01\x00\n\r\xFF", 8);
  PrinterPort port(target);
  EXPECT_TRUE(port.printLine(line));
  EXPECT_TRUE(port.openRawChannel());
  EXPECT_TRUE(port.writeRaw(raw));
  EXPECT_TRUE(port.printLine(""));  // a text line between raw bytes keeps its place
  EXPECT_TRUE(
      port.writeRaw("\x1B"
                    "2"));
  port.closeRawChannel();
  EXPECT_FALSE(port.writeRaw("closed"));
  EXPECT_EQ(fileBytes(target), "earlier printout\r\n" + line + "\r\n" + raw +
                                   "\r\n\x1B"
                                   "2");
}

TEST(PrinterChannels, RefusedWriteMakesThePrinterNotReadyUntilTheNextPrintout) {
  PrinterPort port("/dev/full");
  EXPECT_EQ(port.readPrinterStatus(), kReady);  // it opens, but takes no byte
  EXPECT_FALSE(port.printLine("heading"));
  EXPECT_EQ(port.readPrinterStatus(), kIoErrorNotSelected);
  EXPECT_FALSE(port.openRawChannel());
  port.resetFault();
  EXPECT_EQ(port.readPrinterStatus(), kReady);
  ASSERT_TRUE(port.openRawChannel());
  EXPECT_FALSE(port.writeRaw("band"));
  EXPECT_EQ(port.readPrinterStatus(), kIoErrorNotSelected);
  port.closeRawChannel();
}

// A spooler reading from a pipe: lines go through while it reads; once it has gone the
// printer is not ready at once instead of the program waiting for a reader.
int printThroughPipe(const std::string& spooler) {
  alarm(10);  // a program that waits for a reader fails the test instead of hanging it
  const int reader = ::open(spooler.c_str(), O_RDONLY | O_NONBLOCK);
  PrinterPort port(spooler);
  if (port.readPrinterStatus() != kReady || !port.printLine("Zeile")) return 3;
  char got[16] = {};
  if (::read(reader, got, sizeof got) != 7 || std::string(got, 7) != "Zeile\r\n") return 4;
  ::close(reader);
  if (port.printLine("danach")) return 5;
  return port.readPrinterStatus() == kIoErrorNotSelected ? 0 : 6;
}

TEST(PrinterChannels, PipeWhoseReaderHasGoneIsNotReadyWithoutWaiting) {
  ScratchDirectory dir;
  const std::string spooler = dir.file("spooler");
  ASSERT_EQ(mkfifo(spooler.c_str(), 0600), 0);
  EXPECT_EXIT(std::_Exit(printThroughPipe(spooler)), ::testing::ExitedWithCode(0), "");
}

// The spooler leaves while the picture is sent: the write fails, the program goes on.
int sendAfterTheReaderLeft(const std::string& spooler) {
  const int reader = ::open(spooler.c_str(), O_RDONLY | O_NONBLOCK);
  PrinterPort port(spooler);
  if (!port.openRawChannel() || !port.writeRaw("band 1")) return 3;
  ::close(reader);
  if (port.writeRaw("band 2")) return 4;
  port.closeRawChannel();
  return port.readPrinterStatus() == kIoErrorNotSelected ? 0 : 5;
}

TEST(PrinterChannels, PipeWhoseReaderLeavesDuringTheTransferRefusesTheBytes) {
  ScratchDirectory dir;
  const std::string spooler = dir.file("spooler");
  ASSERT_EQ(mkfifo(spooler.c_str(), 0600), 0);
  EXPECT_EXIT(std::_Exit(sendAfterTheReaderLeft(spooler)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pk
