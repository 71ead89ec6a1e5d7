/*
 * Keeps a copy of each registered entity's box, attributes and owner in a grid of square cells on
 * the x/z plane, and answers shape, ray and ground queries from it. The copies live twice: as
 * proxies in two parallel arrays sorted by id, and as entries in the buckets of the cells the box
 * covers, whose storage is blocks cut from one shared array. Insert, Update, Remove and
 * SetPlayArea have to change both sides together. An entity query turns its shape into a range of
 * cells, walks either the buckets or the proxies, tests each candidate and orders the hits. The
 * ground queries do not touch the grid: they combine the terrain with the walkable surfaces and
 * take the higher one.
 */
#include "engine/corvane/collision/collisionsystem.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/collision/worldtocell.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitymanager.h"
#include "engine/debug/fatal.h"
#include "engine/math/boxes.h"
#include "engine/math/intersection2.h"
#include "engine/math/intersection3.h"

namespace
{
// The scratch hit lists of this thread: those below `t_scratchDepth` are leased.
thread_local std::vector<std::unique_ptr<std::vector<CollisionSystem::Hit>>> t_scratchHits;
thread_local size_t t_scratchDepth = 0;
}  // namespace

// Leases the list at the current depth, so a query started while another still holds its list gets
// a different one. The lists sit behind pointers because growing the outer vector would otherwise
// move a list that is already leased.
CollisionSystem::ScratchHits::ScratchHits()
{
    if (t_scratchDepth == t_scratchHits.size())
    {
        t_scratchHits.push_back(std::make_unique<std::vector<Hit>>());
    }
    m_hits = t_scratchHits[t_scratchDepth++].get();
    m_hits->clear();
}

CollisionSystem::ScratchHits::~ScratchHits()
{
    // Clearing drops the hits but keeps the vector's capacity, so the next lease at this depth can
    // usually fill it without allocating.
    m_hits->clear();
    // Leases must end in the reverse order of their start, on the thread that took them. If the
    // outer of two ended first, depth would fall from 2 to 1 and the next lease would get index 1,
    // which the inner one still uses.
    --t_scratchDepth;
}

namespace
{
// Hits at least this many are ordered by placing them at their id's offset when the ids span
// no more than kMaxIdSpanPerHit times their number; fewer or sparser ones are sorted.
constexpr size_t kMinHitsToPlace = 32;
constexpr size_t kMaxIdSpanPerHit = 4;
// The id slots of this thread's placements, kept between queries.
thread_local std::vector<CollisionSystem::Hit> t_idSlots;

// Ascending entity id. A query takes each entity once (in one cell), so the ids of its hits are
// distinct: a run of slots indexed by id - lowest id then holds them in ascending order, in time
// linear in the span. A repeated id (never expected) falls back to the sort.
void OrderHitsById(std::vector<CollisionSystem::Hit>& hits)
{
    using Hit = CollisionSystem::Hit;
    const auto byId = [](const Hit& a, const Hit& b) { return a.id < b.id; };
    if (hits.size() < kMinHitsToPlace)
    {
        std::sort(hits.begin(), hits.end(), byId);
        return;
    }
    // The list holds at least kMinHitsToPlace hits here, so both iterators point at real elements.
    const auto [lowest, highest] = std::minmax_element(hits.begin(), hits.end(), byId);
    const size_t first = lowest->id;
    const size_t span = static_cast<size_t>(highest->id) - first + 1;
    // With 32 hits the span may reach 32 * 4 = 128: ids 100 to 227 are placed, ids 100 to 228 are
    // sorted. The limit keeps a few far-apart ids from clearing and walking a huge run of slots.
    if (span > hits.size() * kMaxIdSpanPerHit)
    {
        std::sort(hits.begin(), hits.end(), byId);
        return;
    }
    // Resets the slots left by the previous placement. A null entity marks a slot as empty, which
    // works because Query adds a hit only when its entity was found.
    t_idSlots.assign(span, Hit{});
    for (const Hit& hit : hits)
    {
        Hit& slot = t_idSlots[hit.id - first];
        if (slot.entity != nullptr)
        {
            // Nothing has been written to hits yet, so the sort still sees the complete list,
            // including the repeated id.
            std::sort(hits.begin(), hits.end(), byId);
            return;
        }
        slot = hit;
    }
    hits.clear();
    for (const Hit& slot : t_idSlots)
    {
        if (slot.entity != nullptr)
        {
            hits.push_back(slot);
        }
    }
}
}  // namespace

CollisionSystem::CollisionSystem(const EntityManager& entities)
    : m_entityLookup(entities.GetIdLookup()), m_buckets(1)
{
    // kNoBlock ends a free list, so filling the heads with it makes the list of each size class
    // empty.
    m_freeBlocks.fill(kNoBlock);
}

