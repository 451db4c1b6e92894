#pragma once
// The gogo-style encoder interface: the MPGE_* entry points, their configuration ids and
// their answers. The front-end loads a library offering it; adapters/gogo_lame.cpp is ours.
// The calls work on the coder of the calling thread (ours keeps one per thread); the
// configuration is the calling thread's too.

#include <cstdint>

extern "C" {

// Input callback of the reader mode: fills `length` bytes of `buffer`.
// Answers 0 data delivered, 1 the stream has ended (buffer zero-filled), other values errors.
typedef int (*GogoReader)(void* buffer, unsigned long length);

// Pointer handed with gogo::kInput / gogo::kFromReader.
struct GogoReaderInput {
  GogoReader reader;
  int32_t size;             // -1: open-ended
  int32_t bits_per_sample;
  int32_t sample_rate;
  int32_t channels;
};

typedef int (*MPGE_initializeWork_t)();
typedef int (*MPGE_setConfigure_t)(int id, uintptr_t value, const void* pointer);
typedef int (*MPGE_getConfigure_t)(int id, void* result);
typedef int (*MPGE_detectConfigure_t)();
typedef int (*MPGE_processFrame_t)();
typedef int (*MPGE_closeCoder_t)();
typedef int (*MPGE_endCoder_t)();
typedef int (*MPGE_getVersion_t)(uint32_t* version, char* text);  // text: at least 260 bytes
typedef int (*MPGE_getUnitStates_t)(uint32_t* units);
}

namespace gogo {

// Configuration ids (MPGE_setConfigure / MPGE_getConfigure).
enum ConfigId : int {
  kInput = 1,              // value kFromFile (pointer: path) or kFromReader (pointer: GogoReaderInput)
  kOutput = 2,             // value kToFile (pointer: path) or kToDescriptor (pointer: int32_t fd)
  kInputLittleEndian = 3,  // 1: reader samples are little-endian
  kBitRate = 4,            // kbit/s
  kHighQuality = 8,        // 1: slower, better search
  kVbr = 9,                // 0: constant bit rate
  kUseUnit1 = 10,          // processing units offered by MPGE_getUnitStates
  kUseUnit2 = 11,
  kEmphasis = 12,          // 0: none
  kCrc = 13,               // 1: protect frames with a CRC
  kOutputRate = 15,        // get: output sample rate
  kFrameSamples = 16,      // get: samples per frame and channel
};

enum InputKind : uintptr_t { kFromFile = 0, kFromReader = 2 };
// kToFile makes the file anew (a link or a file already under the name is an output error);
// kToDescriptor writes through the caller's open descriptor, which the caller closes.
enum OutputKind : uintptr_t { kToFile = 0, kToDescriptor = 1 };

// Unit bits of MPGE_getUnitStates.
enum UnitBit : uint32_t { kUnit1 = 2, kUnit2 = 4 };

// Answers of the entry points.
enum Answer : int {
  kOk = 0,
  kLastFrame = 1,     // MPGE_processFrame: the stream is complete
  kInputError = 13,
  kOutputError = 14,
  kBadConfig = 15,
  kEncodeError = 16,
  kFormatError = 17,  // the input is not 16-bit PCM WAV
  kNotReady = 18,     // a call out of order
  kWriteError = 24,
};

// Answers of the reader callback.
enum ReaderAnswer : int { kReaderData = 0, kReaderEnded = 1, kReaderNoInput = 13, kReaderNoBuffer = 21 };

}  // namespace gogo
