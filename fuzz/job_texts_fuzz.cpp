// Job and status texts as the worker and the main program read them from the channel.
#include "jobs/job_texts.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::Text(data, size);
  jobs::IsFramedJobText(text);
  static jobs::JobRecord job;  // kept between runs, as the worker keeps it between jobs
  jobs::ApplyJobText(text, job);
  jobs::StatusLines(text);
  jobs::ParseStatusText(text);
  jobs::LeadingNumber(text);
  return 0;
}
