/*
 * Checks the helper functions behind the front-end forms: message-box refusal, profile settings,
 * rating and experience texts, token splitting, file copying, seen videos, drop-downs, referee
 * clicks, campaign choice and post-game rows. Tests that send to the screen attach a logging form
 * to a recorded movie and then read back the arguments of its last invoke, so position and type of
 * each argument are part of what is pinned. Inputs come from process-wide instances such as the
 * mod set-up, the hero source, the profile manager and file aliases. A test or its fixture class
 * installs these, and they must be taken out again before the objects behind them go away or the
 * next test runs. Many tests walk a table of cases, and in several the state carries over from one
 * row to the next, so the order of rows matters there.
 */
#include <gtest/gtest.h>

#include "formtestsupport.h"
#include "frontendaudiotest.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/platform/system.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/contentmanagement/playerstatsentry.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// A front-end message-box manager without a movie.
class SilentBoxes : public MessageBoxManager
{
public:
    // Registers the object as the front-end manager for its own lifetime. The destructor resets
    // the pointer to null, not to an earlier manager, so two of these must not overlap.
    SilentBoxes() { MessageBoxManager::SetFrontEnd(this); }
    ~SilentBoxes() override { MessageBoxManager::SetFrontEnd(nullptr); }
    // The create call gets the string "box0" back, as if a movie had built a box of that name;
    // other calls merely report success. The result pointer may be null and is checked before it
    // is written.
    bool Invoke(const char* function, GFxValue* result, const GFxValue*, uint32_t) override
    {
        if (std::string(function) == "Receive_CreateMessageBox" && result != nullptr)
        {
            *result = GFxValue::MakeString("box0");
        }
        return true;
    }
    void RegisterCallback(const char*, EventDelegate) override {}
};

// Walks three states in turn: no manager, a manager without a box, and a manager with one open
// box. Only the last may refuse the click.
TEST(FEMessageBoxRefusal, OnlyAnOpenBoxRefusesAndTracesTheHandler)
{
    testsupport::TraceCapture traces;
    EXPECT_FALSE(FEHelper::IgnoredForMessageBox("MainMenuForm", "OnClickCampaign"));
    SilentBoxes boxes;
    EXPECT_FALSE(FEHelper::IgnoredForMessageBox("MainMenuForm", "OnClickCampaign"));
    boxes.CreateSimpleMessageBox(LocString(u"t"), LocString(u"x"), 1, 0);
    EXPECT_TRUE(FEHelper::IgnoredForMessageBox("MainMenuForm", "OnClickCampaign"));
    // A count of exactly one also shows that the two earlier calls, which were not refused, traced
    // nothing.
    EXPECT_EQ(traces.Count("MainMenuForm::OnClickCampaign - ignored. There is a message box."), 1u);
}

// GetSetting writes the default into the profile when the key is absent, while ReadSetting only
// reports whether a value is there. Calling Read before and after Get makes that side effect
// visible.
TEST(PlayerProfileSettings, AMissingKeyAnswersTheDefaultAndStoresIt)
{
    testsupport::TempFolder folder;
    PlayerProfile profile(u"Captain", folder / "profile.lua");
    struct Case
    {
        const char* section;
        bool defaultValue;
    };
    // The empty and the null section are both accepted as section names, next to an ordinary named
    // one.
    const Case cases[] = {{"", true}, {nullptr, false}, {"live", true}, {"live", false}};
    for (const Case& c : cases)
    {
        // The key follows from the default: true gives "k1" and false gives "k0". The "" and null
        // rows therefore use different keys, and so do the two "live" rows, so no row finds a
        // value that an earlier one stored.
        const std::string key = std::string("k") + (c.defaultValue ? "1" : "0");
        // Starts as the opposite of the default, so a call that leaves the variable untouched
        // fails the comparison below.
        bool value = !c.defaultValue;
        EXPECT_FALSE(profile.ReadSettingBool(c.section, key.c_str(), value));
        profile.GetSettingBool(c.section, key.c_str(), value, c.defaultValue);
        EXPECT_EQ(value, c.defaultValue);
        bool again = !c.defaultValue;
        EXPECT_TRUE(profile.ReadSettingBool(c.section, key.c_str(), again)) << key;
        EXPECT_EQ(again, c.defaultValue);
        // A stored value wins over another default.
        profile.GetSettingBool(c.section, key.c_str(), again, !c.defaultValue);
        EXPECT_EQ(again, c.defaultValue);
    }
    std::string text;
    profile.GetSettingString("live", "name", text, "abc");
    EXPECT_EQ(text, "abc");
    profile.GetSettingString("live", "name", text, "other");
    EXPECT_EQ(text, "abc");
    // A negative number shows that the sign survives storing and reading.
    profile.SetSettingInt("live", "count", -7);
    int32_t number = 0;
    EXPECT_TRUE(profile.ReadSettingInt("live", "count", number));
    EXPECT_EQ(number, -7);
    // Another type is kept and answers the default.
    bool flag = false;
    // "count" holds the integer -7, so the bool query falls back to its default of true. Unlike
    // the missing-key case it must not store that default, which the integer read below confirms.
    profile.GetSettingBool("live", "count", flag, true);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(profile.ReadSettingInt("live", "count", number));
}

