/*
 * Converts animation commands between their stored chunk and a plain value, prints them as text
 * and carries them out on a visual. Loading finds the kind from the chunk id, and that kind then
 * decides which fields are read, written, printed or sent, so the switches over it must agree.
 * Loading and saving also have to keep one field order, since the data has no field names. The
 * sender holds state between calls: the next action id and the id last started in each slot, which
 * ties a stop to an earlier start.
 */
#include "game/nis/animationcommand.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <span>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/filesystem/chunky.h"

namespace NIS
{
namespace
{
// The chunk id of each kind, in kind order.
constexpr std::array<fs::ChunkId, 8> kCommandChunks = {
    fs::ChunkId("EVNT"), fs::ChunkId("STAT"), fs::ChunkId("VARI"), fs::ChunkId("STAR"),
    fs::ChunkId("STOP"), fs::ChunkId("ACTP"), fs::ChunkId("TART"), fs::ChunkId("TARV")};
// Every command chunk is read asking for this version; 'VARI' is written one above it, adding
// its flag byte.
constexpr uint32_t kCommandVersion = 2000;
constexpr uint32_t kVariableVersion = 2001;

// Reads a name as text and turns it into its key. A failed read, including a name over the length
// limit, leaves the key as it was.
bool ReadName(base::ByteReader& in, dca::Key& key)
{
    std::string text;
    if (!in.ReadByteArray(text, kMaxAnimationCommandName))
    {
        return false;
    }
    key = dca::GetKey(text);
    return true;
}

void WriteName(base::ByteWriter& out, dca::Key key)
{
    out.WriteByteArray(dca::GetString(key));
}

// Gives the shortest decimal text that reads back as the same float, so 0.1f becomes "0.1"
// whatever the locale. std::to_chars writes no terminator, hence the string is built up to the end
// pointer it returns; 32 characters are enough for any float in this form.
std::string Number(float value)
{
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}
}  // namespace

bool LoadAnimationCommand(const RawChunks& chunks, AnimationCommand& out)
{
    if (chunks.empty() || chunks.front().folder)
    {
        return false;
    }
    // Only the first chunk counts; further ones are ignored.
    const RawChunk& chunk = chunks.front();
    uint32_t kind = 0;
    // The index found here becomes the kind, so the chunk table must stay in the order of
    // AnimationCommandKind: "STOP" at index 4 is kAnimStopAction.
    while (kind < kCommandChunks.size() && kCommandChunks[kind].Value() != chunk.id)
    {
        ++kind;
    }
    // Whether a chunk is too new is judged by the oldest reader it admits, not by its own version.
    // A variable chunk of version 2001 that admits readers from 2000 is accepted.
    if (kind == kCommandChunks.size() ||
        (chunk.minReaderVersion > static_cast<int32_t>(kCommandVersion)))
    {
        return false;
    }

    // Fields go into a local value that is copied out only after every read succeeded, which is
    // what keeps the caller's command unchanged on failure.
    AnimationCommand command;
    command.kind = kind;
    base::ByteReader in(std::span<const uint8_t>(chunk.data));
    uint32_t reserved = 0;
    in.ReadF32(command.time);
    // This word has to be consumed to reach the kind's fields, but its value is dropped; saving
    // writes 0 in its place.
    in.ReadU32(reserved);
    bool ok = !in.HasFailed();
    switch (kind)
    {
        case kAnimSetEvent:
            ok = ok && ReadName(in, command.name);
            break;
        case kAnimSetState:
        case kAnimSetActionParameter:
            ok = ok && ReadName(in, command.name) && ReadName(in, command.second);
            break;
        case kAnimSetVariable:
            ok = ok && ReadName(in, command.name) && in.ReadF32(command.value);
            // The first version carries no flag; its variables are flagged.
            command.flag = 1;
            // A chunk of version 2000 ends after the value, so asking it for the flag byte would
            // make the read fail.
            if (ok && chunk.version > kCommandVersion)
            {
                ok = in.ReadU8(command.flag);
            }
            break;
        case kAnimStartAction:
            ok = ok && ReadName(in, command.name) && in.ReadU8(command.flag) &&
                 in.ReadU32(command.slot);
            break;
        case kAnimStopAction:
            ok = ok && in.ReadU32(command.slot);
            break;
        case kAnimSetTargetTransform:
            ok = ok && ReadName(in, command.name);
            // Twelve floats, row by row. Both loops test ok, so the first short read ends them and
            // the command is refused.
            for (int row = 0; ok && row < 4; ++row)
            {
                for (int column = 0; ok && column < 3; ++column)
                {
                    ok = in.ReadF32(command.transform.m[row][column]);
                }
            }
            break;
        case kAnimSetTargetVisual:
            ok = ok && ReadName(in, command.name) && in.ReadI32(command.target);
            break;
        default:
            ok = false;
            break;
    }
    if (!ok)
    {
        return false;
    }
    out = command;
    return true;
}

RawChunk SaveAnimationCommand(const AnimationCommand& command)
{
    RawChunk chunk;
    // A kind outside the table is written as kind 0, an event with the command's first name, so
    // the table is never indexed past its end.
    const uint32_t kind = command.kind < kCommandChunks.size() ? command.kind : 0u;
    chunk.id = kCommandChunks[kind].Value();
    // Variable commands are marked 2001 because their flag byte follows the value, yet still admit
    // readers from 2000, the version that loading compares against.
    chunk.version = kind == kAnimSetVariable ? kVariableVersion : kCommandVersion;
    chunk.minReaderVersion = static_cast<int32_t>(kCommandVersion);
    base::ByteWriter out(chunk.data);
    out.WriteF32(command.time);
    out.WriteU32(0);
    switch (kind)
    {
        case kAnimSetEvent:
            WriteName(out, command.name);
            break;
        case kAnimSetState:
        case kAnimSetActionParameter:
            WriteName(out, command.name);
            WriteName(out, command.second);
            break;
        case kAnimSetVariable:
            WriteName(out, command.name);
            out.WriteF32(command.value);
            out.WriteU8(command.flag);
            break;
        case kAnimStartAction:
            WriteName(out, command.name);
            out.WriteU8(command.flag);
            out.WriteU32(command.slot);
            break;
        case kAnimStopAction:
            out.WriteU32(command.slot);
            break;
        case kAnimSetTargetTransform:
            WriteName(out, command.name);
            for (int row = 0; row < 4; ++row)
            {
                for (int column = 0; column < 3; ++column)
                {
                    out.WriteF32(command.transform.m[row][column]);
                }
            }
            break;
        case kAnimSetTargetVisual:
            WriteName(out, command.name);
            out.WriteI32(command.target);
            break;
        default:
            break;
    }
    return chunk;
}

void DescribeAnimationCommand(const AnimationCommand& command, std::string& out)
{
    const char* name = dca::GetString(command.name);
    const char* second = dca::GetString(command.second);
    // Two names at the load limit take 2 x 1023 = 2046 characters, which leaves 154 for the fixed
    // words and the terminator. Longer text would be cut by snprintf rather than overrun the
    // buffer.
    char text[2200];
    switch (command.kind)
    {
        case kAnimSetEvent:
            std::snprintf(text, sizeof text, "SetEventCmd( %s )", name);
            break;
        case kAnimSetState:
            std::snprintf(text, sizeof text, "SetStateCmd( %s, %s )", name, second);
            break;
        case kAnimSetVariable:
            out = std::string("SetVariableCmd( ") + name + ", " + Number(command.value) + ", " +
                  (command.flag != 0 ? "true" : "false") + " )";
            return;
        case kAnimStartAction:
            std::snprintf(text, sizeof text, "StartActionCmd( %s, %d )", name,
                          static_cast<int32_t>(command.slot));
            break;
        case kAnimStopAction:
            std::snprintf(text, sizeof text, "StopActionCmd( %d )",
                          static_cast<int32_t>(command.slot));
            break;
        case kAnimSetActionParameter:
            std::snprintf(text, sizeof text, "SetActionParameterCmd( %s, %s )", name, second);
            break;
        case kAnimSetTargetTransform:
            // Only row 3 of the matrix, its translation, is printed; the other three rows do not
            // appear in the text.
            std::snprintf(text, sizeof text, "SetTargetTransform( %s, (%8.1f, %8.1f, %8.1f) )",
                          name, static_cast<double>(command.transform.m[3][0]),
                          static_cast<double>(command.transform.m[3][1]),
                          static_cast<double>(command.transform.m[3][2]));
            break;
        case kAnimSetTargetVisual:
            std::snprintf(text, sizeof text, "SetTargetVisual( %s, %d )", name, command.target);
            break;
        default:
            return;
    }
    out = text;
}

// Makes one call on the visual services, chosen by the command's kind. The command's own time is
// not looked at, so the caller decides when to apply it.
void AnimationCommandSender::Apply(const AnimationCommand* command, VisualHandle visual)
{
    if (command == nullptr || visuals_ == nullptr)
    {
        return;
    }
    switch (command->kind)
    {
        case kAnimSetEvent:
            visuals_->SetEvent(visual, command->name);
            break;
        case kAnimSetState:
            visuals_->SetState(visual, command->name, command->second);
            break;
        case kAnimSetVariable:
            visuals_->SetVariable(visual, command->name, command->value, command->flag != 0);
            break;
        case kAnimStartAction:
        {
            // Ids rise by one per start across all slots and visuals. Two starts in slot 2 of a
            // new sender take ids 1 and 2; the slot then holds 2, so a stop of slot 2 names the
            // second action.
            const int32_t id = nextActionId_++;
            visuals_->StartAction(visual, id, command->name, command->flag, command->flag, 0.0f, 0,
                                  1);
            actionSlots_[command->slot] = id;
            break;
        }
        case kAnimStopAction:
            // A slot that never started gives id 0, which no start here hands out because
            // numbering begins at 1. The slot's entry is kept after the stop.
            visuals_->StopAction(visual, GetActionId(command->slot));
            break;
        case kAnimSetActionParameter:
            visuals_->SetActionParameter(visual, command->name, command->second);
            break;
        case kAnimSetTargetTransform:
            visuals_->SetTargetTransform(visual, command->name, command->transform);
            break;
        case kAnimSetTargetVisual:
            // Without a resolver, or when it finds no visual for the target, no call is made.
            if (resolver_)
            {
                const VisualHandle target = resolver_(command->target);
                if (target != kNoVisual)
                {
                    visuals_->SetTargetVisual(visual, command->name, target);
                }
            }
            break;
        default:
            break;
    }
}

int32_t AnimationCommandSender::GetActionId(uint32_t slot) const
{
    // Looks the slot up with find, so asking about an unused slot adds no entry to the map.
    const auto it = actionSlots_.find(slot);
    return it == actionSlots_.end() ? 0 : it->second;
}
}  // namespace NIS
