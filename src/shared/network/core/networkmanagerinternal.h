#pragma once

// The network manager: the one owner of the service set, the three job drivers, every service
// object, the session manager and the datastore. Create builds them in a fixed order (the
// datastore, the drivers, the service set, the service objects, the session manager, the
// match-side objects, then the long-lived objects' job parts on the service driver); Destroy
// tears them down in the reverse order of their use (docs/design/network.md). An object whose
// allocation fails stays null and its accessor answers null. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace Net
{
class AccountInternal;
class AccountManagementInternal;
class AchievementInternal;
class AdvertisementInternal;
class AsyncJob;
class AsyncJobDriver;
class AutomatchInternal;
class ChatInternal;
class Datastore;
class DownloadInternal;
class InvitationInternal;
class LeaderboardInternal;
class MatchControl;
class MatchInternal;
class MessageInternal;
class NewsInternal;
class PartyInternal;
class QuickMatchInternal;
class RelationshipInternal;
class ServiceInterface;
class SessionManager;
class StatsInternal;
class VoiceInternal;

class NetworkManagerInternal : public NetworkManager, public NetworkMemoryPool
{
public:
    static constexpr uint32_t kMaxFrameDelta = 2500;
    // The ready loop of one Update runs at most this many passes; jobs still asking to run at
    // once are traced and run next frame.
    static constexpr int32_t kMaxReadyPasses = 64;
    static constexpr int32_t kJobDriverCount = 3;

    // The manager Create built, or null (a test's installed manager is not one).
    static NetworkManagerInternal* Get();

    NetworkManagerInternal(std::string productTag, std::u16string applicationName,
                           int32_t downloaderGameNumber, std::u16string downloaderPath);
    ~NetworkManagerInternal() override;
    NetworkManagerInternal(const NetworkManagerInternal&) = delete;
    NetworkManagerInternal& operator=(const NetworkManagerInternal&) = delete;

    // Set-up and teardown (Create and Destroy run them).
    void ParseCommandLine(int argc, const char* const* argv);
    void Build(std::unique_ptr<FileAccessor> fileAccessor);
    void Teardown();

    // NetworkManager
    void Update() override;
    void GetRunningJobNames(std::vector<std::string>& names) override;
    void GetLongestServerCall(std::string& name, uint32_t& milliseconds) override;
    void ServiceOperation1(int32_t argument) override;
    void ServiceOperation2() override;
    bool CheckForStartupInvitation() override;
    bool ServiceQuery1(int32_t argument) override;
    bool ServiceQuery2(int32_t argument) override;
    void SetTransportParameter(int32_t value) override;
    AccountInterface* GetAccountInterface() override;
    AccountManagementInterface* GetAccountManagementInterface() override;
    NewsInterface* GetNewsInterface() override;
    ChatInterface* GetChatInterface() override;
    RelationshipInterface* GetRelationshipInterface() override;
    LeaderboardInterface* GetLeaderboardInterface() override;
    AchievementInterface* GetAchievementInterface() override;
    AdvertisementInterface* GetAdvertisementInterface() override;
    AutomatchInterface* GetAutomatchInterface() override;
    QuickMatchInterface* GetQuickMatchInterface() override;
    PartyInterface* GetPartyInterface() override;
    VoiceInterface* GetVoiceInterface() override;
    MatchInterface* GetMatchInterface() override;
    MessageInterface* GetMessageInterface() override;
    StatsInterface* GetStatsInterface() override;
    InvitationInterface* GetInvitationInterface() override;
    DownloadInterface* GetDownloadInterface() override;
    UserService* GetUserService() override;

    // For the service objects: the drivers, the service set, the session manager, the
    // datastore and the concrete objects.
    AsyncJobDriver* GetJobDriver() const { return m_jobDriver; }
    AsyncJobDriver* GetCacheDriver() const { return m_cacheDriver; }
    AsyncJobDriver* GetServiceDriver() const { return m_serviceDriver; }
    ServiceInterface* GetServiceSet() const { return m_serviceSet; }
    SessionManager* GetSessionManager() const { return m_sessionManager; }
    Datastore* GetDatastore() const { return m_datastore; }
    // The match object (null when the program installed no match factory, see matchfactory.h).
    MatchInternal* GetMatch() const { return m_match; }
    // The match object or the stand-in, never the override of SetMatchInterface.
    MatchInterface* GetMatchObject() const { return m_matchObject; }
    MessageInternal* GetMessage() const { return m_message; }
    // The party object (null when the program installed no party factory, see partyfactory.h).
    PartyInternal* GetParty() const { return m_party; }
    VoiceInternal* GetVoice() const { return m_voice; }
    NewsInternal* GetNews() const { return m_news; }
    ChatInternal* GetChat() const { return m_chat; }
    RelationshipInternal* GetRelationship() const { return m_relationship; }
    AccountInternal* GetAccount() const { return m_account; }
    LeaderboardInternal* GetLeaderboard() const { return m_leaderboard; }
    AdvertisementInternal* GetAdvertisement() const { return m_advertisement; }
    QuickMatchInternal* GetQuickMatch() const { return m_quickMatch; }
    InvitationInternal* GetInvitation() const { return m_invitation; }
    AutomatchInternal* GetAutomatch() const { return m_automatch; }

    // The settings Create was given and the command line's options.
    uint32_t GetFrameDelta() const { return m_frameDelta; }
    const std::string& GetProductTag() const { return m_productTag; }
    const std::u16string& GetApplicationName() const { return m_applicationName; }
    int32_t GetDownloaderGameNumber() const { return m_downloaderGameNumber; }
    const std::u16string& GetDownloaderPath() const { return m_downloaderPath; }
    // False when the option is absent.
    bool GetOption(const std::string& name, std::string& value) const;
    // False when "-nosessionthread" was given.
    bool SessionThreadEnabled() const;

    // A match's own view in place of the match object (null: the match object again; not
    // owned).
    void SetMatchInterface(MatchInterface* match) { m_matchOverride = match; }

    // Test seam: the next `count` pool allocations of the build succeed, every later one fails
    // (-1, the default, fails none). Read by Build only.
    static void FailBuildAllocationsAfterForTests(int32_t count);

private:
    uint32_t m_lastUpdateTime = 0;
    uint32_t m_frameDelta = 0;
    std::string m_productTag;
    std::u16string m_downloaderPath;
    std::u16string m_applicationName;
    int32_t m_downloaderGameNumber = 0;
    std::map<std::string, std::string> m_options;
    ServiceInterface* m_serviceSet = nullptr;
    Datastore* m_datastore = nullptr;
    AsyncJobDriver* m_jobDriver = nullptr;
    AsyncJobDriver* m_cacheDriver = nullptr;
    AsyncJobDriver* m_serviceDriver = nullptr;
    AccountInternal* m_account = nullptr;
    NewsInternal* m_news = nullptr;
    ChatInternal* m_chat = nullptr;
    RelationshipInternal* m_relationship = nullptr;
    LeaderboardInternal* m_leaderboard = nullptr;
    AchievementInternal* m_achievement = nullptr;
    AdvertisementInternal* m_advertisement = nullptr;
    MatchInternal* m_match = nullptr;         // null with the stand-in
    MatchControl* m_matchControl = nullptr;   // the same, as the advertisement object sees it
    MatchInterface* m_matchObject = nullptr;  // owned: the match or the stand-in
    AsyncJob* m_matchJob = nullptr;           // its job part
    SessionManager* m_sessionManager = nullptr;
    AutomatchInternal* m_automatch = nullptr;
    QuickMatchInternal* m_quickMatch = nullptr;
    PartyInternal* m_party = nullptr;         // null with the stand-in
    PartyInterface* m_partyObject = nullptr;  // owned: the party or the stand-in
    AsyncJob* m_partyJob = nullptr;           // its job part
    VoiceInternal* m_voice = nullptr;
    MessageInternal* m_message = nullptr;
    StatsInternal* m_stats = nullptr;
    AccountManagementInternal* m_accountManagement = nullptr;
    InvitationInternal* m_invitation = nullptr;
    DownloadInternal* m_download = nullptr;

    MatchInterface* m_matchOverride = nullptr;  // see SetMatchInterface
};
}  // namespace Net
