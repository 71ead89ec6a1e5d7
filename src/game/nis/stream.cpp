/*
 * Holds the shared parts of the stream model: kind names and their dictionary keys, the key maps
 * with their chunk form, the typed loading of controllers, the memory records and the search for
 * events due in a time window. A key map is filled by appending and sorted at the next lookup, so
 * filling, finding, copying and saving all pass through the same lazy sort. Keys are numbers in
 * memory and text in a file; Load interns the text again.
 */
#include "game/nis/stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/filesystem/chunky.h"
#include "game/nis/channel.h"
#include "game/nis/colourcontroller.h"
#include "game/nis/controllerfactory.h"
#include "game/nis/event.h"
#include "game/nis/eventcontroller.h"
#include "game/nis/nisdictionary.h"

namespace NIS
{
namespace
{
// In the order of StreamKind.
constexpr std::array<const char*, kStreamKindCount> kKindNames = {
    "Actor",  "Animation", "Atmosphere", "Camera",      "CameraCut",  "CameraFade",
    "Effect", "Locator",   "Movie",      "PostProcess", "SimTrigger", "Sound",
};

constexpr uint32_t kKeyMapVersion = 1000;
constexpr size_t kMaxKeyLength = 1023;
constexpr uint32_t kMapsInPair = 2;
}  // namespace

const char* StreamKindName(StreamKind kind)
{
    // A value outside the enum gives an empty name here and a default key in StreamKindKey, so
    // neither reads past its table.
    const auto index = static_cast<size_t>(kind);
    return index < kStreamKindCount ? kKindNames[index] : "";
}

Dictionary::Key StreamKindKey(StreamKind kind)
{
    // Built once, at the first call, and indexed by the enum value: a new kind needs its name at
    // the same position in kKindNames.
    static const std::array<Dictionary::Key, kStreamKindCount> keys = []
    {
        std::array<Dictionary::Key, kStreamKindCount> made{};
        for (size_t i = 0; i < kStreamKindCount; ++i)
        {
            made[i] = NISDictionary().GetKey(StreamKindName(static_cast<StreamKind>(i)));
        }
        return made;
    }();
    const auto index = static_cast<size_t>(kind);
    return index < kStreamKindCount ? keys[index] : Dictionary::Key();
}

// KeyMap

void KeyMap::Sort() const
{
    // Const lookups come through here and may reorder the entries, so a map with pending
    // insertions must not be read from two threads at once.
    if (!unsorted_)
    {
        return;
    }
    // The order is that of the key numbers, not of the key texts, and has to match the comparison
    // both lower_bound searches use.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b)
                     { return a.key.GetValue() < b.key.GetValue(); });
    unsorted_ = false;
}

const KeyMap::List* KeyMap::Find(Dictionary::Key key) const
{
    Sort();
    const auto it =
        std::lower_bound(entries_.begin(), entries_.end(), key.GetValue(),
                         [](const Entry& e, uint32_t v) { return e.key.GetValue() < v; });
    // The list lives on the heap behind its entry, so this pointer outlasts later sorts and
    // insertions; it ends when the key's list is replaced or the map is cleared.
    return it != entries_.end() && it->key == key ? it->list.get() : nullptr;
}

KeyMap::Entry& KeyMap::FindOrInsert(Dictionary::Key key)
{
    Sort();
    const auto it =
        std::lower_bound(entries_.begin(), entries_.end(), key.GetValue(),
                         [](const Entry& e, uint32_t v) { return e.key.GetValue() < v; });
    if (it != entries_.end() && it->key == key)
    {
        return *it;
    }
    // With keys 5 and 9 held, adding 7 leaves 5, 9, 7 until the next lookup sorts them. The
    // returned reference is good only until then, or until another insertion moves the entries.
    entries_.push_back(Entry{key, nullptr});
    unsorted_ = true;
    return entries_.back();
}

void KeyMap::Set(Dictionary::Key key, List list)
{
    FindOrInsert(key).list = std::make_unique<List>(std::move(list));
}

void KeyMap::Clear()
{
    entries_.clear();
    unsorted_ = false;
}

