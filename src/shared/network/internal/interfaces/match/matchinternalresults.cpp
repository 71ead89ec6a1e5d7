// The statistics and results of an online match: the match hands each player's statistics and
// the match's result to the platform's match service, which makes the report jobs, and runs
// them on the network job driver.

#include "engine/debug/trace.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"

namespace Net
{
namespace
{
// The local user of the index as the program's account knows it.
bool LocalUserOf(const MatchServices& services, int32_t index, ProfileInfo& out)
{
    // The services' own account pointer is tried first and the advertisement's is only the
    // fallback. With neither, the result is false and `out` is untouched, so callers may read
    // `out` only after a true result.
    const AccountInterface* account = services.account;
    if (account == nullptr && services.advertisement != nullptr)
    {
        account = services.advertisement->GetAccount();
    }
    return account != nullptr && account->GetLocalUser(index, out);
}
}  // namespace

OwnedSessionStats MatchInternal::CreateSessionStats(uint32_t userHigh, uint32_t userLow,
                                                    int32_t teamID, int32_t resultValue)
{
    if (m_services.platformMatch == nullptr)
    {
        return nullptr;
    }
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 2 give 0x100000002.
    const uint64_t userID = (static_cast<uint64_t>(userHigh) << 32) | userLow;
    return m_services.platformMatch->CreateSessionStats(userID, teamID, resultValue);
}

bool MatchInternal::SubmitSessionStats(int32_t localUserIndex, OwnedSessionStats stats,
                                       int32_t /*value*/, RatingRecord* newRating)
{
    // `stats` is owned by this call and passed by value, so it is destroyed on each return, the
    // early false ones too. A caller cannot try again with the same object.
    if (stats == nullptr)
    {
        dbTracef("MatchInternal::SubmitSessionStats bad auto_ptr bye!");
        return false;
    }
    if (m_matchInfo == nullptr || m_matchInfo->serviceType != AdvertisementInfo::kServiceLobby)
    {
        dbTracef("MatchInternal::SubmitSessionStats bad match or service type, bye!");
        return false;
    }
    ProfileInfo user;
    if (!LocalUserOf(m_services, localUserIndex, user))
    {
        dbTracef(
            "MatchInternal::SubmitSessionStats: Call to accountInterface.GetLocalUser returned "
            "false. Check value of index given");
        return false;
    }
    if (m_services.platformMatch == nullptr)
    {
        return false;
    }
    PlayerRatingRecord player;
    player.userID = stats->GetUserID();
    player.teamID = stats->GetTeamID();
    player.rating = stats->GetRating();
    player.reliability = stats->GetReliability();
    // These locals start as the values from the stats and go into the job's creation. Whatever
    // they hold after that call is what `newRating` receives.
    uint32_t rating = player.rating;
    float reliability = player.reliability;
    OwnedJob job = m_services.platformMatch->Create_ReportStatsAsync(player, rating, reliability);
    // This copy comes before the job is tested, so a false return from the test below has already
    // written `newRating`.
    if (newRating != nullptr)
    {
        newRating->rating = rating;
        newRating->reliability = reliability;
    }
    if (job == nullptr || m_services.jobs == nullptr)
    {
        return false;
    }
    // The move hands the job over, so `job` is empty afterwards and must not be read.
    AddJob(std::move(job));
    return true;
}

bool MatchInternal::ReportMatchResults(int32_t localUserIndex, int32_t value)
{
    if (m_matchInfo == nullptr)
    {
        return false;
    }
    ProfileInfo user;
    if (!LocalUserOf(m_services, localUserIndex, user))
    {
        dbTracef(
            "MatchInternal::ReportMatchResults: Call to accountInterface.GetLocalUser returned "
            "false. Check value of index given");
        return false;
    }
    if (m_services.platformMatch == nullptr || m_services.jobs == nullptr)
    {
        return false;
    }
    // The report names the user by the ID the account gave for the index, not by the index, which
    // means something on this machine only.
    OwnedJob job = m_services.platformMatch->Create_ReportResultsAsync(m_matchInfo->matchID,
                                                                       user.userID, value);
    if (job == nullptr)
    {
        return false;
    }
    AddJob(std::move(job));
    return true;
}

bool MatchInternal::GetRatingChageForLosing(int32_t slotIndex, float& change) const
{
    // The sign is tested before the cast: -1 as a size_t would become a huge number. On this
    // return `change` keeps its old value.
    if (m_services.platformMatch == nullptr || m_matchInfo == nullptr || slotIndex < 0 ||
        static_cast<size_t>(slotIndex) >= m_matchInfo->slots.size())
    {
        return false;
    }
    // The match service is asked by team, so the slot serves only to find the team, and two slots
    // of one team ask the same question.
    const int32_t teamID = m_matchInfo->slots[static_cast<size_t>(slotIndex)].teamID;
    return m_services.platformMatch->GetRatingChageForLosing(teamID, change);
}

bool MatchInternal::GetWinProbability(int32_t teamID, float& probability) const
{
    // Without a match service the && stops here and `probability` keeps its old value.
    return m_services.platformMatch != nullptr &&
           m_services.platformMatch->GetWinProbability(teamID, probability);
}
}  // namespace Net
