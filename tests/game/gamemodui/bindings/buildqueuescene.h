#pragma once

// A small match for the build-queue binding: the simulation test world with the local player,
// a team mate and an enemy; production queues for the owners the scene gives one; items of
// each kind with fixed costs; the local player's command proxy, whose commands are kept; the
// selection panel on a recording movie in the movie manager; a binding host; and the binding
// context refreshed from a selection of mirrored units. Used by the binding's tests and by the
// UI benchmark.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/areaoutline.h"
#include "game/gamemodui/bindings/bindingbuildqueue.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uitargetfixture.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "hudbindingtestkit.h"
#include "kits/gfx/recordingmovieview.h"

namespace buildqueuetest
{
constexpr uint32_t kLocal = 1003;
constexpr uint32_t kMate = 1004;
constexpr uint32_t kFoe = 1005;

// An item of one kind and blueprint: 120 requisition, 30 power, 7 popcap (shown as the 3
// personnel it takes), the energy its list gives an entity owner, ten ticks.
class QueueItem final : public ProductionItem
{
public:
    QueueItem(Kind kind, const PropertyBagGroup* blueprint, const float& energy)
        : m_kind(kind), m_blueprint(blueprint), m_energy(energy)
    {
    }
    Kind GetKind() const override { return m_kind; }
    const PropertyBagGroup* GetBlueprint() const override { return m_blueprint; }
    int32_t GetBuildTime(const ProductionOwner&) const override { return 10; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
    ResourceAmount GetCost(const ProductionOwner&) const override
    {
        return {120.0f, 30.0f, 7.0f, 0.0f};
    }
    float GetEnergyCost(const ProductionOwner& owner) const override
    {
        return owner.owner.GetKind() == ConstOwnerPointer::OP_Entity ? m_energy : 0.0f;
    }
    PopulationPair GetPopulationCost(const ProductionOwner&) const override { return {3, 1}; }

private:
    Kind m_kind;
    const PropertyBagGroup* m_blueprint;
    const float& m_energy;
};

// Every owner offers one item of each kind with the scene's blueprints.
class QueueItems final : public ProducibleListBuilder
{
public:
    QueueItems() { ProducibleListBuilder::SetInstance(this); }
    ~QueueItems() override { ProducibleListBuilder::SetInstance(nullptr); }
    QueueItems(const QueueItems&) = delete;
    QueueItems& operator=(const QueueItems&) = delete;
    void Build(ProductionItem::Kind kind, const ConstOwnerPointer&, ItemList& out) override
    {
        const PropertyBagGroup* blueprint =
            kind == ProductionItem::PITEM_Spawn || kind == ProductionItem::PITEM_SquadReinforce
                ? squad
                : upgrade;
        out.push_back(std::make_unique<QueueItem>(kind, blueprint, energy));
    }
    float energy = 25.9f;
    const PropertyBagGroup* squad = nullptr;
    const PropertyBagGroup* upgrade = nullptr;
};

// The queues of the owners the scene gave one.
class QueueLookup final : public ProductionQueueLookup
{
public:
    QueueLookup() { ProductionQueueLookup::SetInstance(this); }
    ~QueueLookup() override { ProductionQueueLookup::SetInstance(nullptr); }
    QueueLookup(const QueueLookup&) = delete;
    QueueLookup& operator=(const QueueLookup&) = delete;
    const ProductionQueue* GetOwnerProductionQueue(const ConstOwnerPointer& owner) const override
    {
        for (const auto& queue : queues)
        {
            if (queue->GetOwner() == owner)
            {
                return queue.get();
            }
        }
        return nullptr;
    }
    std::vector<std::unique_ptr<ProductionQueue>> queues;
};

using Submitted = hudbindingtest::RecordedCommands;

class BuildQueueScene
{
public:
    // With `allBindings` the host holds every binding the game's creators make (the build
    // queue among them); otherwise the build queue alone.
    explicit BuildQueueScene(bool allBindings = false)
    {
        for (const uint32_t id : {kLocal, kMate, kFoe})
        {
            auto player = std::make_unique<ModPlayer>(id);
            player->SetResources({1.0e6f, 1.0e6f, 0.0f, 0.0f});
            player->SetBasePopulationCap({1000, 1000});
            if (id == kLocal)
            {
                me = player.get();
            }
            sim.world.AddPlayer(std::move(player));
        }
        sim.rules.teams[kLocal] = 1;
        sim.rules.teams[kMate] = 1;
        sim.rules.teams[kFoe] = 2;

        auto bag = std::make_unique<UpgradeBag>();
        bag->iconFilePath = "icons/upgrades/tempered_plates";
        bag->ui.screenName.SetText(u"Tempered plates");
        bag->ui.briefText.SetText(u"Harder armour");
        Mutable(upgradeBlueprint)->AddBag(UpgradeBag::kKey, std::move(bag));
        auto ui = std::make_unique<SquadUIExtInfo>();
        ui->iconName = "wardens";
        ui->textureFolder = "DATA:UI/textures/vendrake/";
        ui->squadName.SetText(u"Wardens");
        ui->ui.briefText.SetText(u"Line infantry");
        Mutable(squadBlueprint)->AddBag(SquadUIExtInfo::kKey, std::move(ui));
        auto hero = std::make_unique<TypeExtInfo>();
        TypeExtInfo::UnitTypeName name{};
        const char* text = "hero";
        std::copy(text, text + 4, name.begin());
        hero->unitTypeNames.push_back(name);
        Mutable(heroMember)->AddBag(TypeExtInfo::kKey, std::move(hero));
        auto engineer = std::make_unique<EngineerExtInfo>();
        engineer->teamBuilder = true;
        Mutable(teamWorkshop)->AddBag(EngineerExtInfo::kKey, std::move(engineer));

        items.squad = squadBlueprint;
        items.upgrade = upgradeBlueprint;
        proxy = std::make_unique<CommandProxy>(me, submitted);

        panel = hudbindingtest::OpenSelectionPanel(view.Get());
        if (allBindings)
        {
            host.CreateBindings();
            for (Binding* made : host.GetBindings())
            {
                if (auto* queue = dynamic_cast<BindingBuildQueue*>(made))
                {
                    binding = queue;
                }
            }
        }
        else
        {
            binding = new BindingBuildQueue(&host);
            host.AddBinding(binding);
        }
        context =
            std::make_unique<BindingUpdateContext>(&sim.world, &mirror.world, me, proxy.get());
    }
    ~BuildQueueScene() { hudbindingtest::CloseSelectionPanel(); }
    BuildQueueScene(const BuildQueueScene&) = delete;
    BuildQueueScene& operator=(const BuildQueueScene&) = delete;

