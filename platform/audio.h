#pragma once
// The sound device: one-shot voices mixed by our own mixer.
//
// A voice holds one sound, converted once when it is created to the mixer's
// format (16-bit stereo at 44100 Hz). Playing a voice starts it from its
// beginning; a request for a voice that is still playing is ignored, so a
// sound never layers over itself. There is no stopping, looping or pan; one
// volume scales the whole mix.
//
// Real backend: an SDL2 audio device. Headless backend: no device unless
// SDL_AUDIODRIVER names an SDL driver (for example "disk" with
// SDL_DISKAUDIOFILE, to capture the mixed output); either way every start is
// recorded with its time, so tests can see what played when (the real
// backend records nothing).
//
// On the virtual clock the mixer keeps to virtual time: a voice started at
// virtual millisecond t sounds from output sample t * 44.1 on, and the mixer
// waits for the clock rather than running ahead of it, so a captured output
// lines up with the frames that produced it.
#include <cstdint>
#include <vector>

namespace platform {

constexpr int kMixRate = 44100;
constexpr int kMixChannels = 2;

// The leading fields of a WAV file's "fmt " chunk, as the file stores them.
struct PcmFormat {
  uint16_t formatTag = 0;  // 1: integer PCM
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};

// True for the formats a voice accepts: integer PCM, 8 or 16 bits, mono or
// stereo, 4000 to 192000 Hz, with a consistent block size.
bool IsPlayableFormat(const PcmFormat& f);

// Opens the device (once; later calls answer the same). False, with one line
// on standard error, when there is no device: the game then stays silent.
bool OpenAudioDevice();
bool AudioDeviceOpen();

// A new voice from `bytes` of samples in format `f`; `tag` is what the
// recorder reports for it. -1 when the format is refused or the device is
// not open.
int CreateVoice(const PcmFormat& f, const uint8_t* data, uint32_t bytes, int32_t tag);
void ReleaseVoice(int voice);
// Length of a voice in mixer frames (0 for no voice).
int64_t VoiceFrames(int voice);

// Starts the voice from its beginning; false (and nothing happens) when it
// is still playing or does not exist.
bool PlayVoice(int voice);

// The whole mix at 0-100 % (clamped), from the next buffer on.
void SetMixVolume(int percent);
int MixVolume();

// Headless only, once a reader asks for it: every start, oldest first. Off
// by default, so that a long headless run that never reads them keeps none.
struct RecordedPlay {
  int32_t tag = 0;
  int64_t ms = 0;  // the clock's milliseconds when it started
};
void KeepRecordedPlays(bool keep);
std::vector<RecordedPlay> RecordedPlays();
void ClearRecordedPlays();

// The mixer's output position in frames since the device opened, and the
// clock's milliseconds at that moment (for lining a capture up with time).
int64_t MixedFrames();
int64_t AudioOpenedAtMs();

// Closes the device and drops every voice and recording (tests, and the
// end of a capture, so the driver finishes its file). Returns the frames the
// mixer produced. SDL writes silence of its own while a device is still
// paused after opening, so a capture file holds that many frames less than
// it has: the difference is lead-in to skip.
int64_t CloseAudioDevice();

}  // namespace platform
