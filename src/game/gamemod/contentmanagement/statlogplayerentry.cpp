#include "game/gamemod/contentmanagement/statlogplayerentry.h"

#include "engine/filesystem/bytestreamadapter.h"

void ReadFourValues(std::array<float, 4>& block, fs::ByteStreamAdapter& in)
{
    for (float& value : block)
    {
        in.ReadArray(&value, 1);
    }
}

void WriteFourValues(const std::array<float, 4>& block, fs::ByteStreamAdapter& out)
{
    for (const float& value : block)
    {
        out.WriteArray(&value, 1);
    }
}
