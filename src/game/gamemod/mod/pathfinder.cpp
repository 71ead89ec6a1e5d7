/*
 * Builds and maintains the maps that path searches run on, from an impass map and one mask per
 * pass type. The precise map comes first, then the sectors generated over it, then the grids and
 * search objects that point into both. Buildings reported by the world either change the sectors
 * at once or wait in a batch that SimulatePre adds, and SimulatePre also generates the maps when
 * there are none. The registry holds the flags that steer this, while m_sectorMapValid tells
 * whether the sector map may be used. The maps can also be saved and loaded, or torn down and made
 * again.
 */
#include "game/gamemod/mod/pathfinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "engine/debug/fatal.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/platform/options.h"
#include "engine/util/logfile.h"
#include "engine/util/perfblock.h"
#include "game/gamemod/mod/terraincovermap.h"
#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"

namespace
{
float Distance(float ax, float az, float bx, float bz)
{
    const float dx = bx - ax;
    const float dz = bz - az;
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

// Follows only the straight grid line and never goes around an obstacle: the first cell where the
// footprint doesn't fit ends the attempt with an empty path. On success the path holds both the
// start and the end cell.
int32_t Pathfinder::FindPath(const Math::Vector2f& from, const Math::Vector2f& target, int32_t size,
                             uint8_t mask, std::vector<ImpassMap::Cell>& path) const
{
    path.clear();
    const ImpassMap::Cell start = m_map.WorldToCell(from.x, from.y);
    const ImpassMap::Cell end = m_map.WorldToCell(target.x, target.y);
    if (!m_map.Contains(start) || !m_map.Contains(end))
    {
        return kPathNotFound;
    }
    // The grid line between the two cells, one cell per step along the longer axis.
    const int32_t dx = std::abs(end.x - start.x);
    const int32_t dy = std::abs(end.y - start.y);
    const int32_t stepX = start.x < end.x ? 1 : -1;
    const int32_t stepY = start.y < end.y ? 1 : -1;
    // The error term decides which axis steps next. From (0,0) to (3,1), dx is 3, dy is 1 and the
    // error starts at 2, which gives the cells (0,0), (1,0), (2,1), (3,1).
    int32_t error = dx - dy;
    ImpassMap::Cell cell = start;
    while (true)
    {
        // Tested before the cell is stored, so the start and end cells must fit the footprint as
        // well.
        if (!m_map.IsFootprintPassable(cell, size, mask))
        {
            path.clear();
            return kPathNotFound;
        }
        path.push_back(cell);
        if (cell == end)
        {
            return kPathFound;
        }
        // Taken once, before either branch changes the error. Both branches can then run in one
        // turn, which makes the diagonal step.
        const int32_t twice = 2 * error;
        if (twice > -dy)
        {
            error -= dy;
            cell.x += stepX;
        }
        if (twice < dx)
        {
            error += dx;
            cell.y += stepY;
        }
    }
}

// Measures from the exact start through the centres of the inner cells to the exact end. The first
// and last cells only stand for those two positions, so their centres are left out. With three
// cells the length is start to the middle centre plus that centre to the end.
float Pathfinder::PathLength(const std::vector<ImpassMap::Cell>& path, const Math::Vector2f& start,
                             const Math::Vector2f& end) const
{
    // A path of one cell or none has length 0, even when the start and end differ within the cell.
    if (path.size() < 2)
    {
        return 0.0f;
    }
    float length = 0.0f;
    float x = start.x;
    float z = start.y;
    for (size_t i = 1; i + 1 < path.size(); ++i)
    {
        float cx = 0.0f;
        float cz = 0.0f;
        m_map.CellCentre(path[i], cx, cz);
        length += Distance(x, z, cx, cz);
        x = cx;
        z = cz;
    }
    return length + Distance(x, z, end.x, end.y);
}

// A pass type's test over the impass map: a mover of the mask enters a cell that leaves one of
// its bits unbarred.
class Pathfinder::ImpassMapPassable final : public pathmap::IsPassable
{
public:
    ImpassMapPassable(const ImpassMap& map, uint8_t mask) : m_map(map), m_mask(mask) {}
    bool Passable(int32_t x, int32_t y) const override
    {
        // With mask 3, a cell byte of 1 leaves bit 2 and can be entered, while a cell byte of 3
        // leaves nothing and can't. A mask of 0 can enter no cell.
        return (m_mask & static_cast<uint8_t>(~m_map.GetCell(x, y))) != 0;
    }
    bool IsRectPassable(const PathCell& first, const PathCell& last) const override
    {
        return ImpassRectPassable({first.x, first.y}, {last.x, last.y}, m_map, m_mask);
    }

private:
    const ImpassMap& m_map;
    uint8_t m_mask;
};

// A pass type's test over the impass map's terrain bytes, the buildings left out (0xBE outside
// the map).
class Pathfinder::ImpassMapPassableIB final : public pathmap::IsPassable
{
public:
    ImpassMapPassableIB(const ImpassMap& map, uint8_t mask) : m_map(map), m_mask(mask) {}
    bool Passable(int32_t x, int32_t y) const override
    {
        return (m_mask & static_cast<uint8_t>(~m_map.GetTerrainCell(x, y))) != 0;
    }
    bool IsRectPassable(const PathCell& first, const PathCell& last) const override
    {
        return ImpassRectPassableIB({first.x, first.y}, {last.x, last.y}, m_map, m_mask);
    }

private:
    const ImpassMap& m_map;
    uint8_t m_mask;
};

namespace
{
// The set-up's answers until the world puts in its own: no hook does anything, every priority
// is 0 and no cell may be built on.
class NullNotify final : public pathmap::NotifyImpassChange
{
public:
    void Notify(const SectorBuilding& /*footprint*/, const Entity* /*entity*/) override {}
};
class NullPriority final : public pathmap::GetMapPriority
{
public:
    int32_t GetPriority(uint32_t /*entityId*/) const override { return 0; }
};
class NullCanBuild final : public pathmap::IsPassable
{
public:
    bool Passable(int32_t /*x*/, int32_t /*y*/) const override { return false; }
};
// These objects hold no state, so all pathfinders can share them and a set-up can point at them
// without owning anything.
NullNotify g_nullNotify;
const NullPriority g_nullPriority;
const NullCanBuild g_nullCanBuild;
}  // namespace

// Tells whether every slot can be called without a null test and the size is positive. MakeGrids
// stops with a fatal error when this is false.
bool PathfinderSetup::IsComplete() const
{
    const bool hooks =
        std::all_of(notify.begin(), notify.end(),
                    [](const pathmap::NotifyImpassChange* hook) { return hook != nullptr; });
    const auto present = [](const std::vector<const pathmap::IsPassable*>& list)
    {
        // The empty list is refused explicitly because all_of is true for one.
        return !list.empty() &&
               std::all_of(list.begin(), list.end(),
                           [](const pathmap::IsPassable* test) { return test != nullptr; });
    };
    return present(passable) && present(passableIgnoringBuildings) &&
           passable.size() == passableIgnoringBuildings.size() && canBuild != nullptr &&
           isEquivalent != nullptr && hooks && mapPriority != nullptr && width > 0 && height > 0;
}

// The world's building hooks as the set-up's construct and remove hooks and map priority.
class Pathfinder::BuildingHookAdapter final : public pathmap::GetMapPriority
{
public:
    explicit BuildingHookAdapter(IBuildingHooks& hooks)
        : m_hooks(hooks), m_construct(hooks, true), m_remove(hooks, false)
    {
    }
    int32_t GetPriority(uint32_t entityId) const override
    {
        return m_hooks.GetMapPriority(entityId);
    }
    pathmap::NotifyImpassChange* Construct() { return &m_construct; }
    pathmap::NotifyImpassChange* Remove() { return &m_remove; }

private:
    // Both set-up slots have the same Notify signature, so the flag given at construction decides
    // which of the world's two calls is made.
    class Hook final : public pathmap::NotifyImpassChange
    {
    public:
        Hook(IBuildingHooks& hooks, bool construct) : m_hooks(hooks), m_construct(construct) {}
        void Notify(const SectorBuilding& footprint, const Entity* /*entity*/) override
        {
            if (m_construct)
            {
                m_hooks.OnConstructBuilding(footprint);
            }
            else
            {
                m_hooks.OnRemoveBuilding(footprint);
            }
        }

    private:
        IBuildingHooks& m_hooks;
        bool m_construct;
    };

    IBuildingHooks& m_hooks;
    Hook m_construct;
    Hook m_remove;
};

// What the sector generator reads and calls of the pathfinder: the precise map, and of its
// set-up the pass types' tests (with and without the buildings), the equivalence of impass byte
// and cover type, the construct and remove hooks and the map priority.
class Pathfinder::SectorHost final : public IPathSectorHost
{
public:
    // Runs while the pathfinder itself is still being constructed, so it may only store references
    // and must not read the owner's members. The equivalence is given the two byte readers, which
    // are declared before it and so already exist.
    explicit SectorHost(Pathfinder& owner)
        : m_owner(owner), m_impass(owner), m_cover(owner), m_equivalence(m_impass, m_cover)
    {
    }

    const PreciseMap& GetPreciseMap() const override { return m_owner.m_precise; }
    bool IsPassable(size_t passType, const PathCell& cell) const override
    {
        // Looked up in the set-up at each call, so a replaced test takes effect at once. The pass
        // type isn't checked and must be below the number of pass types.
        return m_owner.m_setup.passable[passType]->Passable(cell.x, cell.y);
    }
    bool IsPassableIgnoringBuildings(size_t passType, const PathCell& cell) const override
    {
        return m_owner.m_setup.passableIgnoringBuildings[passType]->Passable(cell.x, cell.y);
    }
    // Returns whatever the set-up names at the moment; GetOwnEquivalence gives the built-in one
    // that the constructor installs there.
    pathmap::IsEquivalent& GetEquivalence() override { return *m_owner.m_setup.isEquivalent; }
    pathmap::IsEquivalent& GetOwnEquivalence() { return m_equivalence; }
    void NotifyConstructBuilding(const SectorBuilding& building) override
    {
        m_owner.NotifyImpassChange(PathfinderSetup::H_ConstructBuilding, building, nullptr);
    }
    void NotifyRemoveBuilding(const SectorBuilding& building) override
    {
        m_owner.NotifyImpassChange(PathfinderSetup::H_RemoveBuilding, building, nullptr);
    }
    void UpdatePreciseMaps(const Math::OBB2f& box) override
    {
        // Goes straight to the precise map, without the mapsGenerated test that
        // Pathfinder::UpdateArea makes.
        m_owner.m_precise.UpdateArea(box, m_owner.PassTypes());
    }
    void RegeneratePreciseMaps() override
    {
        m_owner.m_precise.Generate(m_owner.PassTypes(), m_owner.m_map.GetWidth(),
                                   m_owner.m_map.GetHeight());
    }
    int32_t GetMapPriority(uint32_t entityId) const override
    {
        return m_owner.m_setup.mapPriority->GetPriority(entityId);
    }

private:
    // The impass byte of a cell (0xBE outside the map).
    class ImpassBytes final : public ICellBytes
    {
    public:
        explicit ImpassBytes(const Pathfinder& owner) : m_owner(owner) {}
        uint8_t GetCellByte(const PathCell& cell) const override
        {
            return m_owner.m_map.GetCell(cell.x, cell.y);
        }

    private:
        const Pathfinder& m_owner;
    };
    // The cover type of a cell (0 without a cover map or outside it).
    class CoverBytes final : public ICellBytes
    {
    public:
        explicit CoverBytes(const Pathfinder& owner) : m_owner(owner) {}
        uint8_t GetCellByte(const PathCell& cell) const override
        {
            // The cover map is read from the owner each time, so it can be set, changed or removed
            // after this reader was made.
            const TerrainCoverMap* cover = m_owner.m_coverMap;
            return cover != nullptr ? ByteGridCells(cover->GetGrid()).GetCellByte(cell) : 0;
        }

    private:
        const Pathfinder& m_owner;
    };

    Pathfinder& m_owner;
    ImpassBytes m_impass;
    CoverBytes m_cover;
    ModIsEquivalent m_equivalence;
};

Pathfinder::Pathfinder(const ImpassMap& map, std::vector<uint8_t> passMasks)
    : m_map(map),
      m_passMasks(std::move(passMasks)),
      m_sectorHost(std::make_unique<SectorHost>(*this))
{
    m_sectors.gen->SetHost(m_sectorHost.get());
    // There must be at least one pass type, because an empty list of tests would make the set-up
    // incomplete.
    if (m_passMasks.empty())
    {
        m_passMasks.push_back(ImpassMap::kLand);
    }
    // The unique_ptr lists own the tests and the set-up holds plain pointers to them. Growth of
    // the lists moves only the owners, so the pointers stay valid. The order of the masks is the
    // pass type index used everywhere else.
    for (const uint8_t mask : m_passMasks)
    {
        m_passable.push_back(std::make_unique<ImpassMapPassable>(m_map, mask));
        m_passableTerrain.push_back(std::make_unique<ImpassMapPassableIB>(m_map, mask));
        m_setup.passable.push_back(m_passable.back().get());
        m_setup.passableIgnoringBuildings.push_back(m_passableTerrain.back().get());
    }
    // With these defaults every slot is filled, so maps can be generated before the world has
    // installed anything.
    m_setup.canBuild = &g_nullCanBuild;
    m_setup.isEquivalent = &m_sectorHost->GetOwnEquivalence();
    m_setup.notify.fill(&g_nullNotify);
    m_setup.mapPriority = &g_nullPriority;
    m_setup.width = m_map.GetWidth();
    m_setup.height = m_map.GetHeight();
}

void Pathfinder::SetBuildingHooks(IBuildingHooks* hooks)
{
    m_hooks = hooks;
    // This frees the previous adapter, to which three set-up slots still point. The assignments
    // below must therefore follow at once, for new hooks and for null alike.
    m_buildingHookAdapter =
        hooks != nullptr ? std::make_unique<BuildingHookAdapter>(*hooks) : nullptr;
    m_setup.notify[PathfinderSetup::H_ConstructBuilding] =
        hooks != nullptr ? m_buildingHookAdapter->Construct() : &g_nullNotify;
    m_setup.notify[PathfinderSetup::H_RemoveBuilding] =
        hooks != nullptr ? m_buildingHookAdapter->Remove() : &g_nullNotify;
    // The cast gives both branches one type; the adapter and the null priority are otherwise
    // unrelated classes.
    m_setup.mapPriority =
        hooks != nullptr ? static_cast<const pathmap::GetMapPriority*>(m_buildingHookAdapter.get())
                         : &g_nullPriority;
}

void Pathfinder::NotifyImpassChange(PathfinderSetup::Hook hook, const SectorBuilding& footprint,
                                    const Entity* entity)
{
    if (pathmap::NotifyImpassChange* notify = m_setup.notify[hook])
    {
        notify->Notify(footprint, entity);
    }
}

Pathfinder::~Pathfinder()
{
    // The sector generator forgets the host before the registry frees the maps.
    m_sectors.gen->SetHost(nullptr);
}

int32_t Pathfinder::GetSectorCount() const
{
    // Reports 0 while the sector map isn't valid, whatever records it may still hold.
    return m_sectorMapValid ? static_cast<int32_t>(m_sectors.map->GetRecordCount()) : 0;
}

PreciseMap::PassTypes Pathfinder::PassTypes() const
{
    PreciseMap::PassTypes types;
    for (const pathmap::IsPassable* passable : m_setup.passable)
    {
        types.push_back(passable);
    }
    return types;
}

// Makes everything that points into the maps anew, so it has to run after the precise map, and the
// sectors if wanted, are in their final state. The reservation map is resized and emptied, so
// earlier reservations are lost.
void Pathfinder::MakeGrids()
{
    if (!m_setup.IsComplete())
    {
        dbFatalf("SIM -- Error Pathfinding PostGenerate Failed.");
    }
    m_registry.UnlinkEntries();
    m_sparseGrid = std::make_unique<SparseGrid>(m_precise.GetHeight(), m_precise.GetWidth());
    m_predictionGrid = std::make_unique<SparseGrid>(m_precise.GetHeight(), m_precise.GetWidth());
    m_reservation.Resize(m_precise.GetWidth(), m_precise.GetHeight());
    m_reservation.Clear();
    // Made after the sparse grid because Init takes plain pointers to the grid, the reservation
    // map and the precise map. A grid made anew later needs a new search too.
    m_preciseSearch = std::make_unique<PathPrecise>();
    m_preciseSearch->Init(m_sparseGrid.get(), &m_reservation, &m_precise);
    // Dropped first, so that without valid sectors no high-level search remains. PathHigh is built
    // on the sector map itself and is made only when that map can be used.
    m_high.reset();
    if (m_sectorMapValid)
    {
        m_preciseSearch->SetSectorMap(m_sectors.map.get());
        m_high = std::make_unique<PathHigh>(*m_sectors.map, m_precise);
    }
}

void Pathfinder::Generate()
{
    GenerateMaps(true);
}

void Pathfinder::GenerateWithoutSectors()
{
    GenerateMaps(false);
}

// The precise map must come before the sectors, since the sector generator reads it through its
// host, and the grids come last because they take their size from the precise map.
void Pathfinder::GenerateMaps(bool withSectors)
{
    m_loaded = false;
    m_precise.Generate(PassTypes(), m_map.GetWidth(), m_map.GetHeight());
    if (withSectors)
    {
        GenerateSectors();
    }
    else
    {
        // Both steps are needed: the flag turns off sector updates and the high-level search, and
        // Clear drops the sectors of an earlier generation.
        m_sectorMapValid = false;
        m_sectors.map->Clear();
    }
    MakeGrids();
    // Set only at the end, so an exception from the sector generation leaves the flag as it was.
    // Once set, SimulatePre no longer generates and UpdateArea begins to work.
    m_registry.mapsGenerated = true;
    dbTracef("Finished GeneratePathfinding...");
}

void Pathfinder::GenerateSectors()
{
    // Invalid from the start, so the exception below leaves the sectors marked unusable and
    // cleared. Only a finished generation sets the flag again.
    m_sectorMapValid = false;
    PerfBlock timer("");
    timer.Start();
    if (!m_sectors.gen->Generate())
    {
        dbTracef("SIM -- %s", kOutOfSectors);
        m_sectors.map->Clear();
        throw std::runtime_error(kOutOfSectors);
    }
    timer.Stop();
    m_sectors.map->SetLoaded(true);
    m_sectorMapValid = true;
    dbTracef("SIM -- Path sector map of %dx%d cells: %d sectors in %.3f seconds",
             static_cast<int>(m_sectors.map->GetWidth()),
             static_cast<int>(m_sectors.map->GetHeight()),
             static_cast<int>(m_sectors.map->GetActiveCount()), timer.GetSeconds());
}

// Takes the result of a sector change; false means that the sectors ran out. Here that is fatal,
// whereas GenerateSectors throws for the same condition.
void Pathfinder::UpdateSectors(bool updated)
{
    if (updated)
    {
        return;
    }
    dbTracef("SIM -- %s", kOutOfSectors);
    // The world hears of it before the fatal error is raised.
    if (m_hooks != nullptr)
    {
        m_hooks->OnSectorsExhausted();
    }
    dbFatalf("%s", kOutOfSectors);
}

// Without valid sectors the report is dropped. Otherwise the building is queued while batching is
// on, or added to the sectors at once.
void Pathfinder::OnBuildingConstructed(const SectorBuilding& building)
{
    if (!m_sectorMapValid)
    {
        return;
    }
    std::vector<SectorBuilding>& batched = m_registry.batchedBuildings;
    if (IsBatchingBuildings())
    {
        // Buildings are matched by id, so one reported twice during a batch is added once, with
        // its first footprint.
        const bool queued =
            std::any_of(batched.begin(), batched.end(),
                        [&](const SectorBuilding& other) { return other.id == building.id; });
        // Load sets skipNextPreStep when the sectors came from the saved data. Until SimulatePre
        // clears it, reported buildings are not queued, because no batch is to be added on that
        // step.
        if (!m_registry.skipNextPreStep && !queued)
        {
            batched.push_back(building);
        }
        return;
    }
    UpdateSectors(m_sectors.gen->AddBuilding(building));
    // A building that ended up in no sector is noted by its id as a bad entity.
    if (!IsInSectors(building))
    {
        m_registry.RecordBadEntity(building.id);
    }
}

// The result tells the caller what happened: nothing changed in the sectors, the building only
// left the queue, or it was taken out of the sectors.
Pathfinder::RemovedBuilding Pathfinder::OnBuildingRemoved(const SectorBuilding& building)
{
    if (!m_sectorMapValid)
    {
        return RB_SectorsKept;
    }
    // A building still waiting in the batch only leaves the batch, at a teardown too.
    if (m_registry.batchBuildings)
    {
        if (m_registry.skipNextPreStep)
        {
            return RB_SectorsKept;
        }
        std::vector<SectorBuilding>& batched = m_registry.batchedBuildings;
        const auto queued =
            std::find_if(batched.begin(), batched.end(),
                         [&](const SectorBuilding& other) { return other.id == building.id; });
        // A queued building never reached the sectors, so taking it off the queue is the whole
        // removal. One not found in the queue goes on to the ordinary removal below.
        if (queued != batched.end())
        {
            batched.erase(queued);
            return RB_Unbatched;
        }
    }
    // Between BeginRemoveAll and EndRemoveAll single removals are skipped, since the whole sector
    // map is cleared at the end anyway.
    if (m_registry.suppressSectorRemoval)
    {
        return RB_SectorsKept;
    }
    UpdateSectors(m_sectors.gen->RemoveBuilding(building));
    return RB_Removed;
}

bool Pathfinder::IsInSectors(const SectorBuilding& building) const
{
    bool found = false;
    const PathSectorMap& map = *m_sectors.map;
    // The sector map is centred on the world origin, so half its size is the offset from world to
    // cell: a map 200 cells wide uses 100.
    ForEachCellRowInBox(building.box, static_cast<float>(map.GetWidth()) * 0.5f,
                        static_cast<float>(map.GetHeight()) * 0.5f, map.GetWidth(), map.GetHeight(),
                        [&](int32_t y, int32_t first, int32_t last)
                        {
                            // Once found, the remaining rows still call back, but their loops end
                            // at the first test and the answer stays true.
                            for (int32_t x = first; x <= last && !found; ++x)
                            {
                                const PathSector* sector = map.GetSectorAt(x, y);
                                found = sector != nullptr && sector->HasBuilding(building.id);
                            }
                        });
    return found;
}

void Pathfinder::AddBatchedBuildings()
{
    std::vector<SectorBuilding> batch;
    // The swap empties the queue before anything else happens, so the batch is dropped, not kept
    // for later, when there are no valid sectors.
    batch.swap(m_registry.batchedBuildings);
    if (!m_sectorMapValid || batch.empty())
    {
        return;
    }
    // AddBuildings takes the batch by move, so a copy is needed for the check afterwards. It is
    // made only while bad entities are collected; otherwise the list is empty and the loop below
    // does nothing.
    std::vector<SectorBuilding> added =
        m_registry.collectBadEntities ? batch : std::vector<SectorBuilding>{};
    UpdateSectors(m_sectors.gen->AddBuildings(std::move(batch)));
    for (const SectorBuilding& building : added)
    {
        if (!IsInSectors(building))
        {
            m_registry.RecordBadEntity(building.id);
        }
    }
}

// Opens a pass in which the world reports its buildings again; EndReMarking must close it. Bad
// entities from an earlier pass are forgotten here, not at the end, so the last list stays
// readable in between.
void Pathfinder::BeginReMarking()
{
    m_registry.collectBadEntities = true;
    m_registry.badEntities.clear();
    m_registry.reMarking = true;
}

void Pathfinder::EndReMarking(const std::function<std::string(uint32_t entityId)>& nameOf)
{
    // The batch goes in while collectBadEntities is still set, because AddBatchedBuildings checks
    // its buildings only then. With the flag cleared first, misplaced buildings would go
    // unreported.
    AddBatchedBuildings();
    m_registry.reMarking = false;
    m_registry.collectBadEntities = false;
    for (const uint32_t id : m_registry.badEntities)
    {
        dbTracef("  Pathfinding - Bad entity '%s'", nameOf(id).c_str());
    }
    if (m_sectorMapValid)
    {
        m_sectors.gen->Compact();
    }
}

void Pathfinder::BeginRemoveAll()
{
    // With the option pf_invalidate_test present, buildings are taken out of the sectors one by
    // one even at a full teardown.
    m_registry.suppressSectorRemoval = !Plat::Options::Exist("pf_invalidate_test");
}

// Ends the removal of all buildings by dropping the queue and the sectors whole. From here
// building reports are ignored until sectors are generated or loaded again.
void Pathfinder::EndRemoveAll()
{
    m_registry.suppressSectorRemoval = false;
    m_registry.batchedBuildings.clear();
    m_sectors.map->Clear();
    m_sectorMapValid = false;
}

// Frees the searches before the grids because they hold pointers into them, and unlinks the
// registry's entries before either goes. The precise map and the sectors stay. With mapsGenerated
// false, the next SimulatePre that isn't skipped generates everything again.
void Pathfinder::TearDown()
{
    m_registry.UnlinkEntries();
    m_high.reset();
    m_preciseSearch.reset();
    m_sparseGrid.reset();
    m_predictionGrid.reset();
    m_registry.mapsGenerated = false;
    m_loaded = false;
}

void Pathfinder::SubmitStatistics() const
{
    // Both search channels are given 0 here; only the memory channel carries a measured value.
    m_registry.Submit(PathfindingRegistry::SC_AStarGrid, 0.0f);
    m_registry.Submit(PathfindingRegistry::SC_AStarSector, 0.0f);
    // Adding up the memory is done only when someone has the channel enabled.
    const bool memory = m_registry.IsChannelEnabled(PathfindingRegistry::SC_PathMemUsage);
    m_registry.Submit(PathfindingRegistry::SC_PathMemUsage,
                      memory ? static_cast<float>(GetMemoryUse()) : 0.0f);
}

// Runs at the start of a step: makes missing maps, then adds the buildings that gathered in the
// batch. After a load with saved sectors, one call skips both, since the loaded maps already
// stand.
void Pathfinder::SimulatePre()
{
    if (m_registry.skipNextPreStep)
    {
        m_registry.skipNextPreStep = false;
    }
    else
    {
        if (!m_registry.mapsGenerated)
        {
            // Must come before the batch, because AddBatchedBuildings throws its queue away when
            // the sectors aren't valid.
            Generate();
        }
        const bool timed = Plat::Options::Exist("TimePathfinding");
        if (m_sectorMapValid)
        {
            m_sectors.gen->Compact();
        }
        if (timed)
        {
            dbTracef("Adding %d batched buildings in Pathfinder::SimulatePre...",
                     static_cast<int>(m_registry.batchedBuildings.size()));
        }
        PerfBlock timer("");
        timer.Start();
        AddBatchedBuildings();
        timer.Stop();
        if (timed)
        {
            dbTracef("Batched buildings added in %f seconds.", timer.GetSeconds());
        }
    }
    // Compacts on the skipped step as well, and a second time after a batch was added.
    if (m_sectorMapValid)
    {
        m_sectors.gen->Compact();
    }
    // Cleared on both paths, so a batch lasts no longer than the step that was meant to add it.
    m_registry.batchBuildings = false;
}

Pathfinder::MemoryFigures Pathfinder::GetMemoryFigures() const
{
    MemoryFigures figures;
    figures.preciseMap = m_precise.GetMemoryUse();
    figures.sectorMap =
        m_sectors.map->GetMemoryUsage() + sizeof(PathSectorMapHolder) + sizeof(PathSectorGen);
    // The grids and searches exist only between MakeGrids and TearDown, so each counts as 0 when
    // absent.
    figures.sparseGrid = m_sparseGrid != nullptr ? m_sparseGrid->GetMemoryUse() : 0;
    figures.pathPrecise = m_preciseSearch != nullptr ? sizeof(PathPrecise) : 0;
    figures.pathHigh = m_high != nullptr ? sizeof(PathHigh) : 0;
    // Counts four bytes a cell: 100 by 200 cells give 80000 bytes plus the object itself.
    figures.reservationMap =
        sizeof(ReservationMap) + 4u * static_cast<size_t>(m_reservation.GetWidth()) *
                                     static_cast<size_t>(m_reservation.GetHeight());
    figures.predictionGrid = m_predictionGrid != nullptr ? m_predictionGrid->GetMemoryUse() : 0;
    figures.total = sizeof(*this) + sizeof(PathfindingRegistry) + figures.preciseMap +
                    figures.sectorMap + figures.sparseGrid + figures.pathPrecise +
                    figures.pathHigh + figures.reservationMap + figures.predictionGrid;
    return figures;
}

void Pathfinder::ReportMemory() const
{
    const MemoryFigures figures = GetMemoryFigures();
    // The label is padded to 18 columns and the number right-aligned in 16, so the figures line up
    // under each other.
    const auto line = [](const char* name, size_t bytes)
    { return db::Format("%-18s%16d", name, static_cast<int>(bytes)); };
    const std::string lines[] = {
        db::Format("Preicse Cell Size:  %2.1f  Precise Width:  %4d  Precise Height:  %4d",
                   static_cast<double>(m_precise.GetCellSize()),
                   static_cast<int>(m_precise.GetWidth()), static_cast<int>(m_precise.GetHeight())),
        line("Precise Map:", figures.preciseMap),
        line("Path Sector Map:", figures.sectorMap),
        line("Sparse Grid:", figures.sparseGrid),
        line("Path Precise:", figures.pathPrecise),
        line("Path High:", figures.pathHigh),
        line("Reservation Map:", figures.reservationMap),
        line("Prediction Grid:", figures.predictionGrid),
        "----------------------------------",
        line("Total:", figures.total),
    };
    LogFile log;
    log.CreateLog("PathfinderMemory", "txt", LogFile::kNoDateStamp);
    for (const std::string& text : lines)
    {
        log.printf("%s\n", text.c_str());
        dbTracef("%s", text.c_str());
    }
}

void Pathfinder::UpdateArea(const Math::OBB2f& box)
{
    // Before the maps exist there is nothing to refresh; Generate reads the whole impass map later
    // and picks the change up then.
    if (m_registry.mapsGenerated)
    {
        m_precise.UpdateArea(box, PassTypes());
    }
}

size_t Pathfinder::GetMemoryUse() const
{
    return GetMemoryFigures().total;
}

// Writes only the width and height, not the cells. LoadPreciseMap reads the same two numbers in
// the same order, so the two methods must change together.
void Pathfinder::SavePreciseMap(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("CMSH", 1);
    chunky.WriteDataChunk("DATA", 1);
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(m_map.GetWidth()));
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(m_map.GetHeight()));
    chunky.PopChunk();
    chunky.PopChunk();
}

