#pragma once

// The keys of one controller on the time line. A channel owns its events, keeps them sorted by
// time (equal times in arrival order) and holds one kind of event; the curve channel holds
// curve keys and keeps their tangents in step with the keys around them.
//
// Chunks: FOLD 'CHNL' 2000 { DATA 'HEAD' 2000: int32 count, uint32 kind; the key chunks } and
// FOLD 'CUCH' 2000 { DATA 'HEAD' 2000: int32 count, uint32 kind, byte bezier, byte constant,
// uint32 clipBefore, uint32 clipAfter; the 'CKEY' chunks }.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/nis/event.h"

namespace NIS
{
class Channel
{
public:
    explicit Channel(uint32_t keyKind) : keyKind_(keyKind) {}
    virtual ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Editing. AddKey takes `key` (moving from it) and answers its index; when a key of the
    // same id is already present it answers -1 and leaves `key` with the caller.
    virtual int32_t AddKey(std::unique_ptr<Event>&& key);
    // Replaces every key by a clone of `other`'s (their own ids when `keepIds`, else fresh).
    virtual void CopyFrom(const Channel& other, bool keepIds);
    virtual bool RemoveKey(uint32_t index);
    // Moves a key in time and answers its new index (`index` when out of range).
    virtual uint32_t SetKeyTime(uint32_t index, float time);
    // Copies `source`'s fields into the key at `index`; false when out of range.
    virtual bool SetKeyValue(uint32_t index, const Event& source);
    virtual bool SetKey(uint32_t index, float time, const Event& source);
    virtual void RemoveRedundantKeys() {}
    virtual void RemoveDuplicateEntries() {}

    // Persistence: the 'CHNL' (or 'CUCH') folder, and its reader, which keeps keyKind and
    // adds each loaded key with AddKey.
    virtual void Save(fs::Chunky& chunky) const;
    virtual void Load(fs::Chunky& chunky, int32_t* counter);

    // Queries
    uint32_t GetKeyKind() const { return keyKind_; }
    size_t GetKeyCount() const { return keys_.size(); }
    Event* GetKey(size_t index) { return index < keys_.size() ? keys_[index].get() : nullptr; }
    // The key of an index below the count.
    const Event& KeyAt(size_t index) const { return *keys_[index]; }
    const Event* GetKey(size_t index) const
    {
        return index < keys_.size() ? keys_[index].get() : nullptr;
    }
    // The first key whose time is not below `t`, when within 1e-4 of `t`; otherwise -1.
    int32_t FindKeyAtTime(float t) const;

protected:
    // The keys of `keyKind_`: how many there are, and their chunks in order.
    size_t CountSavedKeys() const;
    void SaveKeys(fs::Chunky& chunky) const;
    // Reads `count` keys of `storedKind` with that kind's loader (none when it has none).
    void LoadKeys(fs::Chunky& chunky, int32_t count, uint32_t storedKind, int32_t* counter);
    // Adds a loaded key behind those of its time (a repeated id is dropped).
    void InsertLoadedKey(std::unique_ptr<Event>&& key);

    std::vector<std::unique_ptr<Event>> keys_;  // sorted by time

private:
    uint32_t keyKind_;
};

// Reads `channel`'s folder ('CUCH' for a curve channel, 'CHNL' otherwise) into it.
void LoadChannel(fs::Chunky& chunky, Channel& channel, int32_t* counter);
}  // namespace NIS
