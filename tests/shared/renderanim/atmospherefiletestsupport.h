#pragma once

// Small builders for the atmosphere file tests: grids of known cells, chunk streams written
// into memory and read back.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "shared/renderanim/lightgridimpl.h"

namespace atmospheretest
{
// A grid over [0, columns] x [0, rows] world units (or a square of `size`) whose cell (c, r)
// holds coefficient k = (c, r, k) in every channel triple.
inline std::unique_ptr<LightGridImpl> MakeGrid(int32_t columns, int32_t rows, float size = 0.0f)
{
    std::vector<LightGridCell> cells(static_cast<size_t>(columns) * rows);
    for (int32_t r = 0; r < rows; ++r)
    {
        for (int32_t c = 0; c < columns; ++c)
        {
            LightGridCell& cell = cells[static_cast<size_t>(c + r * columns)];
            cell.leading = {static_cast<float>(c), static_cast<float>(r), 7.0f};
            for (size_t k = 0; k < cell.coefficients.size(); ++k)
            {
                cell.coefficients[k] = {static_cast<float>(c), static_cast<float>(r),
                                        static_cast<float>(k)};
            }
        }
    }
    auto grid = std::make_unique<LightGridImpl>();
    const float width = size > 0.0f ? size : static_cast<float>(columns);
    const float height = size > 0.0f ? size : static_cast<float>(rows);
    if (!grid->SetCells(0.0f, width, 0.0f, height, columns, rows, std::move(cells), 0.25f))
    {
        return nullptr;
    }
    return grid;
}

// The bytes a writer makes through its own Chunky.
inline std::vector<uint8_t> Written(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream stream;
    stream.Open(1024);
    {
        fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
        write(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Runs the reader over the bytes.
inline void ReadBack(const std::vector<uint8_t>& bytes,
                     const std::function<void(fs::Chunky&)>& read)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
    read(chunky);
}
}  // namespace atmospheretest
