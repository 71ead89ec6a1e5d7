#pragma once

// The core's custom-data records made of targets, flags and bools (see customdatarecord.h for
// how a record is packed and read). Kind 1 is SingleTargetData and kind 5 FlagData.

#include <cstdint>

#include "engine/corvane/command/customdatakind.h"
#include "engine/corvane/target/constsquadpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"

class WorldCommand;

// Kind 2: squad attack orders.
struct SingleTargetBoolData
{
    static constexpr const char* kName = "single target bool data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::SingleTargetBoolData};
    Target target;
    bool flag = false;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.target, self.flag);
    }
};

// Kind 3: moves with a facing target, unloads.
struct DualTargetData
{
    static constexpr const char* kName = "dual target data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::DualTargetData};
    Target target;
    Target facing;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.target, self.facing);
    }
};

// Kind 4: attack-moves with a facing target.
struct DualTargetBoolData
{
    static constexpr const char* kName = "dual target bool data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::DualTargetBoolData};
    Target target;
    Target facing;
    bool flag = false;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.target, self.facing, self.flag);
    }
};

// Kind 6: flagged targeted orders.
struct FlagTargetData
{
    static constexpr const char* kName = "flag target data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::FlagTargetData};
    uint32_t flags = 0;
    Target target;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.flags, self.target);
    }
};

// Kind 7: attack-moves.
struct FlagTargetBoolData
{
    static constexpr const char* kName = "flag target bool data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::FlagTargetBoolData};
    uint32_t flags = 0;
    Target target;
    bool flag = false;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.flags, self.target, self.flag);
    }
};

// Kind 8: orders with two targets.
struct FlagDualTargetData
{
    static constexpr const char* kName = "flag dual target data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::FlagDualTargetData};
    uint32_t flags = 0;
    Target target;
    Target facing;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.flags, self.target, self.facing);
    }
};

// Kind 12: a squad and a position (hero resurrection).
struct SquadCustomData
{
    static constexpr const char* kName = "squad custom data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::SquadCustomData};
    ConstSquadPointer squad;
    Math::Vector3f position;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.squad, self.position);
    }
};
