#include "zazodur/parallel_encodings.h"

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include "zazodur/file_steps.h"
#include "zazodur/worker.h"

namespace zazodur {

ParallelEncodings::ParallelEncodings(EncoderApi& encoder, std::string partJournal, int processors,
                                     std::function<void()> beat)
    : encoder_(encoder), journal_(std::move(partJournal)), processors_(processors), beat_(std::move(beat)) {}

ParallelEncodings::~ParallelEncodings() { StopAll(); }

// The affinity mask, which taskset and cgroups narrow; the count of the machine's processors
// would overload a process held to a few of them.
int ParallelEncodings::UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return int(std::thread::hardware_concurrency());
}

int ParallelEncodings::Limit() const {
  if (oneAtATime_) return 1;
  return std::clamp(processors_ - (reserveOne_ ? 1 : 0), 1, kEncoderJobs);
}

void ParallelEncodings::Add(const std::string& wav, const std::string& mp3, int kbps, int pair) {
  auto e = std::make_unique<Encoding>();
  e->wav = wav;
  e->mp3 = mp3;
  e->kbps = kbps;
  e->pair = pair;
  encodings_.push_back(std::move(e));
  Poll();
}

void ParallelEncodings::Poll() {
  MarkShared();
  // By index: a failure removes only the encodings after it.
  for (std::size_t k = 0; k < encodings_.size(); ++k) {
    Encoding& e = *encodings_[k];
    if (e.ended || e.job == 0) continue;
    const int progress = encoder_.GetProgressJob(e.job);
    if (progress >= 0 && progress < 1000) {
      e.progress = progress;
      continue;
    }
    // Asked before the stop, which starts the library's record afresh.
    EncoderApi::Failure failure = progress < 0 ? encoder_.GetFailure(e.job) : EncoderApi::Failure{};
    if (failure.code == 0) failure.code = progress;  // a library that cannot tell why
    encoder_.StopJob(e.job);  // the library lets go of the file
    e.job = 0;
    if (progress < 0) {
      Failed(k, ErrorOfEncoderResult(failure.code), failure.systemError);
      continue;
    }
    e.made = true;
    e.progress = 1000;
  }
  NameInOrder();
  for (std::size_t k = 0; k < encodings_.size(); ++k) {
    const Encoding& e = *encodings_[k];
    if (e.ended || e.job != 0 || e.made) continue;
    const int job = FreeJob();
    if (job == 0) break;
    Start(k, job);
  }
}

// A track's MP3 takes its name only after every earlier one has taken its own or was given
// up, so that a later one never holds a name an earlier one would have to yield.
void ParallelEncodings::NameInOrder() {
  for (std::size_t k = 0; k < encodings_.size(); ++k) {
    Encoding& e = *encodings_[k];
    if (e.ended) continue;
    if (!e.made) return;
    if (e.part->Publish(beat_)) {
      End(e, 0);
    } else {
      Failed(k, kErrorWriteFailed);
      return;
    }
  }
}

void ParallelEncodings::Start(std::size_t k, int job) {
  Encoding& e = *encodings_[k];
  // The library makes the part and writes it only through its own descriptor.
  e.part = std::make_unique<platform::OutputFile>(e.mp3, platform::PublishAs::kReplace, journal_, platform::Maker::kWriter);
  if (!e.part->IsOpen()) return Failed(k, kErrorWriteFailed);
  encoder_.LoadEncoder();
  const int started = encoder_.StartFileJob(job, e.wav.c_str(), e.part->WriterPath().c_str(), e.kbps);
  if (started != 0 || !e.part->Adopt()) {
    const int systemError = started != 0 ? encoder_.GetFailure(job).systemError : 0;
    encoder_.StopJob(job);  // the library removes what it made
    return Failed(k, started != 0 ? ErrorOfEncoderResult(started) : kErrorWriteFailed, systemError);
  }
  e.job = job;
  e.shared = false;
  MarkShared();
}

// An output that could not be written while other tracks' files took room on the disk may fit
// alone: it waits to be tried so, and what comes after it gives way.
void ParallelEncodings::Failed(std::size_t k, int error, int systemError) {
  Encoding& e = *encodings_[k];
  // The part tells why it could not be made or named, the library why its writing failed.
  const bool told = e.part && !e.part->Failure().reason.empty();
  const std::string reason =
      systemError != 0 ? std::strerror(systemError) : "the encoder could not write it";
  e.failure = told ? e.part->Failure() : platform::FileFailure{e.mp3, reason};
  if (error != kErrorWriteFailed || !(e.shared || Crowded(k))) return End(e, error);
  e.job = 0;
  e.progress = 0;
  e.made = false;
  e.part.reset();  // its WAV stays for the next try
  oneAtATime_ = true;
  GiveWayAfter(k);
}

