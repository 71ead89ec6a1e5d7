#include "game/gamemodui/speechgenerators.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/debug/fatal.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/queryhelpers.h"
#include "game/gamemodui/speechtokens.h"

namespace
{
const SpeechCodeList kNone;

}  // namespace

void SpeechGeneratorBC::AssertMainThread() const
{
    if (!m_manager.IsMainThread())
    {
        dbFatalf("SOUND -- battle chatter draws are made on the main thread only");
    }
}

SpeechGeneratorBC::SpeechGeneratorBC(SpeechManager& manager) : SpeechGenerator(manager), m_random(4)
{
}

void SpeechGeneratorBC::Update(float seconds)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& slots : m_timers)
    {
        for (float& timer : slots)
        {
            if (timer > 0.0f)
            {
                timer = std::max(0.0f, timer - seconds);
            }
        }
    }
}

float SpeechGeneratorBC::GetTimer(int32_t type, int32_t slot) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_timers[static_cast<size_t>(std::clamp(type, 0, BCT_Count - 1))]
                   [static_cast<size_t>(slot & 1)];
}

const std::vector<uint32_t>& SpeechGeneratorBC::GetRecentSpeakers(int32_t type) const
{
    return m_recent[static_cast<size_t>(std::clamp(type, 0, BCT_Count - 1))];
}

void SpeechGeneratorBC::RestartTimer(int32_t type, int32_t slot)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const BattleChatterRecord& record = m_manager.GetTuning().GetBattleChatter(type);
    AssertMainThread();
    const float v = m_random.GetUnitInclusive();
    m_timers[static_cast<size_t>(type)][static_cast<size_t>(slot)] =
        record.lowFreq + v * (record.highFreq - record.lowFreq);
}

void SpeechGeneratorBC::AddRecentSpeaker(int32_t type, uint32_t squadID)
{
    std::vector<uint32_t>& group = m_recent[static_cast<size_t>(type)];
    const size_t limit =
        static_cast<size_t>(m_manager.GetTuning().GetValues().maxBattleChatterSpeakers);
    if (!group.empty() && group.size() >= limit)
    {
        group.erase(group.begin());
    }
    if (std::find(group.begin(), group.end(), squadID) == group.end())
    {
        group.push_back(squadID);
    }
}

bool SpeechGeneratorBC::TryChatter(const Entity* entity, int32_t type)
{
    ModWorld* world = m_manager.GetWorld();
    if (entity == nullptr || world == nullptr || type < 0 || type >= BCT_Count)
    {
        return false;
    }
    const Squad* squad = world->GetSquadFromID(entity->GetSquadID());
    if (squad == nullptr || squad->GetMemberCount() <= 1 || !IsAnySquadMemberAlive(squad))
    {
        return false;
    }
    std::vector<uint32_t>& group = m_recent[static_cast<size_t>(type)];
    // Squads that are gone leave the group.
    std::erase_if(group, [world](uint32_t id) { return world->GetSquadFromID(id) == nullptr; });
    int32_t slot = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const auto& timers = m_timers[static_cast<size_t>(type)];
        slot = timers[0] == 0.0f ? 0 : (timers[1] == 0.0f ? 1 : -1);
    }
    if (slot < 0)
    {
        return false;
    }
    if (m_manager.GetTuning().GetValues().maxBattleChatterSpeakers > 0 &&
        std::find(group.begin(), group.end(), squad->GetID()) != group.end())
    {
        return false;
    }
    AssertMainThread();
    const float u = m_random.GetUnitInclusive();
    if (u > m_manager.GetTuning().GetBattleChatter(type).chance)
    {
        RestartTimer(type, slot);
        return false;
    }
    AddRecentSpeaker(type, squad->GetID());
    RestartTimer(type, slot);
    return true;
}

const Entity* SpeechGeneratorBC::PickRandomMember(const Squad* squad)
{
    if (squad == nullptr || squad->GetMemberCount() == 0)
    {
        return nullptr;
    }
    AssertMainThread();
    const int32_t index = m_random.GetRange(0, static_cast<int32_t>(squad->GetMemberCount()) - 1);
    return m_manager.GetWorld()->GetEntityFromID(squad->GetMemberIDs()[static_cast<size_t>(index)]);
}

void SpeechGeneratorBC::OnGameEvent(const QueuedGameEvent& event)
{
    if (m_manager.GetWorld() == nullptr)
    {
        return;
    }
    switch (event.code)
    {
        case GameEventSys::GE_EntityAttacked:
            OnAttack(event);
            break;
        case GameEventSys::GE_EntitySyncKillBegin:
            OnFinishingKill(event);
            break;
        case 39:
            OnRetreat(event);
            break;
        default:
            break;
    }
}

void SpeechGeneratorBC::OnAttack(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Entity* attacker = world->GetEntityFromID(event.otherID);
    const Entity* attacked = world->GetEntityFromID(event.entityID);
    if (TryChatter(attacker, BCT_Attacking))
    {
        const SpeechCodeList race = GetEntityRaceSpeechCode(attacked);
        m_manager.RequestEntitySpeech(37, attacker, GetEntitySquadSpeechCodes(attacker),
                                      GetEntitySquadSpeechCodes(attacked), kNone, kNone, &race);
    }
    if (attacked == nullptr || !TryChatter(attacked, BCT_UnderFire))
    {
        return;
    }
    const Squad* attackedSquad = world->GetSquadFromID(attacked->GetSquadID());
    const Squad* attackerSquad =
        attacker != nullptr ? world->GetSquadFromID(attacker->GetSquadID()) : nullptr;
    SpeechCodeList direction;
    if (attackedSquad != nullptr && attacker != nullptr)
    {
        Target from;
        if (attackerSquad != nullptr)
        {
            from.SetSquad(*attackerSquad);
        }
        else
        {
            from.SetEntity(*attacker);
        }
        Target at;
        at.SetSquad(*attackedSquad);
        direction =
            GetSpeechDirectionToken(from.GetPosition(), attacked->GetHeading(), at.GetPosition());
    }
    const SpeechCodeList race = GetEntityRaceSpeechCode(attacker);
    m_manager.RequestEntitySpeech(41, attacked, GetSquadSpeechCodes(attackedSquad),
                                  attackerSquad != nullptr ? GetSquadSpeechCodes(attackerSquad)
                                                           : GetEntitySpeechCodes(attacker),
                                  kNone, direction, &race);
}

void SpeechGeneratorBC::OnFinishingKill(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Entity* victim = world->GetEntityFromID(event.entityID);
    const Entity* killer = world->GetEntityFromID(event.otherID);
    // The killer always cheers, whatever the timers say.
    const SpeechCodeList race = GetEntityRaceSpeechCode(victim);
    m_manager.RequestEntitySpeech(42, killer, GetEntitySquadSpeechCodes(killer), kNone, kNone,
                                  SpeechLiteral("che"), &race);
}

void SpeechGeneratorBC::OnRetreat(const QueuedGameEvent& event)
{
    const Player* local = m_manager.GetLocalPlayer();
    if (local != nullptr && event.playerID == local->GetID())
    {
        return;
    }
    const Squad* squad = m_manager.GetWorld()->GetSquadFromID(event.squadID);
    const Entity* member = PickRandomMember(squad);
    if (TryChatter(member, BCT_Retreat))
    {
        m_manager.RequestEntitySpeech(43, member, GetSquadSpeechCodes(squad), kNone,
                                      GetSpeechGroupToken(squad, 1), kNone, nullptr);
    }
}
