#include "game/gamemodui/modghostmanager.h"

#include <cmath>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uiplayer.h"
#include "game/gamemodui/uiworld.h"

namespace
{
float SquaredDistance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The ghost's kind is not compared; a record without a visual never matches, whatever its player
// and blueprint.
bool MatchesPlanned(const GhostRecord& ghost, const PlannedGhostQuery& query)
{
    return ghost.player == query.player && ghost.blueprint == query.blueprint && ghost.visual != 0;
}
}  // namespace

// Normalizes each axis row by its own length and leaves the position alone. A row (0, 0, 2)
// becomes (0, 0, 1); a zero row stays zero instead of being divided by zero.
GhostTransform GhostTransformWithUnitScale(const GhostTransform& transform)
{
    GhostTransform result = transform;
    for (Math::Vector3f& row : result.rows)
    {
        const float length = std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z);
        if (length > 0.0f)
        {
            row.x /= length;
            row.y /= length;
            row.z /= length;
        }
    }
    return result;
}

// Orders two ghosts for the search below: a matching one beats one that does not match, and
// between two matches the smaller squared distance wins. With the query at the origin, a ghost at
// (3, 4, 0) gives 25 and beats one at (0, 0, 6), which gives 36. Equal distances give false, so
// the earlier ghost is kept.
bool IsNearerPlannedGhost(const GhostRecord& candidate, const GhostRecord& best,
                          const PlannedGhostQuery& query)
{
    if (!MatchesPlanned(candidate, query))
    {
        return false;
    }
    if (!MatchesPlanned(best, query))
    {
        return true;
    }
    return SquaredDistance(best.transform.position, query.position) >
           SquaredDistance(candidate.transform.position, query.position);
}

// Returns the first place when nothing matches, the same result as when the first ghost is the
// best match, so the caller has to test that place itself. An empty range gives `last`.
std::span<const std::unique_ptr<GhostRecord>>::iterator FindNearestPlannedGhost(
    std::span<const std::unique_ptr<GhostRecord>>::iterator first,
    std::span<const std::unique_ptr<GhostRecord>>::iterator last, const PlannedGhostQuery& query)
{
    auto best = first;
    if (first == last)
    {
        return best;
    }
    for (auto it = first + 1; it != last; ++it)
    {
        if (IsNearerPlannedGhost(**it, **best, query))
        {
            best = it;
        }
    }
    return best;
}

ModGhostManager::ModGhostManager(const GhostWorld& world, uint32_t localPlayer,
                                 GhostVisualSource* visuals)
    : m_world(world), m_localPlayer(localPlayer), m_visuals(visuals)
{
    if (m_localPlayer == kGhostNoPlayer)
    {
        return;
    }
    // Entities that exist already are reported as if just added; CreateEntityGhost sorts out the
    // local player's own and those that take no ghost. Later ones have to arrive through
    // OnEntityAdded.
    for (const uint32_t entity : m_world.Entities())
    {
        OnEntityAdded(m_world.EntityOwner(entity), entity);
    }
}

// Releases the visuals still held, so the visual source has to outlive the manager.
ModGhostManager::~ModGhostManager()
{
    for (const std::unique_ptr<GhostRecord>& ghost : m_ghosts)
    {
        ReleaseVisual(*ghost);
    }
}

void ModGhostManager::OnEntityAdded(uint32_t player, uint32_t entity)
{
    CreateEntityGhost(player, entity);
}

// Only the owner is forgotten. The record stays tied to its entity, and a later OnEntityAdded with
// another player's ownership sets the owner again.
void ModGhostManager::OnEntityRemoved(uint32_t /*player*/, uint32_t entity)
{
    const auto it = m_byEntity.find(entity);
    if (it != m_byEntity.end())
    {
        it->second->player = kGhostNoPlayer;
    }
}

void ModGhostManager::OnEntityDestroyed(uint32_t entity)
{
    const auto it = m_byEntity.find(entity);
    if (it == m_byEntity.end())
    {
        return;
    }
    // The record itself stays: ShouldRemove drops it at the next update if it has no visual,
    // otherwise once the player sees the place. Erasing the index entry lets a new entity with the
    // same id get a record of its own.
    it->second->entity = 0;
    m_byEntity.erase(it);
}