// Replaces the grid and enters the known proxies again. The new dimensions must be set before
// PlaceInCells runs, and Link must follow it, because Link reads the cells just computed.
void CollisionSystem::SetPlayArea(float width, float length)
{
    const auto cellsAlong = [](float extent)
    {
        // Written as a negated comparison so that NaN, as well as zero or a negative extent, ends
        // in a single cell.
        if (!(extent > 0.0f))
        {
            return 1;
        }
        const float cells = Math::CeilF(extent / kCellSize);
        // The cap is tested while the count is still a float, since converting a float too large
        // for int is undefined.
        return cells >= static_cast<float>(kMaxCellsPerAxis) ? kMaxCellsPerAxis
                                                             : std::max(1, static_cast<int>(cells));
    };
    m_width = width > 0.0f ? width : 0.0f;
    m_length = length > 0.0f ? length : 0.0f;
    m_columns = cellsAlong(width);
    m_rows = cellsAlong(length);
    m_buckets.assign(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows), {});
    // Keeps the storage at its present size if that is above the initial one. The used count and
    // the free lists are reset along with it: an old free-list head would otherwise hand out a
    // block that the restarted count also gives away.
    m_entries.assign(std::max(m_entries.size(), kInitialEntries), BucketEntry{});
    m_entriesUsed = 0;
    m_freeBlocks.fill(kNoBlock);
    // Each proxy's cells are those of the new grid.
    for (size_t i = 0; i < m_proxies.size(); ++i)
    {
        PlaceInCells(m_proxies[i]);
        Link(m_proxyIDs[i], m_proxies[i]);
    }
}

// Binary search, so m_proxyIDs must stay sorted and share its indices with m_proxies. The pointer
// returned holds only until a proxy is inserted or erased, as either can move the elements.
CollisionSystem::Proxy* CollisionSystem::FindProxy(uint32_t id)
{
    const auto at = std::lower_bound(m_proxyIDs.begin(), m_proxyIDs.end(), id);
    if (at == m_proxyIDs.end() || *at != id)
    {
        return nullptr;
    }
    return &m_proxies[static_cast<size_t>(at - m_proxyIDs.begin())];
}

const CollisionSystem::Proxy* CollisionSystem::FindProxy(uint32_t id) const
{
    // The search itself modifies nothing, and the result becomes const again on return.
    return const_cast<CollisionSystem*>(this)->FindProxy(id);
}

// Both ends of the range are inclusive, so a box within one cell gives equal ends. Raising each
// end to at least its start keeps the cell count in ScansProxiesFor at one or more.
CollisionSystem::CellRange CollisionSystem::CellsOf(float minX, float maxX, float minZ,
                                                    float maxZ) const
{
    constexpr float kInverse = 1.0f / kCellSize;
    CellRange range;
    range.column0 = WorldToCell(minX, kInverse, m_columns / 2, m_columns).index;
    range.column1 = WorldToCell(maxX, kInverse, m_columns / 2, m_columns).index;
    range.row0 = WorldToCell(minZ, kInverse, m_rows / 2, m_rows).index;
    range.row1 = WorldToCell(maxZ, kInverse, m_rows / 2, m_rows).index;
    // A NaN maximum lands on the low edge: still a valid (possibly empty) range.
    range.column1 = std::max(range.column0, range.column1);
    range.row1 = std::max(range.row0, range.row1);
    return range;
}

// The grid has no y axis: the range brings in candidates at any height, and the box test has to
// sort them out.
CollisionSystem::CellRange CollisionSystem::CellsOf(const Math::Spheref& sphere) const
{
    return CellsOf(sphere.centre.x - sphere.radius, sphere.centre.x + sphere.radius,
                   sphere.centre.z - sphere.radius, sphere.centre.z + sphere.radius);
}

// Returns the index of a block of kSmallestBlock << sizeClass entries, reusing a freed one of that
// class first. It may resize m_entries, so pointers and references into that array do not survive
// the call; callers hold indices instead.
uint32_t CollisionSystem::TakeBlock(uint32_t sizeClass)
{
    if (sizeClass >= kBlockClasses)
    {
        dbFatalf("CollisionSystem: more entities in one cell than a bucket holds");
    }
    const uint32_t free = m_freeBlocks[sizeClass];
    if (free != kNoBlock)
    {
        // While a block is free, the id field of its first entry stores the index of the next free
        // block of the class. Taking the head therefore moves the list on to that index.
        m_freeBlocks[sizeClass] = m_entries[free].id;
        return free;
    }
    const size_t size = static_cast<size_t>(kSmallestBlock) << sizeClass;
    const size_t first = m_entriesUsed;
    if (first + size > m_entries.size())
    {
        // Doubled, so that a crowd growing over the match makes few allocations.
        m_entries.resize(std::max({first + size, 2 * m_entries.size(), kInitialEntries}));
    }
    m_entriesUsed = static_cast<uint32_t>(first + size);
    return static_cast<uint32_t>(first);
}

