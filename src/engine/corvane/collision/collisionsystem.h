#pragma once

// Which entities lie where: a uniform grid of buckets over the play area (cells of kCellSize,
// centred on the origin like the height field, through the same WorldToCell), holding each
// spawned entity's box (its bounds) in every cell the box covers. Queries gather the buckets
// under the query's bounds, test each candidate exactly, keep those whose collision
// attributes meet the mask and whose owner is in the player mask, leave out the excluded
// entity, and answer the hits nearest first, ties by ascending entity id.
//
// Terrain heights come from the world's terrain (simterrain.h; none: flat ground at 0), its
// water with QT_Water; with QT_WalkableSurfaces the walkable surfaces of objects
// (walkablesurfacesystem.h) that stand above it answer instead.

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/corvane/collision/playermask.h"
#include "engine/corvane/collision/walkablesurfacesystem.h"
#include "engine/corvane/idlookup.h"
#include "engine/corvane/target/grouptemp.h"
#include "engine/math/intersection3.h"
#include "engine/math/obb.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

class Entity;
class EntityManager;
class SimTerrain;

class CollisionSystem
{
public:
    static constexpr float kCellSize = 8.0f;
    // A grid has no more than this many cells along an axis.
    static constexpr int32_t kMaxCellsPerAxis = 4096;
    static constexpr uint32_t kAllAttributes = 0xFFFFFFFFu;

    // QueryTerrainHeight flags
    enum QueryTerrainFlags : uint32_t
    {
        QT_Terrain = 0x1,
        QT_WalkableSurfaces = 0x2,  // the highest walkable surface above the terrain
        QT_All = 0x3,
        QT_Water = 0x4,  // the water's surface where it stands strictly higher than the ground
    };

    // Where a segment meets the terrain: the point, the terrain's normal there and the
    // fraction of the segment.
    struct TerrainHit
    {
        Math::Vector3f position;
        Math::Vector3f normal;
        float t = 0.0f;
    };

    struct Hit
    {
        Entity* entity = nullptr;
        float distance = 0.0f;  // squared distance, or the ray's entry parameter
        uint32_t id = 0;        // the entity's
    };

    // A hit list for a query made while the simulation steps: it is leased from a small pool of
    // the thread and handed back, kept, when the lease ends, so queries made every tick
    // allocate nothing once warmed up. Leases nest (each takes its own list); the list starts
    // empty.
    class ScratchHits
    {
    public:
        ScratchHits();
        ~ScratchHits();
        ScratchHits(const ScratchHits&) = delete;
        ScratchHits& operator=(const ScratchHits&) = delete;
        std::vector<Hit>& operator*() { return *m_hits; }

    private:
        std::vector<Hit>* m_hits;
    };

    explicit CollisionSystem(const EntityManager& entities);

    // The terrain the height queries ask (not owned); null: flat ground at 0.
    void SetTerrain(const SimTerrain* terrain) { m_terrain = terrain; }
    const SimTerrain* GetTerrain() const { return m_terrain; }

    // The play area, width along x, length along z; rebuilds the grid with every proxy.
    void SetPlayArea(float width, float length);
    float GetPlayAreaWidth() const { return m_width; }
    float GetPlayAreaLength() const { return m_length; }

    // Proxies (the entity manager keeps them: spawn, moves, despawn).
    void Insert(const Entity& entity);
    void Update(const Entity& entity);
    void Remove(uint32_t entityID);
    bool Contains(uint32_t entityID) const { return FindProxy(entityID) != nullptr; }

    // How the hits come: nearest first (equal distances by id), or by ascending entity id.
    enum class HitOrder
    {
        Nearest,
        ById,
    };
    // Queries. `attributeMask`: an entity is hit when its attributes share a bit with it.
    // `players` null: every owner. `excluded` null: none.
    void QueryEntities(const Math::Spheref& sphere, uint32_t attributeMask, std::vector<Hit>& hits,
                       const Entity* excluded, const PlayerMask* players = nullptr,
                       HitOrder order = HitOrder::Nearest) const;
    void QueryEntities(const Math::Circlef& circle, uint32_t attributeMask, std::vector<Hit>& hits,
                       const Entity* excluded, const PlayerMask* players = nullptr) const;
    void QueryEntities(const Math::OBBf& box, uint32_t attributeMask, std::vector<Hit>& hits,
                       const Entity* excluded, const PlayerMask* players = nullptr,
                       HitOrder order = HitOrder::Nearest) const;
    // Along the ray up to `length` (its direction need not be a unit vector: the parameter
    // counts in direction lengths).
    void QueryEntitiesRay(const Math::Rayf& ray, float length, uint32_t attributeMask,
                          std::vector<Hit>& hits, const Entity* excluded,
                          const PlayerMask* players = nullptr) const;
    // The entities the sphere query in id order hits (every owner, none excluded), handed to
    // `visit(Entity*)` in ascending id as they are found, with no hit list (and no distances) in
    // between.
    template <typename Visit>
    void VisitEntitiesById(const Math::Spheref& sphere, uint32_t attributeMask,
                           Visit&& visit) const;
    // The same answers as entity lists.
    void QueryEntities(const Math::Spheref& sphere, uint32_t attributeMask, EntityGroupTemp& out,
                       const Entity* excluded, const PlayerMask* players = nullptr) const;
    void QueryEntities(const Math::OBBf& box, uint32_t attributeMask, EntityGroupTemp& out,
                       const Entity* excluded, const PlayerMask* players = nullptr) const;

