/*
 * Runs a lobby search as a small state machine: wait for the turn, send a request, wait for its
 * list, finish. Each pass takes its filters from the derived job's StartRequest, feeds the valid
 * lobbies to OnLobby and lets EndRequest choose between another pass and the end. The turn is a
 * flag in the Steam service shared by the searches; it is kept across passes and given back before
 * the final wait. The static filter functions set a filter in Steam and write the same filter into
 * a trace text.
 */
#include "shared/network/steam/steamrequestlobbylistasync.h"

#include <string>

#include "engine/debug/trace.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
SteamRequestLobbyListAsync::SteamRequestLobbyListAsync(std::string name, CacheFetchRequest& request)
    : SteamCacheAsyncJob(std::move(name), request)
{
}

// Covers a job destroyed in mid-search, which would otherwise keep the turn and hold up later
// searches. After Done this does nothing.
SteamRequestLobbyListAsync::~SteamRequestLobbyListAsync()
{
    ReleaseTurn();
}

JobState SteamRequestLobbyListAsync::Process()
{
    switch (m_step)
    {
        case kStepWaitForTurn:
        {
            if (IsWaiting(nullptr))
            {
                return kJobWaiting;
            }
            SteamService* service = SteamService::Get();
            // Without a service there is no turn to share, and the job goes on without holding
            // one.
            if (service != nullptr)
            {
                if (service->IsLobbyListTurnTaken())
                {
                    return kJobWaiting;
                }
                service->SetLobbyListTurnTaken(true);
                m_holdsTurn = true;
            }
            m_step = kStepStartPass;
            [[fallthrough]];
        }
        case kStepStartPass:
        {
            ISteamMatchmaking* matchmaking = SteamMatchmaking();
            // Steam applies filters to the next RequestLobbyList only, so StartRequest runs again
            // for each pass, right before the call. When it declines, EndRequest still runs
            // through HandleRequestDone, but its answer is ignored and the job ends.
            if (matchmaking == nullptr || !StartRequest(m_pass))
            {
                HandleRequestDone(0);
                return Done();
            }
            const SteamAPICall_t call = matchmaking->RequestLobbyList();
            if (call == k_uAPICallInvalid)
            {
                // No call was made, so no result will ever come.
                dbTracef("%s::Process: RequestLobbyList failed", GetName().c_str());
                HandleRequestDone(0);
                OnRequestFailed();
                return Done();
            }
            m_call.Start(call);
            m_step = kStepWaitForList;
            return kJobWaiting;
        }
        case kStepWaitForList:
        {
            if (!m_call.UpdateAndCheckDone())
            {
                return kJobWaiting;
            }
            if (!m_call.Succeeded())
            {
                dbTracef("%s::Process: RequestLobbyList failed", GetName().c_str());
                HandleRequestDone(0);
                OnRequestFailed();
                return Done();
            }
            if (HandleRequestDone(m_call.GetResult().m_nLobbiesMatching))
            {
                // The turn stays held between passes, so no other search can put its own request
                // or filters in between.
                ++m_pass;
                m_step = kStepStartPass;
                return kJobReady;
            }
            // The turn goes back before the last step, because that step may wait on IsFinished
            // for many updates and sends no more requests.
            ReleaseTurn();
            m_step = kStepFinish;
            [[fallthrough]];
        }
        case kStepFinish:
            return IsFinished() ? Done() : kJobWaiting;
        case kStepDone:
            break;
    }
    return kJobFinished;
}

// The failure paths come here too, with a count of 0, so EndRequest runs once for each pass
// however the pass ended.
bool SteamRequestLobbyListAsync::HandleRequestDone(uint32_t count)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (count > kMaxLobbiesPerResult)
    {
        dbTracef("SteamRequestLobbyListAsync::HandleRequestDone: %u lobbies, reading %u", count,
                 kMaxLobbiesPerResult);
        // A reported 300, for example, is read as indexes 0 to 255.
        count = kMaxLobbiesPerResult;
    }
    for (uint32_t index = 0; matchmaking != nullptr && index < count; ++index)
    {
        const CSteamID lobby = matchmaking->GetLobbyByIndex(static_cast<int>(index));
        if (!lobby.IsValid())
        {
            dbTracef("SteamRequestLobbyListAsync::HandleRequestDone: lobby %u is invalid (%s)",
                     index, SteamService::SteamIDToString(lobby).c_str());
            continue;
        }
        OnLobby(lobby);
    }
    return EndRequest();
}

