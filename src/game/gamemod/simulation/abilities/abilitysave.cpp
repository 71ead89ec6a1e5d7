// The saved form of one ability use, inside its container's chunk:
//   the blueprint (group reference), u8 its activation kind when saved, u32 the paying
//   player's id (0xFFFFFFFF none), u8 skip cost, u8 has direction, u8 fired, i32 the ability
//   state (0 running, 1 ending, 2 stopped), i32 the handle of the target start actions (-1
//   none), the five targets and the five directions (savedtarget.h), the timed kind's counts
//   (i32 delay, f32 recharge, i32 duration, i32 busy; zeros for the other kinds), the squads
//   reserved (u32 count, then group references), then the running actions
//   (ActionUpdater::Save).

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"

void Ability::Save(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    WriteSavedGroupRef(out, &m_blueprint);
    out.WriteUInt8(static_cast<uint8_t>(m_bag.activation));
    const Player* payer = GetPlayer();
    out.WriteUInt32(payer != nullptr ? payer->GetID() : Player::InvalidID);
    out.WriteBool(m_skipCost);
    out.WriteBool(m_hasDirection);
    out.WriteBool(m_fired);
    out.WriteInt32(m_abilityState);
    out.WriteInt32(m_handleTargetStartActions);
    for (const AbilityTargets* list : {&m_targets, &m_directions})
    {
        for (const Target& target : *list)
        {
            WriteSavedTarget(out, target);
        }
    }
    const TimedCounts counts = GetTimedCounts();
    out.WriteInt32(counts.delay);
    out.WriteFloat(counts.recharge);
    out.WriteInt32(counts.duration);
    out.WriteInt32(counts.busy);
    out.WriteUInt32(static_cast<uint32_t>(m_reservedSquads.size()));
    for (const PropertyBagGroup* squad : m_reservedSquads)
    {
        WriteSavedGroupRef(out, squad);
    }
    m_updater.Save(chunky);
}

std::unique_ptr<Ability> Ability::Load(fs::Chunky& chunky, const ConstOwnerPointer& owner)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const PropertyBagGroup* blueprint = ReadSavedGroupRef(in);
    const int32_t activation = in.ReadUInt8();
    const uint32_t payerID = in.ReadUInt32();
    const bool skipCost = in.ReadBool();
    const bool hasDirection = in.ReadBool();
    const bool fired = in.ReadBool();
    const int32_t state = in.ReadInt32();
    const int32_t handle = in.ReadInt32();
    AbilityTargets targets;
    AbilityTargets directions;
    for (AbilityTargets* list : {&targets, &directions})
    {
        for (Target& target : *list)
        {
            target = ReadSavedTarget(in, "ability");
        }
    }
    TimedCounts counts;
    counts.delay = in.ReadInt32();
    counts.recharge = in.ReadFloat();
    counts.duration = in.ReadInt32();
    counts.busy = in.ReadInt32();
    if (state < kRunning || state > kStopped || handle < -1 || !std::isfinite(counts.recharge))
    {
        throw fs::Chunky::Exception("ability: a state, handle or recharge out of range");
    }
    // The counts start at the blueprint's times and only count down.
    const int32_t longest = SecondsToTicks()(AbilityBag::kLongestTimeSeconds);
    const int32_t unlimited = SecondsToTicks()(AbilityBag::kUnlimitedDurationSeconds);
    if (counts.delay < 0 || counts.delay > longest || counts.busy < 0 || counts.busy > longest ||
        counts.duration < std::min(unlimited, -1) || counts.duration > longest)
    {
        throw fs::Chunky::Exception("ability: a delay, duration or busy count out of range");
    }
    std::vector<const PropertyBagGroup*> reserved;
    const uint32_t reservations = chunky.ReadCount(kSavedGroupRefBytes, "ability reservations");
    for (uint32_t i = 0; i < reservations; ++i)
    {
        // A squad blueprint the database no longer has holds nothing to give back.
        if (const PropertyBagGroup* squad = ReadSavedGroupRef(in);
            squad != nullptr && squad->GetType() == BGT_Squad)
        {
            reserved.push_back(squad);
        }
    }
    ActionUpdater actions;
    actions.Load(chunky);
    const AbilityBag* bag = blueprint != nullptr ? RequireAbilityBag(*blueprint) : nullptr;
    if (bag == nullptr || bag->activation != activation)
    {
        actions.DropWithoutStopping();
        return nullptr;
    }
    const Player* payer = payerID != Player::InvalidID && g_World != nullptr
                              ? g_World->GetPlayerFromID(payerID)
                              : nullptr;
    std::unique_ptr<Ability> made = Make(*blueprint, OwnerWithPlayer{owner, payer}, targets,
                                         hasDirection ? &directions : nullptr, skipCost);
    if (made == nullptr)
    {
        actions.DropWithoutStopping();
        return nullptr;
    }
    made->m_fired = fired;
    made->m_abilityState = state;
    made->m_handleTargetStartActions = handle;
    made->SetTimedCounts(counts);
    made->m_reservedSquads = std::move(reserved);
    made->m_updater.TakeGroupsFrom(actions);
    return made;
}
