// The selection highlights: bag names, the looks of the selection and hover channels, flashes.
#include "game/gamemodui/newuiselection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/tracehandlers.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiselectionbag.h"
#include "game/gamemodui/controlgroups.h"
#include "game/gamemodui/newmodentityfilter.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/panels/selectionrings.h"
#include "game/simvis/visbehaviour.h"
#include "selectiontestmirror.h"

namespace
{
using Sel = NewUISelection;

// The kind is the text up to the first underscore, after an optional path, and letter case is
// ignored; the whole rest must name a state. Splitting hero_selectover_primary at its last
// underscore would give the kind hero_selectover and fail. A known kind is still reported when the
// state is unknown, as for soldier_selectover_primaryx, but an unknown kind leaves neither set, as
// for unit_selected.
TEST(NewUISelection, ParsesBagNames)
{
    struct Case
    {
        const char* name;
        bool ok;
        int32_t kind;
        int32_t state;
    };
    const Case cases[] = {
        {"ui\\selection_bag\\walker_selected", true, Sel::kWalker, Sel::kSelected},
        {"walker_selected", true, Sel::kWalker, Sel::kSelected},
        {"hero_selectover_primary", true, Sel::kHero, Sel::kSelectOverPrimary},
        {"UI\\Selection_Bag\\Soldier_SelectOver", true, Sel::kSoldier, Sel::kSelectOver},
        {"building_weapon_range", true, Sel::kBuilding, Sel::kWeaponRange},
        {"unit_selected", false, Sel::kKindNone, Sel::kStateNone},
        {"soldier_selectover_primaryx", false, Sel::kSoldier, Sel::kStateNone},
        {"soldierselected", false, Sel::kKindNone, Sel::kStateNone},
        {"soldier_", false, Sel::kSoldier, Sel::kStateNone},
        {"", false, Sel::kKindNone, Sel::kStateNone},
    };
    for (const Case& c : cases)
    {
        int32_t kind = -1;
        int32_t state = -1;
        EXPECT_EQ(Sel::ParseBagName(c.name, kind, state), c.ok) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(state, c.state) << c.name;
    }
}

// Own soldiers 1 to 4 in squad 50 and a lone own soldier 5, all in the world; bags for the
// soldier's selected, selectover, selectover_primary and targeted states, plus one misnamed.
struct Fixture
{
    Fixture() : filter(&mirror.world.GetLookup(), SelectionWorldView{})
    {
        // The shared blueprint says soldier, and that is what ties these entities to the soldier
        // bags below.
        soldierBlueprint = MakeBlueprint(UIExtInfo::ParseSelectionName("soldier"));
        for (uint32_t id = 1; id <= 5; ++id)
        {
            UIEntity* entity = mirror.WorldEntity(id, soldierBlueprint.get(), mirror.own);
            mirror.VisualOf(entity)->SetBehaviour(new VisBehaviour);
            entities.push_back(entity);
        }
        auto squad = std::make_unique<UISquad>(50, nullptr, UISquadState(), mirror.own);
        for (size_t i = 0; i < 4; ++i)
        {
            squad->AddMember(entities[i], true);
            entities[i]->SetSquad(squad.get());
        }
        squad50 = squad.get();
        mirror.world.GetLookup().AddPendingSquad(std::move(squad));
        mirror.world.GetLookup().Commit();

        // Each bag has its own scale, so a look's radius tells which bag it came from: 1.5
        // selected, 2.0 selectover, 2.5 selectover_primary, 3.0 targeted. The 9.0 bag is the
        // misnamed one.
        AddBag("ui\\selection_bag\\soldier_selected", 1.5f);
        AddBag("soldier_selectover", 2.0f);
        AddBag("soldier_selectover_primary", 2.5f);
        AddBag("soldier_targeted", 3.0f);
        AddBag("unit_selection", 9.0f);
        selection = std::make_unique<NewSelectionCL>(nullptr, nullptr, &filter, &mirror.world, ids);
        std::vector<const PropertyBagGroup*> list;
        for (const auto& bag : bags)
        {
            list.push_back(bag.get());
        }
        looks = std::make_unique<NewUISelection>(&mirror.world, selection.get(), mirror.own, list);
    }
    ~Fixture()
    {
        looks.reset();
        selection.reset();
    }

