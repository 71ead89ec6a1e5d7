/*
 * Builds the chat movie's widgets and keeps the movie at the bottom left, while leaving text,
 * mouse and keys to others. Construction registers the movie id in the panel slot, and Find goes
 * back from that slot through the movie manager to the panel. The co-op flag takes effect only in
 * AdjustViewport, where it picks the marker whose position the root clip takes over.
 */
#include "game/gamemodui/panels/ingamechatpanelmp.h"

#include <string>

#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

bool InGameChatPanelMP::IsChatGame(uint32_t gameType, bool networkCampaign)
{
    constexpr uint32_t kMultiplayerSkirmish = 16;
    // The game type is a set of bits, so one shared bit is enough here.
    if ((gameType &
         (kMultiplayerSkirmish | ModSetup::kSurvivalTypes | ModSetup::kFreeForAllTypes)) != 0)
    {
        return true;
    }
    return (gameType & ModSetup::kCampaignTypes) != 0 && networkCampaign;
}

InGameChatPanelMP::InGameChatPanelMP(bool coop) : SFMovie(kMoviePath), m_coop(coop)
{
    CreateWidgets();
}

InGameChatPanelMP::InGameChatPanelMP(GFxMovieView* view, bool coop)
    : SFMovie(view, kMoviePath), m_coop(coop)
{
    CreateWidgets();
}

InGameChatPanelMP::~InGameChatPanelMP()
{
    // A newer chat panel may have taken the slot; only this movie's own id is cleared.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void InGameChatPanelMP::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    for (const char* input : {kToAllPath, kToTeamPath, kToObserversPath})
    {
        AddWidget(new SFText(this, (std::string(input) + kInputSuffix).c_str()));
    }
    for (const char* clip : {kToAllPath, kToObserversPath, kToTeamPath, kChatPath})
    {
        AddWidget(new SFWidget(this, clip));
    }
    // The root and both markers belong to the panel; the markers only mark places.
    for (const char* clip : {kRootPath, kMultiplayerMarkerPath, kCoopMarkerPath})
    {
        auto* widget = new SFWidget(this, clip);
        AddWidget(widget);
        widget->Bind(this);
    }
    // Hidden but kept in the movie, because AdjustViewport reads their positions. The lookups are
    // not checked for null and rely on the loop above having added both.
    FindWidget(kMultiplayerMarkerPath)->SetVisible(false);
    FindWidget(kCoopMarkerPath)->SetVisible(false);
}

InGameChatPanelMP* InGameChatPanelMP::Find()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    if (manager == nullptr || id == PanelMovieIDs::kNoMovie)
    {
        return nullptr;
    }
    // The slot holds a bare id, so the cast turns a movie of another class into null.
    return dynamic_cast<InGameChatPanelMP*>(manager->FindMovieInLayer(id, kLayer));
}

bool InGameChatPanelMP::HitTest(float /*x*/, float /*y*/)
{
    return false;
}

void InGameChatPanelMP::OnUpdate(float /*seconds*/) {}

bool InGameChatPanelMP::OnInputEvent(const Plat::InputEvent& /*event*/, bool /*hitThisMovie*/,
                                     bool /*flag*/)
{
    return false;
}

void InGameChatPanelMP::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                       int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    const float factor = GetHUDScale(height, scale);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * factor);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * factor);
    static_cast<void>(width);
    left = 0;
    // Needs the scaled height: a movie 600 high at factor 0.75 in a viewport of 900 becomes 450
    // high and starts at 450.
    top = height - movieHeight;
    const char* marker = m_coop ? kCoopMarkerPath : kMultiplayerMarkerPath;
    float x = 0.0f;
    float y = 0.0f;
    // When the marker's position cannot be read, the root clip stays where it is.
    if (SFCallGetMovieClipPosition(marker, FindWidget(marker), x, y))
    {
        SFCallSetMovieClipPosition(kRootPath, FindWidget(kRootPath), x, y);
    }
}
