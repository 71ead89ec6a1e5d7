// The small program-wide listeners and observers: the overlay's cursor lock, the slot-filling
// behaviour, the host-again watcher, the army-colour metadata publisher, the visual pointer
// observers and the front-end model holder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game/src/gameobj/frontendmodelholder.h"
#include "game/game/src/gameobj/network/gamemoveslotbehavior.h"
#include "game/game/src/gameobj/network/metadatasetter.h"
#include "game/game/src/gameobj/network/setupwatcher.h"
#include "game/game/src/gameobj/overlayvisibilitylistener.h"
#include "game/gamemodui/uigroups.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/internal/interfaces/matchinfo.h"

namespace
{

TEST(SessionListenersTest, TheOverlayLocksTheCursorWhileShown)
{
    // Writes the calls down as numbers: 1 for a lock with the cursor visible, 0 for a lock with it
    // hidden, -1 for an unlock.
    struct Cursor : OverlayVisibilityListener::Cursor
    {
        void LockCursorVisibility(bool visible) override { calls.push_back(visible ? 1 : 0); }
        void UnlockCursorVisibility() override { calls.push_back(-1); }
        std::vector<int> calls;
    } cursor;
    OverlayVisibilityListener listener(cursor);
    // Delivered through the registry: only account events of kind 10 count.
    Net::ListenerRegistry::Dispatch(Net::OverlayVisibilityToggledEvent(true));
    // This event has the right family but the wrong kind, and the next one the right kind number
    // but the wrong family; neither may reach the cursor.
    Net::ListenerRegistry::Dispatch(Net::AccountEvent(11, 1));
    Net::ListenerRegistry::Dispatch(Net::MatchEvent(10, 1));
    Net::ListenerRegistry::Dispatch(Net::OverlayVisibilityToggledEvent(false));
    EXPECT_EQ(cursor.calls, (std::vector<int>{1, -1}));
}

// Faction, race and metadata are taken over from the previous slot, but the team is not.
TEST(SessionListenersTest, APlayerMovedOutOfHisSlotKeepsItsChoices)
{
    Net::MatchSlotInfo previous;
    previous.teamID = 3;
    previous.factionID = 7;
    previous.raceID = 2;
    previous.metaData = {9, 8, 7};
    Net::MatchPlayerInfo player;
    player.requestedTeamID = 1;
    player.requestedMetaData = {1};
    GameMoveSlotBehavior().Move(4, player, previous);
    // Neither the old slot's team 3 nor the earlier request 1 survives.
    EXPECT_EQ(player.requestedTeamID, 255);  // the new slot's team
    EXPECT_EQ(player.requestedFactionID, 7);
    EXPECT_EQ(player.requestedRaceID, 2);
    // The earlier request {1} is replaced as a whole, not extended.
    EXPECT_EQ(player.requestedMetaData, previous.metaData);
}

TEST(SessionListenersTest, TheSetupWatcherWaitsForTheHostAnswer)
{
    // Keeps every screen change as text, so one comparison checks the target, its arguments and
    // that there was just one move.
    struct FrontEnd : SetupWatcher::FrontEnd
    {
        void OpenGameSetupAsHost(const char* back, int32_t init) override
        {
            moves.push_back(std::string("setup:") + back + ":" + std::to_string(init));
        }
        void MoveToScreen(const char* screen) override { moves.emplace_back(screen); }
        std::vector<std::string> moves;
    };
    for (const bool success : {true, false})
    {
        SCOPED_TRACE(success);
        FrontEnd frontEnd;
        SetupWatcher watcher(frontEnd);
        // A successful event of type 0 is not the answer waited for, so the watcher must keep
        // waiting; the event of type 1 settles it either way.
        Net::ListenerRegistry::Dispatch(Net::AdvertisementEvent(0, true));
        EXPECT_EQ(watcher.Poll(1), MessageBoxStateMonitor::kKeepWaiting);
        Net::ListenerRegistry::Dispatch(Net::AdvertisementEvent(1, success));
        EXPECT_EQ(watcher.Poll(1), MessageBoxStateMonitor::kClose);
        // Success opens the setup as host with "main_menu" to go back to and 1 as the init value;
        // failure goes to the main menu.
        EXPECT_EQ(frontEnd.moves,
                  std::vector<std::string>{success ? "setup:main_menu:1" : "main_menu"});
    }
}

// Stands in for the game behind the metadata setter. The first byte of the metadata tells which
// path was taken: 0xAA for colours looked up by race, 0xCC for a plain colour value.
class ColourServices : public MatchSetupHelpers::MetaDataSetter::Services
{
public:
    bool IsSurvivalModeActive() const override { return survival; }
    bool GetLocalSlot(MatchSetupHelpers::SlotRecord& out) const override
    {
        out = slot;
        return hasSlot;
    }
    // The offset makes the index differ from the race, so that a mix-up shows: race 2 gives index
    // 12 and the metadata {0xAA, 2, 12}.
    int32_t LookupIndex(uint8_t raceId) const override { return raceId + 10; }
    std::vector<uint8_t> DescribeRaceColours(uint8_t raceId, int32_t index) const override
    {
        return {0xAA, raceId, static_cast<uint8_t>(index)};
    }
    std::vector<uint8_t> DescribeColourValue(int32_t value) const override
    {
        return {0xCC, static_cast<uint8_t>(value)};
    }
    // The setter must hand back the user, slot value and race it was given, so that publishing
    // colours changes nothing else in the slot. Only the metadata is kept for the test to compare.
    void UpdateSlot(uint64_t userId, int32_t slotValue, const uint8_t selection[3],
                    const std::vector<uint8_t>& metaData) override
    {
        EXPECT_EQ(userId, slot.userId);
        EXPECT_EQ(slotValue, slot.slotValue);
        EXPECT_EQ(selection[2], slot.selection[2]);
        published.push_back(metaData);
    }

