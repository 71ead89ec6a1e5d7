/*
 * Takes a squad through a construction plan: it walks to an item, places the item's structure when
 * none stands there yet, builds it and goes on to the next item or plan. Begin turns an order into
 * a plan handle and an item, and SetUpItem turns the item into m_target, which is a live structure
 * or a position beside the site. The kind of m_target then steers the handlers from moving to
 * placing to building. The handlers look the plan up again by its handle at each step, so changes
 * to the plan are noticed. PickNext chooses further work, and Finish ends the state after stopping
 * and gathering the members.
 */
#include "game/gamemod/simulation/states/squadstateconstruction.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/sightext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/stateconstruction.h"

namespace
{
constexpr char kConstructionBag[] = "construction_ext";
// The search that decides whether a member can still walk to its leader when the state ends.
constexpr float kGatherDistance = 50.0f;
constexpr int32_t kGatherBudget = 100;
// The failure reasons of the construction checks that waiting can mend: resources (2, 8 to 11),
// population (3), the spawned squad's availability (4), production availability 2 (6), energy
// (12) and 14.
constexpr int32_t kStartableReasons[] = {2, 3, 4, 6, 8, 9, 10, 11, 12, 14};

// The fallback is what callers work with when the tuning data has no such field, so each caller
// names a usable value itself.
float BuildingTuning(const char* field, float fallback)
{
    return BlueprintAccess::Instance().GetTuningValue("building_info", field, fallback);
}

float BreakFormationDistance()
{
    return BuildingTuning("break_formation_distance", 8.0f);
}

// An entity without an owner is refused before the match rules are asked, so InvalidID is not
// compared as if it were a player.
bool IsOwnedOrAllied(uint32_t playerID, const Entity& entity)
{
    return entity.GetOwnerID() != Player::InvalidID &&
           ModMatchRules::Instance().IsOwnedOrAllied(playerID, entity.GetOwnerID());
}

// Id 0 stands for "no entity" in plan items. The answer is null for it, and also without a world,
// so callers test the result before use.
Entity* EntityFromID(uint32_t id)
{
    return id != 0 && g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}
}  // namespace

