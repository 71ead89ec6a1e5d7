#pragma once

// The running network match as the game sees it: the match object (its description, stations
// and players), its message object (the channels the game's messages travel on) and the few
// questions the game asks of the match's session, answered from the description and the
// session. By default the network manager's match; a test sets a station's own stack for as
// long as that station runs (several stations in one process take turns).
//
// A station id is the session's peer id of that machine. Main thread (or the one thread that
// drives the station).

#include <cstdint>
#include <string>
#include <vector>

namespace Net
{
class MatchInternal;
class MatchPlayerInfo;
class MessageInternal;
class Session;
}  // namespace Net

class ProgramMatch
{
public:
    ProgramMatch() = default;
    ProgramMatch(Net::MatchInternal* match, Net::MessageInternal* messages)
        : m_match(match), m_messages(messages)
    {
    }

    // The match a test set, else the network manager's (empty when there is none).
    static ProgramMatch Get();
    // Makes `match` the one Get answers; an empty one returns to the network manager's.
    static void Set(const ProgramMatch& match);

    // Sets a station's match while it lives and puts the previous one back after.
    class Scope;

    bool HasMatch() const { return m_match != nullptr; }
    Net::MatchInternal* GetMatch() const { return m_match; }
    Net::MessageInternal* GetMessages() const { return m_messages; }
    // The match's session, or null.
    Net::Session* GetSession() const;

    // The session is connected and the match holds a description.
    bool IsConnected() const;
    bool IsHost() const;
    // Station ids (0 when there is no session).
    uint64_t GetHostStation() const;
    uint64_t GetLocalStation() const;
    // The stations of the description other than this machine's, ascending.
    std::vector<uint64_t> GetRemoteStations() const;
    bool HasStation(uint64_t station) const;
    // The first player of a station of the description; false when none runs there.
    bool GetStationPlayer(uint64_t station, Net::MatchPlayerInfo& out) const;
    // The session's round trip to a station in milliseconds; 0 for this machine's own station,
    // a station the session does not know, or no session.
    uint32_t GetRoundTripMs(uint64_t station) const;
    // This machine leaves the match.
    void Leave() const;
    // The host removes another station; every machine records `kickCode`. False when this
    // machine is not the host or the station is no other member.
    bool KickStation(uint64_t station, uint32_t kickCode, const std::string& text) const;

private:
    Net::MatchInternal* m_match = nullptr;
    Net::MessageInternal* m_messages = nullptr;
};

class ProgramMatch::Scope
{
public:
    explicit Scope(const ProgramMatch& match);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    ProgramMatch m_previous;
    bool m_hadPrevious;
};
