// A squad garrisoned in the sample field bunker casts a member ability from its firing slots:
// with a clear firing slot for each caster the cast goes on to the casters; with fewer clear
// slots than casters it ends at once; a caster whose window has no clear line moves to one that
// has before it casts. The sample blueprints are copied and given the ability.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "../mod/statesworld.h"
#include "../simulation/testshotlinemap.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/actions/actiontemplatetable.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/states/squadstateability.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "game/gamemod/simulation/states/stategarrison.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "support/tempfolder.h"

namespace
{
using checkstest::kVendrake;

constexpr char kVolley[] = "ability\\vendrake\\window_volley";

// The sample blueprints, with a volley every rifleman of the line may fire from a hold.
class VolleyBlueprints
{
public:
    VolleyBlueprints()
    {
        const std::filesystem::path attrib = Path();
        std::filesystem::copy(checkstest::SampleModWorld::SampleAttribFolder(), attrib,
                              std::filesystem::copy_options::recursive);
        const std::string lineFile = (attrib / "SBPs/vendrake/ember_line.attr").string();
        std::string line = testsupport::ReadFile(lineFile);
        const std::string abilities =
            "abilities = { \"ability\\vendrake\\rally_cry\", "
            "\"ability\\vendrake\\ember_grenade_toss\" }";
        const size_t at = line.find(abilities);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
        {
            line.replace(at, abilities.size(),
                         "abilities = { \"ability\\vendrake\\rally_cry\", "
                         "\"ability\\vendrake\\ember_grenade_toss\", "
                         "\"ability\\vendrake\\window_volley\" }");
        }
        m_folder.Write("Attrib/SBPs/vendrake/ember_line.attr", line);
        const std::string riflemanFile = (attrib / "EBPs/vendrake/ember_rifleman.attr").string();
        m_folder.Write("Attrib/EBPs/vendrake/ember_rifleman.attr",
                       testsupport::ReadFile(riflemanFile) +
                           "ability_ext = { abilities = { \"ability\\vendrake\\window_volley\" } "
                           "}\nposture_ext = { posture = \"posture\\infantry_posture\" }\n");
        m_folder.Write("Attrib/Ability/vendrake/window_volley.attr", R"(attrib 1
ability_bag = {
	activation = "targeted",
	squad_caster = "all_entities",
	castable_in_buildings_or_holds = true,
	targeted = { target = "position", range = 40, line_of_sight_ignore = false },
	action_list = { start_target_actions = { <actions\ability\delay> { delay = 20 } } },
	requirements = {},
	requirements_to_reveal = {},
	requirements_to_sustain = {},
	requirements_on_target_to_sustain = {},
}
)");
    }
    std::filesystem::path Path() const { return std::filesystem::path(m_folder.Path()) / "Attrib"; }

private:
    testsupport::TempFolder m_folder;
};

class BunkerCastTest : public checkstest::StatesWorld
{
protected:
    void SetUp() override { StartStates(m_blueprints.Path(), true); }
    // The bunker and a line of two riflemen that walks into it; false when it is not held in
    // time.
    bool Garrison()
    {
        bunker = SpawnAt("ebps\\vendrake\\ember_bunker", 0.0f, 0.0f);
        line = m_world->CreateSquad(Group("sbps\\vendrake\\ember_line"), kVendrake);
        for (int i = 0; i < 2; ++i)
        {
            line->AddEntity(*SpawnAt("ebps\\vendrake\\ember_rifleman",
                                     -8.0f + 1.5f * static_cast<float>(i), -6.0f));
        }
        std::unique_ptr<WorldCommand> load =
            WorldDoCommandSquad(SCMD_Load, false, m_world->GetPlayerFromID(kVendrake), *line);
        Target target;
        target.SetEntity(*bunker);
        EXPECT_TRUE(SingleTargetData(target).Write(*load));
        m_world->DoCommand(*load);
        for (int tick = 0; tick < 400 && !Hold().IsSquadHeld(*line); ++tick)
        {
            m_world->Simulate();
        }
        return Hold().IsSquadHeld(*line);
    }
    // Waits until every rifleman stands at a window; false when one does not in time.
    bool InSlots()
    {
        const auto atWindow = [this](uint32_t id)
        {
            const BaseState* state =
                m_world->GetEntityFromID(id)->GetController()->IsStateActive(ESID_Garrison);
            return state != nullptr && state->GetCurrentState() == StateGarrison::STATE_INSLOT;
        };
        for (int tick = 0; tick < 400; ++tick)
        {
            if (std::all_of(line->GetMemberIDs().begin(), line->GetMemberIDs().end(), atWindow))
            {
                return true;
            }
            m_world->Simulate();
        }
        return false;
    }
    void OrderVolley(float x, float z)
    {
        WorldCommand command(SCMD_Ability, WorldCommand::PT_Immediate, kVendrake);
        command.AddReceiver(WorldCommandReceiver::RT_Squad, line->GetID());
        AbilityCommandData data;
        data.abilityID = Group(kVolley)->GetID();
        data.flag = true;
        data.target.SetPosition({x, 0.0f, z});
        ASSERT_TRUE(PackCustomData(command, data));
        m_world->DoCommand(command);
    }
    HoldExt& Hold() const { return *GetEntityHoldExt(bunker); }
    SquadStateAbility* State() const
    {
        return dynamic_cast<SquadStateAbility*>(line->GetController()->QIState(SSID_Ability));
    }
    size_t EnabledCombatSlots() const
    {
        size_t count = 0;
        for (const auto& slot : Hold().GetHold().GetSlots().GetSlots())
        {
            count += slot->IsCombatSlot() && slot->IsEnabled() ? 1 : 0;
        }
        return count;
    }