// Puts the block at the head of its class's free list. This overwrites the first entry's id, so
// the contents must have been copied out or dropped beforehand.
void CollisionSystem::FreeBlock(uint32_t first, uint32_t sizeClass)
{
    m_entries[first].id = m_freeBlocks[sizeClass];
    m_freeBlocks[sizeClass] = first;
}

// Adds the entry at the end of the bucket and returns its position there. The entry must not lie
// inside m_entries, because TakeBlock may reallocate that array before the entry is read; Link
// passes a local one.
uint32_t CollisionSystem::Append(Bucket& bucket, const BucketEntry& entry)
{
    if (bucket.sizeClass == kNoBlock)
    {
        bucket.sizeClass = 0;
        bucket.first = TakeBlock(0);
    }
    else if (bucket.count == kSmallestBlock << bucket.sizeClass)
    {
        // A full bucket moves to a block twice as large. If the smallest block held 4 entries, the
        // fifth would move the bucket from class 0 to class 1 with room for 8. Copying in order
        // keeps the slots remembered by proxies valid, since they count from the bucket's start.
        // The old block is freed only after the copy, as freeing it overwrites an id.
        const uint32_t first = TakeBlock(bucket.sizeClass + 1);
        std::copy_n(m_entries.begin() + bucket.first, bucket.count, m_entries.begin() + first);
        FreeBlock(bucket.first, bucket.sizeClass);
        bucket.first = first;
        ++bucket.sizeClass;
    }
    m_entries[bucket.first + bucket.count] = entry;
    return bucket.count++;
}

// Enters the proxy into each cell of its range; cells holds first column, last column, first row,
// last row and must be set already. A slot is remembered only for a proxy in a single cell,
// because in several buckets its position would differ from one to the next.
void CollisionSystem::Link(uint32_t id, Proxy& proxy)
{
    const BucketEntry entry{id,       proxy.attributes, proxy.owner, proxy.cells[0], proxy.cells[2],
                            proxy.box};
    proxy.slot = kNoSlot;
    if (proxy.cells[0] == proxy.cells[1] && proxy.cells[2] == proxy.cells[3])
    {
        proxy.slot = Append(BucketAt(proxy.cells[0], proxy.cells[2]), entry);
        return;
    }
    for (int32_t row = proxy.cells[2]; row <= proxy.cells[3]; ++row)
    {
        for (int32_t column = proxy.cells[0]; column <= proxy.cells[1]; ++column)
        {
            Append(BucketAt(column, row), entry);
        }
    }
}

// Takes the entity out of the buckets named by proxy.cells, so it must be given the cells the
// entity was linked with, before they are overwritten.
void CollisionSystem::Unlink(uint32_t id, const Proxy& proxy)
{
    for (int32_t row = proxy.cells[2]; row <= proxy.cells[3]; ++row)
    {
        for (int32_t column = proxy.cells[0]; column <= proxy.cells[1]; ++column)
        {
            Bucket& bucket = BucketAt(column, row);
            BucketEntry* entries = EntriesOf(bucket);
            for (uint32_t i = 0; i < bucket.count; ++i)
            {
                if (entries[i].id == id)
                {
                    // The last entry fills the gap, so nothing else shifts. With ids 7, 9, 12 in
                    // the bucket, removing 7 puts 12 at index 0, and the slot of 12 must change
                    // from 2 to 0. If the removed entry was itself the last, i equals the new
                    // count and no proxy needs correcting.
                    entries[i] = entries[--bucket.count];
                    // The entry moved into the gap keeps its proxy's slot right.
                    Proxy* moved = i < bucket.count ? FindProxy(entries[i].id) : nullptr;
                    if (moved != nullptr && moved->slot != kNoSlot)
                    {
                        moved->slot = i;
                    }
                    break;
                }
            }
            // A bucket left empty hands its block on to the next cell entered.
            if (bucket.count == 0 && bucket.sizeClass != kNoBlock)
            {
                FreeBlock(bucket.first, bucket.sizeClass);
                bucket = Bucket{};
            }
        }
    }
}

// Takes a snapshot of the entity. Queries filter and test against these copies, so a change of
// bounds, attributes or owner has no effect on them until Update or Insert is called. The slot is
// left for Link to fill.
CollisionSystem::Proxy CollisionSystem::MakeProxy(const Entity& entity) const
{
    Proxy proxy;
    proxy.box = entity.GetBounds();
    proxy.attributes = entity.GetCollisionAttributes();
    proxy.owner = entity.GetOwnerID();
    PlaceInCells(proxy);
    return proxy;
}

