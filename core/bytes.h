#pragma once
// Little-endian, packed, unaligned byte streams: the layout of every file
// record, network message and entity record.
//
// ByteReader never reads past its end: a read that does not fit sets a
// sticky error flag and yields zero, so a caller checks once after a run of
// reads instead of before each one.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QUILO {

inline void PutU8(uint8_t* p, uint8_t v) { p[0] = v; }
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
inline void PutF32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutU32(p, bits);
}

inline uint8_t GetU8(const uint8_t* p) { return p[0]; }
inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (static_cast<uint16_t>(p[1]) << 8));
}
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
inline float GetF32(const uint8_t* p) {
  const uint32_t bits = GetU32(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// Writes into a caller's buffer; the buffer must be large enough (records
// have fixed maximum lengths). `Size()` is the number of bytes written.
class ByteWriter {
 public:
  explicit ByteWriter(uint8_t* out) : start_(out), cur_(out) {}
  void U8(uint8_t v) { PutU8(cur_, v); cur_ += 1; }
  void U16(uint16_t v) { PutU16(cur_, v); cur_ += 2; }
  void U32(uint32_t v) { PutU32(cur_, v); cur_ += 4; }
  void I32(int32_t v) { PutI32(cur_, v); cur_ += 4; }
  void F32(float v) { PutF32(cur_, v); cur_ += 4; }
  void Bytes(const void* src, size_t n) { std::memcpy(cur_, src, n); cur_ += n; }
  int32_t Size() const { return static_cast<int32_t>(cur_ - start_); }

 private:
  uint8_t* start_;
  uint8_t* cur_;
};

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8() { return Fits(1) ? GetU8(Advance(1)) : 0; }
  uint16_t U16() { return Fits(2) ? GetU16(Advance(2)) : 0; }
  uint32_t U32() { return Fits(4) ? GetU32(Advance(4)) : 0; }
  int32_t I32() { return Fits(4) ? GetI32(Advance(4)) : 0; }
  float F32() { return Fits(4) ? GetF32(Advance(4)) : 0.0f; }
  bool Bytes(void* dst, size_t n) {
    if (!Fits(n)) return false;
    std::memcpy(dst, Advance(n), n);
    return true;
  }
  bool Skip(size_t n) {
    if (!Fits(n)) return false;
    Advance(n);
    return true;
  }
  bool Ok() const { return ok_; }
  size_t Offset() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  const uint8_t* Here() const { return data_ + pos_; }

 private:
  bool Fits(size_t n) {
    if (!ok_ || n > size_ - pos_) {
      ok_ = false;
      return false;
    }
    return true;
  }
  const uint8_t* Advance(size_t n) {
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace QUILO