// Gives an entity its one record, or null when there is no local player, the entity is the local
// player's own, or its blueprint takes no ghost. A new record has no visual yet; ShouldRemove
// makes one when the entity drops out of sight.
GhostRecord* ModGhostManager::CreateEntityGhost(uint32_t owner, uint32_t entity)
{
    if (m_localPlayer == kGhostNoPlayer || entity == 0 || owner == m_localPlayer ||
        !m_world.IsGhostable(m_world.EntityBlueprint(entity)))
    {
        return nullptr;
    }
    // A second report for the same entity changes only the owner; what was seen and any visual are
    // kept.
    if (const auto it = m_byEntity.find(entity); it != m_byEntity.end())
    {
        it->second->player = owner;
        return it->second;
    }
    auto ghost = std::make_unique<GhostRecord>();
    ghost->kind = GK_Entity;
    ghost->player = owner;
    ghost->blueprint = m_world.EntityBlueprint(entity);
    ghost->entity = entity;
    int32_t captureInfo = 0;
    if (m_world.StrategicPointInfo(entity, captureInfo))
    {
        // Strategic points count as seen from the start, so they can get a ghost without ever
        // having been in view.
        ghost->seen = true;
        ghost->pointInfo = captureInfo;
    }
    else
    {
        ghost->seen = m_world.IsVisibleToLocalPlayer(entity);
    }
    GhostRecord* record = ghost.get();
    // The vector owns the record while the two maps and m_lastFound keep plain pointers to it.
    // Those survive growth and reordering of the vector, because only the owning pointers move.
    m_ghosts.push_back(std::move(ghost));
    m_byEntity[entity] = record;
    m_lastFound = record;
    return record;
}

void ModGhostManager::AddPlannedStructure(uint32_t player, uint32_t blueprint, uint64_t visual,
                                          const GhostTransform& transform)
{
    // A plan without a visual could never be matched by a cancellation; a visual already
    // showing a ghost would end up released twice.
    if (m_localPlayer == kGhostNoPlayer || player != m_localPlayer || visual == 0 ||
        m_byVisual.contains(visual))
    {
        return;
    }
    auto ghost = std::make_unique<GhostRecord>();
    ghost->kind = GK_PlannedStructure;
    ghost->player = player;
    ghost->blueprint = blueprint;
    ghost->visual = visual;
    ghost->transform = transform;
    ghost->seen = true;
    GhostRecord* record = ghost.get();
    m_ghosts.push_back(std::move(ghost));
    m_byVisual[visual] = record;
    m_lastFound = record;
    if (m_visuals != nullptr)
    {
        // From here on the manager answers for the visual and gives it back through ReleaseVisual.
        m_visuals->TakeOverPlannedVisual(visual);
    }
    // The removal test keeps every planned structure; run it as for any new ghost.
    if (ShouldRemove(*record))
    {
        RemoveGhostAt(m_ghosts.size() - 1);
    }
}

// Removes at most one plan per call, the nearest of this blueprint. Entity ghosts do not get in
// the way, since CreateEntityGhost takes none of the local player's entities.
void ModGhostManager::OnPlannedStructureCancel(uint32_t player, uint32_t blueprint,
                                               const Math::Vector3f& position)
{
    if (m_localPlayer == kGhostNoPlayer || player != m_localPlayer || m_ghosts.empty())
    {
        return;
    }
    const PlannedGhostQuery query{player, blueprint, position};
    const std::span<const std::unique_ptr<GhostRecord>> ghosts = m_ghosts;
    const auto found = FindNearestPlannedGhost(ghosts.begin(), ghosts.end(), query);
    // The first place can mean "no match", so it is checked again; any later place was chosen
    // because it matched.
    if (found == ghosts.begin() && !MatchesPlanned(**found, query))
    {
        return;
    }
    RemoveGhostAt(static_cast<size_t>(found - ghosts.begin()));
}

