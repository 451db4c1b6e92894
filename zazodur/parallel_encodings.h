// Whole WAV files encoded into MP3 files several at once, each in a numbered encoding of the
// encoder library, while the worker goes on with other work (a grab reads the next track).
// Each MP3 is written as a part and takes its name when whole, in the order the tracks were
// queued; each WAV is removed once its MP3 is named or given up. Worker's thread only.
//
// A full disk: an output that fails while other tracks' files share the disk is tried again
// alone, and every later track gives way (its encoding stopped, its files removed, to be read
// again); from then on one track at a time. So a grab keeps at least what reading and encoding
// one track after another would keep.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/output_file.h"
#include "zazodur/encoder_api.h"

namespace zazodur {

class ParallelEncodings {
 public:
  // As many run at once as there are processors (up to kEncoderJobs), less one while a reading
  // goes on beside them. Parts are listed in partJournal; beat is called between the bounded
  // steps of an MP3's last sync, so that a slow disk never stills the caller's status.
  ParallelEncodings(EncoderApi& encoder, std::string partJournal, int processors,
                    std::function<void()> beat = {});
  ~ParallelEncodings();  // stops them all

  // The processors this process may run on.
  static int UsableProcessors();
  void SetProcessors(int processors) { processors_ = processors; }
  // While reserved (from the start), one processor is left for the reading.
  void ReserveOneForReading(bool reserve) { reserveOne_ = reserve; }

  // Queues wav (a whole track of the job's pair, now owned here) to be encoded into mp3 at kbps.
  // Pairs are queued in rising order.
  void Add(const std::string& wav, const std::string& mp3, int kbps, int pair);
  // Names each finished MP3 whose earlier ones are named, gives up each failed one (or sets it
  // back to be tried alone) and starts waiting ones on free numbers.
  void Poll();

  // The reading of a later pair's track into a file beside the encodings, from its start to its
  // end; while it goes on, a failed output may make it give way.
  void BeginRead(int pair);
  void EndRead() { reading_ = false; }
  bool ReadGivesWay() const { return readGivesWay_; }
  // A read that could not write its track: true when other tracks' files shared the disk, and
  // the pair is to be read again once they are done; false when it failed alone.
  bool RetryReadAlone(int pair);
  // The first pair whose track has to be read again, once; nullopt when none.
  std::optional<int> TakeRedo();
  bool OneAtATime() const { return oneAtATime_; }

  bool Done() const;        // nothing waits or runs
  int Count() const { return int(encodings_.size()); }
  int ProgressSum() const;  // per mille of each queued encoding added up; an ended one 1000
  int Error() const { return error_; }  // worst code of the MP3s not made; 0 when none
  // Told of each MP3 that could not be written for good, with the reason when one is known.
  void OnWriteFailure(std::function<void(const platform::FileFailure&)> told) {
    writeFailure_ = std::move(told);
  }
  // Changes with each StopAll, so that a job sees its encodings were stopped under it.
  int Generation() const { return generation_; }
  // Every encoding stopped: its part dropped, its WAV and every waiting WAV removed; all are
  // forgotten. Every new job does this first (the encoder's "close").
  void StopAll();

 private:
  struct Encoding {
    std::string wav, mp3;
    int kbps = 0;
    int pair = 0;
    int job = 0;  // the library's number while it runs
    int progress = 0;
    bool made = false;   // whole in its part, until the earlier ones have their names
    bool shared = false; // other tracks' files took room on the disk while it ran
    bool ended = false;
    std::unique_ptr<platform::OutputFile> part;
    platform::FileFailure failure;  // of its last try
  };

  int Limit() const;  // how many may run at once now
  void Start(std::size_t k, int job);
  // Encoding k ended without its MP3: error 10 or 11, with the errno the library gave.
  void Failed(std::size_t k, int error, int systemError = 0);
  bool Crowded(std::size_t k) const;
  void MarkShared();
  void GiveWayAfter(std::size_t k);
  void End(Encoding& e, int error);
  void NameInOrder();
  int FreeJob() const;

  EncoderApi& encoder_;
  std::string journal_;
  int processors_;
  std::function<void()> beat_;
  std::function<void(const platform::FileFailure&)> writeFailure_;
  bool reserveOne_ = true;
  std::vector<std::unique_ptr<Encoding>> encodings_;  // in the order they were queued
  int error_ = 0;
  int generation_ = 0;
  bool oneAtATime_ = false;
  bool reading_ = false;
  int readPair_ = 0;
  bool readGivesWay_ = false;
  bool readShared_ = false;  // encodings took room on the disk while the read went on
  std::optional<int> redo_;
};

}  // namespace zazodur
