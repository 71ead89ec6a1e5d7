/*
 * Keeps a list of hint points and carries their markers through a request-then-act cycle. Adding a
 * hint point or changing its visibility only stores a state; Update later takes that state and
 * calls Show or Hide, which find the unit or place and record or start the marker. Removal goes
 * through a second list, so that a marker is stopped with the world at hand before its hint point
 * is destroyed. When a followed entity stops being markable, its notice requests a refresh, which
 * searches the target again. Update also counts down the timed blueprint and anonymous hints.
 */
#include "game/gamemodui/hintpointmanager.h"

#include <algorithm>
#include <mutex>
#include <span>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"
#include "engine/velloc/luabinding.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gamemod/mod/egroupmanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/gamemod/mod/sgroupmanager.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemodui/bindings/bindingbuildtech.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/modui.h"

namespace
{
// An entity a marker may go on: spawned and alive.
constexpr uint32_t kMarkableFlags = Entity::EF_Spawned | Entity::EF_Alive;

// Marker handles: never 0, unique in the process.
std::atomic<uint32_t> g_nextMarkerHandle{1};

uint32_t TakeMarkerHandle()
{
    // The counter wraps to 0 after 4294967295; since 0 means that no marker plays, that value is
    // dropped and the second fetch_add gives 1.
    uint32_t handle = g_nextMarkerHandle.fetch_add(1);
    return handle != 0 ? handle : g_nextMarkerHandle.fetch_add(1);
}

// The build-tech binding of the running in-game interface, or null.
BindingBuildTech* FindBuildTechBinding()
{
    ModUI* ui = ModUI::Instance();
    BindingHost* host = ui != nullptr ? ui->GetBindingHost() : nullptr;
    return host != nullptr
               ? dynamic_cast<BindingBuildTech*>(host->GetFieldBinding(BindingHostField::BuildTech))
               : nullptr;
}

// The returned member ids are entity ids for an EGroup and squad ids for an SGroup. Every type
// other than EGroup is looked up as an SGroup, so call this for those two only.
const GMGroupBase* FindScriptGroup(const ModWorld& world, HintPointType type, uint32_t id)
{
    Vesk* vesk = world.GetVesk();
    if (vesk == nullptr)
    {
        return nullptr;
    }
    return type == HintPointType::EGroup ? vesk->GetEGroupManager().GetGroupFromID(id)
                                         : vesk->GetSGroupManager().GetGroupFromID(id);
}

// The first squad of the ids with a member that can carry a marker, and that member.
std::pair<const Squad*, Entity*> FindFirstMarkableSquad(const ModWorld& world,
                                                        const std::vector<uint32_t>& squadIds)
{
    for (uint32_t id : squadIds)
    {
        const Squad* squad = id != Squad::InvalidID ? world.GetSquadFromID(id) : nullptr;
        if (squad == nullptr)
        {
            continue;
        }
        // A squad without a markable member is passed over: for ids {4, 7} where only squad 7 has
        // one, the result is squad 7 and that member. Both halves of the result are null together,
        // so callers test only the squad.
        if (Entity* entity = FindFirstSpawnedEntity(world, squad->GetMemberIDs()))
        {
            return {squad, entity};
        }
    }
    return {nullptr, nullptr};
}
}  // namespace

Entity* FindFirstSpawnedEntity(const World& world, const std::vector<uint32_t>& ids)
{
    std::vector<Entity*> members;
    members.reserve(ids.size());
    for (uint32_t id : ids)
    {
        // Unresolved ids stay as null entries, so the list keeps the order and length of `ids`;
        // the loop below must test for null.
        members.push_back(id != Entity::InvalidID ? world.GetEntityFromID(id) : nullptr);
    }
    Entity* leader = FindLeaderEntity(std::span<Entity* const>(members));
    // The leader is only a preference: one that fails the flag test gives way to the first member
    // that passes it.
    if (leader != nullptr && leader->HasEntityFlag(kMarkableFlags))
    {
        return leader;
    }
    for (Entity* member : members)
    {
        if (member != nullptr && member->HasEntityFlag(kMarkableFlags))
        {
            return member;
        }
    }
    return nullptr;
}