    static std::unique_ptr<PropertyBagGroup> MakeBlueprint(int32_t kind)
    {
        auto group = std::make_unique<PropertyBagGroup>("soldier_bp", "", BGT_Entity, 300);
        auto ui = std::make_unique<UIExtInfo>();
        ui->selectionName = kind;
        group->AddBag(UIExtInfo::kKey, std::move(ui));
        group->SetLoadComplete();
        return group;
    }
    // The number of bags so far serves as the group's id, which keeps the ids distinct. Alpha 200
    // and the scale are expected to survive into the looks, while red, green and blue give way to
    // a team colour.
    void AddBag(const std::string& name, float scale)
    {
        bags.push_back(std::make_unique<PropertyBagGroup>(name, "", BGT_UISelection,
                                                          static_cast<uint32_t>(bags.size())));
        auto bag = std::make_unique<UISelectionBag>();
        bag->visual.colour = Math::Colour{1, 2, 3, 200};
        bag->visual.scale = scale;
        bags.back()->AddBag(UISelectionBag::kKey, std::move(bag));
        bags.back()->SetLoadComplete();
    }
    Visual* V(size_t index) const { return mirror.VisualOf(entities[index]); }
    // Zero means no look, which cannot be mistaken for a bag since none has scale 0.
    float Radius(size_t index, int32_t channel) const
    {
        const SelectionVisual* look = looks->GetLook(V(index), channel);
        return look != nullptr ? look->scale : 0.0f;
    }

