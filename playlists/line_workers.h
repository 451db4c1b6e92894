// Work on the lines of a long list, spread over a few threads at once: rows of thousands of
// songs are built, measured and deleted this way.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace playlists {

// Threads to work through `lines` lines with: 1 for a short list, at most a few for a long one.
size_t ThreadsFor(size_t lines);

// Calls work(first, last) for the slices [first, last) of [0, count), `slice` items long (the
// last one shorter), taken in order by `threads` threads at once, the calling thread one of
// them. Returns once every slice is done.
template <typename Work>
void InSlices(size_t count, size_t slice, size_t threads, const Work& work) {
  std::atomic<size_t> next{0};
  auto take = [&] {
    for (size_t first; (first = next.fetch_add(slice)) < count;)
      work(first, std::min(first + slice, count));
  };
  std::vector<std::jthread> helpers;
  for (size_t i = 1; i < threads; ++i) helpers.emplace_back(take);
  take();
}

}  // namespace playlists
