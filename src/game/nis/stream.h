#pragma once

// The stream object model: a cinematic is a set of streams, one per animated subject. Every
// stream kind has four classes: its info (the editable description the file stores, owning the
// controllers), its stream (the runtime stream: an id, the info and, for five kinds, two key
// maps), its blueprint (a detached copy from which new streams are made) and its instance (the
// state of one stream while one cinematic plays). The kind's stream factory is the only code
// that makes streams, blueprints and instances.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/util/dictionary.h"
#include "game/nis/controller.h"

namespace fs
{
class Chunky;
}

namespace NIS
{
class Channel;
class Player;

// The stream kinds, in the order of their names.
enum class StreamKind : uint32_t
{
    Actor,
    Animation,
    Atmosphere,
    Camera,
    CameraCut,
    CameraFade,
    Effect,
    Locator,
    Movie,
    PostProcess,
    SimTrigger,
    Sound,
};
inline constexpr size_t kStreamKindCount = 12;

// The kind's name as the file stores it ("Actor" ... "Sound").
const char* StreamKindName(StreamKind kind);
// The kind's type key: the `NISDictionary` key of its name.
Dictionary::Key StreamKindKey(StreamKind kind);

// An ordered map from a `NISDictionary` key to an owned list of values. Insertions append and
// mark the map unsorted; every lookup sorts it first.
class KeyMap
{
public:
    using List = std::vector<uint32_t>;
    struct Entry
    {
        Dictionary::Key key;
        std::unique_ptr<List> list;  // may be null
    };

    // The list stored under `key`, null when the key is absent or has no list.
    const List* Find(Dictionary::Key key) const;
    // The entry of `key`, added without a list when absent.
    Entry& FindOrInsert(Dictionary::Key key);
    // Replaces the list of `key`.
    void Set(Dictionary::Key key, List list);
    void Clear();
    // The entries in key order.
    const std::vector<Entry>& GetEntries() const;
    size_t GetSize() const { return entries_.size(); }

private:
    void Sort() const;

    mutable std::vector<Entry> entries_;
    mutable bool unsorted_ = false;
};

// The two key maps of an actor, animation, camera, effect or locator stream.
class KeyMapPair
{
public:
    KeyMap first;
    KeyMap second;

    // Empties both maps, then copies every entry of `other` that has a list.
    void CopyFrom(const KeyMapPair& other);
    // 32, and for every entry the list's bytes plus 8.
    int32_t GetByteSize() const;

    // FOLD 'SCON' 1000 { DATA 'HEAD' 1000: uint32 map count (2); per map FOLD 'KMAP' 1000
    // { per entry with a list DATA 'NTRY' 1000: string key, uint32 n, n uint32 values } }.
    void Save(fs::Chunky& chunky) const;
    // Reads the folder into the maps, interning the keys in `NISDictionary`. Maps beyond the
    // pair are passed over.
    void Load(fs::Chunky& chunky);
};

// A controller of family T read from the next chunk: null when the next chunk is no
// controller; a controller of another family refuses the chunk (fs::Chunky::Exception).
template <class T>
std::unique_ptr<T> LoadSlotController(fs::Chunky& chunky, const char* what);

struct StreamMemoryRecord
{
    std::string name;
    std::string kindName;
    int32_t byteSize = 0;
};

struct InstanceMemoryRecord
{
    std::string name;
    int32_t byteSize = 0;
};

class StreamInfo
{
public:
    StreamInfo() = default;
    virtual ~StreamInfo() = default;
    StreamInfo(const StreamInfo&) = delete;
    StreamInfo& operator=(const StreamInfo&) = delete;