void CollisionSystem::PlaceInCells(Proxy& proxy) const
{
    const CellRange range =
        CellsOf(proxy.box.minimum.x, proxy.box.maximum.x, proxy.box.minimum.z, proxy.box.maximum.z);
    proxy.cells[0] = range.column0;
    proxy.cells[1] = range.column1;
    proxy.cells[2] = range.row0;
    proxy.cells[3] = range.row1;
}

void CollisionSystem::Insert(const Entity& entity)
{
    // Makes inserting a known entity a replacement, so an id never stands twice in the sorted
    // array.
    Remove(entity.GetID());
    Proxy proxy = MakeProxy(entity);
    // Link stores the slot in this local proxy, so it has to run before the proxy is copied into
    // m_proxies.
    Link(entity.GetID(), proxy);
    const auto at = std::lower_bound(m_proxyIDs.begin(), m_proxyIDs.end(), entity.GetID());
    // Taken as a number because inserting into m_proxyIDs invalidates the iterator, while the same
    // position is still needed for m_proxies.
    const auto index = at - m_proxyIDs.begin();
    m_proxyIDs.insert(at, entity.GetID());
    m_proxies.insert(m_proxies.begin() + index, proxy);
}

// Refreshes the copies of an entity already registered; an unknown id is ignored and not added. If
// the covered cells changed, the entity is unlinked and linked again, otherwise its entries are
// overwritten where they are.
void CollisionSystem::Update(const Entity& entity)
{
    Proxy* kept = FindProxy(entity.GetID());
    if (kept == nullptr)
    {
        return;
    }
    Proxy proxy = MakeProxy(entity);
    // Compared field by field: a single wide load of the cells just written would wait for
    // the stores to retire instead of taking their values.
    if (proxy.cells[0] != kept->cells[0] || proxy.cells[1] != kept->cells[1] ||
        proxy.cells[2] != kept->cells[2] || proxy.cells[3] != kept->cells[3])
    {
        // Unlinking needs the old cells, so it comes before the proxy is replaced. Neither Unlink
        // nor Link adds or erases proxies, so kept stays valid throughout.
        Unlink(entity.GetID(), *kept);
        *kept = proxy;
        // Given the stored proxy and not the local one, so that the new slot ends up in m_proxies.
        Link(entity.GetID(), *kept);
        return;
    }
    // The same cells (the usual step of a walking unit): the bucket entries change in place.
    // Queries sort their hits, so where an entry sits in its bucket does not matter.
    proxy.slot = kept->slot;
    *kept = proxy;
    const BucketEntry entry{entity.GetID(), proxy.attributes, proxy.owner,
                            proxy.cells[0], proxy.cells[2],   proxy.box};
    if (proxy.slot != kNoSlot)
    {
        const Bucket& bucket = BucketAt(proxy.cells[0], proxy.cells[2]);
        BucketEntry* entries = EntriesOf(bucket);
        // The slot is a shortcut that is checked before use; if it does not lead to this id, the
        // scan below finds the entry.
        if (proxy.slot < bucket.count && entries[proxy.slot].id == entry.id)
        {
            entries[proxy.slot] = entry;
            return;
        }
    }
    // Each cell's copy has to be refreshed, since a query reads the one in the first cell it
    // shares with the entity, and that depends on the query's range.
    for (int32_t row = proxy.cells[2]; row <= proxy.cells[3]; ++row)
    {
        for (int32_t column = proxy.cells[0]; column <= proxy.cells[1]; ++column)
        {
            const Bucket& bucket = BucketAt(column, row);
            BucketEntry* entries = EntriesOf(bucket);
            for (uint32_t i = 0; i < bucket.count; ++i)
            {
                if (entries[i].id == entry.id)
                {
                    entries[i] = entry;
                    break;
                }
            }
        }
    }
}

void CollisionSystem::Remove(uint32_t entityID)
{
    const auto at = std::lower_bound(m_proxyIDs.begin(), m_proxyIDs.end(), entityID);
    if (at == m_proxyIDs.end() || *at != entityID)
    {
        return;
    }
    const auto index = at - m_proxyIDs.begin();
    // Unlinking comes first: it reads this proxy's cells, which the erasures below would remove or
    // replace with those of a neighbour.
    Unlink(entityID, m_proxies[static_cast<size_t>(index)]);
    m_proxyIDs.erase(at);
    m_proxies.erase(m_proxies.begin() + index);
}

