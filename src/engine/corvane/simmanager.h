#pragma once

// The simulation clock and its services: the tick (frames simulated so far) at 10 ticks a
// second, the synchronised random stream with its lock, the control-flow log with its switch,
// the sync-checking level and the game-over flag.
//
// Random stream: the engine's Random (SplitMix64 read as a counter), seeded from the match
// description; its whole state is the seed and the draw count. Each draw takes exactly one
// number and is tagged with a four-letter id naming its calling site. The stream is locked
// when the manager is made; only the simulation (commands and steps, the start and end phases)
// unlocks it. A draw while it is locked is reported and does not touch the stream: it answers
// the low end of its range.
//
// Control-flow log: while switched on, each LogControl id (and each random draw's id) is
// folded into a running checksum and counted; while off, nothing is recorded. A
// ScopedControlLogDisabler suspends the log for the thread that holds it only (queries the
// user interface asks on its own thread leave no entries), never for the world as a whole.
//
// Everything but GetTick belongs to the thread that steps the simulation; GetTick may be read
// from any thread.

#include <atomic>
#include <cstdint>

#include "engine/base/crc.h"
#include "engine/util/fourletterid.h"
#include "engine/util/random.h"

class CRCBlock;

class SimManager
{
public:
    static constexpr float kTickRate = 10.0f;

    // 0 normal, 1 high (detail sections), 2 minimal.
    enum SyncCheckingLevelValue : int32_t
    {
        SCL_Normal = 0,
        SCL_High = 1,
        SCL_Minimal = 2,
    };

    SimManager();
    virtual ~SimManager();
    SimManager(const SimManager&) = delete;
    SimManager& operator=(const SimManager&) = delete;

    // Clock
    uint32_t GetTick() const { return m_tick.load(std::memory_order_relaxed); }
    // A loaded game continues from its saved tick.
    void SetTick(uint32_t tick) { m_tick.store(tick, std::memory_order_relaxed); }
    float GetTickRate() const { return kTickRate; }

    // Random stream
    void SetRandomSeed(uint32_t seed);  // also sets the draw count to 0
    uint32_t GetRandomSeed() const { return m_random.GetSeed(); }
    uint32_t GetRandomDrawCount() const { return m_random.GetIndex(); }
    // A loaded game continues from its saved position.
    void SetRandomDrawCount(uint32_t count) { m_random.SetIndex(count); }

    void LockRandom() { m_randomLocked = true; }
    void UnLockRandom() { m_randomLocked = false; }
    bool IsRandomLocked() const { return m_randomLocked; }
    // Draws refused because the stream was locked.
    uint32_t GetLockedDrawCount() const { return m_lockedDraws; }

    // In [0, 1], both ends reachable.
    float GetRand(FourLetterID id);
    // low + u * (high - low), u as GetRand; also for low > high (a value in [high, low]).
    float GetRandRange(float low, float high, FourLetterID id);
    // In [0, bound); 0 for bound 0 (still one draw). Callers holding a signed bound pass 0 for
    // any bound <= 0.
    uint32_t GetRandMax(uint32_t bound, FourLetterID id);

    // Control-flow log
    void EnableControlLogging() { m_controlLogging = true; }
    void DisableControlLogging() { m_controlLogging = false; }
    bool IsControlLoggingEnabled() const { return m_controlLogging; }
    void LogControl(FourLetterID id);
    // A text marker: the CRC-32 of its bytes is folded and counted like an id.
    void LogControlData(const char* text);
    // A comment entry (folded like a text marker) and a value entry "Data" (the value's
    // little-endian bytes folded after the name's checksum): both only while recording.
    void LogControlComment(const char* text) { LogControlData(text); }
    void LogControlValue(uint32_t value);
    void LogControlValue(int32_t value) { LogControlValue(static_cast<uint32_t>(value)); }
    void LogControlValue(uint8_t value);
    // Switched on and not suspended on the calling thread.
    bool IsControlLogRecording() const;
    // Suspension on the calling thread (nested holders count).
    static bool IsControlLogSuspendedOnThisThread();
    uint32_t GetControlCRC() const { return m_control.crc; }
    uint32_t GetControlCount() const { return m_controlCount; }
    // A loaded game continues the log from its saved checksum and count.
    void RestoreControlLog(uint32_t crc, uint32_t count)
    {
        m_control.crc = crc;
        m_controlCount = count;
    }

    // Sync checking
    void SetSyncCheckingLevel(int32_t level) { m_syncCheckingLevel = level; }
    int32_t SyncCheckingLevel() const { return m_syncCheckingLevel; }

    // Game over: set once by the rules; the world reports it at the end of the step.
    void SetGameOver() { m_gameOver = true; }
    bool IsGameOver() const { return m_gameOver; }

    // The section "SimManager": "Tick", "RandomSeed", "RandomDrawCount", "GameOver",
    // "ControlCRC", "ControlCount".
    void GetSimSyncToken(CRCBlock& block) const;

protected:
    friend class ScopedControlLogDisabler;
    static thread_local uint32_t t_controlLogSuspended;

    void AdvanceTick() { SetTick(GetTick() + 1); }

private:
    // False (the draw refused and reported) while the stream is locked.
    bool BeginDraw(FourLetterID id);

    std::atomic<uint32_t> m_tick{0};
    Random m_random{0};
    bool m_randomLocked = true;
    uint32_t m_lockedDraws = 0;
    bool m_controlLogging = false;
    CRC m_control;
    uint32_t m_controlCount = 0;
    int32_t m_syncCheckingLevel = SCL_Normal;
    bool m_gameOver = false;
};
