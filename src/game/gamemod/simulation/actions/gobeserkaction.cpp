/*
 * Switches a squad's berserk flag on and keeps a running state whose end switches it off again.
 * Execute sets the flag and creates the state, Update counts its ticks down, and Stop and the
 * destructor both clear the flag. Every access looks the combat behaviour up afresh from the owner
 * target, so the state holds no pointer to the extension.
 */
#include "game/gamemod/simulation/actions/gobeserkaction.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"

namespace
{
// An entity owner is converted to its squad, so both kinds reach the same extension. Other kinds,
// including the unset target Execute builds for an invalid owner, give null.
SquadCombatBehaviourExt* BehaviourOfOwner(const Target& owner)
{
    const Target::Kind kind = owner.GetKind();
    if (kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        return nullptr;
    }
    return GetSquadCombatBehaviourExt(ConvertTarget(TKD_Squad, owner).GetSquad());
}
}  // namespace

bool GoBeserkAction::Load(AttributesInterface& attributes)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "duration", 0.0f, 1000.0f, 0.0f, seconds);
    durationTicks = SecondsToTicks()(seconds);
    return true;
}

bool GoBeserkAction::CheckTarget(const ConstOwnerPointer& owner, const Target&) const
{
    return IsOwnerValid(owner) && BehaviourOfOwner(OwnerAsTarget(owner)) != nullptr;
}

std::unique_ptr<Action> GoBeserkAction::Execute(const ConstOwnerPointer& owner, const Target&,
                                                const ActionExecuteContext&) const
{
    const Target self = IsOwnerValid(owner) ? OwnerAsTarget(owner) : Target();
    SquadCombatBehaviourExt* behaviour = BehaviourOfOwner(self);
    if (behaviour == nullptr)
    {
        return nullptr;
    }
    behaviour->SetBerserk(true);
    // A duration of 0 ticks becomes -1 because the state reads 0 as expired, not as unlimited.
    return std::make_unique<GoBeserkActionState>(self, durationTicks > 0 ? durationTicks : -1);
}

GoBeserkActionState::GoBeserkActionState(const Target& owner, int32_t ticks)
    : ActionState(owner, Target()), m_remainingTicks(ticks)
{
}

// Clearing here covers a state destroyed without Stop. After a Stop the flag is simply set to
// false a second time.
GoBeserkActionState::~GoBeserkActionState()
{
    ClearBerserk();
}

void GoBeserkActionState::Stop()
{
    ClearBerserk();
}

// The test for 0 precedes the decrement, so a state made with 2 ticks returns true twice and false
// on the third call. Counting below 0 would turn it into an unlimited one.
bool GoBeserkActionState::Update()
{
    if (m_remainingTicks < 0)
    {
        return true;
    }
    if (m_remainingTicks == 0)
    {
        return false;
    }
    --m_remainingTicks;
    return true;
}

void GoBeserkActionState::ClearBerserk()
{
    if (SquadCombatBehaviourExt* behaviour = BehaviourOfOwner(GetOwner()))
    {
        behaviour->SetBerserk(false);
    }
}

// The remaining ticks are part of the token, so two simulations whose countdowns differ produce
// different sync data. The push and pop of the section must stay paired.
void GoBeserkActionState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("GoBeserkActionState");
    static const Dictionary::Key s_duration = keyedCRCEntry::s_dictionary.GetKey("duration");
    PushCRCSection(block, s_section);
    GetTarget().GetSyncToken(block);
    GetOwner().GetSyncToken(block);
    AddCRCValue(block, s_duration, m_remainingTicks);
    PopCRCSection(block);
}

void GoBeserkActionState::AppendDebugDetails(std::string& text) const
{
    text += "(duration:" + std::to_string(m_remainingTicks) + ")\n";
}
