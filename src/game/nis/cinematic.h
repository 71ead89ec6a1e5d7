#pragma once

// A cinematic: its header (frame rate, length, start and end times, sound-attach flag), its
// streams grouped by kind and indexed by id, and the squads created when it ends. Read from and
// written to one chunk file (layout in docs/formats/cinematic.md); each stream chunk goes
// through its kind's factory.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/util/dictionary.h"
#include "game/nis/stream.h"

namespace fs
{
class ByteStream;
class Chunky;
}  // namespace fs

namespace NIS
{
class StreamFactoryRegistry;

inline constexpr uint32_t kCinematicRootVersion = 1001;
inline constexpr uint32_t kCinematicHeaderVersion = 1003;
inline constexpr uint32_t kMaxCinematicFrameRate = 240;
inline constexpr size_t kKindNameBufferSize = 512;

// A squad the game creates when the cinematic ends, unless a remaining actor already is it.
struct RemainSquadEntry
{
    std::string squadName;
    std::string blueprintName;  // a property-bag group name
    std::string groupName;      // the scenario squad group it joins; may be empty
    int32_t playerIndex = 0;

    friend bool operator==(const RemainSquadEntry&, const RemainSquadEntry&) = default;
};

// The header's values. Read checks them: a frame rate of 1 to 240, finite non-negative times
// and an end (after lowering it to the length) not before the start.
struct CinematicHeader
{
    uint32_t frameRate = 8;
    float length = 30.0f;
    float startTime = 0.0f;
    float endTime = 30.0f;
    uint8_t soundAttach = 0;
};

class Cinematic
{
public:
    using StreamList = std::vector<Stream*>;
    using KindList = std::pair<Dictionary::Key, StreamList>;

    explicit Cinematic(const StreamFactoryRegistry* registry = nullptr) : registry_(registry) {}
    ~Cinematic();
    Cinematic(const Cinematic&) = delete;
    Cinematic& operator=(const Cinematic&) = delete;

    // Takes the stream into the index and the list of its kind (a new kind list goes last).
    // False, with the stream deleted, for a null stream or an id the cinematic already holds.
    bool AddStream(std::unique_ptr<Stream> stream);
    Stream* FindStream(uint32_t id) const;
    size_t GetStreamCount() const { return index_.size(); }
    const std::vector<KindList>& GetKindLists() const { return kinds_; }
    // Appends the key of every kind list, in order.
    void CollectKinds(std::vector<Dictionary::Key>& out) const;
    // Precaches every stream, kind list after kind list.
    void PrecacheStreams();

    uint32_t GetNextStreamId() const { return nextStreamId_; }
    void SetNextStreamId(uint32_t id) { nextStreamId_ = id != 0 ? id : 1; }

    const CinematicHeader& GetHeader() const { return header_; }
    void SetHeader(const CinematicHeader& header) { header_ = header; }
    uint32_t GetFrameRate() const { return header_.frameRate; }
    float GetLength() const { return header_.length; }
    float GetStartTime() const { return header_.startTime; }
    float GetEndTime() const { return header_.endTime; }
    uint8_t GetSoundAttach() const { return header_.soundAttach; }

    std::vector<RemainSquadEntry>& GetRemainSquads() { return remainSquads_; }
    const std::vector<RemainSquadEntry>& GetRemainSquads() const { return remainSquads_; }

    const StreamFactoryRegistry* GetRegistry() const { return registry_; }

    // Writes the whole file in its current form (root 1001, header 1003): kind lists in order,
    // one 'TYPE' folder each. False when the registry lacks a kind's factory or a factory
    // refuses a stream; what was written is then incomplete and must not be kept.
    bool Save(fs::Chunky& chunky) const;

private:
    uint32_t nextStreamId_ = 1;
    std::vector<KindList> kinds_;
    std::map<uint32_t, std::unique_ptr<Stream>> index_;
    std::vector<RemainSquadEntry> remainSquads_;
    CinematicHeader header_;
    const StreamFactoryRegistry* registry_;
};

// Reads the header data chunk that is next and leaves it; refuses (fs::Chunky::Exception) a
// frame rate of 0 or above 240, a time that is not finite or is negative, and an end before
// the start. An end beyond the length is lowered to the length.
CinematicHeader ReadCinematicHeader(fs::Chunky& chunky);

// The reader: the cinematic in the stream (the path form: null for a file that does not open,
// with nothing allocated). Raises what
// the container or a loader raises (fs::Chunky::Exception for a malformed file, a repeated
// stream id among them); nothing read is kept then.
std::unique_ptr<Cinematic> ReadCinematic(fs::ByteStream& stream,
                                         const StreamFactoryRegistry& registry, int32_t* eventIds);
std::unique_ptr<Cinematic> ReadCinematic(const std::string& path,
                                         const StreamFactoryRegistry& registry, int32_t* eventIds);

// ReadCinematic with every exception caught and traced; null for a file that does not load.
std::unique_ptr<Cinematic> LoadCinematic(const std::string& path,
                                         const StreamFactoryRegistry& registry, int32_t* eventIds);
std::unique_ptr<Cinematic> LoadCinematic(fs::ByteStream& stream,
                                         const StreamFactoryRegistry& registry, int32_t* eventIds);

// The playing length (end minus start) from the header alone; false when the file does not
// open (the stream form answers true or raises). A malformed header raises
// fs::Chunky::Exception.
bool ReadCinematicLength(const std::string& path, float& seconds);
bool ReadCinematicLength(fs::ByteStream& stream, float& seconds);
}  // namespace NIS
