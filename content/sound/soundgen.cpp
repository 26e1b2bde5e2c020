// Synthesises the game's 25 sound effects into WAV files.
//
//   soundgen <out folder> <levels report> [<voice folder>]
//
// The voice folder holds the raw countdown words ("five.wav" ... "one.wav")
// spoken by a speech synthesiser; without them the countdown is a row of
// falling beeps. Everything else is made here from sines, noise and
// envelopes, with a fixed seed, so every build writes the same bytes.
//
// Levels: each sound is brought to the same short-term loudness (the
// loudest 50 ms window at kTargetRms), unless that would push its peak
// over kPeakCeiling, in which case the peak decides. The files use several
// sample formats on purpose, so the game's loader runs all its paths.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kTargetRms = 0.25;     // about -12 dBFS over the loudest 50 ms
constexpr double kPeakCeiling = 0.891;  // -1 dBFS

// When r is filled it must have as many samples as l, because Frames() counts only l and the loops
// index both with it. Samples are not held to [-1, 1] while a sound is being built; Normalise
// brings the peak under the ceiling.
struct Sound {
  int rate = 44100;
  std::vector<float> l, r;  // r empty for mono
  bool Stereo() const { return !r.empty(); }
  size_t Frames() const { return l.size(); }
};

// One generator serves every sound, so each call to Noise() shifts the values all later calls get.
// Adding, removing or reordering a noisy sound therefore changes the bytes of the noisy ones after
// it. The seed must not be zero, since the shifts and xors below would then return zero for ever.
uint32_t g_seed = 0x51ab1e5u;
double Noise() {  // white noise in [-1, 1)
  g_seed ^= g_seed << 13;
  g_seed ^= g_seed >> 17;
  g_seed ^= g_seed << 5;
  // The top 24 bits divided by 2^23 give 0 up to just under 2, and taking off 1 centres that on
  // zero.
  return (g_seed >> 8) / 8388608.0 - 1.0;
}

Sound Make(double seconds, int rate, bool stereo) {
  Sound s;
  s.rate = rate;
  s.l.assign(static_cast<size_t>(seconds * rate), 0.0f);
  if (stereo) s.r.assign(s.l.size(), 0.0f);
  return s;
}

// Adds fn(t, channel) to every sample.
void Add(Sound& s, const std::function<double(double, int)>& fn) {
  // Calls run in time order, left before right, once per channel. Callbacks that keep state
  // between samples, such as SweptNoise and the phase in Drain, depend on that order.
  for (size_t i = 0; i < s.Frames(); ++i) {
    const double t = static_cast<double>(i) / s.rate;
    s.l[i] += static_cast<float>(fn(t, 0));
    if (s.Stereo()) s.r[i] += static_cast<float>(fn(t, 1));
  }
}

// The decay runs from t = 0, not from the end of the attack, and has fallen to about 0.37 at t =
// decay. Negative t gives silence, which lets a caller delay a part by passing t - delay. An
// attack of 0 starts at full level and avoids the division.
double Env(double t, double attack, double decay) {
  if (t < 0) return 0;
  const double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
  return a * std::exp(-t / decay);
}

// One-pole filters over a whole channel.
void LowPass(std::vector<float>& x, int rate, double hz) {
  // The share of the gap to the input that is closed on each sample: 2500 Hz at 44100 gives about
  // 0.30.
  const double a = 1.0 - std::exp(-kTwoPi * hz / rate);
  double y = 0;
  for (float& v : x) v = static_cast<float>(y += a * (v - y));
}
void HighPass(std::vector<float>& x, int rate, double hz) {
  const double a = std::exp(-kTwoPi * hz / rate);
  double y = 0, prev = 0;
  for (float& v : x) {
    // Only changes in the input feed y, so a constant offset dies away. prev has to take the input
    // before v is overwritten with the output.
    y = a * (y + v - prev);
    prev = v;
    v = static_cast<float>(y);
  }
}
// Calls f once per channel, so a filter's running state starts afresh for the right channel
// instead of carrying over from the left.
void Filter(Sound& s, const std::function<void(std::vector<float>&, int)>& f) {
  f(s.l, s.rate);
  if (s.Stereo()) f(s.r, s.rate);
}

