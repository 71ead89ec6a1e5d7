#pragma once

// The base of the Steam jobs that search the lobby list (the match search, the chat channel
// list and join by name): pass after pass it adds the filters of the next request
// (StartRequest), asks Steam for the list, hands every lobby of the result to OnLobby and
// decides with EndRequest whether another pass follows. Only one lobby list request of the
// whole program runs at a time: a job holds the Steam service's lobby list turn from its first
// pass to its last, and a second search waits until the first releases it. Main thread.

#include <cstdint>
#include <string>

#include "kits/steam/steamtypes.h"
#include "shared/network/steam/safesteamcall.h"
#include "shared/network/steam/steamcacheasyncjob.h"

namespace Net
{
class SteamRequestLobbyListAsync : public SteamCacheAsyncJob
{
public:
    // The most lobbies one result is read for, whatever count Steam reports.
    static constexpr uint32_t kMaxLobbiesPerResult = 256;

    SteamRequestLobbyListAsync(std::string name, CacheFetchRequest& request);
    // Releases the lobby list turn when the job holds it.
    ~SteamRequestLobbyListAsync() override;

    // One step: waiting for the turn, starting a pass, waiting for its list, finishing.
    JobState Process() override;

    bool HoldsLobbyListTurn() const { return m_holdsTurn; }
    uint32_t GetPass() const { return m_pass; }

    // ---- Filters of the next request, each passed to Steam and appended to `description`
    // (the text the search traces). ----
    // ", <key> <sign> \"<value>\"".
    static void AddStringFilter(std::string& description, const char* key, const char* value,
                                ELobbyComparison comparison);
    // ", <key> <sign> <value>".
    static void AddNumericalFilter(std::string& description, const char* key, int32_t value,
                                   ELobbyComparison comparison);
    // ", <key> NEAR <value>".
    static void AddNearFilter(std::string& description, const char* key, int32_t value);
    // The result count, the distance, "type" equal to the kind's text and, when `freeSlots`
    // is above 0, that many free member places; described as
    // "limit:<count>, distance:<number>/<name>" and ", slots:<free slots>".
    static void AddBaseFilter(std::string& description, int32_t kind, int32_t resultCount,
                              ELobbyDistanceFilter distance, int32_t freeSlots = 0);
    // "=", ">", ">=", "!=", "<=" (at most and less alike).
    static const char* ComparisonSign(ELobbyComparison comparison);
    // "Close", "Default", "Far", "Worldwide"; "?" otherwise.
    static const char* DistanceName(ELobbyDistanceFilter distance);

protected:
    // Adds the filters of pass `pass` (from 0); false gives up (the pass ends with no lobbies).
    virtual bool StartRequest(uint32_t pass) = 0;
    // One valid lobby of the result, in result order.
    virtual void OnLobby(CSteamID lobby) = 0;
    // After the lobbies of a pass: true runs another pass at once.
    virtual bool EndRequest() = 0;
    // True while the job must not start its first pass yet; it may report the seconds left.
    virtual bool IsWaiting(float* secondsLeft)
    {
        (void)secondsLeft;
        return false;
    }
    // True when the job may end after its last pass.
    virtual bool IsFinished() { return true; }
    // A pass's list request could not be made or failed; the job ends after EndRequest without
    // asking IsFinished.
    virtual void OnRequestFailed() {}

    // The record of the pass's call, whose time-out a derived job may set (none by default).
    SafeSteamCall<LobbyMatchList_t>& GetListCall() { return m_call; }

private:
    enum Step : int32_t
    {
        kStepWaitForTurn = 0,
        kStepStartPass = 1,
        kStepWaitForList = 2,
        kStepFinish = 3,
        kStepDone = 4,
    };

    // Hands the result's lobbies to OnLobby, then answers EndRequest's answer.
    bool HandleRequestDone(uint32_t count);
    // Ends the job: releases the turn, completes what the job has not answered.
    JobState Done();
    void ReleaseTurn();

    Step m_step = kStepWaitForTurn;
    SafeSteamCall<LobbyMatchList_t> m_call;
    uint32_t m_pass = 0;
    bool m_holdsTurn = false;
};
}  // namespace Net
