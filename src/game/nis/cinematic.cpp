/*
 * Turns a cinematic into nested chunks and back again, with a registry of factories handling the
 * stream contents. Reading goes strictly in file order: the root folder, the header, the stream
 * folders by kind, then the squads, and the highest stream id met sets the next free one. Save
 * walks the same order from the kind lists, while the id index owns the streams those lists point
 * to. Malformed data raises an exception in the Read functions, and the Load functions turn it
 * into a trace and a null result. Each folder or data chunk entered must be popped before its next
 * sibling is handled.
 */
#include "game/nis/cinematic.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "game/nis/nisdictionary.h"
#include "game/nis/streamfactory.h"

namespace NIS
{
namespace
{
constexpr uint32_t kSectionVersion = 1000;
constexpr uint32_t kFirstRootVersion = 1000;
// The header versions from which the length, the two times and the sound-attach flag are read. An
// older header keeps the defaults of CinematicHeader for the fields it lacks.
constexpr uint32_t kLengthVersion = 1001;
constexpr uint32_t kTimesVersion = 1002;
constexpr uint32_t kFlagVersion = 1003;

// Raises the container's own exception type, so a caller handles refused values and broken chunks
// in one catch. It does not return, so the checks that call it need no exit path of their own.
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("cinematic: " + what);
}

void CheckTime(float seconds, const char* what)
{
    // The finite test is needed beside the comparison because NaN is not below 0 and would
    // otherwise pass.
    if (!std::isfinite(seconds) || seconds < 0.0f)
    {
        Refuse(std::string(what) + " is not a finite time of 0 or more");
    }
}

void ReadRemainSquads(fs::Chunky& chunky, std::vector<RemainSquadEntry>& out)
{
    chunky.ReadFolderChunk("SQAD", kSectionVersion);
    chunky.ReadFolderChunk("SQRD", kSectionVersion);
    chunky.ReadFolderChunk("SQFO", kSectionVersion);
    fs::Chunky::ChunkHeader next;
    // Stops at the first chunk that is not an INFO or at the end of the folder, so an empty list
    // is valid and leaves `out` as it was.
    while (chunky.PeekNextChunk(next, true) && next.GetId() == fs::ChunkId("INFO"))
    {
        chunky.ReadDataChunk("INFO", kSectionVersion);
        fs::ByteStreamAdapter& in = chunky.GetAdapter();
        RemainSquadEntry entry;
        in.ReadString(entry.squadName);
        in.ReadString(entry.blueprintName);
        in.ReadString(entry.groupName);
        entry.playerIndex = in.ReadInt32();
        chunky.PopChunk();
        out.push_back(std::move(entry));
    }
    // One pop for each of the three nested folders, innermost first; the reader is then back at
    // the level where it found SQAD.
    chunky.PopChunk();
    chunky.PopChunk();
    chunky.PopChunk();
}

// One 'TYPE' folder, entered: its name chunk, then at most `count` stream chunks, ending at the
// folder's end whatever the count says.
void ReadKind(fs::Chunky& chunky, fs::ByteStream& stream, Cinematic& cinematic,
              const StreamFactoryRegistry& registry, int32_t* eventIds, uint32_t& highestId)
{
    chunky.ReadDataChunk("DATA", kSectionVersion);
    char name[kKindNameBufferSize] = {};
    chunky.GetAdapter().ReadString(name, sizeof(name));
    uint32_t count = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();

    const StreamFactory* factory = registry.Find(NISDictionary().GetKey(name));
    if (factory == nullptr)
    {
        // Leaving early is enough, since the caller pops the TYPE folder and so moves past
        // whatever was not read.
        return;  // a kind this program does not know: its streams are passed over
    }
    fs::Chunky::ChunkHeader next;
    // A null result also uses up one of the count. With a count of 5 and three chunks the loop
    // ends after three; with a count of 2 and three chunks the third is left for the caller's pop.
    for (; count > 0 && chunky.PeekNextChunk(next, true); --count)
    {
        const uint64_t before = stream.Tell();
        std::unique_ptr<Stream> loaded = factory->Load(chunky, eventIds);
        if (loaded == nullptr)
        {
            // The position tells whether the factory consumed its chunk before answering null.
            // Skipping after it had done so would lose the following stream.
            if (stream.Tell() == before)
            {
                chunky.SkipNextChunk();  // a factory that read nothing must not stall the count
            }
            continue;
        }
        const uint32_t id = loaded->GetId();
        // Checked before AddStream, which would only answer false and destroy the repeated stream,
        // letting a bad file load with a stream missing.
        if (cinematic.FindStream(id) != nullptr)
        {
            Refuse("stream id " + std::to_string(id) + " appears twice");
        }
        cinematic.AddStream(std::move(loaded));
        highestId = std::max(highestId, id);
    }
}
}  // namespace

