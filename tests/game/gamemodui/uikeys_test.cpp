// The in-game UI's interned keys and speech-code lists.
#include "game/gamemodui/uikeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int32_t> Codes(const SpeechCodeList& list)
{
    std::vector<int32_t> codes;
    for (size_t i = 0; i < list.GetCount(); ++i)
    {
        codes.push_back(list.GetCode(i));
    }
    return codes;
}

TEST(UIKeys, KeysEqualThoseObtainedElsewhere)
{
    const UIKeys& keys = GetUIKeys();
    EXPECT_EQ(&keys, &GetUIKeys());
    EXPECT_EQ(keys.squadControl, Dictionary::Instance().GetKey("SquadControl"));
    EXPECT_EQ(keys.cursorCaptureDisabled, Dictionary::Instance().GetKey("cptr_pnt_dsbld"));
    EXPECT_NE(keys.cursorCapture, keys.cursorCaptureDisabled);
    EXPECT_EQ(keys.commandUnload, dca::GetKey("UI/Command/Unload"));
    EXPECT_STREQ(dca::GetString(keys.removeUnitOcclusion), "system/remove_unit_occlusion");
}

TEST(UIKeys, SpeechCodesIgnoreCaseAndLettersPastTheThird)
{
    EXPECT_EQ(ParseSpeechCode("SnN"), ParseSpeechCode("snn"));
    EXPECT_EQ(ParseSpeechCode("bckx"), ParseSpeechCode("bck"));
    EXPECT_EQ(GetUIKeys().directionBack.GetFirst(), ParseSpeechCode("BCKWARD"));
    EXPECT_EQ(GetUIKeys().campaignProgress[1].GetFirst(), ParseSpeechCode("050"));
}

TEST(UIKeys, ListsWithAFallbackHoldTheirCodesInOrder)
{
    const UIKeys& keys = GetUIKeys();
    const std::vector<int32_t> squad = {ParseSpeechCode("sgn"), ParseSpeechCode("ggn"),
                                        ParseSpeechCode("snn")};
    EXPECT_EQ(Codes(keys.squadSize), squad);
    const std::vector<int32_t> individual = {ParseSpeechCode("ign"), ParseSpeechCode("ggn"),
                                             ParseSpeechCode("inn")};
    EXPECT_EQ(Codes(keys.individualSize), individual);
    EXPECT_EQ(Codes(keys.targetFar),
              (std::vector<int32_t>{ParseSpeechCode("asf"), ParseSpeechCode("ass")}));
    // An empty fallback adds nothing.
    EXPECT_EQ(Codes(MakeSpeechCodeList("fnt", SpeechCodeList())),
              std::vector<int32_t>{ParseSpeechCode("fnt")});
}
}  // namespace