    // The exact tests of the queries, against an entity's box; a scan over all entities with
    // them answers what the grid answers. The distance is what the hits are sorted by.
    static bool SphereHitsBox(const Math::Spheref& sphere, const Math::AABBf& box)
    {
        return Math::SphereIntersectsAABB(sphere, box);
    }
    static bool CircleHitsBox(const Math::Circlef& circle, const Math::AABBf& box);
    static bool OBBHitsBox(const Math::OBBf& box, const Math::AABBf& bounds);
    static bool RayHitsBox(const Math::Rayf& ray, float length, const Math::AABBf& box,
                           float& entry);

    // The objects' walkable surfaces.
    WalkableSurfaceSystem& GetWalkableSurfaces() { return m_walkableSurfaces; }
    const WalkableSurfaceSystem& GetWalkableSurfaces() const { return m_walkableSurfaces; }

    // The terrain's height under (x, z) (with QT_Water its surface height: the water where it
    // stands strictly higher than the ground, its normal straight up). With
    // QT_WalkableSurfaces the top of a walkable surface above it answers (its normal is
    // straight up).
    float QueryTerrainHeight(float x, float z, uint32_t flags) const;
    void QueryTerrainHeightNormal(float x, float z, uint32_t flags, float& height,
                                  Math::Vector3f& normal) const;

    // The first point of the segment (start, delta) at or below the terrain (its water with
    // QT_Water), inside the terrain's extent (the terrain ends there; without a terrain the
    // flat ground at 0 has no end); a start below the terrain is the hit. The terrain answers with
    // its ray walk; walkable surfaces, when asked for and present, are found by marching the
    // segment. False, `hit` untouched, when the segment stays above it or has no length.
    bool QueryTerrain(const Math::Segmentf& segment, TerrainHit& hit, uint32_t flags) const;

private:
    struct Proxy
    {
        Math::AABBf box;
        uint32_t attributes = 0;
        uint32_t owner = 0;
        int32_t cells[4] = {0, 0, 0, 0};  // column 0, column 1, row 0, row 1
        // Where its entry sits in its bucket when the box covers one cell (the usual unit), so
        // that a step within the cell rewrites the entry without a search; kNoSlot otherwise.
        uint32_t slot = kNoSlot;
    };
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
    struct CellRange
    {
        int32_t column0, column1, row0, row1;
    };
    // A proxy as a bucket holds it, so that a query reads no map. An entity in several cells
    // is tested only in the first cell (lowest column and row) that it shares with the query.
    struct BucketEntry
    {
        uint32_t id;
        uint32_t attributes;
        uint32_t owner;
        int32_t column0;
        int32_t row0;
        Math::AABBf box;
    };
    // A cell's entries: `count` of them from `first` on in m_entries, inside a block of
    // kSmallestBlock << sizeClass entries that the cell holds while it is not empty. Blocks come
    // from one array and go back to a free list of their size when their cell empties, so
    // entities walking from cell to cell allocate nothing once the array has grown to the crowd.
    struct Bucket
    {
        uint32_t first = 0;
        uint32_t count = 0;
        uint32_t sizeClass = kNoBlock;
    };
    static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
    static constexpr uint32_t kSmallestBlock = 4;
    static constexpr uint32_t kBlockClasses = 27;    // up to 4 << 26 entries in a cell
    static constexpr size_t kInitialEntries = 4096;  // the array's first room (about 180 KB)

