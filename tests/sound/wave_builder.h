#pragma once
// Small WAV images and a game folder of them, for the sound tests.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sound/sound_manager.h"
#include "tests/temp_folder.h"

namespace QUILO::test {

inline void Put16(std::string& b, uint32_t v) {
  b += char(v & 0xff);
  b += char((v >> 8) & 0xff);
}
inline void Put32(std::string& b, uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}

// A 16-byte PCM format chunk's payload.
inline std::string Fmt(int channels, int bits, int rate) {
  std::string f;
  Put16(f, 1);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * channels * bits / 8);
  Put16(f, channels * bits / 8);
  Put16(f, bits);
  return f;
}

// RIFF/WAVE image of the given chunks, each padded to an even length.
inline std::string Riff(const std::vector<std::pair<std::string, std::string>>& chunks) {
  std::string body = "WAVE";
  for (const auto& [id, payload] : chunks) {
    body += id;
    Put32(body, uint32_t(payload.size()));
    body += payload;
    if (payload.size() & 1) body += '\0';
  }
  std::string img = "RIFF";
  Put32(img, uint32_t(body.size()));
  return img + body;
}

// A loud square wave of `frames` frames.
inline std::string Tone(int channels, int bits, int rate, int frames) {
  std::string data;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const bool high = (i / 4) % 2 == 0;
      if (bits == 8) data += char(high ? 200 : 56);
      else if (bits == 16) Put16(data, high ? 12000 : uint16_t(-12000));
      else data.append(size_t(bits / 8), high ? '\x40' : '\xc0');
    }
  return Riff({{"fmt ", Fmt(channels, bits, rate)}, {"data", data}});
}

// A fresh folder of its own (`name` says whose), removed when the test
// program ends.
inline std::string TempDir(const std::string& name) {
  static std::vector<std::unique_ptr<quilo_test::TempFolder>> folders;
  folders.push_back(std::make_unique<quilo_test::TempFolder>());
  const std::string dir = folders.back()->Path() + "/" + name;
  std::filesystem::create_directories(dir);
  return dir;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A working folder with all 25 sounds, each 10 ms long at 22050 Hz, minus
// `leaveOut` (a file name) when given.
inline std::string GameFolder(const std::string& name, const std::string& leaveOut = "") {
  const std::string dir = TempDir(name);
  const std::string sounds = dir + "/Bin/Media/Sounds";
  std::filesystem::create_directories(sounds);
  for (int n = 0; n < kSoundChannels; ++n) {
    const std::string file = SoundFileName(n);
    if (file != leaveOut) WriteFile(sounds + "/" + file, Tone(1, 16, 22050, 220));
  }
  return dir;
}

}  // namespace QUILO::test
