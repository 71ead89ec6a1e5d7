/*
 * Turns script calls into work on the HUD. Most functions here copy what they need into a lambda
 * and give it to Queue, which wraps it in a HudTask on the presentation channel. Bindings and
 * panels are looked up when the task runs, not when the script calls, so work whose target is
 * absent at that moment is dropped rather than kept for later. The letterbox query, the
 * achievements' letterbox flag and the save counter bypass the queue and act within the call.
 * Registration clears the save counter before it binds the functions to the script state.
 */
#include "game/gamemodui/luauihud.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/localizer/locstring.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/gamemodui/bindings/bindingbosshealth.h"
#include "game/gamemodui/bindings/bindinggrakkameter.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingpressdemosplashscreen.h"
#include "game/gamemodui/bindings/bindingresourcespromptdialog.h"
#include "game/gamemodui/bindings/bindingscriptedpromptdialog.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/movecoverpreview.h"
#include "game/gamemodui/newuiselection.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/panels/selectionrings.h"
#include "game/gamemodui/worldviewsm.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "shared/velloc/binding/locstringparmtraits.h"
#include "shared/velloc/binding/luaargs.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Outstanding requests to forbid saving; 0 means scripts allow it. EnableSave never takes it below
// 0, and it is atomic because readers may be on any thread.
std::atomic<int32_t> g_saveDisables{0};
constexpr int32_t kSelectionPanelLayer = 1;

// Null when there is no movie manager, when the slot has no positive movie id, or when the manager
// finds no such movie in the layer. Callers must test the result each time and not keep it.
SFMovie* FindPanel(int32_t slot, int32_t layer)
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(slot);
    return movies != nullptr && id > 0 ? movies->FindMovieInLayer(id, layer) : nullptr;
}

ScriptLetterbox* FindLetterbox()
{
    // The cast covers two cases at once: a null panel stays null, and a panel in that slot which
    // doesn't implement ScriptLetterbox becomes null too.
    return dynamic_cast<ScriptLetterbox*>(
        FindPanel(ScriptLetterbox::kPanelSlot, ScriptLetterbox::kLayer));
}

// A piece of presentation work at the end of the frame; the function holds only copies.
class HudTask : public TaskInterface::Task
{
public:
    explicit HudTask(std::function<void()> work) : m_work(std::move(work)) {}
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override { m_work(); }

private:
    std::function<void()> m_work;
};

// The work runs after the calling script function has returned, so it must capture by value. A
// captured reference to a parameter or local would dangle by then.
void Queue(std::function<void()> work)
{
    LuaUI::AddTask(std::make_unique<HudTask>(std::move(work)));
}

// The binding's work when the HUD has the boss-health binding.
void WithBossHealth(std::function<void(BindingBossHealth&)> work)
{
    // The binding is looked up inside the task, so a HUD built or torn down between the script's
    // call and the task is seen as it stands when the work runs.
    Queue(
        [work = std::move(work)]
        {
            if (auto* boss = FindHUDBinding<BindingBossHealth>(BindingHostField::BossHealth))
            {
                work(*boss);
            }
        });
}

// ---------------------------------------------------------------------------------------------
// Panels

void EnableGlobalAbilityCoopOffset(bool enabled)
{
    Queue(
        [enabled]
        {
            // Null for an absent panel as well as for one of another class; the offset request is
            // then lost, not remembered for a panel that appears later.
            auto* panel = dynamic_cast<SelectionPanel*>(
                FindPanel(SelectionPanel::kPanelSlot, kSelectionPanelLayer));
            if (panel != nullptr)
            {
                panel->ShiftGlobalAbilities(enabled);
            }
        });
}

void SetGrakkaAndGlobalAbilitiesVisible(bool visible)
{
    Queue(
        [visible]
        {
            // The meter comes first because it passes the setting on to the buttons. They are
            // addressed directly only when there is no meter, so they are not told twice.
            if (auto* meter = FindHUDBinding<BindingGrakkaMeter>(BindingHostField::GrakkaMeter))
            {
                // Tells the ability-button manager as well.
                meter->SetGrakkaAndGlobalAbilitiesVisible(visible);
            }
            else if (auto* buttons = FindHUDBinding<BindingAbilityButtonManager>(
                         BindingHostField::AbilityButtonManager))
            {
                buttons->SetGlobalAbilitiesVisible(visible);
            }
        });
}

// ---------------------------------------------------------------------------------------------
// Letterbox and selection alpha

void RunLetterbox(bool on)
{
    // A missing letterbox panel skips only the animation: the selection, the cover preview and the
    // input modes below are still switched.
    if (ScriptLetterbox* letterbox = FindLetterbox())
    {
        letterbox->PlayLetterbox(on);
    }
    ModUI* ui = ModUI::Instance();
    if (ui == nullptr)
    {
        return;
    }
    if (NewUISelection* selection = ui->GetUISelection())
    {
        // Inverted on purpose: letterbox on means selection off, and the closing call with false
        // turns it back on.
        selection->SetEnabled(!on);
    }
    if (MoveCoverPreview* preview = ui->GetMoveCoverPreview())
    {
        // Off while the letterbox shows.
        on ? preview->Hide() : preview->Show();
    }
    if (!on)
    {
        // Closing has nothing more to do. The steps below end modes that were running when the
        // letterbox opened, and those are not resumed afterwards.
        return;
    }
    // A modal command and the world view's camera move and default order end.
    if (BindingHost* host = ui->GetBindingHost())
    {
        host->CancelTargeting();
    }
    if (WorldViewSM* view = ui->GetWorldView())
    {
        view->CancelModes(WorldViewSM::kInputCamera | WorldViewSM::kInputOrder);
    }
}

