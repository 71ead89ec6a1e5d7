// The unit speech codes over a small world: the size codes in and out of a hold, garrisoned
// units, the weapon in use before the unit's own code, a target's squad, an entity's toggled
// ability, a squad's health and the load orders' transport and squad.

#include "game/gamemodui/speechcodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../gamemod/mod/blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemodui/speecheventintake.h"
#include "game/gamemodui/speechtokens.h"

namespace
{
// Builds a small ModWorld from blueprint files written on the spot and compares the speech codes
// of squads, entities, targets and abilities with short expected words. SetUp writes and loads the
// blueprints and then makes the world with one player; a test adds squads, installs extensions on
// their controllers and sets holds, weapons or ability records before it asks. Each source has a
// code of its own, so a result shows who spoke: "rfl" is the squad, "hvy" the rifleman, "bnk" the
// bunker, and "rif", "bla" and "crb" are weapons.
constexpr uint32_t kOwner = Player::Base_PlayerID;

// Slots holding -1 carry no code and are left out. An empty result therefore means that no code
// was given, even if the list has slots, while the order of the remaining codes is kept.
std::vector<std::string> Texts(const SpeechCodeList& list)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < list.GetCount(); ++i)
    {
        if (list.GetCode(i) != -1)
        {
            texts.push_back(SpeechCodeText(list.GetCode(i)));
        }
    }
    return texts;
}
using Names = std::vector<std::string>;

// A hold that names the squads it holds.
class HoldingSquads : public HoldExt
{
public:
    explicit HoldingSquads(EntityController& controller) : HoldExt(controller) {}
    std::vector<uint32_t> GetHeldSquadIDs() const override { return held; }
    // Handed out in this order, so a test chooses which squad counts as the first one held.
    std::vector<uint32_t> held;
};

// An ability record of a fixed status.
class StatusAbility : public Ability
{
public:
    // The result of RequireAbilityBag is dereferenced at once, so the blueprint must have an
    // ability bag. Owner and targets stay empty: the tests need the record for its blueprint and
    // status alone.
    StatusAbility(const PropertyBagGroup& blueprint, int32_t status)
        : Ability(blueprint, *RequireAbilityBag(blueprint), OwnerWithPlayer{}, AbilityTargets{},
                  nullptr, true),
          m_status(status)
    {
    }
    // A fixed answer, so nothing that happens to the record can move it from the status the test
    // gave it.
    int32_t GetStatus() const override { return m_status; }

protected:
    void DoActivate() override {}

private:
    int32_t m_status;
};

class SpeechCodesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The loadout's num = 4 is the divisor in the health test, where only two members exist.
        // The squad's own code is "rfl".
        m_blueprints.Write("SBPs/rifles.attr",
                           "squad_loadout_ext = { unit_list = { { type = \"ebps\\rifleman\", num "
                           "= 4, max = 6 } } }\nsquad_formation_ext = {}\nsquad_holdable_ext = {}\n"
                           "squad_ui_ext = { speech = { speech_code_3 = { codes = { \"rfl\" } } "
                           "} }\n");
        // The type extension leads to the race and its code "v". The default wargear has one
        // ranged and one melee item, so the stance can decide which of them speaks.
        m_blueprints.Write("EBPs/rifleman.attr",
                           "entity_blueprint_ext = { art_name = \"x\" }\n"
                           "type_ext = { race = \"racebps\\vendrake\" }\n"
                           "wargear_ext = { default_wargear = { \"wargear\\wargear\\rifle\", "
                           "\"wargear\\wargear\\blade\" } }\n"
                           "ui_ext = { speech = { speech_code_3 = { codes = { \"hvy\" } } } }\n");
        // Has a hold but no wargear, so it gives no weapon code.
        m_blueprints.Write("EBPs/bunker.attr",
                           "entity_blueprint_ext = { art_name = \"x\" }\nhold_ext = {}\n"
                           "ui_ext = { speech = { speech_code_3 = { codes = { \"bnk\" } } } }\n");
        m_blueprints.Write("RaceBPs/vendrake.attr",
                           "race_bag = { race_id = 0, race_path = { speech_code = { "
                           "codes = { \"v\" } } } }\n");
        m_blueprints.Write("weapons/Weapon/gun.attr", "weapon_bag = { is_melee = false }\n");
        m_blueprints.Write("weapons/Weapon/edge.attr", "weapon_bag = { is_melee = true }\n");
        // Rifle and carbine share slot 1 and the ranged gun, so one can replace the other; the
        // blade has slot 2 and the melee edge. The plate has a code too, which lets a test show
        // that armour is never spoken as a weapon. These are raw strings, so a single backslash is
        // enough in the paths.
        const char* items[][2] = {
            {"rifle",
             R"(type = "weapon", slot = 1, weapons = { "weapons\weapon\gun" }, speech = { speech_code_3 = { codes = { "rif" } } })"},
            {"blade",
             R"(type = "weapon", slot = 2, weapons = { "weapons\weapon\edge" }, speech = { speech_code_3 = { codes = { "bla" } } })"},
            {"carbine",
             R"(type = "weapon", slot = 1, weapons = { "weapons\weapon\gun" }, speech = { speech_code_3 = { codes = { "crb" } } })"},
            {"plate", R"(type = "armour", speech = { speech_code_3 = { codes = { "pla" } } })"},
        };
        for (const auto& item : items)
        {
            m_blueprints.Write(std::string("wargear/wargear/") + item[0] + ".attr",
                               std::string("wargear = { ") + item[1] + " }\n");
        }
        // Shared by guard and volley, which differ in their activation. Guard is toggled and uses
        // the two-letter "gd" with a digit added; volley is timed and uses "grd".
        const std::string codes =
            "ui = { speech = { speech_code_2 = { codes = { \"gd\" } }, speech_code_3 = { codes = "
            "{ \"grd\" } } } }";
        m_blueprints.Write("Ability/guard.attr",
                           "ability_bag = { activation = \"toggled\", squad_caster = "
                           "\"all_entities\", " +
                               codes + " }\n");
        m_blueprints.Write("Ability/volley.attr",
                           "ability_bag = { activation = \"timed\", " + codes + " }\n");
        // Toggled like guard, but without a two-letter code to put the digit on.
        m_blueprints.Write("Ability/brace.attr",
                           "ability_bag = { activation = \"toggled\", ui = { speech = { "
                           "speech_code_3 = { codes = { \"brc\" } } } } }\n");
        // Loading comes after the last Write and before the world, because squads and entities are
        // created from the loaded groups.
        ASSERT_TRUE(m_blueprints.Load());
        m_world = std::make_unique<ModWorld>();
        m_world->AddPlayer(m_world->CreateModPlayer(kOwner));
    }
    // The world is dropped before the blueprint folder, since its squads and entities were made
    // from those blueprints.
    void TearDown() override { m_world.reset(); }

    // Looks a blueprint up under its lower-case name with backslashes, although the files are
    // written as "EBPs/rifleman.attr". The result is not checked here.
    const PropertyBagGroup* Group(const char* name) const
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }
    // Sets the alive and spawned flags by hand instead of calling SpawnEntity. A test that looks
    // units up by position spawns its own, as LoadCommandTargets does.
    Entity* MakeEntity(const char* blueprint, float x = 0.0f)
    {
        Entity* entity = m_world->CreateEntity(Group(blueprint), kOwner, {x, 0.0f, 0.0f});
        entity->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
        return entity;
    }
    // Member i stands at x = i, and the order of adding is the order Member counts in. Zero
    // members give an empty squad, which the race test uses. The holdable extension is installed
    // so that Hold finds one to set.
    Squad* MakeSquad(int members)
    {
        Squad* squad = m_world->CreateSquad(Group("sbps\\rifles"), kOwner);
        simtest::Install<SquadHoldableExt>(*squad->GetController());
        for (int i = 0; i < members; ++i)
        {
            squad->AddEntity(*MakeEntity("ebps\\rifleman", static_cast<float>(i)));
        }
        return squad;
    }
    // The index is not checked, so it has to be below the number of members.
    Entity* Member(const Squad* squad, size_t index = 0) const
    {
        return m_world->GetEntityFromID(squad->GetMemberIDs()[index]);
    }
    // The squad sits in the bunker (or leaves it).
    void Hold(Squad& squad, Entity* bunker, int32_t state)
    {
        // A null bunker is stored as hold id 0, which means no hold. A failed assertion leaves
        // only this helper; the calling test goes on.
        SquadHoldableExt* holdable = GetSquadHoldableExtMutable(&squad);
        ASSERT_NE(holdable, nullptr);
        holdable->SetHold(bunker != nullptr ? bunker->GetID() : 0u, state);
    }

    testsupport::BlueprintFolder m_blueprints;
    std::unique_ptr<ModWorld> m_world;
};