// One shared bit is enough: attributes 0110 pass a mask of 0100, while a mask of 0 lets nothing
// through. A null excluded entity excludes nobody, and a null player mask admits any owner.
bool CollisionSystem::Passes(uint32_t id, uint32_t attributes, uint32_t owner,
                             uint32_t attributeMask, const Entity* excluded,
                             const PlayerMask* players)
{
    return (attributes & attributeMask) != 0 && (excluded == nullptr || excluded->GetID() != id) &&
           (players == nullptr || players->Has(owner));
}

// Estimates whether walking the proxies costs no more than walking the buckets. A range with at
// least as many cells as there are proxies is settled at once, which also covers an empty system.
// Otherwise the entries in the range are counted and weighted: with 1000 proxies and a share of 8,
// 90 entries give 720 and choose the buckets, 130 give 1040 and choose the scan.
bool CollisionSystem::ScansProxiesFor(const CellRange& range) const
{
    const size_t proxies = m_proxies.size();
    const size_t cells = static_cast<size_t>(range.column1 - range.column0 + 1) *
                         static_cast<size_t>(range.row1 - range.row0 + 1);
    if (cells >= proxies)
    {
        return true;
    }
    size_t entries = 0;
    for (int32_t row = range.row0; row <= range.row1; ++row)
    {
        for (int32_t column = range.column0; column <= range.column1; ++column)
        {
            entries += BucketAt(column, row).count;
        }
    }
    return entries * kScanShare >= proxies;
}

// Shared core of the entity queries. The test receives a candidate's box, writes the distance to
// store in the hit and returns whether the shape touches the box. The contents of hits are
// replaced, not extended.
template <typename Test>
void CollisionSystem::Query(const CellRange& range, uint32_t attributeMask, const Entity* excluded,
                            const PlayerMask* players, std::vector<Hit>& hits, Test&& test,
                            HitOrder order) const
{
    hits.clear();
    if (order == HitOrder::ById && ScansProxiesFor(range))
    {
        // The proxies already stand in id order: each one whose cells meet the range is the
        // candidate the bucket walk would take once, so the hits are the same, in order.
        ForEachProxyMeeting(
            range,
            [&](uint32_t id, const Proxy& proxy)
            {
                float distance = 0.0f;
                if (!Passes(id, proxy.attributes, proxy.owner, attributeMask, excluded, players) ||
                    !test(proxy.box, distance))
                {
                    return;
                }
                // The entity is looked up last, after the filter and the test on the copied data
                // have passed, and an id that no longer resolves is dropped.
                if (Entity* entity = FindEntity(id))
                {
                    hits.push_back({entity, distance, id});
                }
            });
        return;
    }
    for (int32_t row = range.row0; row <= range.row1; ++row)
    {
        for (int32_t column = range.column0; column <= range.column1; ++column)
        {
            const Bucket& bucket = BucketAt(column, row);
            const BucketEntry* entries = EntriesOf(bucket);
            for (uint32_t i = 0; i < bucket.count; ++i)
            {
                const BucketEntry& entry = entries[i];
                // Once per entity: in the first cell it shares with the query.
                if (std::max(entry.column0, range.column0) != column ||
                    std::max(entry.row0, range.row0) != row)
                {
                    // Keeps an entity that covers several cells from being reported repeatedly.
                    // One covering columns 3 to 5, asked about with columns 4 to 8, is taken at
                    // max(3, 4) = 4 and skipped at 5; rows work alike.
                    continue;
                }
                float distance = 0.0f;
                if (!Passes(entry.id, entry.attributes, entry.owner, attributeMask, excluded,
                            players) ||
                    !test(entry.box, distance))
                {
                    continue;
                }
                if (Entity* entity = FindEntity(entry.id))
                {
                    hits.push_back({entity, distance, entry.id});
                }
            }
        }
    }
    if (order == HitOrder::ById)
    {
        OrderHitsById(hits);
        return;
    }
    // Equal distances are settled by id, so the order does not depend on where entries sit in
    // their buckets, which Update and Unlink change.
    std::sort(hits.begin(), hits.end(),
              [](const Hit& a, const Hit& b)
              {
                  if (a.distance != b.distance)
                  {
                      return a.distance < b.distance;
                  }
                  return a.entity->GetID() < b.entity->GetID();
              });
}

namespace
{
Math::Vector3f BoxCentre(const Math::AABBf& box)
{
    return (box.minimum + box.maximum) * 0.5f;
}
}  // namespace

