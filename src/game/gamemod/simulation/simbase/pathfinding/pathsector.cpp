/*
 * Answers whether a building covers a sector and converts one sector record to and from its saved
 * bytes. Save writes the fields in a fixed order that Load reads back, so the two must change
 * together. Load fills the object as it reads, so after a false result it holds a partly loaded
 * record that the caller should discard.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathsector.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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
        // The largest width is written for the record's layout; Load reads past it and uses the
        // links instead.
        out.WriteUInt16(list.GetLargestWidth());
        out.WriteUInt32(static_cast<uint32_t>(list.GetLinks().size()));
        for (const SectorLink& link : list.GetLinks())
        {
            out.WriteUInt16(link.neighbour);
            out.WriteUInt16(link.width);
        }
    }
}

bool PathSector::Load(base::ByteReader& in, uint32_t passTypeCount, uint32_t recordCount,
                      int32_t gridWidth, int32_t gridHeight)
{
    uint8_t activeByte = 0;
    in.ReadU8(activeByte);
    in.ReadU16(id);
    for (int32_t* value : {&x, &y, &width, &height, &centreX, &centreY})
    {
        in.ReadI32(*value);
    }
    active = activeByte != 0;
    // One check covers the whole batch of reads above, before the box values are used.
    if (in.HasFailed())
    {
        return false;
    }
    if (active)
    {
        // Every walk over a sector's cells runs over its box: it must lie on the grid.
        const int64_t right = int64_t{x} + int64_t{width};
        const int64_t bottom = int64_t{y} + int64_t{height};
        // The sums are 64-bit because x 2147483647 plus width 1 would overflow int32_t. With
        // gridWidth 100, x 90 and width 10 give right 100, which passes; width 11 is refused.
        if (x < 0 || y < 0 || width < 1 || height < 1 || right > gridWidth || bottom > gridHeight ||
            centreX < 0 || centreX >= gridWidth || centreY < 0 || centreY >= gridHeight)
        {
            return false;
        }
    }
    uint32_t count = 0;
    // Each id takes 4 bytes, so the count is checked against the bytes left before memory is
    // reserved for it.
    if (!in.ReadCount(count, 0xFFFFFFFFu, 4))
    {
        return false;
    }
    buildings.assign(count, 0);
    for (uint32_t& building : buildings)
    {
        in.ReadU32(building);
    }
    // A list takes at least 6 bytes: its u16 width and u32 link count.
    uint32_t listCount = 0;
    // A dead sector keeps no lists; a live one has one per pass type.
    if (!in.ReadCount(listCount, passTypeCount, 6) || (listCount != passTypeCount && active))
    {
        return false;
    }
    lists.assign(listCount, SectorLinkList());
    std::vector<SectorLink> read;
    std::vector<uint16_t> ids;
    for (SectorLinkList& list : lists)
    {
        uint16_t largest = 0;  // recomputed from the links
        in.ReadU16(largest);
        uint32_t links = 0;
        if (!in.ReadCount(links, 0xFFFFFFFFu, 4))
        {
            return false;
        }
        read.resize(links);
        ids.resize(links);
        for (uint32_t i = 0; i < links; ++i)
        {
            in.ReadU16(read[i].neighbour);
            in.ReadU16(read[i].width);
            // With recordCount 10, neighbours 2 to 9 pass; ids 0 and 1 name no linkable sector.
            if (read[i].neighbour < 2 || read[i].neighbour >= recordCount)
            {
                return false;
            }
            ids[i] = read[i].neighbour;
        }
        // The writer keeps one link per neighbour; a repeat is refused (found by sorting, so a
        // long hostile list costs n log n, not n squared).
        std::sort(ids.begin(), ids.end());
        if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
        {
            return false;
        }
        // Links are appended in their saved order, since the sort touched just the copy in ids.
        for (const SectorLink& link : read)
        {
            list.AppendLoadedLink(link.neighbour, link.width);
        }
    }
    // Catches reads that failed in the building ids or links, which are not checked one by one.
    return !in.HasFailed();
}
