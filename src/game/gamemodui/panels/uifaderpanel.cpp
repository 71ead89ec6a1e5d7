/*
 * Plays screen fades on a card movie. Construction publishes the movie id in the panel slot and
 * builds the two widgets, which is how Find later reaches the live panel. Fade records the state
 * and starts its frame label; the movie's callback then ends in OnTransitionComplete, which counts
 * the fade and hides the panel after a fade in. Both share m_state, so a second completion without
 * a new Fade counts nothing.
 */
#include "game/gamemodui/panels/uifaderpanel.h"

#include <array>

#include "engine/util/dictionary.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Indexed by the State value, so the order must match the enum.
constexpr std::array<const char*, 5> kStateLabels = {
    "medium_fading_in", "medium_fading_out", "medium_faded_in",
    "medium_faded_out", "expand_fading_out",
};
}  // namespace

UIFaderPanel::UIFaderPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

UIFaderPanel::UIFaderPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

UIFaderPanel::~UIFaderPanel()
{
    // Another panel may have taken the slot since; its id must stay.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

UIFaderPanel* UIFaderPanel::Find()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    if (manager == nullptr || id == PanelMovieIDs::kNoMovie)
    {
        return nullptr;
    }
    // Null as well when the slot's movie is of another type.
    return dynamic_cast<UIFaderPanel*>(manager->FindMovie(id));
}

const char* UIFaderPanel::GetStateLabel(int32_t state)
{
    // The sign is tested before the cast: kNoFade (-1) as size_t would be a huge index.
    if (state < 0 || state >= static_cast<int32_t>(kStateLabels.size()))
    {
        return nullptr;
    }
    return kStateLabels[static_cast<size_t>(state)];
}

void UIFaderPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    AddCallback(Dictionary::Instance().GetKey("OnTransitionComplete"),
                fastdelegate::MakeDelegate(this, &UIFaderPanel::OnTransitionComplete));
    m_fade = new SFWidget(this, kFadeClip);
    AddWidget(m_fade);
    m_fade->Bind(this);
    m_card = new SFImage(this, kCardClip);
    AddWidget(m_card);
    // Shown too: a widget nobody shows is hidden when the movie's widgets are refreshed.
    m_card->Bind(this);
    m_card->SetColour(kInitialColour, false);
}

void UIFaderPanel::Fade(int32_t state, uint32_t colour)
{
    if (!IsVisible())
    {
        SetVisible(true);
    }
    // Stored before the label plays, because the completion judges the fade by this value.
    m_state = state;
    m_card->SetColour(colour, false);
    if (const char* label = GetStateLabel(state))
    {
        m_fade->SetFrameLabel(label, true);
    }
}

void UIFaderPanel::OnTransitionComplete(const char* /*args*/)
{
    // After a fade in the picture shows again and the panel goes; after a fade out the card
    // keeps covering it.
    if (m_state == kFadingIn || m_state == kFadedIn)
    {
        // States 0 and 2 count here, 1, 3 and 4 below; a state without a label, such as 7, counts
        // in neither.
        ++m_counts.fadesIn;
    }
    else if (m_state != kNoFade && GetStateLabel(m_state) != nullptr)
    {
        ++m_counts.fadesOut;
    }
    if ((m_state == kFadingIn || m_state == kFadedIn) && IsVisible())
    {
        SetVisibleQuiet(false);
        OnVisibilityChanged();
    }
    m_state = kNoFade;
}

bool UIFaderPanel::HitTest(float /*x*/, float /*y*/)
{
    return false;
}

void UIFaderPanel::AdjustViewport(int32_t width, int32_t height, float /*scale*/, int32_t& left,
                                  int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    left = 0;
    top = 0;
    movieWidth = width;
    movieHeight = height;
}