// HintPoint

HintPoint::HintPoint(HintPointType type, uint32_t targetId, Velloc::RefBase callback, bool visible,
                     LocString text, int32_t objectiveId, const Math::Vector3f& position,
                     const Math::Vector3f& offset, uint32_t hintId)
    : m_type(type),
      m_targetId(targetId),
      m_callback(std::move(callback)),
      m_visible(visible),
      m_text(std::move(text)),
      m_objectiveId(objectiveId),
      m_position(position),
      m_offset(offset),
      m_hintId(hintId)
{
}

HintPoint::~HintPoint() = default;

// These are the types for which Show sets an observed entity; Hide relies on the same set to clear
// it.
bool HintPoint::MarksEntities(HintPointType type)
{
    return type == HintPointType::EGroup || type == HintPointType::SGroup ||
           type == HintPointType::Entity || type == HintPointType::Squad;
}

void HintPoint::OpenText(TextPlace place, uint32_t targetId, const Math::Vector3f& position)
{
    // The text is fixed at construction, so a hint point without one never opens a text record.
    if (m_text.IsEmpty())
    {
        return;
    }
    m_objectiveText.place = place;
    m_objectiveText.targetId = targetId;
    m_objectiveText.position = position;
    m_objectiveText.text = m_text;
    m_objectiveText.open = true;
}

// Records a marker without starting anything in the match: the handle comes from the local counter
// and the place is taken at this moment. An entity at (10, 0, 5) with offset (0, 2, 0) gives (10,
// 2, 5).
void HintPoint::MarkEntity(ModWorld& /*world*/, const Entity& entity)
{
    m_markerHandle = TakeMarkerHandle();
    m_markedEntityId = entity.GetID();
    m_markerPosition = entity.GetPosition() + m_offset;
}

// Call Hide first when a marker may be playing: a new handle overwrites the old one, and a terrain
// action could then no longer be stopped. A failed search returns before the handle, the text and
// the observed id are touched.
bool HintPoint::Show(ModWorld& world)
{
    // An objective id of 0, or one this world does not know, falls back to the plain hint effects.
    const bool forObjective = m_objectiveId != 0 && world.GetObjectives().Exists(m_objectiveId);
    const bool onGround = m_type == HintPointType::Position;
    m_markerKey = forObjective ? (onGround ? HintPointManager::kObjectiveTerrainMarker
                                           : HintPointManager::kObjectiveMarker)
                               : (onGround ? HintPointManager::kHintTerrainMarker
                                           : HintPointManager::kHintMarker);

    const Entity* marked = nullptr;
    switch (m_type)
    {
        case HintPointType::EGroup:
        case HintPointType::Entity:
        {
            Entity* entity = nullptr;
            if (m_type == HintPointType::EGroup)
            {
                const GMGroupBase* group = FindScriptGroup(world, m_type, m_targetId);
                entity = group != nullptr ? FindFirstSpawnedEntity(world, group->GetMemberIDs())
                                          : nullptr;
            }
            else
            {
                entity =
                    m_targetId != Entity::InvalidID ? world.GetEntityFromID(m_targetId) : nullptr;
            }
            // This matters for the Entity type, whose target comes straight from its id; a group's
            // member has already passed the flag test.
            if (!IsEntityAliveAndSpawned(entity))
            {
                return false;
            }
            MarkEntity(world, *entity);
            OpenText(TextPlace::OnEntity, entity->GetID(), m_markerPosition);
            marked = entity;
            break;
        }
        case HintPointType::SGroup:
        case HintPointType::Squad:
        {
            std::pair<const Squad*, Entity*> found{nullptr, nullptr};
            if (m_type == HintPointType::SGroup)
            {
                const GMGroupBase* group = FindScriptGroup(world, m_type, m_targetId);
                if (group != nullptr)
                {
                    found = FindFirstMarkableSquad(world, group->GetMemberIDs());
                }
            }
            else
            {
                // The single squad goes in as a one-id list, which gives it the same invalid-id
                // check and leader preference as a group.
                found = FindFirstMarkableSquad(world, {m_targetId});
            }
            if (found.first == nullptr)
            {
                return false;
            }
            m_markedSquadId = found.first->GetID();
            MarkEntity(world, *found.second);
            OpenText(TextPlace::OnSquad, m_markedSquadId, m_markerPosition);
            marked = found.second;
            break;
        }
        case HintPointType::Position:
        {
            m_markerPosition = m_position + m_offset;
            // The ground marker is a terrain action, seen through any fog of war; without a
            // running match it is kept as a record only.
            ModGameInterface* game = ModGameInterface::Instance();
            if (game != nullptr)
            {
                Math::Matrix43f transform = Math::Matrix43f::Identity();
                transform.SetRow(3, m_markerPosition);
                m_markerHandle = game->GetTerrainActorQueue().PostStartAction(
                    dca::GetKey(m_markerKey), transform, 0, false, nullptr, 0.0f);
                // Tells Hide that the handle belongs to the terrain queue and not to the local
                // counter.
                m_markerOnTerrain = true;
            }
            else
            {
                m_markerHandle = TakeMarkerHandle();
            }
            OpenText(TextPlace::AtPosition, 0, m_markerPosition);
            break;
        }
    }
    // The followed id is set only after the marker is recorded; from here on the entity's notices
    // can match it. Ground markers follow nothing.
    if (marked != nullptr && m_observedEntityId.load() != marked->GetID())
    {
        m_observedEntityId.store(marked->GetID());
    }
    // Types 3 and 4 match no case above and end here with false.
    return marked != nullptr || m_type == HintPointType::Position;
}

