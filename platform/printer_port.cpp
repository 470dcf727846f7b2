#include "platform/printer_port.h"

#include <cstdio>

namespace pk {

uint8_t PrinterPort::readPrinterStatus() {
  if (failed_ || target_.empty()) return kNotReady & 0xB9;
  std::FILE* f = std::fopen(target_.c_str(), "ab");
  if (!f) return kNotReady & 0xB9;
  std::fclose(f);
  return kReady & 0xB9;
}

bool PrinterPort::write(std::string_view bytes) {
  if (failed_) return false;
  std::FILE* f = std::fopen(target_.c_str(), "ab");
  if (!f) {
    failed_ = true;
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  failed_ = !(ok && closed);
  return !failed_;
}

}  // namespace pk