// Others' files share the disk with encoding k's: a read, an earlier encoding still growing or
// waiting, or any later one.
bool ParallelEncodings::Crowded(std::size_t k) const {
  if (reading_) return true;
  for (std::size_t j = 0; j < encodings_.size(); ++j) {
    const Encoding& o = *encodings_[j];
    if (j != k && !o.ended && (!o.made || j > k)) return true;
  }
  return false;
}

// A failure is seen at the next poll, after what crowded the disk may have gone (a read that
// failed, an encoding that ended): each running encoding, and the read, remember whether
// anything shared the disk with them.
void ParallelEncodings::MarkShared() {
  for (std::size_t k = 0; k < encodings_.size(); ++k)
    if (encodings_[k]->job != 0 && Crowded(k)) encodings_[k]->shared = true;
  if (reading_ && std::any_of(encodings_.begin(), encodings_.end(),
                              [](const auto& e) { return !e->ended && !e->made; }))
    readShared_ = true;
}

// Every encoding after k is stopped and its files removed, and the read under way stops: those
// tracks are read again later.
void ParallelEncodings::GiveWayAfter(std::size_t k) {
  for (std::size_t j = k + 1; j < encodings_.size(); ++j) {
    Encoding& o = *encodings_[j];
    if (o.ended) continue;
    if (o.job != 0) encoder_.StopJob(o.job);
    o.part.reset();
    Delete(o.wav);
    redo_ = std::min(redo_.value_or(o.pair), o.pair);
  }
  encodings_.erase(std::remove_if(encodings_.begin() + std::ptrdiff_t(k) + 1, encodings_.end(),
                                  [](const auto& o) { return !o->ended; }),
                   encodings_.end());
  if (reading_) {
    readGivesWay_ = true;
    redo_ = std::min(redo_.value_or(readPair_), readPair_);
  }
}

void ParallelEncodings::End(Encoding& e, int error) {
  e.ended = true;
  e.job = 0;
  e.progress = 1000;
  e.part.reset();  // a part not named goes with it
  Delete(e.wav);
  error_ = WorseError(error_, error);
  if (error == kErrorWriteFailed && writeFailure_) writeFailure_(e.failure);
}

void ParallelEncodings::BeginRead(int pair) {
  reading_ = true;
  readPair_ = pair;
  readShared_ = false;
  MarkShared();
}

bool ParallelEncodings::RetryReadAlone(int pair) {
  if (!readShared_) return false;
  oneAtATime_ = true;
  redo_ = std::min(redo_.value_or(pair), pair);
  return true;
}

std::optional<int> ParallelEncodings::TakeRedo() {
  readGivesWay_ = false;
  return std::exchange(redo_, std::nullopt);
}

// One at a time: nothing starts beside a read or another encoding.
int ParallelEncodings::FreeJob() const {
  if (oneAtATime_ && (reading_ || std::any_of(encodings_.begin(), encodings_.end(),
                                               [](const auto& e) { return e->job != 0; })))
    return 0;
  for (int job = 1, limit = Limit(); job <= limit; ++job)
    if (std::none_of(encodings_.begin(), encodings_.end(), [job](const auto& e) { return e->job == job; }))
      return job;
  return 0;
}

bool ParallelEncodings::Done() const {
  return std::all_of(encodings_.begin(), encodings_.end(), [](const auto& e) { return e->ended; });
}

int ParallelEncodings::ProgressSum() const {
  int sum = 0;
  for (const auto& e : encodings_) sum += e->progress;
  return sum;
}

void ParallelEncodings::StopAll() {
  for (auto& e : encodings_) {
    if (e->job != 0) encoder_.StopJob(e->job);
    e->job = 0;
    e->part.reset();
    if (!e->ended) Delete(e->wav);
  }
  encodings_.clear();
  error_ = 0;
  reserveOne_ = true;
  oneAtATime_ = false;
  reading_ = false;
  readGivesWay_ = false;
  readShared_ = false;
  redo_.reset();
  generation_ += 1;
}

}  // namespace zazodur
