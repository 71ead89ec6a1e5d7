// The small shared helpers: the statistic number of a match type, the reader of a unit's
// interface ratings and the registration of the sound and survival-mode tuning bags.
#include "game/gamemod/campaign/campaignhelpers.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/propertybags/bastiondata.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/soundinfo.h"
#include "game/gamemod/simulation/propertybags/unitratings.h"

TEST(CampaignHelpers, MatchTypeStatNumbers)
{
    const struct
    {
        int32_t matchType;
        int32_t number;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 6}, {5, 255}, {-1, 255}, {INT32_MAX, 255}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetMatchTypeStatNumber(c.matchType), c.number) << c.matchType;
    }
}

// Ratings are limited to -9.9..9.9 and default to 0, also without the table; the reader leaves
// the cursor where it found it.
TEST(CampaignHelpers, UnitRatingsAreLimitedAndDefaultToZero)
{
    const struct
    {
        const char* body;
        UnitRatings ratings;
    } cases[] = {
        {"ui_unit_ratings = { vs_infantry = 12, vs_lightarmor = -12, vs_heavyarmor = 2.5, "
         "vs_structures = -9.9 }",
         {9.9f, -9.9f, 2.5f, -9.9f}},
        {"ui_unit_ratings = { vs_heavyarmor = 1 }", {0.0f, 0.0f, 1.0f, 0.0f}},
        {"other = 1", {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        AttributeTree tree;
        AttrReadError error;
        ASSERT_TRUE(AttrText::Parse(std::string("attrib 1\nbag = { ") + c.body + " }", tree, error))
            << c.body;
        AttributesInterface attributes(tree, "unit");
        ASSERT_TRUE(attributes.EnterTable("bag"));
        UnitRatings ratings{7.0f, 7.0f, 7.0f, 7.0f};
        ReadUnitRatings(ratings, attributes);
        EXPECT_EQ(ratings, c.ratings) << c.body;
        EXPECT_EQ(attributes.GetDepth(), 1u) << c.body;
        attributes.LeaveTable();
    }
}

// The two tuning bags are registered by the explicit start-up call, not before it, and leave
// with the other kinds.
TEST(CampaignHelpers, SoundAndBastionTuningBagsRegisterAtStartUp)
{
    GameBlueprints::UnregisterGameBagKinds();
    EXPECT_EQ(PBFRInternal::FindBagKind(ModTuning::SoundInfo::kKey), nullptr);
    EXPECT_EQ(PBFRInternal::FindBagKind(ModTuning::BastionData::kKey), nullptr);

    ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
    const struct
    {
        const PropertyBagKey* key;
        const char* name;
        PBFRInternal::Factory factory;
    } cases[] = {
        {&ModTuning::SoundInfo::kKey, "sound", &PBFRInternal::MakeBag<ModTuning::SoundInfo>},
        {&ModTuning::BastionData::kKey, "bastion", &PBFRInternal::MakeBag<ModTuning::BastionData>},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.key->text, c.name);
        const PBFRInternal::BagKind* kind = PBFRInternal::FindBagKind(*c.key);
        ASSERT_NE(kind, nullptr) << c.name;
        EXPECT_EQ(kind->factory, c.factory) << c.name;
        EXPECT_EQ(kind->groupType, 7) << c.name;
        EXPECT_TRUE(kind->required) << c.name;
        EXPECT_FALSE(kind->templateFlag) << c.name;
    }

    GameBlueprints::UnregisterGameBagKinds();
    for (const auto& c : cases)
    {
        EXPECT_EQ(PBFRInternal::FindBagKind(*c.key), nullptr) << c.name;
    }
}
