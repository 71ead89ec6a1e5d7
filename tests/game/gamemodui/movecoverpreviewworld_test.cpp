// The cover preview's questions answered over a small game world, and the preview over it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/propertybags/formationbag.h"
#include "game/gamemod/simulation/propertybags/postureextinfo.h"
#include "game/gamemod/simulation/propertybags/squadformationextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/movecoverpreview.h"

namespace
{
constexpr uint32_t kLocal = 1003;  // on the side of player 1000
constexpr uint32_t kGone = 4242;   // never issued

// Gives neutral answers and draws nothing, since the tests here look at the squad and its
// placements and not at icons. Positions pass through unclamped, so a placement can be compared
// directly with the aimed target.
class NullScene final : public CoverPreviewScene
{
public:
    bool IsPointerOverUI() const override { return false; }
    Math::Vector3f ClampPositionToWorld(const Math::Vector3f& point) const override
    {
        return point;
    }
    float TerrainHeight(float, float) const override { return 0.0f; }
    std::string PreviewIconName(int32_t, bool) const override { return {}; }
    Inv::RefBase PreviewIconTexture(int32_t, bool) const override { return {}; }
    bool HasObjectCover(uint32_t) const override { return false; }
    void FlashCoverObject(uint32_t, int32_t) override {}
    void DrawTriangles(const Inv::RefBase&, const RenderProxy::Vertex*, uint32_t) override {}
};

class GameCoverPreviewWorldTest : public ::testing::Test
{
protected:
    // Sets up two squads of the same soldiers, one for the local player and one for the enemy, so
    // that the answers for them differ by owner and not by blueprint.
    GameCoverPreviewWorldTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        auto player = std::make_unique<ModPlayer>(kLocal);
        // The raw pointer is taken before the move below hands ownership to the world; it stays
        // usable as long as sim keeps the player.
        local = player.get();
        sim.world.AddPlayer(std::move(player));
        const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 20.0f);
        const PropertyBagGroup* rifleman = simtest::MakeCombatUnit(
            sim.blueprints, "rifleman", 60.0f, {{simtest::TestWeaponBlueprints::Entry(rifle)}},
            nullptr, {"moving_ext"});
        // members that stand in postures: an infantry squad
        const_cast<PropertyBagGroup&>(*rifleman).AddBag(PostureExtInfo::kKey,
                                                        std::make_unique<PostureExtInfo>());
        sim.blueprints.SetValue(rifleman, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(rifleman, "combat_ext", "max_range", 20.0f);
        // This squad has no formation extension, so LayoutSquad has nothing to place its members
        // with. SpawnFormedSquad builds the squad that has one.
        const PropertyBagGroup* squad = sim.SquadBlueprint("squad", {"squad_combat_behaviour_ext"});
        ours = sim.SpawnSquad(squad, rifleman, kLocal, 2, 0.0f, 0.0f, 2.0f);
        // The local variable hides the member of the same name, so this-> is needed. The member is
        // kept because SpawnFormedSquad spawns from the same blueprint later.
        this->rifleman = rifleman;
        theirs = sim.SpawnSquad(squad, rifleman, simtest::kEnemy, 2, 10.0f, 0.0f, 2.0f);
    }

