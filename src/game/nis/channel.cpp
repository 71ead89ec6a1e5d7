/*
 * Keeps a channel's keys sorted by time with unique ids, and saves and loads them as a chunk
 * folder. The binary searches rely on that order, so adding, loading and retiming each put a key
 * in its sorted place. The channel owns its keys, and callers address them by index, which shifts
 * when keys are inserted, removed or moved. A saved folder holds a head with the key count and
 * kind, followed by the keys of the channel's own kind.
 */
#include "game/nis/channel.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/filesystem/chunky.h"
#include "game/nis/eventloaders.h"

namespace NIS
{
namespace
{
constexpr uint32_t kChannelVersion = 2000;

void ExpectVersion(const fs::Chunky::ChunkHeader& header, uint32_t version, const char* what)
{
    if (header.GetVersion() != version)
    {
        throw fs::Chunky::Exception(std::string(what) + ": unknown version " +
                                    std::to_string(header.GetVersion()));
    }
}
}  // namespace

Channel::~Channel() = default;

// Answers the index the key landed at, or -1 for a null key or an id already present. A refused
// key is not moved from, so the caller still owns it.
int32_t Channel::AddKey(std::unique_ptr<Event>&& key)
{
    if (!key)
    {
        return -1;
    }
    const int32_t id = key->GetId();
    if (std::any_of(keys_.begin(), keys_.end(),
                    [id](const std::unique_ptr<Event>& k) { return k->GetId() == id; }))
    {
        return -1;
    }
    const float time = key->GetTime();
    // In front of every key whose time is not below the new one's.
    const auto at =
        std::lower_bound(keys_.begin(), keys_.end(), time,
                         [](const std::unique_ptr<Event>& k, float t) { return k->GetTime() < t; });
    const auto inserted = keys_.insert(at, std::move(key));
    return static_cast<int32_t>(inserted - keys_.begin());
}

void Channel::InsertLoadedKey(std::unique_ptr<Event>&& key)
{
    const int32_t id = key->GetId();
    if (std::any_of(keys_.begin(), keys_.end(),
                    [id](const std::unique_ptr<Event>& k) { return k->GetId() == id; }))
    {
        return;
    }
    // Behind the keys of its time, so that keys of one time keep the file's order; the
    // handles of curve keys stay as stored.
    const float time = key->GetTime();
    // With keys at times 1, 2, 2, 3, a loaded key of time 2 goes to index 3, while AddKey would
    // put it at index 1.
    const auto at =
        std::upper_bound(keys_.begin(), keys_.end(), time,
                         [](float t, const std::unique_ptr<Event>& k) { return t < k->GetTime(); });
    keys_.insert(at, std::move(key));
}

void Channel::CopyFrom(const Channel& other, bool keepIds)
{
    // The copies are built aside and replace the keys only at the end, so the old keys survive an
    // exception and copying a channel onto itself works. A key that cannot be cloned is left out.
    // Only the keys are taken over, not the other channel's key kind.
    std::vector<std::unique_ptr<Event>> copies;
    copies.reserve(other.keys_.size());
    for (const std::unique_ptr<Event>& key : other.keys_)
    {
        const int32_t id = keepIds ? key->GetId() : EventIdCounter::Next();
        if (std::unique_ptr<Event> copy = CloneEvent(key.get(), id))
        {
            copies.push_back(std::move(copy));
        }
    }
    keys_ = std::move(copies);
}

bool Channel::RemoveKey(uint32_t index)
{
    if (index >= keys_.size())
    {
        return false;
    }
    keys_.erase(keys_.begin() + index);
    return true;
}

// Changes a key's time and swaps it past its neighbours until the order holds again, answering its
// new index. It stops at keys of equal time: with times 1, 2, 3, 4, moving key 0 to time 3 passes
// only the 2 and answers 1. An index out of range comes back unchanged.
uint32_t Channel::SetKeyTime(uint32_t index, float time)
{
    if (index >= keys_.size() || keys_[index]->GetTime() == time)
    {
        return index;
    }
    const bool later = time > keys_[index]->GetTime();
    keys_[index]->SetTime(time);
    if (later)
    {
        while (index + 1 < keys_.size() && keys_[index + 1]->GetTime() < time)
        {
            std::swap(keys_[index], keys_[index + 1]);
            ++index;
        }
    }
    else
    {
        while (index > 0 && keys_[index - 1]->GetTime() > time)
        {
            std::swap(keys_[index], keys_[index - 1]);
            --index;
        }
    }
    return index;
}

bool Channel::SetKeyValue(uint32_t index, const Event& source)
{
    if (index >= keys_.size())
    {
        return false;
    }
    keys_[index]->CopyFrom(source);
    return true;
}

bool Channel::SetKey(uint32_t index, float time, const Event& source)
{
    if (index >= keys_.size())
    {
        return false;
    }
    // Retiming may move the key, so the value must go to the index SetKeyTime answers, not to the
    // one passed in.
    return SetKeyValue(SetKeyTime(index, time), source);
}

// Takes the first key at or after t and accepts it when it is at most 0.0001 later. With a key at
// 2.0, t = 1.99995 finds it and t = 2.00005 does not.
int32_t Channel::FindKeyAtTime(float t) const
{
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), t,
                                     [](const std::unique_ptr<Event>& k, float time)
                                     { return k->GetTime() < time; });
    if (at == keys_.end() || (*at)->GetTime() - t > 1e-4f)
    {
        return -1;
    }
    return static_cast<int32_t>(at - keys_.begin());
}

