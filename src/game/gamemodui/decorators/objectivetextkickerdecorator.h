#pragma once

// An objective's notice over a unit, a squad or a point ("Capture the relay"). It plays its
// movie's timeline once and is finished at the timeline's end; the manager can cut it short
// by sending "closing", which plays the closing part before the end. Main thread.

#include <cstdint>

#include "game/gamemodui/decorators/decorator.h"

class SFText;

class ObjectiveTextKickerDecorator : public Decorator
{
public:
    static constexpr int32_t kKind = 5;
    static constexpr const char* kMoviePath = "ui\\movies\\decorators\\objective_text_kicker";
    static constexpr const char* kTextPath = "/kicker/kicker_text";
    // How far above the target's visual the text floats.
    static constexpr float kRaise = 3.0f;

    ObjectiveTextKickerDecorator();
    // Around a view made elsewhere (tests).
    explicit ObjectiveTextKickerDecorator(GFxMovieView* view);

    int32_t GetKind() const override { return kKind; }
    // Centred over the target: an entity raised by its visual's height above its origin, a
    // squad by the largest such height of its members (never below 0), then by kRaise.
    void AdjustViewport(int32_t cellWidth, int32_t cellHeight, float scale, int32_t& left,
                        int32_t& top, int32_t& movieWidth, int32_t& movieHeight) override;

    void SetText(const char16_t* text);
    // Sent when it differs from the last colour sent.
    void SetTextColour(uint32_t colour);
    // Plays the closing part ("closing" on the text's clip); the timeline's end follows.
    void PlayClosing();

    SFText* GetTextWidget() const { return m_text; }
    // The anchor's raise for the current target.
    float GetRaise() const;

private:
    void CreateWidgets();

    SFText* m_text = nullptr;
};