SquadStateConstruction::SquadStateConstruction(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateConstruction"),
      m_moveTo(controller.GetSquad()),
      m_processor(true, false, controller)
{
    // The processor gets the addresses of links that are members of this object. ConfigureLinks
    // later changes those same links in place, so they are added just once, here.
    m_processor.AddState(&m_moveTo);
    m_processor.AddState(&m_faceTo);
    m_processor.AddState(&m_construction);
    // The move is the one nested state. OnMove fetches it through QIState(SSID_Move) and gives up
    // when it is not there.
    AddInternalState(
        STATE_MOVE, SSID_Move, IK_Nested, [this](const Event& event) { return OnMove(event); },
        "STATE_MOVE");
    AddInternalState(
        STATE_PLACE_STRUCTURE, 0, IK_Plain,
        [this](const Event& event) { return OnPlaceStructure(event); }, "STATE_PLACE_STRUCTURE");
    AddInternalState(
        STATE_CONSTRUCT, 0, IK_Plain, [this](const Event& event) { return OnConstruct(event); },
        "STATE_CONSTRUCT");
}

std::unique_ptr<BaseState> SquadStateConstruction::Create(SquadController& controller)
{
    return std::make_unique<SquadStateConstruction>(controller);
}

// Questions

bool SquadStateConstruction::CanWorkOnStructure(const Entity* structure) const
{
    // Null is a normal argument here: callers hand over the result of an id lookup or of a target
    // without testing it first.
    if (structure == nullptr || !structure->IsAliveAndSpawned())
    {
        return false;
    }
    // A finished structure fails this test, which is how OnConstruct learns that there is nothing
    // left to do on it and turns to PickNext.
    const ConstructionExt* construction = GetEntityConstructionExt(*structure);
    if (construction == nullptr || !construction->IsConstructionInProgress() ||
        !IsOwnedOrAllied(GetSquad().GetOwnerID(), *structure))
    {
        return false;
    }
    // One member able to build is enough; the others do not have to be builders.
    const std::vector<Entity*> members = GetSquadMembers(&GetSquad(), false);
    return std::any_of(members.begin(), members.end(),
                       [structure](const Entity* member)
                       { return StateConstruction::CanEntityBuild(*member, structure); });
}

bool SquadStateConstruction::CanStartPlan(const ConstructionPlanView& plan) const
{
    if (plan.blueprint == nullptr)
    {
        return false;
    }
    // A failed check still passes when each of its reasons is one that waiting can mend: reasons 2
    // and 12 together are accepted, 2 and 5 together are not.
    std::vector<int32_t> reasons;
    if (ModMatchRules::Instance().CheckSquadConstruction(GetSquad(), *plan.blueprint, reasons))
    {
        return true;
    }
    // all_of is true for an empty list, so a check that failed without giving a reason has to be
    // refused separately.
    return !reasons.empty() &&
           std::all_of(reasons.begin(), reasons.end(),
                       [](int32_t reason)
                       {
                           return std::find(std::begin(kStartableReasons),
                                            std::end(kStartableReasons),
                                            reason) != std::end(kStartableReasons);
                       });
}

int32_t SquadStateConstruction::SelectItem(const ConstructionPlanView& plan, bool inOrder) const
{
    // Both helpers map a walking step to a place in the plan, from the front or from the back.
    // With three items and inOrder false, step 0 is item 2 and step 2 is item 0. The method
    // answers the real index, or -1 when no item suits.
    const int32_t count = static_cast<int32_t>(plan.items.size());
    const auto at = [&](int32_t i) -> const ConstructionPlanView::Item&
    { return plan.items[static_cast<size_t>(inOrder ? i : count - 1 - i)]; };
    const auto index = [&](int32_t i) { return inOrder ? i : count - 1 - i; };
    // The squad the plan records, when it is another one working on an item of this plan.
    const Squad* recorded =
        plan.builderSquadID != 0 && plan.builderSquadID != GetSquad().GetID() && g_World != nullptr
            ? g_World->GetSquadFromID(plan.builderSquadID)
            : nullptr;
    const SquadController* recordedController =
        recorded != nullptr ? recorded->GetController() : nullptr;
    // The recorded squad counts only while its construction state is active; otherwise `other` is
    // null and no item is treated as shared.
    const auto* other = recordedController != nullptr
                            ? dynamic_cast<const SquadStateConstruction*>(
                                  recordedController->IsStateActive(SSID_Construction))
                            : nullptr;
    const float maxEngineers = BlueprintAccess::Instance().GetValue(
        plan.blueprint, kConstructionBag, "max_engineers", 6.0f);
    const float members = static_cast<float>(GetSquad().GetMemberIDs().size());
    for (int32_t i = 0; i < count; ++i)
    {
        // Sharing is tested per item: the other squad must be on this very plan and on this very
        // item, so its members weigh on one item and leave the rest free.
        const bool shared = other != nullptr && other->m_planID == plan.constructionHandle &&
                            other->m_itemID == at(i).structureHandle;
        const float b = shared ? static_cast<float>(recorded->GetMemberIDs().size()) : 0.0f;
        // b is 0 for an item nobody shares, which is then taken however large this squad is. For a
        // shared item the two squads must fit together: with a limit of 6, a squad of 4 joins one
        // of 2, but passes over the item when the other has 3.
        if (b == 0.0f || maxEngineers >= members + b)
        {
            return index(i);
        }
    }
    // Reached when the first pass took no item. The crowding limit is dropped here: the first item
    // that has no entity yet, or whose structure is alive, unfinished and owned or allied, is
    // taken even though the other squad works on it.
    for (int32_t i = 0; i < count; ++i)
    {
        const Entity* structure = EntityFromID(at(i).entityID);
        if (at(i).entityID == 0 || (structure != nullptr && structure->IsAliveAndSpawned() &&
                                    IsEntityUnderConstruction(*structure) &&
                                    IsOwnedOrAllied(GetSquad().GetOwnerID(), *structure)))
        {
            return index(i);
        }
    }
    return -1;
}

bool SquadStateConstruction::GetPlan(ConstructionPlanView& plan) const
{
    // Plans are looked up under the squad's current owner. When this answers false the view must
    // not be read, which is why callers test it before they touch the items.
    return m_planID != kInvalidHandle &&
           ModMatchRules::Instance().GetConstructionPlan(GetSquad().GetOwnerID(), m_planID, plan);
}

const ConstructionPlanView::Item* SquadStateConstruction::FindItem(const ConstructionPlanView& plan,
                                                                   uint32_t structureHandle)
{
    // The answer points into the given view. Once the view is filled again the pointer is stale
    // and the item has to be looked up anew, as OnPlaceStructure does after placing.
    for (const ConstructionPlanView::Item& item : plan.items)
    {
        if (item.structureHandle == structureHandle)
        {
            return &item;
        }
    }
    return nullptr;
}

// Orders

bool SquadStateConstruction::ReadStructure(const WorldCommand& command,
                                           const Entity*& structure) const
{
    const uint32_t id = command.GetCommandID();
    Target target;
    if ((id != SCMD_BuildStructure && id != SCMD_DefaultAction) ||
        command.GetCustomDataKind() != CustomDataKind::SingleTargetData ||
        !UnpackCommandSingleTarget(command, target) ||
        (target.GetKind() != Target::TK_Entity && target.GetKind() != Target::TK_Squad))
    {
        return false;
    }
    // True means only that the order has the right form. The entity may be gone by now, so the
    // structure can still be null and callers test it separately.
    structure = target.GetEntity();
    return true;
}

bool SquadStateConstruction::ReadPlan(const WorldCommand& command, uint32_t& handle) const
{
    // The kind of custom data tells the two forms of SCMD_BuildStructure apart: a single target
    // names a structure, flag data carries a plan handle. An order can therefore match only one of
    // the two readers.
    return command.GetCommandID() == SCMD_BuildStructure &&
           command.GetCustomDataKind() == CustomDataKind::FlagData &&
           GetCommandFlagData(command, handle);
}

bool SquadStateConstruction::AcceptsCommand(const WorldCommand* command) const
{
    if (command == nullptr)
    {
        return false;
    }
    const ModMatchRules& rules = ModMatchRules::Instance();
    const uint32_t owner = GetSquad().GetOwnerID();
    const Entity* structure = nullptr;
    // An order of the structure form is decided here for good; one whose structure is gone is
    // refused and not tried as a plan order.
    if (ReadStructure(*command, structure))
    {
        return structure != nullptr &&
               rules.FindConstructionPlanOfEntity(owner, structure->GetID()) != kInvalidHandle &&
               CanWorkOnStructure(structure);
    }
    uint32_t handle = kInvalidHandle;
    if (!ReadPlan(*command, handle) || handle == kInvalidHandle)
    {
        return false;
    }
    ConstructionPlanView plan;
    // The handle must belong to a plan of the squad's owner, and the order must come from that
    // same player. An order sent by an ally is refused, even with a handle that exists.
    if (command->GetPlayerID() != owner || !rules.GetConstructionPlan(owner, handle, plan))
    {
        dbTracef("MOD -- squad %u: construction plan %u from player %u is none of player %u's",
                 GetSquad().GetID(), handle, command->GetPlayerID(), owner);
        return false;
    }
    if (plan.items.empty())
    {
        return false;
    }
    // Only the first item is examined. If it already has an entity, a member must be able to work
    // on that; if not, the plan must be startable, so an order is not refused merely because
    // resources are short.
    const ConstructionPlanView::Item& first = plan.items.front();
    return first.entityID != 0 ? CanWorkOnStructure(EntityFromID(first.entityID))
                               : CanStartPlan(plan);
}

uint32_t SquadStateConstruction::DefaultCommand(const Entity* target,
                                                const Math::Vector3f& /*position*/) const
{
    // These are the same conditions AcceptsCommand sets for a structure order, so the command
    // offered here is one the state would take. 0 means that this state has nothing to offer.
    return target != nullptr &&
                   ModMatchRules::Instance().FindConstructionPlanOfEntity(
                       GetSquad().GetOwnerID(), target->GetID()) != kInvalidHandle &&
                   CanWorkOnStructure(target)
               ? static_cast<uint32_t>(SCMD_BuildStructure)
               : 0u;
}

int32_t SquadStateConstruction::Begin(const WorldCommand* command)
{
    // The previous work is forgotten before the order is read. An order that matches neither form
    // thus leaves the state without a plan, and NO_TRANSITION is answered.
    m_planID = kInvalidHandle;
    m_itemID = kInvalidHandle;
    m_target.Reset();
    const Entity* structure = nullptr;
    uint32_t handle = kInvalidHandle;
    if (command != nullptr && ReadStructure(*command, structure) && structure != nullptr)
    {
        return AdoptStructure(ModMatchRules::Instance().FindConstructionPlanOfEntity(
                                  GetSquad().GetOwnerID(), structure->GetID()),
                              *structure);
    }
    if (command != nullptr && ReadPlan(*command, handle))
    {
        return AdoptPlan(handle);
    }
    return NO_TRANSITION;
}

// Choosing the work

void SquadStateConstruction::SetUpItem(const ConstructionPlanView& plan,
                                       const ConstructionPlanView::Item& item)
{
    // The handle is kept instead of the item, because the item lives in a view that the caller
    // soon drops.
    m_itemID = item.structureHandle;
    const Entity* structure = EntityFromID(item.entityID);
    if (structure != nullptr && structure->IsAliveAndSpawned())
    {
        m_target.SetEntity(*structure);
    }
    else
    {
        const float standOff = plan.blueprint != nullptr
                                   ? BlueprintAccess::Instance().GetValue(
                                         plan.blueprint, kConstructionBag, "replace_ghost_distance",
                                         kDefaultReplaceGhostDistance)
                                   : kDefaultReplaceGhostDistance;
        const Math::Vector3f from = GetSquadPosition(GetSquad());
        // The squad heads for a point on its own side of the site, short of the centre by the
        // stand-off. With the item at x 10, z 10, the squad at x 10, z 20 and a stand-off of 3,
        // the target is x 10, z 13. Height is left out of the direction, and the item's own height
        // is kept.
        Math::Vector3f toward = from - item.position;
        toward.y = 0.0f;
        const float d = std::sqrt(Math::LengthSq(toward));
        // A squad exactly on the item's position gives a length of 0. The fixed direction avoids
        // dividing by it and still yields a point at the stand-off distance.
        toward = d > 0.0f ? toward * (1.0f / d) : Math::Vector3f{-1.0f, 0.0f, 0.0f};
        m_target.SetPosition(item.position + toward * standOff);
    }
    ConfigureLinks();
}

void SquadStateConstruction::ConfigureLinks()
{
    // The links get their target here, so this has to run after m_target changes, as SetUpItem and
    // RestoreMembers see to. Moving and building share one radius, and the construction link has
    // no structure as long as the target is a mere position.
    const float r = BuildingTuning("no_build_distance", 0.0f);
    m_moveTo.SetRadii(r);
    m_moveTo.SetTarget(m_target);
    m_moveTo.SetReissue(false);
    m_faceTo.SetTarget(m_target);
    m_construction.SetStructure(m_target.GetKind() == Target::TK_Entity ? m_target.GetEntity()
                                                                        : nullptr);
    m_construction.SetBuildRadius(r);
}

void SquadStateConstruction::ChooseDirection(const ConstructionPlanView& plan,
                                             const Math::Vector3f& from)
{
    // The plan is worked from whichever end is nearer to `from`. Squared distances are enough for
    // the comparison: 100 to the first item and 25 to the last means starting at the back. On a
    // tie the plan's own order stays.
    m_inOrder = true;
    if (plan.items.size() < 2)
    {
        return;
    }
    const auto where = [](const ConstructionPlanView::Item& item)
    {
        // A placed structure is measured where it stands, an item without one at its planned
        // position.
        const Entity* structure = EntityFromID(item.entityID);
        return structure != nullptr ? structure->GetPosition() : item.position;
    };
    const float first = Math::LengthSq(where(plan.items.front()) - from);
    const float last = Math::LengthSq(where(plan.items.back()) - from);
    m_inOrder = !(first > last);
}

int32_t SquadStateConstruction::AdoptPlan(uint32_t handle)
{
    // Answers STATE_MOVE when there is work to walk to, and otherwise the END_STATE of Finish.
    // PickNext relies on that difference to tell whether the plan was taken up.
    m_planID = handle;
    m_evacuationWaitTicks = 0;
    m_evacuationRetriesLeft = 0;
    ConstructionPlanView plan;
    if (!GetPlan(plan))
    {
        return Finish();
    }
    // The direction comes first because SelectItem walks the plan by it; PickNext keeps using the
    // same direction for the later items.
    ChooseDirection(plan, GetSquadPosition(GetSquad()));
    const int32_t index = SelectItem(plan, m_inOrder);
    if (index < 0)
    {
        return Finish();
    }
    SetUpItem(plan, plan.items[static_cast<size_t>(index)]);
    return STATE_MOVE;
}

int32_t SquadStateConstruction::AdoptStructure(uint32_t handle, const Entity& structure)
{
    m_planID = handle;
    m_evacuationWaitTicks = 0;
    m_evacuationRetriesLeft = 0;
    ConstructionPlanView plan;
    if (!GetPlan(plan))
    {
        return Finish();
    }
    // The structure named by the order is taken as it is, without the crowding test of SelectItem.
    // It must still be an item of the plan, or the state ends.
    const auto held = std::find_if(plan.items.begin(), plan.items.end(),
                                   [&structure](const ConstructionPlanView::Item& item)
                                   { return item.entityID == structure.GetID(); });
    if (held == plan.items.end())
    {
        return Finish();
    }
    // Measured from the structure and not from the squad, so that after this item PickNext goes on
    // from the plan's end that is nearer to it.
    ChooseDirection(plan, structure.GetPosition());
    SetUpItem(plan, *held);
    return STATE_MOVE;
}

uint32_t SquadStateConstruction::FindNearbyPlan() const
{
    if (g_World == nullptr)
    {
        return kInvalidHandle;
    }
    // The search reaches as far as the best-sighted member sees: sight radii of 20 and 35 give 35.
    // Without any sight extension the radius stays 0.
    float radius = 0.0f;
    for (const Entity* member : GetSquadMembers(&GetSquad(), false))
    {
        if (const SightExt* sight = SightExt::Of(*member))
        {
            radius = std::max(radius, sight->GetSightRadius());
        }
    }
    const Math::Vector3f centre = GetSquadPosition(GetSquad());
    const uint32_t owner = GetSquad().GetOwnerID();
    struct Candidate
    {
        float distanceSqr;
        const Entity* entity;
    };
    std::vector<Candidate> found;
    for (const Entity* entity : g_World->GetEntitiesInIdOrder())
    {
        // Both sides are squared, so no root is needed: a radius of 35 admits squared distances up
        // to 1225. Height does not count.
        const float distanceSqr = DistanceSqr2D(entity->GetPosition(), centre);
        if (distanceSqr <= radius * radius && entity->IsAliveAndSpawned() &&
            IsEntityUnderConstruction(*entity) && IsOwnedOrAllied(owner, *entity))
        {
            found.push_back({distanceSqr, entity});
        }
    }
    // Nearest first; equal distances in id order, as the entities were visited.
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b)
                     { return a.distanceSqr < b.distanceSqr; });
    if (found.empty())
    {
        return kInvalidHandle;
    }
    // Only the nearest structure is considered. If it belongs to no plan of the owner, or its plan
    // cannot be started, the answer is kInvalidHandle and farther structures are not tried.
    const uint32_t handle = ModMatchRules::Instance().FindConstructionPlanOfEntity(
        owner, found.front().entity->GetID());
    ConstructionPlanView plan;
    return handle != kInvalidHandle &&
                   ModMatchRules::Instance().GetConstructionPlan(owner, handle, plan) &&
                   CanStartPlan(plan)
               ? handle
               : kInvalidHandle;
}