    static PropertyBagGroup* Mutable(const PropertyBagGroup* group)
    {
        return const_cast<PropertyBagGroup*>(group);
    }

    // A spawned building of the blueprint, mirrored.
    Entity* Building(const PropertyBagGroup* blueprint, uint32_t owner, float x)
    {
        Entity* entity = sim.Spawn(blueprint, owner, x, 0.0f);
        mirror.AddEntity(entity->GetID(), {x, 0.0f, 0.0f});
        return entity;
    }
    // A spawned squad of the member blueprints, mirrored.
    Squad* MakeSquad(uint32_t owner, std::initializer_list<const PropertyBagGroup*> members,
                     float x)
    {
        Squad* squad = sim.world.CreateSquad(squadBlueprint, owner);
        std::vector<UIEntity*> mirrored;
        for (const PropertyBagGroup* member : members)
        {
            Entity* entity = sim.Spawn(member, owner, x, 0.0f);
            squad->AddEntity(*entity);
            mirrored.push_back(mirror.AddEntity(entity->GetID(), {x, 0.0f, 0.0f}));
            x += 1.0f;
        }
        mirror.AddSquad(squad->GetID(), mirrored);
        return squad;
    }
    template <class Owner>
    ProductionQueue& GiveQueue(const Owner* owner)
    {
        lookup.queues.push_back(std::make_unique<ProductionQueue>(ConstOwnerPointer(owner)));
        return *lookup.queues.back();
    }
    // Queues `count` items of the kind; false when the queue refused one.
    bool Enqueue(ProductionQueue& queue, ProductionItem::Kind kind, int count = 1)
    {
        const PropertyBagGroup* blueprint =
            kind == ProductionItem::PITEM_Spawn || kind == ProductionItem::PITEM_SquadReinforce
                ? squadBlueprint
                : upgradeBlueprint;
        const ProductionItem* item = queue.FindProductionItem(kind, blueprint);
        // Nobody in the scene has energy to pay with: the orders are free of it.
        const float energy = std::exchange(items.energy, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            if (item == nullptr || !queue.Enqueue(item, nullptr, me, 0))
            {
                items.energy = energy;
                return false;
            }
        }
        items.energy = energy;
        return true;
    }

