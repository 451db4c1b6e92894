/*
 * Opens a shared library on first need and keeps it open until destruction.
 */
#include "platform/binder.h"

#include <dlfcn.h>

namespace platform {

LazyLibrary::LazyLibrary(std::string path) : path_(std::move(path)) {}

LazyLibrary::~LazyLibrary() {
  if (handle_) ::dlclose(handle_);
}

bool LazyLibrary::Load() {
  std::lock_guard lock(mutex_);
  // A failed open leaves the handle null, so the next call tries again.
  if (!handle_) handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void* LazyLibrary::Symbol(const char* name) {
  if (!name || !Load()) return nullptr;
  // Taken only now because Load locks the same mutex itself.
  std::lock_guard lock(mutex_);
  return ::dlsym(handle_, name);
}

}  // namespace platform
