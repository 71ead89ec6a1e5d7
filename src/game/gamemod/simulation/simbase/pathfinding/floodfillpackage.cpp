/*
 * Spreads from a seed through a queue, asking the package about each cell and letting it write the
 * result. No visited set is kept: Fill has to make CanFill false for the cell it writes, or
 * neighbours would queue each other again without end. The full run repeats a cycle of finding a
 * seed, OnSeed, one fill and OnRegionDone, until a hook stops it or the rows run out.
 */
#include "game/gamemod/simulation/simbase/pathfinding/floodfillpackage.h"

#include "game/gamemod/simulation/simbase/pathfinding/floodfillqueue.h"

void FloodFillPackage::SetBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
{
    m_minX = minX;
    m_minY = minY;
    m_maxX = maxX;
    m_maxY = maxY;
}

bool FloodFillPackage::InBounds(int32_t x, int32_t y) const
{
    return x >= m_minX && x <= m_maxX && y >= m_minY && y <= m_maxY;
}

int32_t FloodFillPackage::FloodFill(FloodFillQueue& queue, FloodFillPackage& fill, int32_t x,
                                    int32_t y)
{
    if (!fill.InBounds(x, y) || !fill.CanFill(x, y))
    {
        return 0;
    }
    queue.Reset();
    queue.Push({x, y});
    int32_t count = 0;
    while (!queue.IsEmpty())
    {
        const PathCell cell = queue.Take();
        // Several neighbours can queue a cell before its turn comes; the later copies are dropped
        // here and not counted.
        if (!fill.CanFill(cell.x, cell.y))
        {
            continue;
        }
        ++count;
        // The count already includes this cell, so the first cell gets 1 and the cell that stops
        // the fill is part of the result.
        if (fill.Fill(cell.x, cell.y, count))
        {
            break;
        }
        if (fill.CanGoDown(cell.y))
        {
            queue.Push({cell.x, cell.y + 1});
        }
        if (fill.CanGoUp(cell.y))
        {
            queue.Push({cell.x, cell.y - 1});
        }
        if (fill.CanGoRight(cell.x))
        {
            queue.Push({cell.x + 1, cell.y});
        }
        if (fill.CanGoLeft(cell.x))
        {
            queue.Push({cell.x - 1, cell.y});
        }
    }
    return count;
}

bool FloodFillPackage::FindNextSeed(const FloodFillPackage& fill, int32_t& x, int32_t& y)
{
    while (y <= fill.m_maxY)
    {
        if (fill.IsSeed(x, y))
        {
            return true;
        }
        if (++x > fill.m_maxX)
        {
            x = fill.m_minX;
            ++y;
        }
    }
    return false;
}

void FloodFillPackage::FloodFillAll(FloodFillPackage& fill, FloodFillQueue& queue)
{
    int32_t x = 0;
    int32_t y = 0;
    while (FindNextSeed(fill, x, y))
    {
        // Asked before anything is written, so stopping here leaves this seed's region unfilled.
        if (fill.OnSeed(x, y))
        {
            return;
        }
        const int32_t count = FloodFill(queue, fill, x, y);
        if (fill.OnRegionDone(count))
        {
            return;
        }
        // The scan resumes on the seed itself, so a fill that wrote cells has to make IsSeed false
        // there for the run to move on.
        if (count == 0 && fill.IsSeed(x, y))
        {
            // A seed that fills nothing would be found again: pass over it.
            if (++x > fill.GetMaxX())
            {
                x = fill.GetMinX();
                ++y;
            }
        }
    }
}
