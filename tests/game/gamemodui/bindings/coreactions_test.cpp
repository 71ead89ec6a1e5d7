// The core action buttons of the selection panel: when the stop, melee, attack-ground,
// attack-move and stance buttons show and enable, which squads each order goes to, what the
// presses and picks issue through the command proxy, and the stance button's label.
#include "game/gamemodui/bindings/bindingcoreactions.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../uitargetfixture.h"
#include "engine/corvane/command/flagdata.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/platform/input.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/rangedweapon.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemodui/bindings/bindingattackground.h"
#include "game/gamemodui/bindings/bindingattackmelee.h"
#include "game/gamemodui/bindings/bindingattackmove.h"
#include "game/gamemodui/bindings/bindingfactory.h"
#include "game/gamemodui/bindings/bindinghalt.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingstancechange.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/uigroups.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "hudbindingtestkit.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
using CoreActions::Button;

constexpr uint32_t kLocal = 1003;
constexpr uint32_t kOther = 1004;

using Submitted = hudbindingtest::RecordedCommands;

// The game's answers by squad id, as each test sets them; every squad may do everything
// unless a test takes it away.
class TableQueries final : public CoreActionQueries
{
public:
    bool IsSurvivalGame() const override { return survival; }
    bool IsAdvancedSubSelection() const override { return advanced; }
    const Squad* FindLocalHeroSquad(const World*, const Player* player) const override
    {
        // The world is not consulted. Without a player there is no hero, even when a test has set
        // one.
        return player != nullptr ? hero : nullptr;
    }
    // The sets name the exceptions, so an empty set leaves each squad able.
    bool CanHalt(const Squad& squad) const override { return !cannotHalt.count(squad.GetID()); }
    bool CanAttackGround(const Squad& squad) const override
    {
        return !noGroundWeapon.count(squad.GetID());
    }
    bool CanMelee(const Squad& squad) const override { return !noMelee.count(squad.GetID()); }
    bool CanAttackMove(const Squad& squad) const override
    {
        return !cannotAttackMove.count(squad.GetID());
    }
    bool MayAttackEntity(const Squad& squad, const Entity& entity) const override
    {
        // The default is the other way round here: a pair has to be listed before the squad may
        // attack the entity, so with an empty table nothing is attackable.
        return attackable.count({squad.GetID(), entity.GetID()}) != 0;
    }
    bool CanChangeStance(const Squad& squad) const override
    {
        return !cannotChangeStance.count(squad.GetID());
    }
    bool GetRangeStance(const Squad& squad, int32_t& stance) const override
    {
        const auto found = stances.find(squad.GetID());
        // A squad missing from the table has no stance to report: the answer is false and the
        // caller's variable keeps its value.
        if (found == stances.end())
        {
            return false;
        }
        stance = found->second;
        return true;
    }
    bool GetEffectiveRangeStance(const Squad& squad, int32_t& stance) const override
    {
        // The effective stance equals the plain one here, so these tests cannot tell which of the
        // two a binding asked for.
        return GetRangeStance(squad, stance);
    }
    bool IsOutsideSetupWeaponMinRange(const Squad& squad, const Math::Vector3f&) const override
    {
        // The point is ignored: a squad is too close when its id is in tooClose, wherever the pick
        // or the cursor lies.
        return !tooClose.count(squad.GetID());
    }
    bool GetHoveredPosition(Math::Vector3f& point) const override
    {
        // A fixed point that is found on each call, so the cursor tests turn on tooClose and not
        // on a mouse position.
        point = {5.0f, 0.0f, 5.0f};
        return true;
    }
    // The world ends at x = 100.
    void ClampPositionInsideWorld(Math::Vector3f& point) const override
    {
        // Limits just the upper end of x: 150 becomes 100, while 3 passes unchanged. The other
        // coordinates are left alone.
        point.x = point.x > 100.0f ? 100.0f : point.x;
    }

    bool survival = false;
    bool advanced = false;
    const Squad* hero = nullptr;
    std::set<uint32_t> cannotHalt, noGroundWeapon, noMelee, cannotAttackMove, cannotChangeStance,
        tooClose;
    std::set<std::pair<uint32_t, uint32_t>> attackable;  // (squad, entity)
    std::map<uint32_t, int32_t> stances;
};

// What a command carries, read back.
struct Issued
{
    uint32_t code = 0;
    bool queued = false;
    std::vector<uint32_t> squads;
    // Stays unset when the command carries no single-target data.
    Target target;
};