// Covers the two ways a section could be damaged: a read that creates it as a by-product, and a
// write into a name that already holds a plain value.
TEST(PlayerProfileSettings, ReadsCreateNothingAndANonTableSectionTakesNoWrite)
{
    testsupport::TempFolder folder;
    PlayerProfile profile(u"Captain", folder / "profile.lua");
    bool flag = false;
    int32_t number = 0;
    std::string text;
    // Taken as a baseline instead of assuming zero, because a new profile may already have
    // top-level keys.
    const size_t topKeys = profile.CountKeys("");
    EXPECT_FALSE(profile.ReadSettingBool("live", "RememberRaceSelection", flag));
    EXPECT_FALSE(profile.ReadSettingInt("seen_videos", "num_seen", number));
    EXPECT_FALSE(profile.ReadSettingString("seen_videos", "video_00", text));
    EXPECT_EQ(profile.CountKeys(""), topKeys);

    // Makes "live" a number at the top level. The bool write that follows has no table to go into,
    // and it must neither replace the 3 nor land at the top level under its own key.
    profile.SetSettingInt("", "live", 3);
    profile.SetSettingBool("live", "RememberRaceSelection", true);
    EXPECT_FALSE(profile.HasKey("", "RememberRaceSelection"));
    EXPECT_TRUE(profile.ReadSettingInt("", "live", number));
    EXPECT_EQ(number, 3);
    profile.SetSettingString("", "half", "x");
    // Changes the same key from a string to 1.5. Reading that as an integer is refused rather than
    // cut down to 1.
    profile.SetFloat("", "half", 1.5f);
    EXPECT_FALSE(profile.ReadSettingInt("", "half", number));
}
}  // namespace

namespace
{
// The total text shows new minus old rating, followed by the new rating. The bonus is taken out of
// the result part and shown in the extra text: 1500 to 1520 with a bonus of 5 gives "+20", split
// into "+15" and "+5".
TEST(FERatingTexts, TheChangeAndItsPartsBySignAndFactor)
{
    struct Case
    {
        double factor;
        int32_t oldRating;
        int32_t newRating;
        int32_t bonus;
        std::string total;   // as UTF-8; the texts' string parts are checked by prefix
        std::string result;  // prefix
        std::string extra;   // prefix; empty: no third text
    };
    // Zero counts as a gain and is written "+0", with an extra text even though the bonus is 0.
    // The loss of 12 keeps its minus sign and has no extra text.
    const Case cases[] = {
        {1.0, 1500, 1500, 0, "+0 (1500)", "+0 (", "+0 ("},
        {1.5, 1500, 1520, 5, "+20 (1520)", "+15 (", "+5 ("},
        {1.0, 1500, 1488, 0, "-12 (1488)", "-12 (", ""},
    };
    for (const Case& c : cases)
    {
        const FEHelper::RatingChangeTexts texts =
            FEHelper::MakeRatingChangeTexts(c.factor, c.oldRating, c.newRating, c.bonus);
        const std::string total = base::Utf16ToUtf8(texts.total);
        EXPECT_EQ(total, c.total);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The localized words after the bracket stay free to change.
        EXPECT_EQ(base::Utf16ToUtf8(texts.result).rfind(c.result, 0), 0u) << total;
        if (c.extra.empty())
        {
            EXPECT_TRUE(texts.extra.empty()) << total;
        }
        else
        {
            EXPECT_EQ(base::Utf16ToUtf8(texts.extra).rfind(c.extra, 0), 0u) << total;
        }
        EXPECT_EQ(texts.change, c.newRating - c.oldRating);
    }
    // Below factor 1 the texts are the unranked strings, whatever the change.
    const FEHelper::RatingChangeTexts unranked =
        FEHelper::MakeRatingChangeTexts(0.5, 1500, 1600, 3);
    EXPECT_EQ(unranked.total, Localizer::GetString(FEHelper::kRatingUnrankedText).c_str());
    EXPECT_EQ(unranked.result, Localizer::GetString(FEHelper::kRatingUnrankedNote).c_str());
    EXPECT_TRUE(unranked.extra.empty());
    // The experience text shows the size of the change behind a plus sign, so a drop of 40 also
    // reads "+40".
    EXPECT_EQ(FEHelper::MakeExperienceGainText(-40), u"+40");
}

// Separators that follow each other, or stand at either end, yield no empty tokens. An empty text
// and one made only of separators both give an empty list.
TEST(FEClipboardTokens, RunsBetweenSeparatorsWithoutEmptyOnes)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"AB12-CD34--EF56", {"AB12", "CD34", "EF56"}},
        {"-AB-CD-", {"AB", "CD"}},
        {"", {}},
        {"---", {}},
        {"single", {"single"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FEHelper::SplitTokens(c.text, '-'), c.tokens) << c.text;
    }
    // The clipboard is shared state outside this test, so it is set just before the query and
    // emptied afterwards.
    Plat::System::SetClipboardText("A-B--C");
    EXPECT_EQ(FEHelper::GetClipboardTokens('-'), (std::vector<std::string>{"A", "B", "C"}));
    Plat::System::SetClipboardText("");
}

