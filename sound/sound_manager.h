#pragma once
// The game's 25 sound effects: one channel each, loaded once at start-up.
//
// Sound is all or nothing: if the device or any file fails at start-up,
// every play request is ignored for the rest of the run, and the game
// carries on silently. Sounds are picked by number (the table in
// sound_manager.cpp) or by the event codes the entities raise.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/random.h"
#include "core/types.h"
#include "platform/audio.h"

namespace QUILO {

constexpr int kSoundChannels = 25;

// Where a WAV image keeps its format and its samples. Pointers into the image.
struct WaveChunks {
  const uint8_t* fmt = nullptr;
  uint32_t fmtSize = 0;
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
};

// Walks the RIFF chunks of a WAV image of `size` bytes: the first "fmt " and
// the first non-empty "data", in any order, other chunks skipped, odd sizes
// padded to even. False when the image is no WAVE or either chunk is missing.
bool FindWaveChunks(const uint8_t* image, size_t size, WaveChunks& out);

// The description a channel's buffer is made from.
struct SoundBufferDescription {
  uint32_t size = 36;
  uint32_t flags = 0;
  uint32_t bufferBytes = 0;
  uint32_t reserved = 0;
  platform::PcmFormat format;
};

struct SoundChannel {
  int voice = -1;  // the device's voice, -1 until loaded
  bool device = false;
  SoundBufferDescription description;
};

class SoundManager {
 public:
  bool InitSound();
  bool LoadWave(int channel, const std::string& path);
  // The same for a file's bytes: the chunks, the format and the samples.
  bool LoadWaveImage(int channel, const uint8_t* image, size_t size);
  void PlaySound(int32_t number, Vec2 position);
  void PlayEventSound(int32_t code, Vec2 position);
  void PlayBumperChime(int32_t code, int32_t level, Vec2 position);
  void PlayCountdown(uint8_t secondsLeft);

  bool Enabled() const { return soundEnabled_; }
  const SoundChannel& Channel(int channel) const { return channels_[channel]; }
  RandomStream& VariantStream() { return variants_; }

  // Tests: back to the state before start-up.
  void Reset();

 private:
  SoundChannel channels_[kSoundChannels];
  bool soundEnabled_ = false;
  // Which of a sound's variants plays: drawn here, never from the match's
  // generator, so a match with sound plays as the same match without.
  RandomStream variants_;
};

// The one sound manager, built before the game starts.
SoundManager& Sounds();

// The folder and the file of each sound number.
extern const char* const kSoundFolder;
const char* SoundFileName(int32_t number);
// The channel that holds sound `number`.
int SoundChannelOf(int32_t number);

bool InitSound();
void PlaySound(int32_t number, Vec2 position);
void PlayEventSound(int32_t code, Vec2 position);
void PlayBumperChime(int32_t code, int32_t level, Vec2 position);
void PlayCountdown(uint8_t secondsLeft);

}  // namespace QUILO
