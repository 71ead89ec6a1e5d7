#pragma once

// The physics layer's start-up and shut-down over Bullet. The start installs the layer's
// memory (the page pool in front of "HavokMemPool", the pool memory Bullet allocates from) and
// its error handler; the stop takes them down again. The start reports its problems as an
// error text, empty when the layer started cleanly. Main thread.

#include <string>

namespace Havok
{
class VantorHkPoolMemory;

inline constexpr size_t kHavokAssetAliasSize = 260;

// Starts the layer for an asset alias ("Data:"; a longer alias than 259 characters is cut).
// A second start while running, and a start without an alias, are errors (GetErrorText).
void HavokStartup(const char* alias);
// Stops the layer. While Bullet still holds blocks (traced), the memory they live in stays,
// takes Bullet's new blocks too and serves the next start.
void HavokShutdown();
bool IsHavokReady();
// Empty after a clean start.
const std::string& GetErrorText();

// Gives the pages back of which every block is free: the pool memory's, then the page pool's
// unused ones to "HavokMemPool". Nothing while the layer is stopped.
void CollectHavokPoolGarbage();

// Put in front of animation and ragdoll file names that carry no alias; empty while stopped.
const char* GetHavokAssetAlias();
// The running layer's pool memory; null while stopped.
VantorHkPoolMemory* GetHavokPoolMemory();
}  // namespace Havok