// Filtered noise with a time-varying one-pole low-pass (cutoff(t) in Hz).
std::function<double(double, int)> SweptNoise(int rate, std::function<double(double)> cutoff,
                                              std::function<double(double)> env) {
  // Two filter stages for each of two channels, starting at zero: the left uses slots 0 and 1, the
  // right 2 and 3. The shared pointer keeps one state alive when the returned function is copied
  // into another lambda, so all copies continue the same filter.
  auto state = std::make_shared<double[]>(4);
  return [=](double t, int ch) {
    const double a = 1.0 - std::exp(-kTwoPi * cutoff(t) / rate);
    double& y1 = state[ch * 2];
    double& y2 = state[ch * 2 + 1];
    y1 += a * (Noise() - y1);
    y2 += a * (y1 - y2);
    // The envelope comes after the filter, so the filter keeps running through any stretch where
    // the envelope is zero.
    return y2 * env(t) * 2.5;
  };
}

// Soft saturation: rounds off the few sharp transients so the body of a
// sound can come up to level without the peaks clipping.
void Saturate(Sound& s, double drive) {
  auto f = [drive](std::vector<float>& x, int) {
    // Dividing by tanh(drive) keeps an input of 1 at 1, while quiet samples are raised by nearly
    // the drive: about 2.25 times for a drive of 2.2. Inputs far above 1 level off at 1 /
    // tanh(drive), about 1.02 there.
    for (float& v : x) v = static_cast<float>(std::tanh(v * drive) / std::tanh(drive));
  };
  Filter(s, f);
}

void Fade(Sound& s, double inSec, double outSec) {
  const size_t n = s.Frames();
  const size_t fi = static_cast<size_t>(inSec * s.rate), fo = static_cast<size_t>(outSec * s.rate);
  for (size_t i = 0; i < n; ++i) {
    double g = 1.0;
    if (i < fi) g = static_cast<double>(i) / fi;
    // The last sample gets exactly 0, so the sound doesn't end on a step. Where the two fades
    // overlap the lower gain wins. A zero length for either fade never meets its condition, so
    // nothing is divided by zero.
    if (n - i <= fo) g = std::min(g, static_cast<double>(n - i - 1) / fo);
    s.l[i] *= static_cast<float>(g);
    if (s.Stereo()) s.r[i] *= static_cast<float>(g);
  }
}

struct Levels {
  double peak = 0, rms = 0;  // linear; rms over the loudest 50 ms
};

Levels Measure(const Sound& s) {
  Levels lv;
  // 2205 frames at 44100, 1102 at 22050.
  const size_t win = static_cast<size_t>(0.05 * s.rate);
  std::vector<double> sq(s.Frames());
  for (size_t i = 0; i < s.Frames(); ++i) {
    double v = s.l[i] * double(s.l[i]);
    lv.peak = std::max(lv.peak, std::fabs(double(s.l[i])));
    if (s.Stereo()) {
      // Stereo loudness is the mean power of both channels, while the peak is the larger of the
      // two.
      v = (v + s.r[i] * double(s.r[i])) / 2;
      lv.peak = std::max(lv.peak, std::fabs(double(s.r[i])));
    }
    sq[i] = v;
  }
  double sum = 0;
  for (size_t i = 0; i < s.Frames(); ++i) {
    sum += sq[i];
    // Keeps a running sum over the last win frames instead of adding up each window again.
    if (i >= win) sum -= sq[i - win];
    // Until the window has filled, the mean is taken over the frames so far, so a loud start, or a
    // sound shorter than 50 ms, is not diluted by frames that don't exist.
    const size_t n = std::min(i + 1, win);
    // Repeated adding and subtracting can leave the sum a hair below zero, and the square root of
    // that would be NaN.
    lv.rms = std::max(lv.rms, std::sqrt(std::max(0.0, sum) / n));
  }
  return lv;
}

void Normalise(Sound& s, double loudness = 1.0) {
  const Levels lv = Measure(s);
  // Silence has no level to scale from and would divide by zero, so it is left as it is.
  if (lv.peak <= 0) return;
  // With peak 0.8 and rms 0.2 the loudness asks for a gain of 1.25 but the ceiling allows about
  // 1.11, so 1.11 is used. With peak 0.5 the full 1.25 applies.
  const double gain = std::min(kTargetRms * loudness / lv.rms, kPeakCeiling / lv.peak);
  auto f = [gain](std::vector<float>& x, int) {
    for (float& v : x) v = static_cast<float>(v * gain);
  };
  Filter(s, f);
}

