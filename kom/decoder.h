#pragma once
// The audio decoder behind the player: handles to MP3 (libmpg123) and WAV streams, with the
// calls and results the player, the WAV decoding and the duration query rely on.
// Handles may be used from several threads; each call is complete in itself.
#include <cstdint>
#include <memory>

#include "kom/pcm_stream.h"

namespace kom {

using DecoderHandle = uint32_t;

constexpr uint32_t kStreamDecode = 0x20000;  // flag of StreamInitialize for playing and decoding
constexpr int kChannelMono = 2;              // flag of ChannelGetInfo for a mono source
constexpr uint32_t kMusicFlags = 257;

// Modules are not read and positions are always bytes (durations come in ms from their own
// call), so these two settings are taken and change nothing.
bool BASSDEC_SetMusicFormat(int rate, int flags);
bool BASSDEC_SetStreamPosMode(int mode);
// Opens a file as a stream (MP3 or WAV); 0 when it cannot be opened.
DecoderHandle BASSDEC_StreamInitialize(int memory, const char* path, uint32_t offset,
                                       uint32_t length, uint32_t flags);
// Module formats are not read: always 0.
DecoderHandle BASSDEC_MusicLoad(int memory, const char* path, uint32_t offset, uint32_t length,
                                uint32_t flags);
bool BASSDEC_ChannelSetLooping(DecoderHandle handle, int flag);
// Decoded length in bytes at the stream's rate and channel count; -1 for a bad handle.
int64_t BASSDEC_StreamGetLength(DecoderHandle handle, int mode);
bool BASSDEC_ChannelGetInfo(DecoderHandle handle, int* rate, int* flags);
int BASSDEC_ChannelIsActive(DecoderHandle handle);
// Writes up to `bytes` bytes of 16-bit PCM; the bytes written, -1 for a bad handle. A looping
// stream starts over at its end.
int BASSDEC_ChannelDecode(DecoderHandle handle, void* buffer, uint32_t bytes);
bool BASSDEC_ChannelSetPosition(DecoderHandle handle, int64_t byte_position);
int64_t BASSDEC_ChannelGetPosition(DecoderHandle handle);  // -1 for a bad handle
int BASSDEC_ChannelGetDuration(DecoderHandle handle);      // ms; -1 for a bad handle
bool BASSDEC_StreamFree(DecoderHandle handle);
bool BASSDEC_MusicFree(DecoderHandle handle);
// Frees every stream opened from a file.
bool BASSDEC_Free();

// Why the last StreamInitialize on this thread gave 0: the errno of the read of the file that
// failed; 0 when the file was read and is no sound file (or the path was empty).
int DecoderOpenError();
// The errno of a read of the stream's file that failed, which stopped the stream short of its
// end; 0 when none failed (also for a bad handle).
int DecoderReadError(DecoderHandle handle);

// Gives a handle to a stream made in this library (the CD player's sectors). BASSDEC_Free
// leaves it alone; BASSDEC_StreamFree releases it.
DecoderHandle RegisterStream(std::unique_ptr<PcmStream> stream);

}  // namespace kom
