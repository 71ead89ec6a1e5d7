// The out-of-control target data and cooldown, and the camouflage effects blueprint's lists.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/extensions/ooctargetext.h"
#include "game/gamemod/simulation/propertybags/camouflagefxbag.h"
#include "game/gamemod/simulation/propertybags/ooctargetextinfo.h"
#include "simworld.h"
#include "support/probeactions.h"

namespace
{
// Loads the bag from the body of its table.
template <class Bag>
std::unique_ptr<Bag> LoadBag(const std::string& body, const PropertyBagGroup& group)
{
    AttributeTree tree;
    AttrReadError error;
    // The body is wrapped in a table named bag, so callers write only the keys, and an empty body
    // yields the bag's defaults. EXPECT is used because a GoogleTest ASSERT cannot leave a
    // function that returns a value.
    EXPECT_TRUE(AttrText::Parse("attrib 1\nbag = {" + body + "}\n", tree, error)) << error.message;
    AttributesInterface attributes(tree, group.GetFilename());
    attributes.EnterTable("bag");
    auto bag = std::make_unique<Bag>();
    bag->Load(attributes, group);
    return bag;
}

// Case does not matter, and a text that names neither group lets both attack, be it "all", empty
// or the unknown "tanks".
TEST(OOCTarget, ValidForNarrowsTheAttackersWhateverTheCase)
{
    struct Case
    {
        const char* text;
        bool vehicles;
        bool infantry;
    };
    const Case cases[] = {
        {"vehicles_only", true, false},
        {"VEHICLES_Only", true, false},
        {"infantry_only", false, true},
        {"Infantry_ONLY", false, true},
        {"all", true, true},
        {"", true, true},
        {"tanks", true, true},
    };
    const PropertyBagGroup group("ebps\\wall", "ebps\\wall", 0, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::unique_ptr<OOCTargetExtInfo> info =
            LoadBag<OOCTargetExtInfo>(std::string("valid_for = \"") + c.text + "\"", group);
        EXPECT_EQ(info->validForVehicles, c.vehicles);
        EXPECT_EQ(info->validForInfantry, c.infantry);
    }
    // A table without any key: the target is then picked with chance 1 and may be picked again
    // without a wait.
    std::unique_ptr<OOCTargetExtInfo> defaults = LoadBag<OOCTargetExtInfo>("", group);
    EXPECT_FLOAT_EQ(defaults->chanceToTarget, 1.0f);
    EXPECT_EQ(defaults->retargetDelay, 0);
}

// Ten ticks make a second, so 2 seconds from tick 5 end at 5 + 20 = 25. A delay of 0 allows the
// same tick again, and -1 rules out a second choice.
TEST(OOCTarget, TheCooldownStartsAtTheTickTheTargetIsChosen)
{
    struct Case
    {
        const char* delay;
        int32_t allowedAt;  // chosen at tick 5
    };
    const Case cases[] = {
        {"0", 5},  // again at the same tick
        {"2", 25},
        {"-1", OOCTargetExt::kNever},  // chosen once only
    };
    simtest::SimWorld sim;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delay);
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make(std::string("ebps\\crate_") + c.delay, {"ooc_target_ext"});
        // The bag with this row's delay must be in the blueprint before the crate is spawned from
        // it. The cast is needed as Make returns a const group.
        const_cast<PropertyBagGroup&>(*blueprint)
            .AddBag(OOCTargetExtInfo::kKey,
                    LoadBag<OOCTargetExtInfo>(
                        std::string("secs_before_allowing_retarget = ") + c.delay, *blueprint));
        ASSERT_TRUE(HasOOCTargetExtInfo(blueprint));
        Entity* crate = sim.Spawn(blueprint, simtest::kEnemy, 0.0f, 0.0f);
        OOCTargetExt* ext = OOCTargetExt::Of(*crate);
        ASSERT_NE(ext, nullptr);
        EXPECT_EQ(ext->GetGameTickToAllowTarget(), 0);
        // A tick other than 0 makes the starting point visible: a cooldown counted from the start
        // of the match would give 20 instead of 25.
        sim.world.SetTick(5);
        MarkOOCTargetChosen(*ext);
        EXPECT_EQ(ext->GetGameTickToAllowTarget(), c.allowedAt);
        // The tick before is refused and the tick itself allowed, so the bound is inclusive.
        EXPECT_EQ(ext->IsAllowedAt(c.allowedAt - 1), false);
        EXPECT_EQ(ext->IsAllowedAt(c.allowedAt), true);
    }
    EXPECT_FALSE(HasOOCTargetExtInfo(sim.blueprints.Make("ebps\\plain", {})));
}

// Records the action lists a bag reports, in order.
class ListRecorder : public IPBGDependencyCollector
{
public:
    // Keeps just the address, which is enough to tell which list was reported and in what order,
    // even when the list is empty.
    void AddActionList(const void* list) override { lists.push_back(list); }
    std::vector<const void*> lists;
};

TEST(CamouflageFx, MissingTablesAreEmptyListsAndAllFourAreReportedInOrder)
{
    // The table further down names actions, so their creators have to be registered before it is
    // loaded.
    GameActions::RegisterEffectActionCreators();
    testsupport::RegisterProbeActions();
    const PropertyBagGroup group("camouflage_fx\\glint", "camouflage_fx\\glint", 25, 1);
    std::unique_ptr<CamouflageFxBag> empty = LoadBag<CamouflageFxBag>("", group);
    empty->PostLoadValidate(group);
    EXPECT_TRUE(empty->onConcealedActions.empty());
    EXPECT_TRUE(empty->onOffActions.empty());
    std::unique_ptr<CamouflageFxBag> bag = LoadBag<CamouflageFxBag>(
        R"(on_revealed_actions = { <actions\test\probe> { tag = "glint" },
            <actions\test\probe> { tag = "refused", valid = false } })",
        group);
    bag->PostLoadValidate(group);
    ASSERT_EQ(bag->onRevealedActions.size(), 1u) << "the refused action is dropped";
    EXPECT_TRUE(bag->onConcealedActions.empty());
    EXPECT_TRUE(bag->onPartiallyRevealedActions.empty());
    EXPECT_TRUE(bag->onOffActions.empty());
    ListRecorder recorder;
    // Three of the four lists are empty at this point and are still expected in the report, in the
    // fixed order concealed, partially revealed, revealed, off.
    bag->CollectDependencies(recorder);
    EXPECT_EQ(recorder.lists,
              (std::vector<const void*>{&bag->onConcealedActions, &bag->onPartiallyRevealedActions,
                                        &bag->onRevealedActions, &bag->onOffActions}));
    EXPECT_EQ(CamouflageFxBag::kGroupType, 25);
}
}  // namespace
