#include "platform/sdl/alsa_messages.h"

#include <dlfcn.h>

namespace pk {
namespace {

// ALSA's error handler and the call that sets it (null restores ALSA's own, which prints).
using ErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                              const char* format, ...);
using SetErrorHandler = int (*)(ErrorHandler handler);

void ignoreError(const char*, int, const char*, int, const char*, ...) {}

void setHandler(void* library, ErrorHandler handler) {
  if (library == nullptr) return;
  void* symbol = dlsym(library, "snd_lib_error_set_handler");
  if (symbol != nullptr) reinterpret_cast<SetErrorHandler>(symbol)(handler);
}

}  // namespace

QuietAlsaMessages::QuietAlsaMessages() : library_(dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
  setHandler(library_, ignoreError);
}

QuietAlsaMessages::~QuietAlsaMessages() {
  setHandler(library_, nullptr);
  if (library_ != nullptr) dlclose(library_);
}

}  // namespace pk
