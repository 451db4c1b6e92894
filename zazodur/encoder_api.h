// What the worker uses of libzrtmp3enc: load, start, poll, stop and unload one encoding, and
// the numbered file encodings that run beside each other. Results as the library gives them;
// progress in per mille or a negative code.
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
  // File encoding number job (1 to kEncoderJobs), each in a record of its own.
  virtual int StartFileJob(int job, const char* wav, const char* mp3, int kbps) = 0;
  virtual int GetProgressJob(int job) = 0;  // -1 when the library or its entry point is missing
  virtual int StopJob(int job) = 0;
  // Why job's last encoding (0: the one encoding) failed, asked before its stop: its result
  // code (0 when it did not fail, or the library cannot tell) and the errno behind it (0 when
  // none is known).
  struct Failure {
    int code = 0;
    int systemError = 0;
  };
  virtual Failure GetFailure(int job) = 0;
};

// The numbered file encodings the library offers.
inline constexpr int kEncoderJobs = 16;

// The status error code of a start's or a failed encoding's result: 11 for a source the
// library cannot read, 10 for any other failure (the MP3 could not be made), 0 when started.
int ErrorOfEncoderResult(int code);

}  // namespace zazodur
