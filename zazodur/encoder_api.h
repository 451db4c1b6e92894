// What the worker uses of libzrtmp3enc: load, start, poll, stop and unload one encoding.
// Results as the library gives them; progress in per mille or a negative code.
#pragma once

namespace zazodur {

class EncoderApi {
 public:
  virtual ~EncoderApi() = default;
  virtual int LoadEncoder() = 0;
  virtual int UnloadEncoder() = 0;
  virtual int StartFile(const char* wav, const char* mp3, int kbps) = 0;
  virtual int StartStream(const char* wav, const char* mp3, int kbps) = 0;
  virtual int StopStream() = 0;
  virtual int Stop() = 0;
  // -1 (no encoder) when the library or its entry point is missing.
  virtual int GetProgress() = 0;
};

}  // namespace zazodur
