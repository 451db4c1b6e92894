// What the write and copy jobs share with the routines that serve them; one record per worker.
#pragma once

#include <string>

namespace zazodur {

struct BurnState {
  int adapter = 0;            // writer adapter 1..3 once detected; kept from job to job
  int writerSpeed = 0;
  std::string writerName;
  std::string trackFile;      // the file each track is prepared in
  int trackCount = 0;
  int step = 0;
  int stepCount = 0;
  int progress = 0;           // per mille of a write or copy job
  bool lastTrack = false;
  int writerResult = 0;       // 0 running, 1 complete, -1 failed or not ready, -2 stopped
  bool burning = false;       // a track is being written
  bool awaitingPercent = false;  // written, but no progress reported yet
  bool trackWriting = false;
  int writerFormLoaded = 0;   // 1 loaded, -1 failed, 0 not tried
};

}  // namespace zazodur
