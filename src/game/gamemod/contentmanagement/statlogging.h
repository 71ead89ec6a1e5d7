#pragma once

// Match statistics logging: the per-match recorder of the statistics and its place in saved
// games (the folder "STLI", version 2001, named "StatLoggingInternal"). The recorder keeps no
// statistics yet: it saves and loads an empty state, so saved games carry the folder and a
// loaded game knows whether the saved match had a recorder. One logger per process; main
// thread.

#include <cstdint>
#include <memory>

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