    VolleyBlueprints m_blueprints;
    Entity* bunker = nullptr;
    Squad* line = nullptr;
};

// Four or two open windows give both riflemen a clear slot: the cast goes on to them, the
// ability runs and completes. With three windows shut for good only one is clear, fewer than
// the two casters: the cast ends at once and nothing runs.
TEST_F(BunkerCastTest, AGarrisonedSquadCastsOnlyWithAClearSlotPerCaster)
{
    struct Case
    {
        size_t shut;
        bool casts;
    };
    for (const Case& c : {Case{0, true}, Case{2, true}, Case{3, false}})
    {
        SCOPED_TRACE(c.shut);
        ASSERT_TRUE(Garrison());
        ASSERT_TRUE(InSlots());
        // The free windows are shut first.
        size_t shut = 0;
        for (bool occupied : {false, true})
        {
            for (const auto& slot : Hold().GetHold().GetSlots().GetSlots())
            {
                if (slot->IsCombatSlot() && slot->IsEnabled() &&
                    slot->GetOccupants().empty() != occupied && shut < c.shut)
                {
                    slot->DisableFor(-1);
                    ++shut;
                }
            }
        }
        ASSERT_EQ(EnabledCombatSlots(), 4u - c.shut);
        OrderVolley(0.0f, 24.0f);
        SquadStateAbility* state = State();
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(state->IsActive());
        m_world->Simulate();
        EXPECT_EQ(state->IsActive(), c.casts);
        // The ability runs on each caster and completes.
        std::set<uint32_t> casters;
        for (int tick = 0; tick < 300 && !state->IsCompleted(); ++tick)
        {
            m_world->Simulate();
            for (uint32_t id : line->GetMemberIDs())
            {
                const AbilityExt* ext = FindAbilityExt(m_world->GetEntityFromID(id));
                if (ext != nullptr && ext->GetAbilities().FindAbility(Group(kVolley)) != nullptr)
                {
                    casters.insert(id);
                }
            }
        }
        EXPECT_EQ(casters.size(), c.casts ? 2u : 0u);
        EXPECT_EQ(state->IsStarted(), c.casts);
        EXPECT_EQ(state->IsCompleted(), c.casts);
        EXPECT_EQ(state->IsTriggered(), c.casts);
        TearDown();
        SetUp();
    }
}
// The first rifleman's window is shut off from the target by a closed can-shoot cell on it: the
// cast asks the bunker's slot manager to place him, he moves to a free window with a clear line,
// and only then does the ability run on both. The other rifleman, clear already, is left where
// he sits. At the end no request is left and no placement state is kept.
TEST_F(BunkerCastTest, ACasterWithoutAClearLineMovesToAWindowThatHasOne)
{
    simtest::TestShotLineMap map(64, 64);
    ASSERT_TRUE(Garrison());
    ASSERT_TRUE(InSlots());
    const HoldSlotManager& slots = Hold().GetHold().GetSlots();
    Entity* blocked = m_world->GetEntityFromID(line->GetMemberIDs()[0]);
    Entity* clear = m_world->GetEntityFromID(line->GetMemberIDs()[1]);
    const HoldSlot* shut = slots.FindSlotOf(*blocked);
    const HoldSlot* kept = slots.FindSlotOf(*clear);
    ASSERT_NE(shut, nullptr);
    ASSERT_NE(kept, nullptr);
    const Math::Vector3f at = shut->GetPosition();
    map.closed.insert({static_cast<int32_t>(std::floor(at.x + 32.0f)),
                       static_cast<int32_t>(std::floor(at.z + 32.0f))});
    Target aim;
    aim.SetPosition({0.0f, 0.0f, 24.0f});
    ASSERT_FALSE(HasClearLineOfFireFromSlot(*shut, aim));
    ASSERT_TRUE(HasClearLineOfFireFromSlot(*kept, aim));

    OrderVolley(0.0f, 24.0f);
    SquadStateAbility* state = State();
    ASSERT_NE(state, nullptr);
    // The chain starts on the tick after the order, the request on the one after.
    m_world->Simulate();
    m_world->Simulate();
    ASSERT_TRUE(state->IsActive());
    const auto& requests = Hold().GetHold().GetCombatHold().GetSlotManager().GetPlacementRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].entityID, blocked->GetID());
    EXPECT_EQ(GetHoldableExt(blocked)->GetPlacementState(), HoldableExt::PS_Requested);
    EXPECT_EQ(GetHoldableExt(clear)->GetPlacementState(), HoldableExt::PS_None);

    bool castBeforeMoving = false;
    for (int tick = 0; tick < 300 && !state->IsCompleted(); ++tick)
    {
        m_world->Simulate();
        const AbilityExt* ext = FindAbilityExt(blocked);
        const bool casting =
            ext != nullptr && ext->GetAbilities().FindAbility(Group(kVolley)) != nullptr;
        castBeforeMoving = castBeforeMoving || (casting && slots.FindSlotOf(*blocked) == shut);
    }
    EXPECT_FALSE(castBeforeMoving);
    EXPECT_TRUE(state->IsCompleted());
    const HoldSlot* now = slots.FindSlotOf(*blocked);
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, shut);
    EXPECT_TRUE(HasClearLineOfFireFromSlot(*now, aim));
    EXPECT_EQ(slots.FindSlotOf(*clear), kept);
    m_world->Simulate();
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(GetHoldableExt(blocked)->GetPlacementState(), HoldableExt::PS_None);
}

