/*
 * Builds the fixed set of speech codes once and hands out a const reference to it. Build fills the
 * array families through Fill and the single lists through a table of pointers, with each text
 * packed by ParseSpeechCode. Members it does not touch, such as `empty`, keep the default code -1.
 */
#include "game/gamemod/simulation/propertybags/speechcodeconstants.h"

#include <initializer_list>
#include <string_view>

namespace
{
// Sets the first code of consecutive lists, one per text. The array behind `lists` needs at least
// as many elements as there are texts, since nothing here checks its size.
void Fill(SpeechCodeList* lists, std::initializer_list<std::string_view> codes)
{
    for (const std::string_view code : codes)
    {
        (lists++)->SetFirst(ParseSpeechCode(code));
    }
}

SpeechCodeConstants Build()
{
    SpeechCodeConstants c;
    Fill(c.resources.data(), {"req", "pow", "pop", "wag"});
    Fill(c.variants.data(), {"v01", "v02", "v03"});
    Fill(c.directions.data(), {"cor", "sct", "lef", "rig"});
    Fill(c.answers.data(), {"yes", "nno"});
    Fill(c.sizes.data(), {"L", "M", "S"});
    Fill(c.sizesAgain.data(), {"L", "M", "S"});
    Fill(c.yesLevels.data(), {"YL", "YH"});
    Fill(c.noLevels.data(), {"NL", "NH"});
    Fill(c.waitLevels.data(), {"WL", "WH"});
    Fill(c.general.data(), {"Gen", "Gen", "Gen", "Gen"});
    // Lines are picked by index, so the repeated "nr" entries have to keep their places.
    Fill(c.responseLevels.data(), {"yh", "yl", "nr", "nh", "nl", "nr", "wh", "wl", "nr"});
    Fill(c.fireKinds.data(), {"hfr", "rfr", "rfr", "art", "ggr"});
    Fill(c.weaponStates.data(), {"wea", "imm"});
    Fill(c.moveOrWait.data(), {"MV", "WT"});
    Fill(c.captures.data(), {"c02", "des"});
    Fill(c.terrains.data(), {"jun", "cit"});
    const std::pair<SpeechCodeList*, std::string_view> singles[] = {
        {&c.con, "con"}, {&c.c01, "c01"}, {&c.yes1, "yes"}, {&c.yes2, "yes"}, {&c.no1, "nno"},
        {&c.no2, "nno"}, {&c.own, "own"}, {&c.neu, "neu"},  {&c.gud, "gud"},  {&c.atw, "atw"},
        {&c.wsl, "wsl"}, {&c.win, "win"}, {&c.los, "los"},  {&c.atl, "atl"},  {&c.lsl, "lsl"},
        {&c.a, "A"},     {&c.aoe, "aoe"}};
    for (const auto& [list, code] : singles)
    {
        list->SetFirst(ParseSpeechCode(code));
    }
    return c;
}
}  // namespace

const SpeechCodeConstants& GetSpeechCodeConstants()
{
    // C++ runs this initialisation once, even when several threads make the first call together.
    // The lists hold one code each and own no pool nodes, so destroying them at exit does not
    // touch the node pool.
    static const SpeechCodeConstants constants = Build();
    return constants;
}