// The answer is true only when a current profile, a mod set-up and a stored true come together;
// each step lacks one of these until the last.
TEST(FERememberRace, OnlyAStoredTrueWithProfileAndModSetUpTurnsItOn)
{
    // The query below has to run without a profile manager, so one left over from another test
    // would make its result meaningless.
    ASSERT_EQ(PlayerProfileMan::Instance(), nullptr);
    EXPECT_FALSE(FEHelper::GetRememberRaceSelection());

    testsupport::TempFolder folder;
    ASSERT_TRUE(PlayerProfileMan::Create(folder.Path() + "/"));
    PlayerProfileMan::Instance()->AddProfile(u"Lyra");
    ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
    PlayerProfile& profile = *PlayerProfileMan::Instance()->GetCurrentProfile();
    ModSetup setup;
    struct Step
    {
        const char* name;
        bool withModSetup;
        int stored;  // -1: no key, else the bool stored before the step
        bool expected;
    };
    // The order matters because the stored value stays in the profile between steps: the row
    // without a key must come first. The last two rows both store true and differ only in whether
    // the mod set-up is present.
    const Step steps[] = {
        {"no key", true, -1, false},
        {"stored false", true, 0, false},
        {"stored true without the game-mod set-up", false, 1, false},
        {"stored true", true, 1, true},
    };
    for (const Step& step : steps)
    {
        if (step.stored >= 0)
        {
            profile.SetSettingBool("live", "RememberRaceSelection", step.stored == 1);
        }
        ModSetup::SetInstance(step.withModSetup ? &setup : nullptr);
        // Counted after the step's own store, so a difference can come only from the query.
        const size_t topKeys = profile.CountKeys("");
        EXPECT_EQ(FEHelper::GetRememberRaceSelection(), step.expected) << step.name;
        // Reading writes nothing, not even the section.
        EXPECT_EQ(profile.CountKeys(""), topKeys) << step.name;
    }
    // The set-up is a local object, so the global pointer to it is cleared before the test
    // returns.
    ModSetup::SetInstance(nullptr);
    PlayerProfileMan::Destroy();
}

// Sources are reached through the "copytest" alias, destinations through plain paths in a second
// folder. Keeping the folders apart lets the test count what a copy leaves behind next to its
// destination.
class CopyFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("copytest", "source", m_source.Path(), 0));
    }
    // Aliases are registered globally, so this one has to go before the folder it points to is
    // destroyed with the fixture.
    void TearDown() override { fs::FilePath::RemoveAlias("copytest"); }

    static void Write(const std::string& path, const std::string& bytes)
    {
        // The stream is a temporary and closes at the end of the statement, so the bytes are on
        // disk when the caller goes on. Binary mode keeps line-end bytes unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A file that cannot be opened gives an empty string, which the step with the missing folder
    // relies on.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempFolder m_source;
    testsupport::TempFolder m_target;
};

// A failed copy must leave the old contents alone, and a successful one must leave nothing of
// them.
TEST_F(CopyFileTest, ACopyReplacesTheWholeDestinationOrLeavesItAsItWas)
{
    std::string big(2500, '\0');
    for (size_t i = 0; i < big.size(); ++i)
    {
        // Since 7 is odd, the low byte runs through all 256 values before it repeats, so zeros and
        // line-end bytes are included: i = 0 gives 0, i = 1 gives 7, i = 37 gives 259 - 256 = 3.
        big[i] = static_cast<char>(i * 7);
    }
    Write(m_source / "big.bin", big);
    Write(m_source / "small.bin", "abc");
    const std::string destination = m_target / "copy.bin";
    // Longer than the 2500 bytes copied first, so a copy that wrote over the file without
    // shortening it would leave 1500 letters at the end.
    Write(destination, std::string(4000, 'x'));

    struct Step
    {
        const char* source;
        std::string destination;
        bool copied;
        std::string expected;  // the destination's bytes afterwards
    };
    // The first three steps share one destination and build on each other: the missing source has
    // to leave the "abc" written by the step before it. The last step fails because the target
    // folder does not exist, and it must not be created.
    const Step steps[] = {
        {"copytest:big.bin", destination, true, big},
        {"copytest:small.bin", destination, true, "abc"},
        {"copytest:missing.bin", destination, false, "abc"},
        {"copytest:big.bin", m_target / "no_folder/copy.bin", false, ""},
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(FEHelper::CopyFileByStreams(step.destination, step.source), step.copied)
            << step.source;
        EXPECT_EQ(Read(step.destination), step.expected) << step.source;
    }
    // Nothing of a temporary file is left beside the destination.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_target.Path()))
    {
        ++files;
    }
    // Only copy.bin may remain. A leftover temporary file or a newly made "no_folder" would raise
    // the count.
    EXPECT_EQ(files, 1u);
}