int32_t SquadStateConstruction::PickNext()
{
    // Work is sought in a fixed order: first the rest of the current plan, then the player's
    // queued orders, then a plan nearby.
    ConstructionPlanView plan;
    if (GetPlan(plan))
    {
        const int32_t index = SelectItem(plan, m_inOrder);
        if (index >= 0)
        {
            SetUpItem(plan, plan.items[static_cast<size_t>(index)]);
            return STATE_MOVE;
        }
    }
    // Queued orders go before work the squad finds for itself. Without this test a squad could
    // wander off to a nearby site while its next order waits.
    if (GetSquadController().GetCommandQueue().GetQueuedCount() != 0)
    {
        return Finish();
    }
    const uint32_t nearby = FindNearbyPlan();
    if (nearby != kInvalidHandle && AdoptPlan(nearby) == STATE_MOVE)
    {
        return STATE_MOVE;
    }
    return Finish();
}

int32_t SquadStateConstruction::Finish()
{
    // Handlers return the result of this method, but it also acts on the members. It runs as well
    // when AdoptPlan or AdoptStructure finds nothing to do, so the gathering below can happen
    // before anything was built.
    const int32_t current = GetCurrentState();
    // A stop is sent only from the states in which members may still be walking or building;
    // STATE_PLACE_STRUCTURE gives them no work of its own to stop.
    if ((current == STATE_CONSTRUCT || current == STATE_MOVE) && !GetSquad().GetMemberIDs().empty())
    {
        OrderEntityGroupStop(GetSquad().GetMemberIDs());
    }
    // Members with no way to their leader (walled in by the new structure) join it.
    if (const Entity* leader = FindLeaderEntityInGroup(GetSquad()))
    {
        const Math::Vector3f at = leader->GetPosition();
        for (Entity* member : GetSquadMembers(&GetSquad(), true))
        {
            // The leader is the meeting point and is skipped. The path search is bounded by
            // kGatherDistance and kGatherBudget, so a member it cannot connect within those limits
            // is moved as well.
            if (member != leader && !ModMatchRules::Instance().IsPathReachable(
                                        *member, at, kGatherDistance, kGatherBudget))
            {
                GroundDynamicsUtils::TeleportEntityTo({at.x, at.z}, *member);
            }
        }
    }
    return END_STATE;
}

