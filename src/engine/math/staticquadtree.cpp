/*
 * Files boxes in a pyramid of grids and finds those that a sphere, frustum, ray or plane list
 * touches. Insert turns a footprint into finest-cell ranges with GridRange, derives one cell from
 * them and links the proxy into its list; Unlink undoes the linking, and SetBounds runs both.
 * QuerySphere walks cell ranges from the finest level up, while the other queries go through Run
 * and Descend from the root down, pruned by the vertical extents that Insert widens. Both ways
 * filter the proxies of a cell with Query::TestList.
 */
#include "engine/math/staticquadtree.h"

#include <bit>
#include <cmath>

#include "engine/math/boxes.h"
#include "engine/math/frustumtests.h"
#include "engine/math/intersection3.h"

namespace MathCollision::Internal
{
namespace
{
void Widen(float& minY, float& maxY, const Math::AABBf& box)
{
    minY = box.minimum.y < minY ? box.minimum.y : minY;
    maxY = box.maximum.y > maxY ? box.maximum.y : maxY;
}

// Edges at exactly -768 or 768 count as inside, and GridRange puts them in cells 0 and 63. A NaN
// bound fails its comparison, so such a footprint goes to the outside list.
bool FootprintInsideSquare(const MathCollision::Proxy::Footprint& f)
{
    const float half = StaticQuadtree::kExtent / 2.0f;
    return f.minX >= -half && f.maxX <= half && f.minZ >= -half && f.maxZ <= half;
}
}  // namespace

// One query: its shape and mask, where the results go.
struct StaticQuadtree::Query
{
    enum class Kind
    {
        Sphere,
        Frustum,
        Ray,
        Planes,
    };
    Kind kind;
    const Math::Spheref* sphere = nullptr;
    const Math::Frustum* frustum = nullptr;
    const Math::Rayf* ray = nullptr;
    const Math::FrustumPlane* planes = nullptr;
    uint32_t planeCount = 0;
    uint32_t mask = 0;
    Results* out = nullptr;

    // Every listed proxy has extent: those without are kept on the empty list, never walked.
    bool Matches(const MathCollision::Proxy& proxy) const
    {
        return (proxy.GetCategoryMask() & mask) != 0;
    }

    // The shape test of one box; `inside` tells whether it lies wholly inside (frustum and
    // planes only).
    bool TestBox(const Math::AABBf& box, bool* inside) const
    {
        // Stays false for spheres and rays, so a descent with a ray goes on testing every cell and
        // box it reaches.
        bool wholly = false;
        bool hit = false;
        switch (kind)
        {
            case Kind::Sphere:
                hit = Math::SphereIntersectsAABB(*sphere, box);
                break;
            case Kind::Frustum:
                hit = Math::FrustumClassifyBox(*frustum, box, wholly);
                break;
            case Kind::Planes:
                hit = Math::PlanesClassifyBox(planes, planeCount, box, wholly);
                break;
            case Kind::Ray:
            {
                Math::Vector3f point;
                hit = Math::OBBFromCorners(box.maximum, box.minimum).IntersectRay(*ray, point);
                break;
            }
        }
        if (inside != nullptr)
        {
            *inside = wholly;
        }
        return hit;
    }

