#pragma once

// The jobs that fetch the data of one lobby by its id (a lobby the local user is not in, such
// as one an invitation names): Steam is asked for the lobby's data, and once it reports the
// lobby itself the lobby is read. There is no time-out: the job lives until Steam answers.
// The caller's done flag is set when the job ends, whatever the outcome. Main thread.

#include <cstdint>

#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamid.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/core/asyncjob.h"

namespace Net
{
class AdvertisementInfo;
class AsyncJobDriver;
class PartyInfo;
struct ChatLobbyRecord;

class SteamGetAdvertisementInfoAsync : public AsyncJob
{
public:
    // Listens for LobbyDataUpdate_t from now on; `done` is cleared and must outlive the job.
    SteamGetAdvertisementInfoAsync(CSteamID lobby, bool& done);
    // Stops listening.
    ~SteamGetAdvertisementInfoAsync() override = default;

    // Asks Steam for the lobby's data, then waits for it and reads it.
    JobState Process() override;

    CSteamID GetLobby() const { return m_lobby; }

protected:
    // Reads the lobby once its data arrived.
    virtual void ReadLobby() = 0;

private:
    enum Step : int32_t
    {
        kStepRequest = 0,
        kStepWaitForData = 1,
        kStepDone = 2,
    };

    void OnLobbyDataUpdate(LobbyDataUpdate_t* update);
    JobState Done();

    CCallback<SteamGetAdvertisementInfoAsync, LobbyDataUpdate_t> m_dataUpdate;
    Step m_step = kStepRequest;
    CSteamID m_lobby;
    bool m_arrived = false;
    bool m_valid = false;
    bool& m_done;
};

// Reads a lobby of any kind: the kind into `kind` (0 when it cannot be read, then nothing else
// is), then a match or automatch lobby into `advertisement`, a party lobby into `party`, a chat
// lobby into `chat`. Each record is reset when the job is made.
class SteamGetAnyAdvertisementInfoAsync : public SteamGetAdvertisementInfoAsync
{
public:
    SteamGetAnyAdvertisementInfoAsync(CSteamID lobby, bool& done, int32_t& kind,
                                      AdvertisementInfo& advertisement, PartyInfo& party,
                                      ChatLobbyRecord& chat);

    // A new job added to `driver`, which owns it. False when it cannot be allocated: then
    // `kind` is 0 and `done` is set at once.
    static bool Create(AsyncJobDriver& driver, CSteamID lobby, bool& done, int32_t& kind,
                       AdvertisementInfo& advertisement, PartyInfo& party, ChatLobbyRecord& chat);

protected:
    void ReadLobby() override;

private:
    int32_t& m_kind;
    AdvertisementInfo& m_advertisement;
    PartyInfo& m_party;
    ChatLobbyRecord& m_chat;
};
}  // namespace Net
