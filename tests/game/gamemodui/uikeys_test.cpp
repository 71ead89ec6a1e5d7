// The in-game UI's interned keys and speech-code lists.
#include "game/gamemodui/uikeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// Copies a list into a vector so that one comparison checks length, content and order together.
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
    // Every call returns the same table, so a reference to it may be kept.
    EXPECT_EQ(&keys, &GetUIKeys());
    // Interning gives equal text an equal key, so a key stored in the table can be compared with
    // one obtained anywhere else by the same string.
    EXPECT_EQ(keys.squadControl, Dictionary::Instance().GetKey("SquadControl"));
    EXPECT_EQ(keys.cursorCaptureDisabled, Dictionary::Instance().GetKey("cptr_pnt_dsbld"));
    EXPECT_NE(keys.cursorCapture, keys.cursorCaptureDisabled);
    // These keys come from the dca functions rather than from Dictionary, so they must be looked
    // up and turned back into text through dca as well.
    EXPECT_EQ(keys.commandUnload, dca::GetKey("UI/Command/Unload"));
    EXPECT_STREQ(dca::GetString(keys.removeUnitOcclusion), "system/remove_unit_occlusion");
}

TEST(UIKeys, SpeechCodesIgnoreCaseAndLettersPastTheThird)
{
    EXPECT_EQ(ParseSpeechCode("SnN"), ParseSpeechCode("snn"));
    // Only the first three characters count, so bckx and bck give the same code. Two longer words
    // with the same beginning cannot be told apart.
    EXPECT_EQ(ParseSpeechCode("bckx"), ParseSpeechCode("bck"));
    EXPECT_EQ(GetUIKeys().directionBack.GetFirst(), ParseSpeechCode("BCKWARD"));
    // Digits are accepted as well as letters.
    EXPECT_EQ(GetUIKeys().campaignProgress[1].GetFirst(), ParseSpeechCode("050"));
}

TEST(UIKeys, ListsWithAFallbackHoldTheirCodesInOrder)
{
    const UIKeys& keys = GetUIKeys();
    // The order matters: the comparison fails if the same three codes come in another sequence.
    // The individual list below shares the middle code, ggn, and differs in the other two.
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
TEST(UIKeys, AfterTheStartUpStepEveryKeyOfTheTableIsValidAndNamesItsText)
{
    // Run before the table is listed, so that the records read below carry their final values.
    BuildUIKeys();
    const UIKeys& keys = GetUIKeys();
    const std::vector<UIKeyRecord> table = ListUIKeys();
    std::set<std::string> texts;
    for (const UIKeyRecord& record : table)
    {
        EXPECT_NE(record.value, 0u) << record.text;
        // The flag tells which of the two key tables a value belongs to. Reading it through the
        // other one would not give the record's text.
        const char* named = record.dataConditionAction
                                ? dca::GetString(dca::Key(record.value))
                                : Dictionary::Instance().GetString(Dictionary::Key(record.value));
        EXPECT_STREQ(named, record.text);
        // A set keeps a repeated text once, so the count of 1 checked further down proves
        // presence, not that the table lists the text a single time.
        texts.insert(record.text);
    }
    // The keys the HUD's own code compares, and some that serve other panels.
    for (const char* text : {"ablty",
                             "ablty_dir",
                             "atk_mv_dsbld",
                             "ablty_tgt_proxycast",
                             "ablty_tgt_1",
                             "ablty_tgt_5",
                             "ablty_tgt_dir_1",
                             "ablty_tgt_dir_5",
                             "modal_unload",
                             "/main_panel/multi_select",
                             "OnTimelineComplete",
                             "OnDetonate",
                             "default",
                             "ShowSubtitles",
                             "CameraPanning",
                             "envReverbChannels",
                             "OnTransitionComplete",
                             "InsertNewEvent",
                             "Signal_Move",
                             "Signal_Attack",
                             "Signal_Stop",
                             "default_kicker",
                             "grakka_kicker",
                             "UI\\Flashes\\generic",
                             "UI/objective_arrow_00",
                             "UI/objective_arrow_terrain_00",
                             "UI/hint_point_00",
                             "UI/hint_point_terrain_00"})
    {
        EXPECT_EQ(texts.count(text), 1u) << text;
    }
    // The step again changes nothing.
    const uint32_t before = keys.targetCursors[3].GetValue();
    BuildUIKeys();
    // Neither the address of the table nor the value of a key changes, so references and key
    // values taken before a second build stay usable.
    EXPECT_EQ(&GetUIKeys(), &keys);
    EXPECT_EQ(keys.targetCursors[3].GetValue(), before);
    // Ties the named option index to its text. Reordering the options without their indices would
    // break this.
    EXPECT_EQ(keys.playerOptions[UIKeys::kOptionShowSubtitles],
              Dictionary::Instance().GetKey("ShowSubtitles"));
    EXPECT_EQ(keys.playerOptions[UIKeys::kOptionCameraPanning],
              Dictionary::Instance().GetKey("CameraPanning"));
    EXPECT_EQ(keys.flashGeneric, dca::GetKey("UI\\Flashes\\generic"));
}

TEST(UIKeys, TargetCursorsAreFoundByTheRemainingCount)
{
    // One lookup with its expected outcome; the directional flag selects between the two families
    // of cursor texts.
    struct Case
    {
        int32_t remaining;
        bool directional;
        const char* text;  // null: the invalid key
    };
    // Counts from 1 to 5 have a cursor in both families. The values just outside, 0 and 6, and the
    // negative one must give the invalid key instead of reading past the table.
    const Case cases[] = {
        {3, true, "ablty_tgt_dir_3"}, {1, true, "ablty_tgt_dir_1"}, {5, true, "ablty_tgt_dir_5"},
        {1, false, "ablty_tgt_1"},    {3, false, "ablty_tgt_3"},    {5, false, "ablty_tgt_5"},
        {0, false, nullptr},          {6, true, nullptr},           {-1, true, nullptr},
    };
    for (const Case& c : cases)
    {
        const Dictionary::Key expected =
            c.text != nullptr ? Dictionary::Instance().GetKey(c.text) : Dictionary::Key::INVALID;
        EXPECT_EQ(GetTargetCursorKey(c.remaining, c.directional), expected)
            << c.remaining << " " << c.directional;
    }
    EXPECT_EQ(GetProxyCastCursorKey(), Dictionary::Instance().GetKey("ablty_tgt_proxycast"));
    // Index 8 fits a layout with the five plain cursors first and the directional ones after them:
    // 5 + (3 - 1) = 8.
    EXPECT_STREQ(Dictionary::Instance().GetString(GetUIKeys().targetCursors[8]), "ablty_tgt_dir_3");
}
}  // namespace