// Seen names are stored in the "seen_videos" section as num_seen plus one numbered key per name.
// Comparison ignores case, while the spelling stored first is kept.
TEST(FESeenVideos, NamesAreListedOnceAndKeysGrowPastTwoDigits)
{
    testsupport::TempFolder folder;
    PlayerProfile profile(u"Captain", folder / "profile.lua");
    // A null or empty name and a null profile count as not seen, so callers need not check for
    // them.
    EXPECT_FALSE(FEHelper::IsVideoSeen(&profile, "intro"));
    EXPECT_FALSE(FEHelper::IsVideoSeen(&profile, nullptr));
    EXPECT_FALSE(FEHelper::IsVideoSeen(&profile, ""));
    EXPECT_FALSE(FEHelper::IsVideoSeen(nullptr, "intro"));

    struct Step
    {
        const char* name;
        bool added;
        int32_t count;
    };
    // The three spellings are one name: the first call adds it, the others return false and leave
    // the counter at 1.
    const Step steps[] = {{"intro", true, 1}, {"Intro", false, 1}, {"INTRO", false, 1}};
    for (const Step& step : steps)
    {
        EXPECT_EQ(FEHelper::MarkVideoSeen(&profile, step.name), step.added) << step.name;
        int32_t count = -1;
        EXPECT_TRUE(profile.ReadSettingInt("seen_videos", "num_seen", count));
        EXPECT_EQ(count, step.count) << step.name;
    }
    std::string first;
    ASSERT_TRUE(profile.ReadSettingString("seen_videos", "video_00", first));
    EXPECT_EQ(first, "intro");
    EXPECT_TRUE(FEHelper::IsVideoSeen(&profile, "iNtRo"));
    // A name of 260 characters is refused. If it were stored it would take video_01 and shift the
    // clips below by one key.
    EXPECT_FALSE(FEHelper::MarkVideoSeen(&profile, std::string(260, 'v').c_str()));

    // "intro" already holds index 0, so clip i lands on index i.
    for (int32_t i = 1; i <= 100; ++i)
    {
        ASSERT_TRUE(FEHelper::MarkVideoSeen(&profile, ("clip" + std::to_string(i)).c_str()));
    }
    struct Key
    {
        const char* key;
        const char* name;
    };
    // The index is padded to two digits but not limited to them: clip9 is under video_09, clip99
    // under video_99 and clip100 under video_100.
    const Key keys[] = {{"video_09", "clip9"}, {"video_99", "clip99"}, {"video_100", "clip100"}};
    for (const Key& k : keys)
    {
        std::string name;
        EXPECT_TRUE(profile.ReadSettingString("seen_videos", k.key, name)) << k.key;
        EXPECT_EQ(name, k.name);
    }
    EXPECT_TRUE(FEHelper::IsVideoSeen(&profile, "CLIP100"));
    int32_t count = 0;
    EXPECT_TRUE(profile.ReadSettingInt("seen_videos", "num_seen", count));
    // One intro plus 100 clips; the refused long name is not counted.
    EXPECT_EQ(count, 101);
}

// The arguments are flat: id and title first, then a text and a flag for each item. Two items
// therefore give 2 + 2 * 2 = 6 values.
TEST(FEExtendedDropDown, SendsTheIdTitleAndEachItemsTextAndFlag)
{
    formtest::RecordedMovie movie;
    formtest::LoggingForm form(&movie.movie);
    form.SetNames("_root.panel", "panel.swf", "player_list_panel");
    const FEHelper::ExtendedDropDownItem items[] = {{u"Legion", true}, {u"Horde", false}};
    FEHelper::Receive_PopulateDropDownListEx(form, 2, u"Race", items);
    // The invoked path is the form's first name followed by a dot and the function name.
    const std::vector<GFxStoredValue>* args =
        movie.Recording().LastInvokeArgs("_root.panel.Receive_PopulateDropDownListEx");
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->size(), 6u);
    EXPECT_EQ((*args)[0].GetNumber(), 2.0);
    EXPECT_EQ((*args)[1].GetStringW(), u"Race");
    EXPECT_EQ((*args)[2].GetStringW(), u"Legion");
    EXPECT_TRUE((*args)[3].GetBool());
    EXPECT_EQ((*args)[4].GetStringW(), u"Horde");
    EXPECT_FALSE((*args)[5].GetBool());
}
}  // namespace

namespace
{
// These queries return null instead of dereferencing a missing group or application, so callers
// have to test the result.
TEST(FENullSafeQueries, ANullGroupOrNoApplicationGivesNull)
{
    EXPECT_EQ(FEHelper::GetSquadWargearExtOrNull(nullptr), nullptr);
    EXPECT_EQ(FEHelper::QueryWargearExtInfoOrNull(nullptr), nullptr);
    EXPECT_EQ(FEHelper::GetLocalGameInfoPlayer(), nullptr);
}
}  // namespace

