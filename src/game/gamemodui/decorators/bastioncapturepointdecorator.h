#pragma once

// The survival-mode capture point's plate: shown while the point is the local player's or an
// ally's, when it plays the captured animation on "/x_cpoint_captured_mc" once; the movie's
// "OnTimelineComplete" ends that animation, and only losing the point (the plate hides) lets
// the next capture play it again. It stands on the point, raised by half its height, sized by
// the point's "decorator_scale". Refresh and OnUpdate share their state under the decorator's
// lock.

#include <cstdint>

#include "engine/platform/recursivemutex.h"
#include "game/gamemodui/decorators/raisedbottomdecorator.h"

class SFWidget;

class BastionCapturePointDecorator : public RaisedBottomDecorator
{
public:
    static constexpr int32_t kKind = 14;
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\bastion_cpoint";
    static constexpr const char* kCapturedPath = "/x_cpoint_captured_mc";

    BastionCapturePointDecorator();
    // Around a view made elsewhere (tests).
    explicit BastionCapturePointDecorator(GFxMovieView* view);

    int32_t GetKind() const override { return kKind; }
    // The scale once (the strategic point data's, 1 without it); shown when the point is the
    // local player's or an ally's.
    void Refresh(const Entity* entity, const Player* localPlayer, CommandProxy* proxy) override;
    void OnUpdate(float dt) override;
    // The captured animation ended; it does not play again until the point is lost.
    void OnTimelineComplete() override;

    bool IsShown() const;
    float GetDecoratorScale() const;

protected:
    float GetPlacementScale() const override { return GetDecoratorScale(); }

private:
    void CreateWidgets();
    void PlayCapturedAnimation();

    mutable Plat::RecursiveMutex m_mutex;
    SFWidget* m_captured = nullptr;  // owned by the movie
    bool m_shown = false;
    float m_scale = -1.0f;  // negative: not read yet
    bool m_capturedPlayed = false;
    bool m_animationEnded = false;
};
