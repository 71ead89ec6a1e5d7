// The action-apply extensions: an entity runs its init actions once when it first acts (a site
// once it is built) and its spawn actions while it is in the world, both again with flags 1
// after a load, a saved game included; a squad runs its list when it is created with a member
// in the world, and again with flags 1 after a load.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effectactionfixture.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/actionapplyext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/actionapplyextinfo.h"
#include "game/gamemod/simulation/propertybags/squadactionapplyextinfo.h"
#include "savebytes.h"

namespace
{
using simtest::EffectActionTest;
using testsupport::Probes;

class ActionApplyExtTest : public EffectActionTest
{
protected:
    // Reads the bag from the text form into the blueprint (which the test blueprints made
    // without bags of their own).
    template <class Bag>
    void GiveBag(const PropertyBagGroup* blueprint, const std::string& text)
    {
        AttributeTree tree;
        AttrReadError error;
        ASSERT_TRUE(AttrText::Parse("attrib 1\nbag = {" + text + "}\n", tree, error))
            << error.message;
        AttributesInterface attributes(tree, blueprint->GetFilename());
        attributes.EnterTable("bag");
        auto bag = std::make_unique<Bag>();
        bag->Load(attributes, *blueprint);
        bag->PostLoadValidate(*blueprint);
        const_cast<PropertyBagGroup*>(blueprint)->AddBag(Bag::kKey, std::move(bag));
    }
    static std::string Probe(const char* tag, const char* extra)
    {
        return std::string(R"(<actions\test\probe> { tag = ")") + tag + "\", " + extra + " }";
    }
};

TEST_F(ActionApplyExtTest, EntityListsRunOnFirstActionAndAgainAfterALoad)
{
    const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\applier", {"action_apply_ext"});
    GiveBag<ActionApplyExtInfo>(unit, "init_actions = {" + Probe("init", "runs = false, mask = 1") +
                                          "}, spawn_actions = {" + Probe("spawn", "mask = 1") +
                                          "}");
    Entity* entity = sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f);
    auto* ext = dynamic_cast<ActionApplyExt*>(entity->GetController()->QI(EXTID_ActionApply));
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(Probes().Times("init", "execute").size(), 1u);
    EXPECT_EQ(Probes().Times("spawn", "execute").size(), 1u);
    EXPECT_TRUE(ext->HaveInitActionsRun());
    EXPECT_FALSE(ext->GetSpawnActions().IsEmpty());
    // The spawn actions run on each step.
    entity->GetController()->SendEvent(SimEvent(SimEvent::SE_Execute));
    EXPECT_EQ(Probes().Times("spawn", "update").size(), 1u);
    // After a load both run again with flags 1 (the probes' mask 1 accepts them).
    entity->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(Probes().Times("init", "execute").size(), 2u);
    EXPECT_EQ(Probes().Times("spawn", "execute").size(), 2u);
    // Leaving the world stops the spawn actions; a new spawn starts them but not the init ones.
    entity->GetController()->SendEvent(SimEvent(SimEvent::SE_Removed));
    EXPECT_TRUE(ext->GetSpawnActions().IsEmpty());
    EXPECT_EQ(Probes().Times("spawn", "stop").size(), 2u);
    entity->GetController()->SendEvent(SimEvent(SimEvent::SE_Placed));
    EXPECT_EQ(Probes().Times("init", "execute").size(), 2u);
    EXPECT_EQ(Probes().Times("spawn", "execute").size(), 3u);
}

// Flags 1 after a load: a list entry of execution kind 2 runs only at the first action.
TEST_F(ActionApplyExtTest, FlagsAfterALoadSkipKindTwoEntries)
{
    const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\applier", {"action_apply_ext"});
    GiveBag<ActionApplyExtInfo>(unit, "init_actions = {" + Probe("once", "runs = false, mask = 2") +
                                          "}, spawn_actions = {}");
    Entity* entity = sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f);
    entity->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(Probes().Times("once", "execute").size(), 1u);
}

