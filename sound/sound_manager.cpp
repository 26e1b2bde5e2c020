#include "sound/sound_manager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bytes.h"
#include "platform/files.h"
#include "core/codes.h"

namespace QUILO {
namespace {

struct SoundEntry {
  int channel;
  const char* file;
};

// By sound number. Only the first nine are held on other channels than
// their number; files load in channel order.
constexpr SoundEntry kSoundTable[kSoundChannels] = {
    {8, "drain.wav"},      {0, "Chime1.wav"},    {1, "Chime2.wav"},     {2, "Chime3.wav"},
    {3, "Chime4.wav"},     {4, "Click.wav"},     {5, "boom.wav"},       {6, "kaBoom.wav"},
    {7, "explode.wav"},    {9, "deflect1.wav"},  {10, "deflect2.wav"},  {11, "deflect3.wav"},
    {12, "dong01.wav"},    {13, "flipper1.wav"}, {14, "flipper2.wav"},  {15, "flipper3.wav"},
    {16, "flipper4.wav"},  {17, "flipper5.wav"}, {18, "BumperPoof.wav"}, {19, "Count5.wav"},
    {20, "Count4.wav"},    {21, "Count3.wav"},   {22, "Count2.wav"},    {23, "Count1.wav"},
    {24, "CountEnd.wav"},
};

constexpr uint32_t kBufferFlags = 0x88;  // volume control, software buffer
constexpr int32_t kFirstCountdownSound = 19;  // "five"; "one" is 23, the end signal 24

uint32_t Le32(const uint8_t* p) { return GetU32(p); }

SoundManager g_sounds;

}  // namespace

const char* const kSoundFolder = "./Bin/Media/Sounds/";

const char* SoundFileName(int32_t number) {
  return number >= 0 && number < kSoundChannels ? kSoundTable[number].file : nullptr;
}

int SoundChannelOf(int32_t number) {
  return number >= 0 && number < kSoundChannels ? kSoundTable[number].channel : -1;
}

SoundManager& Sounds() { return g_sounds; }

bool FindWaveChunks(const uint8_t* image, size_t size, WaveChunks& out) {
  out = WaveChunks{};
  if (!image || size < 12) return false;
  if (std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) return false;
  const uint32_t riffSize = Le32(image + 4);
  if (riffSize <= 4) return false;
  // The header's size is the walk's limit, but never past the bytes there
  // are: a header that claims more must not send the walk off the image.
  const size_t end = std::min<size_t>(size, size_t{8} + riffSize);
  bool haveFmt = false, haveData = false;
  size_t at = 12;
  while (at + 8 <= end) {
    const uint8_t* id = image + at;
    const uint32_t chunkSize = Le32(image + at + 4);
    const size_t payload = at + 8;
    const size_t present = std::min<size_t>(chunkSize, end - payload);
    if (!haveFmt && std::memcmp(id, "fmt ", 4) == 0) {
      // A format shorter than its fixed fields is no format.
      if (present < 16) break;
      out.fmt = image + payload;
      out.fmtSize = static_cast<uint32_t>(present);
      haveFmt = true;
    } else if (!haveData && std::memcmp(id, "data", 4) == 0 && chunkSize > 0) {
      // A recording cut short keeps the samples that made it into the file.
      if (present > 0) {
        out.data = image + payload;
        out.dataSize = static_cast<uint32_t>(present);
        haveData = true;
      }
    }
    if (haveFmt && haveData) return true;
    at = payload + size_t{chunkSize} + (chunkSize & 1u);
  }
  out = WaveChunks{};
  return false;
}

bool SoundManager::LoadWave(int channel, const std::string& path) {
  if (channel < 0 || channel >= kSoundChannels) return false;
  std::string image;
  if (!platform::ReadWholeFile(path, image)) return false;
  return LoadWaveImage(channel, reinterpret_cast<const uint8_t*>(image.data()), image.size());
}

bool SoundManager::LoadWaveImage(int channel, const uint8_t* bytes, size_t size) {
  if (channel < 0 || channel >= kSoundChannels) return false;
  WaveChunks chunks;
  if (!FindWaveChunks(bytes, size, chunks)) return false;

  SoundChannel& ch = channels_[channel];
  SoundBufferDescription& d = ch.description;
  d = SoundBufferDescription{};
  d.flags = kBufferFlags;
  d.bufferBytes = chunks.dataSize;
  const uint8_t* f = chunks.fmt;
  d.format.formatTag = GetU16(f);
  d.format.channels = GetU16(f + 2);
  d.format.samplesPerSec = GetU32(f + 4);
  d.format.avgBytesPerSec = GetU32(f + 8);
  d.format.blockAlign = GetU16(f + 12);
  d.format.bitsPerSample = GetU16(f + 14);

  if (ch.voice >= 0) {
    platform::ReleaseVoice(ch.voice);
    ch.voice = -1;
  }
  int32_t number = 0;
  for (int32_t n = 0; n < kSoundChannels; ++n)
    if (kSoundTable[n].channel == channel) number = n;
  // A format the device refuses fails the load, and so silences the game.
  ch.voice = platform::CreateVoice(d.format, chunks.data, chunks.dataSize, number);
  return ch.voice >= 0;
}

bool SoundManager::InitSound() {
  soundEnabled_ = false;
  // One device serves every channel; each channel still asks for it, so a
  // missing device fails the first.
  for (SoundChannel& ch : channels_) {
    if (!platform::OpenAudioDevice()) return false;
    ch.device = true;
  }
  for (int channel = 0; channel < kSoundChannels; ++channel) {
    const char* file = nullptr;
    for (const SoundEntry& e : kSoundTable)
      if (e.channel == channel) file = e.file;
    if (!LoadWave(channel, std::string(kSoundFolder) + file)) return false;
  }
  soundEnabled_ = true;
  return true;
}

void SoundManager::PlaySound(int32_t number, Vec2) {
  if (!soundEnabled_ || number < 0 || number >= kSoundChannels) return;
  const SoundChannel& ch = channels_[kSoundTable[number].channel];
  // A sound still playing is not layered over itself.
  if (ch.voice >= 0) platform::PlayVoice(ch.voice);
}

void SoundManager::PlayEventSound(int32_t code, Vec2 position) {
  if (!soundEnabled_) return;
  switch (code) {
    case kSoundDrain: PlaySound(0, position); break;
    case kSoundHit: PlaySound(9 + variants_.Next() % 4, position); break;
    case kSoundFlipper: PlaySound(13 + variants_.Next() % 5, position); break;
    case kSoundTrainWall: PlaySound(5, position); break;
    case kSoundBlast: PlaySound(6 + variants_.Next() % 3, position); break;
    case kSoundRelease: PlaySound(18, position); break;
    default: break;
  }
}

void SoundManager::PlayBumperChime(int32_t code, int32_t level, Vec2 position) {
  if (!soundEnabled_ || code != kSoundChime) return;
  // Taken as unsigned, a negative level is a high one: the top chime.
  const uint32_t l = static_cast<uint32_t>(level);
  const int32_t number = l <= 1 ? 1 : l == 2 ? 2 : l == 3 ? 3 : 4;
  PlaySound(number, position);
}

void SoundManager::PlayCountdown(uint8_t secondsLeft) {
  if (!soundEnabled_ || secondsLeft > 5) return;
  PlaySound(secondsLeft == 0 ? kFirstCountdownSound + 5 : kFirstCountdownSound + 5 - secondsLeft,
            Vec2{});
}

void SoundManager::Reset() {
  for (SoundChannel& ch : channels_) ch = SoundChannel{};
  soundEnabled_ = false;
}

bool InitSound() { return g_sounds.InitSound(); }
void PlaySound(int32_t number, Vec2 position) { g_sounds.PlaySound(number, position); }
void PlayEventSound(int32_t code, Vec2 position) { g_sounds.PlayEventSound(code, position); }
void PlayBumperChime(int32_t code, int32_t level, Vec2 position) {
  g_sounds.PlayBumperChime(code, level, position);
}
void PlayCountdown(uint8_t secondsLeft) { g_sounds.PlayCountdown(secondsLeft); }

}  // namespace QUILO
