/*
 * Fills a one-shot clip with an item's name, colour and icon, and works out where it stands on a
 * screen that may span several monitors. The widgets are made at construction, so SetItem can be
 * called straight away. AdjustViewport projects the anchor and leaves the arithmetic to Place,
 * which is static and depends on its arguments alone.
 */
#include "game/gamemodui/decorators/wargeardropkickerdecorator.h"

#include <cmath>

#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"

WargearDropKickerDecorator::WargearDropKickerDecorator() : Decorator(kMoviePath)
{
    CreateWidgets();
}

WargearDropKickerDecorator::WargearDropKickerDecorator(GFxMovieView* view)
    : Decorator(view, kMoviePath)
{
    CreateWidgets();
}

void WargearDropKickerDecorator::CreateWidgets()
{
    m_name = static_cast<SFText*>(AddBoundWidget(new SFText(this, kNamePath)));
    m_icon = static_cast<SFImage*>(AddBoundWidget(new SFImage(this, kIconPath)));
}

void WargearDropKickerDecorator::SetItem(const char16_t* name, uint32_t colour,
                                         const char* iconName)
{
    if (m_name != nullptr)
    {
        m_name->SetText(name);
        m_name->SetTextColor(colour);
    }
    if (m_icon != nullptr)
    {
        m_icon->SetImage(iconName);
    }
}

void WargearDropKickerDecorator::Place(double sx, double sy, int32_t columns, int32_t rows,
                                       int32_t cellWidth, int32_t cellHeight, int32_t movieHeight,
                                       int32_t& left, int32_t& top)
{
    const double width = static_cast<double>(columns) * cellWidth;
    const double height = static_cast<double>(rows) * cellHeight;
    // The projected values are shares of the whole grid. With 3 columns of 1000 and sx 0.5, 0.85 *
    // 3000 * 0.5 is 1275, less 2 * 500, so left is 275. The half cell is an integer division.
    left =
        static_cast<int32_t>(std::trunc(kPlacement * width * sx)) - (columns - 1) * (cellWidth / 2);
    // Here whole cells are subtracted, and truncation comes last. With one row of 800, sy 0.5 and
    // a movie 100 high, 340 - 50 gives 290.
    top = static_cast<int32_t>(std::trunc(kPlacement * height * sy -
                                          static_cast<double>((rows - 1) * cellHeight) -
                                          0.5 * movieHeight));
}

void WargearDropKickerDecorator::AdjustViewport(int32_t cellWidth, int32_t cellHeight,
                                                float /*scale*/, int32_t& left, int32_t& top,
                                                int32_t& /*movieWidth*/, int32_t& movieHeight)
{
    float sx = 0.0f;
    float sy = 0.0f;
    if (!ProjectToScreen(GetAnchor(), sx, sy))
    {
        // A point that can't be projected leaves the caller's left and top unchanged.
        return;
    }
    Place(sx, sy, GetHorizontalMonitorCount(), GetVerticalMonitorCount(), cellWidth, cellHeight,
          movieHeight, left, top);
}