// The site

SquadStateConstruction::SiteResult SquadStateConstruction::ClearStructureSite(
    const ConstructionPlanView& plan, const ConstructionPlanView::Item& item) const
{
    // g_World is used below without a test; OnPlaceStructure has made sure of it before calling. A
    // blueprint without box data counts as 1 in each half extent.
    const EntityExtInfo* box =
        plan.blueprint != nullptr ? Query<EntityExtInfo>(*plan.blueprint) : nullptr;
    const float halfX = box != nullptr ? box->simBoxX : 1.0f;
    const float halfZ = box != nullptr ? box->simBoxZ : 1.0f;
    // Half the box's diagonal plus a margin, so that a push in any direction ends beyond the
    // corners. Half extents of 3 and 4 give 5 plus kEvacuationMargin.
    const float clearRadius = std::sqrt(halfX * halfX + halfZ * halfZ) + kEvacuationMargin;
    const uint32_t owner = GetSquad().GetOwnerID();
    std::vector<const Entity*> standing;
    for (const Entity* entity : g_World->GetEntitiesInIdOrder())
    {
        // An entity stands on the site when its position lies within the box along x and z. The
        // edges count as inside, and height is ignored.
        const Math::Vector3f& at = entity->GetPosition();
        if (entity->IsAliveAndSpawned() && std::fabs(at.x - item.position.x) <= halfX &&
            std::fabs(at.z - item.position.z) <= halfZ)
        {
            standing.push_back(entity);
        }
    }
    if (standing.empty())
    {
        return SITE_CLEAR;
    }
    // All entities are checked before the first one is ordered away. A single foreign or
    // unsuitable one blocks the site, and then nobody is sent off for nothing.
    for (const Entity* entity : standing)
    {
        if (!IsOwnedOrAllied(owner, *entity) || !HasMoveCapabilityZero(*entity))
        {
            return SITE_BLOCKED;
        }
    }
    for (const Entity* entity : standing)
    {
        Math::Vector3f away = entity->GetPosition() - item.position;
        away.y = 0.0f;
        const float d = std::sqrt(Math::LengthSq(away));
        // Each entity leaves straight outward from the centre; one exactly on the centre has no
        // direction of its own and goes along +x, which also avoids a division by 0.
        away = d > 0.0f ? away * (1.0f / d) : Math::Vector3f{1.0f, 0.0f, 0.0f};
        Target out;
        out.SetPosition(item.position + away * clearRadius);
        // Ordered one by one, since each entity has its own destination. The order only starts the
        // move, so the caller waits before it looks at the site again.
        OrderEntityGroupMove({entity->GetID()}, out, 0.0f, 0);
    }
    return SITE_PUSHED;
}

