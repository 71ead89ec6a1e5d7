/*
 * Turns blueprint values, keyed multipliers and squad state into what an entity's dynamics move
 * by. The speed setters only record state; the limit reaches the dynamics at the next SE_Execute,
 * when OnEvent passes on GetMaxSpeed. Turn rate and pass types can also be pushed at once, through
 * ApplyTurnRateOverride and SetJumpPassType. Right of way and braking are refreshed on SE_Execute
 * and SE_CreationFinished, even while speed is ignored. Whatever fetches the dynamics checks them
 * for null first, so the recorded state works without them.
 */
#include "game/gamemod/simulation/extensions/movingext.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/formation/formationrecord.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/combatrecord.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace
{
constexpr char kMoving[] = "moving_ext";
}  // namespace

MovingExt::MovingExt(EntityController& controller)
    : EntityExtension(controller, EXTF_ExecuteAtStart)
{
    // An entity without the bag counts as mobile whatever its speed; one with the bag needs a
    // maximum speed above 0. The result is also kept as the default capability.
    const bool hasBag = BlueprintAccess::Instance().HasBag(GetEntity().GetBlueprint(), kMoving);
    m_capability = !hasBag || GetEntityMaxSpeed(GetEntity()) > 0.0f ? CAP_Mobile : CAP_Immobile;
    m_defaultCapability = m_capability;
    // Room for the multipliers the simulation sets (the right of way's and a plan move's),
    // taken with the entity rather than in the fight.
    m_speedMultipliers.reserve(kReservedMultipliers);
}

std::unique_ptr<Extension> MovingExt::Make(EntityController& controller,
                                           const EntityExtensionEntry&)
{
    return std::make_unique<MovingExt>(controller);
}

int32_t MovingExt::GetExtensionID() const
{
    return EXTID_Moving;
}

float MovingExt::GetBlueprintValue(const char* field, float fallback) const
{
    return BlueprintAccess::Instance().GetValue(GetEntity().GetBlueprint(), kMoving, field,
                                                fallback);
}

float MovingExt::GetEntityMaxSpeedOnce() const
{
    return GetEntityMaxSpeed(GetEntity(), m_blueprintSpeedMax.Get(GetEntity().GetBlueprint()));
}

float MovingExt::GetMaxSpeed() const
{
    if (m_ignoreSpeed)
    {
        return 0.0f;
    }
    float speed = GetEntityMaxSpeedOnce();
    // A maximum of 6 with multipliers 0.5 and 0.8 gives 2.4 before the formation's factor. Float
    // products can round differently in another order, so the order of the entries is part of the
    // simulation state; the save and the sync token both keep it.
    for (const auto& [key, multiplier] : m_speedMultipliers)
    {
        speed *= multiplier;
    }
    return speed * GetFormationSpeedFactor(GetEntity());
}

void MovingExt::SetSpeedMultiplier(uint32_t key, float multiplier)
{
    if (m_ignoreSpeed)
    {
        return;
    }
    // A key that is already present keeps its place and gets the new value, so setting it again
    // replaces the multiplier instead of stacking a second one.
    for (auto& entry : m_speedMultipliers)
    {
        if (entry.first == key)
        {
            entry.second = multiplier;
            return;
        }
    }
    m_speedMultipliers.emplace_back(key, multiplier);
}

void MovingExt::RemoveSpeedMultiplier(uint32_t key)
{
    // Removal is held back as well while speed is ignored: the entry stays and counts again once
    // speed is no longer ignored.
    if (m_ignoreSpeed)
    {
        return;
    }
    std::erase_if(m_speedMultipliers, [key](const auto& entry) { return entry.first == key; });
}

void MovingExt::SlowForRightOfWay()
{
    if (IsEntitySquadRetreating(GetEntity()))
    {
        return;
    }
    // A further call restarts the count instead of adding to it: with 3 ticks left it is 8 again,
    // not 11. The fixed key likewise keeps repeated slowdowns from multiplying each other.
    m_rowSlowTicks = kRightOfWaySlowTicks;
    SetSpeedMultiplier(kRightOfWayKey,
                       BlueprintAccess::Instance().GetTuningValue(
                           "pathfinding", "right_of_way_slowdown_multiplier", 1.0f));
}

// Only records the override. The dynamics get it at the next SE_Execute on which speed is not
// ignored, or at once through ApplyTurnRateOverride.
void MovingExt::SetRotationRateOverride(bool enabled, float value)
{
    m_rotationRateOverride = enabled;
    m_rotationRateOverrideValue = value;
}

void MovingExt::ApplyTurnRateOverride()
{
    if (StraightLineDynamics* dynamics = StraightLineDynamics::OfMover(GetController()))
    {
        UpdateRotationRate(*dynamics);
    }
}

bool MovingExt::UsesJumpPassType() const
{
    // Either condition is enough, so ending the forced jump does not take the jump pass type from
    // an entity whose blueprint enables jumping.
    return GetBlueprintValue("jumping_enable", 0.0f) != 0.0f || m_forceJumpPassType;
}