void ModGhostManager::Update()
{
    if (m_localPlayer == kGhostNoPlayer)
    {
        return;
    }
    // Spotting requested at tick 100 starts with the first update at tick 101 or later.
    if (m_spottingPending && m_world.CurrentTick() >= m_spottingTick)
    {
        m_spotting = true;
        m_spottingPending = false;
    }
    size_t index = 0;
    // The size is read anew on each pass because removals shrink the vector during the walk.
    while (index < m_ghosts.size())
    {
        if (ShouldRemove(*m_ghosts[index]))
        {
            RemoveGhostAt(index);  // the last ghost moved here: test this place again
        }
        else
        {
            ++index;
        }
    }
}

void ModGhostManager::EnableSpotting()
{
    m_spottingPending = true;
    m_spottingTick = m_world.CurrentTick() + 1;
}

void ModGhostManager::DisableSpotting()
{
    // A request still waiting for its tick is cancelled too, otherwise the next update would
    // switch spotting back on.
    m_spottingPending = false;
    m_spotting = false;
}

// Besides answering whether the ghost goes, this brings it up to date: it refreshes the strategic
// point state, releases the visual of an entity in view and makes one for an entity that was seen
// and is now hidden. Planned structures are kept and end only through a cancellation.
bool ModGhostManager::ShouldRemove(GhostRecord& ghost)
{
    if (ghost.kind == GK_PlannedStructure)
    {
        return false;
    }
    if (ghost.entity != 0 && m_world.IsEntityAlive(ghost.entity))
    {
        int32_t captureInfo = 0;
        if (m_world.StrategicPointInfo(ghost.entity, captureInfo))
        {
            // Read again at each check, so the ghost carries the point's current capture state
            // even while the point is out of sight.
            ghost.pointInfo = captureInfo;
            ghost.seen = true;
        }
        if (m_localPlayer == kGhostNoPlayer || m_world.IsVisibleToLocalPlayer(ghost.entity))
        {
            ReleaseVisual(ghost);
            ghost.seen = ghost.seen || m_spotting;
            return false;
        }
        // An existing visual is left as it is, so the ghost stays where the entity was when it
        // went out of sight, even if the entity moves on.
        if (!m_world.IsCamouflaged(ghost.entity) && ghost.seen && ghost.visual == 0)
        {
            const GhostTransform transform =
                GhostTransformWithUnitScale(m_world.EntityTransform(ghost.entity));
            const uint64_t visual = MakeEntityVisual(ghost.entity, transform);
            if (visual == 0)
            {
                // Without a visual there is nothing to show, so the record is dropped although the
                // entity lives. It comes back only through a new OnEntityAdded.
                return true;
            }
            ghost.visual = visual;
            ghost.transform = transform;
            m_byVisual[visual] = &ghost;
        }
        return false;
    }
    if (ghost.visual == 0 || m_localPlayer == kGhostNoPlayer)
    {
        return true;
    }
    // The entity is gone but its ghost still shows. It stays until the player can see the ground
    // it covers, and so finds out that nothing stands there.
    return m_world.IsFootprintVisibleToLocalPlayer(ghost.blueprint, ghost.transform);
}

uint64_t ModGhostManager::MakeEntityVisual(uint32_t entity, const GhostTransform& transform)
{
    if (m_visuals != nullptr)
    {
        const uint64_t visual = m_visuals->CreateEntityGhostVisual(entity, transform);
        // A handle already in use would tie two ghosts to one visual: treat it as none.
        return m_byVisual.contains(visual) ? 0 : visual;
    }
    // Without a visual source the manager numbers the visuals itself, passing over 0, which means
    // "none", and handles that planned structures brought in.
    while (m_byVisual.contains(m_nextOwnVisual) || m_nextOwnVisual == 0)
    {
        ++m_nextOwnVisual;
    }
    return m_nextOwnVisual++;
}

// Drops the index entry, gives the handle back and sets it to 0, so a second call for the same
// ghost does nothing.
void ModGhostManager::ReleaseVisual(GhostRecord& ghost)
{
    if (ghost.visual == 0)
    {
        return;
    }
    m_byVisual.erase(ghost.visual);
    if (m_visuals != nullptr)
    {
        m_visuals->ReleaseGhostVisual(ghost.visual);
    }
    ghost.visual = 0;
}