void HintPoint::Hide(ModWorld& /*world*/)
{
    // Following stops first, so a later notice from that entity no longer matches and requests no
    // refresh for a marker being stopped.
    if (MarksEntities(m_type))
    {
        m_observedEntityId.store(0);
    }
    if (m_markerHandle != 0)
    {
        // A handle from the local counter must not reach the queue, where the same number could
        // belong to an unrelated action.
        if (m_markerOnTerrain)
        {
            if (ModGameInterface* game = ModGameInterface::Instance())
            {
                game->GetTerrainActorQueue().PostStopAction(m_markerHandle);
            }
        }
        m_objectiveText.open = false;
    }
    // With the handle cleared, a second Hide stops nothing again. That happens when a hidden hint
    // point is later removed and FlushRemoved hides it once more.
    m_markerHandle = 0;
    m_markerOnTerrain = false;
    m_markedEntityId = 0;
    m_markedSquadId = 0;
}

// A group is judged only by having members, a single unit by being alive and spawned. A group
// whose members are all unspawned therefore stays on the list, while a dead single entity is
// removed by Update.
bool HintPoint::IsTargetValid(ModWorld& world) const
{
    switch (m_type)
    {
        case HintPointType::EGroup:
        case HintPointType::SGroup:
        {
            const GMGroupBase* group = FindScriptGroup(world, m_type, m_targetId);
            return group != nullptr && !group->GetMemberIDs().empty();
        }
        case HintPointType::Entity:
            return m_targetId != Entity::InvalidID &&
                   IsEntityAliveAndSpawned(world.GetEntityFromID(m_targetId));
        case HintPointType::Squad:
            return m_targetId != Squad::InvalidID &&
                   IsAnySquadMemberAliveAndSpawned(world.GetSquadFromID(m_targetId));
        case HintPointType::Position:
            break;
    }
    // Types 3 and 4 also arrive here, so they stay listed until they are removed or the manager is
    // reset.
    return true;
}

void HintPoint::EntityDestroy(Entity& entity)
{
    uint32_t observed = entity.GetID();
    // Compare and clear are one atomic step, so a notice about an entity no longer followed cannot
    // erase a newer id stored by Show.
    m_observedEntityId.compare_exchange_strong(observed, 0);
}

