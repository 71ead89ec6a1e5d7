#pragma once

// The notice of a wargear item dropped on the battlefield: the item's name and icon over the
// drop point. It plays its movie once and is finished at the timeline's end. Main thread.

#include <cstdint>

#include "game/gamemodui/decorators/decorator.h"

class SFImage;
class SFText;

class WargearDropKickerDecorator : public Decorator
{
public:
    static constexpr int32_t kKind = 12;
    static constexpr const char* kMoviePath = "ui\\movies\\decorators\\wargear_drop";
    static constexpr const char* kNamePath = "/kicker/item_name_txt";
    static constexpr const char* kIconPath = "/kicker/icon";
    // The share of the projected screen position the movie is placed at.
    static constexpr double kPlacement = 0.85;

    WargearDropKickerDecorator();
    // Around a view made elsewhere (tests).
    explicit WargearDropKickerDecorator(GFxMovieView* view);

    int32_t GetKind() const override { return kKind; }
    // Left at kPlacement of the projected x, top at kPlacement of the projected y less half
    // the movie's height (not centred on the point: the notice sits towards the top left).
    void AdjustViewport(int32_t cellWidth, int32_t cellHeight, float scale, int32_t& left,
                        int32_t& top, int32_t& movieWidth, int32_t& movieHeight) override;

    // The item's name, its colour (sent when it changed) and its icon.
    void SetItem(const char16_t* name, uint32_t colour, const char* iconName);

    SFText* GetNameWidget() const { return m_name; }
    SFImage* GetIconWidget() const { return m_icon; }

    // The placement for a projected point (sx, sy) in a grid of cells.
    static void Place(double sx, double sy, int32_t columns, int32_t rows, int32_t cellWidth,
                      int32_t cellHeight, int32_t movieHeight, int32_t& left, int32_t& top);

private:
    void CreateWidgets();

    SFText* m_name = nullptr;
    SFImage* m_icon = nullptr;
};
