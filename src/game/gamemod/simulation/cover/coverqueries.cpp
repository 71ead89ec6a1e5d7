#include "game/gamemod/simulation/cover/coverqueries.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/fatal.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/cover/coverspotmanager.h"
#include "game/gamemod/simulation/cover/objcoverext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverinfo.h"
#include "game/gamemod/simulation/propertybags/objcoverextinfo.h"

namespace
{
const CoverQueries* g_installed = nullptr;
}  // namespace

void CoverQueries::CollectBlockingObjCoverTypes(const Entity&, const Math::Vector3f&,
                                                std::vector<int32_t>&) const
{
}

void CoverQueries::Install(const CoverQueries* queries)
{
    g_installed = queries;
}

const CoverQueries* CoverQueries::Installed()
{
    return g_installed;
}

namespace
{
// The scratch group of the entity and position forms, and whether one of them is running.
std::vector<const Entity*>& ScratchGroup()
{
    static std::vector<const Entity*>* const group = new std::vector<const Entity*>();
    return *group;
}
bool g_scratchInUse = false;

// Holds the scratch group for one query: a second query while one runs would clear the
// group under it.
class ScratchGuard
{
public:
    ScratchGuard()
    {
        if (g_scratchInUse)
        {
            dbFatalf("Cover query called again while one runs");
        }
        g_scratchInUse = true;
        ScratchGroup().clear();
    }
    ~ScratchGuard()
    {
        ScratchGroup().clear();
        g_scratchInUse = false;
    }
    ScratchGuard(const ScratchGuard&) = delete;
    ScratchGuard& operator=(const ScratchGuard&) = delete;
    std::vector<const Entity*>& Group() { return ScratchGroup(); }
};

int32_t TerrainCoverTypeAt(const Math::Vector2f& position)
{
    const CoverSpotManager* spots = CoverSpotManager::Installed();
    const int32_t type = spots != nullptr ? spots->GetCoverTypeAt(position) : -1;
    return type >= 0 && type < static_cast<int32_t>(CoverAtPosition::kNone) ? type : -1;
}

uint32_t Priority(const ModTuning::CoverInfo* tuning, uint32_t type)
{
    return static_cast<uint32_t>(tuning != nullptr ? tuning->GetCoverPriority(type)
                                                   : CoverTypeInfo::kUnlistedPriority);
}

float GroundDistanceSq(const Entity& entity, const Math::Vector2f& point)
{
    const Math::Vector2f at = entity.GetPosition2D();
    const float dx = at.x - point.x;
    const float dz = at.y - point.y;
    return dx * dx + dz * dz;
}

// Nearer first, then the lower id.
bool NearerThan(const Entity& a, const Entity& b, const Math::Vector2f& point)
{
    const float da = GroundDistanceSq(a, point);
    const float db = GroundDistanceSq(b, point);
    return da != db ? da < db : a.GetID() < b.GetID();
}

void AddOnce(std::vector<const Entity*>& group, const Entity* entity)
{
    if (entity != nullptr && std::find(group.begin(), group.end(), entity) == group.end())
    {
        group.push_back(entity);
    }
}
}  // namespace

CoverAtPosition GetCoverAtPosition(const std::vector<const Entity*>& objects,
                                   const Math::Vector3f& position)
{
    const Math::Vector2f point{position.x, position.z};
    const int32_t terrain = TerrainCoverTypeAt(point);
    CoverAtPosition result;
    if (terrain < 0)
    {
        return result;
    }
    result.coverType = static_cast<uint32_t>(terrain);
    const ModTuning::CoverInfo* tuning = GetCoverTuningBag();
    uint32_t best = Priority(tuning, result.coverType);
    for (const Entity* object : objects)
    {
        if (object == nullptr || IsEntityUnderConstruction(*object))
        {
            continue;
        }
        const ObjectCoverData data = GetObjectCoverData(*object);
        if (data.info == nullptr)
        {
            continue;
        }
        const auto type = static_cast<uint32_t>(data.coverType);
        const uint32_t priority = Priority(tuning, type);
        const bool better =
            priority < best || (priority == best && (result.object == nullptr ||
                                                     NearerThan(*object, *result.object, point)));
        if (better)
        {
            result = {type, object, data.info};
            best = priority;
        }
    }
    return result;
}

CoverAtPosition GetCoverForEntity(const Entity& entity)
{
    ScratchGuard scratch;
    GatherCoverObjectsAt(entity.GetPosition2D(), scratch.Group());
    return GetCoverAtPosition(scratch.Group(), entity.GetPosition());
}

CoverAtPosition GetCoverForPosition(const Math::Vector3f& position,
                                    const std::vector<const Entity*>& extra)
{
    ScratchGuard scratch;
    GatherCoverObjectsAt({position.x, position.z}, scratch.Group());
    for (const Entity* entity : extra)
    {
        AddOnce(scratch.Group(), entity);
    }
    return GetCoverAtPosition(scratch.Group(), position);
}

CoverAtPosition GetCoverForPosition(const Math::Vector3f& position)
{
    return GetCoverForPosition(position, {});
}

uint32_t GetTerrainCoverTypeOfEntity(const Entity& entity)
{
    const int32_t terrain = TerrainCoverTypeAt(entity.GetPosition2D());
    return terrain >= 0 ? static_cast<uint32_t>(terrain) : CoverExt::OpenCoverType();
}

bool FindMostUsedCoverSpot(const Squad& squad, EntityCover& cover)
{
    struct Use
    {
        EntityCover cover;
        uint32_t firstMember = 0;
        uint32_t count = 0;
    };
    std::vector<Use> uses;
    for (const uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        const CoverExt* ext = member != nullptr ? CoverExt::Of(*member) : nullptr;
        if (ext == nullptr)
        {
            continue;
        }
        const EntityCover held{ext->GetCoverType(), ext->GetCoverObjectID()};
        auto use = std::find_if(
            uses.begin(), uses.end(),
            [&](const Use& u)
            { return u.cover.objectID == held.objectID && u.cover.type == held.type; });
        if (use == uses.end())
        {
            uses.push_back({held, id, 1});
        }
        else
        {
            use->count += 1;
            use->firstMember = std::min(use->firstMember, id);
        }
    }
    if (uses.empty())
    {
        return false;
    }
    const Use* best = &uses.front();
    for (const Use& use : uses)
    {
        if (use.count > best->count ||
            (use.count == best->count && use.firstMember < best->firstMember))
        {
            best = &use;
        }
    }
    cover = best->cover;
    return true;
}

void CollectObjectsCoveringEntity(const Entity& entity, std::vector<const Entity*>& out)
{
    ScratchGuard scratch;
    std::vector<const Entity*>& found = scratch.Group();
    const Math::Vector2f point = entity.GetPosition2D();
    GatherCoverObjectsAt(point, found);
    const Math::Vector3f& heading = entity.GetHeading();
    std::erase_if(found,
                  [&](const Entity* object)
                  {
                      if (object == &entity)
                      {
                          return true;
                      }
                      const ObjectCoverData data = GetObjectCoverData(*object);
                      if (data.info == nullptr || !data.info->isCoverDirectional)
                      {
                          return false;
                      }
                      const Math::Vector2f at = object->GetPosition2D();
                      return heading.x * (at.x - point.x) + heading.z * (at.y - point.y) <= 0.0f;
                  });
    std::stable_sort(found.begin(), found.end(),
                     [&](const Entity* a, const Entity* b) { return NearerThan(*a, *b, point); });
    out.insert(out.end(), found.begin(), found.end());
}
