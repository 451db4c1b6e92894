#include "encoder/encoder_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "encoder/gogo_install_path.h"
#include "platform/process/binder.h"

namespace zrtmp3enc {
namespace {

// Libraries are never closed once bound (a late encoder thread may still run in them),
// so the objects are deliberately not destroyed at exit.
struct Loaded {
  platform::LazyLibrary* gogo = nullptr;
  platform::LazyLibrary* blade = nullptr;
  GogoEntries gogo_entries;
  BladeEntries blade_entries;
  std::string blade_name;  // the name `blade` was loaded under
  std::string folder;
  bool folder_set = false;
};

Loaded& State() {
  static Loaded* state = new Loaded;
  return *state;
}

std::string FolderOfThisLibrary() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&SharedObjectName), &info) || !info.dli_fname) return ".";
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

platform::LazyLibrary* TryOpen(const std::string& path) {
  auto library = std::make_unique<platform::LazyLibrary>(path);
  return library->Load() ? library.release() : nullptr;
}

platform::LazyLibrary* OpenByName(const std::string& name) {
  std::string file = SharedObjectName(name);
  if (platform::LazyLibrary* library = TryOpen(AdapterFolder() + "/" + file)) return library;
  return TryOpen(file);
}

template <class T>
void Bind(platform::LazyLibrary& library, T& entry, const char* name) {
  entry = reinterpret_cast<T>(library.Symbol(name));
}

void BindGogo(platform::LazyLibrary& lib, GogoEntries& e) {
  Bind(lib, e.initialize_work, "MPGE_initializeWork");
  Bind(lib, e.set_configure, "MPGE_setConfigure");
  Bind(lib, e.get_configure, "MPGE_getConfigure");
  Bind(lib, e.detect_configure, "MPGE_detectConfigure");
  Bind(lib, e.process_frame, "MPGE_processFrame");
  Bind(lib, e.close_coder, "MPGE_closeCoder");
  Bind(lib, e.end_coder, "MPGE_endCoder");
  Bind(lib, e.get_version, "MPGE_getVersion");
  Bind(lib, e.get_unit_states, "MPGE_getUnitStates");
}

// Every entry but MPGE_closeCoder is needed; its absence is tolerated by the callers.
bool GogoComplete(const GogoEntries& e) {
  return e.initialize_work && e.set_configure && e.get_configure && e.detect_configure && e.process_frame &&
         e.end_coder && e.get_version && e.get_unit_states;
}

}  // namespace

std::string SharedObjectName(const std::string& name) {
  std::string stem = name;
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".dll") == 0) stem.resize(stem.size() - 4);
  return "lib" + stem + ".so";
}

int LoadGogoEncoder() {
  Loaded& s = State();
  if (!s.gogo) {
    s.gogo = OpenByName(kGogoName);
    if (!s.gogo) {
      if (std::optional<std::string> path = ReadGogoInstallPath()) s.gogo = TryOpen(*path);
    }
    if (!s.gogo) return kGogoMissing;
    BindGogo(*s.gogo, s.gogo_entries);
  }
  if (GogoComplete(s.gogo_entries)) return s.gogo_entries.initialize_work();
  // A broken library is dropped and reported; the host goes on with the other interface.
  std::fputs("fail to read gogo.dll normally.\n", stderr);
  delete s.gogo;
  s.gogo = nullptr;
  s.gogo_entries = GogoEntries{};
  return kGogoBroken;
}

bool LoadBladeEncoder(const char* name) {
  Loaded& s = State();
  // The worker loads before every file: the library bound under this name serves again.
  if (s.blade && s.blade_name == name) return true;
  platform::LazyLibrary* library = OpenByName(name);
  if (!library) return false;
  BladeEntries e;
  Bind(*library, e.version, "beVersion");
  Bind(*library, e.init_stream, "beInitStream");
  Bind(*library, e.encode_chunk, "beEncodeChunk");
  Bind(*library, e.deinit_stream, "beDeinitStream");
  Bind(*library, e.close_stream, "beCloseStream");
  // A library lacking an entry stays mapped but is not used.
  if (!e.version || !e.init_stream || !e.encode_chunk || !e.deinit_stream || !e.close_stream) return false;
  s.blade = library;
  s.blade_name = name;
  s.blade_entries = e;
  return true;
}

bool BladeLoaded() { return State().blade != nullptr; }

const GogoEntries& Gogo() { return State().gogo_entries; }
const BladeEntries& Blade() { return State().blade_entries; }

void SetAdapterFolder(const std::string& folder) {
  Loaded& s = State();
  s.folder = folder;
  s.folder_set = true;
  s.gogo = nullptr;
  s.blade = nullptr;
  s.gogo_entries = GogoEntries{};
  s.blade_entries = BladeEntries{};
}

std::string AdapterFolder() {
  Loaded& s = State();
  if (!s.folder_set) {
    s.folder = FolderOfThisLibrary();
    s.folder_set = true;
  }
  return s.folder;
}

}  // namespace zrtmp3enc