    bool survival = false;
    bool hasSlot = true;
    MatchSetupHelpers::SlotRecord slot;
    std::vector<std::vector<uint8_t>> published;
};

// Only a successful event of type 0 or 1 outside survival mode publishes. The race then picks the
// source: a real race its own colours, the random race the slot's colour value, no race empty
// metadata.
TEST(SessionListenersTest, TheMetaDataSetterPublishesTheArmyColoursOfTheLocalSlot)
{
    struct Case
    {
        const char* what;
        int32_t type;
        bool success;
        bool survival;
        uint8_t race;
        std::vector<std::vector<uint8_t>> published;
    };
    // An outer list with one empty element means one update with empty metadata; an empty outer
    // list means that no update was made.
    const std::vector<Case> cases = {
        {"hosted, race 2", 0, true, false, 2, {{0xAA, 2, 12}}},
        {"joined, random race", 1, true, false, Net::kRandomRace, {{0xCC, 5}}},
        {"no race: empty metadata", 1, true, false, Net::kNoRace, {{}}},
        {"failed", 0, false, false, 2, {}},
        {"other kind", 2, true, false, 2, {}},
        {"survival mode", 0, true, true, 2, {}},
    };
    MatchSetupHelpers::MetaDataSetter& setter = MatchSetupHelpers::MetaDataSetter::Instance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ColourServices services;
        services.survival = c.survival;
        services.slot.userId = 42;
        services.slot.slotValue = 3;
        services.slot.colourValue = 5;
        services.slot.selection[2] = c.race;
        setter.SetServices(&services);
        // The program's instance hears the registry from static initialisation on.
        Net::ListenerRegistry::Dispatch(Net::AdvertisementEvent(c.type, c.success));
        // The setter is one instance for the whole program while the services live for one pass of
        // the loop, so they must be detached before they go out of scope.
        setter.SetServices(nullptr);
        EXPECT_EQ(services.published, c.published);
    }
}

// A visual outside any manager; going, it tells its observers as the manager has it do.
class TestVisual final : public Visual
{
public:
    TestVisual() : Visual(-1, false) {}
    // Runs before the base destructor, while the Visual part of the object is still whole.
    ~TestVisual() override { NotifyObservers(); }
    void Initialise() override {}
    void SetActive(bool /*atLoadEnd*/) override {}
    void Render(Viz::View* /*view*/, Viz::RenderContext* /*context*/,
                Dictionary::Key /*technique*/) override
    {
    }
    bool IsVisibleIn(const Math::Frustum& /*frustum*/) const override { return false; }
    bool IntersectsSphere(const Math::Spheref& /*sphere*/) const override { return false; }
    bool IntersectRay(const Math::Rayf& /*ray*/, float& /*distance*/,
                      bool /*precise*/) const override
    {
        return false;
    }
    const char* GetName() const override { return "test"; }
    int32_t GetRenderClass(int32_t /*viewClass*/) const override { return 0; }
};