// A hold carrying one of a player's squads is under that player's control, through the match
// rules too; a hold carrying none is not, and its owner keeps it.
TEST_F(BunkerCastTest, AHoldCarryingAPlayersSquadIsUnderThatPlayersControl)
{
    bunker = SpawnAt("ebps\\vendrake\\ember_bunker", 0.0f, 0.0f);
    Squad* guests = m_world->CreateSquad(Group("sbps\\vendrake\\ember_line"), checkstest::kOrdovar);
    Entity* guest = m_world->CreateEntity(Group("ebps\\vendrake\\ember_rifleman"),
                                          checkstest::kOrdovar, {-4.0f, 0.0f, -4.0f});
    guest->SetEntityFlag(Entity::EF_Alive);
    m_world->SpawnEntity(*guest, {-4.0f, 0.0f, -4.0f});
    guests->AddEntity(*guest);
    const auto* ordovar =
        dynamic_cast<const ModPlayer*>(m_world->GetPlayerFromID(checkstest::kOrdovar));
    const auto* vendrake = dynamic_cast<const ModPlayer*>(m_world->GetPlayerFromID(kVendrake));
    ASSERT_NE(ordovar, nullptr);
    ASSERT_NE(vendrake, nullptr);
    EXPECT_FALSE(ordovar->CanControlEntity(bunker, false));
    EXPECT_FALSE(ModMatchRules::Instance().CanPlayerControlEntity(checkstest::kOrdovar, *bunker));

    Hold().LoadSquadImmediately(*guests, false, true);
    ASSERT_TRUE(Hold().IsSquadHeld(*guests));
    EXPECT_TRUE(ordovar->CanControlEntity(bunker, false));
    EXPECT_TRUE(ModMatchRules::Instance().CanPlayerControlEntity(checkstest::kOrdovar, *bunker));
    EXPECT_TRUE(vendrake->CanControlEntity(bunker, false));
    EXPECT_FALSE(ordovar->CanControlEntity(nullptr, false));
}
}  // namespace
