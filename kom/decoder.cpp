/*
 * Keeps open sound streams in one process-wide table and hands callers plain numbers for them.
 * Opening picks a WAV or MP3 reader and files it under a new handle; the channel calls look that
 * handle up and forward to the reader. Two levels of lock are at work: the table's lock covers
 * finding, adding and removing, while a channel's own lock covers the work on its stream, so a
 * long decode of one stream does not hold up calls on another.
 */
#include "kom/decoder.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "kom/mp3_stream.h"
#include "kom/wav_reader.h"
#include "platform/files/regular_file.h"

namespace kom {

namespace {

// One open stream with the lock that serialises calls on it. from_file decides whether
// BASSDEC_Free drops it; streams given to RegisterStream carry false and stay.
struct Channel {
  std::mutex mutex;
  std::unique_ptr<PcmStream> stream;
  bool looping = false;
  bool from_file = true;
};

struct Table {
  std::mutex mutex;
  std::map<DecoderHandle, std::shared_ptr<Channel>> channels;
  DecoderHandle next = 1;
};

// Never destroyed: the library's unload hook still frees streams after static destructors ran.
Table& Streams() {
  static Table* table = new Table;
  return *table;
}

// The table's lock ends with this call, but the returned shared pointer keeps the channel alive. A
// handle freed by another thread in the middle of a decode therefore loses its entry at once, and
// its stream goes when that decode returns.
std::shared_ptr<Channel> Find(DecoderHandle handle) {
  Table& table = Streams();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.channels.find(handle);
  return it == table.channels.end() ? nullptr : it->second;
}

DecoderHandle Add(std::unique_ptr<PcmStream> stream, bool from_file) {
  auto channel = std::make_shared<Channel>();
  channel->stream = std::move(stream);
  channel->from_file = from_file;
  Table& table = Streams();
  std::lock_guard<std::mutex> lock(table.mutex);
  DecoderHandle handle = table.next++;
  // Zero means failure to callers, so the counter skips it when it wraps after 4294967295.
  if (table.next == 0) table.next = 1;
  table.channels[handle] = std::move(channel);
  return handle;
}

// Streams for playing and decoding know their exact length; a duration query takes the
// quick estimate.
// The errno of the read that failed the last opening on this thread.
thread_local int g_open_error = 0;

std::unique_ptr<PcmStream> OpenFile(const char* path, uint32_t flags) {
  // Cleared first, so that a failure left by an earlier file on this thread is not reported for
  // this one.
  g_open_error = 0;
  // A pipe or device named as a song would block the opening thread for good.
  if (!platform::IsReadableRegularFile(path)) return nullptr;
  if (auto wav = WavStream::Open(path, &g_open_error)) return wav;
  if (g_open_error != 0) return nullptr;  // the file could not be read: no MP3 either
  return Mp3Stream::Open(path, (flags & kStreamDecode) != 0, kScanBudget, &g_open_error);
}

}  // namespace

bool BASSDEC_SetMusicFormat(int, int) { return true; }
bool BASSDEC_SetStreamPosMode(int) { return true; }

DecoderHandle BASSDEC_StreamInitialize(int, const char* path, uint32_t, uint32_t, uint32_t flags) {
  if (path == nullptr || *path == '\0') return 0;
  std::unique_ptr<PcmStream> stream = OpenFile(path, flags);
  return stream ? Add(std::move(stream), true) : 0;
}

int DecoderOpenError() { return g_open_error; }

// A failed read shows in BASSDEC_ChannelDecode only as a short count, so WavDecodeJob::Step asks
// here before it takes a short block for the end of the song.
int DecoderReadError(DecoderHandle handle) {
  auto channel = Find(handle);
  if (!channel) return 0;
  std::lock_guard<std::mutex> lock(channel->mutex);
  return channel->stream->ReadError();
}

DecoderHandle BASSDEC_MusicLoad(int, const char*, uint32_t, uint32_t, uint32_t) { return 0; }

DecoderHandle RegisterStream(std::unique_ptr<PcmStream> stream) {
  return stream ? Add(std::move(stream), false) : 0;
}

bool BASSDEC_ChannelSetLooping(DecoderHandle handle, int flag) {
  auto channel = Find(handle);
  if (!channel) return false;
  std::lock_guard<std::mutex> lock(channel->mutex);
  channel->looping = flag != 0;
  return true;
}

int64_t BASSDEC_StreamGetLength(DecoderHandle handle, int) {
  auto channel = Find(handle);
  if (!channel) return -1;
  std::lock_guard<std::mutex> lock(channel->mutex);
  return channel->stream->LengthBytes();
}

bool BASSDEC_ChannelGetInfo(DecoderHandle handle, int* rate, int* flags) {
  auto channel = Find(handle);
  if (!channel) return false;
  std::lock_guard<std::mutex> lock(channel->mutex);
  if (rate != nullptr) *rate = channel->stream->Rate();
  if (flags != nullptr) *flags = channel->stream->Channels() == 1 ? kChannelMono : 0;
  return true;
}

int BASSDEC_ChannelIsActive(DecoderHandle handle) {
  auto channel = Find(handle);
  if (!channel) return 0;
  std::lock_guard<std::mutex> lock(channel->mutex);
  // A looping channel counts as active even at its end, since the next decode starts it over.
  return channel->looping || !channel->stream->AtEnd() ? 1 : 0;
}

int BASSDEC_ChannelDecode(DecoderHandle handle, void* buffer, uint32_t bytes) {
  auto channel = Find(handle);
  if (!channel) return -1;
  std::lock_guard<std::mutex> lock(channel->mutex);
  PcmStream& stream = *channel->stream;
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = stream.Read(out, bytes);
  // A looping stream starts over, unless it gave nothing since its start (an empty stream).
  while (channel->looping && done < bytes - bytes % stream.FrameBytes() && stream.Tell() > 0) {
    if (!stream.Seek(0)) break;
    const size_t more = stream.Read(out + done, bytes - done);
    // Without this stop, a stream that gives nothing after the rewind could keep the loop going
    // for good.
    if (more == 0) break;
    done += more;
  }
  return int(done);
}

bool BASSDEC_ChannelSetPosition(DecoderHandle handle, int64_t byte_position) {
  auto channel = Find(handle);
  if (!channel) return false;
  std::lock_guard<std::mutex> lock(channel->mutex);
  return channel->stream->Seek(byte_position);
}

int64_t BASSDEC_ChannelGetPosition(DecoderHandle handle) {
  auto channel = Find(handle);
  if (!channel) return -1;
  std::lock_guard<std::mutex> lock(channel->mutex);
  return channel->stream->Tell();
}

int BASSDEC_ChannelGetDuration(DecoderHandle handle) {
  auto channel = Find(handle);
  if (!channel) return -1;
  std::lock_guard<std::mutex> lock(channel->mutex);
  const PcmStream& stream = *channel->stream;
  const int64_t per_second = int64_t(stream.Rate()) * stream.FrameBytes();
  // For 16-bit stereo at 44100 Hz a second is 176400 bytes, so 441000 bytes give 2500 ms.
  const int64_t ms = per_second > 0 ? stream.LengthBytes() * 1000 / per_second : 0;
  return int(std::min<int64_t>(ms, INT32_MAX));
}

bool BASSDEC_StreamFree(DecoderHandle handle) {
  // Declared before the lock and so destroyed after it: closing the stream does not hold up the
  // table.
  std::shared_ptr<Channel> gone;
  Table& table = Streams();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.channels.find(handle);
  if (it == table.channels.end()) return false;
  gone = std::move(it->second);
  table.channels.erase(it);
  return true;
}

bool BASSDEC_MusicFree(DecoderHandle) { return false; }

bool BASSDEC_Free() {
  Table& table = Streams();
  std::lock_guard<std::mutex> lock(table.mutex);
  std::erase_if(table.channels, [](const auto& entry) { return entry.second->from_file; });
  return true;
}

}  // namespace kom
