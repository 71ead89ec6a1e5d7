/*
 * Runs one global manager that answers for a network with no match and no user. Create builds the
 * instance and publishes it as NetworkManager::Instance, and Destroy takes back both. Pump
 * delivers account events first, then leaderboard events, and runs the optional hook last.
 * Channels and mute states sit in small vectors that are searched from the front.
 */
#include "shared/network/core/networkmanagerimp.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace Net
{
namespace
{
std::unique_ptr<NetworkManagerImp> g_manager;

// No match exists offline.
class OfflineMatchInterface : public MatchInterface
{
public:
    bool GetMatchInfo(MatchInfo&) const override { return false; }
    bool IsHost() const override { return false; }
    bool GetLocalPeer(StationInfo&) const override { return false; }
    bool GetPeerInfo(uint64_t, StationInfo&) const override { return false; }
    bool GetLocalStation(StationInfo&) const override { return false; }
    bool GetMembers(std::vector<MatchPlayerInfo>& out) const override
    {
        // Emptied although the answer is false, so a reused vector does not keep players of an
        // earlier match.
        out.clear();
        return false;
    }
    void SetSlotRandomRaceAndHero(int32_t, uint8_t, uint8_t) override {}
    void ResetSlot(int32_t) override {}
};

// Nobody is signed in offline.
class OfflineUserService : public UserService
{
public:
    uint64_t GetLocalUserID() const override { return 0; }
};

// Makes a channel code readable for the trace, highest byte first: 0x41424344 becomes "ABCD", and
// 0x41420044 becomes "AB?D" because a zero byte cannot be printed.
std::string ChannelText(uint32_t channel)
{
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i)
    {
        const char c = static_cast<char>((channel >> (24 - 8 * i)) & 0xFF);
        text[static_cast<size_t>(i)] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}
}  // namespace

NetworkManagerImp* NetworkManagerImp::Get()
{
    return g_manager.get();
}

bool NetworkManagerImp::Create(const Setup& setup)
{
    if (g_manager != nullptr)
    {
        return false;
    }
    g_manager = std::make_unique<NetworkManagerImp>(setup);
    NetworkManager::SetInstance(g_manager.get());
    dbTracef("NET -- Network manager created for '%s' (offline)", setup.productTag.c_str());
    return true;
}

void NetworkManagerImp::Destroy()
{
    if (g_manager == nullptr)
    {
        return;
    }
    // Unpublishes only if this manager is still the published one; an instance set by other code
    // in the meantime stays.
    if (NetworkManager::Instance() == g_manager.get())
    {
        NetworkManager::SetInstance(nullptr);
    }
    g_manager.reset();
}

NetworkManagerImp::NetworkManagerImp(const Setup& setup)
    : m_setup(setup),
      m_match(std::make_unique<OfflineMatchInterface>()),
      m_user(std::make_unique<OfflineUserService>())
{
    // The arguments are kept as copies: the caller's vector need not outlive the manager.
    for (int i = 0; i < setup.argc && setup.argv != nullptr; ++i)
    {
        m_argv.emplace_back(setup.argv[i] != nullptr ? setup.argv[i] : "");
    }
    // A separate loop, because growing m_argv can move its strings and leave earlier c_str
    // pointers dangling. m_argv must not change after this.
    for (const std::string& argument : m_argv)
    {
        m_argvPointers.push_back(argument.c_str());
    }
    // The copied setup still points at the caller's array until this line redirects it to the
    // manager's own.
    m_setup.argv = m_argvPointers.empty() ? nullptr : m_argvPointers.data();
}

NetworkManagerImp::~NetworkManagerImp() = default;

MatchInterface* NetworkManagerImp::GetMatchInterface()
{
    // The override is not owned, so whoever set it must clear it before destroying the service.
    return m_matchOverride != nullptr ? m_matchOverride : m_match.get();
}

void NetworkManagerImp::Pump()
{
    ++m_pumps;
    Net::GetAccountInterface().DispatchEvents(&ListenerRegistry::Dispatch);
    m_leaderboard.DispatchEvents();
    if (m_pumpHook)
    {
        // A copy: the hook may replace itself.
        const std::function<void()> hook = m_pumpHook;
        hook();
    }
}

UserService* NetworkManagerImp::GetUserService()
{
    return m_user.get();
}

bool NetworkManagerImp::HasSession(uint32_t, int32_t) const
{
    return false;
}

void NetworkManagerImp::LeaveSession(uint32_t, int32_t) {}

bool NetworkManagerImp::RegisterChannel(uint32_t channel, int32_t)
{
    if (IsChannelRegistered(channel))
    {
        dbTracef("MessageInternal::CreateChannel: Channel %s already exists",
                 ChannelText(channel).c_str());
        return false;
    }
    m_channels.push_back(channel);
    dbTracef("MessageInternal::CreateChannel: Created channel %s", ChannelText(channel).c_str());
    return true;
}

bool NetworkManagerImp::UnregisterChannel(uint32_t channel)
{
    const auto found = std::find(m_channels.begin(), m_channels.end(), channel);
    if (found == m_channels.end())
    {
        dbTracef("MessageInternal::DestroyChannel: Channel %s does not exist",
                 ChannelText(channel).c_str());
        return false;
    }
    m_channels.erase(found);
    return true;
}

bool NetworkManagerImp::IsChannelRegistered(uint32_t channel) const
{
    return std::find(m_channels.begin(), m_channels.end(), channel) != m_channels.end();
}

void NetworkManagerImp::SetLocalVersion(const VersionRecord& record)
{
    // Each call allocates a new copy and frees the previous one, so a pointer obtained earlier
    // from GetLocalVersion becomes invalid.
    m_version = std::make_unique<VersionRecord>(record);
}

const VersionRecord* NetworkManagerImp::GetLocalVersion() const
{
    return m_version.get();
}

void NetworkManagerImp::SetMuteState(uint64_t userId, int32_t, bool muted)
{
    // Updates the user's entry in place, which keeps one entry per user. The channel argument is
    // ignored: a mute applies to the user as a whole.
    for (auto& entry : m_muted)
    {
        if (entry.first == userId)
        {
            entry.second = muted;
            return;
        }
    }
    m_muted.emplace_back(userId, muted);
}

int32_t NetworkManagerImp::GetMuteState(uint64_t userId) const
{
    for (const auto& entry : m_muted)
    {
        if (entry.first == userId)
        {
            // An entry set to unmuted gives 0, which stays distinct from the -1 of a user without
            // an entry.
            return entry.second ? 1 : 0;
        }
    }
    return -1;
}
}  // namespace Net
