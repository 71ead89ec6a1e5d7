/*
 * Builds the rows of the objective list and keeps the target buttons in a flat array beside the
 * movie's widgets. CreateWidgets fills that array once, during construction, and HitTest later
 * walks it to decide whether the mouse belongs to the panel.
 */
#include "game/gamemodui/panels/objectivepanel.h"

#include <cstdio>

#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

ObjectivePanel::ObjectivePanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

ObjectivePanel::ObjectivePanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

ObjectivePanel::~ObjectivePanel()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

const char* ObjectivePanel::GetKindName(int32_t kind)
{
    return kind == 0 ? "primary" : "secondary";
}

void ObjectivePanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    char path[256];
    // Running index into targetButtons, equal to row * 2 + kind: row 1 secondary lands at 3, row 2
    // secondary at 5. kButtonCount must stay twice kRowCount, because the write below has no
    // bounds check.
    size_t button = 0;
    for (int32_t row = 0; row < kRowCount; ++row)
    {
        for (int32_t kind = 0; kind < 2; ++kind)
        {
            // The row is padded to two digits, so row 2 primary gives "/objective02/primary".
            std::snprintf(path, sizeof(path), "/objective%02i/%s", row, GetKindName(kind));
            AddWidget(new SFWidget(this, path));
            std::snprintf(path, sizeof(path), "/objective%02i/%s/text/objective_txt", row,
                          GetKindName(kind));
            AddWidget(new SFText(this, path));
            std::snprintf(path, sizeof(path), "/objective%02i/%s/target_btn", row,
                          GetKindName(kind));
            auto* target = new SFButton(this, path);
            AddWidget(target);
            targetButtons[button++] = target;
        }
    }
}

bool ObjectivePanel::HitTest(float /*x*/, float /*y*/)
{
    for (const SFButton* button : targetButtons)
    {
        // The coordinates are ignored; the question is put per button by its clip path, so null
        // entries and empty paths are skipped first.
        if (button != nullptr && !button->GetClipPath().empty() &&
            SFCallGetMouseOver(button->GetClipPath(), button))
        {
            return true;
        }
    }
    return false;
}

void ObjectivePanel::AdjustViewport(int32_t /*width*/, int32_t height, float scale, int32_t& left,
                                    int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    const float k = GetHUDScale(height, scale);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * k);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * k);
    left = 0;
    // Uses the height already scaled above, so the order matters: a 300 pixel high movie at factor
    // 0.5 becomes 150 and starts at 930 in a 1080 pixel high view.
    top = height - movieHeight;
}