// Runs the core action bindings in a real host against a movie that records its calls. A test sets
// the answers in queries, chooses units, steps Frame, and then reads the buttons, the movie's
// journal or the commands that reached submitted. Commands issued by a press or a key wait for the
// next Frame, while a direct Execute or OnTargetPicked on a binding shows its command at once.
class CoreActionsTest : public ::testing::Test
{
protected:
    CoreActionsTest()
    {
        // The answers are installed through a global before the bindings are created, so no
        // binding is made or updated here without them.
        SetCoreActionQueries(&queries);
        panel = hudbindingtest::OpenSelectionPanel(view.Get());
        // The tests press H for the stop and G for attack ground, so these letters have to agree
        // with their key events. EXPECT is used because the ASSERT macros contain a return that a
        // constructor does not allow; a failed load is reported and construction goes on.
        EXPECT_TRUE(binder.LoadKeyText(R"(bindings = { halt = "H", attackmelee = "M",
            attackground = "G", attack = "A", stance = "S" })",
                                       "keys"));
        // A registry of its own limits the host to the bindings under test. Core and Field find
        // their bindings through the host, so leaving a creator out would make the lookups for it
        // return null.
        BindingCreatorRegistry creators;
        creators.Register<BindingAttackGround>("BindingAttackGround");
        creators.Register<BindingAttackMelee>("BindingAttackMelee");
        creators.Register<BindingAttackMove>("BindingAttackMove");
        creators.Register<BindingCoreActions>("BindingCoreActions");
        creators.Register<BindingHalt>("BindingHalt");
        creators.Register<BindingStanceChange>("BindingStanceChange");
        CreateBindingsFrom(host, creators);
        host.PrecacheBindings();
    }
    ~CoreActionsTest() override
    {
        // The global points at a member of this fixture, so it is reset before that member is
        // destroyed; otherwise the next user would follow a dangling pointer.
        SetCoreActionQueries(nullptr);
        hudbindingtest::CloseSelectionPanel();
    }

    // A squad of two and its mirror.
    Squad* MakeSquad(uint32_t owner, float x)
    {
        return hudbindingtest::SpawnMirroredSquad(sim, mirror, squadBlueprint, member, owner, 2, x);
    }
    Entity* MakeBuilding(uint32_t owner, float x)
    {
        return hudbindingtest::SpawnMirroredEntity(sim, mirror, sim.blueprints.Make("bunker", {}),
                                                   owner, x);
    }
    void SelectSquads(std::initializer_list<const Squad*> chosen,
                      std::initializer_list<const Squad*> sub = {})
    {
        // The three groups are cleared together, so each call replaces the whole selection. Chosen
        // squads go in as squads, and selected is left empty.
        selected.Clear();
        squads.Clear();
        subSelected.Clear();
        for (const Squad* squad : chosen)
        {
            squads.Add(mirror.world.GetLookup().FindUISquad(squad->GetID()));
        }
        for (const Squad* squad : sub)
        {
            // The sub-selection is a group of entities, so a squad is represented in it by its
            // first member.
            subSelected.Add(mirror.world.GetLookup().FindUIEntity(squad->GetMemberIDs()[0]));
        }
    }
    void SelectEntity(const Entity* entity)
    {
        // An empty choice serves to clear the earlier squads and sub-selection before the single
        // entity goes in.
        SelectSquads({});
        selected.Add(mirror.world.GetLookup().FindUIEntity(entity->GetID()));
    }
    // One UI frame of the host.
    void Frame()
    {
        // Pending calls run first, with the context still holding the previous frame's selection;
        // the refresh and the bindings' update follow. A key press between two frames is thus
        // carried out at the start of the next one, for the units that were selected when the key
        // went down.
        host.ProcessPending(context);
        context.Update(selected, squads, subSelected);
        host.Update(context);
    }
    template <class T>
    T* Field(BindingHostField field) const
    {
        // Gives null both for an empty field and for a binding of another type, so a test that
        // expects the binding fails on the pointer.
        return dynamic_cast<T*>(host.GetFieldBinding(field));
    }
    BindingCoreActions* Core() const
    {
        return Field<BindingCoreActions>(BindingHostField::CoreActions);
    }
    // Relies on the core binding being in its field, as the constructor arranges; there is no null
    // check here.
    SFButton* ButtonOf(Button button) const { return Core()->GetButton(button); }
    // Turns the commands submitted since the last call into plain values and empties the list.
    // Receivers keep the order in which the command holds them, which the squad comparisons in the
    // tests depend on.
    std::vector<Issued> TakeIssued()
    {
        std::vector<Issued> out;
        for (const std::unique_ptr<WorldCommand>& command : submitted.commands)
        {
            Issued issued;
            issued.code = command->GetCommandID();
            issued.queued = command->GetProcessType() == WorldCommand::PT_Queued;
            for (const WorldCommand::Receiver& receiver : command->GetReceivers())
            {
                issued.squads.push_back(receiver.id);
            }
            SingleTargetData data;
            // The kind is tested before the data is read, so a command with other data, such as
            // the flags of a stance change, leaves the target unset.
            if (command->GetCustomDataKind() == CustomDataKind::SingleTargetData &&
                SingleTargetData::Read(*command, data))
            {
                issued.target = data.GetTarget();
            }
            out.push_back(issued);
        }
        // The values have been copied out by now, since clearing destroys the commands. It also
        // lets the next call see just the newer ones, which the checks for exactly one command
        // need.
        submitted.commands.clear();
        return out;
    }
    // The frame labels the movie was asked to show on the clip, in order.
    std::vector<std::string> FrameLabels(const std::string& clip) const
    {
        std::vector<std::string> labels;
        static_cast<const RecordingMovieView&>(*view).GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // The argument count is checked before the arguments are indexed. The second
                // argument has to be a string, so a call that names a frame by number is not
                // counted as a label.
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetFrame" &&
                    entry.args.size() == 3 && entry.args[0].GetString() == clip &&
                    entry.args[1].GetType() == GFxValue::String)
                {
                    labels.push_back(entry.args[1].GetString());
                }
            });
        return labels;
    }
    bool Journalled(const std::string& text) const
    {
        // Searches the whole journal whatever the kind of entry, and matches the complete string.
        // It shows that the text was passed to the movie at some time, not that it is still on
        // display.
        bool found = false;
        static_cast<const RecordingMovieView&>(*view).GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                for (const GFxStoredValue& arg : entry.args)
                {
                    found = found || (arg.GetType() == GFxValue::String && arg.GetString() == text);
                }
            });
        return found;
    }
    static Plat::InputEvent Key(Plat::InputKey key)
    {
        Plat::InputEvent event;
        event.type = Plat::InputEvent_KeyPress;
        event.device = Plat::InputDevice_Keyboard;
        event.key = key;
        return event;
    }

    // The local player and another, added to the world before the proxy and the context.
    static ModPlayer* AddPlayer(simtest::SimWorld& world, uint32_t id)
    {
        auto player = std::make_unique<ModPlayer>(id);
        // Taken before the move, after which player is empty and the world owns the object.
        ModPlayer* added = player.get();
        world.world.AddPlayer(std::move(player));
        return added;
    }

    // The order of the members matters, as they are initialised from top to bottom: the players
    // and blueprints need sim, the proxy needs me and submitted, and the context needs the worlds,
    // me and the proxy. Moving one above what it uses would hand it an object that is not built
    // yet.
    simtest::SimWorld sim;
    ModPlayer* me = AddPlayer(sim, kLocal);
    ModPlayer* other = AddPlayer(sim, kOther);
    const PropertyBagGroup* member = sim.blueprints.Make("trooper", {"moving_ext"});
    const PropertyBagGroup* squadBlueprint = sim.blueprints.Make(
        "squad\\line", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
    uitargettest::Mirror mirror;
    UIEntityGroupTemp selected;
    UIEntityGroupTemp subSelected;
    UISquadGroupTemp squads;
    TableQueries queries;
    Submitted submitted;
    CommandProxy proxy{me, submitted};
    BindingUpdateContext context{&sim.world, &mirror.world, me, &proxy};
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("hud.uid", 1120.0f, 300.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    SelectionPanel* panel = nullptr;  // owned by the movie manager
    ModInputBinder binder;
    // This host gets no outline list, only the key binder.
    BindingHost host{&binder, nullptr};
};

// The order is shared with the state columns and the field list in the first test, which use the
// same index for all three.
constexpr Button kActionButtons[] = {CoreActions::Button_Stop, CoreActions::Button_Melee,
                                     CoreActions::Button_AttackGround,
                                     CoreActions::Button_AttackMove, CoreActions::Button_Stance};

// Each row of the table selects one thing and checks the five buttons and the five bindings behind
// them against the same state. Visibility, enabling and binding are separate because a button can
// show while its binding is unbound, as kDisabled has it.
TEST_F(CoreActionsTest, TheButtonsShowAndEnableForWhatTheSelectionMayDo)
{
    Squad* ours = MakeSquad(kLocal, 0.0f);
    Squad* theirs = MakeSquad(kOther, 10.0f);
    Entity* bunker = MakeBuilding(kLocal, 20.0f);
    struct State
    {
        bool visible;
        bool enabled;
        bool bound;
    };
    constexpr State kHidden = {false, false, false};
    constexpr State kAble = {true, true, true};
    constexpr State kDisabled = {true, false, false};
    struct Case
    {
        const char* name;
        const Squad* squad;  // null: the bunker
        // Zero leaves the attack command available. The last row makes it unavailable, which
        // disables melee, attack ground and attack move together but leaves the stop and the
        // stance able.
        int32_t attackAvailability;
        // stop, melee, attack ground, attack move, stance
        State states[5];
    };
    const Case cases[] = {
        {"our squad", ours, 0, {kAble, kAble, kAble, kAble, kAble}},
        {"a single building", nullptr, 0, {kHidden, kHidden, kHidden, kHidden, kHidden}},
        {"another player's squad", theirs, 0, {kHidden, kHidden, kHidden, kHidden, kHidden}},
        {"attack made unavailable by the script",
         ours,
         CoreActions::kUnavailable,
         {kAble, kDisabled, kDisabled, kDisabled, kAble}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Set for each row, zero included, so that no row inherits the availability of the one
        // before it.
        me->SetCommandAvailability(static_cast<int32_t>(CoreActions::kAttack),
                                   test.attackAvailability);
        if (test.squad != nullptr)
        {
            SelectSquads({test.squad});
        }
        else
        {
            SelectEntity(bunker);
        }
        Frame();
        Frame();
        for (size_t i = 0; i < std::size(kActionButtons); ++i)
        {
            SCOPED_TRACE(CoreActions::GetButtonPath(kActionButtons[i]));
            const SFButton* button = ButtonOf(kActionButtons[i]);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->IsVisible(), test.states[i].visible);
            // The enabled state is compared just for visible buttons; for a hidden one the table's
            // false is not checked.
            if (test.states[i].visible)
            {
                EXPECT_EQ(button->IsEnabled(), test.states[i].enabled);
            }
        }
        // In the order of kActionButtons, so that states[i] describes both the button and its
        // binding.
        const BindingHostField fields[] = {
            BindingHostField::Halt, BindingHostField::AttackMelee, BindingHostField::AttackGround,
            BindingHostField::AttackMove, BindingHostField::StanceChange};
        for (size_t i = 0; i < std::size(fields); ++i)
        {
            EXPECT_EQ(host.GetFieldBinding(fields[i])->IsBound(), test.states[i].bound) << i;
        }
    }

    // An unbound binding's hot key does nothing; the bound stop's key stops at the next frame.
    const Plat::InputEvent attack = Key(Plat::Key_G);
    host.OnInput(&attack);
    // A key that is acted on leaves a pending call in the host, so a count of zero shows that G
    // was dropped at once and not merely delayed.
    EXPECT_EQ(host.GetPendingCallCount(), 0u);
    const Plat::InputEvent halt = Key(Plat::Key_H);
    host.OnInput(&halt);
    Frame();
    const std::vector<Issued> issued = TakeIssued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].code, CoreActions::kStop);
    EXPECT_FALSE(issued[0].queued);
    // The order names our squad once, by its squad id, although the squad has two members.
    EXPECT_EQ(issued[0].squads, std::vector<uint32_t>{ours->GetID()});
    EXPECT_FALSE(issued[0].target.IsSet()) << "the stop's single target stays empty";
}

