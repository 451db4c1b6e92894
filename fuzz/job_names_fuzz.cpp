// File names through the job text, from the main program's builder to the worker's reader. The
// input is cut at NUL bytes into names, each handed on as a file entry of an encode job.
// Oracles: a name without a CR comes back whole at its entry; the first name with a CR is the
// one refused, and no piece of it reaches the worker; the text stays framed.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "jobs/job_texts.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::Text(data, size);
  std::vector<std::string> names;
  while (names.size() < 1000 && !text.empty()) {
    const std::size_t at = text.find('\0');
    // A legal file name is never empty; an empty value ends the worker's reading by design.
    if (at != 0) names.emplace_back(text.substr(0, at));
    text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
  }
  jobs::JobTextBuilder builder(7);
  builder.Add("command", "encode");
  builder.Add("speed", "128");
  std::string firstRefused;
  std::size_t offered = 0;
  for (; offered < names.size() && !builder.ListFull(); ++offered) {
    builder.AddFile(static_cast<int>(offered), names[offered]);
    if (firstRefused.empty() && names[offered].find('\r') != std::string::npos)
      firstRefused = names[offered];
  }
  Check(builder.Refused() == firstRefused);
  const std::string closed = builder.Close();
  Check(jobs::IsFramedJobText(closed));
  Check(closed.size() <= jobs::JobTextBuilder::kReadLimit + 6);

  jobs::JobRecord job;
  Check(jobs::ApplyJobText(closed, job));
  Check(job.command == "encode" && job.speed == 128 && job.number == 7);
  // Each name offered comes back whole at its entry, a refused one as an empty entry; only the
  // last one offered may be missing, when it did not fit.
  auto back = [&](std::size_t i) {
    return job.files[i] == (names[i].find('\r') == std::string::npos ? names[i] : "");
  };
  for (std::size_t i = 0; i + 1 < offered; ++i) Check(back(i));
  if (offered > 0) Check(back(offered - 1) || job.files[offered - 1].empty());
  for (std::size_t i = offered; i < names.size() && i < 1001; ++i) Check(job.files[i].empty());
  return 0;
}
