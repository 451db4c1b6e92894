// Times loading a playlist of 10,000 entries into the song list with its totals, against the
// plain way: reading the .m3u's lines and a stat of each file. Two lists: real MP3s (hard links
// of one 3-minute song, so each entry is its own path) and small files that are no audio.
// The two sides do unequal work: the song list opens every file for its playing time and builds
// a row of attributes for it, the plain way only stats; the plain way has no cheaper means to the
// times. With no argument both run side by side; "model FOLDER" or "plain FOLDER" does one way
// once on a folder made by "make FOLDER KIND", for timing whole processes:
//   bench_playlist_load make /tmp/pl mp3
//   scripts/bench-pair 7 'bench_playlist_load model /tmp/pl' 'bench_playlist_load plain /tmp/pl'
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/control_engine.h"
#include "playlists/current_playlist.h"
#include "playlists/playlist_files_model.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 10000;

// One 3-minute 128 kbit/s MP3 made by lame from a generated tone.
bool MakeSong(const fs::path& mp3) {
  const fs::path wav = mp3.string() + ".wav";
  const uint32_t rate = 44100, frames = rate * 180, data = frames * 4;
  std::ofstream out(wav, std::ios::binary);
  auto put32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  put32(36 + data);
  out << "WAVEfmt ";
  put32(16), put16(1), put16(2), put32(rate), put32(rate * 4), put16(4), put16(16);
  out << "data";
  put32(data);
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t s = int16_t(8000 * ((i / 50) % 2 ? 1 : -1));
    put16(uint16_t(s)), put16(uint16_t(s));
  }
  out.close();
  const std::string command = "lame --quiet -b 128 '" + wav.string() + "' '" + mp3.string() + "'";
  const bool ok = std::system(command.c_str()) == 0;
  fs::remove(wav);
  return ok;
}

// FOLDER/songs/NNNNN.<ext> and FOLDER/temp.m3u listing them.
bool MakeList(const fs::path& folder, bool audio) {
  fs::create_directories(folder / "songs");
  const fs::path song = folder / "song.mp3";
  if (audio && !MakeSong(song)) return false;
  std::ofstream list(folder / "temp.m3u", std::ios::binary);
  for (int i = 0; i < kEntries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d.%s", i, audio ? "mp3" : "mp3");
    const fs::path entry = folder / "songs" / name;
    if (audio) fs::create_hard_link(song, entry);
    else std::ofstream(entry) << "not a song, only a few bytes of text " << i << "\n";
    list << entry.string() << "\r\n";
  }
  return true;
}

// The song list of the folder's temp.m3u with its totals; gives the rows. Every pass measures
// every file, as a fresh start of the program does: the run's cache of times is emptied.
size_t LoadModel(const fs::path& folder) {
  fs::current_path(folder);
  playlists::CurrentPlaylist::State().DurationCache.clear();
  engine::ControlEngine engine;
  playlists::PlaylistFilesModel model(engine, 0);
  size_t rows = 0;
  for (model.First(); !model.AtEnd(); model.Next()) ++rows;
  return rows;
}

// The lines of the .m3u and a stat of each.
size_t PlainLoad(const fs::path& folder) {
  std::ifstream list(folder / "temp.m3u", std::ios::binary);
  std::string line;
  size_t found = 0;
  long long bytes = 0;
  while (std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    struct stat info {};
    if (::stat(line.c_str(), &info) == 0) ++found, bytes += info.st_size;
  }
  return bytes > 0 ? found : 0;
}

template <typename Work>
double Seconds(Work work, size_t& result) {
  const auto start = std::chrono::steady_clock::now();
  result = work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "make") == 0)
    return MakeList(argv[2], std::strcmp(argv[3], "mp3") == 0) ? 0 : 1;
  if (argc == 3) {
    const size_t rows = std::strcmp(argv[1], "model") == 0 ? LoadModel(argv[2]) : PlainLoad(argv[2]);
    return rows == kEntries ? 0 : 1;
  }
  const fs::path base = fs::temp_directory_path() / ("tg-bench-list-" + std::to_string(::getpid()));
  for (bool audio : {true, false}) {
    const fs::path folder = base / (audio ? "mp3" : "text");
    if (!MakeList(folder, audio)) {
      std::fprintf(stderr, "cannot make the fixture (is lame installed?)\n");
      return 1;
    }
    size_t modelRows = 0, plainRows = 0;
    double model = 1e9, plain = 1e9;
    for (int pass = 0; pass < 3; ++pass) {
      model = std::min(model, Seconds([&] { return LoadModel(folder); }, modelRows));
      plain = std::min(plain, Seconds([&] { return PlainLoad(folder); }, plainRows));
    }
    std::printf("%d entries of %s: song list %8.1f ms (%zu rows), lines+stat %6.1f ms (%zu), "
                "ratio %.2f\n", kEntries, audio ? "3-minute MP3s" : "small non-audio files",
                model * 1e3, modelRows, plain * 1e3, plainRows, model / plain);
  }
  fs::remove_all(base);
  return 0;
}