// Once the buttons stand, a frame with the same selection asks the movie only to park the
// stance button on its label again.
TEST_F(CoreActionsTest, ASteadySelectionCostsTheMovieOnlyTheStanceLabel)
{
    Squad* first = MakeSquad(kLocal, 0.0f);
    Squad* second = MakeSquad(kLocal, 10.0f);
    // One squad lacks the ground weapon, so the steady frame is measured on a selection whose
    // squads differ in what they can do.
    queries.noGroundWeapon.insert(first->GetID());
    SelectSquads({first, second});
    // Two frames bring the buttons to their final state before the counts are taken; calls made
    // while they are being set up would otherwise be charged to the steady frame.
    Frame();
    Frame();
    const GFxJournal& journal = static_cast<const RecordingMovieView&>(*view).GetJournal();
    const size_t before = journal.Count(GFxJournalKind::Invoke);
    const size_t labels =
        FrameLabels(CoreActions::GetButtonPath(CoreActions::Button_Stance)).size();
    Frame();
    // The two counts work together: the movie gets one more call in total and one more stance
    // label, so the extra call is that label. A button that was refreshed needlessly would push
    // the total to before + 2 or higher.
    EXPECT_EQ(journal.Count(GFxJournalKind::Invoke), before + 1);
    EXPECT_EQ(FrameLabels(CoreActions::GetButtonPath(CoreActions::Button_Stance)).size(),
              labels + 1);
}

