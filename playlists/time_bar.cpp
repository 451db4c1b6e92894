#include "playlists/time_bar.h"

#include <string>

#include "playlists/current_playlist.h"

namespace playlists {
namespace {

// Label colours as 0xBBGGRR: fits, does not fit.
constexpr char kFitsColour[] = "0xe08000";
constexpr char kTooMuchColour[] = "0x0000FF";

}  // namespace

void UpdateTimeBar(engine::ControlEngine& engine) {
  if (!engine.Find("BM_TimeList")) return;
  const PlaylistState& state = CurrentPlaylist::State();
  const bool dataCd = engine.Get("Options", "O_General", "Option.WriterTyp.Value") == "Cdrom";
  const bool fits =
      dataCd ? state.TotalBytes <= kDataCdBytes : state.TotalMinutes <= kAudioCdMinutes;
  engine.Set("Bitmap", "BM_TimeList", "Text.Color", fits ? kFitsColour : kTooMuchColour);
  engine.Set("Bitmap", "BM_TimeList", "SetText", dataCd ? state.SizeText : state.TimeText);
}

}  // namespace playlists