int32_t MovingExt::GetPassType() const
{
    return UsesJumpPassType() ? static_cast<int32_t>(GetBlueprintValue("jump_pass_type", 0.0f))
                              : GetDefaultPassType();
}

void MovingExt::SetJumpPassType(bool force)
{
    // Has to be stored before the dynamics are told, because GetPassType below reads it.
    m_forceJumpPassType = force;
    if (StraightLineDynamics* dynamics = StraightLineDynamics::OfMover(GetController()))
    {
        dynamics->SetPassTypes(GetDefaultPassType(), GetPassType());
    }
}

int32_t MovingExt::GetDefaultPassType() const
{
    return static_cast<int32_t>(GetBlueprintValue("pass_type", 0.0f));
}

void MovingExt::UpdateRotationRate(StraightLineDynamics& dynamics) const
{
    // An override is passed on as it is, without the entity's modifiers; only the blueprint's rate
    // goes through ModifyEntityRotationRate.
    dynamics.SetRotationRate(
        m_rotationRateOverride
            ? m_rotationRateOverrideValue
            : ModifyEntityRotationRate(&GetEntity(),
                                       m_blueprintRotationRate.Get(GetEntity().GetBlueprint())));
}

bool MovingExt::AllowsForcedCombatReverse() const
{
    return GetBlueprintValue("allow_forced_combat_reverse", 1.0f) != 0.0f;
}

bool MovingExt::IsImmovable() const
{
    // CAP_InHold counts as immovable here, just like CAP_Immobile. The speed tested leaves out the
    // keyed multipliers, so a slowdown, even one to 0, does not make an entity immovable.
    if (m_capability != CAP_Mobile || GetEntityMaxSpeedOnce() <= 0.0f)
    {
        return true;
    }
    // For a squad member the squad's answer is final, and the entity's own dynamics and weapons
    // are not asked.
    if (const Squad* squad = GetEntitySquad(GetEntity()))
    {
        return !IsSquadMobile(squad, true) || !CanSquadFireWithoutSetup(squad);
    }
    const EntityDynamics* dynamics = GetController().GetDynamics();
    return dynamics == nullptr || dynamics->GetDynamicsType() == EntityDynamics::DT_Building ||
           !CanEntityFireWithoutSetup(GetEntity());
}

void MovingExt::UpdateRightOfWay(StraightLineDynamics& dynamics) const
{
    const bool retreating = IsEntitySquadRetreating(GetEntity());
    // Stays -1 for an entity that can move and does not retreat, and also for a retreating one
    // when the tuning has no override. Immovability is tested first, so a retreating entity that
    // cannot move still gets kImmovablePriority.
    int32_t priority = -1;
    if (IsImmovable())
    {
        priority = kImmovablePriority;
    }
    else if (retreating)
    {
        priority = FloatToInt32Clamped(BlueprintAccess::Instance().GetTuningValue(
            "pathfinding", "retreating_right_of_way_priority_override", -1.0f));
    }
    dynamics.SetRightOfWayPriority(priority);
    dynamics.SetRetreating(retreating);
}

void MovingExt::UpdateBrakingAnimation(const StraightLineDynamics& dynamics)
{
    const bool braking = dynamics.IsBraking();
    // Only a change is dispatched, so the actor hears of each start or stop once and not on every
    // step. The last state is saved too, so a loaded entity compares against what was sent before
    // the save.
    if (braking == m_wasBraking)
    {
        return;
    }
    // Presentation only: the simulation never reads the variable back.
    AnimatorDispatch::Instance().SetTextVariable(GetEntity().GetID(), "Braking",
                                                 braking ? "True" : "False");
    m_wasBraking = braking;
}

void MovingExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    if (event.code != SimEvent::SE_Execute && event.code != SimEvent::SE_CreationFinished)
    {
        return;
    }
    StraightLineDynamics* dynamics = StraightLineDynamics::OfMover(GetController());
    // The countdown belongs under this test, because RemoveSpeedMultiplier does nothing while
    // speed is ignored: a count that ran out then would leave the slowdown in the list with
    // nothing to end it.
    if (event.code == SimEvent::SE_Execute && !m_ignoreSpeed)
    {
        if (dynamics != nullptr)
        {
            // The limit is set before the count goes down, so a slowdown of 8 ticks shapes eight
            // limits. On the eighth step the slowed limit is still set, the count reaches 0 and
            // the multiplier goes; the ninth step is the first without it.
            dynamics->SetSpeedLimit(GetMaxSpeed());
            UpdateRotationRate(*dynamics);
        }
        if (m_rowSlowTicks > 0 && --m_rowSlowTicks == 0)
        {
            RemoveSpeedMultiplier(kRightOfWayKey);
        }
    }
    if (dynamics != nullptr)
    {
        // Done outside the speed test, so that priority, retreat flag and braking stay current for
        // an entity whose speed is ignored.
        UpdateRightOfWay(*dynamics);
        UpdateBrakingAnimation(*dynamics);
    }
}

