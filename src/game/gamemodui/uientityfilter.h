#pragma once

// What the in-game UI's selection and hit testing ask of the entity filter that decides which
// unit visuals may be picked and selected: the mode of the next query, whether a visual may be
// answered at all, its selection rank (among equally good answers the higher wins), the last
// word on a drag-box result, the merge into the current selection and the completion of a group
// to whole squads (NewModEntityFilter).

#include <cstdint>

#include "engine/math/vector.h"

class Visual;
class VisualGroupTemp;

class UIEntityFilter
{
public:
    virtual ~UIEntityFilter() = default;
    virtual void SetMode(int32_t mode) = 0;
    virtual void ResetMode() = 0;
    virtual void SetLineOfSightTest(bool enabled) = 0;
    virtual void SetViewPoint(const Math::Vector3f& position) = 0;
    virtual bool AcceptVisual(const Visual* visual) const = 0;
    virtual int32_t GetSelectionRank(const Visual* visual) const = 0;
    virtual void FilterBoxResult(VisualGroupTemp& group) const = 0;
    virtual void MergeSelection(VisualGroupTemp& current, const VisualGroupTemp& fresh) const = 0;
    virtual void CompleteGroup(VisualGroupTemp& group) const = 0;
    virtual void SetKeepAllRanks(bool keep) = 0;
};
