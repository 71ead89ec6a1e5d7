/*
 * Stores clip commands as data chunks and reads them back. Each kind of command has a Write method
 * and a reader function, and the two must agree on the order and width of the fields, because the
 * reader takes them purely by position. ReadClipCommand peeks at the next chunk's id, finds the
 * reader in the table and lets it enter the chunk, take the fields, leave the chunk and build the
 * command. Writing runs from BeginCmd through the fields to PopChunk.
 */
#include "shared/renderanim/clipcommands.h"

#include <string>

namespace raclip
{
namespace
{
// Each id is shared by one writer, one reader and one table row. Changing a value here makes
// chunks already stored under the old id unknown to FindRaclipCommand.
constexpr fs::ChunkId kEventId("EVNT");
constexpr fs::ChunkId kStateId("STAT");
constexpr fs::ChunkId kVariableId("VARI");
constexpr fs::ChunkId kStartId("STAR");
constexpr fs::ChunkId kStopId("STOP");
constexpr fs::ChunkId kParameterId("ACTP");
constexpr fs::ChunkId kTransformId("TART");
constexpr fs::ChunkId kVisualId("TARV");

// Opens the command's chunk and writes the time and the reserved word.
fs::ByteStreamAdapter& BeginCmd(fs::Chunky& chunky, fs::ChunkId id, uint32_t version, float time)
{
    // The version passed in varies by command, but the third argument stays kCmdVersion even for a
    // 'VARI' chunk of version 2001.
    chunky.WriteDataChunk(id, version, static_cast<int32_t>(kCmdVersion));
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteFloat(time);
    // BeginRead consumes this word, so dropping it on one side only would shift the fields behind
    // it by four bytes.
    out.WriteUInt32(0);
    return out;
}

// The text is stored, not the key's value; ReadName gets the key back through GetKey.
void WriteName(fs::ByteStreamAdapter& out, dca::Key key)
{
    out.WriteString(dca::GetString(key));
}

// Enters the command's chunk and reads the time; the reserved word is dropped.
struct CmdStart
{
    fs::Chunky::ChunkHeader header;
    float time;
};

// Leaves the chunk open with the read position on the command's own first field, so the caller has
// to call PopChunk after its last field. The header is returned because ReadVariable chooses its
// layout by the version.
CmdStart BeginRead(fs::Chunky& chunky, fs::ChunkId id)
{
    CmdStart start{chunky.ReadDataChunk(id, kCmdVersion), 0.0f};
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    start.time = in.ReadFloat();
    in.ReadUInt32();
    return start;
}

// A name that does not fit its 1024-byte buffer is refused rather than cut.
dca::Key ReadName(fs::ByteStreamAdapter& in)
{
    std::string name;
    in.ReadString(name);
    // The limit excludes the terminator: 1023 bytes pass, 1024 throw.
    if (name.size() > kMaxNameLength)
    {
        throw fs::Chunky::Exception("clip command name longer than 1023 bytes");
    }
    return dca::GetKey(name);
}

std::unique_ptr<CmdBase> ReadEvent(fs::Chunky& chunky)
{
    const CmdStart start = BeginRead(chunky, kEventId);
    const dca::Key event = ReadName(chunky.GetAdapter());
    chunky.PopChunk();
    return std::make_unique<SetEventCmd>(start.time, event);
}

std::unique_ptr<CmdBase> ReadState(fs::Chunky& chunky)
{
    const CmdStart start = BeginRead(chunky, kStateId);
    // The names are read in separate statements because C++ does not fix the order in which call
    // arguments are evaluated; inside the make_unique call they could come out swapped.
    const dca::Key first = ReadName(chunky.GetAdapter());
    const dca::Key second = ReadName(chunky.GetAdapter());
    chunky.PopChunk();
    return std::make_unique<SetStateCmd>(start.time, first, second);
}

// Handles both layouts: version 2001 yields the stored flag byte, while version 2000 ends after
// the value and gets flag 1 without a further read.
std::unique_ptr<CmdBase> ReadVariable(fs::Chunky& chunky)
{
    const CmdStart start = BeginRead(chunky, kVariableId);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const dca::Key variable = ReadName(in);
    const float value = in.ReadFloat();
    // Chunks of the first version carry no flag; their variables are flagged.
    const uint8_t flag = start.header.GetVersion() > kCmdVersion ? in.ReadUInt8() : uint8_t{1};
    chunky.PopChunk();
    return std::make_unique<SetVariableCmd>(start.time, variable, value, flag);
}

std::unique_ptr<CmdBase> ReadStart(fs::Chunky& chunky)
{
    const CmdStart start = BeginRead(chunky, kStartId);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const dca::Key action = ReadName(in);
    const uint8_t flag = in.ReadUInt8();
    const uint32_t id = in.ReadUInt32();
    chunky.PopChunk();
    return std::make_unique<StartActionCmd>(start.time, action, flag, id);
}

std::unique_ptr<CmdBase> ReadStop(fs::Chunky& chunky)
{
    const CmdStart start = BeginRead(chunky, kStopId);
    const uint32_t id = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    return std::make_unique<StopActionCmd>(start.time, id);
}

std::unique_ptr<CmdBase> ReadParameter(fs::Chunky& chunky)
{
    const CmdStart start = BeginRead(chunky, kParameterId);
    const dca::Key first = ReadName(chunky.GetAdapter());
    const dca::Key second = ReadName(chunky.GetAdapter());
    chunky.PopChunk();
    return std::make_unique<SetActionParameterCmd>(start.time, first, second);
}

std::unique_ptr<CmdBase> ReadTransform(fs::Chunky& chunky)
{
    const CmdStart start = BeginRead(chunky, kTransformId);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const dca::Key target = ReadName(in);
    Math::Matrix43f transform;
    // The twelve floats are in the matrix's own memory order, as SetTargetTransform::Write puts
    // them, so rearranging the matrix type would change the stored format.
    in.ReadArray(&transform.m[0][0], 12);
    chunky.PopChunk();
    return std::make_unique<SetTargetTransform>(start.time, target, transform);
}

std::unique_ptr<CmdBase> ReadVisual(fs::Chunky& chunky)
{
    const CmdStart start = BeginRead(chunky, kVisualId);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const dca::Key target = ReadName(in);
    const uint32_t visual = in.ReadUInt32();
    chunky.PopChunk();
    return std::make_unique<SetTargetVisual>(start.time, target, visual);
}
}  // namespace

// The search ends at the {0, nullptr} row, so a new command goes in before it, and the array size
// grows here and in the header.
const RaclipCommandEntry RaclipCommandTable[9] = {
    {kEventId.Value(), &ReadEvent},
    {kStateId.Value(), &ReadState},
    {kVariableId.Value(), &ReadVariable},
    {kStartId.Value(), &ReadStart},
    {kStopId.Value(), &ReadStop},
    {kParameterId.Value(), &ReadParameter},
    {kTransformId.Value(), &ReadTransform},
    {kVisualId.Value(), &ReadVisual},
    {0, nullptr},
};

const RaclipCommandEntry* FindRaclipCommand(uint32_t chunkId)
{
    for (const RaclipCommandEntry& entry : RaclipCommandTable)
    {
        // Testing for the end row first means that a chunk id of 0 gives null instead of a row
        // without a reader.
        if (entry.chunkId == 0 || entry.create == nullptr)
        {
            return nullptr;
        }
        if (entry.chunkId == chunkId)
        {
            return &entry;
        }
    }
    return nullptr;
}

void SetEventCmd::Write(fs::Chunky& chunky) const
{
    WriteName(BeginCmd(chunky, kEventId, kCmdVersion, GetTime()), m_event);
    chunky.PopChunk();
}

void SetStateCmd::Write(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = BeginCmd(chunky, kStateId, kCmdVersion, GetTime());
    WriteName(out, m_first);
    WriteName(out, m_second);
    chunky.PopChunk();
}

void SetVariableCmd::Write(fs::Chunky& chunky) const
{
    // The newer version number is what tells ReadVariable that a flag byte follows the value. A
    // command read from a version 2000 chunk is therefore written back as 2001, with its flag of 1
    // stored.
    fs::ByteStreamAdapter& out = BeginCmd(chunky, kVariableId, kVariableVersion, GetTime());
    WriteName(out, m_variable);
    out.WriteFloat(m_value);
    out.WriteUInt8(m_flag);
    chunky.PopChunk();
}

void StartActionCmd::Write(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = BeginCmd(chunky, kStartId, kCmdVersion, GetTime());
    WriteName(out, m_action);
    out.WriteUInt8(m_flag);
    out.WriteUInt32(m_id);
    chunky.PopChunk();
}

void StopActionCmd::Write(fs::Chunky& chunky) const
{
    BeginCmd(chunky, kStopId, kCmdVersion, GetTime()).WriteUInt32(m_id);
    chunky.PopChunk();
}

void SetActionParameterCmd::Write(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = BeginCmd(chunky, kParameterId, kCmdVersion, GetTime());
    WriteName(out, m_first);
    WriteName(out, m_second);
    chunky.PopChunk();
}

void SetTargetTransform::Write(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = BeginCmd(chunky, kTransformId, kCmdVersion, GetTime());
    WriteName(out, m_target);
    out.WriteArray(&m_transform.m[0][0], 12);
    chunky.PopChunk();
}

void SetTargetVisual::Write(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = BeginCmd(chunky, kVisualId, kCmdVersion, GetTime());
    WriteName(out, m_target);
    out.WriteUInt32(m_visual);
    chunky.PopChunk();
}
}  // namespace raclip

std::unique_ptr<raclip::CmdBase> ReadClipCommand(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader header;
    // Peeking does not enter the chunk, so the reader can still open it from its start. Null
    // stands both for the end of the chunks and for a foreign id; a caller that must tell them
    // apart has to peek for itself.
    if (!chunky.PeekNextChunk(header))
    {
        return nullptr;
    }
    const raclip::RaclipCommandEntry* entry = raclip::FindRaclipCommand(header.GetId().Value());
    if (entry == nullptr)
    {
        return nullptr;
    }
    return entry->create(chunky);
}