Cinematic::~Cinematic() = default;

bool Cinematic::AddStream(std::unique_ptr<Stream> stream)
{
    if (stream == nullptr || index_.count(stream->GetId()) != 0)
    {
        return false;
    }
    // The raw pointer stays usable after the move below, because the index then owns the same
    // object. The kind lists hold only such borrowed pointers.
    Stream* raw = stream.get();
    const Dictionary::Key kind = raw->GetType();
    index_.emplace(raw->GetId(), std::move(stream));
    // A linear search instead of a map keeps the kinds in order of first arrival, which is also
    // the order Save writes them in.
    for (KindList& list : kinds_)
    {
        if (list.first == kind)
        {
            list.second.push_back(raw);
            return true;
        }
    }
    kinds_.emplace_back(kind, StreamList{raw});
    return true;
}

// The stream stays owned by the cinematic, so the caller must not delete the result.
Stream* Cinematic::FindStream(uint32_t id) const
{
    const auto found = index_.find(id);
    return found != index_.end() ? found->second.get() : nullptr;
}

void Cinematic::CollectKinds(std::vector<Dictionary::Key>& out) const
{
    for (const KindList& list : kinds_)
    {
        out.push_back(list.first);
    }
}

void Cinematic::PrecacheStreams()
{
    for (const KindList& list : kinds_)
    {
        for (Stream* stream : list.second)
        {
            stream->Precache();
        }
    }
}

