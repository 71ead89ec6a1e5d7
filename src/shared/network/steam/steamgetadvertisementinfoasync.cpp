/*
 * Fetches the data of one Steam lobby in a job that is polled step by step. Process sends the
 * request and then waits; OnLobbyDataUpdate only records that the data arrived and whether it is
 * valid, and the next Process call acts on that. Reading is left to ReadLobby, which the derived
 * job implements by finding the lobby's kind and filling the record that fits it. Results are
 * written through references, so the caller's variables must live as long as the job.
 */
#include "shared/network/steam/steamgetadvertisementinfoasync.h"

#include "engine/debug/trace.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamadvertisementservice.h"
#include "shared/network/steam/steamchatservice.h"
#include "shared/network/steam/steamlobbyservice.h"
#include "shared/network/steam/steampartyservice.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
SteamGetAdvertisementInfoAsync::SteamGetAdvertisementInfoAsync(CSteamID lobby, bool& done)
    : AsyncJob("SteamGetAdvertisementInfoAsync"),
      m_dataUpdate(this, &SteamGetAdvertisementInfoAsync::OnLobbyDataUpdate),
      m_lobby(lobby),
      m_done(done)
{
    // Cleared here so that a flag left set by an earlier job cannot be taken for the end of this
    // one.
    m_done = false;
}

JobState SteamGetAdvertisementInfoAsync::Process()
{
    switch (m_step)
    {
        case kStepRequest:
        {
            ISteamMatchmaking* matchmaking = SteamMatchmaking();
            if (matchmaking == nullptr)
            {
                return Done();
            }
            if (!matchmaking->RequestLobbyData(m_lobby))
            {
                dbTracef("SteamGetAdvertisementInfoAsync::Process: RequestLobbyData failed for %s",
                         SteamService::SteamIDToString(m_lobby).c_str());
                return Done();
            }
            // OnLobbyDataUpdate ignores updates until this step is set, so it must be set before
            // the first wait or the answer would be dropped.
            m_step = kStepWaitForData;
            return kJobWaiting;
        }
        case kStepWaitForData:
            if (!m_arrived)
            {
                return kJobWaiting;
            }
            // For an invalid lobby ReadLobby is skipped, and a derived job's results keep their
            // initial values.
            if (m_valid)
            {
                ReadLobby();
            }
            else
            {
                dbTracef("SteamGetAdvertisementInfoAsync::Process: lobby %s does not exist",
                         SteamService::SteamIDToString(m_lobby).c_str());
            }
            return Done();
        case kStepDone:
            break;
    }
    return kJobFinished;
}

void SteamGetAdvertisementInfoAsync::OnLobbyDataUpdate(LobbyDataUpdate_t* update)
{
    // Only an update of the lobby's own data (the member id is the lobby) answers the request.
    if (m_step != kStepWaitForData || update->m_ulSteamIDLobby != m_lobby.ToUint64() ||
        update->m_ulSteamIDMember != m_lobby.ToUint64())
    {
        return;
    }
    m_arrived = true;
    m_valid = update->m_bSuccess != 0;
}

// Ends the job from the request step or the wait step. The flag is set after ReadLobby has run, so
// a caller that sees it set can use the results.
JobState SteamGetAdvertisementInfoAsync::Done()
{
    m_done = true;
    m_step = kStepDone;
    return kJobFinished;
}

SteamGetAnyAdvertisementInfoAsync::SteamGetAnyAdvertisementInfoAsync(
    CSteamID lobby, bool& done, int32_t& kind, AdvertisementInfo& advertisement, PartyInfo& party,
    ChatLobbyRecord& chat)
    : SteamGetAdvertisementInfoAsync(lobby, done),
      m_kind(kind),
      m_advertisement(advertisement),
      m_party(party),
      m_chat(chat)
{
    // The done flag is also set on failure, so the caller tells failure by the kind: it stays
    // kLobbyKindNone unless ReadLobby finds another.
    m_kind = kLobbyKindNone;
    m_advertisement.Reset();
    m_party.Reset();
    m_chat = ChatLobbyRecord();
}

bool SteamGetAnyAdvertisementInfoAsync::Create(AsyncJobDriver& driver, CSteamID lobby, bool& done,
                                               int32_t& kind, AdvertisementInfo& advertisement,
                                               PartyInfo& party, ChatLobbyRecord& chat)
{
    auto* job =
        new SteamGetAnyAdvertisementInfoAsync(lobby, done, kind, advertisement, party, chat);
    if (job == nullptr)
    {
        kind = kLobbyKindNone;
        done = true;
        return false;
    }
    driver.AddJob(job);
    return true;
}

void SteamGetAnyAdvertisementInfoAsync::ReadLobby()
{
    const CSteamID lobby = GetLobby();
    int32_t kind = kLobbyKindNone;
    if (!SteamLobbyService::GetAdvertisementType(lobby, kind))
    {
        return;
    }
    // Stored only once the type was read; the early return above leaves the caller's kind at
    // kLobbyKindNone and all three records reset.
    m_kind = kind;
    switch (kind)
    {
        case kLobbyKindMatch:
        case kLobbyKindAutomatch:
            // Match and automatch lobbies share one record, so the kind is passed along to tell
            // them apart.
            SteamAdvertisementService::GetLobbyData(lobby, m_advertisement, kind);
            break;
        case kLobbyKindParty:
            SteamPartyService::GetLobbyData(lobby, m_party);
            break;
        case kLobbyKindChat:
            SteamChatService::ReadChatLobby(lobby, m_chat);
            break;
        default:
            break;
    }
}
}  // namespace Net