    // The selection: these units, with these sub-selected.
    void Select(std::initializer_list<uint32_t> ids, std::initializer_list<uint32_t> sub = {})
    {
        squads.Clear();
        selected.Clear();
        subSelected.Clear();
        for (const uint32_t id : ids)
        {
            selected.Add(mirror.world.GetLookup().FindUIEntity(id));
        }
        for (const uint32_t id : sub)
        {
            subSelected.Add(mirror.world.GetLookup().FindUIEntity(id));
        }
    }
    // The selection of whole squads (no unit picked), with these units sub-selected.
    void SelectSquads(std::initializer_list<const Squad*> picked,
                      std::initializer_list<uint32_t> sub = {})
    {
        Select({}, sub);
        squads.Clear();
        for (const Squad* squad : picked)
        {
            squads.Add(mirror.world.GetLookup().FindUISquad(squad->GetID()));
        }
    }
    // One frame step of the host with the context refreshed from the selection.
    void Frame()
    {
        host.ProcessPending(*context);
        context->Update(selected, squads, subSelected);
        host.Update(*context);
        host.Advance(1.0f / 30.0f);
    }
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }

    simtest::SimWorld sim;
    QueueItems items;
    QueueLookup lookup;
    uitargettest::Mirror mirror;
    ModPlayer* me = nullptr;
    const PropertyBagGroup* squadBlueprint = sim.blueprints.Make(
        "sbps\\wardens", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, BGT_Squad);
    const PropertyBagGroup* upgradeBlueprint =
        sim.blueprints.Make("upgrade\\tempered_plates", {"upgrade_bag"}, BGT_Upgrade);
    const PropertyBagGroup* workshop = sim.blueprints.Make("ebps\\workshop", {});
    const PropertyBagGroup* teamWorkshop =
        sim.blueprints.Make("ebps\\team_workshop", {"engineer_ext"});
    const PropertyBagGroup* trooper = sim.blueprints.Make("ebps\\trooper", {});
    const PropertyBagGroup* heroMember = sim.blueprints.Make("ebps\\captain", {"type_ext"});
    Submitted submitted;
    std::unique_ptr<CommandProxy> proxy;

    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("selection_panel.uid", 1120.0f, 300.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    SelectionPanel* panel = nullptr;  // the movie manager's

    ModInputBinder binder;
    AreaOutlineList outlines;
    BindingHost host{&binder, &outlines};
    BindingBuildQueue* binding = nullptr;  // the host's; null when the creators make none

    UIEntityGroupTemp selected;
    UIEntityGroupTemp subSelected;
    UISquadGroupTemp squads;
    std::unique_ptr<BindingUpdateContext> context;
};
}  // namespace buildqueuetest