    // The mirror comes first because the filter is built from its lookup. The bags precede the
    // looks, which get raw pointers to them, and so outlive them.
    selectiontest::Mirror mirror;
    NewModEntityFilter filter;
    ControlGroups ids;
    std::unique_ptr<PropertyBagGroup> soldierBlueprint;
    std::vector<UIEntity*> entities;
    UISquad* squad50 = nullptr;
    std::vector<std::unique_ptr<PropertyBagGroup>> bags;
    std::unique_ptr<NewSelectionCL> selection;
    std::unique_ptr<NewUISelection> looks;
};

TEST(NewUISelection, BuildsTheLookTableAndReportsBadNames)
{
    std::vector<std::string> lines;
    // Installed before the fixture because the table, and with it the complaint, is made in the
    // fixture's constructor. It writes into a local by reference, so it is removed before that
    // local dies.
    const auto id = dbTrace::AddHandler([&](const char* line) { lines.emplace_back(line); });
    Fixture f;
    dbTrace::RemoveHandler(id);
    size_t reported = 0;
    for (const std::string& line : lines)
    {
        reported += line.find("Invalid UISelectionBag name: 'unit_selection'") != std::string::npos;
    }
    EXPECT_EQ(reported, 1u);
    // Every relationship record exists, each a copy of the bag with a team colour.
    for (int32_t layer = 0; layer < Sel::kLayerCount; ++layer)
    {
        const SelectionVisual* record = f.looks->GetLayer(Sel::kSoldier, Sel::kSelected, layer);
        ASSERT_NE(record, nullptr) << layer;
        EXPECT_EQ(record->scale, 1.5f);
        EXPECT_EQ(record->colour.alpha, 200);
    }
    // No bag names these, the first for lack of the state and the second for lack of the kind, so
    // there is no record and the lookup gives null.
    EXPECT_EQ(f.looks->GetLayer(Sel::kSoldier, Sel::kUnselected, 0), nullptr);
    EXPECT_EQ(f.looks->GetLayer(Sel::kHero, Sel::kSelected, 0), nullptr);
    // Own and enemy records differ in colour; the neutral ones agree.
    const auto colour = [&](int32_t layer)
    { return f.looks->GetLayer(Sel::kSoldier, Sel::kSelected, layer)->colour.Packed(); };
    // Layer 0 is the player's own and 2 the enemy's; 3 is the one used for a unit without an
    // owner, and it shares its colour with 6.
    EXPECT_NE(colour(0), colour(2));
    EXPECT_EQ(colour(3), colour(6));
}

TEST(NewUISelection, SelectionGivesRingsAndDeselectionTakesThem)
{
    Fixture f;
    // Index 0 is in squad 50 and index 4 stands alone, so the selection grows to five visuals: 4
    // from the squad and 1 more.
    std::vector<Visual*> chosen{f.V(0), f.V(4)};
    f.selection->Select(chosen);
    f.looks->Update(0.1f);
    EXPECT_EQ(f.looks->GetState(f.V(0), Sel::kSelectionChannel), Sel::kSelected);
    EXPECT_EQ(f.Radius(0, Sel::kSelectionChannel), 1.5f);
    EXPECT_EQ(f.Radius(4, Sel::kSelectionChannel), 1.5f);
    // Selecting one member selects its squad.
    EXPECT_EQ(f.looks->GetRingSet(Sel::kSelectionChannel).GetRingCount(), 5u);
    EXPECT_EQ(f.looks->GetState(f.V(1), Sel::kSelectionChannel), Sel::kSelected);

    std::vector<Visual*> rest{f.V(4)};
    f.selection->Select(rest);
    f.looks->Update(0.1f);
    EXPECT_EQ(f.looks->GetLook(f.V(0), Sel::kSelectionChannel), nullptr);
    EXPECT_EQ(f.looks->GetRingSet(Sel::kSelectionChannel).GetRingCount(), 1u);

    f.selection->ClearSelection();
    f.looks->Update(0.1f);
    EXPECT_EQ(f.looks->GetRingSet(Sel::kSelectionChannel).GetRingCount(), 0u);
}

TEST(NewUISelection, HoverOfTheSubSelectedSquadIsPrimary)
{
    struct Case
    {
        const char* what;
        size_t hovered;
        int32_t state;
        float radius;
    };
    const Case cases[] = {
        {"member of the sub-selected squad", 1, Sel::kSelectOverPrimary, 2.5f},
        {"selected, not sub-selected", 4, Sel::kSelectOver, 2.0f},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        std::vector<Visual*> all{f.V(0), f.V(1), f.V(2), f.V(3), f.V(4)};
        f.selection->Select(all);
        // All five are selected but only the squad is sub-selected; that alone separates the two
        // cases, giving 2.5 for index 1 and 2.0 for index 4.
        std::vector<Visual*> squad{f.V(0), f.V(1), f.V(2), f.V(3)};
        f.selection->SubSelect(squad);
        f.selection->PreviewVisual(f.V(c.hovered));
        f.looks->Update(0.1f);
        EXPECT_EQ(f.looks->GetState(f.V(c.hovered), Sel::kHoverChannel), c.state) << c.what;
        EXPECT_EQ(f.Radius(c.hovered, Sel::kHoverChannel), c.radius) << c.what;
        // Only the visual under the pointer gets a hover ring, even when its squad has four
        // members.
        EXPECT_EQ(f.looks->GetRingSet(Sel::kHoverChannel).GetRingCount(), 1u) << c.what;
        // The pointer moves away: the hover look goes, the selection stays.
        f.selection->ClearPreview();
        f.looks->Update(0.1f);
        EXPECT_EQ(f.looks->GetState(f.V(c.hovered), Sel::kHoverChannel), Sel::kStateNone) << c.what;
        EXPECT_EQ(f.looks->GetRingSet(Sel::kHoverChannel).GetRingCount(), 0u) << c.what;
        EXPECT_EQ(f.Radius(c.hovered, Sel::kSelectionChannel), 1.5f) << c.what;
    }
}

TEST(NewUISelection, ASquadFlashLightsAllFourForTheFirstThirdOfItsTime)
{
    Fixture f;
    std::vector<Visual*> squad{f.V(0), f.V(1), f.V(2), f.V(3)};
    f.selection->Select(squad);
    f.looks->FlashSquad(f.squad50, Sel::kTargeted);
    EXPECT_EQ(f.looks->GetFlashCount(), 0u);  // queued until the update

    // The two counts are checked apart because a flash lives on after its rings go out: between
    // 0.29 and 0.4 the rings drop from 4 to 0, while the flash itself is still there at 0.55.
    struct Step
    {
        float dt;
        uint32_t flashes;
        uint32_t litRings;
    };
    // Elapsed 0.1, 0.2, 0.29: lit; 0.4, 0.55: dark; 0.65: over.
    const Step steps[] = {{0.1f, 1, 4},  {0.1f, 1, 4},  {0.09f, 1, 4},
                          {0.11f, 1, 0}, {0.15f, 1, 0}, {0.1f, 0, 0}};
    int index = 0;
    for (const Step& step : steps)
    {
        f.looks->Update(step.dt);
        EXPECT_EQ(f.looks->GetFlashCount(), step.flashes) << "step " << index;
        EXPECT_EQ(f.looks->GetRingSet(Sel::kTargetChannel).GetRingCount(), step.litRings)
            << "step " << index;
        for (size_t i = 0; i < 4; ++i)
        {
            // The selection channel keeps its 1.5 look at each step, so the flash does not disturb
            // it. The target state stays for the whole flash, the dark part too; what goes out is
            // the ring.
            EXPECT_EQ(f.Radius(i, Sel::kSelectionChannel), 1.5f) << "step " << index;
            EXPECT_EQ(f.looks->GetState(f.V(i), Sel::kTargetChannel),
                      step.flashes != 0 ? Sel::kTargeted : Sel::kStateNone)
                << "step " << index;
        }
        ++index;
    }
    EXPECT_EQ(f.looks->GetLook(f.V(4), Sel::kTargetChannel), nullptr);
}

TEST(NewUISelection, AnEntityFlashOfAMemberFlashesItsSquad)
{
    Fixture f;
    // Id 3 belongs to squad 50, so its flash spreads to four visuals; id 5 has no squad and
    // flashes alone. That makes two flashes and 4 + 1 = 5 rings.
    f.looks->FlashEntity(f.entities[2], Sel::kTargeted);
    f.looks->FlashEntity(f.entities[4], Sel::kTargeted);
    f.looks->Update(0.1f);
    EXPECT_EQ(f.looks->GetFlashCount(), 2u);
    EXPECT_EQ(f.looks->GetRingSet(Sel::kTargetChannel).GetRingCount(), 5u);
    // A flash again restarts it rather than adding one.
    f.looks->FlashSquad(f.squad50, Sel::kTargeted);
    // The request is matched with the running squad flash, although that one was asked for through
    // an entity, so the count stays at 2 instead of going to 3.
    f.looks->Update(0.1f);
    EXPECT_EQ(f.looks->GetFlashCount(), 2u);
}

TEST(NewUISelection, DisabledDrawsNothingAndAnEntityRemovedDropsItsLooks)
{
    Fixture f;
    std::vector<Visual*> chosen{f.V(4)};
    f.selection->Select(chosen);
    f.looks->Update(0.1f);
    f.looks->SetEnabled(false);
    EXPECT_FALSE(f.looks->IsEnabled());
    f.looks->UpdateVisuals();  // nothing to draw, no crash
    // Sends the removal notice straight to the world's observers, without taking the entity out of
    // the mirror. The looks must drop the state and the ring at once, with no Update in between
    // and while drawing is disabled.
    f.mirror.world.Notify([&](IUIWorldObserver& o) { o.OnUIEntityRemoved(f.entities[4]); });
    EXPECT_EQ(f.looks->GetState(f.V(4), Sel::kSelectionChannel), Sel::kStateNone);
    EXPECT_EQ(f.looks->GetRingSet(Sel::kSelectionChannel).GetRingCount(), 0u);
}
}  // namespace

