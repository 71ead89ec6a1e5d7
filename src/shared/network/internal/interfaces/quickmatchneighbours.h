#pragma once

// What the quick match asks of the rest of the network layer: the party it leads or follows,
// the match it joins or hosts, the advertisement object's host, join and search list, the job
// driver, the statistics report and a few facts of the local machine. The base answers from the
// network manager's objects (nothing where the manager has none); tests give their own.
// Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/advertisementinfo.h"

namespace Net
{
class AsyncJob;
class MatchInterface;
class MessageSession;
class StatsInterface;
class StringTriple;

// A party's session as the quick match sends over it and tells its host: the message object's
// link onto it and the session itself (what the messages it carries name as their origin).
struct PartySessionView
{
    MessageSession* link = nullptr;
    const void* session = nullptr;
};
// Finds the session of a party; false when the party has none. The party library installs it
// (party/partyquickmatchlink.h); until then no party has a session here.
using PartySessionLookup = bool (*)(uint64_t partyID, PartySessionView& out);
void SetPartySessionLookup(PartySessionLookup lookup);

// Whether the network manager's command line gave "trace_automatch_scoring" (false without a
// manager): the switch of every automatch scoring trace.
bool AutomatchScoringTraced();

class QuickMatchNeighbours
{
public:
    virtual ~QuickMatchNeighbours() = default;

    // The party (the first one the party object keeps)
    // Its id, all bits set when there is none.
    virtual uint64_t FirstPartyID() const;
    // Whether this machine hosts it.
    virtual bool IsPartyHost() const;
    // The user ids of its members, in station order.
    virtual void GetPartyMemberIDs(std::vector<uint64_t>& out) const;
    virtual void SetPartyJoinable(bool joinable);
    // A quick-match message to every other station of the party's session / to its host.
    virtual void SendToParty(const std::vector<uint8_t>& message);
    virtual void SendToPartyHost(const std::vector<uint8_t>& message);
    // Whether `sender` is the station that the party's session names as its host, and the
    // message came over that session (`origin`: the session that carried it, null unknown).
    // The host's name for the trace goes to `hostText`.
    virtual bool IsPartyHostStation(uint64_t sender, const void* origin,
                                    std::string& hostText) const;
    // Whether `sender` is a station of the party and the message came over the party's session.
    virtual bool IsPartyStation(uint64_t sender, const void* origin) const;

    // The match
    // The match object, null when none.
    virtual MatchInterface* GetMatch() const;
    // A quick-match message to every other station of the match's session.
    virtual void SendToMatch(const std::vector<uint8_t>& message);
    // Whether `sender` is the station that the match's session names as its host.
    virtual bool IsMatchHostStation(uint64_t sender, const void* origin) const;

    // The advertisement object
    // A ranked quick match of the type on the map, its join key and the party's users.
    virtual void HostQuickMatch(const std::u16string& mapName, uint32_t matchTypeID,
                                const std::u16string& joinKey,
                                const std::vector<uint64_t>& memberIDs);
    virtual void JoinQuickMatch(const AdvertisementInfo& advertisement,
                                const std::u16string& joinKey,
                                const std::vector<uint64_t>& memberIDs);
    // The advertisement cache's list of a match type: whether a refresh is in flight, asking
    // for one, and reading the list (false when the type has no answered entry).
    virtual bool IsSearchRunning() const;
    virtual void RefreshSearch(uint32_t matchTypeID);
    virtual bool GetSearchResult(uint32_t matchTypeID, std::vector<AdvertisementInfo>& out) const;

    // The job driver
    virtual bool IsJobRunning(const char* name) const;
    // Takes ownership; a job no driver takes is deleted.
    virtual void AddJob(AsyncJob* job);

    // The local machine
    // Whether "trace_automatch_scoring" was given.
    virtual bool TraceAutomatchScoring() const;
    virtual bool GetLocalUserID(uint64_t& out) const;
    virtual void GetModIdentity(StringTriple& out) const;
    // Seconds of the wall clock (the random seeds' source).
    virtual uint64_t Now() const;
    // The statistics object the search report goes through, null when none.
    virtual StatsInterface* GetStats() const;
};
}  // namespace Net
