#include "playlists/current_playlist.h"

#include <cctype>
#include <climits>
#include <optional>

#include "browsers/path_utils.h"
#include "engine/texte.h"

namespace playlists {
namespace {

// The option that carries the playlist's name to the next run ("." for none).
void StorePlaylistOption(engine::ControlEngine& engine, const std::string& value) {
  engine.Set("Options", "O_General", "Option.Playlist.Value", value);
}

// The leading decimal number of a text (blanks skipped, optional sign); none without digits or
// beyond 32 bits.
std::optional<int32_t> LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// A playlist file keeps one song per line, so a name with a line break in it would come back
// as two songs that do not exist. Says so to the user; true when the name was refused.
bool RefusedName(engine::ControlEngine& engine, const std::string& text) {
  if (!HoldsLineBreak(text)) return false;
  std::string shown = "\n";  // the name on a line of its own, after the text
  for (char c : text) shown += c == '\n' || c == '\r' ? '?' : c;
  engine::ShowTextMessage(engine, "NameNotListed", engine::box::kOk, shown);
  return true;
}

}  // namespace

PlaylistState& CurrentPlaylist::State() {
  static PlaylistState state;
  return state;
}

void ShowPlaylistName(engine::ControlEngine& engine) {
  if (!engine.Find("BM_Playlist")) return;
  std::string text = " ";
  std::string folder, file;
  browsers::SplitPath(browsers::NormalisePath(CurrentPlaylist::Name()), folder, file);
  const size_t dot = file.rfind('.');
  if (dot != std::string::npos) text = file.substr(0, dot);
  engine.Set("Bitmap", "BM_Playlist", "SetText", text);
}

bool CurrentPlaylist::InsertAt(const std::string& text, int32_t position,
                               engine::ControlEngine& engine) {
  if (RefusedName(engine, text)) return false;
  bool inserted = WorkingFile().InsertAt(text, position);
  WorkingFile().Modified = true;
  return inserted;
}

bool CurrentPlaylist::Append(const std::string& text, engine::ControlEngine& engine) {
  if (RefusedName(engine, text)) return false;
  LineListFile& file = WorkingFile();
  file.Lines.emplace(file.NextNumber, text);
  ++file.NextNumber;
  file.Save();
  file.Modified = true;
  return true;
}

void CurrentPlaylist::Remove(const std::string& numberText) {
  std::optional<int32_t> number = LeadingNumber(numberText);
  if (!number) return;
  LineListFile& file = WorkingFile();
  file.Lines[*number].clear();
  file.Save();
  file.Modified = !file.Lines.empty();
}

void CurrentPlaylist::Clear(engine::ControlEngine& engine) {
  LineListFile& file = WorkingFile();
  file.Lines.clear();
  file.Save();
  file.Load();
  State().Name.clear();
  ShowPlaylistName(engine);
  StorePlaylistOption(engine, ".");
  file.Modified = false;
}

bool CurrentPlaylist::SaveAs(const std::string& path, engine::ControlEngine& engine) {
  const std::string normalised = browsers::NormalisePath(path);
  // Written first: a playlist that was not saved keeps its name and stays modified.
  if (!WorkingFile().SaveAs(normalised)) return false;
  StorePlaylistOption(engine, normalised);
  State().Name = normalised;
  ShowPlaylistName(engine);
  WorkingFile().Modified = false;
  return true;
}

void CurrentPlaylist::Move(int32_t from, int32_t to) {
  const std::string text = WorkingFile().Lines[from];
  Remove(std::to_string(from));
  WorkingFile().InsertAt(text, to == INT32_MIN ? -1 : to - 1);
}

void CurrentPlaylist::Shuffle() {
  const bool modified = IsModified();
  WorkingFile().Shuffle();
  WorkingFile().Modified = modified;
}

}  // namespace playlists