TEST_F(CoreActionsTest, ButtonsCarryTheirIconsTooltipsAndKeys)
{
    // One able squad is enough to bring up the five buttons, so each of them can be asked for its
    // tooltip.
    SelectSquads({MakeSquad(kLocal, 0.0f)});
    Frame();
    Frame();
    EXPECT_TRUE(Journalled("img://icon_movement/attack_move"))
        << "the up picture of the attack-move button";
    for (const Button button : kActionButtons)
    {
        SCOPED_TRACE(CoreActions::GetButtonPath(button));
        ASSERT_NE(ButtonOf(button), nullptr);
        EXPECT_TRUE(ButtonOf(button)->GetTooltip().HasContent());
    }
    const auto* halt = Field<BindingHalt>(BindingHostField::Halt);
    ASSERT_NE(halt->GetHotkeyText(), nullptr);
    EXPECT_EQ(halt->GetHotkeyText()->GetText().c_str(), halt->GetHotkeys().at(0).displayText);
    // Without this check the comparison above would also pass if both texts were empty.
    EXPECT_FALSE(halt->GetHotkeys().at(0).displayText.empty());
    // A bare icon path is put under the texture folder, while one that already starts with data:
    // comes back unchanged.
    EXPECT_EQ(BindingCoreActions::GetIconTexturePath("icon_movement/stop"),
              "DATA:UI/Textures/ordovars/icon_movement/stop");
    EXPECT_EQ(BindingCoreActions::GetIconTexturePath("data:other/stop"), "data:other/stop");
}

TEST_F(CoreActionsTest, PressesStartTargetingOrQueueTheAction)
{
    Squad* ours = MakeSquad(kLocal, 0.0f);
    SelectSquads({ours});
    Frame();
    Frame();
    auto* attackMove = Field<BindingAttackMove>(BindingHostField::AttackMove);
    ButtonOf(CoreActions::Button_AttackMove)->OnPress("elsewhere");
    EXPECT_EQ(host.GetTargetingBinding(), nullptr) << "a press carrying an argument is ignored";
    ButtonOf(CoreActions::Button_AttackMove)->OnPress("");
    EXPECT_EQ(host.GetTargetingBinding(), attackMove);
    // The cursor key is read after a frame, once the host has been updated with the new targeting
    // binding.
    Frame();
    EXPECT_EQ(host.GetCursorKey(), Dictionary::Instance().GetKey("atk_mv"));
    // Pressing melee while attack move is targeting hands the targeting straight over; it need not
    // be ended first.
    ButtonOf(CoreActions::Button_Melee)->OnPress("");
    EXPECT_EQ(host.GetTargetingBinding(), host.GetFieldBinding(BindingHostField::AttackMelee));

    // The stop ends the targeting and stops at the next frame.
    ButtonOf(CoreActions::Button_Stop)->OnPress("");
    EXPECT_EQ(host.GetTargetingBinding(), nullptr);
    // The press has two effects at different times: the targeting ends immediately, but the stop
    // order itself waits among the pending calls until the next frame.
    EXPECT_TRUE(submitted.commands.empty());
    Frame();
    const std::vector<Issued> issued = TakeIssued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].code, CoreActions::kStop);

    // Unbinding the attack move ends its targeting.
    ButtonOf(CoreActions::Button_AttackMove)->OnPress("");
    Frame();
    // Shows that an ordinary frame leaves the targeting in place, so its end below comes from the
    // lost ability and not from the passing of a frame.
    ASSERT_EQ(host.GetTargetingBinding(), attackMove);
    queries.cannotAttackMove.insert(ours->GetID());
    Frame();
    EXPECT_FALSE(attackMove->IsBound());
    EXPECT_EQ(host.GetTargetingBinding(), nullptr);
}