// Internal states

int32_t SquadStateConstruction::OnMove(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            auto* move = ExtensionCast<SquadStateMove*>(QIState(SSID_Move));
            if (move == nullptr || !m_target.IsSet())
            {
                return Finish();
            }
            // With the fallback distance of 8, the move gets radii of 13 and 8.
            const float distance = BreakFormationDistance();
            move->StartMoveRadii(m_target, distance + 5.0f, distance, 0);
            return NO_TRANSITION;
        }
        case SEV_News:
        {
            // The plan is checked on each piece of news, before asking whether the move is done:
            // items may be placed, cancelled or destroyed while the squad is still on its way.
            ConstructionPlanView plan;
            if (!GetPlan(plan) || plan.items.empty())
            {
                return PickNext();
            }
            if (m_target.GetKind() == Target::TK_Position)
            {
                const ConstructionPlanView::Item* item = FindItem(plan, m_itemID);
                if (item == nullptr)
                {
                    return PickNext();
                }
                // The structure was placed while the squad was walking to the bare position. The
                // target is switched to the entity, and STATE_MOVE is answered because the running
                // move was started on the old target.
                if (item->entityID != 0)
                {
                    const Entity* structure = EntityFromID(item->entityID);
                    if (structure == nullptr || !structure->IsAliveAndSpawned())
                    {
                        return PickNext();
                    }
                    SetUpItem(plan, *item);
                    return STATE_MOVE;
                }
            }
            else
            {
                const Entity* structure = m_target.GetEntity();
                if (structure == nullptr || !structure->IsAliveAndSpawned())
                {
                    return PickNext();
                }
            }
            if (!event.done)
            {
                return NO_TRANSITION;
            }
            // The same outer radius the move was started with, 13 with the fallback. One member
            // this close is enough to go on to placing; if none got there, or an exit is
            // requested, the state ends.
            const float reach = BreakFormationDistance() + 5.0f;
            const std::vector<Entity*> members = GetSquadMembers(&GetSquad(), false);
            const bool near = std::any_of(
                members.begin(), members.end(),
                [this, reach](const Entity* member)
                { return IsWithinDist(member->GetPosition(), m_target.GetPosition(), reach); });
            return !IsExitRequested() && near ? STATE_PLACE_STRUCTURE : Finish();
        }
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateConstruction::OnPlaceStructure(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            // The wait starts at 0 so that the first update looks at the site at once, and each
            // visit to this state gets its full number of retries.
            m_evacuationWaitTicks = 0;
            m_evacuationRetriesLeft = kEvacuationRetries;
            return NO_TRANSITION;
        case SEV_Update:
        {
            // Tested ahead of everything else, so a squad that has been called away does not place
            // a structure any more.
            if (IsExitRequested())
            {
                return Finish();
            }
            if (m_target.GetKind() == Target::TK_Entity)
            {
                return STATE_CONSTRUCT;
            }
            ConstructionPlanView plan;
            const ConstructionPlanView::Item* item =
                GetPlan(plan) ? FindItem(plan, m_itemID) : nullptr;
            if (item == nullptr || g_World == nullptr)
            {
                return Finish();
            }
            // The item got its entity in the meantime. It is taken over as the target instead of
            // being placed a second time.
            if (item->entityID != 0)
            {
                SetUpItem(plan, *item);
                return m_target.GetKind() == Target::TK_Entity ? STATE_CONSTRUCT : PickNext();
            }
            // The wait is counted in updates. If kEvacuationWaitTicks were 10, a push in one
            // update would be followed by 10 idle updates, and the eleventh would look at the site
            // again.
            if (m_evacuationWaitTicks > 0)
            {
                --m_evacuationWaitTicks;
                return NO_TRANSITION;
            }
            if (m_evacuationRetriesLeft > 0)
            {
                // A retry is spent on each look at the site, whatever the look shows. When none
                // are left, placing is attempted without another look.
                --m_evacuationRetriesLeft;
                m_evacuationWaitTicks = kEvacuationWaitTicks;
                switch (ClearStructureSite(plan, *item))
                {
                    case SITE_BLOCKED:
                        // The item is cancelled before PickNext runs; otherwise SelectItem could
                        // answer the same blocked item again.
                        ModMatchRules::Instance().CancelConstructionItem(GetSquad().GetOwnerID(),
                                                                         m_planID, m_itemID);
                        return PickNext();
                    case SITE_PUSHED:
                        return NO_TRANSITION;
                    // A clear site falls through to the placing below within the same update,
                    // before anything else can step onto it.
                    case SITE_CLEAR:
                        break;
                }
            }
            const uint32_t placed = ModMatchRules::Instance().PlaceConstructionItem(
                GetSquad().GetOwnerID(), m_planID, m_itemID);
            // `item` still points to the data from before the placing, where entityID was 0. The
            // plan is therefore read again and the item looked up again; the tests must stay in
            // this order, as the lookup needs the fresh view.
            if (placed == 0 || !GetPlan(plan) || (item = FindItem(plan, m_itemID)) == nullptr)
            {
                return PickNext();
            }
            SetUpItem(plan, *item);
            // SetUpItem chooses an entity target only if the new structure is alive and spawned.
            // If it is not, the squad turns to other work.
            return m_target.GetKind() == Target::TK_Entity ? STATE_CONSTRUCT : PickNext();
        }
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateConstruction::OnConstruct(const Event& event)
{
    if (event.type != SEV_Update)
    {
        // Events other than updates are passed on to the processor, so that its three links follow
        // the entering and leaving of this state.
        m_processor.FollowStateEvent(event.type);
        return NO_TRANSITION;
    }
    ConstructionPlanView plan;
    const Entity* structure =
        m_target.GetKind() == Target::TK_Entity ? m_target.GetEntity() : nullptr;
    // Also the usual way onward: once the structure is no longer in progress, CanWorkOnStructure
    // fails and the next item is picked. It covers a null structure too, so the use of `structure`
    // further down is valid.
    if (!GetPlan(plan) || plan.items.empty() || !CanWorkOnStructure(structure))
    {
        return PickNext();
    }
    if (IsExitRequested())
    {
        return Finish();
    }
    if (!m_processor.Update())
    {
        return NO_TRANSITION;
    }
    // The links are done. If the structure is still unfinished, the squad cannot go on with it and
    // the state ends; if it is finished, the next item follows.
    return IsEntityUnderConstruction(*structure) ? Finish() : PickNext();
}

// Saved games

std::vector<uint8_t> SquadStateConstruction::SaveMembers() const
{
    // An inactive state saves an empty record, which RestoreMembers accepts as nothing to restore.
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            // The fields, the three links and the processor are written in the order in which
            // RestoreMembers reads them; a change here needs the same change there.
            stream.Transfer(m_planID, m_itemID, m_target, m_inOrder, m_evacuationWaitTicks,
                            m_evacuationRetriesLeft);
            m_moveTo.SaveTo(stream);
            m_faceTo.SaveTo(stream);
            m_construction.SaveTo(stream);
            m_processor.SaveWithFixed(stream);
        });
}