void HintPoint::EntityFlagChange(Entity& entity, uint32_t /*changedFlags*/)
{
    uint32_t observed = entity.GetID();
    // Only the notice that clears the id requests a refresh. With entity 40 followed, its first
    // failing notice sets the id to 0 and stores kRefresh; a repeat finds 0 and returns.
    if (entity.HasEntityFlag(kMarkableFlags) ||
        !m_observedEntityId.compare_exchange_strong(observed, 0))
    {
        return;
    }
    SetState(kRefresh);
}

// HintPointManager

HintPointManager& HintPointManager::Instance()
{
    // A function-local static is initialised once even when two threads make the first call
    // together.
    static HintPointManager manager;
    return manager;
}

uint32_t HintPointManager::AddHintPoint(HintPointType type, uint32_t targetId,
                                        const Velloc::RefBase& callback, bool visible,
                                        const LocString& text, int32_t objectiveId,
                                        const std::optional<Math::Vector3f>& position,
                                        const Math::Vector3f& offset)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // Reset does not restart this counter, so an id kept from before a reset does not name a newly
    // added hint point.
    const uint32_t hintId = m_nextHintId++;
    auto hint = std::make_unique<HintPoint>(type, targetId, callback, visible, text, objectiveId,
                                            position.value_or(Math::Vector3f{}), offset, hintId);
    // Only the state is set, because no world is at hand here to show a marker in. With the flag
    // clear, the hint point starts with nothing pending.
    if (m_showFlag)
    {
        hint->SetState(HintPoint::kShow);
    }
    m_active.push_back(std::move(hint));
    return hintId;
}

// Expects the lock held and a valid index. The next element slides into `index`: moving 1 out of
// {A, B, C} leaves C at 1, so a loop must not advance afterwards.
void HintPointManager::MoveToRemoval(size_t index)
{
    m_removed.push_back(std::move(m_active[index]));
    m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(index));
}

void HintPointManager::RemoveHintPoint(uint32_t hintId)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    for (size_t index = 0; index < m_active.size(); ++index)
    {
        if (m_active[index]->GetHintId() == hintId)
        {
            // The marker keeps playing until FlushRemoved hides it.
            MoveToRemoval(index);
            return;
        }
    }
}

void HintPointManager::SetHintPointVisible(uint32_t hintId, bool visible)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // FindHintPoint takes the same lock again, which works only because the mutex is recursive.
    HintPoint* hint = FindHintPoint(hintId);
    if (hint == nullptr || hint->IsVisible() == visible)
    {
        return;
    }
    hint->SetVisible(visible);
    // A marker that already plays gets no kShow, since a second Show would replace its handle.
    if (visible && !hint->IsMarkerPlaying())
    {
        hint->SetState(HintPoint::kShow);
    }
    else if (!visible && hint->IsMarkerPlaying())
    {
        hint->SetState(HintPoint::kHide);
    }
}

void HintPointManager::RemoveAllHintPoints()
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    while (!m_active.empty())
    {
        MoveToRemoval(0);
    }
}

void HintPointManager::SetShowFlag(bool show)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // Read only by AddHintPoint; hint points already listed are unaffected.
    m_showFlag = show;
}

const HintPoint* HintPointManager::FindHintPoint(uint32_t hintId) const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    auto at = std::find_if(m_active.begin(), m_active.end(),
                           [hintId](const std::unique_ptr<HintPoint>& hint)
                           { return hint->GetHintId() == hintId; });
    return at != m_active.end() ? at->get() : nullptr;
}

HintPoint* HintPointManager::FindHintPoint(uint32_t hintId)
{
    // as_const selects the const overload; without it this function would call itself endlessly.
    // Casting const away is allowed because the hint points are stored as non-const.
    return const_cast<HintPoint*>(std::as_const(*this).FindHintPoint(hintId));
}

