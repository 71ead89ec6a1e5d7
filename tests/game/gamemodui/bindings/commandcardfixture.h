/*
 * Builds a fresh two-player world for each test and drives a binding context from it. The
 * constructor adds the players and their teams, then SetUp opens the panel and makes the proxy
 * before the context, because the context is handed the proxy's raw pointer. Tests spawn squads
 * and entities through the helpers, which put them in both the simulation and the mirror, and pass
 * the simulated ids to Select. Select looks those ids up in the mirror and refreshes the context,
 * so units must be spawned before they are selected.
 */
#pragma once

// A small match for the command-card buttons: the simulation test world with a local player
// (1003) and an enemy (1004), a mirror of its units, the selection panel on the recording movie
// in the movie manager, a binding host with a key binder, and a command proxy whose commands
// the test reads.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../uitargetfixture.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/uigroups.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "hudbindingtestkit.h"
#include "kits/gfx/recordingmovieview.h"

namespace commandcardtest
{
constexpr uint32_t kLocal = 1003;
constexpr uint32_t kEnemy = 1004;

using RecordedCommands = hudbindingtest::RecordedCommands;

class CommandCardFixture : public ::testing::Test
{
protected:
    CommandCardFixture()
    {
        for (const uint32_t id : {kLocal, kEnemy})
        {
            // The conditional picks which pointer variable is assigned: 1003 sets me, 1004 sets
            // enemy. The raw pointer is taken before the move below gives the player to the world.
            auto player = std::make_unique<ModPlayer>(id);
            (id == kLocal ? me : enemy) = player.get();
            sim.world.AddPlayer(std::move(player));
        }
        sim.rules.teams[kLocal] = 0;
        sim.rules.teams[kEnemy] = 1;
    }
    void SetUp() override
    {
        panel = hudbindingtest::OpenSelectionPanel(view.Get());
        proxy = std::make_unique<CommandProxy>(me, recorded);
        context =
            std::make_unique<BindingUpdateContext>(&sim.world, &mirror.world, me, proxy.get());
    }
    // Runs before the fixture's members are destroyed, so view still exists while the panel is
    // closed.
    void TearDown() override { hudbindingtest::CloseSelectionPanel(); }

    // An ability blueprint of the icon index.
    const PropertyBagGroup* Ability(const std::string& name, int32_t iconIndex,
                                    bool globalMP = false)
    {
        // The last argument counts up from 900 with the blueprints made so far: the first ability
        // gets 900, the second 901. Two abilities of the same name therefore still differ in it.
        auto group = std::make_unique<PropertyBagGroup>(
            "ability\\" + name, name, BGT_Ability, 900u + static_cast<uint32_t>(abilities.size()));
        auto bag = std::make_unique<AbilityBag>();
        bag->iconIndex = iconIndex;
        bag->isGlobalMP = globalMP;
        bag->iconFilePath = "icon_abilities/" + name + "/icon";
        group->AddBag(AbilityBag::kKey, std::move(bag));
        group->SetLoadComplete();
        abilities.push_back(std::move(group));
        // The vector holds pointers to the groups, so this address stays valid when a later call
        // makes the vector grow.
        return abilities.back().get();
    }
    // A mirrored squad of `count` members of the local player (or `owner`).
    Squad* MakeSquad(float x, int count = 1, uint32_t owner = kLocal,
                     const PropertyBagGroup* memberBlueprint = nullptr)
    {
        // A null member blueprint means the plain trooper.
        return hudbindingtest::SpawnMirroredSquad(
            sim, mirror, squadBlueprint, memberBlueprint != nullptr ? memberBlueprint : trooper,
            owner, count, x);
    }
    // A mirrored loose entity.
    Entity* MakeEntity(const PropertyBagGroup* blueprint, float x, uint32_t owner = kLocal)
    {
        return hudbindingtest::SpawnMirroredEntity(sim, mirror, blueprint, owner, x);
    }
    // The squad's own ability list holds the abilities.
    static void GiveSquadAbilities(Squad& squad,
                                   std::initializer_list<const PropertyBagGroup*> list)
    {
        SquadController& controller = *squad.GetController();
        // The squad's present ability extension goes first, so a second call replaces the earlier
        // list instead of adding to it.
        controller.RemoveExtension(SEXTID_Ability);
        auto made = std::make_unique<SquadAbilityExt>(controller);
        for (const PropertyBagGroup* ability : list)
        {
            made->GrantAbility(ability);
        }
        controller.AddExtension(std::move(made));
    }
    // Selects the entities (and sub-selects `sub`) and refreshes the context.
    void Select(std::initializer_list<uint32_t> ids, std::initializer_list<uint32_t> sub = {})
    {
        // The groups start empty on each call, so nothing from an earlier selection is carried
        // over. No squad is ever added to squads: units reach the context as single entities, even
        // when they belong to a squad.
        UIEntityGroupTemp selected;
        UIEntityGroupTemp subSelected;
        UISquadGroupTemp squads;
        for (const uint32_t id : ids)
        {
            selected.Add(mirror.world.GetLookup().FindUIEntity(id));
        }
        for (const uint32_t id : sub)
        {
            subSelected.Add(mirror.world.GetLookup().FindUIEntity(id));
        }
        context->Update(selected, squads, subSelected);
    }
    // Needs a squad with at least one member, since front() on an empty list is undefined.
    static uint32_t First(const Squad* squad) { return squad->GetMemberIDs().front(); }

    // Declared ahead of the blueprints, whose initialisers below already call into it.
    simtest::SimWorld sim;
    ModPlayer* me = nullptr;
    ModPlayer* enemy = nullptr;
    const PropertyBagGroup* trooper = sim.blueprints.Make("trooper", {"moving_ext"});
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad\\line");
    std::vector<std::unique_ptr<PropertyBagGroup>> abilities;
    uitargettest::Mirror mirror;

    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("hud.uid", 1120.0f, 300.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    SelectionPanel* panel = nullptr;  // owned by the movie manager
    ModInputBinder binder;
    AreaOutlineList outlines;
    BindingHost host{&binder, &outlines};
    // Declared before proxy and context so that destruction runs the other way: the context goes
    // first, then the proxy, then the list the proxy was given.
    RecordedCommands recorded;
    std::unique_ptr<CommandProxy> proxy;
    std::unique_ptr<BindingUpdateContext> context;
};
}  // namespace commandcardtest
