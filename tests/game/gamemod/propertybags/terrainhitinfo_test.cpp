// Ground marks read from blueprints: the splat list (default entry, duplicates by file name,
// refused long names), the deformation description under both node names, the "terrain_hit"
// block and its placement through the mark service, and the weapon area effect with its
// falloff table, its caps and its sweep fix-ups, also as the weapon bag loads it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/actions/core/terrainhitinfo.h"
#include "game/gamemod/simulation/actions/core/terrainmarkservice.h"
#include "game/gamemod/simulation/actions/core/weaponareaeffect.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "support/contentcapture.h"

namespace
{
using testsupport::ContentCapture;

// Records what the placement hands over; every point lies on "material\\mud" when x < 0.
class RecordingMarks : public TerrainMarkService
{
public:
    // Installs itself as the mark service for as long as it lives, so the loaders and placement
    // functions under test reach this recorder without being handed it.
    RecordingMarks() { SetInstance(this); }
    // Clears the instance so that no later test calls into a destroyed recorder.
    ~RecordingMarks() override { SetInstance(nullptr); }
    // Copies the name out at once, so the record does not depend on how long the description
    // lives.
    void AddDeformationName(const TerrainDeformDesc* description) override
    {
        deformationNames.push_back(description->name);
    }
    void AddSplatName(const std::string& name) override { splatNames.push_back(name); }
    // Keeps the name alone. The undo sink is never called, so a caller gets no undo object from
    // this service.
    void ApplyDeformation(const Math::Matrix43f&, const TerrainDeformDesc& description,
                          TerrainDeformManager::UndoSink) override
    {
        applied.push_back(description.name);
    }
    void UndoDeformation(std::unique_ptr<TerrainDeformUndo>) override {}
    // Returns the number of splats so far as the handle: the first gets 1, so 0 is never handed
    // out. Name, size and lifetime go into three lists that share an index.
    uint32_t CreateSplat(const std::string& name, const Math::Vector3f&, float size,
                         int32_t lifetime, float) override
    {
        splats.push_back(name);
        sizes.push_back(size);
        lifetimes.push_back(lifetime);
        return static_cast<uint32_t>(splats.size());
    }
    void NoticeTerrainChange(const Math::Vector3f&, float radius) override
    {
        notices.push_back(radius);
    }
    // The sign of x picks the ground: -1 is mud, while 0 and 1 are stone. Tests choose the
    // material by choosing the position.
    std::string GetTerrainMaterialName(float x, float) const override
    {
        return x < 0.0f ? "material\\mud" : "material\\stone";
    }

    std::vector<std::string> deformationNames;
    std::vector<std::string> splatNames;
    std::vector<std::string> applied;
    std::vector<std::string> splats;
    std::vector<float> sizes;
    std::vector<int32_t> lifetimes;
    std::vector<float> notices;
};

// Loads three materials and offers helpers that parse a piece of attribute text and run one loader
// on it. The members are built before the constructor body runs, so the recorder is already
// installed when the folder loads, and as the last member it is destroyed first.
class TerrainHitTest : public ::testing::Test
{
protected:
    TerrainHitTest()
    {
        folder.Write("Material/mud.attr", "material_bag = { cover_type = \"tp_open\" }");
        // Shares its file name "mud" with the material above but lies in another folder, which
        // gives the splat list its duplicate.
        folder.Write("Material/wet/mud.attr", "material_bag = { cover_type = \"tp_open\" }");
        folder.Write("Material/stone.attr", "material_bag = { cover_type = \"tp_open\" }");
        folder.Load();
    }
    // Parses `body` as the node "node" and calls `read` inside it.
    template <class Read>
    void ReadNode(const std::string& body, Read read)
    {
        AttributeTree tree;
        AttrReadError error;
        // ASSERT leaves just this function, which must return void for it. After a parse failure
        // the helpers below go on and return their default-constructed result, with the test
        // already marked as failed.
        ASSERT_TRUE(AttrText::Parse("attrib 1\nnode = { " + body + " }\n", tree, error))
            << error.message;
        // The name given here is the blueprint that messages cite, as the test of the bad reaction
        // radius checks.
        AttributesInterface attributes(tree, "weapons\\weapon\\grenade");
        attributes.EnterTable("node");
        read(attributes);
        attributes.LeaveTable();
    }
    // Reads the entries into a new list. Names that are kept also go to the recorder, so each call
    // can add to splatNames.
    SplatList Splats(const std::string& entries)
    {
        SplatList list;
        ReadNode("splat_list = { " + entries + " }",
                 [&](AttributesInterface& attributes) { LoadSplatList(attributes, list); });
        return list;
    }
    // Starts from a default-constructed record, so what the text leaves out shows the loader's
    // defaults rather than values of an earlier call.
    WeaponAreaEffect AreaEffect(const std::string& body)
    {
        WeaponAreaEffect record;
        ReadNode("area_effect = { " + body + " }", [&](AttributesInterface& attributes)
                 { LoadWeaponAreaEffect(attributes, record, ActionInfoRegistry::Global()); });
        return record;
    }