size_t HintPointManager::GetHintPointCount() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_active.size();
}

// Returns copies, which stay usable after the lock is released. Hint points waiting in the removal
// list are left out even before their marker is hidden.
std::vector<HintPoint::ObjectiveText> HintPointManager::GetOpenObjectiveTexts() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    std::vector<HintPoint::ObjectiveText> texts;
    for (const std::unique_ptr<HintPoint>& hint : m_active)
    {
        if (hint->GetObjectiveText().open)
        {
            texts.push_back(hint->GetObjectiveText());
        }
    }
    return texts;
}

// Callers hold the lock while using the list. The range check must precede the cast: -1 as size_t
// would index far outside the three lists.
HintPointManager::BlueprintHintList* HintPointManager::FindList(int32_t type)
{
    return type >= 0 && type < kBlueprintHintTypes ? &m_blueprintHints[static_cast<size_t>(type)]
                                                   : nullptr;
}

void HintPointManager::SetBlueprintHint(int32_t type, const PropertyBagGroup* blueprint,
                                        float seconds)
{
    {
        // The inner block ends this lock before the build-tech binding is called, so this function
        // does not hold it across interface code. The early return skips the refresh too.
        std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        BlueprintHintList* list = FindList(type);
        if (list == nullptr || blueprint == nullptr)
        {
            return;
        }
        auto at = std::find_if(list->begin(), list->end(),
                               [blueprint](const BlueprintHint& hint)
                               { return hint.blueprint == blueprint; });
        if (at != list->end())
        {
            // A repeated call replaces the time: 5 s followed by 2 s leaves 2 s. A blueprint thus
            // occurs at most once in a list.
            at->seconds = seconds;
        }
        else
        {
            list->push_back({blueprint, seconds});
        }
    }
    if (BindingBuildTech* buildTech = FindBuildTechBinding())
    {
        buildTech->SetNeedsRefresh();
    }
}

bool HintPointManager::HasBlueprintHint(int32_t type, const PropertyBagGroup* blueprint) const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    if (type < 0 || type >= kBlueprintHintTypes || blueprint == nullptr)
    {
        return false;
    }
    const BlueprintHintList& list = m_blueprintHints[static_cast<size_t>(type)];
    return std::any_of(list.begin(), list.end(),
                       [blueprint](const BlueprintHint& hint)
                       { return hint.blueprint == blueprint; });
}

void HintPointManager::RemoveBlueprintHint(int32_t type, const PropertyBagGroup* blueprint)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    BlueprintHintList* list = FindList(type);
    if (list == nullptr)
    {
        return;
    }
    // A null blueprint matches nothing, because SetBlueprintHint never stores one.
    list->erase(std::remove_if(list->begin(), list->end(),
                               [blueprint](const BlueprintHint& hint)
                               { return hint.blueprint == blueprint; }),
                list->end());
}

void HintPointManager::SetAnonymousHintTimer(float seconds)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // Update counts down positive values only; 0, or a negative value other than
    // kAnonymousHintOff, shows the hint without a time limit.
    m_anonymousHintTimer = seconds;
}

float HintPointManager::GetAnonymousHintTimer() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_anonymousHintTimer;
}

void HintPointManager::ScriptDisplayHint(int32_t type, int32_t groupId,
                                         const PropertyBagGroup* blueprint, float seconds)
{
    // The checks precede the change, so a throw leaves the lists as they were. Type 3 with group
    // -1 reports the type message, as the type is tested first. `groupId` is only checked; entries
    // are keyed by the blueprint pointer.
    if (type < 0 || type >= kBlueprintHintTypes)
    {
        throw LuaBinding::Exception("Invalid UIHintPointType.");
    }
    if (groupId == -1 || blueprint == nullptr)
    {
        throw LuaBinding::Exception("Invalid PBG ID.");
    }
    SetBlueprintHint(type, blueprint, seconds);
}

