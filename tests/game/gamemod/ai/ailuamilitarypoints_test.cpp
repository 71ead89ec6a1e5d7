// The military library over a small world of the sample content: what the scripts learn of a
// strategic point (its capture record and priority, who captures it, whether it is secured)
// and the range of the threat over every military point.

#include <gtest/gtest.h>

#include <string>

#include "aisampleworld.h"
#include "aitestsupport.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"

namespace
{
using aitest::SampleWorld;

// The fixture sets up a keep for each side, a neutral strategic point between them and a line
// squad of each side 4 units from that point, then starts the host AI and leaves the Lua globals
// ai, p and hq in its state. The tests change the point or the threat map in C++ and read the
// effect back through the scripts. A fatal failure in SetUp keeps the test body from running, so
// the bodies can use w.host and point without checking them.
class MilitaryPointsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(w.ready);
        w.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kHost, {-100.0f, 0.0f, 0.0f});
        w.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kEnemy, {100.0f, 0.0f, 0.0f});
        // The only neutral point spawned here, so index 0 in the script below can mean no other;
        // the enemy's single keep does the same for hq.
        point = w.Spawn("ebps\\neutral\\strategic_point", Player::InvalidID, {0.0f, 0.0f, 40.0f});
        ASSERT_NE(point, nullptr);
        ours = w.MakeLine(SampleWorld::kHost, {-4.0f, 0.0f, 40.0f});
        theirs = w.MakeLine(SampleWorld::kEnemy, {4.0f, 0.0f, 40.0f});
        ASSERT_TRUE(w.StartHost());
        // This chunk runs in the host's own state and so has to come after StartHost. The globals
        // it sets stay there for every later Eval of the same test.
        ASSERT_EQ(Error("ai = AIPlayer_GetLocal(" + std::to_string(SampleWorld::kHost) +
                        ")\n"
                        "p = Military_GetNeutralMilitaryPointAt(ai, 0)\n"
                        "hq = Military_GetMilitaryPointAt(ai, Player_FromId(" +
                        std::to_string(SampleWorld::kEnemy) + "), 0)"),
                  "");
    }
    // An empty string means the chunk ran; anything else is the error text.
    std::string Error(const std::string& text)
    {
        return aitest::RunError(*w.host->GetState(), text);
    }
    // The answer comes back as text, so the tests compare with "true", "nil" or "3.5" rather than
    // with typed values.
    std::string Eval(const std::string& expression)
    {
        return aitest::Evaluate(*w.host->GetState(), expression);
    }

    SampleWorld w{"ailuamilitarypoints"};
    Entity* point = nullptr;
    Squad* ours = nullptr;
    Squad* theirs = nullptr;
};

