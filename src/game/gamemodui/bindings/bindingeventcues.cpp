/*
 * Shows event cues in the slots of a HUD movie, with sounds, camera jumps and a tutorial pop-up.
 * AddCue and AddPositionalCue filter requests and queue them in m_pending; Update takes one at a
 * time and puts it at the front of m_shown; the movie then calls OnInsertNewEvent, which fills the
 * slots and lets the next cue through. Cues leave m_shown by age, by a removal mark or when the
 * list is full. One recursive mutex guards the lists, because cues can be added off the main
 * thread, where no sound may be played.
 */
#include "game/gamemodui/bindings/bindingeventcues.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/corvane/simconversions.h"
#include "engine/murmel/murmel.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/panels/eventcuepanel.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// These three are compared with the request's cue id. They are the cues that still pass without a
// local player.
constexpr int32_t kPlayerDropped = 4;
constexpr int32_t kPlayerConceded = 8;
constexpr int32_t kAITakeover = 12;
// A mask of 96, tested against the game type with a bitwise and, so either bit is enough.
constexpr uint32_t kSurvivalGameTypes = 32 | 64;
constexpr uint32_t kTutorialColour = 0xFFFFFFFFu;
constexpr size_t kMaxPicturePath = 254;

// Cuts a name that does not fit and still ends it with a zero. Passing the name as an argument
// keeps a percent sign in it from being read as a format.
void CopyName(char* out, size_t size, const std::string& name)
{
    std::snprintf(out, size, "%s", name.c_str());
}

// Accepts null, because Bind does not insist on finding a clip. PlayLabel does the same.
void Show(SFWidget* widget, bool shown)
{
    if (widget != nullptr)
    {
        widget->SetVisible(shown);
    }
}

void PlayLabel(SFWidget* widget, const char* label)
{
    if (widget != nullptr)
    {
        SFCallSetFrameLabel(widget->GetClipPath(), widget, label, true);
    }
}

Dictionary::Key Key(const char* path)
{
    return Dictionary::Instance().GetKey(path);
}

// Ties the cues to the running game: clock, rules, tuning, camera and audio. BindingEventCues
// reaches these through the interface and can therefore be constructed with another environment.
class GameEventCuesEnvironment : public EventCuesEnvironment
{
public:
    uint32_t GetTimeMilliseconds() const override { return Plat::Time::GetTimeMilliseconds(); }
    void SetMatchDescription(const GameInfo* description) override
    {
        m_description.store(description);
    }
    bool IsHUDNoticeSwitchSet() const override
    {
        const GameInfo* description = m_description.load();
        // Without a description the switch counts as not set, so cues are let through.
        return description != nullptr && description->GetHUDNoticeSwitch();
    }
    uint32_t GetGameType() const override { return ModMatchRules::Instance().GetGameType(); }
    // The simulation runs at a fixed rate; the UI clock read in ticks serves the recent-target
    // throttle from either thread without touching the running world.
    int32_t GetTickCount() const override
    {
        return static_cast<int32_t>(
            SecondsToTicks()(static_cast<float>(Plat::Time::GetTimeMilliseconds()) / 1000.0f));
    }
    int32_t GetUnderAttackDelayTicks() const override
    {
        const ModTuning::UIInfo* tuning = GetUITuningBag();
        // Without the tuning bag, repeated cues for one target are held back for 100 ticks.
        return tuning != nullptr ? tuning->underAttackEventDelay : 100;
    }
    // The selection's on-screen query: the visuals in the camera's whole view.
    bool IsTargetOnScreen(uint32_t targetId) const override
    {
        ModUI* ui = ModUI::Instance();
        NewSelectionCL* selection = ui != nullptr ? ui->GetSelection() : nullptr;
        if (selection == nullptr)
        {
            return false;
        }
        for (const Visual* visual : selection->GetOnScreenVisuals())
        {
            const UIEntity* entity = GetUIEntityOfVisual(visual);
            if (entity == nullptr)
            {
                continue;
            }
            const UISquad* squad = entity->GetSquad();
            // A squad member is matched by its squad's id alone, and an entity without a squad by
            // its own. A target id therefore names the squad wherever there is one.
            if (squad != nullptr ? squad->GetID() == targetId : entity->GetID() == targetId)
            {
                return true;
            }
        }
        return false;
    }
    void MoveCamera(const Math::Vector3f& position) override
    {
        if (ModUI* ui = ModUI::Instance())
        {
            ui->CentreCamera(position);
        }
    }
    void PlaySound(const char* name) override { PlayHUDSound(name); }
    bool IsSubtitleSpeaking() const override { return false; }
    bool IsSubtitleOverride() const override { return false; }
    // Before the audio library is initialised this returns false and leaves the handle alone, so
    // OpenTutorial does not start waiting for a speech.
    bool PlaySpeech(const char* name, murmel::PooledHandle& handle) override
    {
        return murmel::initialized() && murmel::playStreamed(name, handle, -1);
    }

private:
    // Not owned, so the description must outlive its use here. It is atomic because PassesFilters
    // reads it on whichever thread adds a cue.
    std::atomic<const GameInfo*> m_description{nullptr};
};
}  // namespace