void HintPointManager::ScriptRemoveHint(int32_t type, int32_t groupId,
                                        const PropertyBagGroup* blueprint)
{
    if (type < 0 || type >= kBlueprintHintTypes)
    {
        throw LuaBinding::Exception("Invalid UIHintPointType.");
    }
    if (groupId == -1 || blueprint == nullptr)
    {
        throw LuaBinding::Exception("Invalid PBG ID.");
    }
    // A blueprint without an entry raises no error; only bad arguments throw.
    RemoveBlueprintHint(type, blueprint);
}

void HintPointManager::ScriptDisplayAnonymousHint(int32_t type, float seconds)
{
    if (type != 0)
    {
        throw LuaBinding::Exception("Invalid UIAnonymousHintPointType.");
    }
    SetAnonymousHintTimer(seconds);
}

void HintPointManager::Update(ModWorld& world, const GameInfo* matchDescription)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // While this is false the states are not taken, so requests wait for a later Update; the
    // target checks and timers below still run.
    const bool actOnStates = matchDescription != nullptr && !matchDescription->GetHUDNoticeSwitch();
    for (size_t index = 0; index < m_active.size();)
    {
        HintPoint& hint = *m_active[index];
        if (actOnStates)
        {
            // The state is taken and cleared in one atomic exchange, so a request stored after it
            // remains for the next Update.
            switch (hint.TakeState())
            {
                case HintPoint::kRefresh:
                    hint.Hide(world);
                    hint.Show(world);
                    break;
                case HintPoint::kShow:
                    hint.Show(world);
                    break;
                case HintPoint::kHide:
                    hint.Hide(world);
                    break;
                default:
                    break;
            }
        }
        // Tested after the state was handled. A hint point moved out here is still hidden within
        // this call, by FlushRemoved at the end.
        if (!hint.IsTargetValid(world))
        {
            MoveToRemoval(index);
            continue;
        }
        ++index;
    }

    // Subtracting a step of 1/rate seconds leaves a rounding residue (5 s less fifty steps
    // of 0.1 s is 2.5e-6 s in floats); a remainder within a thousandth of a step counts as
    // run out, so a hint of whole steps ends on its last step rather than one step late.
    const float step = 1.0f / world.GetTickRate();
    const float runOut = step * 1e-3f;
    for (BlueprintHintList& list : m_blueprintHints)
    {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [step, runOut](BlueprintHint& hint)
                                  {
                                      // Entries set without a time limit leave before the
                                      // subtraction. A running entry cannot slip in here, because
                                      // it is erased once it reaches runOut, which is above 0.
                                      if (hint.seconds <= 0.0f)
                                      {
                                          return false;
                                      }
                                      // At 8 ticks per second the step is 0.125 and runOut
                                      // 0.000125: a hint of 0.25 s drops to 0.125, then to 0, and
                                      // goes on the second update.
                                      hint.seconds -= step;
                                      return hint.seconds <= runOut;
                                  }),
                   list.end());
    }
    if (m_anonymousHintTimer > 0.0f)
    {
        m_anonymousHintTimer -= step;
        if (m_anonymousHintTimer <= runOut)
        {
            // The exact constant is needed, because IsAnonymousHintShown compares with it for
            // equality.
            m_anonymousHintTimer = kAnonymousHintOff;
        }
    }
    FlushRemoved(world);
}

void HintPointManager::FlushRemoved(ModWorld& world)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    for (const std::unique_ptr<HintPoint>& hint : m_removed)
    {
        // Destroying a hint point does not stop its marker, so Hide must come before clear();
        // otherwise a terrain action would run on with its handle lost.
        hint->Hide(world);
    }
    m_removed.clear();
}

void HintPointManager::Reset(ModWorld& world)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // This only moves the hint points to the removal list; the FlushRemoved call below stops their
    // markers and must come after it. The show flag keeps its value through a reset.
    RemoveAllHintPoints();
    for (BlueprintHintList& list : m_blueprintHints)
    {
        list.clear();
    }
    m_anonymousHintTimer = kAnonymousHintOff;
    FlushRemoved(world);
}
