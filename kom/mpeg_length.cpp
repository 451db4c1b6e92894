#include "kom/mpeg_length.h"

#include <algorithm>
#include <cstring>

#include "kom/pcm_stream.h"

namespace kom {

namespace {

constexpr int64_t kDecoderDelay = 529;   // samples the Layer III decoder delays its output by
constexpr size_t kFramesLook = 4096;     // holds three frames of any bit rate
constexpr int64_t kMostFrames = 0xFFFFFFFFll / 4 / 1152;  // more is taken as an endless stream

// Layer III bit rates in kbit/s: MPEG-1, then MPEG-2 and 2.5.
constexpr int kKbps[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                              {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
// Sample rates by version bits (0: MPEG-2.5, 2: MPEG-2, 3: MPEG-1) and rate bits.
constexpr int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000},
                              {44100, 48000, 32000}};

struct FrameHeader {
  int version = 0, bitrateIndex = 0, rate = 0, bytes = 0;
  bool lsf = false, mono = false;
  int SamplesPerFrame() const { return lsf ? 576 : 1152; }
};

std::optional<FrameHeader> ReadHeader(const unsigned char* h) {
  FrameHeader header;
  header.version = (h[1] >> 3) & 3;
  const int layer = (h[1] >> 1) & 3, rateBits = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
  header.bitrateIndex = h[2] >> 4;
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || header.version == 1 || layer != 1 ||
      header.bitrateIndex == 0 || header.bitrateIndex == 15 || rateBits == 3) {
    return std::nullopt;
  }
  header.lsf = header.version != 3;
  header.rate = kRates[header.version][rateBits];
  header.mono = (h[3] >> 6) == 3;
  header.bytes = 144000 * kKbps[header.lsf][header.bitrateIndex] / (header.rate << int(header.lsf)) +
                 padding;
  return header;
}

uint32_t Be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Where the audio starts: after one ID3v2 tag (and its footer), or at 0; nullopt for a tag the
// decoder would not skip the same way.
std::optional<int64_t> AudioStart(const unsigned char* head, size_t size) {
  if (size < 10 || std::memcmp(head, "ID3", 3) != 0) return 0;
  if (head[3] == 0xFF || head[4] == 0xFF) return std::nullopt;
  int64_t body = 0;
  for (int i = 6; i < 10; ++i) {
    if (head[i] & 0x80) return std::nullopt;
    body = body << 7 | head[i];
  }
  return 10 + body + ((head[5] & 0x10) ? 10 : 0);
}

// Samples the decoder gives for `frames` frames with the encoder's delay and padding cut: the
// decoder's own delay stands in for a padding shorter than it.
int64_t GaplessSamples(int64_t frames, int spf, int64_t delay, int64_t padding) {
  const int64_t whole = frames * spf, begin = delay + kDecoderDelay;
  const int64_t end = whole - padding + kDecoderDelay;
  return whole > end ? end - begin : whole - begin;
}

// The length from a Xing or Info frame; nullopt when the frame has no frame count.
std::optional<int64_t> TaggedSamples(const unsigned char* body, int size, const FrameHeader& h) {
  int at = (h.mono ? (h.lsf ? 9 : 17) : (h.lsf ? 17 : 32)) + 4;
  const uint32_t flags = Be32(body + at);
  at += 4;
  if (!(flags & 1) || size < at + 4) return std::nullopt;
  const int64_t frames = Be32(body + at);
  if (frames <= 0 || frames > kMostFrames) return std::nullopt;
  at += 4;
  for (const auto& [flag, bytes] : {std::pair{2u, 4}, {4u, 100}, {8u, 4}}) {
    if (!(flags & flag)) continue;
    if (size < at + bytes) return GaplessSamples(frames, h.SamplesPerFrame(), 0, 0);
    at += bytes;
  }
  // The encoder's block: a name, then at byte 21 its delay and padding, 12 bits each.
  if (size < at + 24 || body[at] == 0) return GaplessSamples(frames, h.SamplesPerFrame(), 0, 0);
  const unsigned char* delays = body + at + 21;
  const int64_t delay = int64_t(delays[0]) << 4 | delays[1] >> 4;
  const int64_t padding = (int64_t(delays[1]) << 8 | delays[2]) & 0xFFF;
  return GaplessSamples(frames, h.SamplesPerFrame(), delay, padding);
}

// A Xing or Info frame: zeros after the side information's first two bytes, then the name.
bool IsTagFrame(const unsigned char* body, int size, const FrameHeader& h) {
  const int at = h.mono ? (h.lsf ? 9 : 17) : (h.lsf ? 17 : 32);
  if (size < at + 8) return false;
  for (int i = 2; i < at; ++i)
    if (body[i] != 0) return false;
  return std::memcmp(body + at, "Xing", 4) == 0 || std::memcmp(body + at, "Info", 4) == 0;
}

}  // namespace

std::optional<MpegLength> PlainMpegLength(const ReadAt& read, int64_t fileSize) {
  unsigned char look[kFramesLook];
  size_t got = read(0, look, 10);
  const std::optional<int64_t> start = AudioStart(look, got);
  if (!start || *start >= fileSize) return std::nullopt;
  got = read(*start, look, sizeof look);
  if (got < 4) return std::nullopt;
  const std::optional<FrameHeader> first = ReadHeader(look);
  if (!first || !IsPlayerRate(first->rate) || size_t(first->bytes) + 4 > got) return std::nullopt;
  // The decoder takes the first frame only when the next one follows it alike.
  const std::optional<FrameHeader> next = ReadHeader(look + first->bytes);
  if (!next || next->version != first->version || next->rate != first->rate ||
      next->mono != first->mono) {
    return std::nullopt;
  }
  const unsigned char* body = look + 4;
  const int bodySize = first->bytes - 4;
  if (IsTagFrame(body, bodySize, *first)) {
    const std::optional<int64_t> samples = TaggedSamples(body, bodySize, *first);
    if (!samples) return std::nullopt;
    return MpegLength{*samples, first->rate};
  }
  // No count: an estimate from the size, which holds only for a constant bit rate.
  if (bodySize >= 36 && std::memcmp(body + 32, "VBRI", 4) == 0) return std::nullopt;
  if (next->bitrateIndex != first->bitrateIndex) return std::nullopt;
  unsigned char tail[3] = {};
  const bool endTag = fileSize >= 128 && read(fileSize - 128, tail, 3) == 3 &&
                      std::memcmp(tail, "TAG", 3) == 0;
  const int64_t length = fileSize - (endTag ? 128 : 0);
  // The decoder divides by the size of the frame it read, padding and all.
  return MpegLength{int64_t(double(length) / first->bytes * first->SamplesPerFrame()), first->rate,
                    true};
}

}  // namespace kom