namespace
{
// Races and survival heroes of a fixture.
class FixedHeroes : public FEHelpers::HeroListSource
{
public:
    FixedHeroes() { FEHelpers::HeroListSource::SetInstance(this); }
    ~FixedHeroes() override { FEHelpers::HeroListSource::SetInstance(nullptr); }
    // Only race 3 has an icon; an empty name is the answer for a race without one, and the
    // drop-down test uses both outcomes.
    std::string GetRaceIconName(uint8_t race) const override
    {
        return race == 3 ? "race_ordovars" : "";
    }
    void GetSurvivalHeroList(FEHelpers::HeroDisplayList& out) const override
    {
        out.assign(2, FEHelpers::HeroDisplay());
        out[0].name = u"Warden";
        out[1].name = u"Seer";
    }
};

// Both drop-downs are filled on one form. The race list comes from the mod set-up and the hero
// names from the hero source, which is why the hero part still works after the set-up is cleared.
TEST(FERaceAndHeroDropDowns, TheOfferedRacesWithIconsAndTheHiddenHeroList)
{
    formtest::RecordedMovie movie;
    formtest::LoggingForm form(&movie.movie);
    form.SetNames("_root.setup", "setup.swf", "player_list_panel");
    FixedHeroes heroes;
    EXPECT_FALSE(FEHelper::PopulateRaceDropDown(form));  // no game-mod set-up

    ModSetup setup;
    setup.AddRace(RaceBlueprint{3, "ordovars", "", {}});
    // Placed between the two offered races, so the test shows that it is skipped and that the race
    // after it still follows.
    setup.AddRace(RaceBlueprint{FEHelper::kUnofferedRaceId, "hidden", "", {}});
    setup.AddRace(RaceBlueprint{5, "vesk", "", {}});
    ModSetup::SetInstance(&setup);
    FEHelper::PopulateRaceDropDown(form);
    // Cleared before the first ASSERT, since a failing one returns at once and would leave the
    // global pointer on a destroyed local.
    ModSetup::SetInstance(nullptr);
    const std::vector<GFxStoredValue>* races =
        movie.Recording().LastInvokeArgs("_root.setup.Receive_PopulateDropDownListWithImage");
    ASSERT_NE(races, nullptr);
    // Id, title, and a name with an image for each of the two offered races: 2 + 2 * 2 = 6. The
    // hidden race would have made it 8.
    ASSERT_EQ(races->size(), 6u);
    EXPECT_EQ((*races)[0].GetNumber(), 0.0);
    EXPECT_EQ((*races)[1].GetStringW(), u"");
    EXPECT_EQ((*races)[2].GetStringW(), u"ordovars");
    EXPECT_EQ((*races)[3].GetString(), FEHelpers::MakeUITextureUrl("race_ordovars"));
    EXPECT_EQ((*races)[4].GetStringW(), u"vesk");
    // A race without an icon name sends an empty string rather than a texture address built from
    // nothing.
    EXPECT_EQ((*races)[5].GetString(), "");

    FEHelper::PopulateBastionHeroDropDown(form);
    const std::vector<GFxStoredValue>* list =
        movie.Recording().LastInvokeArgs("_root.setup.Receive_PopulateDropDownList");
    ASSERT_NE(list, nullptr);
    // Hero rows carry only a name, so two heroes give 2 + 2 = 4 values. The list is filled first
    // and the drop-down with the same id 2 is then made invisible.
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ((*list)[0].GetNumber(), 2.0);
    EXPECT_EQ((*list)[2].GetStringW(), u"Warden");
    EXPECT_EQ((*list)[3].GetStringW(), u"Seer");
    const std::vector<GFxStoredValue>* hidden =
        movie.Recording().LastInvokeArgs("_root.setup.Receive_SetDropDownVisible");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ((*hidden)[0].GetNumber(), 2.0);
    EXPECT_FALSE((*hidden)[1].GetBool());
    EXPECT_EQ(movie.Recording().InvokeCount("_root.setup.Receive_SetHeroTitleVisible"), 1u);
}
}  // namespace

