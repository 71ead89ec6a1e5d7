#pragma once

// What the advertisement object and its host and join jobs ask of the match object and of the
// match's session. The match object (Net::MatchInternal) and the session (Net::Session) live in
// libraries above the core; the core reaches them only through these interfaces, which they
// implement. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/peeraddinfo.h"
#include "shared/network/internal/interfaces/pingreport.h"
#include "shared/network/session/sessionevent.h"

namespace Net
{
class MatchInfo;

// The match's peer-to-peer session: hosting, joining, leaving, its event queue and settings.
class SessionControl
{
public:
    enum State : int32_t
    {
        STATE_INVALID = 0,
        STATE_DISCONNECTED = 1,
        STATE_CONNECTING = 2,
        STATE_CONNECTED = 3,
    };

    virtual ~SessionControl() = default;

    virtual void Reset(const SessionReason& reason) = 0;
    virtual bool Host(const std::string& hostAddress, uint64_t lobbyId,
                      const std::vector<uint8_t>& customData) = 0;
    virtual bool Connect(const std::string& hostAddress, uint64_t lobbyId,
                         const std::vector<uint8_t>& customData) = 0;
    virtual void Disconnect(const SessionReason& reason) = 0;
    // The next event (the caller owns it), or null.
    virtual SessionEventPtr GetEvent() = 0;

    virtual void SetSessionData(const std::vector<uint8_t>& data) = 0;
    virtual void SetHostGameStarted(bool started) = 0;
    virtual void SetVisible(bool visible) = 0;

    virtual uint32_t GetPingForPeer(uint16_t peerId) = 0;
    virtual State GetState() = 0;
    virtual uint16_t GetLocalPeerId() = 0;
    virtual bool IsHost() = 0;
    // The local-network address of the session's transport as text and as its identifier;
    // false when the transport has none.
    virtual bool GetLocalLanAddress(std::string& text, uint64_t& identifier) const = 0;
};

// The match object: the program's match interface, and the description, join data and session
// events the advertisement object handles.
class MatchControl : public MatchInterface
{
public:
    using MatchInterface::GetMatchInfo;
    // The description held, null when not in a match.
    virtual MatchInfo* GetMatchInfo() = 0;
    // A fresh description for a host or a join, replacing any; null without memory.
    virtual MatchInfo* CreateMatchInfo() = 0;
    virtual void DestroyMatchInfo() = 0;
    // The platform's lobby was created or entered.
    virtual void OnJoinAdvertisementSuccess() = 0;
    // The match's session, null when none.
    virtual SessionControl* GetSession() const = 0;
    // The local machine's join data and its bytes; false when there is no local user or a
    // ranked match lacks a rating.
    virtual bool CreatePeerAddInfo(const std::u16string& password, PeerAddInfo& out,
                                   std::vector<uint8_t>& bytes,
                                   const std::vector<PeerPingInfo>& pings,
                                   const std::vector<uint64_t>& groupUserIDs, bool stationFlag) = 0;
    // One event of the session; false for the types the match does not take.
    virtual bool HandleSessionEvent(const SessionEvent& event) = 0;
    // Drops every peer of the match.
    virtual void PeerRemoveAll() = 0;
};
}  // namespace Net
