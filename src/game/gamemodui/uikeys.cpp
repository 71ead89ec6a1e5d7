#include "game/gamemodui/uikeys.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace
{
SpeechCodeList OneCode(std::string_view code)
{
    SpeechCodeList list;
    list.SetFirst(ParseSpeechCode(code));
    return list;
}

template <size_t N>
void FillCodes(std::array<SpeechCodeList, N>& lists, std::initializer_list<std::string_view> codes)
{
    size_t i = 0;
    for (const std::string_view code : codes)
    {
        lists.at(i++).SetFirst(ParseSpeechCode(code));
    }
}

UIKeys Build()
{
    Dictionary& dictionary = Dictionary::Instance();
    const auto key = [&dictionary](const char* text) { return dictionary.GetKey(text); };

    UIKeys k;
    k.squadControl = key("SquadControl");
    k.stickySelection = key("StickySelection");
    k.advancedSubSelection = key("AdvancedSubSelection");
    k.squadEventCues = key("SquadEventCues");
    k.gridKeys = key("GridKeys");
    k.showQuicktips = key("ShowQuicktips");

    k.cursorMoveDisabled = key("mv_dsbld");
    k.cursorAttack = key("crsr_atk");
    k.cursorCapture = key("cptr_pnt");
    k.cursorCaptureDisabled = key("cptr_pnt_dsbld");
    k.cursorPickup = key("pickup");
    k.cursorModalBuild = key("modal_build");
    k.cursorLightCover = key("crsr_lc");
    k.cursorHeavyCover = key("crsr_hc");
    k.cursorGarrison = key("grsn");
    k.cursorGarrisonDisabled = key("grsn_dsbld");
    k.cursorAbility = key("ablty");
    k.cursorDefault = key("crsr");
    k.cursorMeleeAttack = key("atk_melee");
    k.cursorJump = key("jumbo");

    k.onSlideInComplete = key("OnSlideInComplete");
    k.defaultKicker = key("default_kicker");
    k.rearHitKicker = key("rear_hit_kicker");
    k.defaultOutline = key("default");

    k.occlusionMode = dca::GetKey("mode");
    k.setUnitOcclusion = dca::GetKey("system/set_unit_occlusion");
    k.removeUnitOcclusion = dca::GetKey("system/remove_unit_occlusion");
    k.occlusionOff = dca::GetKey("off");
    k.occlusionEnvironment = dca::GetKey("environment");
    k.occlusionSelf = dca::GetKey("self");
    k.occlusionAlly = dca::GetKey("ally");
    k.occlusionEnemy = dca::GetKey("enemy");

    k.commandMove = dca::GetKey("UI/Command/move");
    k.commandDirectionalMove = dca::GetKey("UI/Command/directional_move");
    k.commandMoveAttack = dca::GetKey("UI/Command/move_attack");
    k.commandAttackGround = dca::GetKey("UI/Command/attack_ground");
    k.commandAttack = dca::GetKey("UI/Command/attack");
    k.commandUnload = dca::GetKey("UI/Command/Unload");
    k.commandGeneric = dca::GetKey("UI/Command/generic");

    k.directionFront = OneCode("fnt");
    k.directionLeft = OneCode("lef");
    k.directionRight = OneCode("rig");
    k.directionBack = OneCode("bck");
    k.groupOfSquads = MakeSpeechCodeList("ggn", OneCode("snn"));
    k.groupOfIndividuals = MakeSpeechCodeList("ggn", OneCode("inn"));
    k.squadSize = MakeSpeechCodeList("sgn", k.groupOfSquads);
    k.individualSize = MakeSpeechCodeList("ign", k.groupOfIndividuals);
    k.targetClose = MakeSpeechCodeList("asc", OneCode("ass"));
    k.targetFar = MakeSpeechCodeList("asf", OneCode("ass"));
    FillCodes(k.levelComparison, {"ema", "llo", "mlo", "lhi", "mhi"});
    FillCodes(k.campaignProgress, {"075", "050", "025", "000"});
    return k;
}
}  // namespace

const UIKeys& GetUIKeys()
{
    static const UIKeys keys = Build();
    return keys;
}

SpeechCodeList MakeSpeechCodeList(std::string_view first, const SpeechCodeList& rest)
{
    SpeechCodeList list;
    list.SetFirst(ParseSpeechCode(first));
    const size_t count = rest.GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t code = rest.GetCode(i);
        if (code != -1)  // an empty list adds nothing
        {
            list.Append(code);
        }
    }
    return list;
}