// Set returns the visual observed until then and moves the registration to the new one, so a
// pointer is registered with at most one visual.
TEST(SessionListenersTest, VisualPointersFollowTheirVisualAndForgetItWhenItGoes)
{
    auto first = std::make_unique<TestVisual>();
    auto second = std::make_unique<TestVisual>();
    {
        ConstVisualPointerObs pointer;
        EXPECT_EQ(pointer.Set(first.get()), nullptr);
        EXPECT_TRUE(first->HasObserver(&pointer));
        EXPECT_EQ(pointer.Set(second.get()), first.get());
        EXPECT_FALSE(first->HasObserver(&pointer));
        EXPECT_TRUE(second->HasObserver(&pointer));
        // Destroying the visual notifies the pointer, which clears itself; the next Set therefore
        // returns null and not the address of a dead object.
        second.reset();
        EXPECT_EQ(pointer.Get(), nullptr);
        EXPECT_EQ(pointer.Set(first.get()), nullptr);
    }  // the destructor stops observing
    EXPECT_EQ(first->ObserverCount(), 0u);

    // The writable variant registers in its constructor as well, without a call to Set.
    VisualPointerObs writable(first.get());
    EXPECT_EQ(writable.Get(), first.get());
    EXPECT_TRUE(first->HasObserver(&writable));
    first.reset();
    EXPECT_EQ(writable.Get(), nullptr);
}

// Plays the visualisation for the holder. It owns every visual it makes and hands out raw
// pointers; a release is only noted and destroys nothing, so the tests can still compare the
// addresses.
class TestVisuals : public FrontEndModelHolder::Visuals
{
public:
    Visual* CreateObject(const std::string& name) override
    {
        names.push_back(name);
        // An empty name stands for a model that cannot be created.
        if (name.empty())
        {
            return nullptr;
        }
        made.push_back(std::make_unique<TestVisual>());
        return made.back().get();
    }
    void QueueObjectUpdate(Visual* visual) override { released.push_back(visual); }

    std::vector<std::string> names;
    std::vector<std::unique_ptr<Visual>> made;
    std::vector<Visual*> released;
};

TEST(SessionListenersTest, TheModelHolderLoadsObservesAndReleasesItsModel)
{
    TestVisuals visuals;
    // The visuals are shared by all holders, so they are set before the first one is made and
    // cleared again before this object goes.
    FrontEndModelHolder::SetVisuals(&visuals);
    // Only the address serves, as the owner's identity.
    int form = 0;
    {
        FrontEndModelHolder holder(&form);
        EXPECT_EQ(holder.GetOwner(), &form);
        EXPECT_TRUE(holder.GetName().empty());
        ASSERT_TRUE(holder.Load("art/models/painter.model"));
        Visual* firstModel = holder.GetVisual();
        ASSERT_NE(firstModel, nullptr);
        EXPECT_EQ(holder.GetName(), "art/models/painter.model");

        // A second load releases the first model; a failed one leaves the holder empty.
        ASSERT_TRUE(holder.Load(std::string(300, 'm')));
        // A name of 300 characters still loads, but the holder keeps only kNameCapacity of them.
        EXPECT_EQ(holder.GetName().size(), FrontEndModelHolder::kNameCapacity);
        EXPECT_EQ(visuals.released, std::vector<Visual*>{firstModel});
        Visual* secondModel = holder.GetVisual();
        EXPECT_FALSE(holder.Load(""));
        EXPECT_EQ(holder.GetVisual(), nullptr);
        EXPECT_TRUE(holder.GetName().empty());
        // The failed load has released the second model too, so the old model is not kept as a
        // fallback.
        EXPECT_EQ(visuals.released, (std::vector<Visual*>{firstModel, secondModel}));

        // A model the visualisation destroys is forgotten.
        ASSERT_TRUE(holder.Load("hero.model"));
        // The dying visual tells the holder, so the load below has nothing to release.
        visuals.made.back().reset();
        EXPECT_EQ(holder.GetVisual(), nullptr);
        ASSERT_TRUE(holder.Load("hero.model"));
    }  // the destructor releases the held model
    // The three are the first and second models and the last "hero.model"; the one destroyed from
    // outside was never released.
    EXPECT_EQ(visuals.released.size(), 3u);
    FrontEndModelHolder::SetVisuals(nullptr);
    FrontEndModelHolder holder(&form);
    // Without visuals a load fails and reports it through its result.
    EXPECT_FALSE(holder.Load("hero.model"));
}
}  // namespace
