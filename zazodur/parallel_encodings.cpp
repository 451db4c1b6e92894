#include "zazodur/parallel_encodings.h"

#include <sched.h>

#include <algorithm>
#include <thread>

#include "zazodur/file_steps.h"
#include "zazodur/worker.h"

namespace zazodur {

ParallelEncodings::ParallelEncodings(EncoderApi& encoder, std::string partJournal, int processors)
    : encoder_(encoder), journal_(std::move(partJournal)), processors_(processors) {}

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
  return std::clamp(processors_ - (reserveOne_ ? 1 : 0), 1, kEncoderJobs);
}

void ParallelEncodings::Add(const std::string& wav, const std::string& mp3, int kbps) {
  auto e = std::make_unique<Encoding>();
  e->wav = wav;
  e->mp3 = mp3;
  e->kbps = kbps;
  encodings_.push_back(std::move(e));
  Poll();
}

void ParallelEncodings::Poll() {
  for (auto& e : encodings_) {
    if (e->ended || e->job == 0) continue;
    const int progress = encoder_.GetProgressJob(e->job);
    if (progress >= 0 && progress < 1000) {
      e->progress = progress;
      continue;
    }
    encoder_.StopJob(e->job);  // the library lets go of the file
    const bool named = progress >= 1000 && e->part->Commit();
    End(*e, named ? 0 : kErrorWriteFailed);
  }
  for (auto& e : encodings_) {
    if (e->ended || e->job != 0) continue;
    const int job = FreeJob();
    if (job == 0) break;
    Start(*e, job);
  }
}

void ParallelEncodings::Start(Encoding& e, int job) {
  e.part = std::make_unique<platform::PartFile>(e.mp3, journal_);
  if (!e.part->IsOpen()) return End(e, kErrorWriteFailed);
  encoder_.LoadEncoder();
  const int started = encoder_.StartFileJob(job, e.wav.c_str(), e.part->Path().c_str(), e.kbps);
  if (started < 0) return End(e, ErrorOfEncoderResult(started));
  e.job = job;
}

void ParallelEncodings::End(Encoding& e, int error) {
  e.ended = true;
  e.job = 0;
  e.progress = 1000;
  e.part.reset();  // a part not named goes with it
  Delete(e.wav);
  error_ = WorseError(error_, error);
}

int ParallelEncodings::FreeJob() const {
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
  generation_ += 1;
}

}  // namespace zazodur