// One member and two, with a count, in and out of a hold; loading and unloading squads are
// not in the hold yet, or any more.
TEST_F(SpeechCodesTest, SizeCodesInAndOutOfAHold)
{
    Squad* one = MakeSquad(1);
    Squad* two = MakeSquad(2);
    Entity* bunker = MakeEntity("ebps\\bunker", 20.0f);
    // The bunker's list of held squads stays empty, yet the held rows get their extra codes: these
    // go by the hold set on the squad itself.
    simtest::Install<HoldingSquads>(*bunker->GetController());
    struct Case
    {
        const char* what;
        Squad* squad;
        // Either number can make the squad speak as several: one member counted as three gives
        // "snn", and so do two members with a count of 0.
        int32_t count;
        int32_t state;  // -1: no hold
        // The held rows put two codes in front of the one used outside: "ign", "ggn", then "inn"
        // for one member, and "sgn", "ggn", "snn" for two.
        Names codes;
    } cases[] = {
        {"one outside", one, 1, -1, {"inn"}},
        {"one counted as three outside", one, 3, -1, {"snn"}},
        {"two outside", two, 0, -1, {"snn"}},
        {"one held", one, 1, SquadHoldableExt::HS_Held, {"ign", "ggn", "inn"}},
        {"two held", two, 1, SquadHoldableExt::HS_Held, {"sgn", "ggn", "snn"}},
        {"one loading", one, 1, SquadHoldableExt::HS_Loading, {"inn"}},
        {"one unloading", one, 1, SquadHoldableExt::HS_Unloading, {"inn"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Hold(*c.squad, c.state < 0 ? nullptr : bunker, c.state < 0 ? 0 : c.state);
        EXPECT_EQ(Texts(GetSpeechGroupToken(c.squad, c.count)), c.codes);
        // The rows share two squads, so a hold left in place would change the answer of a later
        // row.
        Hold(*c.squad, nullptr, 0);
    }
}

// The "gud" prefix: a held squad, a member of a held squad, a hold itself; a squad on its way
// in is not held; a target's squad code.
TEST_F(SpeechCodesTest, GarrisonedCodesAndTargetSquads)
{
    Squad* squad = MakeSquad(1);
    Entity* bunker = MakeEntity("ebps\\bunker", 20.0f);
    simtest::Install<HoldingSquads>(*bunker->GetController());
    Entity* rifleman = MakeEntity("ebps\\rifleman", 30.0f);  // without squad
    // Outside a hold the weapon speaks first and the squad's own code second, without a prefix.
    EXPECT_EQ(Texts(GetGarrisonedSquadSpeechCode(squad)), (Names{"rif", "rfl"}));
    EXPECT_EQ(Texts(GetGarrisonedSpeechCode(Member(squad))), (Names{"rif", "rfl"}));
    EXPECT_EQ(Texts(GetGarrisonedSpeechCode(bunker)), (Names{"gud", "bnk"}));
    // A unit without a squad falls back to its own "hvy", where a squad member is answered for by
    // the squad's "rfl".
    EXPECT_EQ(Texts(GetGarrisonedSpeechCode(rifleman)), (Names{"rif", "hvy"}));
    EXPECT_TRUE(Texts(GetGarrisonedSpeechCode(nullptr)).empty());
    Hold(*squad, bunker, SquadHoldableExt::HS_Loading);
    EXPECT_EQ(Texts(GetGarrisonedSquadSpeechCode(squad)), (Names{"rif", "rfl"}));
    Hold(*squad, bunker, SquadHoldableExt::HS_Held);
    EXPECT_EQ(Texts(GetGarrisonedSquadSpeechCode(squad)), (Names{"gud", "rif", "rfl"}));
    EXPECT_EQ(Texts(GetGarrisonedSpeechCode(Member(squad))), (Names{"gud", "rif", "rfl"}));
    // This variant stays with the entity: it sees the hold of the squad and adds "gud", but ends
    // in the unit's "hvy" and not in "rfl".
    EXPECT_EQ(Texts(GetGarrisonedEntitySpeechCode(Member(squad))), (Names{"gud", "rif", "hvy"}));

    Target member;
    member.SetEntity(*Member(squad));
    Target whole;
    whole.SetSquad(*squad);
    Target loner;
    loner.SetEntity(*rifleman);
    Target place;
    place.SetPosition({1.0f, 0.0f, 2.0f});
    // The squad is still held at this point, yet the codes for targets carry no "gud". A member
    // and the whole squad lead to the same answer.
    EXPECT_EQ(Texts(GetTargetSquadSpeechCode(member)), (Names{"rif", "rfl"}));
    EXPECT_EQ(Texts(GetTargetSquadSpeechCode(whole)), (Names{"rif", "rfl"}));
    // A unit outside a squad and a bare position name no squad, so both lists stay empty.
    EXPECT_TRUE(Texts(GetTargetSquadSpeechCode(loner)).empty());
    EXPECT_TRUE(Texts(GetTargetSquadSpeechCode(place)).empty());
    EXPECT_EQ(Texts(GetTargetSpeechCodes(member)), (Names{"rif", "hvy"}));
    // Prefers the squad's code when the entity has a squad and falls back to the unit's own when
    // it has none.
    EXPECT_EQ(Texts(GetEntityOrSquadSpeechCode(Member(squad))), (Names{"rif", "rfl"}));
    EXPECT_EQ(Texts(GetEntityOrSquadSpeechCode(rifleman)), (Names{"rif", "hvy"}));

    // The race of the first member's type.
    EXPECT_EQ(Texts(GetSquadRaceSpeechCode(squad)), (Names{"v"}));
    EXPECT_EQ(Texts(GetTargetRaceSpeechCode(whole)), (Names{"v"}));
    EXPECT_TRUE(Texts(GetSquadRaceSpeechCode(MakeSquad(0))).empty());  // an owner without race
    EXPECT_TRUE(Texts(GetSquadRaceSpeechCode(nullptr)).empty());
}

// The ranged default weapon speaks first; an equipped weapon of the same kind replaces it;
// armour and a melee weapon never do. The squad's answer is its last member's.
TEST_F(SpeechCodesTest, WeaponInUseComesFirst)
{
    Squad* squad = MakeSquad(2);
    Entity* first = Member(squad);
    Entity* second = Member(squad, 1);
    EXPECT_EQ(Texts(GetEntityWeaponSpeechCode(first)), (Names{"rif"}));
    EXPECT_EQ(Texts(GetSquadWeaponSpeechCode(squad)), (Names{"rif"}));
    WargearExt& worn = simtest::Install<WargearExt>(*first->GetController());
    // Plate and blade go on first to show that neither pushes out the rifle; the carbine, ranged
    // as the rifle is, then does.
    worn.EquipWargear(Group("wargear\\wargear\\plate"));
    worn.EquipWargear(Group("wargear\\wargear\\blade"));
    EXPECT_EQ(Texts(GetEntityWeaponSpeechCode(first)), (Names{"rif"}));
    worn.EquipWargear(Group("wargear\\wargear\\carbine"));
    EXPECT_EQ(Texts(GetEntityWeaponSpeechCode(first)), (Names{"crb"}));
    EXPECT_EQ(Texts(GetEntitySpeechCodes(first)), (Names{"crb", "hvy"}));
    // The first member already carries the carbine, but the last member decides for the squad.
    // Once the second gets one too, the answer turns to "crb".
    EXPECT_EQ(Texts(GetSquadWeaponSpeechCode(squad)), (Names{"rif"}));  // the second's default
    simtest::Install<WargearExt>(*second->GetController())
        .EquipWargear(Group("wargear\\wargear\\carbine"));
    EXPECT_EQ(Texts(GetSquadWeaponSpeechCode(squad)), (Names{"crb"}));
    EXPECT_EQ(Texts(GetSquadSpeechCodes(squad)), (Names{"crb", "rfl"}));
    // The bunker has no wargear and the null squad no members; both give an empty list.
    EXPECT_TRUE(Texts(GetEntityWeaponSpeechCode(MakeEntity("ebps\\bunker"))).empty());
    EXPECT_TRUE(Texts(GetSquadWeaponSpeechCode(nullptr)).empty());
}

// In the melee stance the melee weapons count: the default blade, whatever ranged weapon is
// worn.
TEST_F(SpeechCodesTest, MeleeStanceSpeaksTheMeleeWeapon)
{
    Squad* squad = MakeSquad(1);
    // The stance is set on the squad, while the next check asks a single member, so the entity's
    // weapon code has to look at the stance of its squad.
    simtest::Install<SquadCombatStanceExt>(*squad->GetController())
        .SetRangeStance(SquadCombatStanceExt::RS_Melee);
    EXPECT_EQ(Texts(GetEntityWeaponSpeechCode(Member(squad))), (Names{"bla"}));
    WargearExt& worn = simtest::Install<WargearExt>(*Member(squad)->GetController());
    // The blade is not equipped here and still comes from the default wargear: wearing a ranged
    // weapon does not take the melee choice away.
    worn.EquipWargear(Group("wargear\\wargear\\carbine"));
    EXPECT_EQ(Texts(GetSquadWeaponSpeechCode(squad)), (Names{"bla"}));
    EXPECT_EQ(Texts(GetSquadSpeechCodes(squad)), (Names{"bla", "rfl"}));
}

// A toggled ability speaks its two-letter code and the switch the order makes: "1" without a
// record and while not active, "0" while active. Without an ability container, and for an
// ability that is not toggled, the ability's own code; a toggled one without a two-letter
// code then has none.
TEST_F(SpeechCodesTest, EntityAbilityCodes)
{
    Squad* squad = MakeSquad(1);
    Entity* bare = MakeEntity("ebps\\rifleman", 9.0f);
    Entity* entity = Member(squad);
    // Installed on the squad's member alone. The other rifleman has no ability container, so the
    // same blueprint gives "gd1" for one and "grd" for the other.
    AbilityExt& ext = simtest::Install<AbilityExt>(*entity->GetController());
    AbilityContainer& container = ext.GetAbilities();
    const PropertyBagGroup* guard = Group("ability\\guard");
    const PropertyBagGroup* volley = Group("ability\\volley");
    const PropertyBagGroup* brace = Group("ability\\brace");
    ASSERT_NE(guard, nullptr);
    auto code = [](const Entity* who, const PropertyBagGroup* ability)
    { return Texts(GetEntityAbilitySpeechCode(who, ability)); };
    EXPECT_EQ(code(entity, guard), (Names{"gd1"}));  // no record of it
    EXPECT_EQ(code(bare, guard), (Names{"grd"}));    // no ability container
    EXPECT_EQ(code(nullptr, guard), (Names{"grd"}));
    // The entity has a container, but volley is timed, so no digit is added and the three-letter
    // code speaks.
    EXPECT_EQ(code(entity, volley), (Names{"grd"}));
    EXPECT_TRUE(code(entity, brace).empty());
    EXPECT_EQ(code(bare, brace), (Names{"brc"}));
    EXPECT_TRUE(code(entity, nullptr).empty());
    container.AddAbility(std::make_unique<StatusAbility>(*guard, AbilityContainer::kReady));
    EXPECT_EQ(code(entity, guard), (Names{"gd1"}));
    // The ready record has to go before the active one is added; with two records for guard, the
    // answer would depend on which is found first.
    container.Clear(false);
    container.AddAbility(std::make_unique<StatusAbility>(*guard, AbilityContainer::kActive));
    EXPECT_EQ(code(entity, guard), (Names{"gd0"}));
    // The members' ability as the squad speaks it: its first member's.
    EXPECT_EQ(Texts(GetSquadAbilitySpeechCode(squad, guard)), (Names{"gd0"}));
    container.Clear(false);
}

// Health over the loadout's four units: members at full, half and below nothing.
TEST_F(SpeechCodesTest, SquadHealthRatioOverTheLoadout)
{
    Squad* squad = MakeSquad(2);
    // Without a squad the ratio is plainly zero.
    EXPECT_FLOAT_EQ(GetSquadHealthRatio(nullptr), 0.0f);
    HealthExt* first = QueryEntityExt0(Member(squad));
    HealthExt* second = QueryEntityExt0(Member(squad, 1));
    // The rifleman's blueprint names no health extension, so the query may give null. If either is
    // missing, both are installed, and the pointers are valid from here on.
    if (first == nullptr || second == nullptr)
    {
        first = &simtest::Install<HealthExt>(*Member(squad)->GetController());
        second = &simtest::Install<HealthExt>(*Member(squad, 1)->GetController());
    }
    // With a maximum of zero, full and half health would be the same number and the ratios below
    // would prove nothing.
    ASSERT_GT(first->GetMaxHealth(), 0.0f);
    first->SetHealth(first->GetMaxHealth());
    second->SetHealth(second->GetMaxHealth() / 2.0f);
    // One full and one half member make 1.5, divided by the loadout's 4 and not by the two
    // present: 0.375. With the second at zero it is 1 / 4 = 0.25, so missing and dead units weigh
    // the same.
    EXPECT_FLOAT_EQ(GetSquadHealthRatio(squad), 1.5f / 4.0f);
    second->SetHealth(0.0f);
    EXPECT_FLOAT_EQ(GetSquadHealthRatio(squad), 1.0f / 4.0f);
}

// Load: the target's transport and the squad. Unload: the squad's member with a hold, and the
// named squad, else the first squad it holds. Other orders: nothing.
TEST_F(SpeechCodesTest, LoadCommandTargets)
{
    Squad* riders = MakeSquad(1);
    Squad* others = MakeSquad(1);
    Squad* carrier = MakeSquad(2);
    Entity* bunker = MakeEntity("ebps\\bunker", 20.0f);
    // The hold sits on the second member, so the search has to go past the first one.
    HoldingSquads& hold = simtest::Install<HoldingSquads>(*Member(carrier, 1)->GetController());
    // The others come first on purpose: an unload without a target picks them, while one that
    // names a rider picks the riders from second place.
    hold.held = {others->GetID(), riders->GetID()};
    auto order = [](ModCommandID kind, const Target& target)
    {
        QueuedGameEvent event;
        event.kind = static_cast<int32_t>(kind);
        event.target = target;
        return event;
    };
    Target toBunker;
    toBunker.SetEntity(*bunker);
    Target toRider;
    toRider.SetEntity(*Member(riders));
    struct Case
    {
        const char* what;
        QueuedGameEvent command;
        const Squad* squad;
        bool ok;
        const Entity* hold;
        // Can be set even when the call fails: a load without a transport returns false and a null
        // transport, but still names the riders.
        const Squad* loaded;
    } cases[] = {
        {"load", order(SCMD_Load, toBunker), riders, true, bunker, riders},
        {"load without a transport", order(SCMD_Load, Target()), riders, false, nullptr, riders},
        {"unload a named squad", order(SCMD_UnloadSquads, toRider), carrier, true,
         Member(carrier, 1), riders},
        {"unload the first held", order(SCMD_UnloadSquads, Target()), carrier, true,
         Member(carrier, 1), others},
        {"unload without a hold", order(SCMD_UnloadSquads, Target()), riders, false, nullptr,
         nullptr},
        {"another order", order(SCMD_Stop, toBunker), riders, false, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both start as null, so a call that leaves them unwritten cannot show a value from an
        // earlier row.
        const Entity* transport = nullptr;
        const Squad* loaded = nullptr;
        EXPECT_EQ(GetLoadCommandTargets(c.command, c.squad, transport, loaded), c.ok);
        EXPECT_EQ(transport, c.hold);
        EXPECT_EQ(loaded, c.loaded);
    }
    EXPECT_EQ(FindSquadMemberWithHold(carrier), Member(carrier, 1));
    EXPECT_EQ(FindSquadMemberWithHold(riders), nullptr);
    EXPECT_EQ(GetFirstSquadMember(carrier), Member(carrier));
    EXPECT_EQ(GetFirstSquadMember(nullptr), nullptr);

    // An ability order: its target and ability; nothing for no squad, another order or an
    // ability not resolved.
    QueuedGameEvent ability = order(SCMD_Ability, toBunker);
    // The blueprint is set on the event after order has filled in its kind and target; setting it
    // back to null below makes the unresolved case.
    ability.blueprint = Group("ability\\guard");
    Target aimed;
    const PropertyBagGroup* used = nullptr;
    EXPECT_TRUE(GetAbilityCommandTarget(ability, riders, aimed, used));
    EXPECT_EQ(used, Group("ability\\guard"));
    EXPECT_EQ(aimed.GetEntity(), bunker);
    EXPECT_FALSE(GetAbilityCommandTarget(ability, nullptr, aimed, used));
    EXPECT_FALSE(GetAbilityCommandTarget(order(SCMD_Stop, toBunker), riders, aimed, used));
    ability.blueprint = nullptr;
    EXPECT_FALSE(GetAbilityCommandTarget(ability, riders, aimed, used));

    // A unit of a squad of the player near a position, entity or squad target.
    Squad* near = m_world->CreateSquad(Group("sbps\\rifles"), kOwner);
    Entity* sentry = m_world->CreateEntity(Group("ebps\\rifleman"), kOwner, {40.0f, 0.0f, 40.0f});
    // Unlike MakeEntity, this sets EF_Alive alone and leaves the spawning to SpawnEntity, at the
    // position the search is meant to find.
    sentry->SetEntityFlag(Entity::EF_Alive);
    m_world->SpawnEntity(*sentry, {40.0f, 0.0f, 40.0f});
    near->AddEntity(*sentry);
    Target close;
    close.SetPosition({41.0f, 0.0f, 40.0f});
    Target heading;
    heading.SetDirection({41.0f, 0.0f, 40.0f});
    // The target lies 1 away from the sentry, inside the radius of 3, and the other units stand
    // far outside it. The next player id owns nothing here, and a direction with the same numbers
    // is no place, so both of those searches give null.
    EXPECT_EQ(FindPlayerEntityNearTarget(close, 3.0f, kOwner), sentry);
    EXPECT_EQ(FindPlayerEntityNearTarget(close, 3.0f, kOwner + 1), nullptr);
    EXPECT_EQ(FindPlayerEntityNearTarget(heading, 3.0f, kOwner), nullptr);

    // Starts at (5, 5) to make the reset visible: a target without a position returns false and
    // still writes (0, 0) to the output.
    Math::Vector2f at{5.0f, 5.0f};
    EXPECT_FALSE(GetTargetGroundPosition(Target(), at));
    EXPECT_EQ(at, (Math::Vector2f{0.0f, 0.0f}));
    Target place;
    place.SetPosition({3.0f, 9.0f, -4.0f});
    EXPECT_TRUE(GetTargetGroundPosition(place, at));
    // The ground position is made of x and z. The height of 9 is dropped, so (3, 9, -4) becomes
    // (3, -4).
    EXPECT_EQ(at, (Math::Vector2f{3.0f, -4.0f}));
}
}  // namespace