std::unique_ptr<EventCuesEnvironment> MakeDefaultEventCuesEnvironment()
{
    return std::make_unique<GameEventCuesEnvironment>();
}

BindingEventCues::BindingEventCues(BindingHost* host)
    : BindingEventCues(host, MakeDefaultEventCuesEnvironment())
{
}

BindingEventCues::BindingEventCues(BindingHost* host,
                                   std::unique_ptr<EventCuesEnvironment> environment)
    : Binding(host), m_env(std::move(environment))
{
    SetPanelSlot(kPanelSlot);
}

// Frees a speech that is still held, since no later Update will do it.
BindingEventCues::~BindingEventCues()
{
    if (m_speech)
    {
        murmel::free(m_speech, 1);
    }
}

// Decides whether a cue may be queued. The description's switch blocks everything; without a local
// player only three non-positional ids remain; in the survival game types non-positional cues
// shrink to one id, while positional ones pass. It reads m_noViewer, which Update writes, so
// callers hold m_mutex.
bool BindingEventCues::PassesFilters(int32_t cueType, bool positional) const
{
    if (m_env->IsHUDNoticeSwitchSet())
    {
        return false;
    }
    if (m_noViewer)
    {
        return !positional &&
               (cueType == kPlayerDropped || cueType == kPlayerConceded || cueType == kAITakeover);
    }
    // With game type 64 the mask gives 64, so a conceded player (8) is filtered out and a dropped
    // one (4) passes.
    if (!positional && (m_env->GetGameType() & kSurvivalGameTypes) != 0)
    {
        return cueType == kPlayerDropped;
    }
    return true;
}

// Builds a self-contained entry, with the names copied into its own buffers. Callers hold m_mutex,
// which also guards the count of sounds due.
CueEntry BindingEventCues::MakeEntry(const EventCueRequest& request)
{
    CueEntry entry;
    entry.text = request.info.alertText;
    entry.description = request.info.helpTextDescription;
    entry.colour = request.info.textColour.Packed();
    CopyName(entry.iconName, sizeof(entry.iconName), request.info.icon);
    if (request.tutorial)
    {
        entry.tutorial = true;
        entry.unread = true;
        // Replaces the colour taken from the request, so tutorial cues look alike whatever their
        // info says.
        entry.colour = kTutorialColour;
        for (int i = 0; i < 3; ++i)
        {
            CopyName(entry.pictureNames[i], sizeof(entry.pictureNames[i]), request.pictures[i]);
        }
        CopyName(entry.speechName, sizeof(entry.speechName), request.speech);
        // The audio library runs on the main thread only: the next Update plays the sound.
        ++m_tutorialSoundsDue;
    }
    return entry;
}

void BindingEventCues::AddCue(const EventCueRequest& request)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!PassesFilters(request.info.id, false))
    {
        return;
    }
    CueEntry entry = MakeEntry(request);
    // An important cue clears the others when ShowFront displays it. A conceded player passes the
    // same filters but is not important.
    entry.important = request.info.id == kPlayerDropped || request.info.id == kAITakeover;
    m_pending.push_back(std::move(entry));
}

