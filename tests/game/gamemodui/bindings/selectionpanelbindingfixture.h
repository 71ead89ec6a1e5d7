#pragma once

// A match for the selection panel's bindings: a small simulation with the local player 1003
// and its mirror, the selection panel on a recording movie in the movie manager, a binding
// host, a binding context refreshed from a chosen selection, the match set-up with a game type
// and a string table of the texts the bindings format.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../uitargetfixture.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/uigroups.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "hudbindingtestkit.h"
#include "kits/gfx/recordingmovieview.h"

namespace panelbindingtest
{
constexpr uint32_t kLocal = 1003;
constexpr uint32_t kOther = 1004;

// Keeps what the proxy sends.
using Submitted = hudbindingtest::RecordedCommands;

// The interface's command proxy, with the refusal reasons and the production lists a test
// chooses (the real answers while none are chosen).
class TestProxy final : public CommandProxy
{
public:
    TestProxy(const Player* player, CommandInterface& submitter) : CommandProxy(player, submitter)
    {
    }
    bool CanProduce(const ConstOwnerPointer& owner, int32_t kind, const PropertyBagGroup* blueprint,
                    ProductionReasonList& out) const override
    {
        if (!reasons.has_value())
        {
            return CommandProxy::CanProduce(owner, kind, blueprint, out);
        }
        for (const int32_t reason : *reasons)
        {
            out.push_back(reason);
        }
        return reasons->empty();
    }
    void GetPredictedProductionQueue(const ConstOwnerPointer& owner,
                                     PredictedQueue& items) const override
    {
        if (!queue.has_value())
        {
            CommandProxy::GetPredictedProductionQueue(owner, items);
            return;
        }
        items.insert(items.end(), queue->begin(), queue->end());
    }
    std::optional<std::vector<int32_t>> reasons;
    std::optional<PredictedQueue> queue;
};

class SelectionPanelBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            hudbindingtest::LoadStringTable("38100\tUnknown\n"
                                            "38254\t%1%/%2%\n"
                                            "38257\t+%1%/min\n"
                                            "43400\t+%1%\n"
                                            "9036325\tLevel %1%\n"
                                            "9122797\tHero %1%\n"
                                            "9100272\tReinforce\n"
                                            "9108357\tBuy back\n"
                                            "9100273\tLost members\n",
                                            "panelbindings"));
        ModSetup::SetInstance(&setup);
        SetGameType(4);
        SFMovieManager::Create();
        AddPanel();
    }
    void TearDown() override
    {
        hudbindingtest::CloseSelectionPanel();
        ModSetup::SetInstance(nullptr);
        Localizer::ResUnload("panelbindings");
    }

    // The selection panel, registered in its slot; the manager owns it.
    SelectionPanel* AddPanel()
    {
        panel = hudbindingtest::AddSelectionPanel(view.Get());
        return panel;
    }
    void SetGameType(int32_t type) { setup.SetGameType(type); }

    // A squad of `count` members of `member` and its mirror.
    Squad* MakeSquad(const PropertyBagGroup* blueprint, const PropertyBagGroup* member,
                     uint32_t owner, size_t count, float x)
    {
        return hudbindingtest::SpawnMirroredSquad(sim, mirror, blueprint, member, owner,
                                                  static_cast<int>(count), x);
    }
    UIEntity* Mirrored(uint32_t id) const { return mirror.world.GetLookup().FindUIEntity(id); }
    // Selects the squads (through their mirrors) or a single entity and refreshes the context.
    void Select(std::initializer_list<const Squad*> squads, const Entity* entity = nullptr)
    {
        SelectList(std::vector<const Squad*>(squads), entity);
    }
    void SelectList(const std::vector<const Squad*>& squads, const Entity* entity = nullptr)
    {
        UIEntityGroupTemp selected;
        UIEntityGroupTemp subSelected;
        UISquadGroupTemp uiSquads;
        if (entity != nullptr)
        {
            selected.Add(Mirrored(entity->GetID()));
        }
        for (const Squad* squad : squads)
        {
            uiSquads.Add(mirror.world.GetLookup().FindUISquad(squad->GetID()));
        }
        context.Update(selected, uiSquads, subSelected);
    }
    // One whole frame step.
    void Frame()
    {
        host.ProcessPending(context);
        host.Update(context);
        host.Advance(0.1f);
    }
    template <class BindingClass>
    BindingClass* Add(BindingClass* binding)
    {
        host.AddBinding(binding);
        return binding;
    }

    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    SFWidget* Widget(const char* path) const { return panel->FindWidget(path); }
    std::u16string TextOf(const char* path) const
    {
        const auto* text = dynamic_cast<const SFText*>(Widget(path));
        return text != nullptr ? text->GetText().GetText() : u"<none>";
    }
    bool Visible(const char* path) const
    {
        const SFWidget* widget = Widget(path);
        return widget != nullptr && widget->IsVisible();
    }
    // The arguments after the clip path of each call of `method` on the clip, oldest first.
    std::vector<std::vector<GFxStoredValue>> Calls(const char* method, const char* path) const
    {
        return hudbindingtest::RecordedCalls(*view, method, path);
    }

    ModPlayer* AddPlayer(uint32_t id, const char16_t* name)
    {
        auto player = std::make_unique<ModPlayer>(id);
        ModPlayer* added = player.get();
        added->SetName(LocString(name));
        sim.world.AddPlayer(std::move(player));
        return added;
    }

    simtest::SimWorld sim;
    ModPlayer* me = AddPlayer(kLocal, u"Me");
    ModPlayer* other = AddPlayer(kOther, u"Them");
    uitargettest::Mirror mirror;
    ModSetup setup;
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("hud.uid", 1120.0f, 300.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    SelectionPanel* panel = nullptr;
    ModInputBinder binder;
    AreaOutlineList outlines;
    BindingHost host{&binder, &outlines};
    Submitted submitted;
    TestProxy proxy{me, submitted};
    BindingUpdateContext context{&sim.world, &mirror.world, me, &proxy};
};
}  // namespace panelbindingtest