// Works on the ground plane: the circle's y is world z and the box's height is ignored. The clamp
// finds the rectangle's point nearest to the centre, which is the centre itself when it lies
// inside. A circle at (0, 0) of radius 5 and a box starting at x 3, z 4 give 9 + 16 = 25, and
// touching counts as a hit. The box's minimum must not exceed its maximum, as std::clamp requires.
bool CollisionSystem::CircleHitsBox(const Math::Circlef& circle, const Math::AABBf& box)
{
    const float x = std::clamp(circle.centre.x, box.minimum.x, box.maximum.x);
    const float z = std::clamp(circle.centre.y, box.minimum.z, box.maximum.z);
    const float dx = circle.centre.x - x;
    const float dz = circle.centre.y - z;
    return dx * dx + dz * dz <= circle.radius * circle.radius;
}

bool CollisionSystem::OBBHitsBox(const Math::OBBf& box, const Math::AABBf& bounds)
{
    return Math::OBBOverlap(box, Math::OBBFromCorners(bounds.maximum, bounds.minimum));
}

// Entry is measured in multiples of the ray's direction, so it is a true distance only for a unit
// direction: a hit at fraction 0.25 of length 40 gives 10. On a miss entry is left unchanged. A
// zero, negative or NaN length hits nothing.
bool CollisionSystem::RayHitsBox(const Math::Rayf& ray, float length, const Math::AABBf& box,
                                 float& entry)
{
    if (!(length > 0.0f))
    {
        return false;
    }
    const Math::Segmentf segment{ray.origin, ray.direction * length};
    float fraction = 0.0f;
    if (!Math::SegmentIntersectsAABB(segment, box, fraction))
    {
        return false;
    }
    entry = fraction * length;
    return true;
}

void CollisionSystem::QueryEntities(const Math::Spheref& sphere, uint32_t attributeMask,
                                    std::vector<Hit>& hits, const Entity* excluded,
                                    const PlayerMask* players, HitOrder order) const
{
    Query(
        CellsOf(sphere), attributeMask, excluded, players, hits,
        [&sphere](const Math::AABBf& box, float& distance)
        {
            // The distance is squared and runs to the centre of the box, while the hit test
            // concerns the box as a whole. It serves for ordering and is not the gap between the
            // sphere and the entity.
            distance = Math::LengthSq(BoxCentre(box) - sphere.centre);
            return SphereHitsBox(sphere, box);
        },
        order);
}

void CollisionSystem::QueryEntities(const Math::Circlef& circle, uint32_t attributeMask,
                                    std::vector<Hit>& hits, const Entity* excluded,
                                    const PlayerMask* players) const
{
    const CellRange range =
        CellsOf(circle.centre.x - circle.radius, circle.centre.x + circle.radius,
                circle.centre.y - circle.radius, circle.centre.y + circle.radius);
    Query(range, attributeMask, excluded, players, hits,
          [&circle](const Math::AABBf& box, float& distance)
          {
              const Math::Vector3f centre = BoxCentre(box);
              // Measured on the ground plane, unlike the sphere's. A circle of radius 5 at the
              // origin hits a box spanning x 4 to 10 and z -1 to 1, yet the stored value is 7 * 7
              // = 49, above the squared radius of 25.
              distance = Math::LengthSq(Math::Vector2f{centre.x, centre.z} - circle.centre);
              return CircleHitsBox(circle, box);
          });
}

void CollisionSystem::QueryEntities(const Math::OBBf& box, uint32_t attributeMask,
                                    std::vector<Hit>& hits, const Entity* excluded,
                                    const PlayerMask* players, HitOrder order) const
{
    Math::Vector3f minimum;
    Math::Vector3f maximum;
    // The cells come from the upright bounds of the turned box, which also cover corners outside
    // it; OBBHitsBox then rejects candidates found there.
    Math::ComputeOBBBounds(box, minimum, maximum);
    const CellRange range = CellsOf(minimum.x, maximum.x, minimum.z, maximum.z);
    Query(
        range, attributeMask, excluded, players, hits,
        [&box](const Math::AABBf& bounds, float& distance)
        {
            distance = Math::LengthSq(BoxCentre(bounds) - box.centre);
            return OBBHitsBox(box, bounds);
        },
        order);
}

void CollisionSystem::QueryEntitiesRay(const Math::Rayf& ray, float length, uint32_t attributeMask,
                                       std::vector<Hit>& hits, const Entity* excluded,
                                       const PlayerMask* players) const
{
    const Math::Vector3f end = ray.origin + ray.direction * length;
    // The range is the whole rectangle between the ray's ends, not just the cells it crosses: a
    // diagonal over 10 columns and 10 rows yields 100 cells. The minimum and maximum are needed
    // because the direction may be negative on either axis.
    const CellRange range = CellsOf(std::min(ray.origin.x, end.x), std::max(ray.origin.x, end.x),
                                    std::min(ray.origin.z, end.z), std::max(ray.origin.z, end.z));
    Query(range, attributeMask, excluded, players, hits,
          [&ray, length](const Math::AABBf& box, float& distance)
          { return RayHitsBox(ray, length, box, distance); });
}