// Queues a cue that can move the camera. A cue tied to its target is dropped when that target
// already had one recently.
void BindingEventCues::AddPositionalCue(const EventCueRequest& request,
                                        const Math::Vector3f& position, uint32_t targetId,
                                        bool tieToTarget)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!PassesFilters(request.info.id, true))
    {
        return;
    }
    CueEntry entry = MakeEntry(request);
    entry.hasPosition = true;
    entry.position = position;
    entry.targetId = targetId;
    entry.tieToTarget = tieToTarget;
    if (tieToTarget)
    {
        // The list is sorted by target id. The search finds either the existing entry or the place
        // where a new one keeps the order.
        auto it = std::lower_bound(m_recentTargets.begin(), m_recentTargets.end(), targetId,
                                   [](const auto& pair, uint32_t id) { return pair.first < id; });
        if (it != m_recentTargets.end() && it->first == targetId)
        {
            // The stored tick is not renewed, so the waiting time runs from the first cue and a
            // steady stream of repeats cannot extend it.
            return;
        }
        m_recentTargets.insert(it, {targetId, m_env->GetTickCount()});
    }
    m_pending.push_back(std::move(entry));
    // Makes the next press of the jump key start from the front of the list again.
    m_jumpIndex = 0;
}

void BindingEventCues::Slot(int32_t index, SFWidget*& clip, SFText*& text, SFButton*& icon) const
{
    clip = m_slotClips[index];
    text = m_slotTexts[index];
    icon = m_slotIcons[index];
}

// Finds the clips, sets their first visibility and installs the callbacks. A missing clip is no
// failure: the results are ignored and later code tests the pointers, so this returns true
// whatever the movie contains.
bool BindingEventCues::Bind()
{
    FindWidget(Key("/container_mc/newnew"), m_newnew);
    FindWidget(Key("/container_mc/newnew/slot_anim"), m_slotAnim);
    FindText(Key("/container_mc/newnew/slot_anim/text_shell/text"), m_slotAnimText);
    FindButton(Key("/container_mc/newnew/slot_anim/icon"), m_slotAnimIcon);
    char path[96];
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        // Two digits with a leading zero: index 3 gives "/container_mc/newnew/slot03".
        std::snprintf(path, sizeof(path), "/container_mc/newnew/slot%02i", static_cast<int>(i));
        FindWidget(Key(path), m_slotClips[i]);
        std::snprintf(path, sizeof(path), "/container_mc/newnew/slot%02i/text_shell/text",
                      static_cast<int>(i));
        FindText(Key(path), m_slotTexts[i]);
        std::snprintf(path, sizeof(path), "/container_mc/newnew/slot%02i/icon",
                      static_cast<int>(i));
        FindButton(Key(path), m_slotIcons[i]);
    }
    FindWidget(Key("/container_mc/intel_event"), m_intelEvent);
    FindWidget(Key("/container_mc/tutorial_popup"), m_popup);
    FindWidget(Key("/container_mc/tutorial_popup/mid_low_mc"), m_popupMidLow);
    FindWidget(Key("/container_mc/tutorial_popup/bottom_mc"), m_popupBottom);
    FindButton(Key("/container_mc/tutorial_popup/icon"), m_popupIcon);
    FindButton(Key("/container_mc/tutorial_popup/close_btn"), m_popupClose);
    FindText(Key("/container_mc/tutorial_popup/middle_mc/tip_text/text"), m_tipText);
    FindText(Key("/container_mc/tutorial_popup/middle_mc/basic_text/text"), m_basicText);
    FindImage(Key("/container_mc/tutorial_popup/mid_low_mc/image_left"), m_images[0]);
    FindImage(Key("/container_mc/tutorial_popup/mid_low_mc/image_centre"), m_images[1]);
    FindImage(Key("/container_mc/tutorial_popup/mid_low_mc/image_right"), m_images[2]);

    for (SFWidget* clip : m_slotClips)
    {
        Show(clip, false);
    }
    Show(m_popup, false);
    Show(m_intelEvent, false);
    Show(m_newnew, true);
    auto installIcon = [this](SFButton* icon)
    {
        if (icon != nullptr)
        {
            icon->SetPressDelegate(
                SFWidget::Press_Press,
                SFWidget::PressDelegate(this, &BindingEventCues::OnSlotIconPressed));
            icon->SetPressDelegate(
                SFWidget::Press_ReleaseOutside,
                SFWidget::PressDelegate(this, &BindingEventCues::OnSlotIconReleasedOutside));
        }
    };
    for (SFButton* icon : m_slotIcons)
    {
        installIcon(icon);
    }
    installIcon(m_slotAnimIcon);
    for (SFButton* button : {m_popupIcon, m_popupClose})
    {
        if (button != nullptr)
        {
            button->SetPressDelegate(
                SFWidget::Press_Press,
                SFWidget::PressDelegate(this, &BindingEventCues::OnTutorialClosePressed));
            button->SetPressDelegate(
                SFWidget::Press_ReleaseOutside,
                SFWidget::PressDelegate(this, &BindingEventCues::OnTutorialCloseReleasedOutside));
        }
    }
    // OnInsertNewEvent is the only place that sets m_ready. Without this delegate no further cue
    // would appear after the first one shown.
    if (auto* panel = dynamic_cast<EventCuePanel*>(ResolveMovie()))
    {
        panel->SetInsertNewEventDelegate(
            EventCuePanel::InsertNewEventDelegate(this, &BindingEventCues::OnInsertNewEvent));
    }
    return true;
}

