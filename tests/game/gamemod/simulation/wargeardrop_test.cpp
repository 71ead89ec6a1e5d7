// Wargear read from blueprint files, worn and dropped: an entity saves what it wears by name and
// a load gives it exactly that (its defaults are not put back over it); a drop shows its item's
// drop model; picked up it runs its item's grant actions (here: the picker's squad equips the
// item) and its own pickup actions, takes the model off and stays empty; a grant from another
// player is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/actions/addslotitemaction.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/wargeardropextinfo.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Gives both tests a fresh world, with wargear items read from written blueprint files and the
// wearer, squad and drop blueprints put together in code. SetUp has to load the files first, since
// the made blueprints point at the groups found in them. The tests then drive the extensions
// directly and pass their state through Save and Load as plain bytes, so a record can be cut
// short, given another version or compared with a second save.
class WargearDrops : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        folder.Write("Slot_Item/token.attr",
                     "slot_item_bag = { owner_type = \"squad\", item_uses = 1 }\n");
        // The charm's grant action names the charm itself, so granting the item is what puts it
        // on. The plate below has neither grant actions nor a drop model and serves as a second
        // item that can be told apart from the default.
        folder.Write("wargear/wargear/charm.attr",
                     "wargear = { type = \"accessory\", leader_equip_type = \"no_leader\", "
                     "override_drop_entity_model = \"drop_charm\", "
                     "on_grant_entity_actions = { "
                     "<actions\\upgrade\\equip_wargear_action> { wargear = "
                     "\"wargear\\wargear\\charm\" } } }\n");
        folder.Write("wargear/wargear/plate.attr", "wargear = { type = \"armour\" }\n");
        // Registered ahead of the load, because the charm's blueprint names an action.
        GameActions::RegisterEffectActionCreators();
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        ASSERT_TRUE(folder.Load());
        charm = Group("wargear\\wargear\\charm");
        plate = Group("wargear\\wargear\\plate");
        // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use both
        // pointers without checking them. TearDown still runs.
        ASSERT_NE(charm, nullptr);
        ASSERT_NE(plate, nullptr);

        wearer = sim.blueprints.Make("wearer", {"wargear_ext"});
        auto defaults = std::make_unique<WargearExtInfo>();
        defaults->defaultWargear = {charm};
        // Make hands out a const group, hence the cast. The bag has to be in place before the
        // first entity is spawned from the blueprint, and the group takes ownership of it.
        const_cast<PropertyBagGroup&>(*wearer).AddBag(WargearExtInfo::kKey, std::move(defaults));
        band = sim.blueprints.Make(
            "band",
            {"squad_item_slot_ext", "squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
        sim.blueprints.SetValue(band, "squad_item_slot_ext", "num_slots", 2.0f);
        dropBlueprint = sim.blueprints.Make("drop", {"wargear_drop_ext"});
        // The drop gives the picker's squad a token.
        pickupAction = std::make_unique<AddSlotItemAction>();
        pickupAction->slotItem = Group("slot_item\\token");
        auto info = std::make_unique<WargearDropExtInfo>();
        // The list holds a plain pointer; the fixture keeps ownership of the action.
        info->onPickupActions = {pickupAction.get()};
        const_cast<PropertyBagGroup&>(*dropBlueprint)
            .AddBag(WargearDropExtInfo::kKey, std::move(info));
    }
    void TearDown() override { FamilyManager::Destroy(); }

    // The name is the file's path in lower case, with backslashes and no extension:
    // Slot_Item/token.attr is found as slot_item\token.
    static const PropertyBagGroup* Group(const std::string& name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }
    static std::vector<uint8_t> Save(const Extension& ext)
    {
        fs::RamStream stream;
        // The inner block ends the chunky's life before the buffer is read, so whatever it still
        // writes on closing is part of the bytes. They are copied out because the stream ends with
        // this function.
        stream.Open(256);
        {
            fs::Chunky chunky(stream);
            ext.SaveExt(chunky);
        }
        return std::vector<uint8_t>(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    }
    // False stands for both kinds of failure: the extension refusing the record, and the stream
    // throwing when the bytes run out. Any other exception still reaches the test.
    static bool Load(Extension& ext, const std::vector<uint8_t>& bytes, uint32_t version)
    {
        fs::RamStream stream;
        stream.Attach(bytes.data(), bytes.size());
        fs::Chunky chunky(stream);
        try
        {
            return ext.LoadExt(chunky, version);
        }
        catch (const fs::ByteStream::Exception&)
        {
            return false;
        }
    }

    testsupport::BlueprintFolder folder;
    // Declared before sim and so destroyed after it: the drop blueprint's pickup list points at
    // this action for as long as the world exists.
    std::unique_ptr<AddSlotItemAction> pickupAction;
    simtest::SimWorld sim;
    const PropertyBagGroup* charm = nullptr;
    const PropertyBagGroup* plate = nullptr;
    const PropertyBagGroup* wearer = nullptr;
    const PropertyBagGroup* band = nullptr;
    const PropertyBagGroup* dropBlueprint = nullptr;
};
}  // namespace

