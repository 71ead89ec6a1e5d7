/*
 * Runs the concede window: Bind wires its clip and two buttons, Show moves the clip between its
 * "in" and "out" labels, and both button handlers end in Answer. Answer closes the window, resumes
 * the game and then reports the choice with the player id that IsActive stored last. The vote and
 * resume hooks sit in static slots shared by all instances.
 */
#include "game/gamemodui/bindings/bindingconcedematch.h"

#include <utility>

#include "engine/util/dictionary.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/uiinterface.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// A local static is constructed on first use, so a hook can be set at any time, even before a
// binding exists.
BindingConcedeMatch::VoteHook& VoteHookSlot()
{
    static BindingConcedeMatch::VoteHook hook;
    return hook;
}

BindingConcedeMatch::ResumeHook& ResumeHookSlot()
{
    static BindingConcedeMatch::ResumeHook hook;
    return hook;
}

void Resume()
{
    // A hook that is set replaces the unpause completely; an empty one tests false and falls
    // through to the in-game interface.
    if (const BindingConcedeMatch::ResumeHook& hook = ResumeHookSlot())
    {
        hook();
        return;
    }
    ModUI* ui = ModUI::Instance();
    if (UIInterface* game = ui != nullptr ? ui->GetCreationContext().gameUI : nullptr)
    {
        game->RequestUnpause(false);
    }
}
}  // namespace

BindingConcedeMatch::BindingConcedeMatch(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

void BindingConcedeMatch::SetVoteHook(VoteHook hook)
{
    VoteHookSlot() = std::move(hook);
}

void BindingConcedeMatch::SetResumeHook(ResumeHook hook)
{
    ResumeHookSlot() = std::move(hook);
}

bool BindingConcedeMatch::IsActive(const BindingUpdateContext& context)
{
    const ModSetup* setup = ModSetup::Instance();
    const ModPlayer* player = context.GetLocalPlayer();
    // Kept here because the button handlers get no context. It is 0 when there is no local player.
    m_localPlayer = player != nullptr ? player->GetID() : 0;
    // The game type is tested as a bit mask: 0x14 is 0x10 and 0x04 together, so a type of 0x04
    // passes and one of 0x08 does not.
    return player != nullptr && setup != nullptr &&
           (static_cast<uint32_t>(setup->GetRecord().gameType) & kSkirmishGameTypes) != 0;
}

bool BindingConcedeMatch::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    FindWidget(keys.GetKey("/concede"), m_clip);
    FindButton(keys.GetKey("/concede/concede_mc/continue_btn"), m_continue);
    FindButton(keys.GetKey("/concede/concede_mc/surrender_btn"), m_surrender);
    // False parks the clip at the label, where Show passes true to play the slide.
    if (m_clip != nullptr)
    {
        m_clip->SetVisible(true);
        m_clip->SetFrameLabel("in", false);
    }
    // Pairing each button with its handler gives both the same wiring, and a button that was not
    // found is skipped.
    const struct
    {
        SFButton* button;
        void (BindingConcedeMatch::*release)(SFWidget*, const char*);
    } buttons[] = {{m_continue, &BindingConcedeMatch::OnContinue},
                   {m_surrender, &BindingConcedeMatch::OnSurrender}};
    for (const auto& b : buttons)
    {
        if (b.button != nullptr)
        {
            b.button->SetHoverDelegate(SFWidget::Hover_RollOver,
                                       SFWidget::HoverDelegate(&PlayRollOverSound));
            b.button->SetPressDelegate(SFWidget::Press_Release,
                                       fastdelegate::MakeDelegate(this, b.release));
        }
    }
    return true;
}

void BindingConcedeMatch::Unbind()
{
    ReleaseWidget(m_clip);
    ReleaseWidget(m_continue);
    ReleaseWidget(m_surrender);
    Binding::Unbind();
}

void BindingConcedeMatch::Show(bool show)
{
    // A call that asks for the current state is dropped, so a slide starts only on a change.
    if (m_clip == nullptr || show == m_shown)
    {
        return;
    }
    m_shown = show;
    m_clip->SetFrameLabel(show ? "in" : "out", true);
}

bool BindingConcedeMatch::ShowConcedePanel()
{
    if (m_clip == nullptr)
    {
        return false;
    }
    // The result is true even when the window was already in and Show did nothing.
    Show(true);
    return true;
}

void BindingConcedeMatch::OnContinue(SFWidget* widget, const char* argument)
{
    Answer(widget, argument, false);
}

void BindingConcedeMatch::OnSurrender(SFWidget* widget, const char* argument)
{
    Answer(widget, argument, true);
}

void BindingConcedeMatch::Answer(const SFWidget* widget, const char* argument, bool surrender)
{
    if (m_clip == nullptr || !IsMovieEvent(widget, argument))
    {
        return;
    }
    PlayHUDSound(HUDSounds::kButtonClick);
    // Goes to the clip directly, not through Show, so the slide out does not depend on m_shown.
    m_clip->SetFrameLabel("out", true);
    m_shown = false;
    // The resume comes before the vote, so the vote hook runs when the window is already marked as
    // closed.
    Resume();
    if (const VoteHook& vote = VoteHookSlot())
    {
        vote(m_localPlayer, surrender);
    }
}