void BindingEventCues::Unbind()
{
    // The delegate is cleared first, so that the movie cannot call into the binding while its
    // clips are being released.
    if (auto* panel = dynamic_cast<EventCuePanel*>(ResolveMovie()))
    {
        panel->SetInsertNewEventDelegate(EventCuePanel::InsertNewEventDelegate());
    }
    ReleaseWidget(m_newnew);
    ReleaseWidget(m_slotAnim);
    ReleaseWidget(m_slotAnimText);
    ReleaseWidget(m_slotAnimIcon);
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        ReleaseWidget(m_slotClips[i]);
        ReleaseWidget(m_slotTexts[i]);
        ReleaseWidget(m_slotIcons[i]);
    }
    ReleaseWidget(m_intelEvent);
    ReleaseWidget(m_popup);
    ReleaseWidget(m_popupMidLow);
    ReleaseWidget(m_popupBottom);
    ReleaseWidget(m_popupIcon);
    ReleaseWidget(m_popupClose);
    ReleaseWidget(m_tipText);
    ReleaseWidget(m_basicText);
    for (SFImage*& image : m_images)
    {
        ReleaseWidget(image);
    }
    // The text field found by the next Bind has not been given the remembered colour, so ShowFront
    // must set it again.
    m_slotAnimColourSet = false;
    Binding::Unbind();
}

void BindingEventCues::Darken(int32_t slot, bool darken)
{
    if (SFMovie* movie = ResolveMovie())
    {
        SFCallInvoke(movie, EventCuePanel::kDarkenTutorialIcon,
                     {GFxValue::MakeNumber(static_cast<double>(slot)), GFxValue::MakeBool(darken)});
    }
}

void BindingEventCues::HidePopup()
{
    Show(m_popup, false);
}

// Erases the entry and moves the iterator to the next one, so the caller must not advance it. The
// slot number may lie outside the clips, in which case only the list changes.
void BindingEventCues::RemoveEntry(std::list<CueEntry>::iterator& it, int32_t slot)
{
    if (it->tutorial)
    {
        HidePopup();
    }
    if (slot >= 0 && slot < kSlotCount && m_slotClips[slot] != nullptr)
    {
        // Goes back to the first frame before hiding, so that the next cue in this slot does not
        // start out faded.
        SFCallSetFrame(m_slotClips[slot]->GetClipPath(), m_slotClips[slot], 1, false);
        Show(m_slotClips[slot], false);
    }
    it = m_shown.erase(it);
}

// Removes cues in two steps: past the first limit the clip fades, past the second the entry goes.
// Tutorial cues ignore the clock here and go only when marked.
void BindingEventCues::AgeShownCues()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const uint32_t now = m_env->GetTimeMilliseconds();
    int32_t slot = 0;
    // The slot number advances for erased entries too, so it keeps matching the positions the cues
    // had when the pass began.
    for (auto it = m_shown.begin(); it != m_shown.end(); ++slot)
    {
        CueEntry& entry = *it;
        bool remove = false;
        if (entry.tutorial)
        {
            remove = entry.remove;
        }
        else
        {
            // Unsigned subtraction survives the wrap of the millisecond counter: a start of
            // 4294967290 and a now of 10 give an age of 16.
            const uint32_t age = now - entry.timerStart;
            if (entry.ageState == CueEntry::kShown && age >= kFadeMilliseconds)
            {
                if (slot < kSlotCount)
                {
                    PlayLabel(m_slotClips[slot], "fade_out");
                }
                entry.ageState = CueEntry::kFading;
            }
            // A cue that passes both limits in one long frame starts its fade and is removed in
            // the same pass.
            remove =
                (entry.ageState == CueEntry::kFading && age >= kGoneMilliseconds) || entry.remove;
        }
        if (remove)
        {
            RemoveEntry(it, slot);
        }
        else
        {
            ++it;
        }
    }
}