namespace
{
TEST_F(WargearDrops, AnEntityWearsWhatItSavedAfterALoad)
{
    Entity* entity = sim.Spawn(wearer, kPlayerA, 0.0f, 0.0f);
    WargearExt& worn = *WargearExt::Of(*entity);
    ASSERT_EQ(worn.GetEquipped(), std::vector<const PropertyBagGroup*>{charm}) << "its default";
    worn.EquipWargear(plate);
    worn.RemoveWargear(charm);  // taken off without its default coming back
    const std::vector<uint8_t> bytes = Save(worn);

    // The second entity starts with the default charm while the record holds only the plate, so
    // the two outcomes cannot be confused: charm means nothing was loaded, plate means the record
    // replaced the default.
    Entity* loaded = sim.Spawn(wearer, kPlayerA, 3.0f, 0.0f);
    WargearExt& copy = *WargearExt::Of(*loaded);
    std::vector<uint8_t> shortChunk = bytes;
    shortChunk.resize(bytes.size() - 2);
    EXPECT_FALSE(Load(copy, bytes, WargearExt::kSaveVersion + 1));
    EXPECT_FALSE(Load(copy, shortChunk, WargearExt::kSaveVersion));
    // Sent after the refusals as well, so that anything a refused load had left waiting for this
    // event would show in the next check.
    loaded->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(copy.GetEquipped(), std::vector<const PropertyBagGroup*>{charm})
        << "refused loads leave it as it was";

    ASSERT_TRUE(Load(copy, bytes, WargearExt::kSaveVersion));
    loaded->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(copy.GetEquipped(), std::vector<const PropertyBagGroup*>{plate})
        << "no default over what was worn";
    EXPECT_EQ(Save(copy), bytes) << "save, load, save: the same bytes";
}

TEST_F(WargearDrops, APickupGrantsTheItemAndLeavesTheDropEmpty)
{
    Squad* squad = sim.SpawnSquad(band, wearer, kPlayerA, 1, 0.0f, 0.0f);
    Entity* picker = sim.world.GetEntityFromID(squad->GetMemberIDs().front());
    // Brings the picker to a known start: the default charm is put on and then taken off, so if it
    // is worn after the pickup, the grant must have done it.
    WargearExt::Of(*picker)->ReequipDefaults();
    WargearExt::Of(*picker)->RemoveWargear(charm);
    Entity* dropEntity = sim.world.CreateEntity(dropBlueprint, kPlayerA, {2.0f, 0.0f, 0.0f});
    WargearDropExt& drop = *WargearDropExt::Of(*dropEntity);
    // Must exist before SetWargear, or the model change would go unrecorded.
    simtest::RecordingAnimator animator;
    drop.SetWargear(charm);
    animator.Take();
    EXPECT_EQ(animator.textLog,
              (std::vector<std::string>{"enable=true", "attachment_name=drop_charm"}))
        << "the drop shows the item's model";
    EXPECT_EQ(animator.events, std::vector<std::string>{"system\\animator_attachment"});
    // Emptied so that the search after the pickup sees only what came later.
    animator.textLog.clear();
    sim.world.SpawnEntity(*dropEntity, {2.0f, 0.0f, 0.0f});
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_WargearDropped), 1u);
    EXPECT_EQ(drop.GetDebugString(), "Wargear Drop: wargear\\wargear\\charm");

    // Another player's grant is refused and changes nothing.
    const WorldCommand foreign(CMD_GrantWargear, WorldCommand::PT_Immediate, kEnemy);
    EXPECT_FALSE(drop.PerformCommand(foreign));
    EXPECT_EQ(drop.GetWargear(), charm);

    // One call sets off two separate lists: the charm's grant actions, seen in the wargear checks,
    // and the drop's own pickup action, seen in the token count.
    drop.Pickup(sim.world.GetPlayerFromID(kPlayerA), picker);
    animator.Take();
    // The search compares whole entries: "enable=" with no value matches, while "enable=true" from
    // showing the model would not.
    EXPECT_NE(std::find(animator.textLog.begin(), animator.textLog.end(), "enable="),
              animator.textLog.end())
        << "taken, the model comes off";
    EXPECT_TRUE(QuerySquadWargearExt(squad)->HasWargear(charm)) << "the grant equips it";
    EXPECT_TRUE(WargearExt::Of(*picker)->IsWearing(charm));
    EXPECT_EQ(GetSquadItemSlotExt(squad)->GetSlotItems().CountItems(Group("slot_item\\token")), 1u)
        << "the drop's own pickup actions";
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_WargearAcquired), 1u);
    EXPECT_EQ(drop.GetWargear(), nullptr);
    EXPECT_EQ(drop.GetDebugString(), "Wargear Drop: None");
    EXPECT_EQ(drop.GetRemovalCountdown(), 0) << "no tuning: a lifetime of 0";
    // A countdown of 0 means no removal is pending, not that removal is due: after two steps the
    // entity is still found under its id.
    sim.world.Simulate();
    sim.world.Simulate();
    EXPECT_EQ(sim.world.GetEntityFromID(dropEntity->GetID()), dropEntity) << "0: it stays";

    // The drop's save keeps what it carries and its countdown.
    const std::vector<uint8_t> bytes = Save(drop);
    Entity* other = sim.world.CreateEntity(dropBlueprint, kPlayerA, {4.0f, 0.0f, 0.0f});
    WargearDropExt& copy = *WargearDropExt::Of(*other);
    // The saved drop is already empty, so the copy is given the plate first. The plate surviving
    // the wrong version shows that a refusal changes nothing, and null after the good load shows
    // that an empty record clears the item.
    copy.SetWargear(plate);
    EXPECT_FALSE(Load(copy, bytes, WargearDropExt::kSaveVersion + 1));
    EXPECT_EQ(copy.GetWargear(), plate);
    ASSERT_TRUE(Load(copy, bytes, WargearDropExt::kSaveVersion));
    EXPECT_EQ(copy.GetWargear(), nullptr);
    EXPECT_EQ(copy.GetRemovalCountdown(), drop.GetRemovalCountdown());
    EXPECT_EQ(Save(copy), bytes);

    // Picking up a drop without an item deletes it.
    const uint32_t id = other->GetID();
    copy.Pickup(nullptr, picker);
    EXPECT_EQ(sim.world.GetEntityFromID(id), nullptr);
}
}  // namespace