namespace
{
void AppendHits(const std::vector<CollisionSystem::Hit>& hits, EntityGroupTemp& out)
{
    for (const CollisionSystem::Hit& hit : hits)
    {
        out.push_back(hit.entity);
    }
}
}  // namespace

// Appends to out without clearing it, so a caller can gather several queries in one group. The
// hits pass through a leased list, which goes back when the function returns.
void CollisionSystem::QueryEntities(const Math::Spheref& sphere, uint32_t attributeMask,
                                    EntityGroupTemp& out, const Entity* excluded,
                                    const PlayerMask* players) const
{
    ScratchHits hits;
    QueryEntities(sphere, attributeMask, *hits, excluded, players);
    AppendHits(*hits, out);
}

void CollisionSystem::QueryEntities(const Math::OBBf& box, uint32_t attributeMask,
                                    EntityGroupTemp& out, const Entity* excluded,
                                    const PlayerMask* players) const
{
    ScratchHits hits;
    QueryEntities(box, attributeMask, *hits, excluded, players);
    AppendHits(*hits, out);
}

// Returns the higher of ground and walkable surface: over ground at 12, a surface at 15 gives 15
// and one at 10 gives 12. Without a terrain the ground is the plane y = 0.
float CollisionSystem::QueryTerrainHeight(float x, float z, uint32_t flags) const
{
    float ground = 0.0f;
    if (m_terrain != nullptr)
    {
        ground = (flags & QT_Water) != 0 ? m_terrain->GetSurfaceHeight(x, z)
                                         : m_terrain->GetHeight(x, z);
    }
    float surface = 0.0f;
    if ((flags & QT_WalkableSurfaces) != 0 && m_walkableSurfaces.QueryHeight(x, z, surface) &&
        surface > ground)
    {
        return surface;
    }
    return ground;
}

void CollisionSystem::QueryTerrainHeightNormal(float x, float z, uint32_t flags, float& height,
                                               Math::Vector3f& normal) const
{
    if (m_terrain == nullptr)
    {
        height = 0.0f;
        normal = {0.0f, 1.0f, 0.0f};
    }
    else
    {
        height = (flags & QT_Water) != 0 ? m_terrain->GetSurfaceHeight(x, z, normal)
                                         : m_terrain->GetHeightNormal(x, z, normal);
    }
    float surface = 0.0f;
    if ((flags & QT_WalkableSurfaces) != 0 && m_walkableSurfaces.QueryHeight(x, z, surface) &&
        surface > height)
    {
        height = surface;
        // A walkable surface answers with the straight up vector, whatever normal the ground below
        // it gave.
        normal = {0.0f, 1.0f, 0.0f};
    }
}

