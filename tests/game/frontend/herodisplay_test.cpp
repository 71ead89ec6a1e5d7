/*
 * Queries the default hero source twice, first with no mod set-up and then with a local set-up of
 * two races installed as the global instance. One reference to the source serves both halves, so
 * its answers follow the set-up current at each call. The set-up is local to the test, so the
 * instance is put back to null before it goes out of scope.
 */
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/gamemod/mod/modsetup.h"

namespace
{
// The default source reads the mod set-up's races.
TEST(HeroDisplayTest, DefaultSourceReadsTheModsRaces)
{
    const FEHelpers::HeroListSource& source = FEHelpers::HeroListSource::Instance();
    FEHelpers::HeroDisplayList heroes;
    source.GetRaceHeroList(0, heroes);
    EXPECT_TRUE(heroes.empty());  // no mod loaded
    EXPECT_EQ(source.GetRaceIndex("ordovars"), 255);

    ModSetup setup;
    setup.AddRace(RaceBlueprint{3, "ordovars", "ordo", {"warlord", "seer"}});
    setup.AddRace(RaceBlueprint{5, "vesk", "", {}});
    ModSetup::SetInstance(&setup);
    struct Case
    {
        uint8_t race;
        size_t heroes;
        const char* name;
        bool known;
    };
    // Race 5 exists without heroes and race 4 was not added; both give an empty list, and the name
    // lookups tell them apart.
    const Case cases[] = {{3, 2, "ordovars", true}, {5, 0, "vesk", true}, {4, 0, "", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.race));
        source.GetRaceHeroList(c.race, heroes);
        EXPECT_EQ(heroes.size(), c.heroes);
        EXPECT_EQ(source.GetRaceName(c.race), c.name);
        std::u16string display = u"unchanged";
        EXPECT_EQ(source.GetRaceDisplayName(c.race, display), c.known);
        EXPECT_EQ(display,
                  c.known ? std::u16string(c.name, c.name + std::strlen(c.name)) : u"unchanged");
    }
    source.GetRaceHeroList(3, heroes);
    EXPECT_EQ(heroes[1].name, u"seer");
    // The lookup ignores case and also accepts the second name; 255 means no such race.
    EXPECT_EQ(source.GetRaceIndex("ORDO"), 3);
    EXPECT_EQ(source.GetRaceIndex("Vesk"), 5);
    EXPECT_EQ(source.GetRaceIndex("thallic"), 255);
    EXPECT_FALSE(source.IsSurvivalModeActive());
    source.GetSurvivalHeroList(heroes);
    EXPECT_TRUE(heroes.empty());  // no survival state
    ModSetup::SetInstance(nullptr);
}
}  // namespace