// ---- WAV writing ----

void Put16(std::string& b, uint32_t v) {
  b += char(v & 0xff);
  b += char((v >> 8) & 0xff);
}
void Put32(std::string& b, uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}
void Chunk(std::string& b, const char* id, const std::string& payload) {
  b.append(id, 4);
  // The size leaves out the pad byte, so a reader has to add it when skipping, as ReadVoice does.
  Put32(b, static_cast<uint32_t>(payload.size()));
  b += payload;
  if (payload.size() & 1) b += '\0';  // chunks start on even offsets
}

// bits must be 8 or 16: WriteWav writes 16-bit samples for any value but 8, yet puts the value
// itself in the header.
struct Format {
  int bits = 16;
  bool stereo = false;
  int rate = 44100;
};

// An INFO list naming the sound; its length is left as it falls, odd or even.
std::string InfoList(const std::string& name) {
  std::string p = "INFO";
  std::string title = name;
  p.append("INAM", 4);
  Put32(p, static_cast<uint32_t>(title.size()));
  p += title;
  if (title.size() & 1) p += '\0';
  const std::string soft = "QUILO soundgen";
  p.append("ISFT", 4);
  // The count includes the closing zero, 15 in all, and no pad follows. For "Click" the whole list
  // comes to 41 bytes, and Chunk supplies the pad after it.
  Put32(p, static_cast<uint32_t>(soft.size() + 1));
  p += soft;
  p += '\0';
  return p;
}

// The header takes its rate from f, not from s, so the sound must have gone through Conform with
// the same format first. Returns false if the file can't be opened, written in full or closed.
bool WriteWav(const std::string& path, const Sound& s, const Format& f, const std::string& list,
              bool oddExtra) {
  const int ch = f.stereo ? 2 : 1;
  std::string fmt;
  Put16(fmt, 1);
  Put16(fmt, ch);
  Put32(fmt, f.rate);
  // Bytes per second, then bytes per frame: 16-bit stereo at 44100 gives 176400 and 4.
  Put32(fmt, f.rate * ch * f.bits / 8);
  Put16(fmt, ch * f.bits / 8);
  Put16(fmt, f.bits);

  std::string data;
  // Starts from the same value for each file, so a file's dither does not depend on what was
  // written before it.
  uint32_t dither = 0x1234567u;
  auto tpdf = [&dither]() {
    auto u = [&dither]() {
      dither = dither * 1664525u + 1013904223u;
      return (dither >> 8) / 16777216.0;
    };
    // The difference of two even draws lies between -1 and 1, densest near 0. It is added after
    // scaling, so it is measured in steps of the sample format.
    return u() - u();
  };
  for (size_t i = 0; i < s.Frames(); ++i) {
    for (int c = 0; c < ch; ++c) {
      double v = c == 0 ? s.l[i] : (s.Stereo() ? s.r[i] : s.l[i]);
      if (f.bits == 8) {
        // Dither only under sound: at 8 bits it would hiss in the silences.
        const double d = tpdf();
        const long q = std::lround(v * 127.0 + (std::fabs(v * 127.0) >= 1.0 ? d : 0.0));
        // 8-bit WAV samples are unsigned with silence at 128, so the clamped range of -127 to 127
        // is stored as 1 to 255.
        data += char(static_cast<uint8_t>(std::clamp(q, -127L, 127L) + 128));
      } else {
        const long q = std::lround(v * 32767.0 + tpdf());
        // Dither can lift a full-scale sample to 32768, which would wrap to a large negative value
        // if it were not clamped before narrowing.
        Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(q, -32767L, 32767L))));
      }
    }
  }
  std::string body = "WAVE";
  Chunk(body, "fmt ", fmt);
  if (!list.empty()) {
    std::string l = list;
    if (oddExtra && !(l.size() & 1)) l += ' ';
    Chunk(body, "LIST", l);
  }
  Chunk(body, "data", data);
  std::string file = "RIFF";
  // The RIFF size counts "WAVE" and every chunk after it, but not the eight bytes of "RIFF" and
  // the size itself.
  Put32(file, static_cast<uint32_t>(body.size()));
  file += body;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // fclose stands first so that the file is closed even after a short write; it also reports data
  // that could not be flushed.
  return std::fclose(out) == 0 && ok;
}