    simtest::SimWorld sim;
    simtest::TestWeaponBlueprints weapons;
    ModPlayer* local = nullptr;
    // A squad of the local player whose formation puts two members side by side, 2 apart.
    Squad* SpawnFormedSquad()
    {
        const PropertyBagGroup* formationGroup =
            sim.blueprints.Make("formation\\pair", {"formation_bag"}, 2);
        const PropertyBagGroup* distributionGroup =
            sim.blueprints.Make("squad_distribution\\pair", {}, 24);
        auto formation = std::make_unique<FormationBag>();
        // At scale 1 the two spots lie at x = -1 and x = 1 on one line, which gives the distance
        // of 2 the formation test measures.
        Read(*formation,
             "scale = 1\nspot_offsets = {\n"
             "  { x = -1, y = 0, element = \"core\" },\n"
             "  { x = 1, y = 0, element = \"core\" },\n}\n");
        const_cast<PropertyBagGroup*>(formationGroup)
            ->AddBag(FormationBag::kKey, std::move(formation));
        auto distribution = std::make_unique<SquadDistributionBag>();
        // The 2 matches the two "core" spots of the formation and the two members spawned below.
        distribution->rows.push_back({2, 0, 0, 0});
        const_cast<PropertyBagGroup*>(distributionGroup)
            ->AddBag(SquadDistributionBag::kKey, std::move(distribution));
        auto info = std::make_unique<SquadFormationExtInfo>();
        // The table has a single entry, the pair formation. Both this and the distribution are
        // pointers to groups that the blueprint store made, so nothing is copied.
        info->coverFormationTable.assign(1, formationGroup);
        info->squadDistribution = distributionGroup;
        const PropertyBagGroup* squad = sim.blueprints.Make(
            "formed", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
        // The bag has to be filled before this move, which leaves info empty, and added before the
        // squad is spawned from the blueprint. The const_cast is needed because the store hands
        // out groups as const.
        const_cast<PropertyBagGroup*>(squad)->AddBag(SquadFormationExtInfo::kKey, std::move(info));
        // Placed at (-20, 0), away from the two squads of the constructor. The formation test
        // derives its default facing from this position.
        return sim.SpawnSquad(squad, rifleman, kLocal, 2, -20.0f, 0.0f, 2.0f);
    }

    // Fills a property bag from attribute text, so a formation can be written the way a tuning
    // file would hold it. The header line is added here and callers pass only the body.
    template <class Bag>
    static void Read(Bag& bag, const std::string& text)
    {
        AttributeTree tree;
        AttrReadError error;
        // ASSERT_TRUE needs a function that returns void, hence the output parameter. A failure
        // leaves Read but not its caller, which would go on with an unfilled bag.
        ASSERT_TRUE(AttrText::Parse(("attrib 1\n" + text).c_str(), tree, error));
        AttributesInterface attributes(tree, "test");
        const PropertyBagGroup group("test\\bag", "test\\bag", Bag::kGroupType, 1);
        bag.Load(attributes, group);
    }

    Squad* ours = nullptr;
    Squad* theirs = nullptr;
    const PropertyBagGroup* rifleman = nullptr;
};
}  // namespace

TEST_F(GameCoverPreviewWorldTest, AnswersFollowTheSimulation)
{
    const GameCoverPreviewWorld world(sim.world, local);
    const uint32_t member = ours->GetMemberIDs()[0];
    const uint32_t enemy = theirs->GetMemberIDs()[0];
    // One-element arrays, because the query takes a span of ids.
    const uint32_t own[] = {member};
    const uint32_t foreign[] = {enemy};
    EXPECT_TRUE(world.EntityExists(member));
    EXPECT_FALSE(world.EntityExists(kGone));
    EXPECT_TRUE(world.LocalPlayerControlsAllEntities(own));
    // The same query with an enemy's id: the owner decides, not whether the entity exists.
    EXPECT_FALSE(world.LocalPlayerControlsAllEntities(foreign));
    EXPECT_TRUE(world.HasPosture(member));
    EXPECT_FALSE(world.HasPosture(kGone));
    EXPECT_EQ(world.SquadOf(member), ours->GetID());
    // 0 stands for no squad, which the preview also reports when it has chosen none.
    EXPECT_EQ(world.SquadOf(kGone), 0u);
    // An enemy counts as well; the question is whether the entity lives, not whose it is.
    EXPECT_TRUE(world.IsAliveAndSpawned(enemy));
    EXPECT_FALSE(world.IsAliveAndSpawned(kGone));

    const Math::Vector3f ground{30.0f, 0.0f, 30.0f};
    EXPECT_EQ(world.SquadDefaultCommand(ours->GetID(), 0, &ground), kCoverPreviewMoveCommand);
    // Over an enemy the exact command is left open; what matters to the preview is that it is not
    // the move command, since it lays out nothing for another command.
    EXPECT_NE(world.SquadDefaultCommand(ours->GetID(), enemy, &ground), kCoverPreviewMoveCommand);
    // An unknown squad has no default command, which is 0 and so never equal to the move command
    // checked above.
    EXPECT_EQ(world.SquadDefaultCommand(kGone, 0, &ground), 0);

    // no formation extension, no cover maps, no cover tuning
    std::vector<std::pair<uint32_t, Math::Vector2f>> layout;
    EXPECT_FALSE(world.LayoutSquad(ours->GetID(), {30.0f, 30.0f}, {0.0f, 1.0f}, layout));
    EXPECT_TRUE(layout.empty());
    // -1 means that no cover type is known. It has to differ from 0, which is a valid index into
    // the cover types.
    EXPECT_EQ(world.CoverAt({30.0f, 30.0f}).type, -1);
    EXPECT_FALSE(world.LeaderSafeInCover(ours->GetID(), 0));
    EXPECT_FALSE(world.TypeFlags(0).showPreviewIcon);
    // A negative type must not be used as an index; the answer is that nothing is shown, the same
    // as for a type without tuning.
    EXPECT_FALSE(world.TypeFlags(-1).showPreviewIconOnConfirm);
    Math::Vector2f direction;
    // The squad id was never issued, so there is nothing to measure a threat from, and false tells
    // the caller not to use direction.
    EXPECT_FALSE(world.ThreatDirection(kGone, {0.0f, 0.0f}, direction));
    EXPECT_EQ(world.SquadMembers(ours->GetID()), ours->GetMemberIDs());
}