    // The first point of the segment's part [enter, leave] at or below the surface the flags
    // ask for, by marching it in short steps and halving the step that crosses.
    bool MarchToSurface(const Math::Segmentf& segment, float enter, float leave, uint32_t flags,
                        TerrainHit& hit) const;
    CellRange CellsOf(float minX, float maxX, float minZ, float maxZ) const;
    CellRange CellsOf(const Math::Spheref& sphere) const;
    Proxy MakeProxy(const Entity& entity) const;
    // The proxy of that entity, else null.
    Proxy* FindProxy(uint32_t id);
    const Proxy* FindProxy(uint32_t id) const;
    // The proxy's cells in the current grid, from its box.
    void PlaceInCells(Proxy& proxy) const;
    void Link(uint32_t id, Proxy& proxy);
    void Unlink(uint32_t id, const Proxy& proxy);
    // The buckets and their entries.
    Bucket& BucketAt(int32_t column, int32_t row)
    {
        return m_buckets[static_cast<size_t>(row) * static_cast<size_t>(m_columns) +
                         static_cast<size_t>(column)];
    }
    const Bucket& BucketAt(int32_t column, int32_t row) const
    {
        return m_buckets[static_cast<size_t>(row) * static_cast<size_t>(m_columns) +
                         static_cast<size_t>(column)];
    }
    BucketEntry* EntriesOf(const Bucket& bucket) { return m_entries.data() + bucket.first; }
    const BucketEntry* EntriesOf(const Bucket& bucket) const
    {
        return m_entries.data() + bucket.first;
    }
    // Appends the entry, moving the bucket to a block of the next size when its block is full;
    // answers the entry's index in the bucket.
    uint32_t Append(Bucket& bucket, const BucketEntry& entry);
    // The first entry of a free block holds, as its id, the next free block of its size.
    uint32_t TakeBlock(uint32_t sizeClass);
    void FreeBlock(uint32_t first, uint32_t sizeClass);
    static bool Passes(uint32_t id, uint32_t attributes, uint32_t owner, uint32_t attributeMask,
                       const Entity* excluded, const PlayerMask* players);
    // The entity of a proxy; null for one deleted during the step (its proxy stays until the
    // step ends, and it is no hit).
    Entity* FindEntity(uint32_t id) const { return m_entityLookup.Find(id); }
    // Whether proxies' cells meet a range (column 0 at most the range's column 1, column 1 at
    // least its column 0, the rows alike), the four sides side by side in SSE2 lanes: a side is
    // missed when the proxy's cell lies above `after` or below `before` (the lanes that cannot
    // miss on that side hold the extreme values).
    class CellWindow
    {
    public:
        explicit CellWindow(const CellRange& range)
            : m_after(_mm_setr_epi32(range.column1, INT32_MAX, range.row1, INT32_MAX)),
              m_before(_mm_setr_epi32(INT32_MIN, range.column0, INT32_MIN, range.row0))
        {
        }
        bool Meets(const Proxy& proxy) const
        {
            const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(proxy.cells));
            const __m128i missed =
                _mm_or_si128(_mm_cmpgt_epi32(cells, m_after), _mm_cmpgt_epi32(m_before, cells));
            return _mm_movemask_epi8(missed) == 0;
        }

    private:
        __m128i m_after;
        __m128i m_before;
    };
    // Hands `candidate(id, proxy)` each proxy whose cells meet the range, in ascending id.
    template <typename Candidate>
    void ForEachProxyMeeting(const CellRange& range, Candidate&& candidate) const;
    // An id-ordered query over cells holding at least 1/kScanShare as many entries as there are
    // proxies (or as many cells) reads the id-ordered proxies instead of the buckets: no walk
    // over crowded cells and no ordering afterwards.
    static constexpr size_t kScanShare = 2;
    bool ScansProxiesFor(const CellRange& range) const;
    template <typename Test>
    void Query(const CellRange& range, uint32_t attributeMask, const Entity* excluded,
               const PlayerMask* players, std::vector<Hit>& hits, Test&& test,
               HitOrder order = HitOrder::Nearest) const;

    const IdLookup<Entity>& m_entityLookup;  // the entity manager's
    const SimTerrain* m_terrain = nullptr;
    float m_width = 0.0f;
    float m_length = 0.0f;
    int32_t m_columns = 1;
    int32_t m_rows = 1;
    std::vector<Bucket> m_buckets;       // row-major
    std::vector<BucketEntry> m_entries;  // the buckets' blocks, up to m_entriesUsed
    uint32_t m_entriesUsed = 0;
    std::array<uint32_t, kBlockClasses> m_freeBlocks;  // the first free block of each size
    // The proxies by ascending entity id: the ids apart, so that the search for a moved
    // entity's proxy reads one small array.
    std::vector<uint32_t> m_proxyIDs;
    std::vector<Proxy> m_proxies;
    WalkableSurfaceSystem m_walkableSurfaces;
};

template <typename Visit>
void CollisionSystem::VisitEntitiesById(const Math::Spheref& sphere, uint32_t attributeMask,
                                        Visit&& visit) const
{
    const CellRange range = CellsOf(sphere);
    if (!ScansProxiesFor(range))
    {
        ScratchHits hits;
        QueryEntities(sphere, attributeMask, *hits, nullptr, nullptr, HitOrder::ById);
        for (const Hit& hit : *hits)
        {
            visit(hit.entity);
        }
        return;
    }
    // The scan of the hit-list query over the id-ordered proxies, each candidate handed on.
    const Math::SphereAABBTest hitsSphere(sphere);
    ForEachProxyMeeting(
        range,
        [&](uint32_t id, const Proxy& proxy)
        {
            if ((proxy.attributes & attributeMask) == 0 || !hitsSphere.Hits(proxy.box))
            {
                return;
            }
            if (Entity* entity = FindEntity(id))
            {
                visit(entity);
            }
        });
}

template <typename Candidate>
void CollisionSystem::ForEachProxyMeeting(const CellRange& range, Candidate&& candidate) const
{
    const CellWindow window(range);
    const size_t count = m_proxies.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (window.Meets(m_proxies[i]))
        {
            candidate(m_proxyIDs[i], m_proxies[i]);
        }
    }
}