bool Cinematic::Save(fs::Chunky& chunky) const
{
    // Tested before anything is written, so a cinematic without a registry leaves the chunk file
    // untouched.
    if (registry_ == nullptr)
    {
        return false;
    }
    chunky.WriteFolderChunk("NIS ", kCinematicRootVersion);
    chunky.WriteDataChunk("DATA", kCinematicHeaderVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(header_.frameRate);
    out.WriteFloat(header_.length);
    out.WriteFloat(header_.startTime);
    out.WriteFloat(header_.endTime);
    out.WriteUInt8(header_.soundAttach);
    chunky.PopChunk();

    bool complete = true;
    chunky.WriteFolderChunk("STRM", kSectionVersion);
    for (const KindList& list : kinds_)
    {
        const StreamFactory* factory = registry_->Find(list.first);
        const char* name = NISDictionary().GetString(list.first);
        // Decided before the TYPE folder is opened, so a kind that cannot be written leaves no
        // empty folder behind. The remaining kinds are still written, though the result is already
        // false.
        if (factory == nullptr || name == nullptr)
        {
            complete = false;
            continue;
        }
        chunky.WriteFolderChunk("TYPE", kSectionVersion);
        chunky.WriteDataChunk("DATA", kSectionVersion);
        chunky.GetAdapter().WriteString(name);
        // The count is the length of the list, taken before the factories run, so it also includes
        // streams a factory then refuses. The reader copes because it stops at the end of the
        // folder.
        chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(list.second.size()));
        chunky.PopChunk();
        for (const Stream* stream : list.second)
        {
            // The factory call stands on the left of the && so that it runs for every stream, even
            // after an earlier one has failed.
            complete = factory->Save(chunky, stream) && complete;
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();

    chunky.WriteFolderChunk("SQAD", kSectionVersion);
    chunky.WriteFolderChunk("SQRD", kSectionVersion);
    chunky.WriteFolderChunk("SQFO", kSectionVersion);
    for (const RemainSquadEntry& entry : remainSquads_)
    {
        chunky.WriteDataChunk("INFO", kSectionVersion);
        chunky.GetAdapter().WriteString(entry.squadName);
        chunky.GetAdapter().WriteString(entry.blueprintName);
        chunky.GetAdapter().WriteString(entry.groupName);
        chunky.GetAdapter().WriteInt32(entry.playerIndex);
        chunky.PopChunk();
    }
    chunky.PopChunk();
    chunky.PopChunk();
    chunky.PopChunk();
    // Closes the root folder, which has been open since the first write; the three pops before it
    // close the squad folders.
    chunky.PopChunk();
    return complete;
}

// Reads the fields in their stored order, each later group only if the chunk's version has it, and
// checks the values after leaving the chunk.
CinematicHeader ReadCinematicHeader(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader chunk = chunky.ReadDataChunk("DATA", kFirstRootVersion);
    const uint32_t version = chunk.GetVersion();
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    CinematicHeader header;
    header.frameRate = in.ReadUInt32();
    if (version >= kLengthVersion)
    {
        header.length = in.ReadFloat();
    }
    if (version >= kTimesVersion)
    {
        header.startTime = in.ReadFloat();
        header.endTime = in.ReadFloat();
    }
    if (version >= kFlagVersion)
    {
        header.soundAttach = in.ReadUInt8();
    }
    chunky.PopChunk();

    if (header.frameRate == 0 || header.frameRate > kMaxCinematicFrameRate)
    {
        Refuse("frame rate " + std::to_string(header.frameRate) + " is not 1 to 240");
    }
    CheckTime(header.length, "length");
    CheckTime(header.startTime, "start time");
    CheckTime(header.endTime, "end time");
    // Lowering comes after the finite checks and before the order check. A header without stored
    // times and with a length of 12 has its default end of 30 lowered to 12. A start of 10, an end
    // of 30 and a length of 8 give an end of 8, which is then refused.
    if (header.endTime > header.length)
    {
        header.endTime = header.length;
    }
    if (header.endTime < header.startTime)
    {
        Refuse("end time is before the start time");
    }
    return header;
}

std::unique_ptr<Cinematic> ReadCinematic(fs::ByteStream& stream,
                                         const StreamFactoryRegistry& registry, int32_t* eventIds)
{
    fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
    // The cinematic keeps this pointer to the registry for Save, so the registry must outlive any
    // later saving.
    auto cinematic = std::make_unique<Cinematic>(&registry);
    const uint32_t rootVersion = chunky.ReadFolderChunk("NIS ", kCinematicRootVersion).GetVersion();
    cinematic->SetHeader(ReadCinematicHeader(chunky));

    chunky.ReadFolderChunk("STRM", kSectionVersion);
    uint32_t highestId = 0;
    fs::Chunky::ChunkHeader next;
    while (chunky.PeekNextChunk(next, true) && next.GetId() == fs::ChunkId("TYPE"))
    {
        chunky.ReadFolderChunk("TYPE", kSectionVersion);
        // The stream is passed beside the chunk reader working on it, so that ReadKind can compare
        // positions. The highest id accumulates over all kinds.
        ReadKind(chunky, stream, *cinematic, registry, eventIds, highestId);
        chunky.PopChunk();
    }
    chunky.PopChunk();

    if (rootVersion > kFirstRootVersion)
    {
        ReadRemainSquads(chunky, cinematic->GetRemainSquads());
    }
    chunky.PopChunk();
    cinematic->SetNextStreamId(highestId + 1);
    return cinematic;
}

std::unique_ptr<Cinematic> ReadCinematic(const std::string& path,
                                         const StreamFactoryRegistry& registry, int32_t* eventIds)
{
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream.IsOpen())
    {
        return nullptr;
    }
    return ReadCinematic(stream, registry, eventIds);
}

namespace
{
// Shared by the path and stream forms; the type of `source` picks the ReadCinematic overload. A
// path that does not open gives null without a trace here, because nothing is thrown.
template <class Source>
std::unique_ptr<Cinematic> LoadCaught(Source& source, const StreamFactoryRegistry& registry,
                                      int32_t* eventIds)
{
    try
    {
        return ReadCinematic(source, registry, eventIds);
    }
    catch (const fs::Chunky::Exception& e)
    {
        dbInternal::TimeStampedTracef("Caught Chunky::Exception: %s\n", e.what());
    }
    catch (const std::exception& e)
    {
        dbInternal::TimeStampedTracef("Caught std::exception: %s\n", e.what());
    }
    catch (...)
    {
        dbInternal::TimeStampedTracef("Caught unknown exception\n");
    }
    return nullptr;
}
}  // namespace

std::unique_ptr<Cinematic> LoadCinematic(const std::string& path,
                                         const StreamFactoryRegistry& registry, int32_t* eventIds)
{
    return LoadCaught<const std::string>(path, registry, eventIds);
}

std::unique_ptr<Cinematic> LoadCinematic(fs::ByteStream& stream,
                                         const StreamFactoryRegistry& registry, int32_t* eventIds)
{
    return LoadCaught(stream, registry, eventIds);
}

// Needs only the root and its first chunk, so no stream is loaded and no registry is needed. A
// start of 2.5 and an end of 10 give 7.5, using the end after any lowering to the length.
// `seconds` is assigned last and keeps its old value when an exception is raised.
bool ReadCinematicLength(fs::ByteStream& stream, float& seconds)
{
    fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
    chunky.ReadFolderChunk("NIS ", kCinematicRootVersion);
    const CinematicHeader header = ReadCinematicHeader(chunky);
    chunky.PopChunk();
    seconds = header.endTime - header.startTime;
    return true;
}

bool ReadCinematicLength(const std::string& path, float& seconds)
{
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream.IsOpen())
    {
        return false;
    }
    return ReadCinematicLength(stream, seconds);
}
}  // namespace NIS
