// The decoder behind the player: WAV and MP3 streams through the decoder calls.
#include "kom/decoder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <thread>

#include "kom/mp3_stream.h"
#include "kom/tests/sound_fixtures.h"
#include "platform/files/unique_fd.h"

namespace kom {
namespace {

using fixtures::TempDir;

// Collects the rest of a stream as 16-bit samples, asking for `chunk` bytes per call. A result of
// 0 or below ends the loop, so an unknown handle gives an empty vector, the same as a stream
// already at its end. It must not be used on a looping stream, which has no end.
std::vector<int16_t> DecodeAll(DecoderHandle h, size_t chunk = 10000) {
  std::vector<int16_t> out;
  std::vector<uint8_t> buffer(chunk);
  // The cap on calls keeps a decoder that never reports its end from hanging the test run.
  for (int guard = 0; guard < 100000; ++guard) {
    const int got = BASSDEC_ChannelDecode(h, buffer.data(), uint32_t(buffer.size()));
    if (got <= 0) break;
    const auto* s = reinterpret_cast<const int16_t*>(buffer.data());
    // The decoder counts bytes and the vector counts samples, hence the halving: 10000 bytes are
    // 5000 samples.
    out.insert(out.end(), s, s + got / 2);
  }
  return out;
}

// What the decoder reports about an open stream. The length is in bytes of 16-bit output, not in
// samples or in bytes of the source file.
struct StreamInfo {
  int rate = 0;
  int flags = 0;
  int64_t length = 0;
};

StreamInfo Info(DecoderHandle h) {
  StreamInfo info;
  BASSDEC_ChannelGetInfo(h, &info.rate, &info.flags);
  info.length = BASSDEC_StreamGetLength(h, 0);
  return info;
}

// One WAV file to write and read back. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct WavCase {
  const char* name;
  int rate;
  int channels;
  int bits;
  fixtures::WavLayout layout;
};

class WavFormats : public testing::TestWithParam<WavCase> {};

// Writes a ramp in the given format, then expects the stored samples back bit for bit, along with
// the right rate, mono flag, length and duration.
TEST_P(WavFormats, DecodeToTheSixteenBitSamplesThatWereStored) {
  const WavCase& c = GetParam();
  TempDir dir;
  const std::vector<int16_t> pcm = fixtures::Ramp(5000, c.channels);
  fixtures::WriteFile(dir.File("a.wav"), fixtures::WavBytes(pcm, c.rate, c.channels, c.bits, c.layout));

  const DecoderHandle h = BASSDEC_StreamInitialize(0, dir.File("a.wav").c_str(), 0, 0, kStreamDecode);
  ASSERT_NE(h, 0u);
  const StreamInfo info = Info(h);
  EXPECT_EQ(info.rate, c.rate);
  EXPECT_EQ(info.flags, c.channels == 1 ? kChannelMono : 0);
  // Two bytes for each sample whatever the file stores: an 8-bit file reports twice its data size,
  // a 24-bit one two thirds of it.
  EXPECT_EQ(info.length, int64_t(pcm.size()) * 2);
  // Milliseconds, rounded down: 5000 frames at 44100 Hz last 113.4 ms and must be reported as 113.
  EXPECT_EQ(BASSDEC_ChannelGetDuration(h), 5000 * 1000 / c.rate);

  std::vector<int16_t> expected = pcm;
  // Eight bits keep only the high byte of a sample, so the expected values lose their low byte:
  // 1000 becomes 3 * 256 = 768, and -1 becomes -256.
  if (c.bits == 8) {
    for (int16_t& s : expected) s = int16_t((s >> 8) * 256);
  }
  EXPECT_EQ(DecodeAll(h), expected);
  EXPECT_EQ(BASSDEC_ChannelIsActive(h), 0);
  BASSDEC_StreamFree(h);
}

// The rates listed here come out unchanged. A rate such as 32000 would be resampled to 44100 and
// fail the rate check, so odd rates have tests of their own.
INSTANTIATE_TEST_SUITE_P(
    Decoder, WavFormats,
    testing::Values(WavCase{"stereo16", 44100, 2, 16, {}}, WavCase{"mono16", 22050, 1, 16, {}},
                    WavCase{"mono8", 11025, 1, 8, {}}, WavCase{"stereo8", 8000, 2, 8, {}},
                    WavCase{"stereo24", 44100, 2, 24, {}},
                    WavCase{"data_before_fmt", 44100, 2, 16, {.data_first = true}},
                    WavCase{"odd_chunk_first", 22050, 2, 16, {.extra_chunk = true}},
                    // A file cut short: the header declares more data than there is.
                    WavCase{"truncated", 44100, 2, 16, {.declared_extra = 100001}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each file here is broken in one way, and opening must answer with handle 0, the sign of failure,
// instead of a stream that fails later.
TEST(Decoder, RefusesWhatIsNoReadableSound) {
  TempDir dir;
  const std::vector<int16_t> pcm = fixtures::Ramp(100, 2);
  std::string twelve_bits = fixtures::WavBytes(pcm, 44100, 2, 16);
  // Bits per sample stand 14 bytes into the fmt body, which starts at 12 + 8 = 20. Only the low
  // byte needs changing.
  twelve_bits[34] = 12;
  std::string float_tag = fixtures::WavBytes(pcm, 44100, 2, 16);
  // The format tag opens the fmt body; 1 is integer PCM and 3 is floating point.
  float_tag[20] = 3;
  std::string no_data = fixtures::WavBytes(pcm, 44100, 2, 16);
  // Keeps the 12-byte RIFF header and the whole fmt chunk (8 bytes of header, 16 of body), so the
  // format is readable but no data chunk follows.
  no_data.resize(12 + 24);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"text", "just some text, no sound at all\n"},
      {"twelve_bits", twelve_bits},
      {"float_tag", float_tag},
      {"no_data", no_data},
      {"empty", ""}};
  for (const auto& [name, bytes] : cases) {
    fixtures::WriteFile(dir.File(name), bytes);
    EXPECT_EQ(BASSDEC_StreamInitialize(0, dir.File(name).c_str(), 0, 0, kStreamDecode), 0u) << name;
  }
  EXPECT_EQ(BASSDEC_StreamInitialize(0, dir.File("missing.wav").c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(BASSDEC_MusicLoad(0, dir.File("text").c_str(), 0, 0, kMusicFlags), 0u);
}

// A song list may name a FIFO: the MP3 reader refuses it at once instead of waiting for a writer.
TEST(Decoder, AnMp3NamedByAFifoIsRefusedAtOnce) {
  TempDir dir;
  const std::string fifo = dir.File("song.mp3");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Shared with the thread, because a detached thread that is stuck may outlive this function and
  // must still have a valid promise to fulfil.
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> answered = answer->get_future();
  // A thread of its own, since opening a FIFO for reading normally blocks until somebody opens it
  // for writing. It is detached so that the wait below, not a join, decides how long the test
  // takes.
  std::thread([answer, fifo] {
    answer->set_value(Mp3Stream::Open(fifo, false, std::chrono::milliseconds(0)) != nullptr);
  }).detach();
  const bool inTime = answered.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  EXPECT_TRUE(inTime) << "the reader waited for a writer of the FIFO";
  // Lets a stuck reader go (as often as it opens again), so that the test can end.
  const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // With O_NONBLOCK the open fails at once when nobody is reading, so this loop cannot get stuck
  // itself. When a reader is waiting, the open releases it, and closing the descriptor right away
  // gives it an end of file.
  while (answered.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < guard)
    const platform::UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
  // The answer is fetched only if it came in time; otherwise get() could block for good.
  if (inTime) EXPECT_FALSE(answered.get()) << "the FIFO was taken as a song";
}

TEST(Decoder, WavAtAnOddRateComesOutAt44100ByInterpolation) {
  TempDir dir;
  // A slow ramp: every resampled value must lie on the line through the source values.
  const int frames = 32000;
  std::vector<int16_t> pcm(frames);
  // Runs from -16000 to 15999 in steps of one, so it fits 16 bits and a source position can be
  // read straight off a sample's value.
  for (int i = 0; i < frames; ++i) pcm[size_t(i)] = int16_t(i - 16000);
  fixtures::WriteFile(dir.File("a.wav"), fixtures::WavBytes(pcm, 32000, 1, 16));

  const DecoderHandle h = BASSDEC_StreamInitialize(0, dir.File("a.wav").c_str(), 0, 0, kStreamDecode);
  ASSERT_NE(h, 0u);
  const StreamInfo info = Info(h);
  EXPECT_EQ(info.rate, 44100);
  EXPECT_EQ(info.length, 44100 * 2);
  // Reads of 3000 bytes cut the second of sound into about thirty pieces, so the resampler has to
  // carry its position from one call to the next without a jump.
  const std::vector<int16_t> out = DecodeAll(h, 3000);
  ASSERT_EQ(out.size(), 44100u);
  for (size_t k = 0; k < out.size(); k += 97) {
    // Output sample k lies at source position k * 32000 / 44100. For k = 9700 that is 7038.55, so
    // the value must be near -8961.45; the tolerance of one leaves room for rounding either way.
    EXPECT_NEAR(out[k], double(k) * 32000 / 44100 - 16000, 1.0) << k;
  }
  BASSDEC_StreamFree(h);
}

// The reference is a full decode of the same file by the library, so whatever the encoder adds at
// the start or end counts equally on both sides.
TEST(Decoder, Mp3DecodesAsLibmpg123DoesWithRateAndMonoFlag) {
  TempDir dir;
  struct Case { int rate; int channels; };
  for (const Case c : {Case{44100, 2}, Case{22050, 1}}) {
    const std::string path = dir.File("t" + std::to_string(c.rate) + ".mp3");
    ASSERT_TRUE(fixtures::EncodeMp3(path, fixtures::Tone(c.rate, c.channels, c.rate), c.rate,
                                    c.channels, 64));
    const std::vector<int16_t> reference = fixtures::Mpg123Decode(path);
    const DecoderHandle h = BASSDEC_StreamInitialize(0, path.c_str(), 0, 0, kStreamDecode);
    ASSERT_NE(h, 0u);
    const StreamInfo info = Info(h);
    EXPECT_EQ(info.rate, c.rate);
    EXPECT_EQ(info.flags, c.channels == 1 ? kChannelMono : 0);
    EXPECT_EQ(info.length, int64_t(reference.size()) * 2);
    EXPECT_EQ(DecodeAll(h), reference);
    BASSDEC_StreamFree(h);
  }
}

// A scan that runs out of time, as on a slow share, leaves the sound as it was: the length is
// the library's estimate until reading reaches the end, and then the decoded length. A scan that
// finishes knows that length from the start.
TEST(Decoder, Mp3WhoseScanIsGivenUpDecodesAlikeAndLearnsItsLengthAtTheEnd) {
  using fixtures::Mp3Tag;
  TempDir dir;
  // The four kinds of header frame matter because a length known before reading may come from such
  // a frame, while the decoded length must not depend on it.
  for (const Mp3Tag tag : {Mp3Tag::kNone, Mp3Tag::kCbrInfo, Mp3Tag::kVbrXing, Mp3Tag::kVbrBare}) {
    SCOPED_TRACE(int(tag));
    const std::string path = dir.File("t" + std::to_string(int(tag)) + ".mp3");
    ASSERT_TRUE(fixtures::EncodeMp3(path, fixtures::Tone(3 * 44100, 2, 44100), 44100, 2, 128, tag));
    const std::vector<int16_t> reference = fixtures::Mpg123Decode(path);
    const int64_t bytes = int64_t(reference.size()) * 2;

    const std::unique_ptr<Mp3Stream> scanned = Mp3Stream::Open(path, true);
    ASSERT_TRUE(scanned);
    EXPECT_TRUE(scanned->LengthExact());
    EXPECT_EQ(scanned->LengthBytes(), bytes);

    // A time limit of zero makes the scan give up on any machine, so the test needs no slow disk.
    const std::unique_ptr<Mp3Stream> given_up = Mp3Stream::Open(path, true, std::chrono::milliseconds(0));
    ASSERT_TRUE(given_up);
    EXPECT_FALSE(given_up->LengthExact());
    EXPECT_GT(given_up->LengthBytes(), 0);
    std::vector<int16_t> decoded, buffer(5000);
    // Reads until the stream itself says it is at its end, because only then does it have to know
    // the exact length. The cap guards against a stream that never gets there.
    for (int guard = 0; guard < 10000 && !given_up->AtEnd(); ++guard) {
      const size_t got = given_up->Read(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 2);
      decoded.insert(decoded.end(), buffer.begin(), buffer.begin() + long(got / 2));
    }
    EXPECT_TRUE(decoded == reference);
    EXPECT_TRUE(given_up->LengthExact());
    EXPECT_EQ(given_up->LengthBytes(), bytes);
  }
}

// Without a whole seek index a seek lands by estimate, near the place asked for (reading every
// frame before it would take minutes on a slow share); the stream counts on from that place.
TEST(Decoder, Mp3WhoseScanIsGivenUpSeeksNearThePlaceAskedFor) {
  TempDir dir;
  const std::string path = dir.File("minute.mp3");
  // A rising tone: each place of the song has a pitch of its own.
  std::vector<int16_t> chirp(size_t(60 * 44100) * 2);
  for (size_t i = 0; i < chirp.size() / 2; ++i) {
    const double t = double(i) / 44100;
    // The phase 200t + 15t² gives a pitch of 200 + 30t Hz, rising from 200 to 2000 Hz over the
    // minute. Half a second therefore shifts the pitch by 15 Hz, which lets the comparison below
    // tell places apart.
    chirp[2 * i] = chirp[2 * i + 1] = int16_t(9000 * std::sin(2 * M_PI * (200 * t + 15 * t * t)));
  }
  ASSERT_TRUE(fixtures::EncodeMp3(path, chirp, 44100, 2, 128));
  const std::vector<int16_t> reference = fixtures::Mpg123Decode(path);
  const int64_t frames = int64_t(reference.size()) / 2;
  for (int percent = 5; percent < 100; percent += 8) {
    SCOPED_TRACE(percent);
    // A fresh stream for each place, so that no seek profits from what an earlier one has read.
    const std::unique_ptr<Mp3Stream> stream = Mp3Stream::Open(path, true, std::chrono::milliseconds(0));
    ASSERT_TRUE(stream);
    const int64_t target = frames * percent / 100;
    // Seek and Tell count bytes, and a stereo frame of 16-bit samples takes four.
    ASSERT_TRUE(stream->Seek(target * 4));
    EXPECT_EQ(stream->Tell(), target * 4);
    std::vector<int16_t> heard(2 * 4410);
    ASSERT_EQ(stream->Read(reinterpret_cast<uint8_t*>(heard.data()), heard.size() * 2), heard.size() * 2);
    // Where in the song that sound fits best, from its third frame on (the first frames after a
    // seek are decoded without what came before them): within half a second of the target.
    auto misfit = [&](int64_t at) {
      double sum = 0;
      // Index 6000 is frame 3000, within the third MP3 frame of 1152. A step of 8 compares the
      // left sample of every fourth frame, which is enough since both channels are alike.
      for (size_t k = 6000; k < heard.size(); k += 8) sum += std::abs(double(heard[k]) - reference[size_t(at) * 2 + k]);
      return sum / double((heard.size() - 6000) / 8);
    };
    int64_t best = 0;
    double least = 1e18;
    // Searches a second to either side, twice the tolerance, so a seek that lands too far off is
    // still found and measured. The upper bound keeps the 4410 frames compared inside the
    // reference.
    for (int64_t at = std::max<int64_t>(0, target - 44100); at < std::min(frames - 4410, target + 44100); ++at) {
      const double m = misfit(at);
      if (m < least) least = m, best = at;
    }
    // Checked before the distance, because the best of many bad matches would say nothing about
    // where the seek landed.
    EXPECT_LT(least, 300) << "no place of the song sounds alike";
    EXPECT_NEAR(best, target, 22050);
  }
}

TEST(Decoder, Mp3AtAnOddRateIsResampledTo44100) {
  TempDir dir;
  const std::string path = dir.File("t32.mp3");
  ASSERT_TRUE(fixtures::EncodeMp3(path, fixtures::Tone(64000, 2, 32000), 32000, 2, 96));
  const size_t native_frames = fixtures::Mpg123Decode(path).size() / 2;
  const DecoderHandle h = BASSDEC_StreamInitialize(0, path.c_str(), 0, 0, kStreamDecode);
  ASSERT_NE(h, 0u);
  const StreamInfo info = Info(h);
  EXPECT_EQ(info.rate, 44100);
  // The allowance of 1200 frames is a little more than one MP3 frame of 1152, about 27 ms at 44100
  // Hz.
  EXPECT_NEAR(double(info.length) / 4, double(native_frames) * 44100 / 32000, 1200);
  EXPECT_NEAR(BASSDEC_ChannelGetDuration(h), double(native_frames) * 1000 / 32000, 30);
  EXPECT_NEAR(double(DecodeAll(h).size()) / 2, double(info.length) / 4, 1200);
  BASSDEC_StreamFree(h);
}

// Decoding in two pieces with a seek between gives what decoding in one piece gives.
TEST(Decoder, TwoPiecesWithASeekBetweenEqualOnePiece) {
  TempDir dir;
  const std::string mp3 = dir.File("a.mp3"), wav = dir.File("a.wav"), odd = dir.File("b.wav");
  ASSERT_TRUE(fixtures::EncodeMp3(mp3, fixtures::Tone(3 * 44100, 2, 44100), 44100, 2, 128));
  fixtures::WriteFile(wav, fixtures::WavBytes(fixtures::Tone(50000, 2, 22050), 22050, 2, 16));
  fixtures::WriteFile(odd, fixtures::WavBytes(fixtures::Tone(50000, 1, 48000), 48000, 1, 24));
  // An MP3, a WAV at a rate that passes through and a 24-bit WAV that is resampled: three ways in
  // which a position in the output maps to a place in the file.
  for (const std::string& path : {mp3, wav, odd}) {
    const DecoderHandle whole = BASSDEC_StreamInitialize(0, path.c_str(), 0, 0, kStreamDecode);
    const std::vector<int16_t> one_piece = DecodeAll(whole);
    BASSDEC_StreamFree(whole);

    const DecoderHandle h = BASSDEC_StreamInitialize(0, path.c_str(), 0, 0, kStreamDecode);
    std::vector<uint8_t> first(70560);
    const int got = BASSDEC_ChannelDecode(h, first.data(), uint32_t(first.size()));
    ASSERT_EQ(got, 70560) << path;
    // Moves away and decodes there on purpose, so that decoder and resampler hold state from
    // another place before the return to the end of the first piece.
    ASSERT_TRUE(BASSDEC_ChannelSetPosition(h, 20000));
    std::vector<uint8_t> elsewhere(4000);
    BASSDEC_ChannelDecode(h, elsewhere.data(), 4000);
    ASSERT_TRUE(BASSDEC_ChannelSetPosition(h, got));
    EXPECT_EQ(BASSDEC_ChannelGetPosition(h), got);
    std::vector<int16_t> two_pieces(reinterpret_cast<int16_t*>(first.data()),
                                    reinterpret_cast<int16_t*>(first.data()) + got / 2);
    const std::vector<int16_t> rest = DecodeAll(h);
    two_pieces.insert(two_pieces.end(), rest.begin(), rest.end());
    EXPECT_EQ(two_pieces, one_piece) << path;
    BASSDEC_StreamFree(h);
  }
}

TEST(Decoder, LoopingStreamStartsOverAndStaysActive) {
  TempDir dir;
  const std::vector<int16_t> pcm = fixtures::Ramp(1000, 2);
  fixtures::WriteFile(dir.File("a.wav"), fixtures::WavBytes(pcm, 44100, 2, 16));
  const DecoderHandle h = BASSDEC_StreamInitialize(0, dir.File("a.wav").c_str(), 0, 0, kStreamDecode);
  BASSDEC_ChannelSetLooping(h, 1);
  // Room for two and a half passes of the 1000 frames. One call must fill it all, crossing the end
  // of the file twice.
  std::vector<int16_t> out(2500 * 2);
  EXPECT_EQ(BASSDEC_ChannelDecode(h, out.data(), 10000), 10000);
  // A pass is 2000 samples, so index 2000 opens the second pass and 4007 is the eighth sample of
  // the third.
  EXPECT_EQ(out[2000], pcm[0]);
  EXPECT_EQ(out[4000 + 7], pcm[7]);
  EXPECT_EQ(BASSDEC_ChannelIsActive(h), 1);
  BASSDEC_StreamFree(h);
}

// A damaged MP3 gives what is sound and then ends, never more than asked.
TEST(Decoder, DamagedMp3PlaysWhatIsSoundAndEnds) {
  TempDir dir;
  const std::string good = dir.File("good.mp3");
  ASSERT_TRUE(fixtures::EncodeMp3(good, fixtures::Tone(2 * 44100, 2, 44100), 44100, 2, 128));
  std::string bytes = fixtures::ReadFile(good);
  std::string cut = bytes.substr(0, bytes.size() / 2 + 77);
  std::string garbled = bytes;
  // At 128 kbit/s an MP3 frame takes about 417 bytes, so 3000 bytes spoil some seven frames in a
  // row, with sound frames on both sides.
  for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 3000; ++i) garbled[i] = char(i * 37);
  fixtures::WriteFile(dir.File("cut.mp3"), cut);
  fixtures::WriteFile(dir.File("garbled.mp3"), garbled);
  for (const char* name : {"cut.mp3", "garbled.mp3"}) {
    const DecoderHandle h = BASSDEC_StreamInitialize(0, dir.File(name).c_str(), 0, 0, kStreamDecode);
    ASSERT_NE(h, 0u) << name;
    // The bytes past the 7056 asked for hold a marker value that shows any write beyond the
    // request.
    std::vector<uint8_t> buffer(7057 + 16, 0xAB);
    int64_t total = 0;
    for (int guard = 0; guard < 10000; ++guard) {
      const int got = BASSDEC_ChannelDecode(h, buffer.data(), 7056);
      ASSERT_LE(got, 7056);
      EXPECT_EQ(buffer[7056], 0xAB);  // nothing written past what was asked
      if (got <= 0) break;
      total += got;
    }
    // At least half a second must come out of either file, and at most the two seconds encoded
    // plus four MP3 frames of padding.
    EXPECT_GT(total, 44100 * 4 / 2) << name;
    EXPECT_LE(total, 2 * 44100 * 4 + 4 * 1152 * 4) << name;
    EXPECT_EQ(BASSDEC_ChannelIsActive(h), 0) << name;
    BASSDEC_StreamFree(h);
  }
}

TEST(Decoder, FreeReleasesEveryFileStream) {
  TempDir dir;
  fixtures::WriteFile(dir.File("a.wav"), fixtures::WavBytes(fixtures::Ramp(10, 2), 44100, 2, 16));
  const DecoderHandle a = BASSDEC_StreamInitialize(0, dir.File("a.wav").c_str(), 0, 0, 0);
  const DecoderHandle b = BASSDEC_StreamInitialize(0, dir.File("a.wav").c_str(), 0, 0, 0);
  // Opening one file twice gives two independent handles, so the release below has more than one
  // stream to find.
  ASSERT_NE(a, b);
  BASSDEC_Free();
  // After the release the old handles must be unknown: queries answer -1 and freeing one again
  // reports false.
  EXPECT_EQ(BASSDEC_StreamGetLength(a, 0), -1);
  EXPECT_EQ(BASSDEC_ChannelDecode(b, nullptr, 0), -1);
  EXPECT_FALSE(BASSDEC_StreamFree(a));
}

}  // namespace
}  // namespace kom
