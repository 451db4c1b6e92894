/*
 * Runs the caller's load function, either with bounded retries or behind a flag.
 */
#include "zazodur/device_form.h"

namespace zazodur {

int LoadDeviceForm(platform::FormLoop& loop, const std::function<bool()>& load) {
  if (load()) return 1;
  if (load()) return 1;
  loop.Sleep(100);
  return load() ? 1 : -1;
}

void LoadEncodeForm(int& loaded, const std::function<void()>& load) {
  if (loaded > 0) return;
  // Set first, so a nested call made during load returns at once.
  loaded = 1;
  load();
}

}  // namespace zazodur
