#pragma once

// The network glue of a network match: turns the match events and the synchronisation
// messages of the session's network-listener list into session calls (a station lost, a pause
// flag of a peer, a kick notice). Made by the network game start and held by the session,
// which adds its delegate at the match start and removes it at the end.
//
// A kick notice is obeyed only from a station of the match and only after this machine saw the
// vote against its own station decided; a forged, short or unreadable notice is dropped.
//
// Main thread.

#include <cstdint>

namespace Net
{
class Event;
class MatchEvent;
class RemovePlayerEvent;
class MessageEvent;
}  // namespace Net

class GameObj;

class GameObjController
{
public:
    explicit GameObjController(GameObj& session);
    virtual ~GameObjController();
    GameObjController(const GameObjController&) = delete;
    GameObjController& operator=(const GameObjController&) = delete;

    virtual void OnNetworkEvent(const Net::Event& event);
    virtual void OnSyncMessage(const Net::MessageEvent& event);
    virtual void OnMatchEvent(const Net::MatchEvent& event);

    // The lag arbitrator decided that the match votes this machine out.
    void SetVotedOutDecided(bool decided) { m_votedOutDecided = decided; }
    bool IsVotedOutDecided() const { return m_votedOutDecided; }
    // Kick notices dropped (forged, unreadable or without a decided vote).
    int32_t GetRefusedKickNotices() const { return m_refusedKicks; }

private:
    void OnDropRequestMessage(const Net::MessageEvent& event);
    void OnStationDisconnected(const Net::RemovePlayerEvent& event);

    GameObj& m_session;
    bool m_votedOutDecided = false;
    int32_t m_refusedKicks = 0;
};
