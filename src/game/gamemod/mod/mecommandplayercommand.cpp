/*
 * Turns a command list and its receiver into the custom data of a player order and back again.
 * Packing writes a chunk stream into memory and hands its bytes to the order; unpacking wraps
 * those bytes in a stream and reads them in the same sequence, so the two functions must change
 * together. Stream exceptions stop here and come out as false.
 */
#include "game/gamemod/mod/mecommandplayercommand.h"

#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/ramstream.h"

namespace MECommand
{
namespace
{
constexpr uint8_t kKind = CustomDataKindByte(CustomDataKind::MECommandData);
}  // namespace

bool PackPlayerCommandList(WorldCommand& command, const PlayerCommandList& list)
{
    fs::RamStream stream;
    stream.Open(256);
    try
    {
        fs::Chunky chunky(stream);
        chunky.WriteDataChunk("MERV", kChunkVersion);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        out.WriteUInt8(list.kind);
        out.WriteUInt32(list.entityID);
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                out.WriteFloat(list.transform.m[row][column]);
            }
        }
        // The receiver chunk must be closed first, so that the command list follows it as a
        // sibling instead of landing inside it.
        chunky.PopChunk();
        WriteCommands(list.commands, chunky);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
    return command.SetCustomDataRaw(kKind, stream.GetBuffer(), stream.GetBufferLength());
}

bool UnpackPlayerCommandList(const WorldCommand& command, PlayerCommandList& out)
{
    if (command.GetCustomDataKind() != CustomDataKind::MECommandData)
    {
        return false;
    }
    const WorldCommand::CustomDataBytes& bytes = command.GetCustomData();
    fs::RamStream stream;
    if (!stream.Attach(bytes.data(), bytes.size()))
    {
        return false;
    }
    PlayerCommandList list;
    try
    {
        fs::Chunky chunky(stream);
        if (chunky.ReadDataChunk("MERV", kChunkVersion).GetVersion() != kChunkVersion)
        {
            return false;
        }
        fs::ByteStreamAdapter& in = chunky.GetAdapter();
        const uint8_t kind = in.ReadUInt8();
        // Checked on the raw byte, before the cast: 2 or more names no receiver, so the whole list
        // is refused.
        if (kind > PlayerCommandList::RK_Point)
        {
            return false;
        }
        list.kind = static_cast<PlayerCommandList::ReceiverKind>(kind);
        list.entityID = in.ReadUInt32();
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                list.transform.m[row][column] = in.ReadFloat();
            }
        }
        chunky.PopChunk();
        ReadCommands(list.commands, chunky);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
    // Reached only after a complete read, so on each failing path the caller's list keeps its old
    // content.
    out = std::move(list);
    return true;
}
}  // namespace MECommand
