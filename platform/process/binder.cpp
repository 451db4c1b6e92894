/*
 * Opens the library at first need and resolves entry points through dlsym, remembering found ones
 * until the destructor closes the handle.
 */
#include "platform/process/binder.h"

#include <dlfcn.h>

#include <string_view>

namespace platform {

LazyLibrary::LazyLibrary(std::string path) : path_(std::move(path)) {}

LazyLibrary::~LazyLibrary() {
  if (handle_) ::dlclose(handle_);
}

bool LazyLibrary::Load() {
  std::lock_guard lock(mutex_);
  if (!handle_) handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void* LazyLibrary::Symbol(const char* name) {
  // Load locks mutex_ itself, so it must finish before the lock below is taken.
  if (!name || !Load()) return nullptr;
  std::lock_guard lock(mutex_);
  const std::string_view key(name);
  if (auto found = symbols_.find(key); found != symbols_.end()) return found->second;
  void* symbol = ::dlsym(handle_, name);
  if (symbol) symbols_.emplace(key, symbol);
  return symbol;
}

}  // namespace platform