// Converts to the file's rate and channel count (linear interpolation).
Sound Conform(const Sound& s, const Format& f) {
  Sound o;
  o.rate = f.rate;
  // Keeps the duration: 5292 frames at 44100 become 2646 at 22050. An empty source gives 0, so the
  // loop never indexes an empty channel.
  const size_t n = static_cast<size_t>(double(s.Frames()) * f.rate / s.rate);
  o.l.resize(n);
  if (f.stereo) o.r.resize(n);
  for (size_t j = 0; j < n; ++j) {
    // At exactly half the rate every position is whole and the interpolation just takes every
    // second sample. Nothing here removes high frequencies, so emit filters beforehand.
    const double pos = double(j) * s.rate / f.rate;
    const size_t i = static_cast<size_t>(pos);
    const double fr = pos - i;
    auto at = [&](const std::vector<float>& x) {
      // Past the end the last sample is held.
      const float a = x[std::min(i, x.size() - 1)], b = x[std::min(i + 1, x.size() - 1)];
      return static_cast<float>(a + (b - a) * fr);
    };
    const float l = at(s.l), r = s.Stereo() ? at(s.r) : l;
    if (f.stereo) {
      o.l[j] = l;
      o.r[j] = r;
    } else {
      o.l[j] = s.Stereo() ? (l + r) * 0.5f : l;
    }
  }
  return o;
}

// ---- reading the spoken words ----

bool ReadVoice(const std::string& path, Sound& out) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  std::vector<uint8_t> b;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) b.insert(b.end(), buf, buf + n);
  std::fclose(in);
  // These helpers don't check bounds; each use below follows a test that the bytes are there.
  auto u32 = [&](size_t p) { return b[p] | b[p + 1] << 8 | b[p + 2] << 16 | uint32_t(b[p + 3]) << 24; };
  auto u16 = [&](size_t p) { return uint16_t(b[p] | b[p + 1] << 8); };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
    return false;
  int channels = 0, bits = 0, rate = 0;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const uint32_t size = u32(at + 4);
    const size_t p = at + 8;
    if (!std::memcmp(b.data() + at, "fmt ", 4) && p + 16 <= b.size()) {
      channels = u16(p + 2);
      rate = static_cast<int>(u32(p + 4));
      bits = u16(p + 14);
    } else if (!std::memcmp(b.data() + at, "data", 4) && bits == 16 && channels >= 1) {
      // A data size larger than the file is cut to what was read, so a truncated file still yields
      // its samples.
      const size_t end = std::min(b.size(), p + size);
      out = Sound{};
      out.rate = rate;
      // Keeps the first channel only and drops an incomplete last frame. The format chunk must
      // come before the data, since bits stays 0 until it is read.
      for (size_t q = p; q + 2 * channels <= end; q += 2 * channels)
        out.l.push_back(static_cast<int16_t>(u16(q)) / 32768.0f);
      return !out.l.empty();
    }
    at = p + size + (size & 1);
  }
  return false;
}

// Cuts the silence around a word and gives it a clean start and end.
void Trim(Sound& s) {
  const float gate = 0.01f;  // -40 dBFS
  size_t a = 0, b = s.Frames();
  while (a < b && std::fabs(s.l[a]) < gate) ++a;
  while (b > a && std::fabs(s.l[b - 1]) < gate) --b;
  a = a > size_t(s.rate / 200) ? a - s.rate / 200 : 0;  // keep 5 ms of lead-in
  b = std::min(s.Frames(), b + s.rate / 50);
  s.l = std::vector<float>(s.l.begin() + a, s.l.begin() + b);
  // The filter starts from rest, so any offset in the first sample comes through as a jump; the
  // fade-in that follows brings it down to zero.
  HighPass(s.l, s.rate, 80);
  Fade(s, 0.004, 0.03);
}

// ---- the sounds ----

constexpr int R = 44100;

