#pragma once
// The printer port: a target path (a device or a file), its status byte and two channels,
// text and raw, that both append to the target.
#include <cstdint>
#include <string>
#include <string_view>

namespace pk {

class PrinterPort {
 public:
  static constexpr uint8_t kReady = 0x90;  // not busy, selected
  static constexpr uint8_t kNotReady = 0x08;  // I/O error, not selected

  explicit PrinterPort(std::string target) : target_(std::move(target)) {}

  const std::string& target() const { return target_; }
  // The status byte, already masked with 0xB9.
  uint8_t readPrinterStatus();
  // Appends bytes exactly as given; false (and not ready from then on) when a write fails.
  bool write(std::string_view bytes);

 private:
  std::string target_;
  bool failed_ = false;
};

}  // namespace pk