bool Pathfinder::LoadPreciseMap(fs::Chunky& chunky) const
{
    chunky.ReadFolderChunk("CMSH", 1);
    chunky.ReadDataChunk("DATA", 1);
    const uint32_t width = chunky.GetAdapter().ReadUInt32();
    const uint32_t height = chunky.GetAdapter().ReadUInt32();
    // Both chunks are closed before the comparison, so the reader stands behind the folder even
    // when the size differs.
    chunky.PopChunk();
    chunky.PopChunk();
    return width == static_cast<uint32_t>(m_map.GetWidth()) &&
           height == static_cast<uint32_t>(m_map.GetHeight());
}

void Pathfinder::Save(fs::Chunky& chunky) const
{
    dbTracef("Pathfinder::Save...");
    PerfBlock timer("");
    timer.Start();
    // The precise map goes before the sector map, the order in which Load reads them back.
    chunky.WriteFolderChunk("PFDR", kChunkVersion);
    m_precise.Save(chunky);
    m_sectors.map->Save(chunky);
    chunky.PopChunk();
    timer.Stop();
    if (Plat::Options::Exist("TimePathfinding"))
    {
        dbTracef("    Saving precisemap and pathsectormap took %f seconds", timer.GetSeconds());
    }
    dbTracef("Pathfinder::Save Done");
}

