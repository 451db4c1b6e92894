// Binding a shared library's functions by name at their first call, as the worker and the
// installer do with the system's own libraries. A missing library or entry point means
// "no effect, result 0".
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <type_traits>

namespace platform {

class LazyLibrary {
 public:
  explicit LazyLibrary(std::string path);
  ~LazyLibrary();
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  const std::string& Path() const { return path_; }
  // Opens the library if it is not open yet (a failed open is tried again at the next use).
  bool Load();
  // The entry point `name`; null when the library or the entry point is missing. Thread-safe.
  // Found entry points are kept: the worker calls some of them several times a second.
  void* Symbol(const char* name);

  // Calls entry point `name` as R(A...); answers R{} (0) when it is missing.
  template <class R, class... A>
  R Call(const char* name, A... args) {
    auto function = reinterpret_cast<R (*)(A...)>(Symbol(name));
    if constexpr (std::is_void_v<R>) {
      if (function) function(args...);
    } else {
      if (!function) return R{};
      return function(args...);
    }
  }

 private:
  std::string path_;
  std::mutex mutex_;
  void* handle_ = nullptr;
  std::map<std::string, void*, std::less<>> symbols_;  // found so far, by name
};

}  // namespace platform
