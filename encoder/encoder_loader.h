#pragma once
// Finding and binding the outside encoder libraries. Each is loaded once and stays mapped
// for the life of the process; a missing or broken library only makes the load answer
// "not ready".
//
// The libraries are named as the job's callers know them; each name maps to a shared object:
//   "gogo.dll"     -> libgogo.so      (gogo-style MPGE_* entries; ours: adapters/gogo_lame.cpp)
//   "bladeenc.dll" -> libbladeenc.so  (Blade-style be* entries)
//   "lame_enc.dll" -> liblame_enc.so  (Blade-style; ours: adapters/blade_lame.cpp)
//   "lameenc.dll"  -> liblameenc.so   (Blade-style)
// A mapped name is looked for first in the adapter folder (the folder this library lies in,
// the installed program folder), then through the system's library search.

#include <string>

#include "encoder/blade_interface.h"
#include "encoder/gogo_interface.h"

namespace zrtmp3enc {

struct GogoEntries {
  MPGE_initializeWork_t initialize_work = nullptr;
  MPGE_setConfigure_t set_configure = nullptr;
  MPGE_getConfigure_t get_configure = nullptr;
  MPGE_detectConfigure_t detect_configure = nullptr;
  MPGE_processFrame_t process_frame = nullptr;
  MPGE_closeCoder_t close_coder = nullptr;
  MPGE_endCoder_t end_coder = nullptr;
  MPGE_getVersion_t get_version = nullptr;
  MPGE_getUnitStates_t get_unit_states = nullptr;
};

struct BladeEntries {
  beVersion_t version = nullptr;
  beInitStream_t init_stream = nullptr;
  beEncodeChunk_t encode_chunk = nullptr;
  beDeinitStream_t deinit_stream = nullptr;
  beCloseStream_t close_stream = nullptr;
};

// The Blade-style names, in the order they are tried.
inline constexpr const char* kBladeNames[] = {"bladeenc.dll", "lame_enc.dll", "lameenc.dll"};
inline constexpr const char* kGogoName = "gogo.dll";
// The key store value naming an installed gogo library.
inline constexpr const char* kGogoKey = "Software\\MarineCat\\GOGO_DLL";
inline constexpr const char* kGogoValue = "INSTPATH";

enum GogoLoad : int { kGogoReady = 0, kGogoMissing = 10, kGogoBroken = 11 };

// "gogo.dll" -> "libgogo.so".
std::string SharedObjectName(const std::string& name);

// Loads gogo once (by name, else from the key store's install path) and runs its
// initialisation on every call. Answers 0 ready, 10 not found, anything else not ready.
int LoadGogoEncoder();
// Loads a Blade-style library by name; true when it has all five entries. Caller's thread.
bool LoadBladeEncoder(const char* name);
bool BladeLoaded();

// The entries of the loaded libraries (null members while not loaded).
const GogoEntries& Gogo();
const BladeEntries& Blade();

// The folder searched first; tests point it at fixture folders. Forgets the libraries
// found so far (they stay mapped). Only while no job runs.
void SetAdapterFolder(const std::string& folder);
std::string AdapterFolder();

}  // namespace zrtmp3enc