    // Appends the user pointers of the matching proxies. With insideCell the box test is skipped,
    // as a box within a cell that is wholly inside must be inside too; the mask still applies.
    void TestList(const Proxy* head, bool insideCell) const
    {
        for (const Proxy* p = head; p != nullptr; p = p->m_next)
        {
            if (Matches(*p) && (insideCell || TestBox(p->GetBox(), nullptr)))
            {
                out->push_back(p->GetUser());
            }
        }
    }
};

StaticQuadtree::StaticQuadtree()
    : m_scaleX(static_cast<float>(kCells) / kExtent),
      m_inverseScaleX(kExtent / static_cast<float>(kCells))
{
    for (int level = 0; level < kLevelCount; ++level)
    {
        // A level has 4^level cells, 1 + 4 + ... + 4096 = 5461 in all. The vectors are not resized
        // after this, which keeps the Cell pointers in the proxies valid.
        m_levels[level].resize(size_t{1} << (2 * level));
        m_cellCount += static_cast<uint32_t>(m_levels[level].size());
    }
}

StaticQuadtree::~StaticQuadtree()
{
    // Proxies that outlive the tree forget it.
    const auto release = [](Cell& cell)
    {
        for (Proxy* p = cell.head; p != nullptr;)
        {
            // Read before the links are cleared, or the walk would stop at the first proxy.
            Proxy* next = p->m_next;
            p->m_tree = nullptr;
            p->m_list = nullptr;
            p->m_previous = p->m_next = nullptr;
            p = next;
        }
        cell.head = nullptr;
    };
    release(m_outside);
    release(m_empty);
    for (std::vector<Cell>& level : m_levels)
    {
        for (Cell& cell : level)
        {
            release(cell);
        }
    }
}

std::unique_ptr<MathCollision::Proxy> StaticQuadtree::CreateProxy(void* user)
{
    auto proxy = std::make_unique<Proxy>(*this, user);
    ++m_proxyCount;
    Insert(*proxy);
    return proxy;
}

uint32_t StaticQuadtree::GetLevelProxyCount(int level) const
{
    if (level == kOutside)
    {
        return m_outsideCount;
    }
    return level >= 0 && level < kLevelCount ? m_levelCounts[level] : 0;
}

StaticQuadtree::Placement StaticQuadtree::GetPlacement(const MathCollision::Proxy& proxy)
{
    // A proxy of another class gives the default Placement, which reads as kOutside.
    const auto* own = dynamic_cast<const Proxy*>(&proxy);
    return own != nullptr ? own->m_placement : Placement{};
}

StaticQuadtree::Range StaticQuadtree::GridRange(float low, float high) const
{
    const float half = kExtent / 2.0f;
    Range range;
    // Written as a negation so that a NaN in either bound also ends here.
    if (!(low <= high) || high < -half || low > half)
    {
        return range;  // empty, NaN, or wholly off the grid
    }
    // The cell of a coordinate by the scale, then moved by one where the scale's rounding put
    // it next to the cell whose bounds (exact multiples of the cell size) hold it.
    const float cellSize = m_inverseScaleX;
    const auto cellOf = [&](float world)
    {
        // The two edge cases also keep the cast below in range for huge or infinite coordinates,
        // such as those from a sphere with a very large radius.
        if (world <= -half)
        {
            return 0;
        }
        if (world >= half)
        {
            return kCells - 1;
        }
        // With cells 24 units wide, world 100 gives 868 / 24 = 36.17, so cell 36, which spans 96
        // to 120.
        int cell = static_cast<int>((world + m_offsetX) * m_scaleX);
        // Just below 768 the addition can round up to 1536, which would give cell 64.
        cell = cell > kCells - 1 ? kCells - 1 : cell;
        if (cell > 0 && static_cast<float>(cell) * cellSize - m_offsetX > world)
        {
            --cell;
        }
        if (cell < kCells - 1 && static_cast<float>(cell + 1) * cellSize - m_offsetX < world)
        {
            ++cell;
        }
        return cell;
    };
    range.low = cellOf(low);
    range.high = cellOf(high);
    return range;
}

// Expects an unlinked proxy whose bounds are already set: it overwrites the links and raises a
// count without looking at the old ones.
void StaticQuadtree::Insert(Proxy& proxy)
{
    const MathCollision::Proxy::Footprint& f = proxy.GetFootprint();
    Cell* cell = &m_outside;
    Placement placement;
    // This test must come before the grid arithmetic: an empty range (0, -1) would give k = 32 and
    // a level of -26.
    if (proxy.HasExtent() && FootprintInsideSquare(f))
    {
        const Range x = GridRange(f.minX, f.maxX);
        const Range z = GridRange(f.minZ, f.maxZ);
        // The highest bit in which the low and high cells differ tells how many levels to climb
        // until both fall in one cell. Cells 5 to 6 in x and 8 to 8 in z give 5 ^ 6 = 3, so k = 2:
        // level 4, cell (1, 2). Cells 31 to 32 differ in all six bits, so even a small box across
        // the centre line is stored at level 0.
        const uint32_t differing = static_cast<uint32_t>((x.low ^ x.high) | (z.low ^ z.high));
        const int k = std::bit_width(differing);
        placement = {kDeepestLevel - k, x.low >> k, z.low >> k};
        cell = &CellAt(placement.level, placement.x, placement.z);
        // Every coarser ancestor holds the box's vertical extent too.
        for (int level = placement.level - 1; level >= 0; --level)
        {
            const int shift = placement.level - level;
            Cell& ancestor = CellAt(level, placement.x >> shift, placement.z >> shift);
            Widen(ancestor.minY, ancestor.maxY, proxy.GetBox());
        }
        ++m_levelCounts[placement.level];
    }
    else
    {
        ++m_outsideCount;
        if (!proxy.HasExtent())
        {
            cell = &m_empty;
        }
    }
    if (proxy.HasExtent())
    {
        Widen(cell->minY, cell->maxY, proxy.GetBox());
    }
    proxy.m_list = cell;
    proxy.m_placement = placement;
    proxy.m_previous = nullptr;
    proxy.m_next = cell->head;
    if (cell->head != nullptr)
    {
        cell->head->m_previous = &proxy;
    }
    cell->head = &proxy;
}

void StaticQuadtree::Unlink(Proxy& proxy)
{
    // A second call does nothing, so the counts are not lowered twice.
    if (proxy.m_list == nullptr)
    {
        return;
    }
    if (proxy.m_previous != nullptr)
    {
        proxy.m_previous->m_next = proxy.m_next;
    }
    else
    {
        proxy.m_list->head = proxy.m_next;
    }
    if (proxy.m_next != nullptr)
    {
        proxy.m_next->m_previous = proxy.m_previous;
    }
    // Relies on the placement recorded by Insert, not on the current box. Proxies on the empty
    // list have level kOutside as well and share its count.
    if (proxy.m_placement.level == kOutside)
    {
        --m_outsideCount;
    }
    else
    {
        --m_levelCounts[proxy.m_placement.level];
    }
    proxy.m_list = nullptr;
    proxy.m_previous = proxy.m_next = nullptr;
}

StaticQuadtree::Proxy::~Proxy()
{
    if (m_tree != nullptr)
    {
        m_tree->Unlink(*this);
        --m_tree->m_proxyCount;
    }
}

void StaticQuadtree::Proxy::SetBounds(const Math::AABBf& box)
{
    // The base class must store the box first, because Insert reads the new footprint and box.
    // Unlink is unaffected, as it uses the stored list and placement.
    MathCollision::Proxy::SetBounds(box);
    if (m_tree != nullptr)
    {
        m_tree->Unlink(*this);
        m_tree->Insert(*this);
    }
}

void StaticQuadtree::QuerySphere(const Math::Spheref& sphere, uint32_t mask, Results& out) const
{
    const Math::Vector3f& c = sphere.centre;
    if (!(sphere.radius >= 0.0f) || !std::isfinite(c.x) || !std::isfinite(c.y) ||
        !std::isfinite(c.z))
    {
        return;
    }
    const Query query{.kind = Query::Kind::Sphere, .sphere = &sphere, .mask = mask, .out = &out};
    // Comes before the range check, since a sphere wholly off the grid can still touch a box that
    // reaches beyond it.
    query.TestList(m_outside.head, false);
    Range x = GridRange(c.x - sphere.radius, c.x + sphere.radius);
    Range z = GridRange(c.z - sphere.radius, c.z + sphere.radius);
    if (x.high < x.low || z.high < z.low)
    {
        return;
    }
    // A stored proxy's cell covers its footprint, so any box the sphere touches lies in a cell of
    // the range at its own level. The vertical extents are not consulted here; the box test
    // settles the height.
    for (int level = kDeepestLevel; level >= 0; --level)
    {
        for (int cz = z.low; cz <= z.high; ++cz)
        {
            for (int cx = x.low; cx <= x.high; ++cx)
            {
                query.TestList(CellAt(level, cx, cz).head, false);
            }
        }
        // Halving the indices gives the parent cells: 5 to 6 becomes 2 to 3, then 1 to 1, then 0
        // to 0.
        x = {x.low >> 1, x.high >> 1};
        z = {z.low >> 1, z.high >> 1};
    }
}

void StaticQuadtree::QueryFrustum(const Math::Frustum& frustum, uint32_t mask, Results& out) const
{
    Run({.kind = Query::Kind::Frustum, .frustum = &frustum, .mask = mask, .out = &out});
}

void StaticQuadtree::QueryRay(const Math::Rayf& ray, uint32_t mask, Results& out) const
{
    Run({.kind = Query::Kind::Ray, .ray = &ray, .mask = mask, .out = &out});
}

void StaticQuadtree::QueryPlanes(const Math::FrustumPlane* planes, uint32_t count, uint32_t mask,
                                 Results& out) const
{
    Run({.kind = Query::Kind::Planes,
         .planes = planes,
         .planeCount = count,
         .mask = mask,
         .out = &out});
}

void StaticQuadtree::Run(const Query& query) const
{
    query.TestList(m_outside.head, false);
    Descend(query, 0, 0, 0, false);
}

// Visits a cell, then its four children, at most seven levels deep. Once inside is true it holds
// for the whole subtree, and no more boxes are tested there.
void StaticQuadtree::Descend(const Query& query, int level, int x, int z, bool inside) const
{
    const Cell& cell = CellAt(level, x, z);
    if (cell.minY > cell.maxY)
    {
        return;  // nothing here or below
    }
    if (!inside)
    {
        // The cell's side: 1536 at level 0, 24 at level 6. The box takes its height from the
        // stored extent, so it covers the contents of the cell and of those below.
        const float size = kExtent / static_cast<float>(1 << level);
        const Math::AABBf box{{static_cast<float>(x) * size - m_offsetX, cell.minY,
                               static_cast<float>(z) * size - m_offsetZ},
                              {static_cast<float>(x + 1) * size - m_offsetX, cell.maxY,
                               static_cast<float>(z + 1) * size - m_offsetZ}};
        if (!query.TestBox(box, &inside))
        {
            return;
        }
    }
    query.TestList(cell.head, inside);
    if (level == kDeepestLevel)
    {
        return;
    }
    // The children are 2x and 2x + 1, the inverse of the right shifts in Insert; the two must
    // agree.
    const int cx = 2 * x;
    const int cz = 2 * z;
    Descend(query, level + 1, cx, cz, inside);
    Descend(query, level + 1, cx + 1, cz, inside);
    Descend(query, level + 1, cx, cz + 1, inside);
    Descend(query, level + 1, cx + 1, cz + 1, inside);
}
}  // namespace MathCollision::Internal