// Works in two stages: the achievements learn the new state within the script's call, while the
// panel and the rest of the interface follow when the queued task runs.
void GameLetterbox(bool on)
{
    if (ModAchievement* achievements = ModAchievement::Instance())
    {
        achievements->SetLetterbox(on);
    }
    Queue([on] { RunLetterbox(on); });
}

// Reads the panel directly, while GameLetterbox only queues its change. A script that calls
// Game_Letterbox(true) and asks straight away can therefore still get the old answer. Without the
// panel the answer is false.
bool GameIsLetterboxed()
{
    const ScriptLetterbox* letterbox = FindLetterbox();
    return letterbox != nullptr && letterbox->IsLetterboxOpen();
}

void GameSetSelectionAlphaScale(float scale)
{
    Queue([scale] { SetSelectionAlphaScale(scale); });
}

// ---------------------------------------------------------------------------------------------
// Boss and hero health

void QueueShowTarget(bool show, uint32_t id, BossHealthMode mode, bool hero)
{
    // Only the id travels to the task, not the object's pointer, since the squad, entity or group
    // could be gone by the time the task runs. The mode tells the bar which kind of object the id
    // belongs to, so the two must always be passed as a matching pair.
    WithBossHealth([=](BindingBossHealth& boss) { boss.ShowTarget(show, id, mode, hero); });
}

// A null squad queues nothing, even with show false, so hiding the bar through this function also
// needs a squad.
void ShowBossHealth(bool show, Squad* squad)
{
    if (squad != nullptr)
    {
        QueueShowTarget(show, squad->GetID(), BossHealthMode::Squad, false);
    }
}

void ShowBossHealthEntity(bool show, Entity* entity)
{
    if (entity != nullptr)
    {
        QueueShowTarget(show, entity->GetID(), BossHealthMode::Entity, false);
    }
}

// Same path as ShowBossHealth; only the last argument differs, which marks the target as a hero.
void ShowHeroHealth(bool show, Squad* squad)
{
    if (squad != nullptr)
    {
        QueueShowTarget(show, squad->GetID(), BossHealthMode::Squad, true);
    }
}

void ShowHeroHealthEntity(bool show, Entity* entity)
{
    if (entity != nullptr)
    {
        QueueShowTarget(show, entity->GetID(), BossHealthMode::Entity, true);
    }
}

// The reference wraps a pointer, and it is that inner pointer that is tested. The whole group is
// one target, under the group's own id.
void ShowHeroHealthEGroup(bool show, EGroupRef group)
{
    if (group.group != nullptr)
    {
        QueueShowTarget(show, group.group->GetID(), BossHealthMode::EntityGroup, true);
    }
}

void ShowCustomBossHealth(bool show, int nameId, float maximum)
{
    // Script integers are signed, so the name id is converted here; a negative one wraps, and -1
    // would arrive as 4294967295.
    WithBossHealth([=](BindingBossHealth& boss)
                   { boss.ShowCustom(show, static_cast<uint32_t>(nameId), maximum); });
}

void SetCustomBossHealth(float value)
{
    WithBossHealth([=](BindingBossHealth& boss) { boss.SetCustomHealth(value); });
}

void ShowBossArmourUIVisible(bool visible, bool intro)
{
    WithBossHealth([=](BindingBossHealth& boss) { boss.ShowArmour(visible, intro); });
}

void ShowBossArmourUISegmentVisible(int segment, bool visible, bool fade)
{
    WithBossHealth([=](BindingBossHealth& boss)
                   { boss.ShowArmourSegment(segment, visible, fade); });
}

// ---------------------------------------------------------------------------------------------
// Prompts and notices

void DisplayPromptDialog(LocString text)
{
    Queue(
        [text = std::move(text)]
        {
            auto* prompt =
                FindHUDBinding<BindingScriptedPromptDialog>(BindingHostField::ScriptedPromptDialog);
            // Needs both the binding and its panel. With either missing the text is discarded and
            // no prompt appears later.
            if (prompt != nullptr && BindingScriptedPromptDialog::FindPanel() != nullptr)
            {
                prompt->ShowPrompt(text);
            }
        });
}

// The resources prompt's work when its panel is in its layer.
void WithResourcesPrompt(std::function<void(BindingResourcesPromptDialog&)> work)
{
    // Shared gate for the three notices below: the binding alone is not enough, its panel must be
    // present too, or the notice is dropped.
    Queue(
        [work = std::move(work)]
        {
            auto* prompt = FindHUDBinding<BindingResourcesPromptDialog>(
                BindingHostField::ResourcesPromptDialog);
            if (prompt != nullptr && BindingResourcesPromptDialog::FindPanel() != nullptr)
            {
                work(*prompt);
            }
        });
}

