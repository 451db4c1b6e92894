/*
 * Passes each KomApi call on to the shared library, finding the entry by name through library_.
 * The name strings must match the exports exactly: neither compiler nor linker checks them, and a
 * wrong one just answers 0 like a missing entry. Arguments and results go through unchanged,
 * except that HasJobBell looks an entry up without calling it and SoundDecodeFailure first
 * prepares the caller's buffer.
 */
#include "zazodur/kom_library.h"

namespace zazodur {

int KomLibrary::KomInit() { return library_.Call<int>("KomInit"); }
int KomLibrary::KomClose() { return library_.Call<int>("KomClose"); }
int KomLibrary::KomSetString(const char* text, int slot) {
  return library_.Call<int>("KomSetString", text, slot);
}
// No size goes along, so the caller must bring the room; kSlotBufferSize (31000) covers the 30000
// bytes required.
int KomLibrary::KomGetString(char* buffer, int slot) {
  return library_.Call<int>("KomGetString", buffer, slot);
}
int KomLibrary::KomSetVar(int index, int value) {
  return library_.Call<int>("KomSetVar", index, value);
}
int KomLibrary::KomGetVar(int index) { return library_.Call<int>("KomGetVar", index); }
int KomLibrary::KomWaitJob(int seen, int ms) { return library_.Call<int>("KomWaitJob", seen, ms); }
// Asked before a thread waits on the bell: without the entry KomWaitJob answers 0 at once, so
// ListenToJobBell would take 0 as a new count once, then loop without ever sleeping.
bool KomLibrary::HasJobBell() { return library_.Symbol("KomWaitJob") != nullptr; }
int KomLibrary::AHwnd(std::intptr_t window) { return library_.Call<int>("AHwnd", window); }
int KomLibrary::SoundPlay(const char* path, int number, const char* target) {
  return library_.Call<int>("SoundPlay", path, number, target);
}
int KomLibrary::SoundSchritt(int n) { return library_.Call<int>("SoundSchritt", n); }
// An answer of 0 also comes from a library without this entry, so it alone does not prove that the
// decode made a whole file.
int KomLibrary::SoundDecodeFailure(char* reason, int size) {
  if (reason != nullptr && size > 0) reason[0] = '\0';  // a missing entry leaves no words
  return library_.Call<int>("SoundDecodeFailure", reason, size);
}
int KomLibrary::SoundClose() { return library_.Call<int>("SoundClose"); }
int KomLibrary::SoundPitch(int rate) { return library_.Call<int>("SoundPitch", rate); }
int KomLibrary::SoundGetPosition() { return library_.Call<int>("SoundGetPosition"); }
int KomLibrary::SoundSetPosition(int value) { return library_.Call<int>("SoundSetPosition", value); }
int KomLibrary::SoundGetZeit() { return library_.Call<int>("SoundGetZeit"); }
int KomLibrary::ASeek(int percent) { return library_.Call<int>("ASeek", percent); }
int KomLibrary::AJog(int flag) { return library_.Call<int>("AJog", flag); }
int KomLibrary::SoundGetError() { return library_.Call<int>("SoundGetError"); }
int KomLibrary::SoundSetError(int code) { return library_.Call<int>("SoundSetError", code); }
int KomLibrary::SoundDuration(const char* path) {
  return library_.Call<int>("SoundDuration", path);
}
int KomLibrary::cdplay(int track) { return library_.Call<int>("cdplay", track); }
int KomLibrary::cdstop() { return library_.Call<int>("cdstop"); }
int KomLibrary::cdgettrackduration(int track) {
  return library_.Call<int>("cdgettrackduration", track);
}
int KomLibrary::cdsetposition(int perMille) { return library_.Call<int>("cdsetposition", perMille); }
int KomLibrary::cdgetposition_pm() { return library_.Call<int>("cdgetposition_pm"); }
int KomLibrary::cdgetposition_ms() { return library_.Call<int>("cdgetposition_ms"); }

}  // namespace zazodur
