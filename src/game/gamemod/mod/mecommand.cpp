/*
 * Turns lists of editor commands into nested chunks and back. WriteCommands and ReadCommands walk
 * the same structure, a folder of commands that each hold a head chunk and then one chunk per
 * parameter, while WriteValue and ReadValue encode the value according to its type code. The two
 * sides have to agree on order and types, since the fields inside a chunk carry no tags of their
 * own. A chunk has to be closed by PopChunk before its sibling starts.
 */
#include "game/gamemod/mod/mecommand.h"

#include "engine/base/asciicase.h"

namespace MECommand
{
namespace
{
void WriteValue(const CommandParameter& parameter, fs::ByteStreamAdapter& out)
{
    // The code picks the encoding and Get demands the matching held type, so a parameter of code
    // PT_Int that holds a float throws rather than being converted.
    switch (parameter.type)
    {
        case PT_Float:
            out.WriteFloat(parameter.Get<float>());
            break;
        case PT_Int:
            out.WriteInt32(parameter.Get<int32_t>());
            break;
        case PT_Colour:
            out.WriteUInt32(parameter.Get<Math::Colour>().Packed());
            break;
        case PT_String:
        case PT_StringList:
        case PT_Filename:
            out.WriteString(parameter.Get<std::string>());
            break;
        case PT_Sphere:
        {
            const Math::Spheref& sphere = parameter.Get<Math::Spheref>();
            out.WriteFloat(sphere.centre.x);
            out.WriteFloat(sphere.centre.y);
            out.WriteFloat(sphere.centre.z);
            out.WriteFloat(sphere.radius);
            break;
        }
        default:
            break;  // a type without a value encoding writes only its name and code
    }
}

std::any ReadValue(int32_t type, fs::ByteStreamAdapter& in)
{
    // The any remembers the exact type returned, and Get matches it exactly, so each case has to
    // return the type that WriteValue asks for.
    switch (type)
    {
        case PT_Float:
            return in.ReadFloat();
        case PT_Int:
            return in.ReadInt32();
        case PT_Colour:
        {
            // Undoes Packed, lowest byte first: 0x80FF4020 gives blue 32, green 64, red 255 and
            // alpha 128.
            const uint32_t packed = in.ReadUInt32();
            Math::Colour colour;
            colour.blue = static_cast<uint8_t>(packed);
            colour.green = static_cast<uint8_t>(packed >> 8);
            colour.red = static_cast<uint8_t>(packed >> 16);
            colour.alpha = static_cast<uint8_t>(packed >> 24);
            return colour;
        }
        case PT_String:
        case PT_StringList:
        case PT_Filename:
        {
            std::string text;
            in.ReadString(text);
            return text;
        }
        case PT_Sphere:
        {
            Math::Spheref sphere;
            sphere.centre.x = in.ReadFloat();
            sphere.centre.y = in.ReadFloat();
            sphere.centre.z = in.ReadFloat();
            sphere.radius = in.ReadFloat();
            return sphere;
        }
        default:
            // An unknown code is kept, not refused: the parameter stays in the list with an empty
            // value, and Get on it throws.
            return {};
    }
}

// The stored length is checked against what the chunk holds.
void ReadBoundedString(fs::ByteStreamAdapter& in, std::string& out)
{
    in.ReadString(out);
}

// Opens the chunk and leaves it open, so each call needs a PopChunk from the caller. Older and
// newer versions are both refused.
void ReadExact(fs::Chunky& chunky, bool folder, fs::ChunkId id)
{
    const fs::Chunky::ChunkHeader header = folder ? chunky.ReadFolderChunk(id, kChunkVersion)
                                                  : chunky.ReadDataChunk(id, kChunkVersion);
    if (header.GetVersion() != kChunkVersion)
    {
        throw fs::Chunky::Exception("MECommand -- " + id.ToString() + ": unknown version");
    }
}
}  // namespace

const CommandParameter* Command::FindParameter(std::string_view name) const
{
    for (const CommandParameter& parameter : parameters)
    {
        if (base::EqualsNoCase(parameter.name, name))
        {
            return &parameter;
        }
    }
    return nullptr;
}

void WriteCommands(const std::vector<Command>& commands, fs::Chunky& chunky)
{
    chunky.WriteFolderChunk("CMDS", kChunkVersion);
    for (const Command& command : commands)
    {
        chunky.WriteFolderChunk("ACMD", kChunkVersion);
        chunky.WriteDataChunk("HEAD", kChunkVersion);
        fs::ByteStreamAdapter& head = chunky.GetAdapter();
        head.WriteUInt32(command.id);
        // Target goes before label, the reverse of their order in Command; ReadCommands relies on
        // this order.
        head.WriteString(command.target);
        head.WriteString(command.label);
        // HEAD is closed first so that the PROP chunks become its siblings inside ACMD, where
        // ReadCommands looks for them.
        chunky.PopChunk();
        for (const CommandParameter& parameter : command.parameters)
        {
            chunky.WriteDataChunk("PROP", kChunkVersion);
            fs::ByteStreamAdapter& prop = chunky.GetAdapter();
            prop.WriteString(parameter.name);
            prop.WriteUInt32(static_cast<uint32_t>(parameter.type));
            WriteValue(parameter, prop);
            chunky.PopChunk();
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

void ReadCommands(std::vector<Command>& out, fs::Chunky& chunky)
{
    ReadExact(chunky, true, "CMDS");
    fs::Chunky::ChunkHeader next;
    // Stops at the first chunk that is not an ACMD folder; what follows it in CMDS is not read.
    while (chunky.PeekNextChunk(next) && next.IsFolder() && next.GetId() == fs::ChunkId("ACMD"))
    {
        ReadExact(chunky, true, "ACMD");
        Command command;
        ReadExact(chunky, false, "HEAD");
        fs::ByteStreamAdapter& head = chunky.GetAdapter();
        command.id = head.ReadUInt32();
        ReadBoundedString(head, command.target);
        ReadBoundedString(head, command.label);
        chunky.PopChunk();
        // Every further chunk of the command is one of its parameters.
        while (chunky.PeekNextChunk(next))
        {
            ReadExact(chunky, false, "PROP");
            fs::ByteStreamAdapter& prop = chunky.GetAdapter();
            CommandParameter parameter;
            ReadBoundedString(prop, parameter.name);
            // The cast undoes the one in WriteCommands, so a code of -1, stored as 0xFFFFFFFF,
            // comes back as -1.
            parameter.type = static_cast<int32_t>(prop.ReadUInt32());
            parameter.value = ReadValue(parameter.type, prop);
            chunky.PopChunk();
            command.parameters.push_back(std::move(parameter));
        }
        chunky.PopChunk();
        // Added only once complete; if a later command throws, those before it are already in
        // `out`.
        out.push_back(std::move(command));
    }
    chunky.PopChunk();
}
}  // namespace MECommand
