#pragma once

// The effect log, a debug aid: the spawns of this frame and in total by effect type, and five
// counters of this frame (the first counts spawns; nothing raises the other four). The console
// creates, deletes and queries it; the effect manager records every object it creates and
// starts its frame. Guarded by its own lock.

#include <array>
#include <cstdint>
#include <map>

#include "engine/platform/recursivemutex.h"
#include "engine/util/dictionary.h"

class FXObject;

class FXSpawnLog
{
public:
    static constexpr size_t kFrameCounters = 5;
    static constexpr size_t kSpawnCounter = 0;
    static constexpr size_t kUpdatedCounter = 2;
    static constexpr size_t kSecondaryCullCounter = 4;

    // One type's spawns: two running totals (both count every spawn) and this frame's count.
    struct Entry
    {
        uint32_t total = 0;
        uint32_t totalLogged = 0;
        uint32_t frame = 0;
    };

    FXSpawnLog() = default;
    FXSpawnLog(const FXSpawnLog&) = delete;
    FXSpawnLog& operator=(const FXSpawnLog&) = delete;

    // Nothing while disabled or for a null object.
    void RecordSpawn(const FXObject* object);
    // Zeroes this frame's counts of every entry and of the log.
    void BeginFrame();

    void SetEnabled(bool enabled);
    bool IsEnabled() const;
    void SetRenderFlag(bool render);
    bool GetRenderFlag() const;
    uint32_t GetFrameCounter(size_t index) const;
    // The entry of a type key; a zero entry when the key has none.
    Entry GetEntry(Dictionary::Key key) const;
    size_t GetEntryCount() const;

private:
    mutable Plat::RecursiveMutex m_mutex;  // guards everything below
    bool m_enabled = true;
    bool m_render = false;
    std::map<uint32_t, Entry> m_entries;  // by the type key's value
    std::array<uint32_t, kFrameCounters> m_frame{};
};

// The name key of the object's type; while that key is invalid the parent's, and the invalid
// key without one.
Dictionary::Key GetFXTypeKey(const FXObject* object);
