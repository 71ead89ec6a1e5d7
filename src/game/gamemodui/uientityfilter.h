#pragma once

// What the in-game UI's hit testing asks of the entity filter that decides which unit visuals
// may be picked and selected: whether a visual may be answered at all, its selection rank
// (among equally good answers the higher wins) and the last word on a drag-box result.

#include <cstdint>

class Visual;
class VisualGroupTemp;

class UIEntityFilter
{
public:
    virtual ~UIEntityFilter() = default;
    virtual bool AcceptVisual(const Visual& visual) = 0;
    virtual int32_t GetSelectionRank(const Visual& visual) = 0;
    // Narrows a drag-box result in place.
    virtual void FilterBoxResult(VisualGroupTemp& group) = 0;
};
