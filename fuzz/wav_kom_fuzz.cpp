// The player's WAV reader: header, then the samples read through and sought as the player does.
#include "fuzz/fuzz_support.h"
#include "kom/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto stream = kom::WavStream::Open(fuzz::InputFile(data, size, "input.wav"));
  if (!stream) return 0;
  uint8_t buffer[4096];
  for (int i = 0; i < 64 && !stream->AtEnd(); ++i)
    if (stream->Read(buffer, sizeof buffer) == 0) break;
  stream->Seek(stream->LengthBytes() / 2);
  stream->Read(buffer, sizeof buffer);
  return 0;
}