// Must apply the same test as SaveKeys: the count is written ahead of the keys, and loading reads
// exactly that many chunks.
size_t Channel::CountSavedKeys() const
{
    return static_cast<size_t>(
        std::count_if(keys_.begin(), keys_.end(),
                      [this](const std::unique_ptr<Event>& k)
                      { return static_cast<uint32_t>(k->GetType()) == keyKind_; }));
}

void Channel::SaveKeys(fs::Chunky& chunky) const
{
    for (const std::unique_ptr<Event>& key : keys_)
    {
        if (static_cast<uint32_t>(key->GetType()) == keyKind_)
        {
            key->Save(chunky);
        }
    }
}

// Adds to the keys already in the channel without clearing them, so a loaded key that repeats the
// id of a present one is dropped. A stored kind without a loader adds nothing and is no error.
void Channel::LoadKeys(fs::Chunky& chunky, int32_t count, uint32_t storedKind, int32_t* counter)
{
    if (count < 0)
    {
        throw fs::Chunky::Exception("cinematic channel: negative key count");
    }
    const EventLoader load = FindEventKindLoader(storedKind);
    if (load == nullptr)
    {
        return;  // the key chunks are passed over when the folder is left
    }
    // Each key is a chunk of its own, so a count the folder cannot back ends at the first
    // missing chunk with the reader's exception.
    for (int32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<Event> key = load(chunky, counter);
        // A key of another kind than the channel holds is dropped, as is one of a repeated id:
        // the channel's readers take its keys to be of its kind.
        if (key && static_cast<uint32_t>(key->GetType()) == keyKind_)
        {
            InsertLoadedKey(std::move(key));
        }
    }
}

void Channel::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("CHNL", kChannelVersion);
    chunky.WriteDataChunk("HEAD", kChannelVersion);
    chunky.GetAdapter().WriteInt32(static_cast<int32_t>(CountSavedKeys()));
    chunky.GetAdapter().WriteUInt32(keyKind_);
    // The head is closed before the keys are written, which makes the key chunks its siblings
    // inside the folder; loading pops it at the same point.
    chunky.PopChunk();
    SaveKeys(chunky);
    chunky.PopChunk();
}

void Channel::Load(fs::Chunky& chunky, int32_t* counter)
{
    ExpectVersion(chunky.ReadFolderChunk("CHNL", kChannelVersion), kChannelVersion, "CHNL");
    ExpectVersion(chunky.ReadDataChunk("HEAD", kChannelVersion), kChannelVersion, "CHNL HEAD");
    const int32_t count = chunky.GetAdapter().ReadInt32();
    const uint32_t storedKind = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    LoadKeys(chunky, count, storedKind, counter);
    chunky.PopChunk();
}

void LoadChannel(fs::Chunky& chunky, Channel& channel, int32_t* counter)
{
    channel.Load(chunky, counter);
}
}  // namespace NIS
