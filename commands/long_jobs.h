// What the grab, encode, decode, burn and CD-copy commands share: naming the files a job will
// write without ever replacing one that exists, and following a job the worker runs under the
// progress dialog. Main thread only.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "commands/job_posting.h"
#include "commands/player_command.h"

namespace commands {

// Most pairs one job carries: the worker keeps entries file000 to file999 apart.
inline constexpr int kMaxJobPairs = 500;

// The targets of one job. A wanted path that names an existing file, or one already given to
// this job, becomes base000.ext, base001.ext ...: a job never writes over a file.
class JobTargets {
 public:
  std::string Take(const std::string& wanted);
  // How many targets had to be renamed.
  int Renamed() const { return renamed_; }

 private:
  std::set<std::string> taken_;
  int renamed_ = 0;
};

// The steps every worker job takes once its text is complete: the visualiser pauses, the text
// goes into the job slot, the progress dialog follows it (titled from the player's own
// "Text.Progress.<kind>.Title" and ".Text"), `atJobEnd` runs once the dialog has closed (the
// job's result said, a settling pause), and only then does the visualiser start again. A text
// that refused a name is not posted: the user is told, no dialog opens, and the answer is false.
bool FollowWorkerJob(PlayerCommand& player, const JobPost& post, const std::string& kind,
                     const std::string& word, const std::function<void()>& atJobEnd = {});

// After a followed job of source and target pairs that the worker ended with error 10 (a file
// could not be written) or 11 (a source could not be read): the box messagePrefix + "10" names
// the pairs whose target could not be written, then messagePrefix + "11" those whose source
// could not be read, each with the reason the worker was given, by the target's file name or
// the source's.
void ReportFailedPairs(PlayerCommand& player, JobPost& post, const std::string& messagePrefix,
                       bool nameTargets);

// "a, b, c": the names, the first few of a long list with the count of the rest.
std::string NameList(const std::vector<std::string>& names);

}  // namespace commands
