#pragma once

// The network manager the application creates at start-up ("NetworkGlobal") and destroys at
// exit, with the services the application drives. This one is offline: no user is signed in,
// no match, party session or voice chat exists, and nothing goes over the network; it keeps
// what it is told (channels, the version record, the chat filter, the content value, the
// push-to-talk state) so that the program behaves as it would with a network that stays
// silent. While it exists it is also NetworkManager::Instance. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace Net
{
// The compatibility record handed to the advertisement service.
struct VersionRecord
{
    std::string text1;
    std::string build;
    std::string text3;
    uint32_t contentChecksum = 0;
    uint32_t version = 0;
    uint32_t engineChecksum = 0;
    bool developer = false;
};

// Reads and writes files of the network services (the download cache): one open file at a
// time. Lengths come as two 32-bit halves; every operation on a closed accessor answers
// false or 0.
class FileAccessor
{
public:
    // Seek origins (not the C library's values).
    enum class SeekOrigin : int32_t
    {
        Start = 0,
        End = 1,      // the offset counts back from the end
        Current = 2,  // the offset counts forward from the current position
    };

    virtual ~FileAccessor() = default;
    // `name` is a plain file name: no "..", separator or drive.
    virtual bool Open(const char* name, bool write) = 0;
    virtual void Close() = 0;
    // Removes the file last opened (closing it first); true only when it was removed.
    virtual bool Delete() = 0;
    // The whole file from its start into `buffer`: its size when `length` bytes were read,
    // else 0 and an empty buffer.
    virtual uint32_t ReadAll(std::vector<uint8_t>& buffer, uint32_t length,
                             uint32_t lengthHigh) = 0;
    virtual bool Write(const void* data, uint32_t length, uint32_t lengthHigh) = 0;
    // False also when the free space cannot be determined.
    virtual bool IsSpaceAvailable(uint32_t neededLow, uint32_t neededHigh) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual bool Seek(SeekOrigin origin, int64_t offset) = 0;
    virtual bool SetRoot(const char* name) = 0;
};

class NetworkManagerImp : public NetworkManager
{
public:
    struct Setup
    {
        std::string productTag;
        std::u16string productTagWide;
        std::u16string locale;
        uint32_t version = 0;
        uint32_t reserved = 0;
        std::u16string userData;
        std::u16string commandLine;
        FileAccessor* fileAccessor = nullptr;  // not owned
        int argc = 0;
        const char* const* argv = nullptr;
    };

    // Null before Create and after Destroy.
    static NetworkManagerImp* Get();
    // False when a manager exists already.
    static bool Create(const Setup& setup);
    static void Destroy();

    explicit NetworkManagerImp(const Setup& setup);
    ~NetworkManagerImp() override;

    const Setup& GetSetup() const { return m_setup; }

    // NetworkManager
    MatchInterface* GetMatchInterface() override;
    UserService* GetUserService() override;
    // The offline statistics store (kept in the folder of SetOfflineStatsFolder).
    LeaderboardInterface* GetLeaderboardInterface() override { return &m_leaderboard; }

    // A running match's own service in place of the offline one (null: offline again); not
    // owned.
    void SetMatchInterface(MatchInterface* service) { m_matchOverride = service; }
    // Runs on every Pump, for the direct match's transport and session (empty: none).
    void SetPumpHook(std::function<void()> hook) { m_pumpHook = std::move(hook); }
    // The port a hosted direct match listens on (the switch "-netport"); 0 none given.
    void SetDirectPort(uint16_t port) { m_directPort = port; }
    uint16_t GetDirectPort() const { return m_directPort; }

    // One update pass; the frame loop calls it once per frame. Delivers the events of the
    // account (title data, sign-in), then the answers of the statistics service.
    void Pump();
    int32_t GetPumpCount() const { return m_pumps; }
    void RenderOverlay() {}

    // Match service: connection, leaving, the published state.
    bool IsMatchConnected() const { return false; }
    bool IsMatchDisconnected() const { return true; }
    bool HasActiveMatch() const { return false; }
    void LeaveMatch() {}
    int32_t GetMatchState() const { return 1; }
    // Session layer: no session exists.
    bool IsSessionConnected() const { return false; }
    bool HasSession(uint32_t channel, int32_t kind) const;
    void LeaveSession(uint32_t channel, int32_t kind);

    // Message channels by four-character code; false when already registered / unknown.
    bool RegisterChannel(uint32_t channel, int32_t flags);
    bool UnregisterChannel(uint32_t channel);
    bool IsChannelRegistered(uint32_t channel) const;

    // Advertisement service
    void SetLocalVersion(const VersionRecord& record);
    const VersionRecord* GetLocalVersion() const;
    // Voice service: disabled offline.
    bool IsVoiceEnabled() const { return false; }
    void SetPushToTalk(bool on) { m_pushToTalk = on; }
    bool GetPushToTalk() const { return m_pushToTalk; }
    void SetMuteState(uint64_t userId, int32_t channel, bool muted);
    // -1 when never set for the user.
    int32_t GetMuteState(uint64_t userId) const;
    // Chat service
    void SetFilterWords(std::vector<std::u16string> words) { m_filterWords = std::move(words); }
    const std::vector<std::u16string>& GetFilterWords() const { return m_filterWords; }
    // The content catalog's value handed over by the application.
    void SetContentValue(uint32_t value) { m_contentValue = value; }
    uint32_t GetContentValue() const { return m_contentValue; }

private:
    Setup m_setup;
    std::vector<std::string> m_argv;
    std::vector<const char*> m_argvPointers;
    std::unique_ptr<MatchInterface> m_match;
    MatchInterface* m_matchOverride = nullptr;
    std::function<void()> m_pumpHook;
    uint16_t m_directPort = 0;
    std::unique_ptr<UserService> m_user;
    OfflineLeaderboard m_leaderboard;
    int32_t m_pumps = 0;
    std::vector<uint32_t> m_channels;
    std::unique_ptr<VersionRecord> m_version;
    bool m_pushToTalk = false;
    std::vector<std::pair<uint64_t, bool>> m_muted;
    std::vector<std::u16string> m_filterWords;
    uint32_t m_contentValue = 0;
};
}  // namespace Net