namespace
{
// A match of two slots that records its slot changes.
class RefereeMatch : public Net::NoMatch
{
public:
    // Two slots make 0 and 1 the valid indices; the referee test uses 2 as the first one out of
    // range.
    explicit RefereeMatch(bool host) : m_host(host) { m_info.slots.resize(2); }
    using Net::NoMatch::GetMatchInfo;
    const Net::MatchInfo* GetMatchInfo() const override { return &m_info; }
    bool IsHost() const override { return m_host; }
    // Returns the requested status, as a match that accepts the change would, and logs the call in
    // order.
    int32_t SetSlot(int32_t slot, int32_t status, uint8_t team, uint8_t hero, uint8_t race, uint8_t,
                    const std::vector<uint8_t>*, bool setFlag, bool flag) override
    {
        changes.push_back({slot, status, team, hero, race, setFlag, flag});
        return status;
    }
    struct Change
    {
        int32_t slot, status;
        uint8_t team, hero, race;
        bool setFlag, flag;
    };
    std::vector<Change> changes;

private:
    bool m_host;
    Net::MatchInfo m_info;
};

// Builds on the audio fixture because the test counts how often the click sound was played.
class RefereeTest : public formtest::FrontEndAudioTest
{
};

// The sound is played before or regardless of the checks, so refused clicks are heard too. The
// slot changes, the flag flips and the movie is told only when the caller is host and the whole
// text is a valid slot number.
TEST_F(RefereeTest, OnlyTheHostTogglesAValidSlotAndEveryClickSounds)
{
    formtest::RecordedMovie movie;
    formtest::LoggingForm form(&movie.movie);
    form.SetNames("_root.lobby", "lobby.swf", "player_list_panel");
    RefereeMatch host(true);
    RefereeMatch member(false);
    struct Case
    {
        const char* text;
        RefereeMatch* match;
        bool acted;
    };
    // The refusals are a non-host, a non-number, an index past the end, a negative index and a
    // number with a trailing space. The two accepted clicks come last and hit the same slot, so
    // the second undoes the first.
    const Case cases[] = {
        {"1", &member, false}, {"x", &host, false}, {"2", &host, false}, {"-1", &host, false},
        {"1 ", &host, false},  {"1", &host, true},  {"1", &host, true},
    };
    // Shared by all cases: the helper flips the entry of the clicked slot, so flags[1] goes from
    // false to true and back to false.
    bool flags[2] = {false, false};
    int clicks = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(FEHelper::Receive_SetReferee(form, flags, c.text, c.match), c.acted) << c.text;
        // The play count accumulates, so the expected value rises by one per case and would expose
        // both a missing and a doubled sound.
        EXPECT_EQ(murmel::getPlayCount(GetFrontEndSoundName(2)), ++clicks) << c.text;
    }
    ASSERT_EQ(host.changes.size(), 2u);
    EXPECT_TRUE(member.changes.empty());
    const RefereeMatch::Change& first = host.changes[0];
    EXPECT_EQ(first.slot, 1);
    EXPECT_EQ(first.status, FEHelper::kRefereeSlotStatus);
    EXPECT_EQ(first.team, 255);
    EXPECT_EQ(first.race, 255);
    EXPECT_TRUE(first.setFlag);
    EXPECT_TRUE(first.flag);
    EXPECT_FALSE(host.changes[1].flag);  // the second click toggles back
    EXPECT_FALSE(flags[1]);
    const std::vector<GFxStoredValue>* sent =
        movie.Recording().LastInvokeArgs("_root.lobby.Receive_SetReferee");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ((*sent)[0].GetNumber(), 1.0);
    EXPECT_FALSE((*sent)[1].GetBool());
    // Two sends for seven clicks: the five refused ones did not reach the movie.
    EXPECT_EQ(movie.Recording().InvokeCount("_root.lobby.Receive_SetReferee"), 2u);
}
}  // namespace

namespace
{
// An unknown type is traced and returns false without touching the movie. A known one becomes the
// current campaign, and its details are then sent to the form.
TEST(FENewCampaign, AKnownTypeInAnyCaseIsShownAnUnknownOneReported)
{
    // The sample data must be reachable under DATA before the campaign manager is created; the end
    // of the test undoes both in reverse order.
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "fenewcampaigntest", AFL2_SAMPLE_DATA, 0));
    CampaignManager::Create();
    formtest::RecordedMovie movie;
    formtest::LoggingForm form(&movie.movie);
    form.SetNames("_root.campaigns", "campaigns.swf", "player_list_panel");
    testsupport::TraceCapture traces;
    constexpr const char* kShow = "_root.campaigns.Receive_ShowNewCampaign";

    EXPECT_FALSE(FEHelper::Receive_ShowNewCampaign(form, "no_such_campaign"));
    EXPECT_EQ(traces.Count("CampaignSelectionForm: Invalid campaign type given in "
                           "OnChooseCampaignType: no_such_campaign"),
              1u);
    EXPECT_EQ(movie.Recording().InvokeCount(kShow), 0u);

    // Mixed case is given on purpose: the lookup ignores case, and the current key is then the
    // lower-case "xp2_ordovar".
    EXPECT_TRUE(FEHelper::Receive_ShowNewCampaign(form, "XP2_Ordovar"));
    EXPECT_STREQ(CampaignManager::Instance()->GetCurrentCampaignKey(), "xp2_ordovar");
    const std::vector<GFxStoredValue>* args = movie.Recording().LastInvokeArgs(kShow);
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->size(), 5u);
    const CampaignDescription* campaign =
        CampaignManager::Instance()->FindCampaignDescription("xp2_ordovar");
    ASSERT_NE(campaign, nullptr);
    EXPECT_EQ((*args)[0].GetStringW(), campaign->GetTitle().c_str());
    EXPECT_EQ((*args)[2].GetString(), "campaign/races/ordovar_icon");
    EXPECT_EQ((*args)[3].GetString(), "campaign/races/ordovar_hero_icon");
    // No blueprints are loaded: the leader's race is unknown.
    EXPECT_EQ((*args)[4].GetStringW(),
              Localizer::GetString(FEHelper::kUnknownCampaignRaceText).c_str());
    CampaignManager::Destroy();
    fs::FilePath::RemoveAlias("DATA", "fenewcampaigntest");
}
}  // namespace

