#pragma once

// Packing and unpacking of custom-data records. A record is a struct with
//   static constexpr const char* kName;          // named in refusal traces
//   static constexpr CustomDataKind kDataTypes[] = {..}; // the kinds it is carried as
//   template <typename Self, typename Stream> static void Transfer(Self&, Stream&);
// Transfer lists the fields in wire order for both streams (Self is const when packing); a
// record that checks what it read (a blueprint id that must name something) calls the read
// stream's Fail.
//
// Packing writes the kind byte and the fields. Unpacking checks the kind first and reads into
// a fresh record through the bounded read stream; only a record that was read whole, with no
// byte left over, is handed to the caller, whose record is otherwise untouched. "No custom
// data" is WorldCommand::kNoCustomData; no record is packed as kind 0.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "engine/corvane/command/customdatakind.h"
#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"

template <typename Record>
constexpr bool IsCustomDataKindOf(CustomDataKind kind)
{
    return std::ranges::find(Record::kDataTypes, kind) != std::end(Record::kDataTypes);
}

// Packs `record` as kind `kind`, which must be one of the record's kinds. False (traced, the
// command unchanged) for another kind or data beyond WorldCommand::kMaxCustomDataSize.
template <typename Record>
bool PackCustomData(WorldCommand& command, const Record& record,
                    CustomDataKind kind = Record::kDataTypes[0])
{
    if (!IsCustomDataKindOf<Record>(kind))
    {
        dbTracef("SIM -- Not packing the %s of command %u as kind %u", Record::kName,
                 command.GetCommandID(), CustomDataKindByte(kind));
        return false;
    }
    WorldCommandWriteStream stream(kind);
    Record::Transfer(record, stream);
    if (!stream.ApplyTo(command))
    {
        dbTracef("SIM -- The %s of command %u does not fit its custom data (%u bytes)",
                 Record::kName, command.GetCommandID(),
                 static_cast<unsigned>(stream.GetBytes().size()));
        return false;
    }
    return true;
}

// Unpacks the command's custom data when its kind is one of the record's kinds. False
// (traced with the command and the kind, `out` untouched) otherwise, or when the record is
// short, holds a count beyond its bytes, has bytes left over or is refused by Transfer.
template <typename Record>
bool UnpackCustomData(const WorldCommand& command, Record& out)
{
    const CustomDataKind kind = command.GetCustomDataKind();
    WorldCommandReadStream stream(command,
                                  IsCustomDataKindOf<Record>(kind) ? kind : Record::kDataTypes[0]);
    Record read{};
    Record::Transfer(read, stream);
    if (!stream.Finish(Record::kName))
    {
        return false;
    }
    out = std::move(read);
    return true;
}