    testsupport::BlueprintFolder folder;
    RecordingMarks marks;
};

TEST_F(TerrainHitTest, SplatListDefaultEntryDuplicatesAndRefusedNames)
{
    ContentCapture content;
    // Five entries, numbered from 0 in messages: a plain one, the default with its empty material,
    // a duplicate by file name, an unknown material, and a texture name of 300 characters.
    const SplatList list = Splats(
        "{ terrain_material = \"material\\mud\", splat_texture = \"splat_mud\" },"
        "{ terrain_material = \"\", splat_texture = \"splat_dirt\" },"
        "{ terrain_material = \"material\\wet\\mud\", splat_texture = \"splat_wet\" },"
        "{ terrain_material = \"material\\nowhere\", splat_texture = \"splat_x\" },"
        "{ terrain_material = \"material\\stone\", splat_texture = \"" +
        std::string(300, 'a') + "\" }");
    // The first two remain. "material\wet\mud" clashes with "material\mud" on "mud", no blueprint
    // is named "nowhere", and 300 characters exceed the limit of 255.
    ASSERT_EQ(list.size(), 2u);
    // Refused entries must not reach the service either. This is checked before the second Splats
    // call below, which adds another name.
    EXPECT_EQ(marks.splatNames, (std::vector<std::string>{"splat_mud", "splat_dirt"}));
    EXPECT_EQ(content.Count("Duplicate terrain_material(material\\wet\\mud)"), 1u);
    EXPECT_EQ(content.Count("Invalid terrain_material(material\\nowhere)"), 1u);
    EXPECT_EQ(content.Count("longer than 255 characters in splat_list element (4)"), 1u);

    EXPECT_EQ(FindSplatTexture(list, "material\\mud"), "splat_mud");
    // The entry for stone was refused for its long name, so the lookup falls back to the entry
    // with the empty material.
    EXPECT_EQ(FindSplatTexture(list, "material\\stone"), "splat_dirt");
    const SplatList noDefault =
        Splats("{ terrain_material = \"material\\mud\", splat_texture = \"splat_mud\" }");
    EXPECT_FALSE(FindSplatTexture(noDefault, "material\\stone").has_value());

    // Placement asks the service for the ground's material: mud, then anything else.
    PlaceSplat({-1.0f, 0.0f, 0.0f}, 0.0f, 2.0f, list, -1);
    PlaceSplat({1.0f, 0.0f, 0.0f}, 0.0f, 2.0f, list, 30);
    // Stone has no entry here and there is no default, so nothing is created: three placements
    // leave two splats.
    PlaceSplat({1.0f, 0.0f, 0.0f}, 0.0f, 2.0f, noDefault, -1);
    EXPECT_EQ(marks.splats, (std::vector<std::string>{"splat_mud", "splat_dirt"}));
    // A lifetime of -1 reaches the service as 0, while 30 passes through unchanged.
    EXPECT_EQ(marks.lifetimes, (std::vector<int32_t>{0, 30}));
}

TEST_F(TerrainHitTest, TerrainHitBlockReadsDeformDeclAndFixesItsValues)
{
    ContentCapture content;
    TerrainHitInfo info;
    // Gives both node names at once, with different decal names, to show which one the block
    // takes.
    ReadNode(
        "terrain_hit = { radius_min = 5, radius_max = 2, chance_splat_only = 0.25,"
        " deform_decl = { deform_decal_file = \"crater\", rotation = 90, deform_type = \"odd\","
        "                 vertical_scale = 2, limited = false },"
        " deform_decal = { deform_decal_file = \"wrong\" },"
        " splats = { display_time = 3 } }",
        [&](AttributesInterface& attributes) { LoadTerrainHitInfo(attributes, info); });
    EXPECT_EQ(info.radiusMax, 2.0f);
    // The minimum gives way: 5 is lowered to the maximum of 2, and the maximum stays as written.
    EXPECT_EQ(info.radiusMin, 2.0f);
    EXPECT_EQ(content.Count("radius_min(5.0) is greater than radius_max (2.0)"), 1u);
    EXPECT_EQ(info.deformation.name, "crater");
    EXPECT_NEAR(info.deformation.rotation, 1.5707963f, 1e-6f);
    EXPECT_EQ(info.deformation.deformType, TerrainDeformDesc::DT_Additive);
    EXPECT_EQ(content.Count("Unknown deformation type: odd"), 1u);
    EXPECT_EQ(info.deformation.verticalScale, 2.0f);
    EXPECT_FALSE(info.deformation.limited);
    EXPECT_EQ(info.chanceSplatOnly, 0.25f);
    // Three seconds become 30 ticks, although the splats table lists no texture.
    EXPECT_EQ(info.displayTime, 30);
    // A single registration: the decal named in "deform_decal" is neither loaded nor handed to the
    // service.
    EXPECT_EQ(marks.deformationNames, (std::vector<std::string>{"crater"}));

    // The deformation action's node name is the other one.
    TerrainDeformDesc description;
    // The loader takes the node name as an argument, so the same reader serves both spellings.
    ReadNode("deform_decal = { deform_decal_file = \"pit\", deform_type = \"additive_from_min\" }",
             [&](AttributesInterface& attributes)
             { EXPECT_TRUE(LoadDeformDesc("deform_decal", attributes, description)); });
    EXPECT_EQ(description.name, "pit");
    EXPECT_EQ(description.deformType, TerrainDeformDesc::DT_AdditiveFromMin);
}

TEST_F(TerrainHitTest, DeformationNoticeRadiusAndSplatSize)
{
    struct Case
    {
        Math::Vector2f scale;
        float radius;
    };
    for (const Case& c : {Case{{4.0f, 2.0f}, 1.6f}, Case{{1.0f, 1.0f}, 1.0f}})
    {
        TerrainDeformDesc description;
        description.name = "crater";
        description.scale = c.scale;
        // Emptied for each case, so the one notice found afterwards belongs to this scale.
        marks.notices.clear();
        ApplyDeformationAt(Math::Matrix43f::Identity(), {}, description);
        ASSERT_EQ(marks.notices.size(), 1u);
        EXPECT_NEAR(marks.notices[0], c.radius, 1e-6f);
    }
    // Unlike the notices, this list is not cleared, so it holds one entry for each of the two
    // cases.
    EXPECT_EQ(marks.applied.size(), 2u);
    TerrainDeformDesc description;
    description.scale = {3.0f, 4.0f};
    const SplatList list = Splats("{ terrain_material = \"\", splat_texture = \"splat_dirt\" }");
    PlaceSplatForDeformation(description, Math::Matrix43f::Identity(), list, -1);
    ASSERT_EQ(marks.sizes.size(), 1u);
    // The splat size is the length of the scale vector: sqrt(3 * 3 + 4 * 4) = 5.
    EXPECT_EQ(marks.sizes[0], 5.0f);
}

TEST_F(TerrainHitTest, AreaEffectFalloffTable)
{
    // Four points of a curve: full damage up to 2, then 0.5 at 4, 0.25 at 6 and 0 at 8. Courage is
    // 2 at every point, so interpolation leaves it flat.
    const WeaponAreaEffect record = AreaEffect(
        "area_info = { area_type = \"circle\", radius = 8 },"
        "distance = { short = 2, medium = 4, long = 6, distant = 8 },"
        "hp_damage = { short = 1, medium = 0.5, long = 0.25, distant = 0 },"
        "courage_damage = { short = 2, medium = 2, long = 2, distant = 2 }");
    struct Case
    {
        float distance;
        float hitPoints;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Between points the value is linear: 3 lies midway between 2 and 4, giving (1 + 0.5) / 2 =
    // 0.75, and 5 midway between 4 and 6, giving 0.375. Nearer than the short distance keeps the
    // short value. A negative distance and NaN both give 0.
    for (const Case& c : {Case{3.0f, 0.75f}, Case{5.0f, 0.375f}, Case{10.0f, 0.0f},
                          Case{1.0f, 1.0f}, Case{-1.0f, 0.0f}, Case{nan, 0.0f}})
    {
        const AreaEffectFalloff falloff = GetAreaEffectFalloff(record, c.distance, false);
        EXPECT_FLOAT_EQ(falloff.hitPoints, c.hitPoints) << c.distance;
    }
    // Friendly hits take the multiplier, 0 by default: no damage.
    EXPECT_EQ(GetAreaEffectFalloff(record, 3.0f, true).hitPoints, 0.0f);
    // The multiplier covers courage as well: 2 * 0 = 0, against 2 for an enemy on the next line.
    EXPECT_EQ(GetAreaEffectFalloff(record, 3.0f, true).courage, 0.0f);
    EXPECT_EQ(GetAreaEffectFalloff(record, 3.0f, false).courage, 2.0f);

    // All distances 0: the short values at 0, the distant ones beyond.
    const WeaponAreaEffect zero = AreaEffect(
        "area_info = { area_type = \"circle\", radius = 8 },"
        "hp_damage = { short = 1, medium = 0.5, long = 0.25, distant = 0.1 }");
    EXPECT_EQ(GetAreaEffectFalloff(zero, 0.0f, false).hitPoints, 1.0f);
    // With all four points at 0 there is no segment to interpolate on, so any distance above 0
    // takes the distant value, not one in between.
    EXPECT_FLOAT_EQ(GetAreaEffectFalloff(zero, 0.5f, false).hitPoints, 0.1f);

    // Without an area both factors are 1, friendly or not.
    const WeaponAreaEffect none = AreaEffect("friendly_multiplier = 0.5");
    // The multiplier of 0.5 is in the record but is not applied when there is no area; otherwise
    // this would be 0.5.
    EXPECT_EQ(GetAreaEffectFalloff(none, 3.0f, true).hitPoints, 1.0f);
    EXPECT_EQ(GetAreaEffectFalloff(none, 3.0f, true).courage, 1.0f);
}

TEST_F(TerrainHitTest, AreaEffectCapsSweepFixUpsAndWarnings)
{
    ContentCapture content;
    const WeaponAreaEffect capped = AreaEffect(
        "area_info = { area_type = \"circle\", radius = 8 }, distance = { distant = 20 }");
    // With an area the distance is held to its radius: 20 becomes 8. Without one, as below, the
    // limit is 10000.
    EXPECT_EQ(capped.distances[WeaponAreaEffect::P_Distant], 8.0f);
    const WeaponAreaEffect open = AreaEffect("distance = { distant = 20000 }");
    EXPECT_EQ(open.area, nullptr);
    EXPECT_EQ(open.distances[WeaponAreaEffect::P_Distant], 10000.0f);
    EXPECT_EQ(open.reactionRadiusMultiplier, 1.0f);
    EXPECT_EQ(open.terrainHit.chanceSplatOnly, 0.0f);  // read: the block's default
    // A record that was never read starts at 1, so the 0 above shows that loading sets the value
    // even when the text has no terrain_hit block.
    EXPECT_EQ(WeaponAreaEffect().terrainHit.chanceSplatOnly, 1.0f);

    struct Case
    {
        const char* sweep;
        int32_t type;
        int32_t duration;
        const char* message;
    };
    // The duration is in ticks: 1.5 seconds gives 15, but the forced duration of 1 is a single
    // tick, not a second. The mixed case of "In_To_Out" still matches, and an unknown name falls
    // back to none.
    const Case cases[] = {
        {"sweep_type = \"none\", sweep_duration = 2", SM_None, 0,
         "Sweep set to none and duration is not set to 0 - forcing duration to 0"},
        {"sweep_type = \"In_To_Out\", sweep_duration = 0", SM_InToOut, 1,
         "sweep_type is not set to none and duration is set to 0 or less - forcing duration to 1"},
        {"sweep_type = \"spiral\"", SM_None, 0, "Invalid sweep_type spiral"},
        {"sweep_type = \"out_to_in\", sweep_duration = 1.5", SM_OutToIn, 15, nullptr},
    };
    for (const Case& c : cases)
    {
        // One capture serves all cases, so a case that must stay silent is checked by the message
        // count not growing.
        const size_t before = content.Size();
        const WeaponAreaEffect record =
            AreaEffect(std::string("sweeping_information = { ") + c.sweep + " }");
        EXPECT_EQ(record.sweepType, c.type) << c.sweep;
        EXPECT_EQ(record.sweepDuration, c.duration) << c.sweep;
        if (c.message != nullptr)
        {
            // The count covers the whole capture, so it also shows that no earlier case or record
            // raised the same message.
            EXPECT_EQ(content.Count(c.message), 1u) << c.sweep;
        }
        else
        {
            EXPECT_EQ(content.Size(), before) << c.sweep;
        }
    }
    // A bad value names the blueprint and the key and keeps the default.
    const WeaponAreaEffect bad = AreaEffect("reaction_radius_mult = \"many\"");
    EXPECT_EQ(bad.reactionRadiusMultiplier, 1.0f);
    EXPECT_GE(content.Count("reaction_radius_mult"), 1u);
    EXPECT_GE(content.Count("weapons\\weapon\\grenade"), 1u);
}

TEST_F(TerrainHitTest, WeaponBagLoadsItsAreaEffect)
{
    folder.Write("weapons/Weapon/grenade.attr",
                 "weapon_bag = { area_effect = { area_info = { area_type = \"circle\","
                 " radius = 4 }, distance = { short = 1, distant = 4 },"
                 " hp_damage = { short = 1, distant = 0.5 }, use_terrain_hit = true,"
                 " terrain_hit = { deform_decl = { deform_decal_file = \"crater\" } } } }");
    // The fixture's constructor has already loaded the materials; the weapon was written after
    // that and needs a second load to become a group.
    folder.Load();
    const PropertyBagGroup* group =
        PropertyBagGroupManager::Instance()->GetGroup("weapons\\weapon\\grenade");
    ASSERT_NE(group, nullptr);
    const WeaponBag* bag = Query<WeaponBag>(*group);
    ASSERT_NE(bag, nullptr);
    ASSERT_NE(bag->areaEffect.area, nullptr);
    EXPECT_EQ(bag->areaEffect.area->outerRadius, 4.0f);
    EXPECT_TRUE(bag->areaEffect.useTerrainHit);
    // Medium and long stay 0: the last segment runs from (0, 0) to (4, 0.5).
    EXPECT_EQ(bag->areaEffect.terrainHit.deformation.name, "crater");
    // 2.5 / 4 * 0.5 = 0.3125. The short value at distance 1 has no influence here.
    EXPECT_FLOAT_EQ(GetAreaEffectFalloff(bag->areaEffect, 2.5f, false).hitPoints, 0.3125f);
}
}  // namespace
