/*
 * Drives an engineer that adds progress to a building while the building can still be constructed
 * and no exit is requested. Begin stores the building's id and blueprint. OnConstruct lowers the
 * weapons, waits until AreWeaponsDown confirms it, starts the actions and the animation once, and
 * adds construction from then on. m_constructing marks that second phase and tells the exit step
 * what it has to undo. The building is looked up by id on each use, while its blueprint is held
 * separately, so work that needs only the blueprint does not depend on the building still being
 * there.
 */
#include "game/gamemod/simulation/states/stateconstruction.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/states/stateanimatorkeys.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
constexpr char kConstructionBag[] = "construction_ext";
constexpr char kEngineerBag[] = "engineer_ext";

// The command's target entity when it is a build order with single-target data.
Entity* TargetEntity(const WorldCommand& command)
{
    const uint32_t id = command.GetCommandID();
    Target target;
    // An explicit build order and a default action are both taken; whether the target can be built
    // is left to CanBuild.
    if ((id != CMD_BuildStructure && id != CMD_DefaultAction) ||
        !UnpackCommandSingleTarget(command, target) || target.GetKind() != Target::TK_Entity)
    {
        return nullptr;
    }
    return target.GetEntity();
}
}  // namespace

StateConstruction::StateConstruction(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateConstruction")
{
    AddInternalState(
        STATE_CONSTRUCT, 0, IK_Plain, [this](const Event& event) { return OnConstruct(event); },
        "STATE_CONSTRUCT");
}

std::unique_ptr<BaseState> StateConstruction::Create(EntityController& controller)
{
    return std::make_unique<StateConstruction>(controller);
}

Entity* StateConstruction::GetBuilding() const
{
    return m_buildingID != 0 && g_World != nullptr ? g_World->GetEntityFromID(m_buildingID)
                                                   : nullptr;
}

bool StateConstruction::CanBuild(const Entity* target) const
{
    return CanEntityBuild(GetEntity(), target);
}

// Needs no state instance, so the question can be put for any engineer. The null test must stay
// first because the later tests read the target. After it the building has to be alive and
// spawned, under construction, owned by the engineer's side and open to this engineer's blueprint.
bool StateConstruction::CanEntityBuild(const Entity& engineer, const Entity* target)
{
    if (target == nullptr || !target->IsAliveAndSpawned())
    {
        return false;
    }
    const ConstructionExt* construction = GetEntityConstructionExt(*target);
    if (construction == nullptr || !construction->IsConstructionInProgress())
    {
        return false;
    }
    // A building without an owner is turned down first, so the alliance rule is never asked about
    // the invalid player id.
    if (target->GetOwnerID() == Player::InvalidID ||
        !ModMatchRules::Instance().IsOwnedOrAllied(engineer.GetOwnerID(), target->GetOwnerID()))
    {
        return false;
    }
    return ConstructionExt::CanBlueprintBuild(target->GetBlueprint(), engineer.GetBlueprint());
}

bool StateConstruction::AcceptsCommand(const WorldCommand* command) const
{
    // A command of another kind, or one without a target entity, gives a null target, which
    // CanBuild refuses.
    return command != nullptr && CanBuild(TargetEntity(*command));
}

uint32_t StateConstruction::DefaultCommand(const Entity* target,
                                           const Math::Vector3f& /*position*/) const
{
    // Gives 0 when this entity cannot build the target; the position plays no part.
    return target != nullptr && CanBuild(target) ? static_cast<uint32_t>(CMD_BuildStructure) : 0u;
}

int32_t StateConstruction::Begin(const WorldCommand* command)
{
    // Without a target entity both members keep the values they had.
    if (const Entity* target = command != nullptr ? TargetEntity(*command) : nullptr)
    {
        m_buildingID = target->GetID();
        m_buildingBlueprint = target->GetBlueprint();
    }
    return STATE_CONSTRUCT;
}

// Polled by OnConstruct before work starts. An entity without a CombatExt counts as ready at once.
// One enabled weapon is enough to hold the work back: with two hardpoints, an enabled weapon on
// the second still gives false.
bool StateConstruction::AreWeaponsDown() const
{
    const CombatExt* combat = CombatExt::Of(GetEntity());
    if (combat == nullptr)
    {
        return true;
    }
    // Both lists are tested with this, and an empty slot counts as a weapon that is down.
    const auto enabled = [](const Weapon* weapon)
    { return weapon != nullptr && weapon->IsEnabled(); };
    for (size_t i = 0; i < combat->GetHardpointCount(); ++i)
    {
        const auto& weapons = combat->GetHardpointAt(i)->GetWeapons();
        if (std::any_of(weapons.begin(), weapons.end(),
                        [&](const std::unique_ptr<Weapon>& weapon)
                        { return enabled(weapon.get()); }))
        {
            return false;
        }
    }
    // Weapons mounted without hardpoints count too.
    const std::vector<Weapon*>& mounted = combat->GetActiveWeapons();
    return std::none_of(mounted.begin(), mounted.end(), enabled);
}

void StateConstruction::SetWeaponsDown(bool down) const
{
    if (CombatExt* combat = CombatExt::Of(GetEntity()))
    {
        // The extension asks for active weapons, the opposite sense of this parameter, hence the
        // negation. The call only gives the order; AreWeaponsDown tells when it has taken effect.
        combat->SetAllWeaponsActive(!down);
    }
}

void StateConstruction::RaiseDecisionDelay() const
{
    auto* posture = ExtensionCast<PostureExt*>(GetEntityController().QI(EXTID_Posture));
    // The time comes from the building's blueprint, while the posture is the engineer's. A missing
    // value reads as 0 and leaves the posture alone. The cast drops fractions, so 7.9 becomes 7
    // ticks.
    const float ticks = BlueprintAccess::Instance().GetValue(m_buildingBlueprint, kConstructionBag,
                                                             "construction_transition_time", 0.0f);
    if (posture != nullptr && ticks > 0.0f)
    {
        posture->RaiseDecisionDelay(static_cast<uint32_t>(ticks));
    }
}

void StateConstruction::SetConstructionAnimation(bool active) const
{
    // The building's blueprint names the animator state, but the state is set on the engineer.
    // Without the info or a valid name nothing is animated, and the construction itself goes on.
    const ConstructionExtInfo* info =
        m_buildingBlueprint != nullptr ? QueryConstructionExtInfo(*m_buildingBlueprint) : nullptr;
    if (info == nullptr || !info->constructionStateName.IsValid())
    {
        return;
    }
    const StateAnimatorKeys& keys = StateAnimatorKeys::Get();
    AnimatorDispatch::Instance().SetState(GetEntity().GetID(), info->constructionStateName,
                                          active ? keys.active : keys.inactive, 0.0f);
}

int32_t StateConstruction::OnConstruct(const Event& event)
{
    // Asked of the stored blueprint and not of the building, so the exit case gets an answer even
    // when the building is gone.
    const bool hasBag = BlueprintAccess::Instance().HasBag(m_buildingBlueprint, kConstructionBag);
    switch (event.type)
    {
        case SEV_Enter:
            SetWeaponsDown(true);
            // Makes the updates go through the wait for the weapons and the one-time start again.
            m_constructing = false;
            return NO_TRANSITION;
        case SEV_Exit:
        {
            // Undoes only what was begun: an engineer that leaves while its weapons are still
            // coming down never set the animation.
            if (hasBag && m_constructing)
            {
                RaiseDecisionDelay();
                SetConstructionAnimation(false);
            }
            Entity* building = GetBuilding();
            // Leaving may be caused by the loss of the building, so both pointers can be null
            // here.
            ConstructionExt* construction =
                building != nullptr ? GetEntityConstructionExt(*building) : nullptr;
            if (construction != nullptr && construction->HasConstructionLeft())
            {
                // With a build time of 200 and 50 left, progress is 1 - 50 / 200 = 0.75 and the
                // engineer is removed from the builders. A build time of 0 would divide by zero,
                // so it counts as complete.
                const int32_t total = construction->GetBuildTime();
                // Exactly complete keeps the engineer among the builders.
                const float progress = total > 0 ? 1.0f - construction->GetConstructionLeft() /
                                                              static_cast<float>(total)
                                                 : 1.0f;
                if (progress != 1.0f)
                {
                    construction->RemoveBuilder(GetEntity());
                }
            }
            // From here on the clean-up runs in both phases, since the weapons were lowered on
            // entering whether or not work began.
            m_actions.Clear();
            SetWeaponsDown(false);
            m_constructing = false;
            return NO_TRANSITION;
        }
        case SEV_ExitRequested:
            return END_STATE;
        case SEV_Update:
            break;
        default:
            return NO_TRANSITION;
    }
    if (IsExitRequested() || !CanStillConstruct())
    {
        return END_STATE;
    }
    // Runs once per stay, because the flag blocks it afterwards; a weapon enabled later does not
    // stop the work. The same update then carries on below and already adds construction.
    if (AreWeaponsDown() && !m_constructing)
    {
        m_constructing = true;
        StartConstructionActions();
        if (hasBag)
        {
            SetConstructionAnimation(true);
        }
    }
    if (!m_constructing)
    {
        return NO_TRANSITION;  // its weapons are still coming down
    }
    m_actions.Update();
    if (hasBag)
    {
        // Repeated on each working update and once more on leaving, so the last request dates from
        // the end of the work.
        RaiseDecisionDelay();
    }
    // The building and its extension have to exist here, as neither is tested again; the check at
    // the top of the update must stay ahead of this.
    ConstructionExt* construction = GetEntityConstructionExt(*GetBuilding());
    // A number used as a switch: any value but 0 turns it on. The building then takes over on the
    // first working update, and the engineer leaves without adding construction itself.
    if (BlueprintAccess::Instance().GetValue(m_buildingBlueprint, kConstructionBag,
                                             "switch_to_self_construction_after_construction_start",
                                             0.0f) != 0.0f)
    {
        construction->SwitchToSelfConstruction();
        return END_STATE;
    }
    // Read from the engineer's blueprint, not the building's; without a value the multiplier is 1.
    const float rate = BlueprintAccess::Instance().GetValue(
        GetEntity().GetBlueprint(), kEngineerBag, "construction_rate_multiplier", 1.0f);
    construction->AddConstruction(&GetEntity(), rate);
    return NO_TRANSITION;
}

void StateConstruction::StartConstructionActions()
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const EngineerExtInfo* info = blueprint != nullptr ? QueryEngineerExtInfo(*blueprint) : nullptr;
    // An engineer without this info still builds, only without the accompanying actions.
    if (info == nullptr)
    {
        return;
    }
    Target self;
    // The engineer is both the owner and the target of the actions; the building is not passed to
    // them.
    self.SetEntity(GetEntity());
    m_actions.AddActionList(info->inConstructionActions, ConstOwnerPointer(&GetEntity()), self,
                            DefaultActionExecuteContext(), 3);
}

