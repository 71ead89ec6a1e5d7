// Upgrades on entities and squads in a small world: an entity's default upgrades apply once, a
// squad's defaults apply when it is made, the lookups see a member's upgrades as the squad's,
// a kill runs the killer's squad upgrades' kill actions on the killer and the victim, and the
// squad's completed upgrades are saved by name and only the serializable ones come back, and
// the wargear it ever owned comes back whole (damaged records change nothing).
// Each upgrade's actions add a slot item, which is what the tests count.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/extensions/upgradeext.h"
#include "game/gamemod/simulation/extensions/upgradelookups.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/upgradeextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

std::string AddsItem(const char* item)
{
    return std::string("{ <actions\\upgrade\\slot_item_add> { slot_item = \"slot_item\\") + item +
           "\", count = 1 } }";
}

class UpgradeWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        for (const char* item : {"flare", "bolt", "spoil", "mark"})
        {
            folder.Write(std::string("Slot_Item/") + item + ".attr",
                         "slot_item_bag = { owner_type = \"squad\", item_uses = 1 }\n");
        }
        folder.Write("Upgrade/drill.attr", "upgrade_bag = { owner_type = \"self\", actions = " +
                                               AddsItem("flare") + ", serializable = true }\n");
        folder.Write("Upgrade/sights.attr", "upgrade_bag = { owner_type = \"self\", actions = " +
                                                AddsItem("bolt") + " }\n");
        // Two wargear upgrades of one kind: the second swaps out the first.
        for (const char* name : {"cloak", "smock"})
        {
            folder.Write(std::string("Upgrade/") + name + ".attr",
                         "upgrade_bag = { owner_type = \"self\", multiplayer_usage = <wargear> { "
                         "wargear_type = \"armour\", button_index = 1 } }\n");
        }
        folder.Write("Upgrade/trophy.attr",
                     "upgrade_bag = { owner_type = \"self\", on_kill_actions = { on_self = " +
                         AddsItem("spoil") + ", on_target = " + AddsItem("mark") + " } }\n");
        GameActions::RegisterEffectActionCreators();
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        ASSERT_TRUE(folder.Load());

        unit = sim.blueprints.Make("gunner", {"upgrade_ext"});
        auto slots = std::make_unique<UpgradeExtInfo>();
        slots->slotKinds[1].slots = 1;
        slots->slotKinds[1].upgrades = {Upgrade("drill"), Upgrade("sights")};
        slots->defaultUpgrades = {Upgrade("drill")};
        const_cast<PropertyBagGroup&>(*unit).AddBag(UpgradeExtInfo::kKey, std::move(slots));
        plain = sim.blueprints.Make("plain", {});
        band = sim.blueprints.Make("band",
                                   {"squad_upgrade_ext", "squad_item_slot_ext", "squad_loadout_ext",
                                    "squad_ui_ext", "squad_formation_ext"},
                                   1);
        sim.blueprints.SetValue(band, "squad_item_slot_ext", "num_slots", 4.0f);
        auto upgrades = std::make_unique<SquadUpgradeExtInfo>();
        upgrades->defaults = {Upgrade("sights")};
        const_cast<PropertyBagGroup&>(*band).AddBag(SquadUpgradeExtInfo::kKey, std::move(upgrades));
    }
    void TearDown() override { FamilyManager::Destroy(); }

    static const PropertyBagGroup* Upgrade(const std::string& name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup("upgrade\\" + name);
    }
    static const PropertyBagGroup* Item(const std::string& name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup("slot_item\\" + name);
    }
    static size_t Count(const Squad* squad, const char* item)
    {
        return GetSquadItemSlotExt(squad)->GetSlotItems().CountItems(Item(item));
    }
    Squad* MakeBand(uint32_t owner, const PropertyBagGroup* members, int count, float z)
    {
        Squad* squad = sim.SpawnSquad(band, members, owner, count, 0.0f, z);
        squad->GetController()->SendEvent(SimEvent(SimEvent::SE_CreationFinished));
        return squad;
    }

    testsupport::BlueprintFolder folder;
    simtest::SimWorld sim;
    const PropertyBagGroup* unit = nullptr;
    const PropertyBagGroup* plain = nullptr;
    const PropertyBagGroup* band = nullptr;
};

