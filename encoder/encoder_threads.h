#pragma once
// The encoder threads. Each runs one job from its JobSpec, reports through the job record,
// and closes its files (removing a partial MP3 it created) before it reports the end.

#include "encoder/job_record.h"

namespace zrtmp3enc {

void EncodeFileGogo(JobSpec spec);
void EncodeStreamGogo(JobSpec spec);
void EncodeFileBlade(JobSpec spec);

}  // namespace zrtmp3enc
