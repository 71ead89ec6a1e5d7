#pragma once

// The match chat: sends the local player's lines to the other machines on the chat channel,
// turns received lines, system notices and join or leave notices into chat lines, decides for
// each line whether the local player may see it and hands it to the observers.
//
// Who sent a received line is the transport's sender: its id and name are taken from the slot
// that the sending station runs, never from the body. A team line or a line with excluded
// players goes only to the machines whose player may read it.
//
// Main thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game/src/gameobj/appchatinterface.h"
#include "game/game/src/gameobj/messages/gamemsgchat.h"

namespace Net
{
class Event;
}

class GameObjChat : public AppChatInterface
{
public:
    // A shown line is cut to this many characters; a sent one to kMaxSentUnits.
    static constexpr size_t kShownChars = 95;
    static constexpr size_t kMaxSentUnits = 511;
    static constexpr int32_t kGameEventGG = 86;

    // What the chat needs of the match and the network around it.
    class Match
    {
    public:
        virtual ~Match() = default;

        // The person slot a station runs: its player id (0 for an observer) and name.
        virtual bool FindStationPerson(uint64_t station, uint32_t& playerId,
                                       std::u16string& name) const = 0;
        // The other machines of the match with the player id of their person (0 for none).
        struct Viewer
        {
            uint64_t station = 0;
            uint32_t playerId = 0;
        };
        virtual std::vector<Viewer> GetRemoteViewers() const = 0;
        virtual uint64_t GetLocalStation() const = 0;
        virtual bool PlayerExists(uint32_t playerId) const = 0;
        virtual bool IsEliminated(uint32_t playerId) const = 0;
        virtual bool AreAllies(uint32_t a, uint32_t b) const = 0;
        // Whether the local user muted the person of that player id.
        virtual bool IsMuted(uint32_t playerId) const = 0;
        virtual bool IsConnected() const = 0;
        virtual void SendToStation(uint64_t station, const GameMsgChat& message) = 0;
        virtual void SendGameEvent(int32_t kind) = 0;
    };

    GameObjChat(Match& match, std::u16string localName, uint32_t localPlayerId);
    ~GameObjChat() override;
    GameObjChat(const GameObjChat&) = delete;
    GameObjChat& operator=(const GameObjChat&) = delete;

    // AppChatInterface; observers are called in registration order. One added during a
    // notification is added when it ends; one removed during it is not called again.
    void AddObserver(Observer* observer) override;
    void RemoveObserver(Observer* observer) override;

    // The local player's line: trimmed, sent to the machines allowed to read it, shown here.
    void Send(bool teamOnly, const std::u16string& text,
              const std::vector<uint32_t>& excluded = {});
    // The HUD's chat box: the players the local user muted are excluded. A line the chat
    // flood guard refuses is not sent; the local player sees string 556005 instead. False
    // for a refused line.
    bool SendFromHud(bool teamOnly, const std::u16string& text);
    // The HUD's line once the flood guard let it pass: sent as Send does, the players the
    // local user muted excluded.
    void SendInGameChat(bool teamOnly, const std::u16string& text);
    // The local player's id, known once the load gave the slots their players (0: none).
    void SetLocalPlayerId(uint32_t playerId) { m_localPlayerId = playerId; }
    uint32_t GetLocalPlayerId() const { return m_localPlayerId; }
    void AddSystemLine(const std::u16string& text);
    // A join (true) or leave notice of the chat service.
    void AddJoinLeaveLine(const std::u16string& userName, const std::u16string& text, bool joined);
    // A recorded line of a replay, shown as it was recorded.
    void AddRecordedLine(const ChatLine& line);
    // The network delegate: chat messages of other machines.
    void OnNetworkEvent(const Net::Event& event);

    // Whether the player `viewerId` (0 or a missing player: none) may see the line.
    static bool IsVisibleTo(const ChatLine& line, const std::vector<uint32_t>& excluded,
                            uint32_t viewerId, const Match& match);

private:
    void Show(const std::u16string& senderName, uint32_t senderId, bool teamOnly,
              const std::u16string& text, const std::vector<uint32_t>& excluded);
    void Notify(const ChatLine& line, bool visible);

    Match& m_match;
    std::u16string m_localName;
    uint32_t m_localPlayerId;
    std::vector<Observer*> m_observers;
    std::vector<Observer*> m_pendingAdd;
    std::vector<Observer*> m_pendingRemove;
    int m_notifying = 0;
};
