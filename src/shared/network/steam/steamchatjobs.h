#pragma once

// The Steam chat service's channel jobs: the channel search that pages through every chat
// lobby by instance number and then tidies the channel list, the join by id (enter the
// channel's lobby, or create it; a full or closed numbered lobby moves on to the next lobby of
// the name or opens a new instance), the join by name (a named lobby found by its key, or
// created) and the leave. Every join ends with one JoinChannelEvent carrying its result code;
// a create or enter call (or a join by name's search) that Steam leaves unanswered for
// kChatCallTimeoutSeconds fails the join with kJoinResultFailed. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kits/steam/steamid.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/core/chatchannelcache.h"
#include "shared/network/core/chatchannelinternal.h"
#include "shared/network/steam/safesteamcall.h"
#include "shared/network/steam/steamchatservice.h"
#include "shared/network/steam/steamrequestlobbylistasync.h"

namespace Net
{
// Steam's lobbies for chat: invisible to friends but listed by searches, 250 members.
inline constexpr int32_t kChatLobbyMemberLimit = 250;
// A call of a join that Steam has not answered by then fails the join; a consolidation join
// unanswered by then is given up.
inline constexpr int32_t kChatCallTimeoutSeconds = 10;

// The search behind the chat channel cache (the cache knows it by the name
// "GetChatChannelsAsync"). Searches start at least kSearchSpacingSeconds apart. Each pass asks
// for up to kResultCount chat lobbies from the lowest instance on; a full pass moves the lowest
// instance to the largest instance seen in it when lobbies already listed showed a spread,
// else one up. After the last pass the service refreshes its channel list into the cache entry
// (joining the oldest of two lobbies of one channel), the cache completes the entry, and the job
// ends once every such consolidation join has been answered or given up.
class SteamGetChatChannelsAsync : public SteamRequestLobbyListAsync
{
public:
    static constexpr const char* kName = "GetChatChannelsAsync";
    static constexpr int32_t kResultCount = 50;
    static constexpr int64_t kSearchSpacingSeconds = 10;

    SteamGetChatChannelsAsync(CacheFetchRequest& request, SteamChatService& service);
    ~SteamGetChatChannelsAsync() override;

    int32_t GetLowestInstance() const { return m_lowestInstance; }
    // The description of the last pass's request.
    const std::string& GetDescription() const { return m_description; }

protected:
    bool StartRequest(uint32_t pass) override;
    void OnLobby(CSteamID lobby) override;
    bool EndRequest() override;
    bool IsWaiting(float* secondsLeft) override;
    // Settles the consolidation joins answered; true when none is pending.
    bool IsFinished() override;

private:
    SteamChatService& m_service;
    ChatChannelCache::Entry* m_entry = nullptr;
    SteamChatService::ConsolidationJoins m_joins;
    std::string m_description;
    int32_t m_lowestInstance = 1;
    uint32_t m_count = 0;
    int32_t m_smallestInstance = 0;
    int32_t m_largestInstance = 0;
};

// Joins the channel of a known id: a built-in channel through the service, a lobby channel by
// entering its lobby, a pending channel by creating its lobby.
class SteamJoinChannelByIDAsyncJob : public JoinChannelAsyncJob
{
public:
    // The name of every join job that knows its channel id.
    static constexpr const char* kName = "JoinChannelAsyncJob";
    enum Step : int32_t
    {
        kStepStart = 0,
        kStepCreating = 1,
        kStepEntering = 2,
        kStepDone = 3,
    };

    SteamJoinChannelByIDAsyncJob(SteamChatService& service, uint64_t channelID, uint8_t flag);
    // Running (1) until done (2).
    JobState Process() override;

    Step GetStep() const { return m_step; }
    int32_t GetInstance() const { return m_instance; }
    uint64_t GetTriedID() const { return m_triedID; }

private:
    void Start();
    void OnCreated();
    void OnEntered();
    // Enters `lobby` (step 2) or creates a lobby for the job's name and instance (step 1);
    // a call Steam refuses fails the join.
    void Enter(CSteamID lobby);
    void Create();
    // Moves on from a full or closed numbered lobby: the next lobby of the name, else a new
    // instance.
    void TryNextLobby();
    void Complete(uint64_t joinedID);
    void Fail(int32_t code);

    SteamChatService& m_service;
    std::u16string m_name;
    int32_t m_instance = 0;
    uint64_t m_triedID;
    CSteamID m_enterLobby;
    SafeSteamCall<LobbyCreated_t> m_create;
    SafeSteamCall<LobbyEnter_t> m_enter;
    Step m_step = kStepStart;
};

// What the join by name's lobby list part reports to: a cache of its own that nothing asks,
// made before the lobby list base that takes it.
class ChatNameSearchCache
{
protected:
    ChatNameSearchCache();
    ~ChatNameSearchCache();

    CacheFetchRequest& GetRequest() { return *m_request; }

private:
    std::unique_ptr<Cache> m_cache;
    std::unique_ptr<CacheFetchRequest> m_request;
};

// Joins a named channel (instance 0), optionally of a Steam group: one search for the lobby
// with the name's key, then entering the first lobby found or creating one.
class SteamJoinChannelByNameAsyncJob : private ChatNameSearchCache,
                                       public SteamRequestLobbyListAsync
{
public:
    static constexpr const char* kName = "SteamJoinChannelByNameAsyncJob";
    static constexpr int32_t kResultCount = 10;

    enum Step : int32_t
    {
        kStepDecide = 0,
        kStepCreating = 1,
        kStepEntering = 2,
        kStepDone = 3,
    };

    // `clan` 0 for none.
    SteamJoinChannelByNameAsyncJob(SteamChatService& service, const std::u16string& name,
                                   uint64_t clan);

    Step GetStep() const { return m_step; }
    const std::string& GetDescription() const { return m_description; }

protected:
    bool StartRequest(uint32_t pass) override;
    void OnLobby(CSteamID lobby) override;
    bool EndRequest() override { return false; }
    // The join after the search: true when done.
    bool IsFinished() override;
    void OnRequestFailed() override;

private:
    void Decide();
    void OnCreated();
    void OnEntered();
    void Register();
    void Complete(uint64_t joinedID);
    void Fail(int32_t code);

    SteamChatService& m_service;
    std::u16string m_name;
    uint64_t m_clan;
    ChatLobbyRecord m_record;
    CSteamID m_found;
    std::string m_description;
    SafeSteamCall<LobbyCreated_t> m_create;
    SafeSteamCall<LobbyEnter_t> m_enter;
    Step m_step = kStepDecide;
};

// Leaves a channel in one step and reports it with a LeaveChannelEvent.
class SteamLeaveChannelAsyncJob : public LeaveChannelAsyncJob
{
public:
    static constexpr const char* kName = "LeaveChannelAsyncJob";
    SteamLeaveChannelAsyncJob(SteamChatService& service, uint64_t channelID);
    JobState Process() override;

private:
    SteamChatService& m_service;
};
}  // namespace Net