TEST_F(CoreActionsTest, OnlyTheSquadsAbleToAttackGroundGetTheOrder)
{
    Squad* first = MakeSquad(kLocal, 0.0f);
    Squad* second = MakeSquad(kLocal, 10.0f);
    // The first squad cannot attack ground and the second can. One able squad is enough to bind
    // the action and enable the button, but the order has to leave the first squad out.
    queries.noGroundWeapon.insert(first->GetID());
    SelectSquads({first, second});
    Frame();
    Frame();
    auto* ground = Field<BindingAttackGround>(BindingHostField::AttackGround);
    ASSERT_TRUE(ground->IsBound());
    EXPECT_TRUE(ButtonOf(CoreActions::Button_AttackGround)->IsVisible());
    EXPECT_TRUE(ButtonOf(CoreActions::Button_AttackGround)->IsEnabled());

    // The cursor: the first active squad within its minimum range at the hovered point.
    host.SetTargetingBinding(ground);
    Frame();
    EXPECT_EQ(ground->GetCursorKey(), Dictionary::Instance().GetKey("crsr_atk"));
    // The first squad decides the cursor even though it has no ground weapon and will not receive
    // the order. Marking it too close shows the disabled cursor while the second squad could still
    // fire.
    queries.tooClose.insert(first->GetID());
    Frame();
    EXPECT_EQ(ground->GetCursorKey(), Dictionary::Instance().GetKey("crsr_dsbld"));
    // Emptied so that the minimum range plays no part in the next two picks.
    queries.tooClose.clear();

    // A pick that is no ground hit does not count.
    host.OnWorldPick({3.0f, 0.0f, 4.0f}, nullptr, false);
    Frame();
    EXPECT_TRUE(submitted.commands.empty());
    EXPECT_EQ(host.GetTargetingBinding(), ground);

    // The same point as before, now as a ground hit, so the last argument alone makes the
    // difference between no order and one order.
    host.OnWorldPick({3.0f, 0.0f, 4.0f}, nullptr, true);
    Frame();
    std::vector<Issued> issued = TakeIssued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].code, CoreActions::kAttack);
    EXPECT_EQ(issued[0].squads, std::vector<uint32_t>{second->GetID()});
    EXPECT_EQ(issued[0].target.GetKind(), Target::TK_Position);
    EXPECT_FLOAT_EQ(issued[0].target.GetPosition().z, 4.0f);
    EXPECT_EQ(host.GetTargetingBinding(), nullptr) << "the order ends the targeting";

    // Inside the second squad's minimum range nothing is issued and targeting goes on.
    queries.tooClose.insert(second->GetID());
    // The successful order ended the targeting, so it has to be started again before the next
    // pick.
    host.SetTargetingBinding(ground);
    host.OnWorldPick({3.0f, 0.0f, 4.0f}, nullptr, true);
    Frame();
    EXPECT_TRUE(TakeIssued().empty());
    EXPECT_EQ(host.GetTargetingBinding(), ground);
}

TEST_F(CoreActionsTest, AttackMoveAttacksAnAttackableUnitElseMovesToTheGround)
{
    Squad* ours = MakeSquad(kLocal, 0.0f);
    Squad* enemy = MakeSquad(kOther, 50.0f);
    Entity* tower = MakeBuilding(kOther, 60.0f);
    // Only the first member of the enemy squad is listed as attackable. The tower is missing from
    // the table, so it counts as a unit that may not be attacked although it also belongs to the
    // other player.
    queries.attackable.insert({ours->GetID(), enemy->GetMemberIDs()[0]});
    SelectSquads({ours});
    Frame();
    Frame();
    auto* attackMove = Field<BindingAttackMove>(BindingHostField::AttackMove);
    const UIEntity* enemyUnit = mirror.world.GetLookup().FindUIEntity(enemy->GetMemberIDs()[0]);
    const UIEntity* towerUnit = mirror.world.GetLookup().FindUIEntity(tower->GetID());
    struct Case
    {
        const char* name;
        const UIEntity* hit;
        bool ground;
        uint32_t code;
        Target::Kind kind;
    };
    // The unit under the pick comes first and the ground second. A hit on one squad member becomes
    // an order against the whole squad, hence TK_Squad. A unit that may not be attacked falls back
    // to a move if the pick also hit the ground. Code 0 marks the row where neither applies and
    // nothing may be issued.
    const Case cases[] = {
        {"an enemy the squad may attack", enemyUnit, true, CoreActions::kAttack, Target::TK_Squad},
        {"a unit no squad may attack, with a ground hit", towerUnit, true, CoreActions::kAttackMove,
         Target::TK_Position},
        {"open ground", nullptr, true, CoreActions::kAttackMove, Target::TK_Position},
        {"a unit no squad may attack, no ground", towerUnit, false, 0, Target::TK_None},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Set anew for each row, because an issued order ends the targeting.
        host.SetTargetingBinding(attackMove);
        // The pick lies beyond the edge of the test world on purpose: x is 150 and the queries
        // clamp it to 100, which the position check below looks for. The cast is needed because
        // the host takes a pointer to a non-const unit.
        host.OnWorldPick({150.0f, 0.0f, 7.0f}, const_cast<UIEntity*>(test.hit), test.ground);
        Frame();
        const std::vector<Issued> issued = TakeIssued();
        if (test.code == 0)
        {
            EXPECT_TRUE(issued.empty());
            // A pick that leads to no order leaves the player targeting, free to pick again.
            EXPECT_EQ(host.GetTargetingBinding(), attackMove);
            continue;
        }
        ASSERT_EQ(issued.size(), 1u);
        EXPECT_EQ(issued[0].code, test.code);
        EXPECT_EQ(issued[0].squads, std::vector<uint32_t>{ours->GetID()});
        EXPECT_EQ(issued[0].target.GetKind(), test.kind);
        if (test.kind == Target::TK_Squad)
        {
            EXPECT_EQ(issued[0].target.GetObjectID(), enemy->GetID());
        }
        else
        {
            // Reached by the attack-move rows, whose target is the picked position and not a unit.
            EXPECT_FLOAT_EQ(issued[0].target.GetPosition().x, 100.0f) << "clamped into the world";
        }
    }
}

