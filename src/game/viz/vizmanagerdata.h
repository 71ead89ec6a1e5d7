#pragma once

// The visualisation manager's private state, shared by the manager's own source files.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/filesystem/chunky.h"
#include "engine/math/staticquadtree.h"
#include "engine/platform/recursivemutex.h"
#include "engine/util/statgraph.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizview.h"

namespace Viz
{
struct PendingUpdate
{
    int32_t id = -1;
    float elapsed = 0.0f;
    uint8_t updatePriority = 100;
    uint8_t runUpdate = 0;  // 1 calls Update, 0 runs only the enabled stages
    uint8_t latent = 0;
};

struct FactoryEntry
{
    std::unique_ptr<Factory> factory;
    std::string prefix;  // lower case, '\' separators
    fs::ChunkId chunkId;
};

struct ViewEntry
{
    View* view = nullptr;
    std::unique_ptr<ViewRenderLists> lists;
};

struct Manager::Data
{
    Data();
    ~Data();

    // A default record at the end of the array; its index (the new id).
    int32_t AppendRecord();
    // Registration of an object with the record of its id: proxies (mask 0), Initialise, a
    // forced update in the next Update, the observers' OnObjectAdded.
    void RegisterObject(int32_t id, Object* object, Factory* factory);
    // Frees the record: the object gets id -1, the last record moves into its place and the
    // update-request and force-update lists follow the move.
    void FreeRecord(int32_t id);
    // Sets the record's last update time, keeping latentFloor at or below it.
    void StampUpdateTime(ObjectRecord& record, double time);
    // The record of an id, null when there is none.
    ObjectRecord* FindRecord(int32_t id);
    // The record of a registered object, null when it has none.
    ObjectRecord* FindRecord(const Object* object);
    // The entry of a registered factory, null when there is none.
    FactoryEntry* FindFactory(const Factory* factory);
    // Lower case with backslash separators, at most 259 characters: how paths meet prefixes.
    static std::string ConvertPath(const char* path);

    double totalTime = 0.0;
    double previousTotalTime = 0.0;
    uint32_t frameNumber = 0;
    bool aggressiveCulling = true;
    bool lodEnabled = true;
    float lodScale = 1.0f;
    float sizeCullScale = 1.0f;

    // Before the records, so that it outlives their proxies.
    MathCollision::Internal::StaticQuadtree quadtree;

    std::vector<ObjectRecord> records;
    std::vector<FactoryEntry> factories;  // registration order
    std::vector<ViewEntry> views;         // registration order
    std::vector<Observer*> observers;     // registration order

    // Filled by the quadtree queries: the objects of the proxies found.
    MathCollision::Internal::StaticQuadtree::Results queryResults;
    // One view's walk split by proxy: seen proxies found, bounds proxies found.
    std::vector<Object*> seenScratch;
    std::vector<Object*> foundScratch;
    // The filtered queries' (record id, priority) pairs.
    std::vector<std::pair<int32_t, int32_t>> priorityScratch;
    CullVolume cullVolume;

    std::vector<PendingUpdate> pendingUpdates;
    std::vector<Object*> pendingDestruction;  // under vizLock
    std::vector<int32_t> updateRequests;
    std::vector<int32_t> forceUpdates;
    // saved id -> id made by the last LoadObjects, -1 where none; emptied by Update.
    std::vector<int32_t> remap;
    std::vector<Object*> inView;  // sorted by id, no duplicates, after the view pass
    std::vector<Object*> lateVisibility;

    uint32_t latentPhase = 0;  // 0 to 9
    uint32_t latentCount = 0;
    // What lets the latent pass skip records with nothing to do. Every record with the in-view
    // bit or the in-view-last-frame bit set is in viewTracked (ids; more may be). No record's
    // last update time is below latentFloor. nonLatentCount counts the records with latent
    // updates switched off (each of those needs the pass every frame).
    std::vector<int32_t> viewTracked;
    double latentFloor = std::numeric_limits<double>::infinity();
    size_t nonLatentCount = 0;
    bool shuttingDown = false;

    // Guards pendingDestruction.
    Plat::RecursiveMutex vizLock;
    // Guards moves of the bounds proxies.
    Plat::RecursiveMutex quadtreeLock;

    StatGraph::Handle forceUpdatesChannel;
    StatGraph::Handle objectUpdatesChannel;
    StatGraph::Handle observerUpdatesChannel;
    StatGraph::Handle objectsChannel;
    StatGraph::Handle objectsInViewChannel;
    StatGraph::Handle latentUpdatesChannel;
};

// Quadtree proxies carry the object as their user pointer; its id names its record. A seen
// proxy carries the object's address plus one (objects are at least 2-aligned), so that one walk
// with both masks tells the two proxies of an object apart.
inline Object* ProxyObject(void* user)
{
    return static_cast<Object*>(user);
}
inline void* SeenProxyUser(Object* object)
{
    return reinterpret_cast<char*>(object) + 1;
}
inline bool IsSeenProxyUser(const void* user)
{
    return (reinterpret_cast<uintptr_t>(user) & 1u) != 0;
}
inline Object* SeenProxyObject(void* user)
{
    return reinterpret_cast<Object*>(static_cast<char*>(user) - 1);
}
}  // namespace Viz