// Puts a cue at the front of the list and starts the slide animation, which uses its own text and
// icon. The numbered slots are refilled later by OnInsertNewEvent. Called with m_mutex held.
void BindingEventCues::ShowFront(CueEntry entry)
{
    // Read before the entry is moved into the list, because it is needed again at the end.
    const bool important = entry.important;
    entry.timerStart = m_env->GetTimeMilliseconds();
    if (important)
    {
        // Set before the new entry joins, so that it survives.
        for (CueEntry& shown : m_shown)
        {
            if (!shown.important)
            {
                // Only marked here: the next AgeShownCues erases the entry through RemoveEntry,
                // which also resets its clip and hides the pop-up.
                shown.remove = true;
            }
        }
    }
    m_shown.push_front(std::move(entry));
    // One cue joins at a time, so dropping the oldest once is enough.
    if (m_shown.size() > static_cast<size_t>(kSlotCount))
    {
        m_shown.pop_back();
    }
    const CueEntry& front = m_shown.front();
    if (m_slotAnimText != nullptr)
    {
        m_slotAnimText->SetText(front.text.c_str());
        if (!m_slotAnimColourSet || m_slotAnimColour != front.colour)
        {
            m_slotAnimText->SetTextColor(front.colour);
            m_slotAnimColour = front.colour;
            m_slotAnimColourSet = true;
        }
    }
    if (m_slotAnimIcon != nullptr)
    {
        m_slotAnimIcon->SetStateImage(0, front.iconName);
    }
    PlayLabel(m_newnew, "slide_down");
    // Keeps Update from taking another cue until the movie has called OnInsertNewEvent.
    m_ready = false;
    if (important)
    {
        m_env->PlaySound(kImportantSound);
        m_holdStart = m_env->GetTimeMilliseconds();
        m_hold = true;
    }
}

// Picks up what other threads left, ages the shown cues, follows the tutorial speech and then
// takes at most one pending cue. Since aging comes first, marks set by ShowFront take effect in
// the following Update.
void BindingEventCues::Update(const BindingUpdateContext& context)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_noViewer = context.GetLocalPlayer() == nullptr;
    }
    int32_t tutorialSounds = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // The count is taken and cleared under the lock, and the sounds play after its release, so
        // threads adding cues do not wait for the audio.
        tutorialSounds = std::exchange(m_tutorialSoundsDue, 0);
    }
    for (int32_t i = 0; i < tutorialSounds; ++i)
    {
        m_env->PlaySound(kTutorialSound);
    }
    AgeShownCues();

    const uint32_t now = m_env->GetTimeMilliseconds();
    if (m_speech && m_env->IsSubtitleSpeaking() && !m_env->IsSubtitleOverride())
    {
        murmel::free(m_speech, 1);
        m_speech.reset();
    }
    // Entered once the speech has ended or was freed. The first pass only notes the time; a later
    // one hides the pop-up when kSpeechHideMilliseconds have gone by since then.
    if (m_speechPending && !(m_speech && m_speech->active()))
    {
        // The first frame after the speech ended starts the count to the pop-up's hiding.
        if (m_speechWasActive)
        {
            m_speechWasActive = false;
            m_speechTimerStart = now;
        }
        else if (now - m_speechTimerStart >= kSpeechHideMilliseconds)
        {
            HidePopup();
            m_speechPending = false;
            m_speech.reset();
        }
    }

    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Cues wait in the queue until the movie is ready, but a cue taken out below is gone whether
    // or not it is shown.
    if (m_ready && !m_pending.empty())
    {
        Darken(0, false);
        CueEntry entry = std::move(m_pending.front());
        m_pending.pop_front();
        bool show = true;
        if (m_hold)
        {
            // During the hold after an important cue, an ordinary one is discarded, not delayed.
            // Another important cue is shown and starts the hold anew.
            if (now - m_holdStart >= kHoldMilliseconds)
            {
                m_hold = false;
            }
            else if (!entry.important)
            {
                show = false;
            }
        }
        // Tested when the cue's turn comes, not when it was queued, so a target that has come into
        // view meanwhile needs no cue.
        if (show && entry.tieToTarget && m_env->IsTargetOnScreen(entry.targetId))
        {
            show = false;
        }
        if (show)
        {
            ShowFront(std::move(entry));
        }
    }
    const int32_t tick = m_env->GetTickCount();
    const int32_t delay = m_env->GetUnderAttackDelayTicks();
    // With a delay of 100, a target noted at tick 500 is still held at tick 600 and forgotten at
    // 601. Removing entries keeps the rest in sorted order.
    std::erase_if(m_recentTargets, [&](const auto& pair) { return tick - pair.second > delay; });
}

