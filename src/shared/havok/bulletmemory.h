#pragma once

// Bullet's memory, routed into the physics layer: once installed, every allocation Bullet makes
// goes through the layer's pool memory (vantorhkpoolmemory.h), or straight to "HavokMemPool"
// while it has none. A 16-byte header before each block names where it came from, so a
// block is always given back to its source, also when it is freed after the layer stopped.
// Bullet's own allocator is never restored: blocks made before may still be freed after.

#include <cstddef>
#include <cstdint>

namespace Havok
{
class VantorHkPoolMemory;

// Installs the routing into Bullet (once; later calls do nothing).
void InstallBulletAllocator();
// The pool memory new blocks come from; null routes them to "HavokMemPool".
void SetBulletPoolMemory(VantorHkPoolMemory* memory);
// Blocks of the pool memory Bullet holds now.
int64_t GetBulletPoolBlocksInUse();

// What Bullet calls (exposed for the tests): `alignment` a power of two up to 4,096.
void* BulletAlignedAllocate(size_t size, int alignment);
void BulletAlignedFree(void* block);
}  // namespace Havok