    virtual Dictionary::Key GetType() const = 0;
    // Copies every text and value of `other` and replaces each controller by a clone of
    // `other`'s (ids kept when `keepIds`); nothing when the kinds differ.
    virtual void CopyFrom(const StreamInfo& other, bool keepIds) = 0;
    virtual int32_t GetControllerCount() const = 0;
    // Null when `index` is not below the count or the slot is empty.
    virtual const Controller* GetController(uint32_t index) const = 0;
    Controller* GetController(uint32_t index)
    {
        return const_cast<Controller*>(std::as_const(*this).GetController(index));
    }
    // Takes `c` (moving from it) when the kind accepts it in that slot.
    virtual bool SetController(uint32_t /*index*/, std::unique_ptr<Controller>&& /*c*/)
    {
        return false;
    }
    virtual void SetName(std::string_view /*name*/) {}
    virtual const char* GetName() const = 0;
    virtual int32_t AddOptionalController(int32_t /*index*/, int32_t /*id*/) { return -1; }
    virtual int32_t RemoveOptionalController(int32_t /*index*/) { return -1; }
    // Keys compare without regard to ASCII letter case.
    virtual bool GetProperty(std::string_view /*key*/, std::string& /*out*/) const { return false; }
    virtual bool SetProperty(std::string_view /*key*/, std::string_view /*value*/) { return false; }
    virtual int32_t GetByteSize() const = 0;
    // Writes the kind's info folder.
    virtual void Save(fs::Chunky& chunky) const = 0;
};

class Stream
{
public:
    Stream(uint32_t id, std::unique_ptr<StreamInfo> info, bool withKeyMaps);
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    virtual Dictionary::Key GetType() const = 0;
    // Prepares what playback will need; false when it cannot.
    virtual bool Precache() = 0;
    const StreamInfo* GetInfo() const { return info_.get(); }
    StreamInfo* GetInfo() { return info_.get(); }
    // Null in the kinds without key maps.
    const KeyMapPair* GetKeyMaps() const { return keyMaps_.get(); }
    KeyMapPair* GetKeyMaps() { return keyMaps_.get(); }
    // Slot 0 of the info in the kinds with a transform; null in the others.
    virtual const TransformController* GetTransformController() const { return nullptr; }
    TransformController* GetTransformController()
    {
        return const_cast<TransformController*>(std::as_const(*this).GetTransformController());
    }
    // The kinds with a transform replace it (a null one is ignored, but the camera takes it);
    // the others do nothing.
    virtual void SetTransformController(std::unique_ptr<TransformController>&& /*c*/) {}
    void AddMemoryStats(StreamMemoryRecord& record) const;

    uint32_t GetId() const { return id_; }

protected:
    // The kind's own bytes beyond the common 8.
    virtual int32_t GetOwnByteSize() const { return keyMaps_ ? 8 : 4; }

private:
    uint32_t id_;
    std::unique_ptr<StreamInfo> info_;
    std::unique_ptr<KeyMapPair> keyMaps_;
};

class StreamBlueprint
{
public:
    StreamBlueprint(std::unique_ptr<StreamInfo> info, bool withKeyMaps);
    virtual ~StreamBlueprint() = default;
    StreamBlueprint(const StreamBlueprint&) = delete;
    StreamBlueprint& operator=(const StreamBlueprint&) = delete;

    virtual Dictionary::Key GetType() const = 0;
    const StreamInfo* GetInfo() const { return info_.get(); }
    StreamInfo* GetInfo() { return info_.get(); }
    const KeyMapPair* GetKeyMaps() const { return keyMaps_.get(); }
    KeyMapPair* GetKeyMaps() { return keyMaps_.get(); }

private:
    std::unique_ptr<StreamInfo> info_;
    std::unique_ptr<KeyMapPair> keyMaps_;
};

class StreamInstance
{
public:
    StreamInstance(Player* owner, Stream* stream) : owner_(owner), stream_(stream) {}
    virtual ~StreamInstance() = default;
    StreamInstance(const StreamInstance&) = delete;
    StreamInstance& operator=(const StreamInstance&) = delete;

    virtual Dictionary::Key GetType() const = 0;
    Stream* GetStream() const { return stream_; }
    Player* GetOwner() const { return owner_; }
    // Stops and frees what was started for the stream; may be called again.
    virtual void Release() {}
    void AddMemoryStats(InstanceMemoryRecord& record) const;

protected:
    virtual int32_t GetOwnByteSize() const { return 4; }

private:
    Player* owner_;
    Stream* stream_;  // not owned
};

// The events of `channel` in the window (from, to] of a frame grid of `frameRate` per second,
// each time snapped to its frame. The scan starts at `resume` (-1: the start); `first` and
// `last` are the indices found (both -1 when none). On a find `resume` becomes last + 1.
bool FindEventsInWindow(const Channel& channel, float frameRate, float from, float to,
                        int32_t& resume, int32_t& first, int32_t& last);
}  // namespace NIS
