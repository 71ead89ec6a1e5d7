#include "game/game/src/gameobj/arbitrators/startbuttonhelper.h"

#include <utility>

#include "engine/debug/trace.h"
#include "game/game/src/gameobj/arbitrators/setuparbitrator.h"
#include "shared/network/internal/interfaces/matchinfo.h"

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
}  // namespace MatchSetupHelpers