void MovingExt::SaveExt(fs::Chunky& chunky) const
{
    // LoadExt reads these fields by position, so a field added, removed or moved here needs the
    // same change there.
    chunky.WriteDataChunk("MOVX", 1);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_capability);
    out.WriteInt32(m_defaultCapability);
    out.WriteUInt32(m_rowSlowTicks);
    out.WriteBool(m_ignoreSpeed);
    out.WriteBool(m_wasBraking);
    out.WriteBool(m_rotationRateOverride);
    out.WriteFloat(m_rotationRateOverrideValue);
    // The count goes ahead of the pairs, since the reader needs it to know how many follow.
    out.WriteUInt32(static_cast<uint32_t>(m_speedMultipliers.size()));
    for (const auto& [key, multiplier] : m_speedMultipliers)
    {
        out.WriteUInt32(key);
        out.WriteFloat(multiplier);
    }
    out.WriteBool(m_forceJumpPassType);
    chunky.PopChunk();
}

bool MovingExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    chunky.ReadDataChunk("MOVX", 1);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Everything is read into locals first and reaches the members only after the checks, so a
    // refused chunk leaves this extension's own fields unchanged.
    const int32_t capability = in.ReadInt32();
    const int32_t defaultCapability = in.ReadInt32();
    const uint32_t rowSlowTicks = in.ReadUInt32();
    const bool ignoreSpeed = in.ReadBool();
    const bool wasBraking = in.ReadBool();
    const bool rotationRateOverride = in.ReadBool();
    const float rotationRateOverrideValue = in.ReadFloat();
    const uint32_t count = in.ReadUInt32();
    auto isCapability = [](int32_t value) { return value >= CAP_Mobile && value <= CAP_InHold; };
    // The count is tested before any pair is read, which bounds the loop below: 64 pairs pass, 65
    // are refused. Capabilities must lie between 0 and 2, and the slowdown may not exceed the 8
    // ticks that SlowForRightOfWay sets.
    if (count > kMaxSpeedMultipliers || !isCapability(capability) ||
        !isCapability(defaultCapability) || rowSlowTicks > kRightOfWaySlowTicks)
    {
        chunky.PopChunk();
        return false;
    }
    std::vector<std::pair<uint32_t, float>> multipliers;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The key is read in a statement of its own, because C++ does not fix the order in which
        // function arguments are evaluated; two reads inside one call could swap key and
        // multiplier.
        const uint32_t key = in.ReadUInt32();
        multipliers.emplace_back(key, in.ReadFloat());
    }
    const bool forceJumpPassType = in.ReadBool();
    chunky.PopChunk();
    m_capability = capability;
    m_defaultCapability = defaultCapability;
    m_rowSlowTicks = rowSlowTicks;
    m_ignoreSpeed = ignoreSpeed;
    m_wasBraking = wasBraking;
    m_rotationRateOverride = rotationRateOverride;
    m_rotationRateOverrideValue = rotationRateOverrideValue;
    m_speedMultipliers = std::move(multipliers);
    // Goes through the setter and not straight to the field, so that dynamics which exist by now
    // get the matching pass types.
    SetJumpPassType(forceJumpPassType);
    return true;
}

void MovingExt::GetSyncToken(CRCBlock& block) const
{
    // Each name belongs to the argument at the same position in the Add call below, the opening
    // and closing of the section included. The two lists have to be changed together.
    static const CRCRun s_run{"ExtensionID",
                              "Type: MovingExt",
                              "Capability",
                              "DefaultCapability",
                              "ROWSlowTicks",
                              "IgnoreSpeed",
                              "WasBraking",
                              "rotation rate override",
                              "rotation rate override value",
                              ""};
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("id");
    static const Dictionary::Key s_mult = keyedCRCEntry::s_dictionary.GetKey("mult");
    s_run.Add(block, GetTokenID(), CRCOpen{}, m_capability, m_defaultCapability, m_rowSlowTicks,
              static_cast<int32_t>(m_ignoreSpeed), static_cast<int32_t>(m_wasBraking),
              m_rotationRateOverride, m_rotationRateOverrideValue, CRCClose{});
    for (size_t i = 0; i < m_speedMultipliers.size(); ++i)
    {
        char name[32];
        // Sections are named by position, not by key: entry 0 becomes "Speed Mult00" and entry 12
        // "Speed Mult12". The same multipliers in another order are therefore entered differently.
        std::snprintf(name, sizeof(name), "Speed Mult%.2d", static_cast<int>(i));
        PushCRCSection(block, keyedCRCEntry::s_dictionary.GetKey(name));
        AddCRCValues(block, CRCField{s_id, m_speedMultipliers[i].first},
                     CRCField{s_mult, m_speedMultipliers[i].second});
        PopCRCSection(block);
    }
}