// Removes in constant time by moving the last ghost into the gap, so the order of the ghosts is
// not kept. With four ghosts, removing place 1 puts the ghost from place 3 there.
void ModGhostManager::RemoveGhostAt(size_t index)
{
    GhostRecord& ghost = *m_ghosts[index];
    // Both index entries and m_lastFound have to be cleared before the record is deleted below, or
    // they would point to freed memory.
    ReleaseVisual(ghost);
    if (ghost.entity != 0)
    {
        m_byEntity.erase(ghost.entity);
    }
    if (m_lastFound == &ghost)
    {
        m_lastFound = nullptr;
    }
    if (index + 1 != m_ghosts.size())
    {
        m_ghosts[index] = std::move(m_ghosts.back());
    }
    m_ghosts.pop_back();
}

const GhostRecord* ModGhostManager::FindGhostByEntity(uint32_t entity) const
{
    const auto it = m_byEntity.find(entity);
    return it == m_byEntity.end() ? nullptr : it->second;
}

const GhostRecord* ModGhostManager::FindGhostByVisual(uint64_t visual) const
{
    const auto it = m_byVisual.find(visual);
    return it == m_byVisual.end() ? nullptr : it->second;
}

uint32_t ModGhostManager::GetGhostEntity(uint64_t visual) const
{
    const GhostRecord* ghost = FindGhostByVisual(visual);
    return ghost == nullptr ? 0 : ghost->entity;
}

// Cancellations never applied are deleted here, since the queue links its items but does not own
// them.
NewModGhostManager::~NewModGhostManager()
{
    Plat::InterlockedList::Item* item = m_cancelQueue.flush();
    while (item != nullptr)
    {
        // The link is read first, because the item is deleted before the loop moves on.
        Plat::InterlockedList::Item* next = item->next;
        delete static_cast<CancelItem*>(item);
        item = next;
    }
}

// Leaves the ghosts untouched; the cancellation takes effect at the next Update. Those of other
// players are not queued at all.
void NewModGhostManager::QueuePlannedStructureCancel(uint32_t player, uint32_t blueprint,
                                                     const Math::Vector3f& position)
{
    if (GetLocalPlayer() == kGhostNoPlayer || player != GetLocalPlayer())
    {
        return;
    }
    auto* item = new CancelItem;
    item->player = player;
    item->blueprint = blueprint;
    item->position = position;
    m_cancelQueue.push(item);
    m_queuedCount.fetch_add(1);
}

void NewModGhostManager::Update()
{
    // Takes the whole queue at once in the order it was filled. Order matters because each
    // cancellation removes the nearest plan still left.
    Plat::InterlockedList::Item* item = m_cancelQueue.flushInPushOrder();
    while (item != nullptr)
    {
        Plat::InterlockedList::Item* next = item->next;
        const std::unique_ptr<CancelItem> cancel(static_cast<CancelItem*>(item));
        m_queuedCount.fetch_sub(1);
        OnPlannedStructureCancel(cancel->player, cancel->blueprint, cancel->position);
        item = next;
    }
    // The removal pass runs after the cancellations, so it no longer meets the plans they took
    // away.
    ModGhostManager::Update();
}

namespace
{
// The property-bag group type of entity blueprints.
constexpr int32_t kEntityBlueprintGroupType = 0;
}  // namespace

GameGhostWorld::GameGhostWorld(const World& world, const ModPlayer* localPlayer)
    : m_world(world), m_localPlayer(localPlayer)
{
}

const Entity* GameGhostWorld::FindEntity(uint32_t id) const
{
    return id != Entity::InvalidID ? m_world.GetEntityFromID(id) : nullptr;
}