Sound Chime(int level) {
  // C6, E6, G6, C7: each level a step up the major chord.
  const double base[] = {1046.5, 1318.5, 1568.0, 2093.0};
  const double f = base[level];
  Sound s = Make(0.75, R, true);
  Add(s, [f](double t, int ch) {
    // The same offset is added to the fundamental and the octave, so both beat at 3.2 Hz between
    // the ears. In Dong the offset is scaled along with each partial instead.
    const double det = ch ? 1.6 : -1.6;  // a slow beat between the ears
    double v = 0.6 * std::sin(kTwoPi * (f + det) * t) * Env(t, 0.002, 0.30);
    v += 0.25 * std::sin(kTwoPi * (2 * f + det) * t) * Env(t, 0.002, 0.12);
    v += 0.12 * std::sin(kTwoPi * 3.01 * f * t) * Env(t, 0.001, 0.05);
    // A second, higher strike 60 ms later makes it read as a payout.
    const double t2 = t - 0.06;
    if (t2 > 0) v += 0.35 * std::sin(kTwoPi * 1.5 * f * t2) * Env(t2, 0.002, 0.22);
    return v;
  });
  // The longest decay is still at about 8 percent when the buffer ends, so without this fade the
  // cut would click.
  Fade(s, 0, 0.05);
  return s;
}

Sound Click() {
  Sound s = Make(0.05, R, false);
  Add(s, [](double t, int) {
    return std::sin(kTwoPi * 2400 * t) * Env(t, 0.0005, 0.006) + 0.5 * Noise() * Env(t, 0, 0.003) +
           0.4 * std::sin(kTwoPi * 900 * t) * Env(t, 0.0005, 0.012);
  });
  Filter(s, [](std::vector<float>& x, int rate) { HighPass(x, rate, 300); });
  Fade(s, 0, 0.01);
  return s;
}

Sound Explosion(double seconds, double thumpHz, double crack, bool stereo, double delay) {
  Sound s = Make(seconds, R, stereo);
  // The cutoff follows t while the envelope follows t - delay, so a delayed rumble starts already
  // darkened: with 1.0 s and a delay of 0.09 the cutoff has dropped from 3120 Hz to about 1940 Hz.
  auto rumble = SweptNoise(
      R, [seconds](double t) { return 3000 * std::exp(-t / (seconds * 0.18)) + 120; },
      [seconds, delay](double t) { return Env(t - delay, 0.004, seconds * 0.3); });
  Add(s, [=](double t, int ch) {
    const double td = t - delay;
    double v = rumble(t, ch);
    if (td > 0) {
      // The thump starts at thumpHz and settles at half of it, for example 70 Hz to 35 Hz.
      const double sweep = thumpHz * (0.5 + 0.5 * std::exp(-td / 0.08));
      v += 0.9 * std::sin(kTwoPi * sweep * td) * Env(td, 0.002, seconds * 0.22);
    }
    // The crack ignores the delay, so with a delay of 0.09 it is heard 90 ms before the body.
    v += crack * Noise() * Env(t, 0.0005, 0.02);
    return v;
  });
  Saturate(s, 2.2);
  Fade(s, 0, 0.08);
  return s;
}

Sound Deflect(double f, double seconds) {
  Sound s = Make(seconds, R, false);
  Add(s, [f](double t, int) {
    const double bend = f * (1.0 + 0.08 * std::exp(-t / 0.01));  // a hit bends the pitch
    return 0.7 * std::sin(kTwoPi * bend * t) * Env(t, 0.0008, 0.05) +
           0.3 * std::sin(kTwoPi * 2.41 * f * t) * Env(t, 0.0005, 0.025) +
           0.5 * Noise() * Env(t, 0, 0.004);
  });
  Filter(s, [](std::vector<float>& x, int rate) { HighPass(x, rate, 200); });
  Fade(s, 0, 0.03);
  return s;
}