namespace
{
// First checks how a statistics entry becomes a fixed-order array, then how a row with that array
// is laid out in the invoke arguments.
TEST(FEPlayerStats, EachRowSendsItsFlagsStatisticsRatingExperienceAndRanks)
{
    PlayerStatsEntry entry;
    entry.squadsProduced = 7;
    entry.structuresLost = 1;
    entry.vehiclesLost = 2;
    entry.infantryLost = 4;
    entry.playerUpgrades = 1;
    entry.entityUpgrades = 2;
    entry.squadUpgrades = 3;
    entry.kills = 11;
    entry.resourcesGathered.requisition = 900.0f;
    entry.resourcesGathered.power = 250.0f;
    entry.pointsLost = 5;
    const std::array<double, FEHelper::kPlayerStatsValueCount> values =
        FEHelper::GetPlayerStatsValues(entry);
    // The order is part of the contract with the movie. The three upgrade counts are merged into
    // one value, 1 + 2 + 3 = 6 at index 9, while structure, vehicle and infantry losses stand
    // separately at 5 to 7. Fields left unset stay 0.
    const std::array<double, FEHelper::kPlayerStatsValueCount> expected = {
        7, 0, 0, 0, 0, 1, 2, 4, 7, 6, 11, 0, 0, 0, 0, 900, 250, 0, 5};
    EXPECT_EQ(values, expected);

    RankManager ranks;
    // Rank is one more than the number of thresholds strictly below the experience. So 50 gives 1,
    // 350 gives 3, and exactly 600 still gives 3. Above the last threshold the result is 60, as
    // the third case shows for 650 and 700.
    ranks.SetThresholds({}, {100, 300, 600});
    struct Case
    {
        double factor;
        int32_t oldRating, newRating, bonus;
        uint32_t oldExperience, newExperience;
        double change;
        std::u16string total, extra;
        double gained;
        std::u16string gainText;
        double newRank, oldRank;
    };
    // The numeric change, bonus and gain are sent as they are, even where the text differs: the
    // unrated row still sends 20, and the experience loss sends -50 beside the text "+50".
    const Case cases[] = {
        // Unrated: the two fixed texts; experience across two ranks.
        {0.5, 1500, 1520, 5, 50, 350, 20, Localizer::GetString(9160084).c_str(), u"", 300, u"+300",
         3, 1},
        // No change with factor 1 still fills the bonus text.
        {1.0, 1500, 1500, 0, 600, 600, 0, u"+0 (1500)",
         u"+0 (" + std::u16string(Localizer::GetString(9160088).c_str()) + u")", 0, u"+0", 3, 3},
        // A loss: no bonus text; experience above every threshold.
        {1.0, 1500, 1480, 0, 700, 650, -20, u"-20 (1480)", u"", -50, u"+50", 60, 60},
    };
    std::vector<FEHelper::PlayerStatsRow> rows;
    for (const Case& c : cases)
    {
        FEHelper::PlayerStatsRow row;
        // True for the first row only, because the list is still empty then.
        row.isLocalUser = rows.empty();
        row.setupFlag = true;
        row.setupNumber = 4;
        row.ratingFactor = c.factor;
        row.progression = 2;
        row.name = u"Vara";
        row.heroName = u"Warden";
        row.squadIcon = "img://ui/legion/icon_squads/warden";
        row.values = values;
        row.oldRating = c.oldRating;
        row.newRating = c.newRating;
        row.ratingBonus = c.bonus;
        row.oldExperience = c.oldExperience;
        row.newExperience = c.newExperience;
        rows.push_back(row);
    }
    formtest::RecordedMovie movie;
    formtest::LoggingForm form(&movie.movie);
    form.SetNames("_root.stats", "stats.swf", "mp_postgame");
    const char* method = "_root.stats.Receive_PopulatePlayerStats";
    // The return value is the number of rows sent, with one invoke for each.
    EXPECT_EQ(FEHelper::Receive_PopulatePlayerStats(form, rows, &ranks), std::size(cases));
    EXPECT_EQ(movie.Recording().InvokeCount(method), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // The recording is read through its last call, so each row is sent again on its own to
        // make its arguments the latest.
        FEHelper::Receive_PopulatePlayerStats(form, std::span(rows).subspan(i, 1), &ranks);
        ASSERT_NE(movie.Recording().LastInvokeArgs(method), nullptr);
        const std::vector<GFxStoredValue>& args = *movie.Recording().LastInvokeArgs(method);
        // Eight leading fields, then the statistics block, then nine values on rating, experience
        // and ranks.
        ASSERT_EQ(args.size(), 8u + FEHelper::kPlayerStatsValueCount + 9u);
        EXPECT_EQ(args[0].GetBool(), i == 0);
        EXPECT_TRUE(args[1].GetBool());
        EXPECT_EQ(args[2].GetNumber(), 4.0);
        EXPECT_EQ(args[3].GetNumber(), c.factor);
        EXPECT_EQ(args[4].GetNumber(), 2.0);
        EXPECT_EQ(args[5].GetStringW(), u"Vara");
        EXPECT_EQ(args[6].GetStringW(), u"Warden");
        EXPECT_EQ(args[7].GetString(), "img://ui/legion/icon_squads/warden");
        for (size_t v = 0; v < FEHelper::kPlayerStatsValueCount; ++v)
        {
            EXPECT_EQ(args[8 + v].GetNumber(), values[v]) << v;
        }
        // Index of the first value after the statistics. From here come change, bonus and the
        // rating texts, then the experience gain and its text, and finally the new rank before the
        // old one.
        const size_t r = 8 + FEHelper::kPlayerStatsValueCount;
        EXPECT_EQ(args[r].GetNumber(), c.change);
        EXPECT_EQ(args[r + 1].GetNumber(), static_cast<double>(c.bonus));
        EXPECT_EQ(args[r + 2].GetStringW(), c.total);
        EXPECT_EQ(args[r + 4].GetStringW(), c.extra);
        EXPECT_EQ(args[r + 5].GetNumber(), c.gained);
        EXPECT_EQ(args[r + 6].GetStringW(), c.gainText);
        EXPECT_EQ(args[r + 7].GetNumber(), c.newRank);
        EXPECT_EQ(args[r + 8].GetNumber(), c.oldRank);
    }
    // Without the rank manager both ranks are 0.
    FEHelper::Receive_PopulatePlayerStats(form, std::span(rows).first(1), nullptr);
    const std::vector<GFxStoredValue>* last = movie.Recording().LastInvokeArgs(method);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->back().GetNumber(), 0.0);
}
}  // namespace