std::vector<uint8_t> StateConstruction::SaveMembers() const
{
    if (!IsActive())
    {
        return {};
    }
    // RestoreMembers must read these three values in the same order. The blueprint pointer is not
    // saved, since it can be found again from the building's id.
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        { stream.Transfer(m_buildingID, m_speedMultiplier, m_constructing); });
}

bool StateConstruction::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    // Defaults for the read; the members are assigned only in the last callback.
    uint32_t building = 0;
    float speed = 1.0f;
    bool constructing = false;
    return savedmembers::ReadRecord(
        bytes, "entity construction state",
        [&](WorldCommandReadStream& stream) { stream.Transfer(building, speed, constructing); },
        [&]
        {
            m_buildingID = building;
            // NaN or infinity from a record is replaced by 1, so the sync values get a finite
            // number.
            m_speedMultiplier = std::isfinite(speed) ? speed : 1.0f;
            m_constructing = constructing;
            // The id must be assigned first because GetBuilding looks it up. The building has to
            // be in the world by now, otherwise the blueprint becomes null.
            const Entity* target = GetBuilding();
            m_buildingBlueprint = target != nullptr ? target->GetBlueprint() : nullptr;
        });
}

void StateConstruction::GetStateSyncValues(CRCBlock& block) const
{
    static const Dictionary::Key s_building = keyedCRCEntry::s_dictionary.GetKey("Building ID");
    static const Dictionary::Key s_blueprint = keyedCRCEntry::s_dictionary.GetKey("Building BP ID");
    static const Dictionary::Key s_speed = keyedCRCEntry::s_dictionary.GetKey("Speed Mult");
    static const Dictionary::Key s_constructing =
        keyedCRCEntry::s_dictionary.GetKey("Constructing");
    // The actions write their entries ahead of the state's own values; a checksum depends on
    // order, so the sequence has to be the same on every machine.
    m_actions.AddSyncCRCEntries(block);
    // Once the building is gone its id is written as 0, while the blueprint id below still comes
    // from the stored pointer.
    AddCRCValue(block, s_building, GetBuilding() != nullptr ? m_buildingID : 0u);
    AddCRCValue(block, s_blueprint,
                m_buildingBlueprint != nullptr ? m_buildingBlueprint->GetID() : 0u);
    AddCRCValues(block, CRCField{s_speed, m_speedMultiplier},
                 CRCField{s_constructing, m_constructing});
}