bool SquadStateConstruction::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    // The plain fields are read into locals and taken over only after the checks below, so a
    // refused record leaves the stored plan, item, target and counters as they were.
    uint32_t plan = kInvalidHandle;
    uint32_t item = kInvalidHandle;
    Target target;
    bool inOrder = true;
    uint32_t wait = 0;
    uint32_t retries = 0;
    const bool read = savedmembers::ReadRecord(
        bytes, "squad construction state",
        [&](WorldCommandReadStream& stream)
        {
            stream.Transfer(plan, item, target, inOrder, wait, retries);
            m_moveTo.LoadFrom(stream);
            m_faceTo.LoadFrom(stream);
            m_construction.LoadFrom(stream);
            m_processor.LoadWithFixed(stream);
        },
        [] {});
    // The counters may not exceed the values OnPlaceStructure starts them with. They are unsigned,
    // so an upper bound is enough.
    if (!read || retries > kEvacuationRetries || wait > kEvacuationWaitTicks)
    {
        return false;
    }
    m_planID = plan;
    m_itemID = item;
    m_target = target;
    m_inOrder = inOrder;
    m_evacuationWaitTicks = wait;
    m_evacuationRetriesLeft = retries;
    // Runs last because it hands the restored target to the links and takes the radius from the
    // current tuning data.
    ConfigureLinks();
    return true;
}

