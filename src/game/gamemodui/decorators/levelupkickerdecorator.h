#pragma once

// The notice that a squad went up a level: its movie plays once over the squad and the
// decorator is finished at the timeline's end. It has no widgets: what it shows is all in the
// movie. Main thread.

#include <cstdint>

#include "game/gamemodui/decorators/decorator.h"

class LevelUpKickerDecorator : public Decorator
{
public:
    static constexpr int32_t kKind = 6;
    static constexpr const char* kMoviePath = "ui\\movies\\decorators\\level_up";

    LevelUpKickerDecorator();
    // Around a view made elsewhere (tests).
    explicit LevelUpKickerDecorator(GFxMovieView* view);

    int32_t GetKind() const override { return kKind; }
    // Stands on the target; a squad target is raised by the bounding-box height of its first
    // member, when it has members.
    void AdjustViewport(int32_t cellWidth, int32_t cellHeight, float scale, int32_t& left,
                        int32_t& top, int32_t& movieWidth, int32_t& movieHeight) override;

    // The anchor's raise for the current target.
    float GetRaise() const;
};