// A structure placed as a site runs neither list until its construction completes, then both
// in that one notice.
TEST_F(ActionApplyExtTest, ASiteWaitsForItsConstruction)
{
    const PropertyBagGroup* tower =
        sim.blueprints.Make("ebps\\tower", {"action_apply_ext", "construction_ext", "cost_ext"});
    sim.blueprints.SetValue(tower, "cost_ext", "time", 10.0f);
    GiveBag<ActionApplyExtInfo>(tower, "init_actions = {" + Probe("init", "runs = false") +
                                           "}, spawn_actions = {" + Probe("spawn", "") + "}");
    Entity* site = sim.world.CreateEntity(tower, simtest::kPlayerA, {4.0f, 0.0f, 4.0f});
    site->SetEntityFlag(Entity::EF_Alive);
    ConstructionExt& construction = *GetEntityConstructionExt(*site);
    construction.BeginConstruction();
    sim.world.SpawnEntity(*site, {4.0f, 0.0f, 4.0f});
    auto* ext = dynamic_cast<ActionApplyExt*>(site->GetController()->QI(EXTID_ActionApply));
    ASSERT_NE(ext, nullptr);
    EXPECT_TRUE(Probes().events.empty());
    EXPECT_FALSE(ext->HaveInitActionsRun());
    construction.CompleteNow();
    EXPECT_EQ(Probes().events, (std::vector<std::string>{"init execute 0", "spawn execute 0"}));
    EXPECT_TRUE(ext->HaveSpawnActionsRun());
}

// Through a saved game: the entity read back and placed again starts nothing with the first
// flags; the game-loaded event runs both lists with flags 1, so an entry of kind 2 stays done.
TEST_F(ActionApplyExtTest, ALoadedEntityRunsItsListsOnceWithFlagsOne)
{
    const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\applier", {"action_apply_ext"});
    GiveBag<ActionApplyExtInfo>(unit, "init_actions = {" + Probe("init", "runs = false, mask = 1") +
                                          ", " + Probe("once", "runs = false, mask = 2") +
                                          "}, spawn_actions = {" + Probe("spawn", "mask = 1") +
                                          "}");
    Entity* saved = sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f);
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*saved->GetController());
    Probes() = {};
    Entity* loaded = sim.world.CreateEntity(unit, simtest::kPlayerA, {6.0f, 0.0f, 0.0f});
    loaded->SetEntityFlag(Entity::EF_Alive);
    ASSERT_TRUE(simtest::LoadBytes(*loaded->GetController(), bytes));
    sim.world.SpawnEntity(*loaded, {6.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Probes().events.empty());
    loaded->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(Probes().events, (std::vector<std::string>{"init execute 0", "spawn execute 0"}));
    auto* ext = dynamic_cast<ActionApplyExt*>(loaded->GetController()->QI(EXTID_ActionApply));
    ASSERT_NE(ext, nullptr);
    EXPECT_FALSE(ext->GetSpawnActions().IsEmpty());
}

TEST_F(ActionApplyExtTest, SquadListRunsWhenCreatedWithAMemberInTheWorld)
{
    const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\member", {});
    // A squad blueprint of the squad group type, as the bag's query asks.
    const PropertyBagGroup* line = sim.blueprints.Make(
        "sbps\\appliers",
        {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_action_apply_ext"}, 1);
    GiveBag<SquadActionApplyExtInfo>(
        line, "actions = { ability_actions = {" + Probe("ability", "runs = false, mask = 1") +
                  "}, critical_actions = {" + Probe("critical", "runs = false, mask = 1") +
                  "}, upgrade_actions = {} }");
    Squad* empty = sim.world.CreateSquad(line, simtest::kPlayerA);
    empty->GetController()->SendEvent(SimEvent(SimEvent::SE_CreationFinished));
    EXPECT_TRUE(Probes().events.empty());  // no member in the world: nothing runs
    EXPECT_FALSE(empty->GetController()->IsExtensionExecuteEnabled(SEXTID_ActionApply));

    Squad* squad = sim.SpawnSquad(line, unit, simtest::kPlayerA, 2, 0.0f, 0.0f);
    squad->GetController()->SendEvent(SimEvent(SimEvent::SE_CreationFinished));
    EXPECT_EQ(Probes().events,
              (std::vector<std::string>{"ability execute 0", "critical execute 0"}));
    squad->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(Probes().Times("ability", "execute").size(), 2u);
}
}  // namespace
