#pragma once

// Custom data of kind 5: one 32-bit number of flags.

#include <cstdint>

#include "engine/corvane/command/customdatakind.h"

class WorldCommand;

class FlagData
{
public:
    static constexpr const char* kName = "flag data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::FlagData};

    FlagData() = default;
    explicit FlagData(uint32_t flags) : m_flags(flags) {}

    uint32_t GetFlags() const { return m_flags; }

    bool Write(WorldCommand& command) const;
    // False (traced, `out` unchanged) for another kind of data or a malformed record.
    static bool Read(const WorldCommand& command, FlagData& out);

    // The fields in wire order (customdatarecord.h).
    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.m_flags);
    }

private:
    uint32_t m_flags = 0;
};
