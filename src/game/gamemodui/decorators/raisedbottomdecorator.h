#pragma once

// A decorator that stands on its target: the anchor is raised along the world's up axis by a
// share of the UI entity's bounding-box height (for an entity target), the movie's bottom edge
// sits on the projected anchor and its left edge centres it horizontally. A class that reads a
// decorator scale gives it through GetPlacementScale; the movie's size is then multiplied by
// it (and truncated) while it is not negative. Main thread.

#include <cstdint>

#include "game/gamemodui/decorators/decorator.h"

class RaisedBottomDecorator : public Decorator
{
public:
    void AdjustViewport(int32_t cellWidth, int32_t cellHeight, float scale, int32_t& left,
                        int32_t& top, int32_t& movieWidth, int32_t& movieHeight) override;

protected:
    // `heightShare`: the part of the entity's height the anchor is raised by (1 or 0.5).
    RaisedBottomDecorator(const char* moviePath, float heightShare);
    RaisedBottomDecorator(GFxMovieView* view, const char* moviePath, float heightShare);

    // The size factor of the movie; negative keeps the native size.
    virtual float GetPlacementScale() const { return -1.0f; }

private:
    float m_heightShare;
};
