#pragma once

// The one flood fill of the sector code: breadth first over 4-neighbours, with what a cell
// must satisfy, what is written into it and when to stop supplied by a member package. The
// bounds are inclusive, in map cells or in the cells of a local buffer as the member says.
// Neighbours are queued below (y + 1), above, right (x + 1), left; a queued cell that no
// longer passes CanFill is skipped.

#include <cstdint>

class FloodFillQueue;

class FloodFillPackage
{
public:
    virtual ~FloodFillPackage() = default;

    void SetBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
    virtual bool InBounds(int32_t x, int32_t y) const;
    virtual bool CanGoUp(int32_t y) const { return y > m_minY; }
    virtual bool CanGoDown(int32_t y) const { return y < m_maxY; }
    virtual bool CanGoLeft(int32_t x) const { return x > m_minX; }
    virtual bool CanGoRight(int32_t x) const { return x < m_maxX; }
    virtual bool IsSeed(int32_t x, int32_t y) const = 0;
    virtual bool CanFill(int32_t x, int32_t y) const = 0;
    // True stops this fill (the cell is written).
    virtual bool Fill(int32_t x, int32_t y, int32_t count) = 0;
    // True stops the whole run.
    virtual bool OnSeed(int32_t, int32_t) { return false; }
    virtual bool OnRegionDone(int32_t) { return false; }

    // The number of cells filled from (x, y); 0 when the seed is out of bounds or cannot fill.
    static int32_t FloodFill(FloodFillQueue& queue, FloodFillPackage& fill, int32_t x, int32_t y);
    // Moves (x, y) in raster order to the next seed; false once past the last row. A row
    // wraps to the bounds' first column.
    static bool FindNextSeed(const FloodFillPackage& fill, int32_t& x, int32_t& y);
    // Every region of the bounds in seed order, from (0, 0).
    static void FloodFillAll(FloodFillPackage& fill, FloodFillQueue& queue);

    int32_t GetMinX() const { return m_minX; }
    int32_t GetMinY() const { return m_minY; }
    int32_t GetMaxX() const { return m_maxX; }
    int32_t GetMaxY() const { return m_maxY; }

private:
    int32_t m_minX = 0;
    int32_t m_minY = 0;
    int32_t m_maxX = -1;
    int32_t m_maxY = -1;
};
