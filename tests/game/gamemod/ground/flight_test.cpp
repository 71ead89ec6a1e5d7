// Flying units: flight dynamics over the ground planner in the flying occupancy layer, at their
// height above the terrain; the flight extension marks them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/corvane/command/worldcommandwritestream.h"

#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/dynamics/flightdynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/flightextinfo.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

class FlightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ground.Generate();
        flyer = ground.MoverWith({"moving_ext", "flight_ext"}, 1, 6.0f, 4.0f, 6.0f, 0.0f);
        auto flight = std::make_unique<FlightExtInfo>();
        flight->targetHeight = 5.0f;
        flight->initialHeight = 6.0f;
        ground.AddBag(flyer, FlightExtInfo::kKey, std::move(flight));
    }
    static FlightDynamics& Flight(const Entity& entity)
    {
        return static_cast<FlightDynamics&>(GroundWorld::Ground(entity));
    }

    GroundWorld ground{64, 64};
    const PropertyBagGroup* flyer = nullptr;
};

TEST_F(FlightTest, AFlyerFliesItsPathAtItsHeightInTheFlyingLayer)
{
    Entity* kite = ground.Unit(flyer, -20.5f, 0.5f);
    Entity* walker = ground.Unit(ground.Mover(1, 4.0f), 0.5f, 0.5f);
    ASSERT_EQ(kite->GetController()->GetDynamics()->GetDynamicsType(), EntityDynamics::DT_Flight);
    EXPECT_NE(kite->GetController()->QI(EXTID_Flight), nullptr);
    EXPECT_EQ(walker->GetController()->QI(EXTID_Flight), nullptr);
    // The spawn placement lifts it to the blueprint's initial height.
    LiftFlyerToItsInitialHeight(*kite);
    EXPECT_EQ(Flight(*kite).GetHeightAboveTerrain(), 6.0f);
    EXPECT_EQ(GroundWorld::Ground(*kite).GetLayer(0).GetEntry(0).layerMask, 4u);
    EXPECT_EQ(GroundWorld::Ground(*walker).GetLayer(0).GetEntry(0).layerMask, 2u);

    // Its way east lies through the walker's cell: in its own layer it flies straight over it.
    const double flownBefore = FlightDynamics::GetDistanceFlown();
    Flight(*kite).RequestMove(GroundWorld::At(20.5f, 0.5f));
    float highest = 0.0f;
    float lowest = 100.0f;
    for (int32_t tick = 0; tick < 120 && Flight(*kite).GetMoveResult() == EntityDynamics::MR_Moving;
         ++tick)
    {
        ground.Step();
        highest = std::max(highest, kite->GetPosition().y);
        lowest = std::min(lowest, kite->GetPosition().y);
        EXPECT_NEAR(kite->GetPosition().z, 0.5f, 1e-4f) << tick;
    }
    EXPECT_EQ(Flight(*kite).GetMoveResult(), EntityDynamics::MR_Arrived);
    EXPECT_EQ(kite->GetPosition().x, 20.5f);
    EXPECT_EQ(lowest, 6.0f);
    EXPECT_EQ(highest, 6.0f);
    EXPECT_NEAR(FlightDynamics::GetDistanceFlown() - flownBefore, 41.0, 1e-3);
    // The walker stood where it was.
    EXPECT_EQ(walker->GetPosition().x, 0.5f);
}

TEST_F(FlightTest, AFlyerNotPlacedByTheSpawnCodeSkimsTheGround)
{
    Entity* kite = ground.Unit(flyer, 0.5f, 0.5f);
    Flight(*kite).RequestMove(GroundWorld::At(5.5f, 0.5f));
    ground.Step(3);
    EXPECT_EQ(Flight(*kite).GetHeightAboveTerrain(), 0.0f);
    EXPECT_EQ(kite->GetPosition().y, 0.0f);
    EXPECT_GT(kite->GetPosition().x, 0.5f);
}
// The height goes with the saved movement; a flight record that does not read (a height that
// is no number or out of range, another version, a cut record) is refused and changes nothing.
TEST_F(FlightTest, TheHeightIsSavedWithTheMovementAndABadRecordIsRefused)
{
    Entity* kite = ground.Unit(flyer, 0.5f, 0.5f);
    Entity* copy = ground.Unit(flyer, 10.5f, 10.5f);
    LiftFlyerToItsInitialHeight(*kite);
    Flight(*kite).RequestMove(GroundWorld::At(12.5f, 0.5f));
    ground.Step(4);
    const std::vector<uint8_t> saved = Flight(*kite).SaveState();
    ASSERT_TRUE(Flight(*copy).RestoreState(saved));
    EXPECT_EQ(Flight(*copy).GetHeightAboveTerrain(), 6.0f);
    EXPECT_EQ(Flight(*copy).SaveState(), saved);

    const auto withFlight = [&](uint8_t version, float height)
    {
        WorldCommandWriteStream stream{WorldCommandWriteStream::SavedRecord{}};
        stream.Transfer(version, height);
        const auto& tail = stream.GetBytes();
        std::vector<uint8_t> bytes(saved.begin(),
                                   saved.end() - static_cast<std::ptrdiff_t>(tail.size()));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    EXPECT_EQ(withFlight(1, 6.0f), saved);
    Flight(*copy).SetHeightAboveTerrain(2.0f);
    const std::vector<uint8_t> before = Flight(*copy).SaveState();
    for (const std::vector<uint8_t>& bad :
         {withFlight(1, std::numeric_limits<float>::quiet_NaN()), withFlight(1, -1.0f),
          withFlight(1, 100.5f), withFlight(2, 6.0f),
          std::vector<uint8_t>(saved.begin(), saved.end() - 1), std::vector<uint8_t>{}})
    {
        EXPECT_FALSE(Flight(*copy).RestoreState(bad)) << bad.size();
        EXPECT_EQ(Flight(*copy).SaveState(), before);
    }
}
}  // namespace