// Returns false when the version or the maps don't fit, and in that case leaves mapsGenerated
// alone. Sectors that can't be read are no failure: they are generated from the loaded precise
// map.
bool Pathfinder::Load(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader folder = chunky.ReadFolderChunk("PFDR", kChunkVersion);
    if (folder.GetVersion() != kChunkVersion)
    {
        dbTracef("SIM -- Pathfinding maps of version %u are not read", folder.GetVersion());
        chunky.PopChunk();
        return false;
    }
    // The size is judged by the precise map's own Load. The layer count must equal the number of
    // masks, since each pass type has its layer.
    const bool loaded = m_precise.Load(chunky, m_map.GetWidth(), m_map.GetHeight()) &&
                        m_precise.GetLayerCount() == m_passMasks.size();
    bool sectorsLoaded = false;
    if (loaded)
    {
        m_sectors.map->Clear();
        sectorsLoaded = m_sectors.map->Load(chunky, m_map.GetWidth(), m_map.GetHeight(),
                                            static_cast<uint32_t>(m_passMasks.size()));
    }
    // Closed before the results are judged, so the stream is past the folder on both outcomes.
    chunky.PopChunk();
    if (!loaded)
    {
        dbTracef("SIM -- The saved pathfinding maps do not fit the impass map");
        return false;
    }
    if (sectorsLoaded)
    {
        m_sectorMapValid = true;
        // The sectors came from the saved data, so the next SimulatePre must neither generate nor
        // add a batch.
        m_registry.skipNextPreStep = true;
        dbTracef("SIM -- Path sector map loaded: %d sectors",
                 static_cast<int>(m_sectors.map->GetActiveCount()));
    }
    else
    {
        // Fresh sectors need the world's buildings, so queueing stays on and the next SimulatePre
        // adds them. GenerateSectors can throw, and then the loaded maps are not announced as
        // generated.
        m_registry.skipNextPreStep = false;
        GenerateSectors();
    }
    // Not part of the saved data, so the grids and searches are made anew over the loaded maps.
    MakeGrids();
    m_registry.mapsGenerated = true;
    m_loaded = true;
    return true;
}
