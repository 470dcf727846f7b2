#pragma once
// The printer port: a target path (a device or a file), its status byte and two channels,
// text and raw, that both append to the target.
#include <cstdint>
#include <string>
#include <string_view>

namespace pk {

// The printer of a program started in startDirectory: the path in the environment variable
// POLARISKOP_PRINTER when it is set and not empty, else drucker.prn in the start directory.
std::string printerTargetFor(const std::string& startDirectory);

class PrinterPort {
 public:
  static constexpr uint8_t kStatusMask = 0xB9;  // the bits the port reports at all
  static constexpr uint8_t kReady = 0x90;       // not busy, selected
  static constexpr uint8_t kNotReady = 0x08;    // I/O error, not selected

  explicit PrinterPort(std::string target) : target_(std::move(target)) {}
  ~PrinterPort();
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  const std::string& target() const { return target_; }

  // The status byte, already masked with 0xB9: ready while the target can be opened for
  // writing and it has not refused a write since the last resetFault.
  uint8_t readPrinterStatus();

  // The text channel: the code page 437 bytes of one line as they are, then CR LF.
  // False (and not ready from then on) when the printer does not take them.
  bool printLine(std::string_view cp437Line);

  // The raw channel: bytes exactly as given, nothing added or translated. Writing is
  // possible between openRawChannel and closeRawChannel; a refused write makes the printer
  // not ready from then on.
  bool openRawChannel();
  bool writeRaw(std::string_view bytes);
  void closeRawChannel();

  // Forgets a refused write, so that the next printout tries the printer afresh (it may
  // have been put right meanwhile, e.g. new paper).
  void resetFault() { failed_ = false; }

 private:
  int openTarget(int flags) const;
  int openForAppend() const;
  bool canBeOpened() const;
  bool appendTo(int fd, std::string_view bytes);

  std::string target_;
  int rawChannel_ = -1;
  bool failed_ = false;
};

}  // namespace pk
