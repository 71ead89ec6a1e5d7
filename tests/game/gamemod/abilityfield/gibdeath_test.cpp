// The gib death: a living body's hits show meat from then on (kept in a saved game), its actor
// names the animator of the loose parts and its animator hears the gib event; a dead body or a
// body without health is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "abilityworld.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/simulation/actions/gibdeathaction.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/extensions/hitobjectext.h"
#include "game/gamemod/simulation/savebytes.h"

namespace
{
using checkstest::kVendrake;

// Runs the gib action directly on spawned entities and reads its effects back through the hit
// material, the actor's key variable and the recorded animator requests. The fixture writes two
// materials and two bodies, which differ only in that the ogre has health. The single test runs in
// order on one ogre: the target check, the execution, the save and load, and last the loss of the
// alive flag. The animator dispatch is shared by the whole process, so it is cleared on both sides
// of the test.
class GibDeathTest : public abilitytest::AbilityWorld
{
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        m_folder.Write("Hit_Material/stone.attr",
                       "hit_material_bag = { fx_material_name = \"stone\" }\n");
        m_folder.Write("Hit_Material/meat.attr",
                       "hit_material_bag = { fx_material_name = \"meat\" }\n");
        m_folder.Write("EBPs/ogre.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\nhealth_ext = {}\n"
                       "hit_object_ext = { hit_material = \"hit_material\\stone\" }\n");
        m_folder.Write("EBPs/statue.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "hit_object_ext = { hit_material = \"hit_material\\stone\" }\n");
        Begin();
        // Clearing after Begin() keeps requests queued during setup out of the exact count the
        // test makes later.
        AnimatorDispatch::Instance().Clear();
    }
    void TearDown() override
    {
        AnimatorDispatch::Instance().Clear();
        AbilityWorld::TearDown();
    }
    static Target Of(const Entity& entity)
    {
        Target target;
        target.SetEntity(entity);
        return target;
    }
    static const std::string& MaterialOf(const Entity& entity)
    {
        // Neither pointer is checked, so this may be called only for a body whose blueprint has a
        // hit_object_ext with a material.
        return HitObjectExt::Of(entity)->GetHitMaterial()->GetFilename();
    }
};

TEST_F(GibDeathTest, ALivingBodyBurstsIntoMeat)
{
    GibDeathAction gib;
    gib.gibAnimator = dca::GetKey("gibs\\ogre_parts");
    Entity* ogre = SpawnAt("ebps\\ogre", kVendrake, 4.0f, 4.0f);
    Entity* statue = SpawnAt("ebps\\statue", kVendrake, 8.0f, 4.0f);
    EXPECT_FALSE(gib.CheckTarget(ConstOwnerPointer(), Of(*statue)));  // no health
    ASSERT_TRUE(gib.CheckTarget(ConstOwnerPointer(), Of(*ogre)));
    EXPECT_EQ(MaterialOf(*ogre), "hit_material\\stone");
    // The ogre is both owner and target here.
    EXPECT_EQ(gib.Execute(ConstOwnerPointer(ogre), Of(*ogre), DefaultActionExecuteContext()),
              nullptr);
    EXPECT_EQ(MaterialOf(*ogre), "hit_material\\meat");
    const std::string* animator =
        ModActor::Of(*ogre)->FindKeyVariable(GibDeathAction::kOrphanAnimatorVariable);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(*animator, "gibs\\ogre_parts");
    AnimatorRecordingSink sink;
    AnimatorDispatch::Instance().Flush(sink);
    const std::vector<std::string> requests = sink.Describe();
    // The count must be exactly 1, so a gib event sent twice fails just as a missing one does.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const std::string& text)
                            { return text.find("System\\gib_death") != std::string::npos; }),
              1);

    // The meat survives a save.
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*ogre->GetController());
    // The twin comes from the same stone blueprint and is never gibbed, so its meat can come only
    // from the loaded bytes.
    Entity* twin = SpawnAt("ebps\\ogre", kVendrake, 12.0f, 4.0f);
    ASSERT_TRUE(simtest::LoadBytes(*twin->GetController(), bytes));
    EXPECT_EQ(MaterialOf(*twin), "hit_material\\meat");

    // The ogre still has its health extension, so this covers the alive flag, while the statue
    // covered missing health.
    ogre->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_FALSE(gib.CheckTarget(ConstOwnerPointer(), Of(*ogre)));
}
}  // namespace
