/*
 * Builds three message boxes that differ in their widgets and their placement but share the
 * helpers at the top. Each constructor runs its class's CreateWidgets, which claims the panel slot
 * first and then makes texts and buttons by clip path; each destructor gives the slot back through
 * ReleaseSlot. AdjustViewport hands over to PlaceBox, where the flag for centring is the only
 * difference between the boxes.
 */
#include "game/gamemodui/panels/kickvotebox.h"

#include <algorithm>
#include <string>

#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"

namespace
{
constexpr float kPixelsPerWidth = 0.000625f;  // 1 / 1600

void ReleaseSlot(int32_t slot, int32_t movieId)
{
    // A slot that has passed to another movie is left alone. The derived destructors call this
    // while their SFMovie base is still alive, so the id they pass is still readable.
    if (GetPanelMovieID(slot) == movieId)
    {
        ClearPanelMovieID(slot);
    }
}

// Scales the movie's size; `centred` places it in the middle of the viewport, else at its
// origin.
void PlaceBox(int32_t width, int32_t height, float scale, bool centred, int32_t& left, int32_t& top,
              int32_t& movieWidth, int32_t& movieHeight)
{
    // movieWidth and movieHeight come in as the unscaled size and go out scaled. The offsets below
    // need the scaled size, so they are worked out last.
    const float factor = GetKickVoteBoxScale(width, scale);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * factor);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * factor);
    // In a viewport 640 wide the factor is 0.5, so a movie 400 wide shrinks to 200 and, if
    // centred, starts at (640 - 200) / 2 = 220.
    left = centred ? (width - movieWidth) / 2 : 0;
    top = centred ? (height - movieHeight) / 2 : 0;
}
}  // namespace

float GetKickVoteBoxScale(int32_t width, float scale)
{
    // Only the width counts, not the height. With a UI scale of 1, a width of 1280 gives about
    // 0.8, 640 gives 0.4 and is raised to 0.5, and 1920 gives 1.2 and is cut to 1.
    const float factor = static_cast<float>(width) * kPixelsPerWidth * scale;
    return std::min(std::max(factor, 0.5f), 1.0f);
}

// The initiate box

InitiateKickVoteBox::InitiateKickVoteBox() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

InitiateKickVoteBox::InitiateKickVoteBox(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

InitiateKickVoteBox::~InitiateKickVoteBox()
{
    ReleaseSlot(kPanelSlot, GetMovieId());
}

bool InitiateKickVoteBox::HitTest(float /*x*/, float /*y*/)
{
    return true;
}

void InitiateKickVoteBox::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                         int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    PlaceBox(width, height, scale, false, left, top, movieWidth, movieHeight);
}

void InitiateKickVoteBox::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    for (const char* path : {"/title_txt", "/question_txt", "/timer_txt"})
    {
        MakePanelWidget<SFText>(this, path);
    }
    MakePanelWidget<SFButton>(this, "/kick_btn");
    MakePanelWidget<SFButton>(this, "/dont_kick_btn");
}

// The confirmation

InitiateKickVoteConfirmBox::InitiateKickVoteConfirmBox() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

InitiateKickVoteConfirmBox::InitiateKickVoteConfirmBox(GFxMovieView* view)
    : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

InitiateKickVoteConfirmBox::~InitiateKickVoteConfirmBox()
{
    ReleaseSlot(kPanelSlot, GetMovieId());
}

bool InitiateKickVoteConfirmBox::HitTest(float /*x*/, float /*y*/)
{
    return true;
}

void InitiateKickVoteConfirmBox::AdjustViewport(int32_t width, int32_t height, float scale,
                                                int32_t& left, int32_t& top, int32_t& movieWidth,
                                                int32_t& movieHeight)
{
    PlaceBox(width, height, scale, true, left, top, movieWidth, movieHeight);
}

void InitiateKickVoteConfirmBox::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    for (const char* path : {"/title_txt", "/warning_txt", "/continue_txt"})
    {
        MakePanelWidget<SFText>(this, path);
    }
    MakePanelWidget<SFButton>(this, "/yes_btn");
    MakePanelWidget<SFButton>(this, "/no_btn");
}

// The vote box

KickVoteBox::KickVoteBox() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

KickVoteBox::KickVoteBox(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

KickVoteBox::~KickVoteBox()
{
    ReleaseSlot(kPanelSlot, GetMovieId());
}

bool KickVoteBox::HitTest(float /*x*/, float /*y*/)
{
    return true;
}

void KickVoteBox::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                 int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    PlaceBox(width, height, scale, false, left, top, movieWidth, movieHeight);
}

void KickVoteBox::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFText>(this, "/title_txt");
    // Heading texts for each row: row 1 gets "/name1_title_txt", "/ping1_title_txt" and so on.
    for (int32_t row = 1; row <= kRows; ++row)
    {
        const std::string n = std::to_string(row);
        for (const char* column : {"/name", "/ping", "/lagtime", "/complaints"})
        {
            MakePanelWidget<SFText>(this, (column + n + "_title_txt").c_str());
        }
    }
    // The value texts follow the headings. Ping has three texts per row, one for each speed,
    // inside a clip of its own, as in "/ping1_mc/slow_txt".
    for (int32_t row = 1; row <= kRows; ++row)
    {
        const std::string n = std::to_string(row);
        MakePanelWidget<SFText>(this, ("/name" + n + "_txt").c_str());
        for (const char* speed : {"/slow_txt", "/medium_txt", "/fast_txt"})
        {
            MakePanelWidget<SFText>(this, ("/ping" + n + "_mc" + speed).c_str());
        }
        MakePanelWidget<SFText>(this, ("/lagtime" + n + "_txt").c_str());
        MakePanelWidget<SFText>(this, ("/complaints" + n + "_txt").c_str());
    }
    for (int32_t row = 1; row <= kRows; ++row)
    {
        const std::string button = "/player" + std::to_string(row) + "_btn";
        MakePanelWidget<SFButton>(this, button.c_str());
        // The label lies inside the button's clip and repeats its name, so the button path is used
        // twice: row 2 gives "/player2_btn/player2_btn_txt".
        MakePanelWidget<SFText>(this, (button + button + "_txt").c_str());
    }
}
