#include "game/game/src/gameobj/arbitrators/startbuttonhelper.h"

#include <utility>

#include "engine/debug/trace.h"
#include "game/game/src/gameobj/arbitrators/setuparbitrator.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace MatchSetupHelpers
{
StartButtonHelper::StartButtonHelper(SetupArbitrator& arbitrator,
                                     std::function<void()> markAllNotReady, bool ignoreHeroChanges)
    : m_arbitrator(arbitrator),
      m_markAllNotReady(std::move(markAllNotReady)),
      m_mode(arbitrator.IsHosting() ? kModeHosting : kModeJoined),
      m_ignoreHeroChanges(ignoreHeroChanges)
{
}

void StartButtonHelper::StopUnlessRanked()
{
    if (m_arbitrator.IsHosting() && m_arbitrator.IsCountingDown() &&
        m_arbitrator.GetSetupKind() != SetupArbitrator::kRanked)
    {
        dbTracef("StartButtonHelper - the lobby changed; the countdown stops");
        m_arbitrator.StopCountdown(false);
    }
}

void StartButtonHelper::OnMatchEvent(int32_t kind, const Net::MatchInfo* before,
                                     const Net::MatchInfo* after)
{
    m_pending = true;
    const bool ranked = m_arbitrator.GetSetupKind() == SetupArbitrator::kRanked;
    switch (kind)
    {
        case kPeerJoined:
        case kPeerLeft:
            m_seen = true;
            StopUnlessRanked();
            break;
        case kMatchChanged:
            if (before != nullptr && after != nullptr &&
                RecordsDiffer(*before, *after, m_ignoreHeroChanges, ranked))
            {
                if (m_markAllNotReady)
                {
                    m_markAllNotReady();
                }
                StopUnlessRanked();
            }
            break;
        case kReadyChanged:
            if (!ranked && m_arbitrator.AllPlayersReady(true) && m_arbitrator.IsCountingDown())
            {
                m_arbitrator.StartNow();
            }
            break;
        default:
            break;
    }
}

bool StartButtonHelper::RecordsDiffer(const Net::MatchInfo& before, const Net::MatchInfo& after,
                                      bool ignoreHeroChanges, bool ranked)
{
    if (before.slots.size() != after.slots.size())
    {
        return true;
    }
    for (size_t i = 0; i < before.slots.size(); ++i)
    {
        const Net::MatchSlotInfo& a = before.slots[i];
        const Net::MatchSlotInfo& b = after.slots[i];
        if (a.status != b.status || a.userID != b.userID || a.name != b.name ||
            a.teamID != b.teamID || a.raceStat1 != b.raceStat1 ||
            (!ignoreHeroChanges && a.factionID != b.factionID) || (!ranked && a.raceID != b.raceID))
        {
            return true;
        }
    }
    const Net::MatchOptions optionsBefore = Net::MatchOptions::Of(before.options);
    const Net::MatchOptions optionsAfter = Net::MatchOptions::Of(after.options);
    return optionsBefore.winConditionIndex != optionsAfter.winConditionIndex ||
           optionsBefore.options != optionsAfter.options || before.mapName != after.mapName;
}

// ---- The start button ----------------------------------------------------------------------

void StartButtonHelper::SetLobby(Net::MatchInterface* match, FillDescription fill, ShowState show)
{
    m_match = match;
    m_fill = std::move(fill);
    m_show = std::move(show);
    Evaluate(true);
}

Net::MatchInterface* StartButtonHelper::Match() const
{
    if (m_match != nullptr)
    {
        return m_match;
    }
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetMatchInterface() : nullptr;
}

int32_t StartButtonHelper::ComputeState() const
{
    if (m_arbitrator.GetCountdown().countdown >= 0)
    {
        return kStateStopCountdown;
    }
    const Net::MatchInterface* match = Match();
    if (!m_arbitrator.IsHosting() || match == nullptr ||
        m_arbitrator.GetSetupKind() == SetupArbitrator::kRanked)
    {
        return kStateToggleReady;
    }
    if (match->GetPlayerCount() <= 1)
    {
        return kStateStartAlone;
    }
    return m_arbitrator.AllPlayersReady(true) ? kStateBeginCountdown : kStateToggleReady;
}

void StartButtonHelper::Evaluate(bool force)
{
    const int32_t state = ComputeState();
    m_noCountdown = state != kStateStopCountdown;
    const bool changed = state != m_state;
    m_state = state;
    if ((changed || force) && m_show)
    {
        m_show(state);
    }
}

void StartButtonHelper::Reset()
{
    Evaluate(m_pending);
    m_pending = false;
}

int32_t StartButtonHelper::OnPress()
{
    return PressAs(m_state);
}

int32_t StartButtonHelper::PressAs(int32_t state)
{
    const bool ranked = m_arbitrator.GetSetupKind() == SetupArbitrator::kRanked;
    switch (state)
    {
        case kStateStartNow:
        case kStateStartAlone:
            if (!ranked && m_arbitrator.IsCountingDown())
            {
                m_arbitrator.StopCountdown(true);
            }
            return m_arbitrator.SendStartMessage() ? 1 : 0;
        case kStateBeginCountdown:
            if (m_arbitrator.IsHosting() && (!m_fill || m_fill(m_arbitrator.GetSetupKind())))
            {
                m_arbitrator.StartCountdown();
                Evaluate(false);
            }
            return 0;
        case kStateStopCountdown:
            if (!ranked)
            {
                m_arbitrator.StopCountdown(false);
                Evaluate(false);
            }
            return 0;
        case kStateToggleReady:
        {
            Net::MatchInterface* match = Match();
            Net::NetworkManager* network = Net::NetworkManager::Get();
            const Net::UserService* users =
                network != nullptr ? network->GetUserService() : nullptr;
            Net::MatchPlayerInfo player;
            if (match != nullptr && users != nullptr &&
                match->GetPlayer(users->GetLocalUserID(), player))
            {
                match->SetPlayerReady(player.userID, !player.slot.isReady);
            }
            return 0;
        }
        default:
            return state - 4;
    }
}

void StartButtonHelper::CancelCountdown()
{
    if (m_noCountdown || m_arbitrator.GetSetupKind() == SetupArbitrator::kRanked)
    {
        return;
    }
    m_arbitrator.StopCountdown(false);
    Evaluate(false);
}
}  // namespace MatchSetupHelpers