TEST_F(CoreActionsTest, OnlyAttackGroundAndAttackMoveFollowTheQueueKey)
{
    Squad* ours = MakeSquad(kLocal, 0.0f);
    SelectSquads({ours});
    Frame();
    Frame();
    BindingPick pick;
    // Only the position is filled in, so the pick stands for open ground with no unit under it.
    pick.position = {3.0f, 0.0f, 4.0f};
    struct Case
    {
        BindingHostField field;
        uint32_t code;
        // Whether holding the queue key turns the order into a queued one. Melee has false, so its
        // order has to stay immediate in both passes.
        bool followsKey;
    };
    const Case cases[] = {
        {BindingHostField::AttackGround, CoreActions::kAttack, true},
        {BindingHostField::AttackMove, CoreActions::kAttackMove, true},
        {BindingHostField::AttackMelee, CoreActions::kMelee, false},
    };
    for (const Case& test : cases)
    {
        for (const uint8_t held : {uint8_t{0}, uint8_t{1}})
        {
            SCOPED_TRACE(std::to_string(test.code) + (held != 0 ? " held" : " not held"));
            EXPECT_TRUE(
                host.GetFieldBinding(test.field)->OnTargetPicked(context, &pick, 0, 1, held));
            const std::vector<Issued> issued = TakeIssued();
            ASSERT_EQ(issued.size(), 1u);
            EXPECT_EQ(issued[0].code, test.code);
            // For attack ground the expected value is false with 0 and true with 1; for melee it
            // is false both times.
            EXPECT_EQ(issued[0].queued, test.followsKey && held != 0);
            if (test.code == CoreActions::kMelee)
            {
                EXPECT_FALSE(issued[0].target.IsSet()) << "a charge on open ground";
            }
        }
    }
    // Execute receives just the context and no key state, so the stop is checked once, outside the
    // table.
    host.GetFieldBinding(BindingHostField::Halt)->Execute(context);
    const std::vector<Issued> stop = TakeIssued();
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_FALSE(stop[0].queued);
}

TEST_F(CoreActionsTest, TheStanceLabelAndTheNewStanceFollowTheSquads)
{
    Squad* melee = MakeSquad(kLocal, 0.0f);
    Squad* ranged = MakeSquad(kLocal, 10.0f);
    Squad* melee2 = MakeSquad(kLocal, 30.0f);
    Squad* plain = MakeSquad(kLocal, 20.0f);  // no stance extension
    Squad* plain2 = MakeSquad(kLocal, 40.0f);
    // As the labels below show, 1 is the melee stance and 0 the ranged one. The two plain squads
    // are left out, so the queries report no stance for them.
    queries.stances = {{melee->GetID(), 1}, {ranged->GetID(), 0}, {melee2->GetID(), 1}};
    struct Case
    {
        const char* name;
        std::vector<const Squad*> squads;
        const char* label;
        uint32_t newStance;
    };
    // A shared stance is shown by name and the order asks for the other one: two squads at 1 show
    // melee and send 0. Differing stances, 1 and 0 in the first row, show mixed and send 1. Squads
    // that report no stance are treated like the mixed ones.
    const Case cases[] = {
        {"one melee and one ranged", {melee, ranged}, "mixed", 1},
        {"one melee squad", {melee}, "melee", 0},
        {"one ranged squad", {ranged}, "ranged", 1},
        {"two in melee", {melee, melee2}, "melee", 0},
        {"no stance seen", {plain, plain2}, "mixed", 1},
    };
    const std::string clip = CoreActions::GetButtonPath(CoreActions::Button_Stance);
    auto* stance = Field<BindingStanceChange>(BindingHostField::StanceChange);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Filled by hand because SelectSquads takes an initializer list, which cannot be made from
        // the vector in the table.
        selected.Clear();
        squads.Clear();
        for (const Squad* squad : test.squads)
        {
            squads.Add(mirror.world.GetLookup().FindUISquad(squad->GetID()));
        }
        Frame();
        Frame();
        ASSERT_TRUE(stance->IsBound());
        const std::vector<std::string> labels = FrameLabels(clip);
        ASSERT_FALSE(labels.empty());
        // The journal keeps the labels of the earlier rows too, so the newest one is what counts.
        EXPECT_EQ(labels.back(), test.label);
        EXPECT_TRUE(ButtonOf(CoreActions::Button_Stance)->IsEnabled());

        stance->Execute(context);
        // The command is read in place because Issued does not keep its flags. TakeIssued comes
        // last, as it destroys the command that the reference points to and clears the list for
        // the next row.
        ASSERT_EQ(submitted.commands.size(), 1u);
        const WorldCommand& command = *submitted.commands[0];
        EXPECT_EQ(command.GetCommandID(), CoreActions::kSetWeaponStance);
        FlagData flags;
        ASSERT_TRUE(FlagData::Read(command, flags));
        EXPECT_EQ(flags.GetFlags(), test.newStance);
        // The plain squads receive the order as well, although they have no stance to change.
        EXPECT_EQ(TakeIssued()[0].squads.size(), test.squads.size()) << "no per-squad filter";
    }

    // A squad that cannot change its stance disables the button.
    queries.cannotChangeStance.insert(ranged->GetID());
    SelectSquads({melee, ranged});
    Frame();
    EXPECT_FALSE(ButtonOf(CoreActions::Button_Stance)->IsEnabled());
}

