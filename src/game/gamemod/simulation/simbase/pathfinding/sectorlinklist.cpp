/*
 * Keeps a small unsorted list of links, searched linearly, together with a cached largest width.
 * Adding can only raise that maximum, while removing rebuilds it from the links that remain.
 * Writing through the mutable GetLinks bypasses the cache.
 */
#include "game/gamemod/simulation/simbase/pathfinding/sectorlinklist.h"

#include <algorithm>

bool SectorLinkList::AddLink(uint16_t neighbour, uint16_t width)
{
    if (neighbour < 2)
    {
        return false;
    }
    auto found =
        std::find_if(m_links.begin(), m_links.end(),
                     [neighbour](const SectorLink& l) { return l.neighbour == neighbour; });
    if (found != m_links.end())
    {
        found->width = std::max(found->width, width);
    }
    else
    {
        m_links.push_back({neighbour, width});
    }
    m_largestWidth = std::max(m_largestWidth, width);
    return true;
}

bool SectorLinkList::RemoveLink(uint16_t neighbour)
{
    if (neighbour < 2)
    {
        return false;
    }
    auto found =
        std::find_if(m_links.begin(), m_links.end(),
                     [neighbour](const SectorLink& l) { return l.neighbour == neighbour; });
    if (found == m_links.end())
    {
        return false;
    }
    *found = m_links.back();
    // If the link found was the last one, the copy above went onto itself and the pop still
    // removes the right entry.
    m_links.pop_back();
    // The removed link may have been the widest, so the maximum is computed again: widths 3 and 7
    // without the 7 leave 3.
    m_largestWidth = 0;
    for (const SectorLink& link : m_links)
    {
        m_largestWidth = std::max(m_largestWidth, link.width);
    }
    return true;
}

void SectorLinkList::AppendLoadedLink(uint16_t neighbour, uint16_t width)
{
    // Neither the id nor a duplicate is checked, so the loaded data must already keep the list's
    // rules.
    m_links.push_back({neighbour, width});
    m_largestWidth = std::max(m_largestWidth, width);
}

void SectorLinkList::Clear()
{
    m_links.clear();
    m_largestWidth = 0;
}

int32_t SectorLinkList::FindWidth(uint16_t neighbour) const
{
    for (const SectorLink& link : m_links)
    {
        if (link.neighbour == neighbour)
        {
            return link.width;
        }
    }
    // A separate value from 0, which a stored link may have as its width.
    return -1;
}
