#include "game/gamemod/simulation/simbase/pathfinding/pathsector.h"

#include <algorithm>

#include "engine/base/bytereader.h"
#include "engine/filesystem/bytestreamadapter.h"

bool PathSector::HasBuilding(uint32_t entityId) const
{
    return std::find(buildings.begin(), buildings.end(), entityId) != buildings.end();
}

void PathSector::Save(fs::ByteStreamAdapter& out) const
{
    out.WriteUInt8(active ? 1 : 0);
    out.WriteUInt16(id);
    for (const int32_t value : {x, y, width, height, centreX, centreY})
    {
        out.WriteInt32(value);
    }
    out.WriteUInt32(static_cast<uint32_t>(buildings.size()));
    for (const uint32_t building : buildings)
    {
        out.WriteUInt32(building);
    }
    out.WriteUInt32(static_cast<uint32_t>(lists.size()));
    for (const SectorLinkList& list : lists)
    {
        out.WriteUInt16(list.GetLargestWidth());
        out.WriteUInt32(static_cast<uint32_t>(list.GetLinks().size()));
        for (const SectorLink& link : list.GetLinks())
        {
            out.WriteUInt16(link.neighbour);
            out.WriteUInt16(link.width);
        }
    }
}

bool PathSector::Load(base::ByteReader& in, uint32_t passTypeCount)
{
    uint8_t activeByte = 0;
    in.ReadU8(activeByte);
    in.ReadU16(id);
    for (int32_t* value : {&x, &y, &width, &height, &centreX, &centreY})
    {
        in.ReadI32(*value);
    }
    active = activeByte != 0;
    uint32_t count = 0;
    if (!in.ReadCount(count, 0xFFFFFFFFu, 4))
    {
        return false;
    }
    buildings.assign(count, 0);
    for (uint32_t& building : buildings)
    {
        in.ReadU32(building);
    }
    uint32_t listCount = 0;
    // A dead sector keeps no lists; a live one has one per pass type.
    if (!in.ReadCount(listCount, passTypeCount, 6) || (listCount != passTypeCount && active))
    {
        return false;
    }
    lists.assign(listCount, SectorLinkList());
    for (SectorLinkList& list : lists)
    {
        uint16_t largest = 0;  // recomputed by AddLink
        in.ReadU16(largest);
        uint32_t links = 0;
        if (!in.ReadCount(links, 0xFFFFFFFFu, 4))
        {
            return false;
        }
        for (uint32_t i = 0; i < links; ++i)
        {
            uint16_t neighbour = 0;
            uint16_t width = 0;
            in.ReadU16(neighbour);
            in.ReadU16(width);
            list.AddLink(neighbour, width);
        }
    }
    return !in.HasFailed();
}