namespace
{
TEST(NewUISelection, AnOwnerChangeChoosesTheLayerAgain)
{
    Fixture f;
    std::vector<Visual*> chosen{f.V(4)};
    f.selection->Select(chosen);
    f.looks->Update(0.1f);
    // Looks are compared by address: GetLook hands out a pointer to a table record, so another
    // layer means another pointer.
    const SelectionVisual* own = f.looks->GetLayer(Sel::kSoldier, Sel::kSelected, 0);
    EXPECT_EQ(f.looks->GetLook(f.V(4), Sel::kSelectionChannel), own);
    f.entities[4]->SetOwner(f.mirror.enemy);
    f.looks->RefreshOwnerLook(f.entities[4]);
    f.looks->Update(0.1f);
    const SelectionVisual* now = f.looks->GetLook(f.V(4), Sel::kSelectionChannel);
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, own);
    // Dropping the owner look of a selected unit keeps its selection look.
    f.looks->DropOwnerLook(f.entities[4]);
    f.looks->Update(0.1f);
    EXPECT_EQ(f.looks->GetLook(f.V(4), Sel::kSelectionChannel), now);
}
}  // namespace

namespace
{
TEST(NewUISelection, TheLayerFollowsTheOwnerAndTheUnitsState)
{
    struct Case
    {
        const char* what;
        bool ownerless;
        uint8_t squadCombat;
        uint8_t strategicPoint;
        uint32_t flags;
        uint8_t hidden;
        int32_t layer;  // -1: no look
    };
    // Squad combat moves an own unit from layer 0 to 1, but a strategic point stays at 0 even in
    // squad combat. Without an owner the layer is 3. Clearing bit 0x10 of the flags (0x18 to 0x08)
    // or setting hidden removes the look altogether.
    const Case cases[] = {
        {"own", false, 0, 0, 0x18, 0, 0},
        {"own in squad combat", false, 1, 0, 0x18, 0, 1},
        {"own strategic point in squad combat", false, 1, 1, 0x18, 0, 0},
        {"no owner", true, 0, 0, 0x18, 0, 3},
        {"not shown", false, 0, 0, 0x08, 0, -1},
        {"hidden from the local player", false, 0, 0, 0x18, 1, -1},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        UIEntity* entity = f.entities[4];
        UIEntityState state = entity->GetState();
        state.squadCombatFlag = c.squadCombat;
        state.strategicPoint = c.strategicPoint;
        state.flags = c.flags;
        state.hidden = c.hidden;
        // Written to each snapshot slot, so the result does not depend on which one the looks
        // read.
        for (uint32_t slot = 0; slot < UISnapshotSlots::kSlotCount; ++slot)
        {
            entity->SetStateAt(slot, state);
        }
        if (c.ownerless)
        {
            entity->SetOwner(nullptr);
        }
        std::vector<Visual*> chosen{f.V(4)};
        f.selection->Select(chosen);
        f.looks->Update(0.1f);
        // A negative layer stands for no look and must not reach GetLayer as an index.
        const SelectionVisual* expected =
            c.layer < 0 ? nullptr : f.looks->GetLayer(Sel::kSoldier, Sel::kSelected, c.layer);
        EXPECT_EQ(f.looks->GetLook(f.V(4), Sel::kSelectionChannel), expected) << c.what;
    }
}

TEST(NewUISelection, BoundaryColoursChangeOnlyTheProductionLooks)
{
    Fixture f;
    // The fixture's own looks were built without this bag, so a second table is made from the
    // longer list. World, selection and player are null, as only the records are examined.
    f.AddBag("soldier_production", 1.0f);
    std::vector<const PropertyBagGroup*> list;
    for (const auto& bag : f.bags)
    {
        list.push_back(bag.get());
    }
    NewUISelection looks(nullptr, nullptr, nullptr, list);
    // The selected record of the same layer serves as the control: it must keep this colour after
    // the calls below.
    const uint32_t before = looks.GetLayer(Sel::kSoldier, Sel::kSelected, 2)->colour.Packed();
    // The value is read as red, green, blue from the high end: 0x00123456 gives 0x12, 0x34, 0x56.
    // The top byte is not taken as alpha, which keeps the bag's 200.
    looks.SetBoundaryColour(2, 0x00123456u);
    looks.SetBoundaryColour(7, 0x00FFFFFFu);  // outside the records: nothing
    const Math::Colour& changed = looks.GetLayer(Sel::kSoldier, Sel::kProduction, 2)->colour;
    EXPECT_EQ(changed.red, 0x12);
    EXPECT_EQ(changed.green, 0x34);
    EXPECT_EQ(changed.blue, 0x56);
    EXPECT_EQ(changed.alpha, 200);
    EXPECT_EQ(looks.GetLayer(Sel::kSoldier, Sel::kSelected, 2)->colour.Packed(), before);
}
}  // namespace