Sound Dong() {
  Sound s = Make(0.9, R, true);
  Add(s, [](double t, int ch) {
    const double f = 233.0 + (ch ? 0.7 : -0.7);
    // Bell partials: the minor third and the stretched octaves give the "dong".
    return 0.6 * std::sin(kTwoPi * f * t) * Env(t, 0.002, 0.35) +
           0.35 * std::sin(kTwoPi * 2.0 * f * t) * Env(t, 0.002, 0.22) +
           0.25 * std::sin(kTwoPi * 2.4 * f * t) * Env(t, 0.002, 0.15) +
           0.15 * std::sin(kTwoPi * 3.0 * f * t) * Env(t, 0.001, 0.08) +
           0.1 * std::sin(kTwoPi * 5.4 * f * t) * Env(t, 0.001, 0.03);
  });
  Fade(s, 0, 0.08);
  return s;
}

Sound Flipper(int variant) {
  const double thump[] = {150, 170, 135, 190, 160};
  const double snap[] = {2600, 3200, 2200, 3800, 2900};
  // variant picks from both tables and must be 0 to 4.
  const double f = thump[variant], c = snap[variant];
  Sound s = Make(0.12, R, false);
  auto hit = SweptNoise(R, [c](double t) { return c * std::exp(-t / 0.02) + 400; },
                        [](double t) { return Env(t, 0.0005, 0.012); });
  Add(s, [=](double t, int ch) {
    const double sweep = f * (1.0 + 0.6 * std::exp(-t / 0.015));
    return 0.9 * std::sin(kTwoPi * sweep * t) * Env(t, 0.001, 0.03) + 0.8 * hit(t, ch);
  });
  Saturate(s, 1.8);
  Fade(s, 0, 0.02);
  return s;
}

Sound Poof() {
  Sound s = Make(0.35, R, false);
  auto air = SweptNoise(R, [](double t) { return 1800 * std::exp(-t / 0.12) + 200; },
                        [](double t) { return Env(t, 0.012, 0.09); });
  Add(s, [air](double t, int ch) {
    const double f = 260 + 500 * (1.0 - std::exp(-t / 0.05));  // a rising bloop
    return air(t, ch) + 0.5 * std::sin(kTwoPi * f * t) * Env(t, 0.005, 0.06);
  });
  Fade(s, 0, 0.05);
  return s;
}

Sound Drain() {
  Sound s = Make(0.7, R, false);
  // The phase is summed sample by sample because the pitch keeps changing; computing f * t would
  // make the vibrato swing wider as t grows. One step per call is right only for a mono sound,
  // where Add calls once per frame.
  double phase = 0;
  Add(s, [&phase](double t, int) {
    // A falling "wah-wah": the pitch slides down an octave and a half.
    const double f = 520 * std::pow(0.25, t / 0.7) * (1.0 + 0.03 * std::sin(kTwoPi * 7 * t));
    phase += kTwoPi * f / R;
    const double sq = std::tanh(3.0 * std::sin(phase));
    const double wah = 0.65 + 0.35 * std::sin(kTwoPi * 2.8 * t - 1.5);
    return sq * wah * Env(t, 0.01, 0.35);
  });
  Filter(s, [](std::vector<float>& x, int rate) { LowPass(x, rate, 2500); });
  Fade(s, 0, 0.08);
  return s;
}

Sound Horn() {
  // Time up: a short two-note arcade horn.
  Sound s = Make(0.9, R, true);
  Add(s, [](double t, int ch) {
    const double f = t < 0.25 ? 392.0 : 523.25;
    const double tt = t < 0.25 ? t : t - 0.25;
    double v = 0;
    for (double mul : {1.0, 1.26, 1.5}) {
      const double ff = f * mul + (ch ? 0.8 : -0.8);
      // A band-limited sawtooth from its first partials.
      for (int k = 1; k <= 6; ++k) v += std::sin(kTwoPi * ff * k * t) / k * 0.25;
    }
    // The first note holds until 0.2 s, then falls in a line to zero at 0.25 s, so the change of
    // pitch happens in silence and doesn't click.
    const double env = t < 0.25 ? Env(tt, 0.01, 1.0) * (tt < 0.2 ? 1 : std::max(0.0, 1 - (tt - 0.2) / 0.05))
                                : Env(tt, 0.01, 0.35);
    return v * env;
  });
  Filter(s, [](std::vector<float>& x, int rate) { LowPass(x, rate, 3500); });
  Fade(s, 0, 0.06);
  return s;
}

