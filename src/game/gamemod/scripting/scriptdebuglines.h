#pragma once

// The debug lines that scripts draw (the library "renderhelpers"): presentation only. A script
// submits lines during the simulation step; the presentation takes them at its frame and draws
// them, or, headless, drops them. Nothing is read back into the simulation, and no line changes
// a checksum. At most kMaxLines wait; more are counted as dropped until the next take.
//
// Submitting (simulation thread) and taking (main thread) are guarded by the queue's lock.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/platform/recursivemutex.h"

class ScriptDebugLines
{
public:
    static constexpr size_t kMaxLines = 4096;
    static constexpr size_t kMaxCategoryLength = 63;

    struct Line
    {
        Math::Vector3f from;
        Math::Vector3f to;
        uint32_t colour = 0;   // 0xAARRGGBB
        std::string category;  // lets the display filter lines
    };

    static ScriptDebugLines& Instance();

    // Keeps the line unless kMaxLines wait already (then it counts as dropped); the category
    // is cut to kMaxCategoryLength bytes.
    void Submit(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t colour,
                const std::string& category);
    // The waiting lines in submission order; the queue is empty afterwards.
    std::vector<Line> Take();
    size_t GetPendingCount() const;
    // Lines dropped since the last take.
    size_t GetDroppedCount() const;

    // Opaque 0xFFRRGGBB from colour values clamped to 0 .. 255 and truncated.
    static uint32_t MakeColour(float red, float green, float blue);

private:
    mutable Plat::RecursiveMutex m_lock;  // guards m_lines and m_dropped
    std::vector<Line> m_lines;
    size_t m_dropped = 0;
};