TEST_F(GameCoverPreviewWorldTest, ThePreviewPicksTheSquadButLaysNothingOutWithoutAFormation)
{
    const GameCoverPreviewWorld world(sim.world, local);
    NullScene scene;
    MoveCoverPreview preview(scene);
    CoverPreviewFrame frame;
    frame.hasTarget = true;
    frame.target = {30.0f, 0.0f, 30.0f};
    frame.subSelection = ours->GetMemberIDs();
    frame.selected = ours->GetMemberIDs();
    preview.Update(0.0f, frame);
    preview.Compute(world);
    // The squad is settled before the layout is tried, so it is reported even though the failed
    // layout leaves no placements.
    EXPECT_EQ(preview.GetPreviewedSquad(), ours->GetID());
    EXPECT_TRUE(preview.GetPlacements().empty());

    // another player's squad: not previewed
    MoveCoverPreview other(scene);
    // Both lists have to change, as the frame carries the sub-selection and the whole selection
    // separately.
    frame.subSelection = theirs->GetMemberIDs();
    frame.selected = theirs->GetMemberIDs();
    other.Update(0.0f, frame);
    other.Compute(world);
    // The squad belongs to the enemy, so the preview stops before choosing it, unlike the case
    // above where only the layout failed.
    EXPECT_EQ(other.GetPreviewedSquad(), 0u);
}

TEST_F(GameCoverPreviewWorldTest, TheFormationPlacesEveryMemberAndThePreviewFollows)
{
    Squad* formed = SpawnFormedSquad();
    const GameCoverPreviewWorld world(sim.world, local);
    std::vector<std::pair<uint32_t, Math::Vector2f>> layout;
    // Facing (0, 1) looks along +z, so the pair spreads along x: the members are expected near
    // (29, 30) and (31, 30).
    ASSERT_TRUE(world.LayoutSquad(formed->GetID(), {30.0f, 30.0f}, {0.0f, 1.0f}, layout));
    ASSERT_EQ(layout.size(), 2u);
    for (const auto& [id, at] : layout)
    {
        EXPECT_NE(std::find(formed->GetMemberIDs().begin(), formed->GetMemberIDs().end(), id),
                  formed->GetMemberIDs().end());
        EXPECT_NEAR(at.y, 30.0f, 0.5f);
        EXPECT_NEAR(std::fabs(at.x - 30.0f), 1.0f, 0.5f);
    }
    // The check in the loop takes the absolute distance and would accept both members on the same
    // side; this rules that out.
    EXPECT_NE(layout[0].second.x, layout[1].second.x);

    NullScene scene;
    MoveCoverPreview preview(scene);
    CoverPreviewFrame frame;
    frame.hasTarget = true;
    frame.target = {30.0f, 0.0f, 30.0f};
    frame.subSelection = formed->GetMemberIDs();
    frame.selected = formed->GetMemberIDs();
    // No facing is set, so the preview has to work it out from the squad's position. The layout
    // above was given its facing directly.
    preview.Update(0.0f, frame);
    preview.Compute(world);
    const std::vector<CoverPreviewPlacement> placements = preview.GetPlacements();
    ASSERT_EQ(placements.size(), 2u);
    for (const CoverPreviewPlacement& placement : placements)
    {
        EXPECT_EQ(placement.coverType, -1);  // no cover maps: no cover, nothing shown
        EXPECT_FALSE(placement.shown);
        EXPECT_FALSE(placement.objectCover);
    }
    // facing from the squad near (-20, 0) to the target: the pair stands about across that
    // line, 2 apart, centred on the target
    const Math::Vector3f& a = placements[0].transform.position;
    const Math::Vector3f& b = placements[1].transform.position;
    // Tighter than the 0.5 allowed above: whatever the facing, turning the formation must keep the
    // members 2 apart and centred on the target.
    EXPECT_NEAR(std::hypot(a.x - b.x, a.z - b.z), 2.0f, 1e-3f);
    EXPECT_NEAR((a.x + b.x) / 2.0f, 30.0f, 1e-3f);
    EXPECT_NEAR((a.z + b.z) / 2.0f, 30.0f, 1e-3f);
    // The cosine of the angle between the pair's line and the way from (-20, 0) to (30, 30), which
    // is (50, 30): the dot product over the two lengths, 2 and about 58.3. A right angle gives 0.
    // The tolerance of 0.05, about 3 degrees, allows for the squad's position being only near
    // (-20, 0).
    const float across =
        ((a.x - b.x) * 50.0f + (a.z - b.z) * 30.0f) / (2.0f * std::hypot(50.0f, 30.0f));
    EXPECT_NEAR(across, 0.0f, 0.05f);
}
