#include "engine/node_pool.h"

#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "engine/attribute_node.h"
#include "platform/process/large_pages.h"

namespace engine::node_pool {

namespace {

constexpr size_t kBlockSize = sizeof(AttributeNode);  // a multiple of its alignment
constexpr size_t kBlocksPerSlab = 1024;
// A thread's first slabs are small, enough for the control database; a thread that goes on
// making nodes (a folder of thousands of files) takes large slabs on large pages, whose first
// touch costs one page fault where small pages cost hundreds.
constexpr size_t kSmallSlabs = 32;
constexpr size_t kLargeSlabBytes = platform::kLargePageSize;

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

// The slab the thread is cutting blocks from: blocks are cut as they are taken, so a new slab is
// touched only where it is used.
thread_local char* slabNext = nullptr;
thread_local char* slabEnd = nullptr;
thread_local size_t slabsMade = 0;

// A new slab for the thread: [slabNext, slabEnd) becomes its uncut blocks.
void MakeSlab(Shared& shared) {
  char* slab = ++slabsMade > kSmallSlabs
                   ? static_cast<char*>(platform::TakeLargePages(kLargeSlabBytes))
                   : nullptr;
  size_t bytes = kLargeSlabBytes / kBlockSize * kBlockSize;
  if (!slab) {
    bytes = kBlockSize * kBlocksPerSlab;
    slab = static_cast<char*>(::operator new(bytes));
  }
  slabNext = slab;
  slabEnd = slab + bytes;
  shared.slabs.push_back(slab);
}

// Hands the ending thread's free blocks, and those of its slab not cut yet, to the shared list.
// Blocks given back later still (by destructors that run after it) stay with the thread.
struct Handback {
  ~Handback() {
    threadEnding = true;
    while (slabNext != slabEnd) Give(std::exchange(slabNext, slabNext + kBlockSize));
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

// Makes sure the thread hands its blocks on when it ends; called whenever its free list starts
// anew, so every thread that holds blocks has it.
void ArmHandback() {
  if (!threadEnding) (void)&handback;  // the first use constructs it for this thread
}

// A block for a thread with no free block: one handed on by a thread that ended, else one cut from
// the thread's slab, which is made when none is left.
void* TakeFresh() {
  if (slabNext == slabEnd) {
    ArmHandback();
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    if (shared.blocks) {
      localBlocks = std::exchange(shared.blocks, nullptr);
      localLast = std::exchange(shared.last, nullptr);
    } else {
      MakeSlab(shared);
    }
  }
  if (localBlocks) return Take();
  return std::exchange(slabNext, slabNext + kBlockSize);
}

}  // namespace

size_t BlockSize() { return kBlockSize; }

void* Take() {
  if (!localBlocks) return TakeFresh();
  FreeBlock* block = localBlocks;
  localBlocks = block->next;
  return block;
}

void Give(void* block) {
  if (!localBlocks) {
    ArmHandback();
    localLast = static_cast<FreeBlock*>(block);
  }
  localBlocks = new (block) FreeBlock{localBlocks};
}

size_t SlabCount() {
  Shared& shared = TheShared();
  std::lock_guard lock(shared.mutex);
  return shared.slabs.size();
}

}  // namespace engine::node_pool
