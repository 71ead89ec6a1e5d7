/*
 * Plays the front end's sounds and music through murmel, refusing when the sound system isn't
 * initialised. Sounds are chosen by index or by name, and both routes end in
 * PlayNamedFrontEndSound. Playing a sound and stopping the music also depend on a replaceable rule
 * that tells whether a front end is present.
 */
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"

#include <iterator>

#include "engine/debug/trace.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "game/game/src/app/gameapp.h"

namespace
{
// The position is the index callers pass, so reordering changes which sound plays: 2 is the button
// click. An initialiser missing at the end would leave a null name.
constexpr const char* kSounds[kFrontEndSoundCount] = {
    "ui/fe/x_x_ui_ability_unlock",
    "ui/fe/x_x_ui_button_cancel",
    "ui/fe/x_x_ui_button_click",
    "ui/fe/x_x_ui_button_click_deploy",
    "ui/fe/x_x_ui_button_toggle_off",
    "ui/fe/x_x_ui_button_toggle_on",
    "ui/fe/x_x_ui_mouse_rollover",
    "ui/fe/x_x_ui_mouse_rollover_planet",
    "ui/fe/x_x_ui_no",
    "ui/fe/x_x_ui_screen_bar_add",
    "ui/fe/x_x_ui_screen_bar_subtract",
    "ui/fe/x_x_ui_screen_drop_down_menu",
    "ui/fe/x_x_ui_screen_info_in_planet",
    "ui/fe/x_x_ui_screen_info_out_planet",
    "ui/fe/x_x_ui_screen_jump",
    "ui/fe/x_x_ui_screen_letterboxin",
    "ui/fe/x_x_ui_screen_letterboxout",
    "ui/fe/x_x_ui_screen_wipe",
    "ui/fe/x_x_ui_wargear_item_equip",
    "ui/fe/x_x_ui_wargear_item_remove",
    "ui/onlineeventsui/countdown",
    "generic/fe/game_setup/heroes/hero_xs_random",
};

bool ApplicationHasFrontEnd()
{
    const GameApp* app = GameApp::Instance();
    return app != nullptr && app->GetFrontEnd() != nullptr;
}

// Never null, since SetFrontEndPresentRule swaps null for the default; the callers rely on that
// and call it unchecked.
FrontEndPresentRule g_frontEndPresent = &ApplicationHasFrontEnd;
}  // namespace

const char* GetFrontEndSoundName(int32_t index)
{
    // Negatives are refused before the cast, which would turn them into huge unsigned values.
    if (index < 0 || static_cast<size_t>(index) >= std::size(kSounds))
    {
        return nullptr;
    }
    return kSounds[index];
}

bool PlayFrontEndSound(int32_t index)
{
    const char* name = GetFrontEndSoundName(index);
    if (name == nullptr)
    {
        dbTracef("FE -- No front-end sound %d", index);
        return false;
    }
    return PlayNamedFrontEndSound(name);
}

bool PlayNamedFrontEndSound(const char* name)
{
    if (name == nullptr || !g_frontEndPresent() || !murmel::initialized())
    {
        return false;
    }
    // The handle is local, so callers learn only whether the sound started and can't stop it
    // later.
    murmel::PooledHandle handle;
    return murmel::play(name, handle, -1);
}

bool PlayFrontEndMusic()
{
    if (!murmel::initialized())
    {
        return false;
    }
    // Precached before playing, with the same name.
    murmel::precache(kFrontEndMusic);
    return murmel::playMusic(kFrontEndMusic, kFrontEndMusicFadeIn, kFrontEndMusicFadeOut);
}

bool StopFrontEndMusic()
{
    if (!g_frontEndPresent() || !murmel::initialized())
    {
        return false;
    }
    return murmel::stopMusic(0.0f, 0.0f);  // at once
}

// Null brings back the check on the running application.
void SetFrontEndPresentRule(FrontEndPresentRule rule)
{
    g_frontEndPresent = rule != nullptr ? rule : &ApplicationHasFrontEnd;
}
