#pragma once

// The simulation side of a cinematic's triggers. When a scenario script starts a cinematic
// inside a step, the world's schedule takes from the file only what reaches the match: the
// simulation-trigger streams (entity-group and point command lists, script text, explosions'
// command lists), the transforms of the locator streams they name, the remain-squad section
// and the actor streams' remain settings. Every event gets a tick:
//   start tick + in-transition ticks + round((t - start time) x ticks per second),
// so every machine, a recording and its playback fire it at the same step, with or without
// presentation. `Update`, once per step, fires what is due in event order and, at the end
// tick, creates the remaining squads and entities. Script calls move the schedule alike on
// every machine: Stop cancels what is left, Pause holds it, SetTime moves it without firing,
// Skip fires the rest at once (at the next Update). The schedule is saved with the world (chunk
// "NISS", docs/formats/cinematic.md) and is part of the sync token. Simulation thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/matrix.h"
#include "game/nis/cinematic.h"
#include "game/nis/commandlist.h"
#include "game/nis/simtriggertarget.h"

class CRCBlock;

namespace fs
{
class ByteStream;
class Chunky;
}  // namespace fs

namespace NIS
{
class SimTriggerSchedule
{
public:
    static constexpr uint32_t kChunkVersion = 1;
    // Bounds of what a save may hold.
    static constexpr size_t kMaxNameLength = 1023;
    static constexpr size_t kMaxTextLength = 65535;

    enum class TriggerKind : uint8_t
    {
        Group = 0,      // a command list on the one entity of an entity group
        Point = 1,      // a command list at a locator's transform
        Script = 2,     // script text
        Explosion = 3,  // an explosion's command list at a locator's transform
    };

    // One event of a simulation-trigger stream.
    struct Trigger
    {
        TriggerKind kind = TriggerKind::Group;
        float time = 0.0f;     // seconds on the cinematic's time line
        uint32_t tick = 0;     // when it fires (once the cinematic runs)
        std::string name;      // the entity group or locator
        bool located = false;  // a point or explosion whose locator exists
        Math::Matrix43f transform;
        float radius = 0.0f;  // explosions
        std::string text;     // script
        CommandList commands;
    };

    // One cinematic as the schedule keeps it.
    struct Playback
    {
        std::string name;
        float startTime = 0.0f;
        float endTime = 0.0f;
        bool running = false;   // ticks given (a queued cinematic waits for the one before)
        bool held = false;      // paused
        uint32_t playTick = 0;  // where the in-transition ends and the start time plays
        uint32_t endTick = 0;
        size_t next = 0;                // the first trigger not fired
        std::vector<Trigger> triggers;  // in event order
        std::vector<SimRemainActor> actors;
        std::vector<RemainSquadEntry> squads;
    };

    // What the schedule takes of a cinematic (ticks not yet given).
    static Playback Extract(const Cinematic& cinematic, std::string_view name);
    // The same read from a cinematic file: only its actor, locator and simulation-trigger
    // streams are read (the other kinds' folders are passed over) and its events are numbered
    // on their own, so nothing of the presentation's cinematics is touched. Nothing (traced by
    // the reader) for a file that does not open or does not load.
    static std::optional<Playback> Read(const std::string& path, std::string_view name);
    static std::optional<Playback> Read(fs::ByteStream& stream, std::string_view name);
    // round(seconds x ticks per second), 0 for a negative or non-finite product.
    static uint32_t SecondsToTicks(float seconds, float ticksPerSecond);

    explicit SimTriggerSchedule(float ticksPerSecond) : m_ticksPerSecond(ticksPerSecond) {}

    // The in-transition of cinematics started from now on (seconds; negative counts as 0).
    void SetInTransitionTime(float seconds);
    float GetInTransitionTime() const { return m_inTransition; }

    // Starts `playback` at `tick` (after the in-transition), replacing whatever the schedule
    // held; `next`, when given, starts without a transition at `playback`'s end tick.
    void Start(Playback playback, uint32_t tick, std::optional<Playback> next = std::nullopt);
    // Cancels what is left: nothing more fires, nothing remains.
    void Stop();
    // Holds the running cinematic: nothing fires until it is moved or skipped.
    void Pause();
    // Moves the running cinematic to `seconds` from its start at `tick`, without firing: the
    // triggers up to that time are dropped, the others fire that much later than `tick`.
    void SetTime(float seconds, uint32_t tick);
    // The next Update fires the rest of the running cinematic and its remains at once; a
    // queued one is cancelled.
    void Skip();

    // One step at `tick`: fires what is due in order, then at the end tick the remains.
    void Update(uint32_t tick, SimTriggerTarget& target);

    bool IsActive() const { return !m_playbacks.empty(); }
    // The ticks at which triggers fired since the schedule was made, for reports (the first
    // kMaxFiredTicks; neither saved nor in the sync token).
    static constexpr size_t kMaxFiredTicks = 1024;
    const std::vector<uint32_t>& GetFiredTicks() const { return m_firedTicks; }
    const std::vector<Playback>& GetPlaybacks() const { return m_playbacks; }
    bool IsSkipPending() const { return m_skipPending; }
    float GetTicksPerSecond() const { return m_ticksPerSecond; }

    // Persistence: the folder "NISS". Reading replaces what the schedule holds; malformed input
    // throws fs::Chunky::Exception (or the stream's exception) and leaves it unchanged.
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);
    // The section "NISSchedule": per cinematic its flags, end tick, next trigger and its tick;
    // nothing while the schedule is idle.
    void GetSyncToken(CRCBlock& block) const;

private:
    // Gives the triggers and the end their ticks from `anchorTick` at cinematic time
    // `anchorTime`; the triggers before `anchorTime` (when `dropBefore`) are passed over.
    void Anchor(Playback& playback, uint32_t anchorTick, float anchorTime, bool dropBefore);
    void Fire(const std::string& cinematic, const Trigger& trigger, uint32_t tick,
              SimTriggerTarget& target);
    static void Finish(const Playback& playback, SimTriggerTarget& target);

    float m_ticksPerSecond;
    float m_inTransition = 0.0f;
    bool m_skipPending = false;
    uint64_t m_generation = 0;          // moves with every change a script can make
    std::vector<Playback> m_playbacks;  // the running one, then the one queued after it
    std::vector<uint32_t> m_firedTicks;
};
}  // namespace NIS
