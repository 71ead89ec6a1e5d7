#pragma once

// The links of one path sector for one pass type: per neighbouring sector the width of the
// widest crossing (the larger of the smaller clearances over adjacent cell pairs), in
// insertion order, one entry per neighbour, and the largest width of all (0 when empty).

#include <cstdint>
#include <vector>

struct SectorLink
{
    uint16_t neighbour = 0;
    uint16_t width = 0;
    bool operator==(const SectorLink&) const = default;
};

class SectorLinkList
{
public:
    // Ids below 2 are refused (false). A link that exists keeps the larger width.
    bool AddLink(uint16_t neighbour, uint16_t width);
    // False for ids below 2 and for a neighbour without a link; the last link moves into the
    // removed one's place.
    bool RemoveLink(uint16_t neighbour);
    // A link read back from a save, which holds each neighbour once: appended without the
    // search for an existing one.
    void AppendLoadedLink(uint16_t neighbour, uint16_t width);
    void Clear();

    const std::vector<SectorLink>& GetLinks() const { return m_links; }
    std::vector<SectorLink>& GetLinks() { return m_links; }
    uint16_t GetLargestWidth() const { return m_largestWidth; }
    // The width of the link to a neighbour, or -1 without one.
    int32_t FindWidth(uint16_t neighbour) const;
    bool operator==(const SectorLinkList&) const = default;

private:
    std::vector<SectorLink> m_links;
    uint16_t m_largestWidth = 0;
};
