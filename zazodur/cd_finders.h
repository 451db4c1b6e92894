// Finding the source of a CD copy among the CD drives: a data CD (its root lists other names
// than audio tracks) or an audio CD (its root lists audio tracks only), with the drive helpers
// the copy needs. A drive's root lists "TrackNN.cda" for each audio track, as the explorer
// shows it; a mounted disc lists its files.
#pragma once

#include <string>
#include <vector>

namespace zazodur {

// A CD drive as the finders see it.
struct CdRootView {
  std::string root;                // "D:/"
  std::vector<std::string> names;  // what its root lists; empty without a disc
  std::string label;               // the volume label; empty when unknown
  int megabytes = 0;               // the size of its contents
};

// The CD drives of this machine, disc images included, in drive-letter order.
std::vector<CdRootView> SystemCdRoots();

// The first drive listing any other name than audio tracks; a later one replaces it when it is
// larger, or whenever the one taken so far is labelled "MP3 CDROM". Empty when none.
std::string FindDataCd(const std::vector<CdRootView>& drives);
// The last drive whose root lists audio tracks only; empty when none.
std::string FindAudioCd(const std::vector<CdRootView>& drives);
std::string FindDataCd();
std::string FindAudioCd();

// The label of the drive whose root is given; empty when it has none or is no drive.
std::string VolumeLabel(const std::string& root);

}  // namespace zazodur