// Finds where the segment first meets the ground, with t as a fraction of the segment. It clips
// the segment to the terrain, answers at once if it enters below the surface, asks the terrain for
// its own hit, then searches the stretch before that hit for a walkable surface. The hit is
// written only when the result is true.
bool CollisionSystem::QueryTerrain(const Math::Segmentf& segment, TerrainHit& hit,
                                   uint32_t flags) const
{
    const float lengthSquared = Math::Dot(segment.delta, segment.delta);
    // Also turns away NaN. The squared length is a divisor further down and must not be zero.
    if (!(lengthSquared > 0.0f) || !(Math::Length(segment.delta) > 0.0f))
    {
        return false;
    }
    // The part of the segment over the terrain (the flat ground without one has no end).
    float enter = 0.0f;
    float leave = 1.0f;
    if (m_terrain != nullptr)
    {
        const float halfWidth = m_terrain->GetWorldWidth() * 0.5f;
        const float halfLength = m_terrain->GetWorldLength() * 0.5f;
        const Math::Vector2f start{segment.start.x, segment.start.z};
        const Math::Vector2f ground{segment.delta.x, segment.delta.z};
        const Math::Rect2f extent{-halfWidth, halfWidth, -halfLength, halfLength};
        // The terrain is centred on the origin, so its extent is half its size to each side. For
        // one 100 wide, a segment from x -100 to 100 along the middle keeps t from 0.25 to 0.75.
        if (!Math::Line2ClipRect(start, ground, extent, enter, leave))
        {
            return false;
        }
    }
    const auto below = [&](float t)
    {
        const Math::Vector3f p = segment.start + segment.delta * t;
        return p.y <= QueryTerrainHeight(p.x, p.z, flags);
    };
    const auto answer = [&](float t)
    {
        hit.t = t;
        hit.position = segment.start + segment.delta * t;
        float height = 0.0f;
        QueryTerrainHeightNormal(hit.position.x, hit.position.z, flags, height, hit.normal);
        return true;
    };
    if (below(enter))
    {
        // The position reported is the entry point itself, which may lie below the surface; it is
        // not lifted onto it.
        return answer(enter);
    }
    // The terrain's own ray walk over the segment (without a terrain the plane y = 0).
    float groundT = 2.0f;
    Math::Vector3f groundPoint{0.0f, 0.0f, 0.0f};
    Math::Vector3f groundNormal{0.0f, 1.0f, 0.0f};
    if (m_terrain != nullptr)
    {
        int32_t surface = SimTerrain::SK_None;
        if (m_terrain->IntersectRay(segment.start, segment.delta, groundPoint, groundNormal,
                                    &surface, (flags & QT_Water) != 0, lengthSquared))
        {
            // Projects the hit point onto the segment to recover t: starting at y 10 with a delta
            // of -10, a hit at y 4 gives 60 / 100 = 0.6. The clamp keeps rounding from pushing it
            // outside the clipped part.
            const float share =
                Math::Dot(groundPoint - segment.start, segment.delta) / lengthSquared;
            groundT = std::clamp(share, enter, leave);
        }
    }
    else if (segment.delta.y < 0.0f)
    {
        // Solves start.y + t * delta.y = 0: a start at 10 with a delta of -40 gives 0.25. Rising
        // segments need no case, because one entering at or below the plane was answered above.
        const float share = -segment.start.y / segment.delta.y;
        if (share >= enter && share <= leave)
        {
            groundT = share;
            groundPoint = segment.start + segment.delta * share;
        }
    }
    // The march ends at the ground hit, so a surface behind it cannot win. With no ground hit,
    // groundT keeps its starting value of 2, which is beyond any leave, and the whole clipped part
    // is searched. The march costs many height lookups and is skipped when no surface is
    // registered.
    if ((flags & QT_WalkableSurfaces) != 0 && m_walkableSurfaces.GetProxyCount() != 0 &&
        MarchToSurface(segment, enter, groundT <= leave ? groundT : leave, flags, hit))
    {
        return true;
    }
    if (groundT > leave)
    {
        return false;
    }
    hit.t = groundT;
    hit.position = groundPoint;
    hit.normal = groundNormal;
    return true;
}

// Expects the point at enter to be above the surface, which QueryTerrain has checked. Its test
// covers ground and walkable surfaces together, so near the end of the range it may also answer
// with the ground.
bool CollisionSystem::MarchToSurface(const Math::Segmentf& segment, float enter, float leave,
                                     uint32_t flags, TerrainHit& hit) const
{
    const auto below = [&](float t)
    {
        const Math::Vector3f p = segment.start + segment.delta * t;
        return p.y <= QueryTerrainHeight(p.x, p.z, flags);
    };
    // March in steps of half a metre over the ground, then halve the step that crosses the
    // surface.
    constexpr float kStep = 0.5f;
    constexpr int32_t kMaxSteps = 1 << 20;
    constexpr int32_t kBisections = 20;
    const float groundLength =
        Math::Length(Math::Vector2f{segment.delta.x, segment.delta.z}) * (leave - enter);
    const float verticalLength = std::fabs(segment.delta.y) * (leave - enter);
    // Taking the longer of the two lengths keeps steep segments finely stepped as well: 12 along
    // the ground and 5 in height give 24 steps, and a vertical drop of 12 gives 24 too.
    const float marchLength = std::max(groundLength, verticalLength);
    const int32_t steps = static_cast<int32_t>(
        std::min(static_cast<float>(kMaxSteps), std::max(1.0f, std::ceil(marchLength / kStep))));
    float before = enter;
    for (int32_t step = 1; step <= steps; ++step)
    {
        // Computed from the step number instead of being summed up, so rounding errors do not
        // accumulate over a long march.
        const float after =
            enter + (leave - enter) * static_cast<float>(step) / static_cast<float>(steps);
        if (below(after))
        {
            float above = before;
            float under = after;
            // The surface stays between above and under while each round halves the gap; 20 rounds
            // shrink it about a million times.
            for (int32_t i = 0; i < kBisections; ++i)
            {
                const float middle = (above + under) * 0.5f;
                (below(middle) ? under : above) = middle;
            }
            // Takes the lower end of the bracket, a point that has tested as on or below the
            // surface.
            hit.t = under;
            hit.position = segment.start + segment.delta * under;
            float height = 0.0f;
            QueryTerrainHeightNormal(hit.position.x, hit.position.z, flags, height, hit.normal);
            return true;
        }
        before = after;
    }
    return false;
}
