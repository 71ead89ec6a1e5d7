/*
 * Moves blocks of four floats between memory and a byte stream adapter, one array call per
 * direction.
 */
#include "game/gamemod/contentmanagement/statlogplayerentry.h"

#include "engine/filesystem/bytestreamadapter.h"

void ReadFourValues(std::array<float, 4>& block, fs::ByteStreamAdapter& in)
{
    in.ReadArray(block.data(), block.size());
}

void WriteFourValues(const std::array<float, 4>& block, fs::ByteStreamAdapter& out)
{
    out.WriteArray(block.data(), block.size());
}
