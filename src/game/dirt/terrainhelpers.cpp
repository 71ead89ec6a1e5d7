/*
 * Stateless helpers that turn ground positions, rectangles, paths and point sets into the values
 * the terrain's drawing needs. Control enters through the free functions, which do not call one
 * another; the file-local GroundHeightAt serves RotatedRectVisible alone. Bad sizes are answered
 * with a default (height 0, cell 0, a flat line) rather than an error, so callers get no sign of
 * them.
 */
#include "game/dirt/terrainhelpers.h"

#include <algorithm>
#include <cmath>

#include "engine/filesystem/pathutil.h"
#include "engine/math/frustumtests.h"
#include "game/dirt/heightfield.h"

namespace Dirt
{
namespace
{
// The cut counts bytes, so two paths that agree in their first 259 bytes get the same key.
constexpr size_t kMaxPathBytes = 259;

// The ground height under a world position: bilinear between the four samples around it, the
// position clamped to the field.
float GroundHeightAt(const HeightFieldInterface& heights, float x, float z)
{
    const int32_t width = static_cast<int32_t>(heights.GetWidth());
    const int32_t depth = static_cast<int32_t>(heights.GetHeight());
    // Also keeps the upper bounds of the clamps below from falling under 0, which std::clamp does
    // not allow.
    if (width < 1 || depth < 1)
    {
        return 0.0f;
    }
    const float spacing = heights.GetSpacing() > 0.0f ? heights.GetSpacing() : 1.0f;
    // Undoes the centring on the origin: with 5 samples at spacing 2 the field starts at x = -4,
    // so x = 1 gives u = 2.5 and x = 100 is held at 4.
    const float u = std::clamp((x + spacing * static_cast<float>(width - 1) * 0.5f) / spacing, 0.0f,
                               static_cast<float>(width - 1));
    const float v = std::clamp((z + spacing * static_cast<float>(depth - 1) * 0.5f) / spacing, 0.0f,
                               static_cast<float>(depth - 1));
    // Held one short of the last sample so that c0 + 1 exists: u = 4 of 5 samples gives c0 = 3 and
    // fu = 1. On a field one sample wide c0 and c1 are both 0.
    const int32_t c0 = std::min(static_cast<int32_t>(u), std::max(width - 2, 0));
    const int32_t r0 = std::min(static_cast<int32_t>(v), std::max(depth - 2, 0));
    const int32_t c1 = std::min(c0 + 1, width - 1);
    const int32_t r1 = std::min(r0 + 1, depth - 1);
    const float fu = u - static_cast<float>(c0);
    const float fv = v - static_cast<float>(r0);
    const float top = heights.GetHeightAt(c0, r0) * (1.0f - fu) + heights.GetHeightAt(c1, r0) * fu;
    const float bottom =
        heights.GetHeightAt(c0, r1) * (1.0f - fu) + heights.GetHeightAt(c1, r1) * fu;
    return top * (1.0f - fv) + bottom * fv;
}
}  // namespace

std::string ReplaceSuffix(const std::string& path, const char* suffix)
{
    const std::string addition = suffix != nullptr ? suffix : "";
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a directory: "a.b/c" with "_dif" gives
    // "a.b/c_dif".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    {
        return path + addition;
    }
    return path.substr(0, dot) + addition + path.substr(dot);
}

Dictionary::Key MakePathKey(const std::string& path)
{
    std::string converted = path.substr(0, std::min(path.size(), kMaxPathBytes));
    fs::BracketConvert(converted);
    return Dictionary::Instance().GetKey(std::string_view(converted));
}

CellRect WorldRectToCells(const float world[4], int32_t columns, int32_t rows, const float query[4])
{
    CellRect cells;
    if (columns < 1 || rows < 1)
    {
        return cells;
    }
    const float cellX = (world[1] - world[0]) / static_cast<float>(columns);
    const float cellZ = (world[3] - world[2]) / static_cast<float>(rows);
    const auto cell = [](float value, float origin, float size, int32_t count)
    {
        if (!(size > 0.0f))
        {
            return 0;
        }
        // With cells of 25 over 0 .. 100, 60 gives 2, while 100 gives 4 and is clamped to 3. A
        // query wholly outside the world therefore yields edge cells, not an empty result.
        const float index = std::floor((value - origin) / size);
        if (std::isnan(index))
        {
            return 0;
        }
        // Clamped as a float first so that the conversion is always defined.
        return static_cast<int32_t>(std::clamp(index, 0.0f, static_cast<float>(count - 1)));
    };
    cells.x0 = cell(query[0], world[0], cellX, columns);
    cells.x1 = cell(query[1], world[0], cellX, columns);
    cells.z0 = cell(query[2], world[2], cellZ, rows);
    cells.z1 = cell(query[3], world[2], cellZ, rows);
    return cells;
}

bool RotatedRectVisible(const HeightFieldInterface& heights, float x, float z, float sizeX,
                        float sizeZ, const Math::Frustum& frustum, float angle)
{
    const float y = GroundHeightAt(heights, x, z);
    const float c = std::cos(-angle);
    const float s = std::sin(-angle);
    const float hx = sizeX * 0.5f;
    const float hz = sizeZ * 0.5f;
    Math::Vector3f corners[8];
    int32_t k = 0;
    // The rectangle is taken as flat at its centre's height and thickened by 1 up and down, which
    // makes the eight corners.
    for (const float dy : {-1.0f, 1.0f})
    {
        for (const float dx : {-hx, hx})
        {
            for (const float dz : {-hz, hz})
            {
                corners[k++] = {x + dx * c + dz * s, y + dy, z - dx * s + dz * c};
            }
        }
    }
    return Math::FrustumIntersectsPoints(frustum, corners);
}

void FitLine(size_t count, const float* x, const float* y, float& slope, float& intercept)
{
    slope = 0.0f;
    intercept = 0.0f;
    // Leaves before x and y are read, with both results already 0.
    if (count == 0)
    {
        return;
    }
    float meanX = 0.0f;
    float meanY = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        meanX += x[i];
        meanY += y[i];
    }
    meanX /= static_cast<float>(count);
    meanY /= static_cast<float>(count);
    float sxy = 0.0f;
    float sxx = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        sxy += (x[i] - meanX) * (y[i] - meanY);
        sxx += (x[i] - meanX) * (x[i] - meanX);
    }
    // Points (0, 1), (1, 3), (2, 5) give sxy = 4 and sxx = 2, so slope 2 and intercept 3 - 2 x 1 =
    // 1. With a single point or equal x the intercept is the mean of y.
    slope = sxx > 0.0f ? sxy / sxx : 0.0f;
    intercept = meanY - slope * meanX;
}
}  // namespace Dirt
