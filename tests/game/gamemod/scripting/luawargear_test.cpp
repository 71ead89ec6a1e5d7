// The wargear library: the drop switches, the wargear name lookup and its limits, squads and
// entities without the wargear extensions, the drop-entity group, the weapon damage rate and
// the blueprint handle of World_GetPBG.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/luawargear.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "scriptworldtest.h"
#include "support/sampleblueprints.h"

namespace
{
// Calls the wargear functions on objects that mostly lack what the functions need, and checks that
// each refusal carries its own message and changes nothing. The fixture adds one squad of one
// member and a lone entity, neither with wargear extensions, and leaves them in the script globals
// p, g, e and s. Tests that need real blueprints load the sample data themselves. The results are
// compared with the world's drop mask, its entity count and the weapon's own C++ data.
class LuaWargearTest : public ScriptWorldTest
{
protected:
    void SetUp() override
    {
        MakeWorld(64.0f,
                  {"modworld", "simworld", "simgroup", "simentity", "simsquad", LuaWargear::kName});
        // A fatal assertion inside MakeWorld leaves only that function, so it has to be checked
        // here before the world is used.
        if (HasFatalFailure())
        {
            return;
        }
        // One spawned squad of one member without wargear extensions, and a lone entity.
        Entity* member = m_world->CreateEntity(nullptr, kFirst, Math::Vector3f{});
        ASSERT_TRUE(m_world->SpawnEntity(*member, Math::Vector3f{}));
        m_world->CreateSquad(nullptr, kFirst)->AddEntity(*member);
        Entity* lone = m_world->CreateEntity(nullptr, kFirst, Math::Vector3f{4.0f, 0.0f, 0.0f});
        ASSERT_TRUE(m_world->SpawnEntity(*lone, Math::Vector3f{4.0f, 0.0f, 0.0f}));
        // World_GetEntity counts from 0, so e is the lone entity and not the squad's member. The
        // squad's ID is known only at run time and is therefore written into the script text.
        const std::string prelude =
            "p = World_GetPlayerAt(1) g = SGroup_Create('g') e = World_GetEntity(1) "
            "s = Squad_FromWorldID(" +
            std::to_string(m_world->GetSquadsInIdOrder().front()->GetID()) + ")";
        ASSERT_EQ(Run(prelude), "");
        // The group exists only after the prelude has created it, so the squad is added from C++
        // afterwards.
        m_world->GetVesk()->GetSGroupManager().FindGroup("g")->Add(
            m_world->GetSquadsInIdOrder().front()->GetID());
        m_world->UnLockRandom();
    }
};

TEST_F(LuaWargearTest, DropSwitchesByKind)
{
    // The rows run in order on one world, so each mask builds on the row before. There is one bit
    // per kind, six in all: 63 has all set, kind 4 is worth 16 and leaves 63 - 16 = 47, and
    // WT_Expendable alone is 32. Kinds -1 and 6 lie just outside the range.
    const struct
    {
        const char* call;
        uint32_t mask;  // after the call
        const char* error;
    } cases[] = {
        {"World_SetWargearDropsDisabled()", 0, ""},
        {"World_EnableWargearDrops(WT_Expendable)", 32, ""},
        {"World_EnableWargearDrops(6)", 32, "Invalid WargearType: 6"},
        {"World_DisableWargearDrops(-1)", 32, "Invalid WargearType: -1"},
        {"World_ResetWargearDropsEnabled(); World_DisableWargearDrops(4)", 47, ""},
        {"World_DisableWargearDrops(4)", 47, ""},
        {"World_ResetWargearDropsEnabled()", 63, ""},
    };
    for (const auto& entry : cases)
    {
        const std::string error = Run(entry.call);
        // An empty expected text means that the call must succeed. It cannot go through the search
        // below, because an empty string is found in any text.
        if (*entry.error == '\0')
        {
            EXPECT_EQ(error, "") << entry.call;
        }
        else
        {
            EXPECT_NE(error.find(entry.error), std::string::npos) << entry.call << ": " << error;
        }
        // The mask is checked after refused calls too, which must leave it as it was.
        EXPECT_EQ(m_world->GetWargearDropMask(), entry.mask) << entry.call;
    }
    EXPECT_EQ(Run("assert(WQ_Legendary == 3 and WT_Consumable == 4)"), "");
}

TEST_F(LuaWargearTest, WargearNamesAndSquadsWithoutTheExtension)
{
    const testsupport::SampleBlueprints blueprints(AFL2_SAMPLE_DATA);
    ASSERT_TRUE(blueprints.IsLoaded());
    const std::string blade = "'wargear\\\\wargear\\\\ember_blade'";
    // The two names sit on either side of the length limit. The first is just short enough, passes
    // the length check and fails only in the lookup. The second is one character longer and is
    // refused for its length.
    const std::string of259 = "'" + std::string(LuaWargear::kMaxWargearName, 'w') + "'";
    const std::string of260 = "'" + std::string(LuaWargear::kMaxWargearName + 1, 'w') + "'";
    // The call is a std::string because several rows are put together at run time. The rows cover
    // an empty name, the length, a weapon given where wargear is wanted, missing extensions on
    // squad and entity, a position that is not finite and wargear passed as a weapon.
    const struct
    {
        std::string call;
        const char* error;
    } cases[] = {
        {"SGroup_HasWargearEquipped(g, '')", "No wargear name specified"},
        {"SGroup_HasWargearEquipped(g, " + of259 + ")", "Couldn't find wargear specified"},
        {"SGroup_HasWargearEquipped(g, " + of260 + ")", "maximum is 260"},
        {"SGroup_HasWargearEquipped(g, 'weapons\\\\weapon\\\\cinder_glaive')",
         "Couldn't find wargear specified"},
        {"SGroup_EquipWargear(g, " + blade + ")",
         "doesn't have a wargear extension, can't equip wargear"},
        {"SGroup_UnequipWargear(g, " + blade + ")", "can't unequip wargear"},
        {"SGroup_EquipDefaultWargear(g)", "can't equip default wargear"},
        {"Squad_GetEquippedWargear(s, 1)", "Squad has no wargear extension!"},
        {"Wargear_GetWargearType(e)",
         "Invalid - Entity requires WargearDropExt in Wargear_GetWargearType."},
        {"Wargear_IsUnique(e)", "Invalid - Entity requires WargearDropExt in Wargear_IsUnique."},
        {"Player_WargearPickup(p, e)",
         "Invalid - Entity requires WargearDropExt in Player_WargearPickup."},
        {"World_DropWargearWithoutOwnerAtPosition(" + blade + ", World_PosUnsafe(0/0, 0, 0))",
         "not a finite"},
        {"Util_GetWeaponDPS(World_GetPBG(" + blade + "))",
         "Invalid - PBG must be valid WeaponBag in Util_GetWeaponDPS."},
    };
    for (const auto& entry : cases)
    {
        const std::string error = Run(entry.call);
        EXPECT_NE(error.find(entry.error), std::string::npos) << entry.call << ": " << error;
    }
    // Asking about wargear on a squad without the extension is a plain no, while equipping the
    // same squad above is an error.
    EXPECT_EQ(Run("assert(not SGroup_HasWargearEquipped(g, " + blade + "))"), "");
    EXPECT_EQ(Run("assert(Squad_GetEquippedWargearCount(s) == 0)"), "");
    EXPECT_EQ(Run("assert(EGroup_Count(Player_GetWargearDropEntities(p)) == 0)"), "");
    // The two entities are those from SetUp, so the refused drop and pickup calls created nothing.
    EXPECT_EQ(m_world->GetEntitiesInIdOrder().size(), 2u);  // nothing was dropped
}

TEST_F(LuaWargearTest, WeaponDamageRateAndBlueprintHandles)
{
    const testsupport::SampleBlueprints blueprints(AFL2_SAMPLE_DATA);
    ASSERT_TRUE(blueprints.IsLoaded());
    // The same blueprint is fetched directly in C++, so the script's result is compared with the
    // weapon's own rate and not with a fixed number.
    const PropertyBagGroup* glaive =
        PropertyBagGroupManager::Instance()->GetGroup("weapons\\weapon\\cinder_glaive");
    ASSERT_NE(glaive, nullptr);
    const WeaponBag* bag = RequireWeaponBag(*glaive);
    ASSERT_NE(bag, nullptr);
    // Both w and dps are globals: dps is read from C++ below, and w is used again by the later
    // snippets.
    ASSERT_EQ(
        Run("w = World_GetPBG('weapons\\\\weapon\\\\cinder_glaive') dps = Util_GetWeaponDPS(w)"),
        "");
    Velloc& state = m_world->GetVesk()->GetState();
    double dps = 0.0;
    ASSERT_TRUE(state.GetNumber("dps", dps));
    // Lua hands back a double while the bag gives a float, so the value is narrowed before the
    // comparison.
    EXPECT_FLOAT_EQ(static_cast<float>(dps), bag->GetEffectiveDamageRate());
    EXPECT_EQ(
        Run("assert(World_GetPropertyBagGroupName(w) == 'weapons\\\\weapon\\\\cinder_glaive')"),
        "");
    // An unknown name gives nil and no error, so scripts can test for a blueprint.
    EXPECT_EQ(Run("assert(World_GetPBG('weapons\\\\nothing') == nil)"), "");
    // A forged handle names no loaded blueprint: the binder's argument error.
    EXPECT_NE(Run("w.id = 999999 Util_GetWeaponDPS(w)"), "");
    // A table written by hand with the same field names is refused as well.
    EXPECT_NE(Run("Util_GetWeaponDPS({id = 1, type = 1})"), "");
}
}  // namespace
