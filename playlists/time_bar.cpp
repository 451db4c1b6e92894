#include "playlists/time_bar.h"

#include <string>

#include "engine/texte.h"
#include "playlists/current_playlist.h"

namespace playlists {
namespace {

// Label colours as 0xBBGGRR: fits, does not fit.
constexpr char kFitsColour[] = "0xe08000";
constexpr char kTooMuchColour[] = "0x0000FF";

// The label's text: the label's own format (Text.Format.Audio: the songs' time, then the time
// on a CD; Text.Format.Data: the size) says what the figure counts; without one, the figure.
std::string TotalText(engine::ControlEngine& engine, bool dataCd, const PlaylistState& state) {
  const std::string format =
      engine.Get("Bitmap", "BM_TimeList", dataCd ? "Text.Format.Data" : "Text.Format.Audio");
  if (format.empty()) return dataCd ? state.SizeText : state.TimeText;
  if (dataCd) {
    const engine::TextArgument size[] = {state.SizeText};
    return engine::FormatMessageText(format, size);
  }
  const engine::TextArgument times[] = {state.MusicTimeText, state.TimeText};
  return engine::FormatMessageText(format, times);
}

}  // namespace

void UpdateTimeBar(engine::ControlEngine& engine) {
  if (!engine.Find("BM_TimeList")) return;
  const PlaylistState& state = CurrentPlaylist::State();
  const bool dataCd = engine.Get("Options", "O_General", "Option.WriterTyp.Value") == "Cdrom";
  const bool fits =
      dataCd ? state.TotalBytes <= kDataCdBytes : state.TotalMinutes <= kAudioCdMinutes;
  engine.Set("Bitmap", "BM_TimeList", "Text.Color", fits ? kFitsColour : kTooMuchColour);
  engine.Set("Bitmap", "BM_TimeList", "SetText", TotalText(engine, dataCd, state));
}

}  // namespace playlists
