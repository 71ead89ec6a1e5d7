#pragma once

// The animator visuals one playing cinematic made of its own (the animation streams'): the
// player moves them on with its clock. The list names the visuals; it owns none of them.

#include <cstddef>
#include <vector>

#include "game/nis/visualservices.h"

namespace NIS
{
class CinematicVisualList
{
public:
    // Without services (no animator dispatch) the list still keeps its visuals but advances
    // none.
    void SetVisualServices(VisualServices* visuals) { visuals_ = visuals; }
    VisualServices* GetVisualServices() const { return visuals_; }

    // Appends the visual (kNoVisual is ignored) and, when it is an animator visual, advances
    // it by 0 seconds so that it takes its first pose.
    void Add(VisualHandle visual);
    // Removes the first occurrence; false when the visual is not listed.
    bool Remove(VisualHandle visual);
    // Advances every animator visual of the list by `seconds`.
    void Advance(float seconds);
    void Clear() { visuals.clear(); }
    size_t GetSize() const { return visuals.size(); }
    bool Contains(VisualHandle visual) const;

    std::vector<VisualHandle> visuals;

private:
    VisualServices* visuals_ = nullptr;
};
}  // namespace NIS