const std::vector<KeyMap::Entry>& KeyMap::GetEntries() const
{
    Sort();
    return entries_;
}

// KeyMapPair

void KeyMapPair::CopyFrom(const KeyMapPair& other)
{
    // Copying a pair onto itself would otherwise empty the source before it is read.
    if (&other == this)
    {
        return;
    }
    first.Clear();
    second.Clear();
    const std::array<std::pair<KeyMap*, const KeyMap*>, 2> maps = {
        std::pair{&first, &other.first}, std::pair{&second, &other.second}};
    for (const auto& [to, from] : maps)
    {
        for (const KeyMap::Entry& entry : from->GetEntries())
        {
            if (entry.list)
            {
                to->Set(entry.key, *entry.list);
            }
        }
    }
}

int32_t KeyMapPair::GetByteSize() const
{
    // A list of three values in one map and an entry without a list in the other give 32 + (8 +
    // 12) + 8 = 60.
    size_t size = 32;
    for (const KeyMap* map : {&first, &second})
    {
        for (const KeyMap::Entry& entry : map->GetEntries())
        {
            size += 8 + (entry.list ? entry.list->size() * sizeof(uint32_t) : 0);
        }
    }
    return static_cast<int32_t>(size);
}

void KeyMapPair::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("SCON", kKeyMapVersion);
    chunky.WriteDataChunk("HEAD", kKeyMapVersion);
    chunky.GetAdapter().WriteUInt32(kMapsInPair);
    chunky.PopChunk();
    for (const KeyMap* map : {&first, &second})
    {
        chunky.WriteFolderChunk("KMAP", kKeyMapVersion);
        for (const KeyMap::Entry& entry : map->GetEntries())
        {
            // An entry without a list is lost in a save, while an empty list is kept with a count
            // of 0.
            if (!entry.list)
            {
                continue;
            }
            chunky.WriteDataChunk("NTRY", kKeyMapVersion);
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            out.WriteString(NISDictionary().GetString(entry.key));
            out.WriteUInt32(static_cast<uint32_t>(entry.list->size()));
            for (const uint32_t v : *entry.list)
            {
                out.WriteUInt32(v);
            }
            chunky.PopChunk();
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

void KeyMapPair::Load(fs::Chunky& chunky)
{
    chunky.ReadFolderChunk("SCON", kKeyMapVersion);
    chunky.ReadDataChunk("HEAD", kKeyMapVersion);
    const uint32_t count = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    // Read into a fresh pair so that a malformed chunk leaves the maps as they were.
    KeyMapPair read;
    // A count of 1 leaves the second map empty; a count of 3 still reads two.
    for (uint32_t m = 0; m < std::min(count, kMapsInPair); ++m)
    {
        KeyMap& map = m == 0 ? read.first : read.second;
        chunky.ReadFolderChunk("KMAP", kKeyMapVersion);
        fs::Chunky::ChunkHeader header;
        // The entries must stand together at the head of the folder: the first chunk of another id
        // ends the reading of this map.
        while (chunky.PeekNextChunk(header, true) && header.GetId() == fs::ChunkId("NTRY"))
        {
            chunky.ReadDataChunk("NTRY", kKeyMapVersion);
            fs::ByteStreamAdapter& in = chunky.GetAdapter();
            std::string text;
            in.ReadString(text, kMaxKeyLength);
            const uint32_t n = chunky.ReadCount(sizeof(uint32_t), "key map list");
            KeyMap::List list(n);
            for (uint32_t& v : list)
            {
                v = in.ReadUInt32();
            }
            chunky.PopChunk();
            // When a file repeats a key, the later list replaces the earlier one.
            map.Set(NISDictionary().GetKey(text), std::move(list));
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();
    first = std::move(read.first);
    second = std::move(read.second);
}

// Has the current factory build whatever controller comes next, then checks its family before
// ownership passes to the caller. `what` only names the slot in the error text.
template <class T>
std::unique_ptr<T> LoadSlotController(fs::Chunky& chunky, const char* what)
{
    std::unique_ptr<Controller> loaded = CurrentControllerFactory().LoadController(chunky);
    if (!loaded)
    {
        return nullptr;
    }
    // On a mismatch `loaded` still owns the controller, so the throw frees it; release comes after
    // the check for that reason.
    if (dynamic_cast<T*>(loaded.get()) == nullptr)
    {
        throw fs::Chunky::Exception(std::string("cinematic stream: the ") + what +
                                    " controller is of another family");
    }
    return std::unique_ptr<T>(static_cast<T*>(loaded.release()));
}

// The template's body is visible in this source alone, so a further controller family needs its
// own instantiation here or its callers do not link.
template std::unique_ptr<Controller> LoadSlotController<Controller>(fs::Chunky&, const char*);
template std::unique_ptr<TransformController> LoadSlotController<TransformController>(fs::Chunky&,
                                                                                      const char*);
template std::unique_ptr<FloatController> LoadSlotController<FloatController>(fs::Chunky&,
                                                                              const char*);
template std::unique_ptr<ColourController> LoadSlotController<ColourController>(fs::Chunky&,
                                                                                const char*);
template std::unique_ptr<EventController> LoadSlotController<EventController>(fs::Chunky&,
                                                                              const char*);

// Stream, blueprint, instance

Stream::Stream(uint32_t id, std::unique_ptr<StreamInfo> info, bool withKeyMaps)
    : id_(id),
      info_(std::move(info)),
      keyMaps_(withKeyMaps ? std::make_unique<KeyMapPair>() : nullptr)
{
}

// Overwrites the record rather than adding to it. With the default own size, a stream with key
// maps reports 8 + 8 = 16 and one without 8 + 4 = 12; the contents of info and maps are not
// counted.
void Stream::AddMemoryStats(StreamMemoryRecord& record) const
{
    record.byteSize = 8;
    record.kindName = NISDictionary().GetString(GetType());
    record.name = info_ ? info_->GetName() : "";
    record.byteSize += GetOwnByteSize();
}

StreamBlueprint::StreamBlueprint(std::unique_ptr<StreamInfo> info, bool withKeyMaps)
    : info_(std::move(info)), keyMaps_(withKeyMaps ? std::make_unique<KeyMapPair>() : nullptr)
{
}

void StreamInstance::AddMemoryStats(InstanceMemoryRecord& record) const
{
    record.byteSize = 8;
    const StreamInfo* info = stream_ != nullptr ? stream_->GetInfo() : nullptr;
    record.name = info != nullptr ? info->GetName() : "";
    record.byteSize += GetOwnByteSize();
}

// Scans in index order and relies on key times that do not decrease. Each time is rounded to the
// nearest frame before the test: at 10 frames per second, 0.26 becomes floor(3.1) / 10 = 0.3, so
// the window from 0.2 to 0.35 finds it. A rate of 0 or less compares the raw times.
bool FindEventsInWindow(const Channel& channel, float frameRate, float from, float to,
                        int32_t& resume, int32_t& first, int32_t& last)
{
    first = -1;
    last = -1;
    const auto snap = [frameRate](float t)
    { return frameRate > 0.0f ? std::floor(t * frameRate + 0.5f) / frameRate : t; };
    for (size_t i = resume < 0 ? 0 : static_cast<size_t>(resume); i < channel.GetKeyCount(); ++i)
    {
        const float tq = snap(channel.GetKey(i)->GetTime());
        // The lower edge is left out, so windows that share an edge do not report an event twice.
        // An event at 0 needs a `from` below 0 to be found.
        if (tq <= from)
        {
            continue;
        }
        if (tq > to)
        {
            break;
        }
        if (first < 0)
        {
            first = static_cast<int32_t>(i);
        }
        last = static_cast<int32_t>(i);
    }
    if (first < 0)
    {
        return false;
    }
    // After finding events 2 to 4 the next scan starts at 5. A caller that moves back in time has
    // to set `resume` to -1 again, or the earlier events stay hidden; a search without a find
    // leaves it as it was.
    resume = last + 1;
    return true;
}
}  // namespace NIS