// Writes the whole list into the slots again, because a new front entry moves the older ones along
// by one. It also records each entry's slot, which Press needs to find the cue behind an icon.
void BindingEventCues::OnInsertNewEvent(const char* /*args*/)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_ready = true;
    int32_t i = 0;
    for (CueEntry& entry : m_shown)
    {
        if (i >= kSlotCount)
        {
            break;
        }
        Show(m_slotClips[i], true);
        if (m_slotTexts[i] != nullptr)
        {
            m_slotTexts[i]->SetText(entry.text.c_str());
            m_slotTexts[i]->SetTextColor(entry.colour);
        }
        if (m_slotIcons[i] != nullptr)
        {
            m_slotIcons[i]->SetStateImage(0, entry.iconName);
        }
        entry.slotIndex = i;
        // Slot 0 is left out because Update has already undimmed it for the newcomer. A tutorial
        // that was read in slot 1 and moved to slot 2 is dimmed there.
        if (entry.tutorial && i > 0)
        {
            Darken(i, !entry.unread);
        }
        ++i;
    }
    // Slots beyond the last cue are hidden; with an empty list that is all of them.
    for (; i < kSlotCount; ++i)
    {
        Show(m_slotClips[i], false);
    }
}

// A cue with a target goes through the host's queue, because Execute gets the context needed to
// find where the target is now. Without a target the position stored in the cue is used at once.
void BindingEventCues::Jump(const CueEntry& entry)
{
    if (!entry.hasPosition)
    {
        return;
    }
    if (entry.targetId != 0)
    {
        m_rememberedTarget = entry.targetId;
        GetHost()->QueueExecute(this);
    }
    else
    {
        m_env->MoveCamera(entry.position);
    }
}

// Marks the cue as read, fills the pop-up, starts its speech and shows the pop-up last, when its
// contents are complete.
void BindingEventCues::OpenTutorial(CueEntry& entry, int32_t slot)
{
    Darken(slot, true);
    entry.unread = false;
    if (m_popupIcon != nullptr)
    {
        m_popupIcon->SetStateImage(0, entry.iconName);
    }
    if (m_tipText != nullptr)
    {
        m_tipText->SetText(entry.text.c_str());
    }
    if (m_basicText != nullptr)
    {
        m_basicText->SetText(entry.description.c_str());
    }
    bool anyPicture = false;
    for (int i = 0; i < 3; ++i)
    {
        // An empty name means no picture. With names only in places 0 and 2, the left and right
        // images show, the centre one is hidden and the picture strip stays visible.
        const bool named = entry.pictureNames[i][0] != '\0';
        anyPicture = anyPicture || named;
        if (m_images[i] == nullptr)
        {
            continue;
        }
        m_images[i]->SetVisible(named);
        if (named)
        {
            std::string path = std::string(kPicturePrefix) + entry.pictureNames[i];
            if (path.size() > kMaxPicturePath)
            {
                path.resize(kMaxPicturePath);
            }
            m_images[i]->SetImage(path.c_str());
        }
    }
    Show(m_popupMidLow, anyPicture);
    // Comes after the texts and the picture strip have changed, so that the movie sizes the pop-up
    // for the new contents.
    if (SFMovie* movie = ResolveMovie())
    {
        SFCallInvoke(movie, EventCuePanel::kResizeTutorialPopup, {});
    }
    // A subtitle that is speaking takes precedence over the tutorial's speech unless the override
    // is on.
    if (entry.speechName[0] != '\0' &&
        (!m_env->IsSubtitleSpeaking() || m_env->IsSubtitleOverride()))
    {
        // An earlier speech is freed first, because its handle is about to be reused.
        if (m_speech)
        {
            murmel::free(m_speech, 1);
            m_speech.reset();
        }
        if (m_env->PlaySpeech(entry.speechName, m_speech))
        {
            m_speechPending = true;
            // Set at the start, so that the first Update that finds the speech inactive begins the
            // countdown.
            m_speechWasActive = true;
        }
    }
    Show(m_popup, true);
}

