#include "engine/node_pool.h"

#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "engine/attribute_node.h"

namespace engine::node_pool {

namespace {

constexpr size_t kBlockSize = sizeof(AttributeNode);  // a multiple of its alignment
constexpr size_t kBlocksPerSlab = 1024;

struct FreeBlock {
  FreeBlock* next;
};
static_assert(kBlockSize >= sizeof(FreeBlock) && kBlockSize % alignof(FreeBlock) == 0);

// Free blocks handed on by threads that ended, and every slab ever made. Never destroyed: nodes
// of static trees are freed after main returns.
struct Shared {
  std::mutex mutex;
  FreeBlock* blocks = nullptr;
  FreeBlock* last = nullptr;  // of `blocks`, so a list is handed on without walking it
  std::vector<void*> slabs;
};

Shared& TheShared() {
  static Shared* shared = new Shared;
  return *shared;
}

// The thread's free list. Blocks are pushed and popped at the front, so its last block is the
// one pushed when the list was empty.
thread_local FreeBlock* localBlocks = nullptr;
thread_local FreeBlock* localLast = nullptr;
thread_local bool threadEnding = false;

// Hands the ending thread's free blocks to the shared list. Blocks given back later still (by
// destructors that run after it) stay with the thread.
struct Handback {
  ~Handback() {
    threadEnding = true;
    FreeBlock* blocks = std::exchange(localBlocks, nullptr);
    if (!blocks) return;
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    localLast->next = shared.blocks;
    if (!shared.blocks) shared.last = localLast;
    shared.blocks = blocks;
  }
};
thread_local Handback handback;

// Fills the thread's empty free list: the blocks threads handed on, else a new slab.
void Refill() {
  if (!threadEnding) (void)&handback;  // the first use arms the handback for this thread
  Shared& shared = TheShared();
  std::lock_guard lock(shared.mutex);
  if (shared.blocks) {
    localBlocks = std::exchange(shared.blocks, nullptr);
    localLast = std::exchange(shared.last, nullptr);
    return;
  }
  char* slab = static_cast<char*>(::operator new(kBlockSize * kBlocksPerSlab));
  shared.slabs.push_back(slab);
  for (size_t i = kBlocksPerSlab; i-- > 0;)  // taken in address order
    Give(slab + i * kBlockSize);
}

}  // namespace

size_t BlockSize() { return kBlockSize; }

void* Take() {
  if (!localBlocks) Refill();
  FreeBlock* block = localBlocks;
  localBlocks = block->next;
  return block;
}

void Give(void* block) {
  if (!localBlocks) localLast = static_cast<FreeBlock*>(block);
  localBlocks = new (block) FreeBlock{localBlocks};
}

size_t SlabCount() {
  Shared& shared = TheShared();
  std::lock_guard lock(shared.mutex);
  return shared.slabs.size();
}

}  // namespace engine::node_pool