// Presentation and checks

void SquadStateConstruction::AppendDebugString(std::string& text) const
{
    // The plan may have ended since the handle was stored, or may have no blueprint; both show as
    // "none".
    ConstructionPlanView plan;
    const bool known = GetPlan(plan) && plan.blueprint != nullptr;
    text += "Construction Plan: ";
    text += known ? plan.blueprint->GetFilename() : std::string("none");
}

void SquadStateConstruction::GetSyncToken(CRCBlock& block) const
{
    // The keys are static so that the dictionary is searched only on the first call.
    static const Dictionary::Key s_plan = keyedCRCEntry::s_dictionary.GetKey("HandleConstruction");
    static const Dictionary::Key s_item = keyedCRCEntry::s_dictionary.GetKey("HandleStructure");
    static const Dictionary::Key s_inOrder = keyedCRCEntry::s_dictionary.GetKey("InOrder");
    static const Dictionary::Key s_retries =
        keyedCRCEntry::s_dictionary.GetKey("m_evacuationRetriesLeft");
    static const Dictionary::Key s_wait =
        keyedCRCEntry::s_dictionary.GetKey("m_evacuationWaitTicks");
    // The section opened here must be closed by the PopCRCSection at the end. The values between
    // them feed a checksum that depends on their order, so reordering them changes the token.
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_processor.GetSyncToken(block);
    AddCRCValues(block, CRCField{s_plan, m_planID}, CRCField{s_item, m_itemID});
    m_target.GetSyncToken(block);
    AddCRCValues(block, CRCField{s_inOrder, m_inOrder},
                 CRCField{s_retries, m_evacuationRetriesLeft},
                 CRCField{s_wait, m_evacuationWaitTicks});
    PopCRCSection(block);
}
