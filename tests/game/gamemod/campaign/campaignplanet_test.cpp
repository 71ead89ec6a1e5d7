#include "game/gamemod/campaign/campaignplanet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A location that tells which of its planet's locations were still there when it went.
class WatchedLocation : public CampaignLocation
{
public:
    WatchedLocation(CampaignPlanet* planet, std::vector<size_t>& seen)
        : CampaignLocation(planet), m_seen(seen)
    {
    }
    ~WatchedLocation() override { m_seen.push_back(GetParent()->locations.size()); }

private:
    std::vector<size_t>& m_seen;
};

TEST(CampaignPlanetTest, NewPlanetIsStarVisibleWithEmptyTexts)
{
    const CampaignPlanet planet;
    EXPECT_TRUE(planet.starVisible);
    EXPECT_FALSE(planet.visible);
    EXPECT_EQ(planet.vyrmidRating, 0);
    EXPECT_EQ(planet.visitCount, 0);
    EXPECT_TRUE(planet.locations.empty());
    EXPECT_EQ(planet.id[0], '\0');
    EXPECT_EQ(planet.campaignIconPath[0], '\0');
    EXPECT_EQ(planet.briefingImagePath[0], '\0');
    for (const LocString* text :
         {&planet.GetName(), &planet.GetSectorType(), &planet.GetGridId(), &planet.GetPopulation()})
    {
        EXPECT_TRUE(text->IsEmpty());
    }
    EXPECT_EQ(&planet.GetGridId(), &planet.gridId);  // the text itself, no copy
}

TEST(CampaignPlanetTest, DestructionSkipsANullLocation)
{
    std::vector<size_t> seen;
    {
        CampaignPlanet planet;
        planet.locations.push_back(std::make_unique<WatchedLocation>(&planet, seen));
        planet.locations.push_back(nullptr);
        planet.locations.push_back(std::make_unique<WatchedLocation>(&planet, seen));
    }
    // Both went in table order while the planet's vector still stood.
    EXPECT_EQ(seen, (std::vector<size_t>{3, 3}));
}
}  // namespace
