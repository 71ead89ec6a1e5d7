/*
 * Writes a command to a saved game as a plain sequence of fields and rebuilds it from the same
 * sequence. Nothing in the stream names a field, so Write and Read must keep the same order and
 * widths. Read takes in all fields first, then checks the process type and receivers, and leaves
 * the judgement of the custom data to the new command. A refusal therefore comes after the
 * command's fields have been consumed.
 */
#include "engine/corvane/command/worldcommandsave.h"

#include <cstdint>
#include <vector>

#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"

namespace
{
// A receiver's type and id, four bytes each, so a count of 3 needs 24 bytes in the chunk. It must
// change together with the fields Write puts out per receiver.
constexpr uint64_t kReceiverBytes = 8;
}  // namespace

void WorldCommandSave::Write(fs::ByteStreamAdapter& out, const WorldCommand& command)
{
    out.WriteUInt32(command.GetCommandID());
    out.WriteUInt8(command.GetProcessType());
    out.WriteUInt32(command.GetPlayerID());
    out.WriteBool(command.IsTrusted());
    // No length goes before these bytes; both sides take their number from the size of the
    // reserved array.
    out.WriteBytes(command.GetReserved().data(), command.GetReserved().size());
    out.WriteUInt32(static_cast<uint32_t>(command.GetReceiverCount()));
    for (const WorldCommand::Receiver& receiver : command.GetReceivers())
    {
        out.WriteUInt32(receiver.type);
        out.WriteUInt32(receiver.id);
    }
    out.WriteUInt8(command.GetCustomDataType());
    // Written even when it is 0, because Read expects a length for every command.
    out.WriteUInt32(static_cast<uint32_t>(command.GetCustomData().size()));
    if (!command.GetCustomData().empty())
    {
        out.WriteBytes(command.GetCustomData().data(), command.GetCustomData().size());
    }
}

std::unique_ptr<WorldCommand> WorldCommandSave::Read(fs::Chunky& in)
{
    fs::ByteStreamAdapter& adapter = in.GetAdapter();
    const uint32_t commandID = adapter.ReadUInt32();
    const uint8_t processType = adapter.ReadUInt8();
    const uint32_t playerID = adapter.ReadUInt32();
    const bool trusted = adapter.ReadBool();
    WorldCommand::Reserved reserved{};
    adapter.ReadBytes(reserved.data(), reserved.size());
    // The count is checked against the chunk's bytes before the vector is sized, so a damaged
    // count cannot cause a huge allocation.
    std::vector<WorldCommand::Receiver> receivers(in.ReadCount(kReceiverBytes, "receiver"));
    for (WorldCommand::Receiver& receiver : receivers)
    {
        receiver.type = adapter.ReadUInt32();
        receiver.id = adapter.ReadUInt32();
    }
    const uint8_t customType = adapter.ReadUInt8();
    std::vector<uint8_t> custom(in.ReadCount(1, "custom data byte"));
    if (!custom.empty())
    {
        adapter.ReadBytes(custom.data(), custom.size());
    }
    // Compared as the raw byte, before the cast to ProcessType below.
    if (processType > WorldCommand::PT_Queued)
    {
        dbTracef("SIM -- Saved command %u has process type %u; refused", commandID, processType);
        return nullptr;
    }
    for (const WorldCommand::Receiver& receiver : receivers)
    {
        // One receiver out of range refuses the whole command, not just that receiver.
        if (receiver.type > WorldCommandReceiver::kMaxType ||
            receiver.id > WorldCommandReceiver::kMaxID)
        {
            dbTracef("SIM -- Saved command %u names receiver %u of kind %u; refused", commandID,
                     receiver.id, receiver.type);
            return nullptr;
        }
    }
    auto command = std::make_unique<WorldCommand>(
        commandID, static_cast<WorldCommand::ProcessType>(processType), playerID);
    // This check needs the command to exist already; on refusal the unique_ptr frees it.
    if (!command->SetCustomDataRaw(customType, custom.data(), custom.size()))
    {
        dbTracef("SIM -- Saved command %u has custom data of type %u and %zu bytes; refused",
                 commandID, customType, custom.size());
        return nullptr;
    }
    command->SetReceivers(receivers);
    command->SetReserved(reserved);
    command->SetTrusted(trusted);
    return command;
}