void DisplayRequisitionNotification(int amount)
{
    WithResourcesPrompt(
        [amount](BindingResourcesPromptDialog& prompt)
        { prompt.ShowNotification(amount, BindingResourcesPromptDialog::kRequisition); });
}

void DisplayPowerNotification(int amount)
{
    WithResourcesPrompt([amount](BindingResourcesPromptDialog& prompt)
                        { prompt.ShowNotification(amount, BindingResourcesPromptDialog::kPower); });
}

// One call carrying both amounts, rather than the two single notices queued one after the other.
void DisplayReqAndPowerNotification(int requisition, int power)
{
    WithResourcesPrompt([requisition, power](BindingResourcesPromptDialog& prompt)
                        { prompt.ShowRequisitionAndPower(requisition, power); });
}

// ---------------------------------------------------------------------------------------------
// The demonstration build's closing screen

void ShowPressDemoSplashScreen()
{
    Queue(
        []
        {
            if (auto* splash = FindHUDBinding<BindingPressDemoSplashScreen>(
                    BindingHostField::PressDemoSplashScreen))
            {
                splash->Request();
            }
        });
}

// ---------------------------------------------------------------------------------------------
// Saving

void EnableSave(bool enabled)
{
    // Requests nest. After two calls with false the counter is 2; one call with true leaves 1, and
    // saving stays forbidden until a second one brings it to 0.
    if (!enabled)
    {
        g_saveDisables.fetch_add(1);
        return;
    }
    int32_t count = g_saveDisables.load();
    // A compare-and-swap rather than a plain subtraction, so that the counter can't pass below 0
    // if it changes between the load and the write. A failed exchange reloads count and the test
    // runs again; a successful one leaves count at its old, positive value.
    while (count > 0 && !g_saveDisables.compare_exchange_weak(count, count - 1))
    {
    }
    // Reached with 0 only when nothing was taken back. With the counter at 1, the exchange stores
    // 0 but count is still 1 here, so no error is raised.
    if (count <= 0)
    {
        ThrowLuaBindingException(
            "UI_EnableSave: Failed to enable saving because saving is already enabled!");
    }
}
}  // namespace

int32_t GetScriptSaveDisableCount()
{
    return g_saveDisables.load();
}

// Drops all outstanding requests together. A script that then calls UI_EnableSave(true) to undo an
// earlier false gets the error, as its request is no longer counted.
void ResetScriptSaveDisableCount()
{
    g_saveDisables.store(0);
}

void RegisterLuaUIHud(LuaUI& library, Velloc& state)
{
    // A newly installed scenario starts with saving allowed.
    ResetScriptSaveDisableCount();
    using LuaBinding::Bind;
    // Captures the library and state by reference, which is fine because it is used only within
    // this function. Each binding object is moved into the library.
    const auto add = [&](LuaBinding::Obj binding)
    { library.StoreLuaBindingObj(state, std::move(binding)); };
    add(Bind(state, "UI_EnableGlobalAbilityCoopOffset", &EnableGlobalAbilityCoopOffset));
    add(Bind(state, "Game_Letterbox", &GameLetterbox));
    add(Bind(state, "Game_IsLetterboxed", &GameIsLetterboxed));
    add(Bind(state, "Game_SetSelectionAlphaScale", &GameSetSelectionAlphaScale));
    add(Bind(state, "UI_ShowBossHealth", &ShowBossHealth));
    add(Bind(state, "UI_ShowCustomBossHealth", &ShowCustomBossHealth));
    add(Bind(state, "UI_SetCustomBossHealth", &SetCustomBossHealth));
    add(Bind(state, "UI_ShowBossHealthEntity", &ShowBossHealthEntity));
    add(Bind(state, "UI_ShowHeroHealth", &ShowHeroHealth));
    add(Bind(state, "UI_ShowHeroHealthEntity", &ShowHeroHealthEntity));
    add(Bind(state, "UI_ShowHeroHealthEGroup", &ShowHeroHealthEGroup));
    add(Bind(state, "UI_ShowBossArmourUIVisible", &ShowBossArmourUIVisible));
    add(Bind(state, "UI_ShowBossArmourUISegmentVisible", &ShowBossArmourUISegmentVisible));
    add(Bind(state, "UI_EnableSave", &EnableSave));
    add(Bind(state, "UI_DisplayPromptDialog", &DisplayPromptDialog));
    add(Bind(state, "UI_DisplayRequisitionNotification", &DisplayRequisitionNotification));
    add(Bind(state, "UI_DisplayPowerNotification", &DisplayPowerNotification));
    add(Bind(state, "UI_DisplayReqAndPowerNotification", &DisplayReqAndPowerNotification));
    add(Bind(state, "UI_SetGrakkaAndGlobalAbilitiesVisible", &SetGrakkaAndGlobalAbilitiesVisible));
    add(Bind(state, "UI_ShowPressDemoSplashScreen", &ShowPressDemoSplashScreen));
}