Sound Beep(double f) {
  Sound s = Make(0.25, R, false);
  Add(s, [f](double t, int) { return std::sin(kTwoPi * f * t) * Env(t, 0.005, 0.08); });
  Fade(s, 0, 0.03);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: soundgen <out folder> <levels report> [<voice folder>]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string voices = argc > 3 ? argv[3] : "";
  std::FILE* report = std::fopen(argv[2], "w");
  if (!report) return 1;
  std::fprintf(report, "%-16s %-18s %8s %10s %9s\n", "file", "format", "peak dB", "rms50 dB", "seconds");

  const Format mono8{8, false, 22050}, mono16_22{16, false, 22050}, mono16{16, false, 44100},
      stereo16{16, true, 44100};
  bool ok = true;
  // Takes the sound by value and works on that copy: filter, level, convert, write, then measure
  // the converted sound for the report.
  auto emit = [&](const char* name, Sound s, const Format& f, double loudness = 1.0,
                  const std::string& list = "", bool odd = false) {
    // Done before Normalise so that the level lost in the filter is made up. For 22050 the cutoff
    // is 8379 Hz, and the second pass steepens the slope.
    if (f.rate < s.rate) {
      // Keep what the lower rate cannot hold from folding back as hiss.
      for (int pass = 0; pass < 2; ++pass)
        Filter(s, [&f](std::vector<float>& x, int rate) { LowPass(x, rate, 0.38 * f.rate); });
    }
    Normalise(s, loudness);
    const Sound out = Conform(s, f);
    // WriteWav stands before ok so that the remaining files are still written after one fails.
    ok = WriteWav(dir + "/" + name, out, f, list, odd) && ok;
    const Levels lv = Measure(out);
    char fmt[32];
    std::snprintf(fmt, sizeof fmt, "%d-bit %s %d", f.bits, f.stereo ? "stereo" : "mono", f.rate);
    std::fprintf(report, "%-16s %-18s %8.1f %10.1f %9.3f\n", name, fmt, 20 * std::log10(lv.peak),
                 20 * std::log10(lv.rms), double(out.Frames()) / out.rate);
  };

  const char* chimes[] = {"Chime1.wav", "Chime2.wav", "Chime3.wav", "Chime4.wav"};
  for (int i = 0; i < 4; ++i) emit(chimes[i], Chime(i), stereo16, 0.9, InfoList(chimes[i]));
  emit("Click.wav", Click(), mono8, 0.8, InfoList("Click"), /*odd=*/true);
  emit("boom.wav", Explosion(0.7, 70, 0.3, false, 0.0), mono16_22, 1.1);
  emit("kaBoom.wav", Explosion(1.0, 55, 1.0, true, 0.09), stereo16, 1.1);
  emit("explode.wav", Explosion(1.2, 45, 0.6, false, 0.02), mono16, 1.1);
  emit("deflect1.wav", Deflect(880, 0.2), mono16);
  emit("deflect2.wav", Deflect(1175, 0.2), mono16);
  emit("deflect3.wav", Deflect(1480, 0.2), mono16);
  emit("dong01.wav", Dong(), stereo16);
  const char* flippers[] = {"flipper1.wav", "flipper2.wav", "flipper3.wav", "flipper4.wav",
                            "flipper5.wav"};
  for (int i = 0; i < 5; ++i) emit(flippers[i], Flipper(i), mono16_22);
  emit("BumperPoof.wav", Poof(), mono8, 0.9, InfoList("BumperPoof"), /*odd=*/true);
  emit("drain.wav", Drain(), mono16);

  const char* words[] = {"five", "four", "three", "two", "one"};
  const char* counts[] = {"Count5.wav", "Count4.wav", "Count3.wav", "Count2.wav", "Count1.wav"};
  for (int i = 0; i < 5; ++i) {
    Sound word;
    // Each word is decided on its own, so one missing or unreadable file turns only that count
    // into a beep.
    if (!voices.empty() && ReadVoice(voices + "/" + words[i] + ".wav", word)) {
      Trim(word);
    } else {
      // Gives about 880, 827, 778, 731 and 687 Hz from five down to one.
      word = Beep(880.0 * std::pow(0.94, i));
    }
    emit(counts[i], word, mono16_22, 1.2);
  }
  emit("CountEnd.wav", Horn(), stereo16);
  std::fclose(report);
  return ok ? 0 : 1;
}
