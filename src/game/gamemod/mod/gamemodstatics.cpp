#include "game/gamemod/mod/gamemodstatics.h"

#include "game/gamemod/mod/mediapaths.h"
#include "game/gamemod/mod/modifieractionstate.h"
#include "game/gamemod/mod/slotitemholders.h"
#include "game/gamemod/mod/wargeardropselection.h"
#include "game/gamemod/simulation/actions/generatewargeardropaction.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "game/gamemod/simulation/wargear/slotitemcontainerfinder.h"

namespace GameModStatics
{
namespace
{
DcaKeys g_keys;
bool g_stateCreatorsRegistered = false;

void InternDcaKeys()
{
    g_keys.setTeamColour = dca::GetKey("system/Set_Team_Colour");
    g_keys.primaryColour = dca::GetKey("primary_colour");
    g_keys.primarySpecularGloss = dca::GetKey("primary_specular_gloss");
    g_keys.secondaryColour = dca::GetKey("secondary_colour");
    g_keys.secondarySpecularGloss = dca::GetKey("secondary_specular_gloss");
    g_keys.tintColour = dca::GetKey("tint_colour");
    g_keys.tintSpecularGloss = dca::GetKey("tint_specular_gloss");
    g_keys.extraColour = dca::GetKey("extra_colour");
    g_keys.extraSpecularGloss = dca::GetKey("extra_specular_gloss");
    g_keys.badge = dca::GetKey("badge");
    g_keys.pattern = dca::GetKey("pattern");
    g_keys.team = dca::GetKey("Team");
    g_keys.dirt = dca::GetKey("dirt");
    g_keys.triggerWeaponHit = dca::GetKey("System\\trigger_weapon_hit");
    g_keys.targetMaterial = dca::GetKey("target_material");
    g_keys.weaponMunition = dca::GetKey("weapon_munition");
    g_keys.attacker = dca::GetKey("attacker");
    g_keys.fowReveal = dca::GetKey("UI/FOW_Reveal");
}
}  // namespace

bool RegisterGameModStatics()
{
    // The bag kinds are registered by their table alone; it does nothing when called again.
    // The states rely on eight kinds of that table (statecreators.h).
    if (!GameBlueprints::RegisterGameBagKinds() || !CheckStateBagKinds())
    {
        return false;
    }
    GameActions::RegisterEffectActionCreators();
    InstallModifierActionRunner();
    SetPlayerSlotItemFinder(&FindPlayerSlotItems);
    SetWargearDropSelector(&SelectWargearDropForPlayer);
    SetDeathWargearSelector(&SelectDeathWargearForPlayer);
    InternDcaKeys();
    // The state creators stay registered for the rest of the program.
    if (!g_stateCreatorsRegistered)
    {
        RegisterStateCreators();
        g_stateCreatorsRegistered = true;
    }
    // Each start of the mod begins without media paths; campaign quests read theirs.
    MediaPaths::Instance().Clear();
    return true;
}

const DcaKeys& GetDcaKeys()
{
    return g_keys;
}
}  // namespace GameModStatics
