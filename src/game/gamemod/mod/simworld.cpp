#include "game/gamemod/mod/simworld.h"

#include <cmath>

#include "engine/util/crc/synccheck.h"
#include "game/gamemod/mod/simterrain.h"

void SimWorld::Initialise()
{
    m_impassWidth = static_cast<int32_t>(std::ceil(GetPlayableWidth() / kCellSize));
    m_impassHeight = static_cast<int32_t>(std::ceil(GetPlayableLength() / kCellSize));
    m_impassWidth = m_impassWidth > 0 ? m_impassWidth : 0;
    m_impassHeight = m_impassHeight > 0 ? m_impassHeight : 0;
    m_impassCells.assign(static_cast<size_t>(m_impassWidth) * static_cast<size_t>(m_impassHeight),
                         kImpassLand);
}

void SimWorld::SetTerrain(const SimTerrain& terrain)
{
    SetHeightField(terrain.GetHeightField());
    Initialise();
}

uint8_t SimWorld::GetImpassCell(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_impassWidth || y >= m_impassHeight)
    {
        return 0;
    }
    return m_impassCells[static_cast<size_t>(y) * static_cast<size_t>(m_impassWidth) +
                         static_cast<size_t>(x)];
}

void SimWorld::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_sectors = keyedCRCEntry::s_dictionary.GetKey("Num Sectors");

    World::GetSyncToken(block);
    AddCRCValue(block, s_sectors, GetSectorCount());
}
