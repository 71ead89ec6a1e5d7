#pragma once

// Custom data of kind 1: one target.

#include <cstdint>

#include "engine/corvane/command/customdatakind.h"

#include "engine/corvane/target/target.h"

class WorldCommand;

class SingleTargetData
{
public:
    static constexpr const char* kName = "single target data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::SingleTargetData};

    SingleTargetData() = default;
    explicit SingleTargetData(const Target& target) : m_target(target) {}

    const Target& GetTarget() const { return m_target; }

    // False when the data do not fit the command.
    bool Write(WorldCommand& command) const;
    // False (traced, `out` unchanged) for another kind of data or a malformed record.
    static bool Read(const WorldCommand& command, SingleTargetData& out);

    // The fields in wire order (customdatarecord.h).
    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.m_target);
    }

private:
    Target m_target;
};