TEST_F(CoreActionsTest, ASurvivalGameActsOnTheHeroAndKeepsTheButtonsWithoutOne)
{
    Squad* hero = MakeSquad(kLocal, 0.0f);
    Squad* other = MakeSquad(kLocal, 10.0f);
    queries.survival = true;
    queries.hero = hero;
    // The hero is deliberately left out of the selection, so an order that reaches it can only
    // come from the survival rule.
    SelectSquads({other});
    Frame();
    Frame();
    for (const Button button : kActionButtons)
    {
        EXPECT_TRUE(ButtonOf(button)->IsVisible()) << CoreActions::GetButtonPath(button);
        EXPECT_TRUE(ButtonOf(button)->IsEnabled()) << CoreActions::GetButtonPath(button);
    }
    host.GetFieldBinding(BindingHostField::Halt)->Execute(context);
    std::vector<Issued> issued = TakeIssued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].squads, std::vector<uint32_t>{hero->GetID()})
        << "the hero, not the selection";

    // A hero that cannot act disables the buttons.
    queries.cannotHalt.insert(hero->GetID());
    Frame();
    EXPECT_TRUE(ButtonOf(CoreActions::Button_Stop)->IsVisible());
    EXPECT_FALSE(ButtonOf(CoreActions::Button_Stop)->IsEnabled());
    // Restoring the ability and stepping a frame enables the stop again. Without a hero the
    // buttons keep their last state, so skipping this would leave the stop disabled and fail the
    // check below.
    queries.cannotHalt.clear();
    Frame();

    // Without a hero the four buttons stay visible as they were and their bindings unbind.
    queries.hero = nullptr;
    Frame();
    const Button four[] = {CoreActions::Button_Stop, CoreActions::Button_Melee,
                           CoreActions::Button_AttackGround, CoreActions::Button_AttackMove};
    for (const Button button : four)
    {
        EXPECT_TRUE(ButtonOf(button)->IsVisible()) << CoreActions::GetButtonPath(button);
        EXPECT_TRUE(ButtonOf(button)->IsEnabled()) << CoreActions::GetButtonPath(button);
    }
    // The button still looks usable but its binding is unbound, so the H key below has to produce
    // no command even after a frame.
    EXPECT_FALSE(host.GetFieldBinding(BindingHostField::Halt)->IsBound());
    const Plat::InputEvent halt = Key(Plat::Key_H);
    host.OnInput(&halt);
    Frame();
    EXPECT_TRUE(TakeIssued().empty());
}

TEST_F(CoreActionsTest, TheAdvancedSubSelectionNarrowsTheActingSquads)
{
    Squad* first = MakeSquad(kLocal, 0.0f);
    Squad* second = MakeSquad(kLocal, 10.0f);
    SelectSquads({first, second}, {second});
    Frame();
    for (const bool advanced : {false, true})
    {
        SCOPED_TRACE(advanced);
        // Only the query's answer changes between the passes and no frame runs, so the acting
        // squads are worked out when Execute is called. With false both selected squads get the
        // stop; with true just the sub-selected second one does.
        queries.advanced = advanced;
        host.GetFieldBinding(BindingHostField::Halt)->Execute(context);
        const std::vector<Issued> issued = TakeIssued();
        ASSERT_EQ(issued.size(), 1u);
        const std::vector<uint32_t> expected =
            advanced ? std::vector<uint32_t>{second->GetID()}
                     : std::vector<uint32_t>{first->GetID(), second->GetID()};
        EXPECT_EQ(issued[0].squads, expected);
    }
}
}  // namespace