namespace
{
// Serves hero lists by race, unlike the survival list above, and is the installed hero source for
// as long as it exists.
class RaceHeroes : public FEHelpers::HeroListSource
{
public:
    RaceHeroes() { FEHelpers::HeroListSource::SetInstance(this); }
    ~RaceHeroes() override { FEHelpers::HeroListSource::SetInstance(nullptr); }
    void GetRaceHeroList(uint8_t race, FEHelpers::HeroDisplayList& out) const override
    {
        // Races other than 3 get an empty list, which also clears whatever the caller's list held.
        out.assign(race == 3 ? 2 : 0, FEHelpers::HeroDisplay());
        if (race == 3)
        {
            out[0].name = u"Warden";
            out[1].name = u"Seer";
        }
    }
};

// The rows follow the set-up's slots: their names, human flags, online levels and heroes; a
// hero index beyond the race's list has no name; nobody is the local user without a service.
TEST(FEPlayerStats, TheGatheredRowsFollowTheSetUpSlots)
{
    EXPECT_TRUE(FEHelper::GatherPlayerStatsRows().empty());  // no game-mod set-up
    RaceHeroes heroes;
    ModSetup setup;
    setup.AddRace(RaceBlueprint{3, "ordovars", "", {}});
    // The slots have to exist before the loop below fills them by index.
    setup.SetSlotCount(3);
    struct Slot
    {
        std::u16string name;
        bool human;
        int32_t level;
        int32_t hero;
        std::u16string heroName;
    };
    // The race has two heroes, so index 1 is "Seer" and 0 is "Warden", while 5 lies past the end
    // and must give an empty name instead of an out-of-range read.
    const Slot slots[] = {{u"Ann", true, 12, 1, u"Seer"},
                          {u"Bot", false, 0, 0, u"Warden"},
                          {u"Cai", true, 3, 5, u""}};
    std::vector<ModPlayerMapEntry> map;
    for (size_t i = 0; i < std::size(slots); ++i)
    {
        setup.SetSlotName(i, slots[i].name);
        if (!slots[i].human)
        {
            // Only computer slots are marked; the others are expected to count as human without
            // further set-up.
            setup.SetSlotComputer(i);
        }
        setup.SetSlotOnlineLevel(i, slots[i].level);
        // The name resolves to the race added above with id 3, the one id for which the hero
        // source has names.
        setup.SetSlotRaceByName(i, "ordovars");
        setup.SetSlotHeroIndex(i, slots[i].hero);
        map.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(1000 + i), 0});
    }
    setup.SetPlayerMap(map);
    ModSetup::SetInstance(&setup);
    const std::vector<FEHelper::PlayerStatsRow> rows = FEHelper::GatherPlayerStatsRows();
    // Reset before the ASSERT below, which would otherwise return early and leave the global
    // pointing at a destroyed set-up.
    ModSetup::SetInstance(nullptr);
    ASSERT_EQ(rows.size(), std::size(slots));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].name, slots[i].name);
        EXPECT_EQ(rows[i].setupFlag, slots[i].human);
        EXPECT_EQ(rows[i].setupNumber, slots[i].level);
        EXPECT_EQ(rows[i].heroName, slots[i].heroName);
        EXPECT_FALSE(rows[i].isLocalUser);
        // A factor below 1 selects the unranked texts, so rows gathered in this setting show no
        // rating change.
        EXPECT_LT(rows[i].ratingFactor, 1.0);
    }
}
}  // namespace
