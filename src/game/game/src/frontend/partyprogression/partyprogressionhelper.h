#pragma once

// The party's progression between the matches it plays together: the front end's party screens
// read it, the game session hands it each match's result. This is its least form: the session
// resets it when a match ends and hands over the result, which waits as the pending step until
// the front end acts on it. A countdown to the party's next search may wait as well: the
// matchmaking screen hooks its tick and its end and the progresser counts it down in whole
// seconds as the screen updates it. Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "engine/base/fastdelegate.h"

namespace PartyProgressionHelper
{
class PartyProgresser
{
public:
    // What a match ended with, as the session hands it over.
    struct MatchResult
    {
        bool won = false;
        int32_t endCode = 1;
    };

    static PartyProgresser& Instance();

    // Back to the state of a new party (the front end's re-initialisation).
    void Reinitialise();
    // Forgets the pending step, the last result and the countdown with its hooks (kept: the
    // users' progression values and the match-making value).
    void Reset();
    // The result of the match that just ended becomes the pending step.
    void TakeMatchResult(const MatchResult& result);
    bool HasPendingStep() const { return m_pending; }
    // The front end took the pending step; false when there is none.
    bool ActOnPendingStep();
    const MatchResult& GetLastResult() const { return m_last; }

    // A user's progression value (0 for a user not known) and the value the match-making form
    // starts with.
    uint32_t GetUserProgression(uint64_t userID) const;
    void SetUserProgression(uint64_t userID, uint32_t value);
    uint32_t GetInitValue() const { return m_initValue; }
    void SetInitValue(uint32_t value) { m_initValue = value; }

    // ---- The post-game screen's delegates: the continue choice, a notice, a player's party-up
    // state, a player's decision, a join request and an announcement
    using ContinueDelegate = fastdelegate::FastDelegate<void(int32_t choice)>;
    using NoticeDelegate = fastdelegate::FastDelegate<void(int32_t value)>;
    using PartyUpDelegate = fastdelegate::FastDelegate<void(uint64_t userID, int32_t value)>;
    using DecidedDelegate = fastdelegate::FastDelegate<void(uint64_t userID)>;
    using JoinRequestDelegate =
        fastdelegate::FastDelegate<void(uint64_t userID, const std::array<int32_t, 3>& request)>;
    using AnnounceDelegate =
        fastdelegate::FastDelegate<void(uint64_t userID, int32_t value, bool again)>;
    struct PostGameDelegates
    {
        ContinueDelegate onContinue;
        NoticeDelegate onNotice;
        PartyUpDelegate onPartyUp;
        DecidedDelegate onDecided;
        JoinRequestDelegate onJoinRequest;
        AnnounceDelegate onAnnounce;
    };
    void SetPostGameDelegates(const PostGameDelegates& delegates) { m_postGame = delegates; }
    void ClearPostGameDelegates() { m_postGame = PostGameDelegates(); }
    const PostGameDelegates& GetPostGameDelegates() const { return m_postGame; }

    // ---- The countdown to the next search
    using CountdownTick = std::function<void(int32_t secondsLeft)>;
    using CountdownEnd = std::function<void()>;
    // A countdown of that many seconds waits (0 or less: none).
    void StartCountdown(int32_t seconds);
    bool HasPendingCountdown() const { return m_countdown > 0; }
    int32_t GetCountdownSeconds() const { return m_countdown; }
    // Who hears the countdown (empty hooks: nobody); the hooks are kept until cleared or reset.
    void SetCountdownHooks(CountdownTick tick, CountdownEnd end);
    void ClearCountdownHooks();
    // Counts the countdown down by the whole seconds since the first call for it: the tick hook
    // hears every second left, 0 included; then the countdown is over and the end hook hears
    // it. Nothing without a countdown or before a hook is set; a clock that goes back counts
    // nothing.
    void UpdateCountdown(int64_t nowSeconds);

private:
    bool m_pending = false;
    MatchResult m_last;
    std::map<uint64_t, uint32_t> m_progression;
    uint32_t m_initValue = 0;
    int32_t m_countdown = 0;
    int64_t m_countdownSince = -1;  // the calendar second the count started; -1: not yet
    CountdownTick m_tick;
    CountdownEnd m_end;
    PostGameDelegates m_postGame;
};
}  // namespace PartyProgressionHelper