// Handles both icon delegates; a release outside the icon has no effect. The icon is matched to a
// slot by pointer, and the slot to a cue by the index that OnInsertNewEvent recorded.
void BindingEventCues::Press(SFWidget* icon, bool releasedOutside)
{
    if (releasedOutside || icon == nullptr)
    {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    int32_t slot = -1;
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        if (m_slotIcons[i] == icon)
        {
            slot = i;
        }
    }
    if (slot < 0)
    {
        return;
    }
    for (CueEntry& entry : m_shown)
    {
        if (entry.slotIndex != slot)
        {
            continue;
        }
        if (entry.hasPosition)
        {
            Jump(entry);
        }
        // Not an alternative to the jump: a tutorial cue with a position does both.
        if (entry.tutorial)
        {
            OpenTutorial(entry, slot);
        }
        return;
    }
}

void BindingEventCues::OnSlotIconPressed(SFWidget* icon, const char* /*args*/)
{
    Press(icon, false);
}

void BindingEventCues::OnSlotIconReleasedOutside(SFWidget* icon, const char* /*args*/)
{
    Press(icon, true);
}

void BindingEventCues::OnTutorialClosePressed(SFWidget* /*button*/, const char* /*args*/)
{
    HidePopup();
    StopTutorialSpeech();
}

void BindingEventCues::OnTutorialCloseReleasedOutside(SFWidget* /*button*/, const char* /*args*/) {}

// Clears both flags as well as the speech. Otherwise Update would go on counting and could hide a
// pop-up opened afterwards.
void BindingEventCues::StopTutorialSpeech()
{
    if (m_speech)
    {
        murmel::free(m_speech, 1);
        m_speech.reset();
    }
    m_speechPending = false;
    m_speechWasActive = false;
}

// Searches from the index to the end and then from the start. With four cues of which only number
// 1 has a position, index 2 tries 2, 3, 0 and 1. The result 0 can also mean that no cue has a
// position, so callers must check the entry, as Jump does.
int32_t BindingEventCues::FindNextPositionalCue(int32_t index) const
{
    // OnInput calls this with the mutex already held, which is why the mutex has to be recursive.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int32_t n = static_cast<int32_t>(m_shown.size());
    if (n == 0)
    {
        return 0;
    }
    if (index >= n || index < 0)
    {
        index = 0;
    }
    std::vector<const CueEntry*> entries;
    for (const CueEntry& entry : m_shown)
    {
        entries.push_back(&entry);
    }
    for (int32_t step = 0; step < n; ++step)
    {
        const int32_t i = (index + step) % n;
        if (entries[static_cast<size_t>(i)]->hasPosition)
        {
            return i;
        }
    }
    return 0;
}

// Steps through the positional cues, one per key press. The jump key is reported as handled even
// when no cue is shown.
bool BindingEventCues::OnInput(const Plat::InputEvent* event)
{
    if (event == nullptr || event->type != Plat::InputEvent_KeyPress ||
        static_cast<int32_t>(event->key) != kJumpKey)
    {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_shown.empty())
    {
        const int32_t i = FindNextPositionalCue(m_jumpIndex);
        auto it = m_shown.begin();
        std::advance(it, i);
        Jump(*it);
        // With positions on cues 0 and 2 of three, the first press goes to 0 and stores 2; the
        // second goes to 2, and index 3 wraps back to 0.
        m_jumpIndex = FindNextPositionalCue(i + 1);
    }
    return true;
}

// Second half of Jump, run through the host's queue. The id is looked up as a squad first and as
// an entity if there is no squad with members. If neither is found, the camera stays where it is.
void BindingEventCues::Execute(const BindingUpdateContext& context)
{
    const UIWorld* world = context.GetUIWorld();
    if (world == nullptr)
    {
        return;
    }
    if (const UISquad* squad = world->FindUISquad(m_rememberedTarget))
    {
        if (!squad->GetMembers().empty())
        {
            m_env->MoveCamera(squad->GetPosition());
            return;
        }
    }
    if (const UIEntity* entity = world->FindUIEntity(m_rememberedTarget))
    {
        m_env->MoveCamera(entity->GetPosition());
    }
}

void BindingEventCues::SetMatchDescription(const GameInfo* description)
{
    m_env->SetMatchDescription(description);
}

// Returns copies made under the lock, so the caller can read them without holding it.
std::vector<CueEntry> BindingEventCues::GetShownCues() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return {m_shown.begin(), m_shown.end()};
}

size_t BindingEventCues::GetPendingCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_pending.size();
}
