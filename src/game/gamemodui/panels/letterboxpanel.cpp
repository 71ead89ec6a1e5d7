/*
 * Counts nested letterbox requests and switches the screen only when the count leaves or returns
 * to zero. SetLetterbox does the counting under the lock and calls ApplyLetterboxMode, which
 * drives the hook, the HUD layers, the movie and the cursor.
 */
#include "game/gamemodui/panels/letterboxpanel.h"

#include <mutex>

#include "engine/platform/input.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmoviemanager.h"

LetterboxPanel::LetterboxPanel() : SFMovie(kMoviePath)
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

LetterboxPanel::LetterboxPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

LetterboxPanel::~LetterboxPanel()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

LetterboxPanel* LetterboxPanel::Find()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    if (manager == nullptr || id == PanelMovieIDs::kNoMovie)
    {
        return nullptr;
    }
    // The cast yields null when the slot's movie is not in this layer or is of another type.
    return dynamic_cast<LetterboxPanel*>(manager->FindMovieInLayer(id, kLayer));
}

void LetterboxPanel::SetLetterbox(bool enter)
{
    // The lock is recursive, so the hook can ask for the count on this thread without blocking.
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    if (enter)
    {
        // Two enters and two leaves take the count through 1, 2, 1, 0, and only the first and last
        // steps switch the mode. The count is already updated when the hook runs.
        if (m_letterboxCount++ == 0)
        {
            ApplyLetterboxMode(true);
        }
        return;
    }
    if (m_letterboxCount == 0)
    {
        return;  // nothing to leave
    }
    if (m_letterboxCount-- == 1)
    {
        ApplyLetterboxMode(false);
    }
}

bool LetterboxPanel::IsLetterboxed() const
{
    return GetLetterboxCount() > 0;
}

int32_t LetterboxPanel::GetLetterboxCount() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_letterboxCount;
}

void LetterboxPanel::ApplyLetterboxMode(bool on)
{
    if (m_modeHook)
    {
        m_modeHook(on);
    }
    if (SFMovieManager* manager = SFMovieManager::Instance())
    {
        for (const int32_t layer : kHiddenLayers)
        {
            manager->SetLayerVisible(layer, !on);
        }
    }
    if (!IsVisible())
    {
        SetVisible(true);
    }
    if (HasMovieView())
    {
        SFCallInvoke(this, on ? "EnterLetterboxMode" : "ExitLetterboxMode", {});
    }
    Plat::Input::ShowCursor(!on);
}

void LetterboxPanel::AdjustViewport(int32_t width, int32_t height, float /*scale*/, int32_t& left,
                                    int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    left = 0;
    top = 0;
    movieWidth = width;
    movieHeight = height;
}
