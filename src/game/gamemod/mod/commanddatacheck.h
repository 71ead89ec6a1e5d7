#pragma once

// The check every machine makes of a command's custom data before the command reaches a
// receiver (ModWorld::DoCommand): a player command must carry the kind its code expects, and
// any custom data must read whole as the record of its kind (the kind's layout: a kind with no
// record, a short payload, a count its bytes cannot hold or bytes left over fail). A command
// that fails is dropped, the same way on every machine and in replays.

#include <cstdint>
#include <span>

#include "engine/corvane/command/customdatakind.h"

class WorldCommand;

class CommandDataCheck
{
public:
    enum Result : int32_t
    {
        CR_Ok,
        CR_WrongKind,      // not the kind the player command expects
        CR_NoRecord,       // a kind the game makes no record of
        CR_CountTooLarge,  // SimPathData: more points than its bytes hold
        CR_BadLayout,      // the payload does not read whole as its kind's record
    };

    // What a player command expects; other codes expect nothing in particular.
    enum Expect : uint8_t
    {
        EX_Any,    // any kind or none (the payload's layout is still checked)
        EX_None,   // no custom data
        EX_Kinds,  // one of the listed kinds
    };
    struct Expected
    {
        Expect expect = EX_Any;
        std::span<const CustomDataKind> kinds;
    };

    static Result Check(const WorldCommand& command);
    static Expected GetExpected(uint32_t commandID);
    // The payload of `kind` reads whole as its record.
    static Result CheckLayout(const WorldCommand& command);
    // The largest point count a SimPathData payload of `length` bytes can hold.
    static uint64_t MaxSimPathPoints(size_t length);
    static const char* Describe(Result result);
};
