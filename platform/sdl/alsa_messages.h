#pragma once
// Without a sound card, ALSA answers SDL's search for an audio device with lines of its own
// on standard error ("cannot find card '0'", "Unknown PCM default", ...). The program then
// runs silent, which is all the user needs to know, so those lines are held back while
// the device is looked for. The ALSA library is reached at run time, as SDL reaches it.
namespace pk {

class QuietAlsaMessages {
 public:
  QuietAlsaMessages();   // from here ALSA's error lines go nowhere
  ~QuietAlsaMessages();  // and from here again to standard error
  QuietAlsaMessages(const QuietAlsaMessages&) = delete;
  QuietAlsaMessages& operator=(const QuietAlsaMessages&) = delete;

 private:
  void* library_ = nullptr;
};

}  // namespace pk
