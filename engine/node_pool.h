// Blocks of one size, an attribute node's, for the nodes of attribute trees. A folder of
// thousands of files makes and frees about ten nodes a file, and the general heap spends more
// time on them than the fill itself: here a block is taken from and given back to a free list of
// the calling thread. Any thread; a block may be given back on another thread than took it. Blocks
// are kept for reuse, never returned to the system; a thread that ends hands its free blocks on.
#pragma once

#include <cstddef>

namespace engine::node_pool {

// Bytes in a block.
size_t BlockSize();
// A block of BlockSize() bytes, aligned for any attribute node.
void* Take();
// Gives back a block that Take gave.
void Give(void* block);
// Slabs of blocks made so far, over all threads.
size_t SlabCount();

}  // namespace engine::node_pool
