#include "game/gamemodui/uikeys.h"

namespace UIKeys
{
namespace
{
Dictionary::Key D(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}
}  // namespace

const Settings& GetSettings()
{
    static const Settings keys{D("SquadControl"),   D("StickySelection"), D("AdvancedSubSelection"),
                               D("SquadEventCues"), D("GridKeys"),        D("ShowQuicktips")};
    return keys;
}

const Cursors& GetCursors()
{
    static const Cursors keys{D("mv_dsbld"),  D("crsr_atk"),    D("cptr_pnt"), D("cptr_pnt_dsbld"),
                              D("pickup"),    D("modal_build"), D("crsr_lc"),  D("crsr_hc"),
                              D("grsn"),      D("grsn_dsbld"),  D("ablty"),    D("crsr"),
                              D("atk_melee"), D("jumbo")};
    return keys;
}

const Names& GetNames()
{
    static const Names keys{D("OnSlideInComplete"), D("default_kicker"), D("rear_hit_kicker"),
                            D("default")};
    return keys;
}

const Occlusion& GetOcclusion()
{
    static const Occlusion keys{dca::GetKey("mode"),
                                dca::GetKey("system/set_unit_occlusion"),
                                dca::GetKey("system/remove_unit_occlusion"),
                                dca::GetKey("off"),
                                dca::GetKey("environment"),
                                dca::GetKey("self"),
                                dca::GetKey("ally"),
                                dca::GetKey("enemy")};
    return keys;
}

const CommandFeedback& GetCommandFeedback()
{
    static const CommandFeedback keys{
        dca::GetKey("UI/Command/move"),        dca::GetKey("UI/Command/directional_move"),
        dca::GetKey("UI/Command/move_attack"), dca::GetKey("UI/Command/attack_ground"),
        dca::GetKey("UI/Command/attack"),      dca::GetKey("UI/Command/Unload"),
        dca::GetKey("UI/Command/generic")};
    return keys;
}
}  // namespace UIKeys
