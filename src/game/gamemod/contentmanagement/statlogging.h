#pragma once

// Match statistics logging: the per-match recorder of the statistics and its place in saved
// games (the folder "STLI", version 2001, named "StatLoggingInternal"). The recorder keeps its
// per-player entries and its kill, event and active records; its save holds none of them yet:
// it saves and loads an empty state, so saved games carry the folder and a loaded game knows
// whether the saved match had a recorder. One logger per process; main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/contentmanagement/statlogplayerentry.h"
#include "game/gamemod/contentmanagement/statlogrecords.h"

class Entity;
class Player;

namespace fs
{
class Chunky;
}

// The statistics of one match.
class StatLoggingInternal
{
public:
    void Save(fs::Chunky& chunky) const;
    // Reads the folder Save wrote; throws the chunk exceptions on a missing or damaged one.
    void Load(fs::Chunky& chunky);

    // Records (statlogginginternal.cpp)
    // Makes the key's record the only active one (appending it when new) and returns it.
    StatLogActiveRecord& MarkActive(uintptr_t key);
    // A kill of the victim by the killer (or by nothing); the blueprint counts only with a
    // killer.
    const StatLogKillRecord& AddKillRecord(const Entity& victim, int32_t value,
                                           const Entity* killer, const PropertyBagGroup* blueprint);
    const StatLogEventRecord& AddEventRecord(const Player& player, const Math::Vector3f& position,
                                             const PropertyBagGroup* blueprint, int32_t value);
    // Seconds since the log started, from the world's tick.
    float GetElapsedSeconds() const;

    int32_t currentTime = 0;  // whole seconds, kept up to date by the log
    uint32_t startTick = 0;
    std::vector<StatLogPlayerEntry> players;
    std::vector<StatLogEventRecord> events;
    std::vector<StatLogKillRecord> kills;
    std::vector<StatLogActiveRecord> activeRecords;
};

class StatLogging
{
public:
    static constexpr uint32_t kInternalVersion = 2001;
    static constexpr const char* kInternalName = "StatLoggingInternal";

    static StatLogging& Instance();

    // The per-match recorder: made at the match start when there is none, dropped at the
    // match's reset.
    void StartMatch();
    void Reset();
    const StatLoggingInternal* GetInternal() const { return m_internal.get(); }

    static void SaveInternal(const StatLoggingInternal& internal, fs::Chunky& chunky);
    // Replaces the recorder with a new one, which loads the saved statistics when STLI is the
    // next chunk; otherwise traces that nothing was saved and keeps the fresh recorder.
    // Throws on a damaged folder (the fresh recorder stays).
    void LoadInternal(fs::Chunky& chunky);

private:
    std::unique_ptr<StatLoggingInternal> m_internal;
};
