// The slot kind of a War Room or survival inventory item: its own when it carries one, else its
// wargear bag's.

#include "game/game/src/frontend/scaleformfrontend/inventoryitem.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
TEST(InventoryItemTest, TheSlotKindIsTheItemsOwnElseItsWargearBags)
{
    testsupport::BlueprintFolder folder;
    // The files are written with forward slashes and an extension, while the groups are looked up
    // below by backslashed names without one; the gun's folder is written as Weapon and looked up
    // as weapon.
    folder.Write("wargear/wargear/mail.attr", "wargear = { type = \"armour\" }\n");
    folder.Write("wargear/wargear/flare.attr", "wargear = { type = \"expendable\" }\n");
    folder.Write("weapons/Weapon/gun.attr", "weapon_bag = { is_melee = false }\n");
    ASSERT_TRUE(folder.Load());
    const PropertyBagGroupManager& blueprints = *PropertyBagGroupManager::Instance();
    const PropertyBagGroup* mail = blueprints.GetGroup("wargear\\wargear\\mail");
    const PropertyBagGroup* flare = blueprints.GetGroup("wargear\\wargear\\flare");
    const PropertyBagGroup* gun = blueprints.GetGroup("weapons\\weapon\\gun");
    ASSERT_NE(mail, nullptr);
    ASSERT_NE(flare, nullptr);
    // An item without a blueprint also gives -1, so if this lookup failed unnoticed the gun's row
    // would still pass without testing a blueprint that lacks a wargear bag.
    ASSERT_NE(gun, nullptr);

    const struct
    {
        const char* what;
        InventoryItem item;
        // The expected result; -1 means that neither the item nor a wargear bag supplies a kind.
        int32_t kind;
    } cases[] = {
        {"armour from its bag", InventoryItem(mail), kWargearArmour},
        {"expendable from its bag", InventoryItem(flare), kWargearExpendable},
        {"its own kind over the bag's", InventoryItem(mail, kWargearExpendable),
         kWargearExpendable},
        {"its own kind without a blueprint", InventoryItem(nullptr, kWargearWeapon),
         kWargearWeapon},
        {"a blueprint without a wargear bag", InventoryItem(gun), -1},
        {"no blueprint", InventoryItem(), -1},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the row's label tells which one
    // failed.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.item.GetSlotKind(), c.kind) << c.what;
    }
}
}  // namespace