TEST_F(MilitaryPointsTest, TheScriptsLearnWhoCapturesAStrategicPoint)
{
    // Ties the script's p to the C++ point by its game ID. The checks below change the entity and
    // ask about p, which proves something only if both are the same object.
    ASSERT_EQ(Eval("Entity_GetGameID(Military_GetMilitaryPointEntity(p)) == " +
                   std::to_string(point->GetID())),
              "true");
    AICapturePoint* record = w.host->GetCapturePointRegistry()->FindByEntity(*point);
    ASSERT_NE(record, nullptr);
    record->SetPriority(3.5f);
    StrategicPointExt* extension = GetEntityStrategicPointExt(point);
    ASSERT_NE(extension, nullptr);

    struct Case
    {
        const char* note;
        Squad* capturer;  // null: none
        int32_t state;    // the point's capture state; 0 leaves it
        const char* byUs;
        const char* byEnemy;
        const char* secured;
    };
    // The order of the rows matters: capturers are cleared before each row, but the capture state
    // is not put back, so the row that sets it to secured comes last.
    const Case cases[] = {
        {"nobody captures it", nullptr, 0, "false", "false", "false"},
        {"an enemy line captures it", theirs, 0, "false", "true", "false"},
        {"our line captures it", ours, 0, "true", "false", "false"},
        {"secured", nullptr, StrategicPointExt::CS_Secured, "false", "false", "true"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        // Both squads are removed, whichever was added, so that a row starts without capturers. In
        // the first pass neither has been added yet, so removing a squad that is not capturing has
        // to be harmless.
        for (Squad* squad : {ours, theirs})
        {
            extension->RemoveCapturer(*squad);
        }
        if (c.capturer != nullptr)
        {
            ASSERT_TRUE(extension->AddCapturer(*c.capturer));
        }
        if (c.state != 0)
        {
            extension->SetCaptureState(c.state);
        }
        EXPECT_EQ(Eval("Military_IsMilitaryPointBeingCapturedByUs(ai, p)"), c.byUs);
        EXPECT_EQ(Eval("Military_IsMilitaryPointBeingCapturedByEnemy(ai, p)"), c.byEnemy);
        EXPECT_EQ(Eval("Military_MilitaryPointIsSecuredPoint(p)"), c.secured);
        // The priority and the capture point do not depend on the row: they are asked again each
        // time to show that capturers and capture state leave them alone.
        EXPECT_EQ(Eval("Military_GetMilitaryPointCapturePriority(ai, p)"), "3.5");
        EXPECT_EQ(Eval("Military_GetCapturePointFromMilitaryPoint(ai, p) ~= nil"), "true");
    }
    // A headquarters is no strategic point.
    EXPECT_EQ(Eval("Military_GetCapturePointFromMilitaryPoint(ai, hq)"), "nil");
    // A valid point without a capture record answers 0 and raises no error, unlike the dead point
    // below.
    EXPECT_EQ(Eval("Military_GetMilitaryPointCapturePriority(ai, hq)"), "0");

    // A point that has gone is no longer valid: its questions are errors.
    point->ClearEntityFlag(Entity::EF_Alive);
    // The script still holds p, but the cleared flag makes it invalid. This has to follow every
    // other question about p, since they would fail from here on.
    EXPECT_EQ(Eval("Military_IsMilitaryPointValid(p)"), "false");
    EXPECT_NE(
        Error("Military_GetCapturePointFromMilitaryPoint(ai, p)").find("AIMilitaryPoint not valid"),
        std::string::npos);
}

TEST_F(MilitaryPointsTest, TheThreatRangeSpansEveryMilitaryPoint)
{
    // The enemy's headquarters under an enemy force, our own under ours.
    AIThreatMap& map = *w.host->GetThreatMap();
    // The two sources differ only in place and side, so the side alone decides the sign: positive
    // under the enemy, negative under our own force.
    for (const auto& [x, side] :
         {std::pair{100.0f, AIThreatMap::SIDE_Enemy}, std::pair{-100.0f, AIThreatMap::SIDE_Ally}})
    {
        AIThreatMap::Source source;
        source.position = {x, 0.0f, 0.0f};
        source.reach = 10.0f;
        source.discRadius = 10.0f;
        source.side = side;
        source.rating.durability[0] = 50.0f;
        source.rating.rangedDamage[0] = 5.0f;
        source.rating.members = 1;
        map.AddSource(source);
    }
    // Both sources go in before the one swap, and every threat below is read after it.
    map.SwapGrids();
    const float enemyHQ = map.GetCombinedThreat({100.0f, 0.0f, 0.0f});
    const float ownHQ = map.GetCombinedThreat({-100.0f, 0.0f, 0.0f});
    ASSERT_GT(enemyHQ, 0.0f);
    ASSERT_LT(ownHQ, 0.0f);
    // The expected number goes through Eval as well, so that Lua prints both sides alike;
    // std::to_string alone would give a form such as 12.500000 where Lua prints 12.5.
    EXPECT_EQ(Eval("Military_GetCombinedThreatAtMilitaryPoint(ai, hq, false)"),
              Eval(std::to_string(enemyHQ)));
    // Of the three points the enemy keep is positive, our keep negative and p zero, so the maximum
    // has to be the value at hq and the minimum has to lie below 0.
    EXPECT_EQ(Eval("Military_GetMaxCombinedThreatAtMilitaryPoint(ai) == "
                   "Military_GetCombinedThreatAtMilitaryPoint(ai, hq, false)"),
              "true");
    EXPECT_EQ(Eval("Military_GetMinCombinedThreatAtMilitaryPoint(ai) < 0"), "true");
    // The neutral point is about 108 units from either source (100 across, 40 along), far beyond
    // their reach of 10, so nothing adds up there.
    EXPECT_EQ(Eval("Military_GetCombinedThreatAtMilitaryPoint(ai, p, false)"), "0");
    // With the recent deaths: none here, so the same fight.
    EXPECT_EQ(Eval("Military_GetCombinedThreatAtMilitaryPoint(ai, hq, true) == "
                   "Military_GetCombinedThreatAtMilitaryPoint(ai, hq, false)"),
              "true");
    // Only the order is checked: a maximum over all points cannot be below the value at one of
    // them.
    EXPECT_EQ(Eval("Military_GetMaxCombinedImportanceAtMilitaryPoint(ai) >= "
                   "Military_GetCombinedImportanceAtMilitaryPoint(ai, p)"),
              "true");
}
}  // namespace
