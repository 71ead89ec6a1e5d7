/*
 * Lists the cinematics and plays the chosen one on the shared full-screen display. Initialize
 * fills the entries that a click's position indexes. A successful start lowers the volume, stops
 * the front-end music and hides a movie layer; the display's finished callback reverses all three.
 * The playing flag records that the display holds a callback into this object.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/cinematicspanel.h"

#include <utility>

#include "engine/debug/trace.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/eventindex.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/menuformcalls.h"
#include "game/gamemodui/panels/fullscreendisplaypanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"

namespace
{
FullScreenDisplayPanel* FindFullScreenDisplay()
{
    // Null when the slot is empty or holds another kind of movie; callers must check.
    return dynamic_cast<FullScreenDisplayPanel*>(FindPanelMovie(PanelMovieIDs::kFullScreenDisplay));
}

void SetCinematicVolume(float level, float fade)
{
    if (murmel::Singleton<murmel::VolumeManager>::valid())
    {
        murmel::Singleton<murmel::VolumeManager>::instance().set(
            CinematicsPanel::kVolumeOwner, CinematicsPanel::kVolumeGroup, level, fade, false);
    }
}
}  // namespace

CinematicsPanel::CinematicsPanel(SFMovie* movie) : BaseForm(movie) {}

CinematicsPanel::~CinematicsPanel()
{
    // The callback is bound to this object, so it must be withdrawn if the panel goes away during
    // playback.
    if (m_playing)
    {
        if (FullScreenDisplayPanel* display = FindFullScreenDisplay())
        {
            display->SetFinishedCallback({});
        }
    }
}

void CinematicsPanel::Initialize(const ChildRequest& /*request*/)
{
    RegisterHandler("OnClickPlayCinematic",
                    EventDelegate(this, &CinematicsPanel::OnClickPlayCinematic));
    RegisterHandler("OnClickCancel", EventDelegate(this, &CinematicsPanel::OnClickCancel));
    m_entries.clear();
    FEHelpers::CinematicsList list;
    FEHelpers::LoadCinematicsList(list);
    // Stops at the shorter list: with 3 descriptions and 4 titles there are 3 entries, and
    // OnClickPlayCinematic ignores position 3.
    for (size_t i = 0; i < list.descriptions.size() && i < list.titles.size(); ++i)
    {
        m_entries.push_back({list.descriptions[i], list.titles[i]});
    }
    FEHelpers::CreateCinematicsList(GetMovie(), list.titles);
}

void CinematicsPanel::OnClickPlayCinematic(const char* args)
{
    int32_t position = 0;
    // The sign is tested before the cast, since -1 as size_t would become a huge number.
    if (!FEHelper::ReadEventIndex(args, position) || position < 0 ||
        static_cast<size_t>(position) >= m_entries.size())
    {
        return;
    }
    FullScreenDisplayPanel* display = FindFullScreenDisplay();
    if (display == nullptr)
    {
        return;
    }
    display->SetFinishedCallback({this, &CinematicsPanel::OnCinematicFinished});
    m_playing = true;
    const Entry& entry = m_entries[static_cast<size_t>(position)];
    // Loading comes before volume, music and layer are touched, so the failure path has only the
    // callback and the flag to undo.
    if (!display->LoadMovie(entry.description.c_str()))
    {
        dbTracef("CinematicsPanel::OnClickPlayCinematic - '%s' does not load",
                 entry.description.c_str());
        // Nothing plays: nothing will call back either.
        display->SetFinishedCallback({});
        m_playing = false;
        return;
    }
    SetCinematicVolume(0.0f, 0.5f);
    StopFrontEndMusic(2.0f, 0.0f);
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        movies->SetLayerVisible(kHiddenLayer, false);
    }
    display->SetSkippable(true);
    display->SetModal(true);  // hides the cursor while it plays
    display->Play(false);
    display->SetVisible(true);
}

void CinematicsPanel::OnClickCancel(const char* /*args*/)
{
    CloseChildWithClick(*this);
}

void CinematicsPanel::OnCinematicFinished(int32_t /*reason*/)
{
    // Cleared first, so the destructor leaves the display's callback alone from here on.
    m_playing = false;
    FEHelpers::HideFullScreenDisplayMovie();
    // Restores level 1 with a fade of 1, against the 0.5 used at the start; the finish reason
    // makes no difference.
    SetCinematicVolume(1.0f, 1.0f);
    PlayFrontEndMusic();
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        movies->SetLayerVisible(kHiddenLayer, true);
    }
}