namespace
{
// The game's own answers about a squad, against a small simulation.
class GameQueriesTest : public ::testing::Test
{
protected:
    Squad* MakeSquad(const PropertyBagGroup* entity, float x)
    {
        // Squads of two in the simulation alone: the queries are asked directly, so no mirror,
        // panel or host is needed.
        return sim.SpawnSquad(squadBlueprint, entity, kLocal, 2, x, 0.0f);
    }
    // A weapon group of the given set-up time and minimum range.
    const PropertyBagGroup* WeaponGroup(int32_t setupTime, float rangeMin)
    {
        // The name and the id both count up with the groups made so far, giving gun0 with 900,
        // then gun1 with 901, so repeated calls stay distinct.
        const std::string name = "weapon\\gun" + std::to_string(groups.size());
        groups.push_back(
            std::make_unique<PropertyBagGroup>(name.c_str(), name.c_str(), 9, 900 + groups.size()));
        auto bag = std::make_unique<WeaponBag>();
        bag->setupTime = setupTime;
        bag->rangeMin = rangeMin;
        groups.back()->AddBag(WeaponBag::kKey, std::move(bag));
        groups.back()->SetLoadComplete();
        return groups.back().get();
    }
    // The member's only active weapon becomes one of the group.
    void Arm(Entity& member, const PropertyBagGroup* group)
    {
        CombatExtInfo::WeaponEntry entry;
        entry.weapon = group;
        CombatExtInfo::HardpointInfo info;
        info.index = 0;
        // The fixture keeps the weapon because the combat extension is handed a raw pointer.
        // Weapons from earlier calls stay in the list too, so none is destroyed while a member
        // might still refer to it.
        weapons.push_back(std::make_unique<RangedWeapon>(*member.GetController(), entry, info));
        weapons.back()->SetEnabled(true);
        // A list of one, so a later call for the same member puts its new weapon in place of the
        // previous one.
        CombatExt::Of(member)->SetActiveWeapons({weapons.back().get()});
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {"combat_ext"});
    const PropertyBagGroup* squadBlueprint = sim.blueprints.Make(
        "squad\\line", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
    std::vector<std::unique_ptr<PropertyBagGroup>> groups;
    std::vector<std::unique_ptr<Weapon>> weapons;
    // The base class itself, whose answers TableQueries overrides for the binding tests.
    const CoreActionQueries game;
};

TEST_F(GameQueriesTest, AnUnarmedOrDeadSquadMayOnlyDoWhatItsStateAllows)
{
    Squad* squad = MakeSquad(soldier, 0.0f);
    Squad* enemy = MakeSquad(soldier, 20.0f);
    // The soldiers have a combat extension but have been given no weapon, so a live squad can halt
    // while the weapon-based actions are refused.
    EXPECT_TRUE(game.CanHalt(*squad));
    EXPECT_FALSE(game.CanAttackGround(*squad)) << "no ground-attack weapon";
    EXPECT_FALSE(game.CanMelee(*squad)) << "no melee extension";
    EXPECT_FALSE(game.CanAttackMove(*squad)) << "no armed hardpoint";
    EXPECT_FALSE(game.CanChangeStance(*squad)) << "neither a ranged nor a melee weapon";
    EXPECT_FALSE(
        game.MayAttackEntity(*squad, *sim.world.GetEntityFromID(enemy->GetMemberIDs()[0])));
    for (const uint32_t id : squad->GetMemberIDs())
    {
        // Clears the flag but leaves the members in the squad, so the refusal comes from counting
        // live members and not from an empty squad.
        sim.world.GetEntityFromID(id)->ClearEntityFlag(Entity::EF_Alive);
    }
    EXPECT_FALSE(game.CanHalt(*squad)) << "no live member";

    // Two values that count as a survival game and two that do not, so neither a constant answer
    // nor a plain test for non-zero would pass.
    for (const uint32_t type : {0u, 4u, 32u, 64u})
    {
        sim.rules.gameType = type;
        EXPECT_EQ(game.IsSurvivalGame(), type == 32u || type == 64u) << type;
    }
    // Asking without a player has to give null and not follow the pointer.
    EXPECT_EQ(game.FindLocalHeroSquad(&sim.world, nullptr), nullptr);
}

TEST_F(GameQueriesTest, ASetUpWeaponCannotAttackGroundInsideItsMinimumRange)
{
    Squad* squad = MakeSquad(soldier, 0.0f);
    // Only the first member is armed; the second stays without a weapon, so the answer for the
    // squad rests on this one.
    Entity& leader = *sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
    struct Case
    {
        const char* name;
        int32_t setupTime;
        float rangeMin;
        float x;
        bool outside;
    };
    // The squad stands near x = 0, so x is roughly the distance to the point. With set-up time 10
    // and minimum range 20, a point at 5 is too close and one at 30 is far enough. At set-up time
    // 0 the same range of 20 no longer matters, and with a minimum of 0 even 0.5 is outside.
    const Case cases[] = {
        {"inside a set-up weapon's minimum range", 10, 20.0f, 5.0f, false},
        {"beyond it", 10, 20.0f, 30.0f, true},
        {"a weapon without set-up", 0, 20.0f, 5.0f, true},
        {"no minimum range", 10, 0.0f, 0.5f, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A new group and weapon for each row, replacing the weapon of the row before.
        Arm(leader, WeaponGroup(test.setupTime, test.rangeMin));
        EXPECT_EQ(game.IsOutsideSetupWeaponMinRange(*squad, {test.x, 0.0f, 0.0f}), test.outside);
    }
}
}  // namespace

namespace
{
// Every clip the core action bindings find is in the selection panel's description.
TEST(CoreActionsMovieTest, TheSelectionPanelHasEveryClipTheBindingsUse)
{
    GFxMovieData movie;
    std::string error;
    const char* root = getenv("AFL2_SOURCE_DIR");
    // Has to stop the test here, because building a std::string from a null pointer below is
    // undefined.
    ASSERT_NE(root, nullptr);
    // Also stops on failure and prints the loader's message, since a contract check against a
    // movie that did not load would say nothing useful.
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/hud/selection_panel.uid", movie,
        error))
        << error;
    UIContract contract;
    // Runs over the whole enum up to its count, so a button added before Button_Count is checked
    // without a change here. Each button adds eight paths: its own clip, an image under each of
    // five states, and the two hot-key clips.
    for (int32_t i = 0; i < CoreActions::Button_Count; ++i)
    {
        const std::string button = CoreActions::GetButtonPath(static_cast<Button>(i));
        contract.widgetPaths.push_back(button);
        for (const char* state : {"/up", "/toggled_on", "/over", "/down", "/disabled"})
        {
            contract.widgetPaths.push_back(button + state + "/image");
        }
        contract.widgetPaths.push_back(button + "/hotkey");
        contract.widgetPaths.push_back(button + "/hotkey/hotkey_text");
    }
    contract.events = {"OnPress", "OnRollOver"};
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // entries that the check returned.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace
