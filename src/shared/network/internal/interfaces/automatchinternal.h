#pragma once

// The network manager's automatch object. The party leader builds a party (a team at the
// automatch service) and starts a search; the service matches teams and has one machine host
// and the others join a match through the advertisement object. This object then seats its
// player on his team (asking for a slot, or a swap), readies him once the match holds every
// player the match type needs, and completes when every player sits ready on a station that
// acknowledged the current description. It relays party text and data as whispers.
//
// Every service request is a named job on the network job driver; while one of the six
// automatch jobs runs the tick waits. A service that answers with no job leaves the automatch
// where it is (the plain service set's). Automatch matches are hosted with the automatch
// password: it marks them (one fixed text in every copy of the program) and protects nothing.
//
// Main thread. Its own step is stepped by the service driver.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/automatchmapcache.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/automatchrecords.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AccountInterface;
class AdvertisementInternal;
class AsyncJobDriver;
class AutomatchService;
class ChatInternal;
class InvitationInternal;
class MatchInterface;
class NetworkManagerInternal;
class SwapSlotRequest;

inline constexpr int32_t kAutomatchEventPollComplete = 1;
inline constexpr int32_t kAutomatchEventPartyText = 6;

// Type 1: the search ended; succeeded when the result is 2 (every player seated and ready).
class AutomatchPollCompleteEvent : public AutomatchEvent
{
public:
    static constexpr int32_t kResultSuccess = 2;

    AutomatchPollCompleteEvent(int32_t searchResult, const AutomatchSettings& searched)
        : AutomatchEvent(kAutomatchEventPollComplete, searchResult == kResultSuccess ? 1 : 0),
          result(searchResult),
          settings(searched)
    {
    }

    int32_t result;
    AutomatchSettings settings;  // what the search was for
    std::u16string text;         // empty
};

// Type 6: party text was sent.
class AutomatchSendPartyTextEvent : public AutomatchEvent
{
public:
    AutomatchSendPartyTextEvent(uint64_t sender, std::u16string name, std::u16string line)
        : AutomatchEvent(kAutomatchEventPartyText, 1),
          senderID(sender),
          senderName(std::move(name)),
          text(std::move(line))
    {
    }

    uint64_t senderID;
    std::u16string senderName;
    std::u16string text;
};

// What the automatch works with; any may be null (without a job driver no request runs,
// without the match nothing is seated).
struct AutomatchServices
{
    AsyncJobDriver* jobs = nullptr;
    AutomatchService* service = nullptr;
    AccountInterface* account = nullptr;
    MatchInterface* match = nullptr;
    InvitationInternal* invitation = nullptr;
    ChatInternal* chat = nullptr;  // the party whispers
    AdvertisementInternal* advertisement = nullptr;
    // Where the automatch events go (empty: the listener registry).
    std::function<void(const Event&)> sink;

    static AutomatchServices Of(NetworkManagerInternal& manager);
};

class AutomatchInternal : public AutomatchInterface, public InvitationListener, public AsyncJob
{
public:
    // The automatch password (14 characters) every automatch match is hosted with.
    static const std::u16string kAutomatchPassword;
    // A slot action within this many seconds of the last one is recent.
    static constexpr int64_t kSlotActionSeconds = 1;
    static constexpr int64_t kPollSeconds = 20;

    explicit AutomatchInternal(AutomatchServices services);

    // AutomatchInterface
    bool IsActive() const override;
    bool IsCreatingParty() const override;
    bool IsDestroyingParty() const override;
    bool IsInParty() const override;
    bool IsPartyLeader() const override;
    bool GetAutomatchState(AutomatchSettings& settings, AutomatchInfo& info) const override;
    bool SendPartyMessage(const std::u16string& text) override;
    bool SendPartyData(const std::vector<uint8_t>& data) override;
    bool RemovePartyMember(uint64_t userID) override;
    bool CreateParty() override;
    uint64_t GetTeamID() const override { return m_automatchTeamID; }
    uint64_t GetPartyID() const override { return m_partyID; }
    bool GetPartyMembers(std::vector<AutomatchPartyMember>& out) override;
    bool StartPolling(uint8_t matchType, const std::vector<AutomatchSearchMember>& members,
                      const std::vector<std::u16string>& maps, const std::string& text) override;
    void StopPolling() override;
    void LeaveParty() override;
    void GetMaps(std::vector<AutomatchMapRecord>& out) override;

    // The advertisement object's host and join jobs ended.
    void OnHostComplete(bool success);
    void OnJoinComplete(const AdvertisementInfo& joined, bool success);
    // A swap request reached the local player's slot; true when the automatch answered it.
    bool OnSwapSlotRequest(const SwapSlotRequest& request);
    // Whether a party invitation into the team may go out.
    bool ValidateExtendAutomatchInvitation(uint64_t teamID) const;
    // Every player seated and ready: the search is over.
    void OnCompleteWithSuccess();
    // The service's report of the running search (the service's jobs fill it).
    void SetAutomatchInfo(const AutomatchInfo& info) { m_info = info; }
    // The service's answers (from its jobs).
    void SetAutomatchID(uint64_t id) { m_automatchID = id; }
    void SetTeamID(uint64_t id) { m_automatchTeamID = id; }
    void SetPartyID(uint64_t id) { m_partyID = id; }
    // The party's members as the service lists them, its leader first.
    void SetMembers(const std::vector<AutomatchPartyMember>& members);
    // The local player's team in the match the service chose.
    void SetTeam(uint8_t teamID) { m_settings.teamID = teamID; }

    // The tick; always waits for the next frame.
    JobState Process() override;
    // Invitation type 0 (one arrived): measures the inviting user's ping.
    void OnInvitationEvent(const InvitationEvent& event) override;

    // Asks the platform for the automatch maps; false when it starts nothing.
    bool RequestMaps();
    AutomatchMapCache& GetMapCache() { return m_maps; }
    const AutomatchSettings& GetSettings() const { return m_settings; }

private:
    struct Member
    {
        std::u16string name;
        uint64_t userID = 0;
        uint32_t isMember = 1;
        uint16_t pingMS = 0;
    };

    bool IsJobPending(const char* name) const;
    bool IsAnyAutomatchJobPending() const;
    bool IsOnline() const;
    bool GetLocalUser(uint64_t& userID, std::u16string& name) const;
    // The match's connection refusals shared by CreateParty and StartPolling (traced).
    bool RefuseForMatchState(const char* operation) const;
    void Reset();
    void AddJob(OwnedJob job);
    void Post(const Event& event) const;
    void SeatInMatch();
    void RequestCorrectSlot();
    void RequestSlotOfTeam(int32_t slot, const char* trace);
    bool SlotActionIsRecent() const;
    void SendWhispers(const std::u16string& tag, const std::u16string& text);

    AutomatchServices m_services;
    uint64_t m_automatchID = ~uint64_t{0};
    uint64_t m_automatchTeamID = ~uint64_t{0};
    uint64_t m_partyID = ~uint64_t{0};
    std::vector<Member> m_members;
    bool m_isPolling = false;
    bool m_stopRequested = false;
    bool m_leaveRequested = false;
    int64_t m_lastPollTime = 0;
    int64_t m_lastSlotRequestTime = 0;
    AutomatchSettings m_settings;
    AutomatchInfo m_info;
    AutomatchMapCache m_maps;
};
}  // namespace Net