const PropertyBagGroup* GameGhostWorld::FindBlueprint(uint32_t id) const
{
    // Blueprints met on entities are answered from the cache filled by EntityBlueprint; the
    // manager is asked for the others, such as a planned structure's. Null when neither knows the
    // id.
    if (const auto it = m_blueprints.find(id); it != m_blueprints.end())
    {
        return it->second;
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    return groups != nullptr ? groups->GetGroup(kEntityBlueprintGroupType, id) : nullptr;
}

uint32_t GameGhostWorld::CurrentTick() const
{
    return m_world.GetTick();
}

std::vector<uint32_t> GameGhostWorld::Entities() const
{
    std::vector<uint32_t> ids;
    for (const Entity* entity : m_world.GetEntitiesInIdOrder())
    {
        ids.push_back(entity->GetID());
    }
    return ids;
}

bool GameGhostWorld::IsEntityAlive(uint32_t entity) const
{
    const Entity* found = FindEntity(entity);
    return found != nullptr && found->IsAliveAndSpawned();
}

uint32_t GameGhostWorld::EntityOwner(uint32_t entity) const
{
    const Entity* found = FindEntity(entity);
    return found != nullptr ? found->GetOwnerID() : Player::InvalidID;
}

uint32_t GameGhostWorld::EntityBlueprint(uint32_t entity) const
{
    const Entity* found = FindEntity(entity);
    const PropertyBagGroup* blueprint = found != nullptr ? found->GetBlueprint() : nullptr;
    if (blueprint == nullptr)
    {
        return 0;
    }
    // Remembered although the method is const, so that the id still resolves after the entity is
    // gone, when ShouldRemove asks about its footprint. The cached pointers have to stay valid as
    // long as this object is used.
    m_blueprints[blueprint->GetID()] = blueprint;
    return blueprint->GetID();
}

bool GameGhostWorld::IsGhostable(uint32_t blueprint) const
{
    const UIExtInfo* info = GetUIExtInfoOrNull(FindBlueprint(blueprint));
    return info != nullptr && info->ghostEnable;
}

bool GameGhostWorld::StrategicPointInfo(uint32_t entity, int32_t& captureInfo) const
{
    const StrategicPointExt* point = GetEntityStrategicPointExt(FindEntity(entity));
    if (point == nullptr)
    {
        return false;
    }
    captureInfo = point->GetCaptureState();
    return true;
}

bool GameGhostWorld::IsCamouflaged(uint32_t entity) const
{
    const Entity* found = FindEntity(entity);
    const CamouflageExt* camouflage = found != nullptr ? CamouflageExt::Of(*found) : nullptr;
    if (camouflage == nullptr)
    {
        return false;
    }
    const int32_t state = camouflage->GetCamouflageState();
    // States 0 and 1 count as not camouflaged; in any other state ShouldRemove makes no new ghost,
    // which would give the hidden entity's place away.
    return state != 0 && state != 1;
}

bool GameGhostWorld::IsVisibleToLocalPlayer(uint32_t entity) const
{
    const Entity* found = FindEntity(entity);
    if (m_localPlayer == nullptr || found == nullptr)
    {
        return false;
    }
    // Held until the return, so the fog query runs within its scope.
    const ScopedControlLogDisabler quiet;
    return m_localPlayer->GetFOW().IsVisible(found, false);
}

GhostTransform GameGhostWorld::EntityTransform(uint32_t entity) const
{
    GhostTransform result;
    const Entity* found = FindEntity(entity);
    if (found == nullptr)
    {
        return result;
    }
    return GhostTransformFromMatrix(found->GetTransform());
}

bool GameGhostWorld::IsFootprintVisibleToLocalPlayer(uint32_t blueprint,
                                                     const GhostTransform& transform) const
{
    if (m_localPlayer == nullptr)
    {
        return false;
    }
    const ScopedControlLogDisabler quiet;
    // The third row is the forward direction.
    return m_localPlayer->GetFOW().IsFootprintVisible(FindBlueprint(blueprint), transform.position,
                                                      transform.rows[2]);
}

// Rows 0 to 2 carry the axes and row 3 the position; GhostTransformFromMatrix reads the same
// layout back.
Math::Matrix43f GhostTransformToMatrix(const GhostTransform& transform)
{
    Math::Matrix43f matrix;
    for (int i = 0; i < 3; ++i)
    {
        matrix.SetRow(i, transform.rows[static_cast<size_t>(i)]);
    }
    matrix.SetRow(3, transform.position);
    return matrix;
}

GhostTransform GhostTransformFromMatrix(const Math::Matrix43f& transform)
{
    GhostTransform result;
    for (int i = 0; i < 3; ++i)
    {
        result.rows[static_cast<size_t>(i)] = transform.Row(i);
    }
    result.position = transform.Row(3);
    return result;
}

GameGhostVisuals::GameGhostVisuals(const World& world) : m_world(world) {}

// Gives 0 when the entity is gone or its blueprint names no animator, and ShouldRemove then drops
// the ghost.
uint64_t GameGhostVisuals::CreateEntityGhostVisual(uint32_t entity, const GhostTransform& transform)
{
    const Entity* found = entity != Entity::InvalidID ? m_world.GetEntityFromID(entity) : nullptr;
    std::string art;
    if (found == nullptr || !ModActor::GetAnimatorName(found->GetBlueprint(), art))
    {
        return 0;
    }
    return CreatePlannedVisual(art, transform);
}

uint64_t GameGhostVisuals::CreatePlannedVisual(const std::string& art,
                                               const GhostTransform& transform)
{
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    const uint32_t visual = dispatch.TakePresentationID();
    dispatch.VisualCreate(visual, art, GhostTransformToMatrix(transform), false, {});
    return visual;
}

void GameGhostVisuals::ReleaseGhostVisual(uint64_t visual)
{
    // The handles made here are 32-bit presentation ids. A larger value is ignored, because the
    // cast would turn 0x100000005 into 5 and destroy another visual.
    if (visual != 0 && visual <= UINT32_MAX)
    {
        AnimatorDispatch::Instance().VisualDestroy(static_cast<uint32_t>(visual));
    }
}

bool AddScriptedPlannedStructure(ModGhostManager& ghosts, uint32_t owner, uint32_t blueprint,
                                 const std::string& art, const Math::Matrix43f& transform)
{
    // Tested before the visual is made, so a refused call creates nothing.
    if (owner == kGhostNoPlayer || owner != ghosts.GetLocalPlayer() || art.empty())
    {
        return false;
    }
    const GhostTransform at = GhostTransformFromMatrix(transform);
    const uint64_t visual = GameGhostVisuals::CreatePlannedVisual(art, at);
    const size_t before = ghosts.GetGhosts().size();
    ghosts.AddPlannedStructure(owner, blueprint, visual, at);
    // AddPlannedStructure returns nothing, so an unchanged count is the sign that it refused. The
    // visual then still belongs to this function and is destroyed here; after success the ghost's
    // removal releases it.
    if (ghosts.GetGhosts().size() == before)
    {
        AnimatorDispatch::Instance().VisualDestroy(static_cast<uint32_t>(visual));
        return false;
    }
    return true;
}

// Registers itself with the mirror and leaves it in the destructor, so both the mirror and the
// ghost manager have to outlive the feed.
GhostMirrorFeed::GhostMirrorFeed(ModGhostManager& ghosts, UIWorld& mirror)
    : m_ghosts(ghosts), m_mirror(mirror)
{
    m_mirror.AttachObserver(this);
}

GhostMirrorFeed::~GhostMirrorFeed()
{
    m_mirror.DetachObserver(this);
}

void GhostMirrorFeed::OnUIEntityAdded(UIEntity* entity)
{
    if (entity != nullptr)
    {
        const UIPlayer* owner = entity->GetOwner();
        // Ids are stored instead of the pointer, so the entity may be gone by the time Flush runs.
        m_pending.push_back(
            {true, owner != nullptr ? owner->GetID() : kGhostNoPlayer, entity->GetID()});
    }
}

void GhostMirrorFeed::OnUIEntityRemoved(UIEntity* entity)
{
    if (entity != nullptr)
    {
        m_pending.push_back({false, kGhostNoPlayer, entity->GetID()});
    }
}

// Passes the reports on in the order they came and returns their number. The order matters when an
// id is removed and added again between two calls: the old ghost is cut loose first and the new
// entity gets its own record.
size_t GhostMirrorFeed::Flush()
{
    // The batch is moved out first, so a report arriving during the loop waits for the next call
    // and does not disturb the walk.
    const std::vector<Report> reports = std::move(m_pending);
    m_pending.clear();
    for (const Report& report : reports)
    {
        if (report.added)
        {
            m_ghosts.OnEntityAdded(report.player, report.entity);
        }
        else
        {
            // Leaving the mirror counts as destruction, not as a mere change of owner, so a ghost
            // with a visual stays until its place is seen.
            m_ghosts.OnEntityDestroyed(report.entity);
        }
    }
    return reports.size();
}
