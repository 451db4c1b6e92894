// Whole WAV files encoded into MP3 files several at once, each in a numbered encoding of the
// encoder library, while the worker goes on with other work (a grab reads the next track).
// Each MP3 is written as a part and takes its name when whole; each WAV is removed once its MP3
// is made or given up. Worker's thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/part_file.h"
#include "zazodur/encoder_api.h"

namespace zazodur {

class ParallelEncodings {
 public:
  // As many run at once as there are processors (up to kEncoderJobs), less one while a reading
  // goes on beside them. Parts are listed in partJournal.
  ParallelEncodings(EncoderApi& encoder, std::string partJournal, int processors);
  ~ParallelEncodings();  // stops them all

  // The processors this process may run on.
  static int UsableProcessors();
  void SetProcessors(int processors) { processors_ = processors; }
  // While reserved (from the start), one processor is left for the reading.
  void ReserveOneForReading(bool reserve) { reserveOne_ = reserve; }

  // Queues wav (a whole track, now owned here) to be encoded into mp3 at kbps.
  void Add(const std::string& wav, const std::string& mp3, int kbps);
  // Names each finished MP3, gives up each failed one and starts waiting ones on free numbers.
  void Poll();

  bool Done() const;        // nothing waits or runs
  int Count() const { return int(encodings_.size()); }
  int ProgressSum() const;  // per mille of each queued encoding added up; an ended one 1000
  int Error() const { return error_; }  // worst code of the MP3s not made; 0 when none
  // Changes with each StopAll, so that a job sees its encodings were stopped under it.
  int Generation() const { return generation_; }
  // Every encoding stopped: its part dropped, its WAV and every waiting WAV removed; all are
  // forgotten. Every new job does this first (the encoder's "close").
  void StopAll();

 private:
  struct Encoding {
    std::string wav, mp3;
    int kbps = 0;
    int job = 0;  // the library's number while it runs
    int progress = 0;
    bool ended = false;
    std::unique_ptr<platform::PartFile> part;
  };

  int Limit() const;  // how many may run at once now
  void Start(Encoding& e, int job);
  void End(Encoding& e, int error);
  int FreeJob() const;

  EncoderApi& encoder_;
  std::string journal_;
  int processors_;
  bool reserveOne_ = true;
  std::vector<std::unique_ptr<Encoding>> encodings_;  // in the order they were queued
  int error_ = 0;
  int generation_ = 0;
};

}  // namespace zazodur