TEST_F(UpgradeWorld, DefaultsApplyOnceAndMembersUpgradesCountForTheSquad)
{
    // The member joins before it is placed, so its default's actions reach the squad.
    Squad* squad = sim.world.CreateSquad(band, kPlayerA);
    squad->GetController()->SendEvent(SimEvent(SimEvent::SE_CreationFinished));
    Entity* member = sim.world.CreateEntity(unit, kPlayerA, {0.0f, 0.0f, 0.0f});
    member->SetEntityFlag(Entity::EF_Alive);
    squad->AddEntity(*member);
    sim.world.SpawnEntity(*member, {0.0f, 0.0f, 0.0f});
    UpgradeExt* own = UpgradeExt::Of(*member);
    ASSERT_NE(own, nullptr);
    // The member's default (drill) and the squad's default (sights) each ran once.
    EXPECT_EQ(own->GetUpgrades().CountUpgrade(Upgrade("drill")), 1u);
    EXPECT_TRUE(own->AreDefaultsApplied());
    EXPECT_EQ(Count(squad, "flare"), 1u);
    EXPECT_EQ(Count(squad, "bolt"), 1u);
    sim.world.DespawnEntity(*member);
    sim.world.SpawnEntity(*member, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(own->GetUpgrades().CountUpgrade(Upgrade("drill")), 1u) << "placed again: once";
    EXPECT_EQ(Count(squad, "flare"), 1u);

    EXPECT_TRUE(HasSquadUpgrade(Upgrade("sights"), squad)) << "the squad's own";
    EXPECT_TRUE(HasSquadUpgrade(Upgrade("drill"), squad)) << "a member's";
    EXPECT_FALSE(HasSquadUpgrade(Upgrade("trophy"), squad));
    EXPECT_FALSE(HasSquadUpgrade(nullptr, squad));
    EXPECT_FALSE(HasSquadUpgrade(Upgrade("drill"), nullptr));
    EXPECT_FALSE(PlayerHasUpgrade(nullptr, Upgrade("drill")));

    // The member's one standard slot holds drill: sights is refused for it, not for the squad.
    EXPECT_EQ(SlotKindUsage(*own, 1), 1u);
    EXPECT_EQ(SlotKindUsage(*own, 7), 0u);
    EXPECT_EQ(own->GetUpgrades().CanApply(Upgrade("sights"), 0), UpgradeContainer::kLimitReached);
    FindSquadUpgradeExt(squad)->GetUpgrades().RemoveUpgrade(Upgrade("sights"));
    EXPECT_EQ(FindSquadUpgradeExt(squad)->GetUpgrades().CanApply(Upgrade("sights"), 0),
              UpgradeContainer::kAllowed);

    // Self upgrades go to the owner's own container; owner type 3 to none.
    const OwnerWithPlayer squadOwner{ConstOwnerPointer(squad), nullptr};
    EXPECT_EQ(GetUpgradeContainer(UpgradeBag::OT_Self, squadOwner),
              &FindSquadUpgradeExt(squad)->GetUpgrades());
    const OwnerWithPlayer memberOwner{ConstOwnerPointer(member), nullptr};
    EXPECT_EQ(GetUpgradeContainer(UpgradeBag::OT_None, memberOwner), &own->GetUpgrades());
    EXPECT_EQ(GetUpgradeContainer(UpgradeBag::OT_Other, squadOwner), nullptr);
    EXPECT_EQ(GetUpgradeContainer(UpgradeBag::OT_Player, squadOwner), nullptr) << "no player";
}

TEST_F(UpgradeWorld, AKillRunsTheKillersSquadUpgradesOnKillerAndVictim)
{
    Squad* killers = MakeBand(kPlayerA, plain, 1, 0.0f);
    Squad* victims = MakeBand(kEnemy, plain, 1, 10.0f);
    FindSquadUpgradeExt(killers)->GetUpgrades().ApplyUpgrade(Upgrade("trophy"));
    Entity* killer = sim.world.GetEntityFromID(killers->GetMemberIDs().front());
    Entity* victim = sim.world.GetEntityFromID(victims->GetMemberIDs().front());
    Target victimTarget;
    victimTarget.SetEntity(*victim);
    OnSquadKill(ConstOwnerPointer(killer), *FindSquadUpgradeExt(killers), victimTarget);
    EXPECT_EQ(Count(killers, "spoil"), 1u) << "on_self on the killer";
    EXPECT_EQ(Count(victims, "mark"), 1u) << "on_target on the victim";

    // An empty victim target and a killer that is gone leave their lists out.
    OnSquadKill(ConstOwnerPointer(killer), *FindSquadUpgradeExt(killers), Target());
    EXPECT_EQ(Count(killers, "spoil"), 2u);
    EXPECT_EQ(Count(victims, "mark"), 1u);
    const ConstOwnerPointer gone(killer);
    sim.world.DeleteEntity(killer->GetID());
    OnSquadKill(gone, *FindSquadUpgradeExt(killers), victimTarget);
    EXPECT_EQ(Count(killers, "spoil"), 2u);
    EXPECT_EQ(Count(victims, "mark"), 2u);
}

std::vector<uint8_t> Save(const SquadUpgradeExt& ext)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        ext.SaveExt(chunky);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

bool Load(SquadUpgradeExt& ext, const std::vector<uint8_t>& bytes, uint32_t version)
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

TEST_F(UpgradeWorld, SavedUpgradesComeBackByNameOnlyWhenSerializable)
{
    Squad* squad = MakeBand(kPlayerA, plain, 1, 0.0f);
    SquadUpgradeExt& saved = *FindSquadUpgradeExt(squad);
    saved.GetUpgrades().ApplyUpgrade(Upgrade("drill"));  // serializable
    const std::vector<uint8_t> bytes = Save(saved);      // sights (not serializable), drill

    Squad* copy = sim.world.CreateSquad(band, kPlayerA);
    SquadUpgradeExt& loaded = *FindSquadUpgradeExt(copy);
    ASSERT_TRUE(Load(loaded, bytes, SquadUpgradeExt::kSaveVersion));
    EXPECT_EQ(loaded.GetLoadedUpgrades().size(), 2u);
    EXPECT_EQ(loaded.GetUpgrades().GetCompleted().size(), 0u) << "a load applies nothing itself";
    copy->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(loaded.GetUpgrades().CountUpgrade(Upgrade("drill")), 1u);
    EXPECT_EQ(loaded.GetUpgrades().CountUpgrade(Upgrade("sights")), 0u);
    EXPECT_EQ(Count(copy, "flare"), 1u) << "its actions ran again";
    EXPECT_TRUE(loaded.GetLoadedUpgrades().empty());

    // A load after the squad made its defaults: only drill is saved as well as completed, and
    // one already completed is not applied twice.
    Squad* third = MakeBand(kPlayerA, plain, 1, 5.0f);
    SquadUpgradeExt& again = *FindSquadUpgradeExt(third);
    again.GetUpgrades().ApplyUpgrade(Upgrade("drill"));
    ASSERT_TRUE(Load(again, bytes, SquadUpgradeExt::kSaveVersion));
    third->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(again.GetUpgrades().CountUpgrade(Upgrade("drill")), 1u);
    EXPECT_EQ(Save(again), bytes) << "save, load, save: the same bytes";
}

TEST_F(UpgradeWorld, TheOwnedWargearComesBackWholeOrNotAtAll)
{
    using Owned = std::vector<const PropertyBagGroup*>;
    Squad* squad = MakeBand(kPlayerA, plain, 1, 0.0f);
    UpgradeContainer& kit = FindSquadUpgradeExt(squad)->GetUpgrades();
    kit.ApplyUpgrade(Upgrade("cloak"));
    kit.ApplyUpgrade(Upgrade("smock"));  // the cloak comes off, still owned
    ASSERT_EQ(kit.CountUpgrade(Upgrade("cloak")), 0u);
    ASSERT_EQ(kit.GetOwnedWargear(), (Owned{Upgrade("cloak"), Upgrade("smock")}));
    const std::vector<uint8_t> bytes = Save(*FindSquadUpgradeExt(squad));

    Squad* copy = MakeBand(kPlayerA, plain, 1, 5.0f);
    SquadUpgradeExt& loaded = *FindSquadUpgradeExt(copy);
    ASSERT_TRUE(Load(loaded, bytes, SquadUpgradeExt::kSaveVersion));
    copy->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(loaded.GetUpgrades().GetOwnedWargear(), (Owned{Upgrade("cloak"), Upgrade("smock")}));
    EXPECT_TRUE(loaded.GetUpgrades().IsReequip(Upgrade("cloak"))) << "buying it back re-equips";

    // A squad that owns only the smock keeps it through every refused record.
    Squad* other = MakeBand(kPlayerA, plain, 1, 10.0f);
    SquadUpgradeExt& kept = *FindSquadUpgradeExt(other);
    kept.GetUpgrades().ApplyUpgrade(Upgrade("smock"));
    const auto unchanged = [&](const char* what)
    {
        EXPECT_EQ(kept.GetUpgrades().GetOwnedWargear(), Owned{Upgrade("smock")}) << what;
        EXPECT_TRUE(kept.GetLoadedUpgrades().empty()) << what;
        EXPECT_EQ(kept.GetUpgrades().GetQueued().size(), 0u) << what;
    };
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        const std::vector<uint8_t> part(bytes.begin(),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(Load(kept, part, SquadUpgradeExt::kSaveVersion)) << "cut at " << cut;
    }
    unchanged("every cut");
    // The owned list names the cloak twice: the record ends with the two references (type and
    // id each), the smock's made the cloak's.
    std::vector<uint8_t> twice = bytes;
    ASSERT_GE(twice.size(), 16u);
    std::copy_n(twice.end() - 16, 8, twice.end() - 8);
    EXPECT_FALSE(Load(kept, twice, SquadUpgradeExt::kSaveVersion));
    unchanged("named twice");

    // Version 2001 (no owned wargear) still loads and leaves the owned list as it was.
    const std::string ownedID = "UPGW";
    const auto ownedAt = std::search(bytes.begin(), bytes.end(), ownedID.begin(), ownedID.end());
    ASSERT_NE(ownedAt, bytes.end());
    const std::vector<uint8_t> queueVersion(bytes.begin(), ownedAt - 4);
    ASSERT_TRUE(Load(kept, queueVersion, SquadUpgradeExt::kQueueVersion));
    EXPECT_EQ(kept.GetUpgrades().GetOwnedWargear(), Owned{Upgrade("smock")});
    EXPECT_EQ(kept.GetLoadedUpgrades().size(), 2u);
}

TEST_F(UpgradeWorld, BadUpgradeChunksChangeNothing)
{
    Squad* squad = MakeBand(kPlayerA, plain, 1, 0.0f);
    SquadUpgradeExt& ext = *FindSquadUpgradeExt(squad);
    const std::vector<uint8_t> bytes = Save(ext);  // sights
    ASSERT_TRUE(Load(ext, bytes, SquadUpgradeExt::kSaveVersion));
    ASSERT_EQ(ext.GetLoadedUpgrades().size(), 1u);

    // The completed upgrades alone, as version 2000 saved them: the bytes before the queue's
    // chunk (its tag precedes its id).
    const std::string queueID = "UPGQ";
    const auto queueAt = std::search(bytes.begin(), bytes.end(), queueID.begin(), queueID.end());
    ASSERT_NE(queueAt, bytes.end());
    const std::vector<uint8_t> completedOnly(bytes.begin(), queueAt - 4);
    ASSERT_TRUE(Load(ext, completedOnly, SquadUpgradeExt::kCompletedOnlyVersion));
    ASSERT_EQ(ext.GetLoadedUpgrades().size(), 1u);

    std::vector<uint8_t> shortChunk = bytes;
    shortChunk.resize(shortChunk.size() - 2);
    std::vector<uint8_t> hugeCount = completedOnly;
    // The count follows the data chunk's header; raise it far past what the chunk holds.
    const size_t countAt = completedOnly.size() - (4 + Upgrade("sights")->GetFilename().size()) - 4;
    hugeCount[countAt + 3] = 0x7F;
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* data;
        uint32_t version;
    };
    const std::vector<Case> cases = {
        {"unknown version", &bytes, SquadUpgradeExt::kSaveVersion + 1},
        {"short chunk", &shortChunk, SquadUpgradeExt::kSaveVersion},
        {"count beyond the chunk", &hugeCount, SquadUpgradeExt::kCompletedOnlyVersion},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(ext, *c.data, c.version));
        ASSERT_EQ(ext.GetLoadedUpgrades().size(), 1u);
        EXPECT_EQ(ext.GetLoadedUpgrades().front(), Upgrade("sights"));
    }

    // A name no blueprint has any more gives an empty entry, which the load's end skips.
    std::vector<uint8_t> renamed = completedOnly;
    renamed[renamed.size() - 1] = 'X';
    ASSERT_TRUE(Load(ext, renamed, SquadUpgradeExt::kCompletedOnlyVersion));
    ASSERT_EQ(ext.GetLoadedUpgrades().size(), 1u);
    EXPECT_EQ(ext.GetLoadedUpgrades().front(), nullptr);
    squad->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(ext.GetUpgrades().GetCompleted().size(), 1u);
}
}  // namespace