namespace
{
// Counts the ribbons the markers draw.
class RibbonCounter final : public SelectionMarkerServices
{
public:
    // Registers itself as the marker services in use, and the destructor sets them back to null,
    // so just one counter may live at a time.
    RibbonCounter() { SetSelectionMarkerServices(this); }
    ~RibbonCounter() override { SetSelectionMarkerServices(nullptr); }
    float TerrainHeight(float /*x*/, float /*z*/) const override { return 0.0f; }
    bool TerrainExtent(Math::AABBf& /*box*/) const override { return false; }
    void DrawRibbon(const RenderProxy::Vertex* /*points*/, uint32_t /*count*/, float width,
                    const Inv::RefBase& /*texture*/) const override
    {
        widths.push_back(width);
    }
    mutable std::vector<float> widths;
};

TEST(NewUISelection, TheRenderPassDrawsTheChannelsWhileEnabled)
{
    // Declared before the fixture, so the services are still registered while the looks are
    // destroyed.
    RibbonCounter ribbons;
    Fixture f;
    std::vector<Visual*> chosen{f.V(4)};
    f.selection->Select(chosen);
    f.selection->PreviewVisual(f.V(4));
    f.looks->Update(0.1f);
    f.looks->UpdateVisuals();
    EXPECT_FALSE(ribbons.widths.empty());
    // The number of ribbons in a pass is measured once and not assumed. The disabled pass adds
    // none and the next enabled one adds the same number again, so the total is twice the first.
    // No Update runs in between, so switching off must not lose the looks.
    const size_t drawn = ribbons.widths.size();
    f.looks->SetEnabled(false);
    f.looks->UpdateVisuals();
    EXPECT_EQ(ribbons.widths.size(), drawn);
    f.looks->SetEnabled(true);
    f.looks->UpdateVisuals();
    EXPECT_EQ(ribbons.widths.size(), 2 * drawn);
}
}  // namespace
