/*
 * Starts the victory clip when bound and passes the end of its timeline on to the survival
 * debriefing. Bind registers the callback and rewinds the clip, the movie later calls
 * OnVictoryTimelineComplete, and Unbind takes the callback back. The panel is looked up through
 * FindPanel at each use instead of being stored, so each user has to handle null.
 */
#include "game/gamemodui/bindings/bindingbastionvictory.h"

#include "engine/util/dictionary.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/timelinepanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"

BindingBastionVictory::BindingBastionVictory(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

bool BindingBastionVictory::IsActive(const BindingUpdateContext& context)
{
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr ||
        (static_cast<uint32_t>(setup->GetRecord().gameType) & kSurvivalGameTypes) == 0)
    {
        return false;
    }
    const BastionManager* bastion = BastionManager::Instance();
    const ModPlayer* player = context.GetLocalPlayer();
    return bastion != nullptr && bastion->IsActive() && player != nullptr && player->HasPlayerWon();
}

bool BindingBastionVictory::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    FindWidget(keys.GetKey("/victory_mc"), m_victory);
    TimelinePanel* panel = FindPanel();
    if (panel != nullptr)
    {
        // The delegate holds this binding, so Unbind must remove it under the same key. It is
        // registered before the clip starts, so the end event cannot come first.
        panel->AddCallback(
            keys.GetKey(kTimelineEvent),
            SFMovie::CommandDelegate(this, &BindingBastionVictory::OnVictoryTimelineComplete));
        if (!panel->IsVisible())
        {
            panel->SetVisible(true);
        }
    }
    if (m_victory != nullptr)
    {
        m_victory->SetFrameLabel("begin", true);
    }
    return true;
}

void BindingBastionVictory::Unbind()
{
    if (TimelinePanel* panel = FindPanel())
    {
        panel->RemoveCallback(Dictionary::Instance().GetKey(kTimelineEvent));
    }
    ReleaseWidget(m_victory);
    Binding::Unbind();
}

void BindingBastionVictory::OnVictoryTimelineComplete(const char* /*argument*/)
{
    if (BindingHost* host = GetHost())
    {
        // The cast gives null both for an empty field and for a binding that is no listener; the
        // panel is still stopped below in either case.
        if (auto* debrief = dynamic_cast<VictoryTimelineListener*>(
                host->GetFieldBinding(BindingHostField::BastionDebrief)))
        {
            debrief->OnVictoryTimelineEnded();
        }
    }
    if (TimelinePanel* panel = FindPanel())
    {
        panel->SetPlaying(false);
    }
}

TimelinePanel* BindingBastionVictory::FindPanel()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    // An id of zero or less counts as no movie, and a movie of another class ends as null in the
    // cast.
    SFMovie* movie = manager != nullptr && id > 0 ? manager->FindMovieInLayer(id, kLayer) : nullptr;
    return dynamic_cast<TimelinePanel*>(movie);
}
