#include "game/gamemod/ai/aisquad.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/scripting/veskhandletable.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// The squad's entry of the tuning's squad tactics; the shared default without a tuning entry.
const AITuningInfo::SquadTacticsInfo* TacticsOf(const Squad& squad)
{
    static const AITuningInfo::SquadTacticsInfo kDefault;
    const AITuningInfo* tuning = GetAITuningInfo();
    if (squad.GetBlueprint() == nullptr || tuning == nullptr)
    {
        return &kDefault;
    }
    return &tuning->GetSquadTacticsInfo(*squad.GetBlueprint());
}

uint32_t Now()
{
    return g_World != nullptr ? g_World->GetTick() : 0u;
}
}  // namespace

AISquad::AISquad(AIManagerBase* manager, AIPlayer* player, CommandProxy& proxy, const Squad& squad,
                 AIStatsSquad* stats)
    : AIResource(squad.GetID(), manager, player),
      m_squad(&squad),
      m_playerID(stats != nullptr ? stats->GetOwner().GetID() : squad.GetOwnerID()),
      m_stats(stats),
      m_proxy(&proxy),
      m_pausePred(*this),
      m_taskSender(ConstOwnerPointer(&squad), proxy),
      m_tacticSender(ConstOwnerPointer(&squad), proxy)
{
    m_taskSender.SetPausePredicate(&m_pausePred);
    m_taskSender.SetUnloadFirst(true);
}

AISquad::~AISquad()
{
    VeskHandleTable<AISquad>::Instance().Release(this);
}

bool AISquad::IsValid() const
{
    const Squad* squad = m_squad.Get();
    return squad != nullptr && squad->GetMemberCount() > 0 && squad->GetOwnerID() == m_playerID;
}

const Squad* AISquad::GetSquad() const
{
    return IsValid() ? m_squad.Get() : nullptr;
}

const AIStatsSquad* AISquad::GetStats() const
{
    return IsValid() ? m_stats.Get() : nullptr;
}

void AISquad::Update()
{
    ++m_updateCount;
    if (!IsValid())
    {
        return;
    }
    m_tacticSender.Update();
    m_taskSender.Update();
    AIPlayer* host = GetAIPlayer();
    if (host == nullptr)
    {
        return;
    }
    const AIMilitarySettings& military = host->GetMilitary();
    const uint32_t now = Now();
    if (now - m_fallbackRollTick >= static_cast<uint32_t>(military.fallbackChanceReevaluateTicks))
    {
        m_fallbackRoll = Roll(host->GetRandom());
        m_fallbackRollTick = now;
    }
    if (now - m_retreatRollTick >= static_cast<uint32_t>(military.retreatChanceReevaluateTicks))
    {
        m_retreatRoll = Roll(host->GetRandom());
        m_retreatRollTick = now;
    }
}

void AISquad::SetAggression(float aggression)
{
    const float value = std::clamp(aggression, 0.0f, 1.0f);
    if (value == m_aggression)
    {
        return;
    }
    m_aggression = value;
    DrawRolls();
}

void AISquad::DrawRolls()
{
    if (AIPlayer* host = GetAIPlayer())
    {
        m_fallbackRoll = Roll(host->GetRandom());
        m_retreatRoll = Roll(host->GetRandom());
    }
}

float AISquad::Roll(Random& random) const
{
    // Aggression 0 always rolls 0, 1 always 1, 0.5 uniformly over [0, 1].
    const float low = std::clamp(2.0f * (m_aggression - 0.5f), 0.0f, 1.0f);
    const float high = std::clamp(2.0f * m_aggression, 0.0f, 1.0f);
    return low + random.GetUnitInclusive() * (high - low);
}

bool AISquad::IsCombatant(bool requireRating) const
{
    const Squad* squad = GetSquad();
    if (squad == nullptr || IsAnySquadMemberUnconscious(squad))
    {
        return false;
    }
    const AITuningInfo::SquadTacticsInfo* tactics = TacticsOf(*squad);
    if (tactics->attackPriority <= 0.0f && tactics->defendPriority <= 0.0f)
    {
        return false;
    }
    if (requireRating)
    {
        const AIStatsSquad* stats = GetStats();
        if (stats == nullptr || stats->GetRating().GetTotalRangedDamage() <= 0.0f)
        {
            return false;
        }
    }
    return IsSquadMobile(squad) && !SquadHasDefaultCapabilityOne(squad);
}

bool AISquad::CanCapture() const
{
    const Squad* squad = GetSquad();
    return squad != nullptr && squad->GetBlueprint() != nullptr &&
           QuerySquadCaptureExtInfo(*squad->GetBlueprint()) != nullptr &&
           TacticsOf(*squad)->capturePriority > 0.0f;
}

bool AISquad::HasFiredWeapon(uint32_t ticks) const
{
    const Squad* squad = GetSquad();
    if (squad == nullptr || g_World == nullptr)
    {
        return false;
    }
    for (const uint32_t id : squad->GetMemberIDs())
    {
        if (DidEntityAttackWithin(g_World->GetEntityFromID(id), static_cast<int32_t>(ticks)))
        {
            return true;
        }
    }
    return false;
}

bool AISquad::HasRecentCombat() const
{
    const Squad* squad = GetSquad();
    return squad != nullptr && !IsSquadIdle(squad) && HasFiredWeapon(32);
}

float AISquad::GetCombatPriority() const
{
    const Squad* squad = GetSquad();
    if (squad == nullptr)
    {
        return 0.0f;
    }
    const AITuningInfo::SquadTacticsInfo* tactics = TacticsOf(*squad);
    return tactics->attackPriority + tactics->defendPriority;
}

int32_t AISquad::GetTaskEligibility() const
{
    if (!IsValid())
    {
        return 1;
    }
    if (IsHeld())
    {
        return 2;
    }
    return m_currentTactic != nullptr ? 3 : 0;
}

void AISquad::OnReleased()
{
    m_currentTactic = nullptr;
    m_tacticSender.ClearCommands(false);
    m_taskSender.ClearCommands(false);
}

bool AISquad::IsEngaged() const
{
    return false;
}

bool AISquad::IsFightingKillableTarget() const
{
    return false;
}

bool AISquad::CanRetreat() const
{
    return false;
}

bool AISquad::CanBeReinforced(bool /*withInProgress*/) const
{
    return false;
}

bool AISquad::IsReinforcementInProgress() const
{
    return false;
}

bool AISquad::WantsReinforcing() const
{
    return false;
}

void AISquad::EnterReinforcementWait() {}

void AISquad::SwitchOffTactics() {}
