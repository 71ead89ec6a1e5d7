#pragma once

// The party's progression between the matches it plays together: the front end's party screens
// read it, the game session hands it each match's result. This is its least form: the session
// resets it when a match ends and hands over the result, which waits as the pending step until
// the front end acts on it. Main thread.

#include <cstdint>
#include <map>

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
    // Forgets the pending step and the last result (kept: the users' progression values and
    // the match-making value).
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

private:
    bool m_pending = false;
    MatchResult m_last;
    std::map<uint64_t, uint32_t> m_progression;
    uint32_t m_initValue = 0;
};
}  // namespace PartyProgressionHelper
