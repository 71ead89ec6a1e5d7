#pragma once

// A small match for the selection panel's bindings: the simulation test world with the local
// player, a mirror of hand-made UI entities and squads, the selection panel over a recording
// movie in the movie manager (panel slot 0), a binding host and a string table with the
// panel's amount and tooltip texts. What the bindings send is read back from the recording.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uitargetfixture.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "hudbindingtestkit.h"
#include "kits/gfx/recordingmovieview.h"

namespace portraittest
{
constexpr uint32_t kLocal = 1003;

class PortraitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hudbindingtest::LoadStringTable(
            "9044698\t%1%/%2%\n9106072\tHealth\n9106073\tEnergy\n9106083\tExperience\n",
            "portraittest"));
        panel = hudbindingtest::OpenSelectionPanel(view.Get());
        ASSERT_EQ(GetPanelMovieID(SelectionPanel::kPanelSlot), panel->GetMovieId());
    }
    void TearDown() override
    {
        hudbindingtest::CloseSelectionPanel();
        Localizer::ResUnload("portraittest");
    }

    // Selects the squads (none: nothing) or, given, one loose entity, and refreshes the
    // context as the in-game UI does each frame.
    void Select(const std::vector<const Squad*>& chosen, const Entity* loose = nullptr)
    {
        UIEntityGroupTemp entities;
        UISquadGroupTemp uiSquads;
        UIEntityGroupTemp sub;
        if (loose != nullptr)
        {
            entities.Add(mirror.world.GetLookup().FindUIEntity(loose->GetID()));
        }
        for (const Squad* squad : chosen)
        {
            uiSquads.Add(mirror.world.FindUISquad(squad->GetID()));
        }
        context.Update(entities, uiSquads, sub);
    }
    // One UI frame of the host.
    void Frame()
    {
        host.ProcessPending(context);
        host.Update(context);
    }

    // A spawned squad of `count` members and its mirror.
    Squad* MakeSquad(const PropertyBagGroup* squadBlueprint, const PropertyBagGroup* member,
                     int count, float x)
    {
        Squad* squad = hudbindingtest::SpawnMirroredSquad(sim, mirror, squadBlueprint, member,
                                                          kLocal, count, x);
        // The loadout counts its spawned members, as after a spawn in the game.
        if (SquadController* controller = squad->GetController())
        {
            controller->SendEvent(SimEvent(SimEvent::SE_LoadoutRecount));
        }
        return squad;
    }
    Entity* MakeEntity(const PropertyBagGroup* blueprint, float x)
    {
        return hudbindingtest::SpawnMirroredEntity(sim, mirror, blueprint, kLocal, x);
    }

    ModPlayer* AddLocalPlayer()
    {
        auto player = std::make_unique<ModPlayer>(kLocal);
        ModPlayer* added = player.get();
        sim.world.AddPlayer(std::move(player));
        return added;
    }

    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    // The arguments after the clip path of the last call of `function` on `clip`; empty when
    // there was none.
    std::vector<GFxStoredValue> LastCall(const char* function, const std::string& clip) const
    {
        std::vector<std::vector<GFxStoredValue>> calls =
            hudbindingtest::RecordedCalls(*view, function, clip);
        return calls.empty() ? std::vector<GFxStoredValue>{} : std::move(calls.back());
    }
    // The picture last loaded into a clip ("img://" and the name), "-" when none was.
    std::string LastPicture(const std::string& clip) const
    {
        const std::vector<GFxStoredValue> args = LastCall("Receive_LoadMovie", clip + "/image");
        return args.empty() ? "-" : args[0].GetString();
    }
    // The text last sent to a clip, "-" when none was.
    std::u16string LastText(const std::string& clip) const
    {
        const std::vector<GFxStoredValue> args = LastCall("Receive_SetText", clip);
        return args.empty() ? u"-" : args[0].GetStringW();
    }

    simtest::SimWorld sim;
    ModPlayer* me = AddLocalPlayer();
    uitargettest::Mirror mirror;
    BindingUpdateContext context{&sim.world, &mirror.world, me, nullptr};
    BindingHost host{nullptr, nullptr};
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("selection_panel.uid", 1120.0f, 300.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    SelectionPanel* panel = nullptr;  // owned by the movie manager
};
}  // namespace portraittest
