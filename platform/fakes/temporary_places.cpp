/*
 * Builds one throwaway folder per process and points the environment at it before places are
 * computed. The initialiser of a static does all the work on the first call; later calls just
 * return the path.
 */
#include "platform/fakes/temporary_places.h"

#include <cstdio>
#include <filesystem>
#include <sys/mman.h>
#include <cstdlib>
#include <unistd.h>

#include "platform/places/places.h"
#include "platform/process/shared_memory.h"

namespace platform::fakes {

const std::string& UseTemporaryPlaces() {
  // Never destroyed: the exit handler below still needs it.
  static const std::string& root = *new std::string([] {
    if (Places::Computed()) {
      std::fprintf(stderr, "UseTemporaryPlaces: places were computed before; call it first\n");
      std::abort();
    }
    // Read before the loop below points TMPDIR inside the new folder.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tg-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    const std::pair<const char*, std::string> variables[] = {
        {"HOME", pattern + "/home"},
        {"XDG_CONFIG_HOME", pattern + "/config"},
        {"XDG_STATE_HOME", pattern + "/state"},
        {"XDG_CACHE_HOME", pattern + "/cache"},
        {"XDG_RUNTIME_DIR", pattern + "/run"},
        {"TMPDIR", pattern + "/tmp"},
        {"TUNEGARDEN_KOM_NAME", "/tg-test-kom-" + std::to_string(::getpid())},
    };
    for (const auto& [name, value] : variables) ::setenv(name, value.c_str(), 1);
    MakeFolders(pattern + "/home", 0700);
    MakeFolders(pattern + "/tmp", 0700);
    // atexit takes a plain function, so the lambda captures nothing and gets the path by calling
    // UseTemporaryPlaces again, by then fully initialised.
    std::atexit([] {
      ::shm_unlink(SharedMemory::ChannelName().c_str());
      std::error_code ignored;
      std::filesystem::remove_all(UseTemporaryPlaces(), ignored);
    });
    return pattern;
  }());
  return root;
}

}  // namespace platform::fakes
