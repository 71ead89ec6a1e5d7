#pragma once

// The "modui" functions for the HUD's bars, prompts, letterbox and saving. All but three are
// tasks the presentation runs after the frame's step (a panel or binding absent then is left
// alone):
//
//   UI_EnableGlobalAbilityCoopOffset(enabled)       the selection panel's co-operative layout
//   UI_SetGrakkaAndGlobalAbilitiesVisible(visible)  the Grakka meter and the global abilities
//   Game_Letterbox(on)                              the letterbox; the selection and the cover
//                                                   preview off while it shows (the
//                                                   achievements are told at once)
//   Game_SetSelectionAlphaScale(scale)              the factor on the selection rings' alpha
//   UI_ShowBossHealth(show, squad), UI_ShowBossHealthEntity(show, entity),
//   UI_ShowHeroHealth(show, squad), UI_ShowHeroHealthEntity(show, entity),
//   UI_ShowHeroHealthEGroup(show, egroup)           the boss bar on a target (nil: nothing)
//   UI_ShowCustomBossHealth(show, nameId, maximum), UI_SetCustomBossHealth(value)
//   UI_ShowBossArmourUIVisible(visible, intro), UI_ShowBossArmourUISegmentVisible(segment,
//   visible, fade)
//   UI_DisplayPromptDialog(text)                    the scripted prompt
//   UI_DisplayRequisitionNotification(amount), UI_DisplayPowerNotification(amount),
//   UI_DisplayReqAndPowerNotification(requisition, power)
//
// and these act at once:
//
//   Game_IsLetterboxed() -> bool                    a local answer: this machine's HUD
//   UI_EnableSave(enabled)                          false forbids saving once more; true
//                                                   takes one back, and is an error when
//                                                   nothing forbids it
//
// The counter of UI_EnableSave belongs to the scenario (it is the same on every machine, with
// or without a HUD): the save buttons read it.

#include <cstdint>

class LuaUI;
class Velloc;

void RegisterLuaUIHud(LuaUI& library, Velloc& state);

// The letterbox panel's part that scripts drive; the panel in slot 30 of layer 5 implements it.
class ScriptLetterbox
{
public:
    static constexpr int32_t kPanelSlot = 30;
    static constexpr int32_t kLayer = 5;

    virtual ~ScriptLetterbox() = default;
    // Runs the open or the close animation.
    virtual void PlayLetterbox(bool open) = 0;
    // Whether the letterbox is open (any thread; the panel guards its counter itself).
    virtual bool IsLetterboxOpen() const = 0;
};

// How many times scripts have forbidden saving and not yet allowed it again (any thread).
int32_t GetScriptSaveDisableCount();
// Back to 0 (a new scenario).
void ResetScriptSaveDisableCount();