JobState SteamRequestLobbyListAsync::Done()
{
    ReleaseTurn();
    Finish();
    // A further Process call then only answers that the job is finished, without completing
    // anything twice.
    m_step = kStepDone;
    return kJobFinished;
}

void SteamRequestLobbyListAsync::ReleaseTurn()
{
    // The job's own flag is tested first, so a job that is still waiting cannot free a turn held
    // by another one.
    if (!m_holdsTurn)
    {
        return;
    }
    m_holdsTurn = false;
    if (SteamService* service = SteamService::Get())
    {
        service->SetLobbyListTurnTaken(false);
    }
}

// The text is written even when Steam's interface is missing. Key "map", value "arena" and an
// equal comparison append , map = "arena" to it. Key and value must not be null, since both are
// appended as C strings.
void SteamRequestLobbyListAsync::AddStringFilter(std::string& description, const char* key,
                                                 const char* value, ELobbyComparison comparison)
{
    if (ISteamMatchmaking* matchmaking = SteamMatchmaking())
    {
        matchmaking->AddRequestLobbyListStringFilter(key, value, comparison);
    }
    description += ", ";
    description += key;
    description += ' ';
    description += ComparisonSign(comparison);
    description += " \"";
    description += value;
    description += '"';
}

void SteamRequestLobbyListAsync::AddNumericalFilter(std::string& description, const char* key,
                                                    int32_t value, ELobbyComparison comparison)
{
    if (ISteamMatchmaking* matchmaking = SteamMatchmaking())
    {
        matchmaking->AddRequestLobbyListNumericalFilter(key, value, comparison);
    }
    description += ", ";
    description += key;
    description += ' ';
    description += ComparisonSign(comparison);
    description += ' ';
    description += std::to_string(value);
}

// A near filter sorts the result by closeness to the value and excludes nothing, so it has no
// comparison sign.
void SteamRequestLobbyListAsync::AddNearFilter(std::string& description, const char* key,
                                               int32_t value)
{
    if (ISteamMatchmaking* matchmaking = SteamMatchmaking())
    {
        matchmaking->AddRequestLobbyListNearValueFilter(key, value);
    }
    description += ", ";
    description += key != nullptr ? key : "";
    description += " NEAR ";
    description += std::to_string(value);
}

// Writes the start of the description, which is why it has no leading comma while the other
// filters do; call it before them. With 50 results, the worldwide distance and 2 free slots the
// text is limit:50, distance:3/Worldwide, slots:2.
void SteamRequestLobbyListAsync::AddBaseFilter(std::string& description, int32_t kind,
                                               int32_t resultCount, ELobbyDistanceFilter distance,
                                               int32_t freeSlots)
{
    if (ISteamMatchmaking* matchmaking = SteamMatchmaking())
    {
        matchmaking->AddRequestLobbyListResultCountFilter(resultCount);
        matchmaking->AddRequestLobbyListDistanceFilter(distance);
        matchmaking->AddRequestLobbyListStringFilter(LobbyData::kKeyType, LobbyData::KindText(kind),
                                                     k_ELobbyComparisonEqual);
        if (freeSlots > 0)
        {
            matchmaking->AddRequestLobbyListFilterSlotsAvailable(freeSlots);
        }
    }
    description += "limit:";
    description += std::to_string(resultCount);
    description += ", distance:";
    description += std::to_string(static_cast<int32_t>(distance));
    description += '/';
    description += DistanceName(distance);
    if (freeSlots > 0)
    {
        description += ", slots:";
        description += std::to_string(freeSlots);
    }
}

// Serves the description only; Steam is given the enum value itself.
const char* SteamRequestLobbyListAsync::ComparisonSign(ELobbyComparison comparison)
{
    switch (comparison)
    {
        case k_ELobbyComparisonEqual:
            return "=";
        case k_ELobbyComparisonGreaterThan:
            return ">";
        case k_ELobbyComparisonEqualToOrGreaterThan:
            return ">=";
        case k_ELobbyComparisonNotEqual:
            return "!=";
        case k_ELobbyComparisonEqualToOrLessThan:
        case k_ELobbyComparisonLessThan:
            return "<=";
    }
    return "?";
}

const char* SteamRequestLobbyListAsync::DistanceName(ELobbyDistanceFilter distance)
{
    switch (distance)
    {
        case k_ELobbyDistanceFilterClose:
            return "Close";
        case k_ELobbyDistanceFilterDefault:
            return "Default";
        case k_ELobbyDistanceFilterFar:
            return "Far";
        case k_ELobbyDistanceFilterWorldwide:
            return "Worldwide";
    }
    return "?";
}
}  // namespace Net
