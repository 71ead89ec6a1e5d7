// The contact manager: impacts and scrapes sorted by the thresholds, their limits and timers,
// the material variables, trigger parameters and events on the owner, and a crate dropped in
// a real world.

#include "shared/havok/physics/contactmanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/debug/content.h"
#include "engine/util/resource/warehouse.h"
#include "physicsfixture.h"
#include "shared/havok/havokphyblueprint.h"
#include "shared/havok/physics/animatordata.h"
#include "shared/havok/physics/havokterrainmaterialinterface.h"
#include "shared/havok/physics/terrainshapes.h"

namespace
{
// Drives the contact manager with a recording owner: reports enter through OnCollision or
// ContactCallback, time passes through Update, and the owner's lists show which events were fired
// and stopped and with which materials. The owner hands out parameter slots from a small pool, so
// a test sees an impact or scrape take one and give it back. Owner and manager must point at the
// same slot counter, or contacts are ignored. Tests about stale reports set a current world, since
// staleness needs world time to pass. The last test links a crate, the world and the manager into
// one chain.
const char* Text(dca::Key key)
{
    return key == dca::Key::INVALID ? "" : dca::GetString(key);
}

// An owner that records what the manager does to it. Materials: 0 "steel", 1 "wood"; terrain:
// "mud" west of x = 0, "rock" east of it.
class FakeOwner final : public Phy::ContactOwner
{
public:
    // A snapshot taken when the event fires. The values and material names are copied, because the
    // slot and the variables change later.
    struct Fired
    {
        std::string event;
        Math::Vector3f at;
        int32_t params;
        float values[3];
        std::string objectMaterial;
        std::string terrainMaterial;
    };

    const char* GetName() const override { return "crate"; }
    Math::Vector3f GetWorldPosition() const override { return position; }
    int32_t GetMaterialId() const override { return materialId; }
    // Returns an address, not a count: the manager tells one blueprint from another by this
    // pointer, and null means that none is bound.
    const int32_t* GetBoundSlotCounter() const override { return bound; }
    bool HasMaterialManager() const override { return materials; }
    const char* GetMaterialName(int32_t id) const override
    {
        static const char* const names[] = {"steel", "wood"};
        // An id outside the table, such as -1, has no name; the test of the missing material
        // relies on this null.
        return id >= 0 && id < 2 ? names[id] : nullptr;
    }
    // Only x counts, and x = 0 itself is already "rock".
    uint8_t GetTerrainMaterialAt(float x, float) const override { return x < 0.0f ? 0 : 1; }
    const char* GetTerrainMaterialName(uint8_t index) const override
    {
        return index == 0 ? "mud" : index == 1 ? "rock" : nullptr;
    }
    void RegisterMaterialEventSet(const char* name, bool terrain) override
    {
        eventSets.push_back(std::string(name) + (terrain ? " terrain" : " object"));
    }
    bool HasContext() const override { return context; }
    void SetVariable(dca::Key name, dca::Key value) override
    {
        // The keys are turned back into text, so an invalid key is recorded as an empty string.
        variables[Text(name)] = Text(value);
    }
    Phy::ContactEventHandle TriggerEvent(dca::Key event, int32_t flag, float,
                                         const Math::Matrix43f& transform) override
    {
        EXPECT_EQ(flag, 1);
        // The position is row 3 of the transform. The parameters are read from the slot allocated
        // last, so the record is right only if the manager allocates and fills a slot directly
        // before it fires the event.
        Fired fired{Text(event),
                    transform.Row(3),
                    current,
                    {},
                    variables["object_material"],
                    variables["terrain_material"]};
        for (int32_t i = 0; i < 3; ++i)
        {
            // -1 marks an event fired without a live slot, which no expected value could be
            // mistaken for.
            fired.values[i] = Slot(current) != nullptr ? Slot(current)->values[i] : -1.0f;
        }
        fires.push_back(fired);
        // Handles count up from 1, so the first event fired by an owner is the one that tests
        // expect as 1 in stops.
        return {++nextAction, Dictionary::Key::INVALID};
    }
    void StopEvent(const Phy::ContactEventHandle& handle) override { stops.push_back(handle.id); }
    int32_t AllocateTriggerParams() override
    {
        for (Params& slot : slots)
        {
            // Id 0 marks a free slot. Slots are used again but ids are not, so an old id never
            // finds a newer owner's values. When all 16 are taken the result is 0 and current
            // stays as it was.
            if (slot.id == 0)
            {
                slot = Params{nextParam++, {}};
                current = slot.id;
                return slot.id;
            }
        }
        return 0;
    }
    bool FindTriggerParams(int32_t id) const override
    {
        // Slot does not change anything, so dropping const lets this look-up share it with the
        // calls that write.
        return const_cast<FakeOwner*>(this)->Slot(id) != nullptr;
    }
    void SetTriggerParam(int32_t id, int32_t index, float value) override
    {
        // An unknown id is ignored. The index must be 0 to 2, as a slot holds three values.
        if (Params* slot = Slot(id))
        {
            slot->values[index] = value;
        }
    }
    void ReleaseTriggerParams(int32_t id) override
    {
        if (Params* slot = Slot(id))
        {
            // Only the id is cleared; the old values stay until the slot is allocated again, which
            // resets them to zero.
            slot->id = 0;
        }
    }

    // Counts the slots in use, so a test can tell whether an ended entry gave its slot back.
    size_t HeldParams() const
    {
        size_t held = 0;
        for (const Params& slot : slots)
        {
            held += slot.id != 0 ? 1 : 0;
        }
        return held;
    }

    struct Params
    {
        int32_t id = 0;
        float values[3] = {};
    };
    Params* Slot(int32_t id)
    {
        for (Params& slot : slots)
        {
            // Without the check for 0, id 0 would match the first free slot and look like a held
            // one.
            if (id != 0 && slot.id == id)
            {
                return &slot;
            }
        }
        return nullptr;
    }

    // Not at the origin, so that a position given relative to the owner differs from the world
    // position in the report.
    Math::Vector3f position{1.0f, 0.0f, 1.0f};
    int32_t materialId = 0;
    const int32_t* bound = nullptr;
    bool materials = true;
    bool context = true;
    std::vector<std::string> eventSets;
    std::map<std::string, std::string> variables;
    std::vector<Fired> fires;
    std::vector<int32_t> stops;
    Params slots[16];
    int32_t current = 0;
    int32_t nextParam = 1;
    int32_t nextAction = 0;
};

class ContactManagerTest : public ::testing::Test
{
protected:
    // The manager was built earlier, as a member, while bound was still null; it must be set
    // before the first contact.
    void SetUp() override { owner.bound = &counter; }

    static Phy::ContactReport Hit(int32_t slot, float impulse, float normalVelocity)
    {
        Phy::ContactReport report;
        report.position = {-2.0f, 0.5f, 3.0f};
        report.impulse = impulse;
        report.normalVelocity = normalVelocity;
        // Negative on purpose: the fired events are expected to carry the magnitude, 30.
        report.mass = -30.0f;
        report.slotIndex = slot;
        return report;
    }
    Phy::ContactReport Hit(int32_t slot, float impulse = 300.0f)
    {
        Phy::ContactReport report = Hit(slot, impulse, 1.0f);
        // Ties the slot index to this fixture's counter. The static overload leaves this out, and
        // a report with another counter cannot be recorded.
        report.slotCounter = &counter;
        return report;
    }
    Phy::ContactReport Slide(int32_t slot, float speed, uint16_t pointId = 1)
    {
        // An impulse of 10 is far below the default 250, so such a report can only become a
        // scrape.
        Phy::ContactReport report = Hit(slot, 10.0f);
        report.tangentVelocity = {speed, 0.0f, 0.0f};
        report.pointId = pointId;
        return report;
    }

    // The order matters at the end: the manager is destroyed first, while the owner and the
    // counter it points at still exist.
    int32_t counter = 8;
    FakeOwner owner;
    std::unique_ptr<Phy::ContactManager> manager =
        std::make_unique<Phy::ContactManager>(&owner, &counter);
};

TEST_F(ContactManagerTest, StartsWithTheDefaultThresholdsAndRegistersTheEventSets)
{
    // The later tests take their numbers from these defaults unless they set a threshold
    // themselves, so a changed default also changes the step counts and speeds they need.
    EXPECT_EQ(manager->minImpactNormImpulse, 250.0f);
    EXPECT_EQ(manager->minImpactNormVelocity, 0.05f);
    EXPECT_EQ(manager->impactTimeout, 0.33f);
    EXPECT_EQ(manager->minScrapeTangentVelocity, 4.25f);
    EXPECT_EQ(manager->maxScrapeInactiveTimer, 0.5f);
    EXPECT_EQ(manager->minScrapeStartTimer, 0.0667f);
    EXPECT_EQ(manager->maxScrapeStaleContactInfo, 0.0667f);
    EXPECT_EQ(manager->maxNumImpacts, 4u);
    EXPECT_EQ(manager->maxNumScrapes, 4u);
    EXPECT_EQ(manager->maxMassSmall, 20u);
    EXPECT_EQ(manager->maxMassMedium, 75u);
    // Compares the order as well: both collision sets first, then both scrape sets, each with its
    // object set before its terrain set.
    EXPECT_EQ(owner.eventSets,
              (std::vector<std::string>{"collision\\ObjCol object", "collision\\TerCol terrain",
                                        "collision\\ObjScr object", "collision\\TerScr terrain"}));
    EXPECT_TRUE(manager->GetImpacts().IsValid());
    EXPECT_TRUE(manager->GetScrapes().IsValid());
}

TEST_F(ContactManagerTest, ThresholdsSortReportsIntoImpactsScrapesAndNothing)
{
    struct Case
    {
        const char* what;
        float impulse;
        float normalVelocity;
        float tangentSpeed;
        size_t impacts;
        size_t scrapes;
    };
    // The impulse counts by magnitude and the threshold itself is enough, so 250 and -250 both
    // pass. The normal velocity must exceed 0.05. The sliding speed may equal 4.25. A report that
    // reaches the impulse threshold but fails on velocity becomes nothing at all, even when it
    // slides at 9: scrapes come only from soft contacts such as 249.
    const Case cases[] = {
        {"impulse at the threshold, fast", 250.0f, 1.0f, 0.0f, 1, 0},
        {"negative impulse at the threshold", -250.0f, 1.0f, 0.0f, 1, 0},
        {"normal velocity at its threshold", 250.0f, 0.05f, 9.0f, 0, 0},
        {"hard but slow", 400.0f, 0.0f, 9.0f, 0, 0},
        {"soft and sliding fast", 249.0f, 1.0f, 9.0f, 0, 1},
        {"soft, sliding at the threshold", 10.0f, 1.0f, 4.25f, 0, 1},
        {"soft, sliding slowly", 10.0f, 1.0f, 4.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new owner and manager for each case, since an entry left from an earlier one would
        // occupy slot 0.
        FakeOwner fresh;
        fresh.bound = &counter;
        Phy::ContactManager m(&fresh, &counter);
        Phy::ContactReport report = Hit(0, c.impulse);
        report.normalVelocity = c.normalVelocity;
        // The slide runs along z here and along x in Slide, so the speed must be the length of the
        // vector and not one component.
        report.tangentVelocity = {0.0f, 0.0f, c.tangentSpeed};
        m.OnCollision(report, nullptr);
        EXPECT_EQ(m.GetImpacts().GetItems().size(), c.impacts);
        EXPECT_EQ(m.GetScrapes().GetItems().size(), c.scrapes);
    }
}

TEST_F(ContactManagerTest, AnImpactSetsMaterialsParametersAndFiresAtTheOffsetFromTheOwner)
{
    manager->OnCollision(Hit(2, -300.0f), nullptr);
    ASSERT_EQ(owner.fires.size(), 1u);
    const FakeOwner::Fired& fired = owner.fires[0];
    EXPECT_EQ(fired.event, "system\\trigger_havokcollision");
    EXPECT_EQ(fired.objectMaterial, "steel");
    EXPECT_EQ(fired.terrainMaterial, "mud");  // west of x = 0
    EXPECT_EQ(fired.values[Phy::ContactManager::kImpactImpulse], 300.0f);
    EXPECT_EQ(fired.values[Phy::ContactManager::kContactMass], 30.0f);
    // The event is placed relative to the owner: (-2, 0.5, 3) minus (1, 0, 1) gives (-3, 0.5, 2).
    // The terrain material, however, was looked up at the world position.
    EXPECT_EQ(fired.at.x, -3.0f);
    EXPECT_EQ(fired.at.y, 0.5f);
    EXPECT_EQ(fired.at.z, 2.0f);
    ASSERT_EQ(manager->GetImpacts().GetItems().size(), 1u);
    // The entry remembers the id of its parameter slot, which is how the slot can be released when
    // the impact ends.
    EXPECT_EQ(manager->GetImpacts().GetItems()[0].paramId, fired.params);
}

TEST_F(ContactManagerTest, ImpactsAreLimitedToOneMoreThanTheLimitAndOnePerSlot)
{
    for (int32_t slot = 0; slot < 6; ++slot)
    {
        manager->OnCollision(Hit(slot), nullptr);
    }
    // A new impact is refused only once the count is above the limit of 4. With 4 entries the
    // fifth still enters, with 5 the sixth does not.
    EXPECT_EQ(manager->GetImpacts().GetItems().size(), 5u);  // the fifth still, not the sixth
    EXPECT_EQ(owner.fires.size(), 5u);
    manager->OnCollision(Hit(0), nullptr);  // the same slot again within the timeout
    EXPECT_EQ(owner.fires.size(), 5u);
}

TEST_F(ContactManagerTest, AnImpactIsHeldUntilItsTimeoutThenStoppedAndReleased)
{
    // Two steps of 0.25 add up to exactly 0.5 in floating point, so the timeout is met without
    // rounding.
    manager->impactTimeout = 0.5f;
    manager->OnCollision(Hit(1), nullptr);
    manager->Update(0.25f);
    EXPECT_EQ(manager->GetImpacts().GetItems().size(), 1u);
    // A repeated hit on a held slot fires nothing and does not restart the timeout: the entry
    // still ends at 0.5 s after the first hit.
    manager->OnCollision(Hit(1), nullptr);
    EXPECT_EQ(owner.fires.size(), 1u);
    manager->Update(0.25f);  // age 0.5: the timeout
    EXPECT_TRUE(manager->GetImpacts().GetItems().empty());
    EXPECT_EQ(owner.stops, std::vector<int32_t>{1});
    EXPECT_EQ(owner.HeldParams(), 0u);
    // Slot 1 is free again, so the same contact now fires a second event.
    manager->OnCollision(Hit(1), nullptr);
    EXPECT_EQ(owner.fires.size(), 2u);
}

TEST_F(ContactManagerTest, AnUnrecordableImpactStillFiresAndItsSlotIsReleased)
{
    // Equal in value to the fixture's counter but at another address, which is what makes the
    // report foreign.
    int32_t otherCounter = 8;
    Phy::ContactReport report = Hit(1);
    report.slotCounter = &otherCounter;  // a body of another blueprint
    manager->OnCollision(report, nullptr);
    EXPECT_EQ(owner.fires.size(), 1u);
    EXPECT_TRUE(manager->GetImpacts().GetItems().empty());
    EXPECT_EQ(owner.HeldParams(), 1u);  // readable by the fired action this frame
    // With no entry there is no timeout to wait for, so the next update gives the slot back even
    // after a very short step.
    manager->Update(0.01f);
    EXPECT_EQ(owner.HeldParams(), 0u);
}

TEST_F(ContactManagerTest, WithoutAFreeParameterSlotAnImpactFiresNothing)
{
    for (int32_t i = 0; i < 16; ++i)
    {
        // Uses up the whole pool of 16, so the manager gets id 0 for the impact and neither fires
        // nor records it.
        owner.AllocateTriggerParams();
    }
    manager->OnCollision(Hit(0), nullptr);
    EXPECT_TRUE(owner.fires.empty());
    EXPECT_TRUE(manager->GetImpacts().GetItems().empty());
}

TEST_F(ContactManagerTest, AMissingObjectMaterialGivesAnInvalidKeyAndGoesOn)
{
    owner.materialId = -1;
    const size_t errors = dbContent::GetErrorCount();
    manager->OnCollision(Hit(0), nullptr);
    // The scrape reports its missing material when it is created, not when it starts. No update
    // follows, so it never fires and the only event below is that of the impact.
    manager->OnCollision(Slide(1, 6.0f), nullptr);
    EXPECT_EQ(dbContent::GetErrorCount(), errors + 2);  // for the impact and the new scrape
    ASSERT_EQ(owner.fires.size(), 1u);
    EXPECT_EQ(owner.fires[0].objectMaterial, "");
    EXPECT_EQ(owner.fires[0].terrainMaterial, "mud");
}

TEST_F(ContactManagerTest, ContactsAreIgnoredWithoutBlueprintOrMaterialManager)
{
    owner.materials = false;
    manager->OnCollision(Hit(0), nullptr);
    // Restored so that the second contact fails for the missing blueprint alone; each condition is
    // enough by itself.
    owner.materials = true;
    owner.bound = nullptr;
    manager->OnCollision(Hit(0), nullptr);
    EXPECT_TRUE(owner.fires.empty());
    EXPECT_TRUE(manager->GetImpacts().GetItems().empty());
}

TEST_F(ContactManagerTest, TwoVisualsTouchingTellOnlyTheFirstManagerWithTheOthersMaterial)
{
    FakeOwner second;
    second.bound = &counter;
    second.materialId = 1;
    Phy::ContactManager secondManager(&second, &counter);
    auto world = physicstest::MakeWorld();
    // Terrain data with no grid and no names. The terrain names expected below therefore come from
    // the owner and not from this object.
    struct NoTerrain final : Havok::HavokTerrainMaterialInterface
    {
        uint32_t GetGridWidth() const override { return 0; }
        uint32_t GetGridHeight() const override { return 0; }
        uint8_t GetMaterialAt(float, float) const override { return 255; }
        const char* GetMaterialName(uint8_t) const override { return nullptr; }
    } terrain;

    // Without a world nothing is told.
    Phy::ContactManager::ContactCallback(Hit(0), reinterpret_cast<intptr_t>(manager.get()),
                                         reinterpret_cast<intptr_t>(&secondManager));
    EXPECT_TRUE(owner.fires.empty());

    Phy::SetCurrentWorld(world.get());
    Phy::SetCurrentTerrainMaterial(&terrain);
    // The user values are the manager pointers as integers. With both present only the first
    // fires, and the other object's material takes the place of the terrain's: steel against wood.
    Phy::ContactManager::ContactCallback(Hit(0), reinterpret_cast<intptr_t>(manager.get()),
                                         reinterpret_cast<intptr_t>(&secondManager));
    // With 0 as the first value the second manager is told instead, as if it had hit the ground.
    // The contact lies at x = -2, hence "mud".
    Phy::ContactManager::ContactCallback(Hit(1), 0, reinterpret_cast<intptr_t>(&secondManager));
    // Both globals point at locals of this test. They are cleared before the first ASSERT that
    // follows, since a failed one returns at once.
    Phy::SetCurrentTerrainMaterial(nullptr);
    Phy::SetCurrentWorld(nullptr);

    ASSERT_EQ(owner.fires.size(), 1u);
    EXPECT_EQ(owner.fires[0].objectMaterial, "steel");
    EXPECT_EQ(owner.fires[0].terrainMaterial, "wood");
    ASSERT_EQ(second.fires.size(), 1u);  // the one where the first party has no context
    EXPECT_EQ(second.fires[0].objectMaterial, "wood");
    EXPECT_EQ(second.fires[0].terrainMaterial, "mud");
}

TEST_F(ContactManagerTest, AScrapeStartsWhenOldEnoughAndFreshThenEndsWhenItGoesQuiet)
{
    manager->OnCollision(Slide(3, 6.0f), nullptr);
    ASSERT_EQ(manager->GetScrapes().GetItems().size(), 1u);
    manager->Update(0.05f);  // age 0.05: too young
    EXPECT_TRUE(owner.fires.empty());
    // Refreshes the entry with a higher speed, so the event that fires after the next update
    // carries 8 and not 6.
    manager->OnCollision(Slide(3, 8.0f), nullptr);
    // The start needs an age of 0.0667 s: 0.05 was too little, 0.1 is enough.
    manager->Update(0.05f);  // age 0.1, fresh
    ASSERT_EQ(owner.fires.size(), 1u);
    EXPECT_EQ(owner.fires[0].event, "system\\trigger_havokscrape");
    EXPECT_EQ(owner.fires[0].values[Phy::ContactManager::kScrapeVelocity], 8.0f);
    EXPECT_EQ(owner.fires[0].values[Phy::ContactManager::kContactMass], 30.0f);
    EXPECT_EQ(owner.fires[0].terrainMaterial, "mud");
    EXPECT_EQ(owner.variables["object_material"], "steel");

    // Reports of another point id do not refresh it; without a world its last report stays
    // fresh, so the speed keeps it alive until a slow report of its own point.
    manager->OnCollision(Slide(3, 20.0f, 2), nullptr);
    EXPECT_EQ(manager->GetScrapes().GetItems()[0].speed, 8.0f);
    manager->OnCollision(Slide(3, 5.0f), nullptr);
    manager->Update(0.1f);
    // A running scrape writes its new speed into the slot it already holds, without firing again.
    // The speed 5 is above 4.25, so it goes on.
    EXPECT_EQ(owner.slots[0].values[Phy::ContactManager::kScrapeVelocity], 5.0f);
    EXPECT_EQ(manager->GetScrapes().GetItems().size(), 1u);
    EXPECT_TRUE(owner.stops.empty());
}

TEST_F(ContactManagerTest, AScrapeSeenOnceNeverStartsAndEndsAfterTheInactiveTimer)
{
    auto world = physicstest::MakeWorld();
    Phy::SetCurrentWorld(world.get());
    manager->OnCollision(Slide(0, 6.0f), nullptr);
    // Two steps make 0.1 s of world time, more than the 0.0667 s a report stays fresh. The scrape
    // is thus stale before the manager's first update and cannot start, however old it grows.
    world->Update(0.05f);
    world->Update(0.05f);  // the report grows stale
    // Three steps of 0.125 make 0.375 s, still below the 0.5 s of the inactive timer; the fourth
    // reaches exactly 0.5.
    for (int i = 0; i < 3; ++i)
    {
        manager->Update(0.125f);
    }
    EXPECT_EQ(manager->GetScrapes().GetItems().size(), 1u);
    manager->Update(0.125f);  // inactive for 0.5 s
    Phy::SetCurrentWorld(nullptr);
    EXPECT_TRUE(manager->GetScrapes().GetItems().empty());
    EXPECT_TRUE(owner.fires.empty());
    // Nothing was fired, so there is no handle to stop.
    EXPECT_TRUE(owner.stops.empty());
}

TEST_F(ContactManagerTest, ReportsOfAnotherPointDoNotKeepAScrapeAlive)
{
    auto world = physicstest::MakeWorld();
    Phy::SetCurrentWorld(world.get());
    manager->OnCollision(Slide(0, 6.0f, 1), nullptr);
    world->Update(0.05f);
    world->Update(0.05f);
    size_t updates = 0;
    // The bound of 10 ends the loop if the scrape is wrongly kept alive; the count after it would
    // then show the failure.
    while (!manager->GetScrapes().GetItems().empty() && updates < 10)
    {
        // Same slot but point 2, while the scrape was made by point 1. If such a report refreshed
        // it, the scrape would start and stay, since 9 is above the needed speed.
        Phy::ContactReport other = Slide(0, 9.0f, 2);
        other.time = world->GetWorldTime();  // fresh, fast, but another point
        manager->OnCollision(other, nullptr);
        manager->Update(0.125f);
        ++updates;
    }
    Phy::SetCurrentWorld(nullptr);
    // 4 updates of 0.125 make the 0.5 s of the inactive timer.
    EXPECT_EQ(updates, 4u);  // 0.5 s without a fresh report of its own point
    EXPECT_TRUE(owner.fires.empty());
}

TEST_F(ContactManagerTest, AStartedScrapeIsStoppedAndReleasedWhenItEnds)
{
    auto world = physicstest::MakeWorld();
    Phy::SetCurrentWorld(world.get());
    manager->OnCollision(Slide(0, 6.0f), nullptr);
    // World time has not moved, so the report is still fresh, and an age of 0.1 is over the
    // starting threshold.
    manager->Update(0.1f);
    ASSERT_EQ(owner.fires.size(), 1u);
    EXPECT_EQ(owner.HeldParams(), 1u);
    world->Update(0.05f);
    world->Update(0.05f);  // the report grows stale
    // At most 0.6 s, a little more than the inactive timer of 0.5, so rounding in the steps of 0.1
    // does not matter.
    for (int i = 0; i < 6 && !manager->GetScrapes().GetItems().empty(); ++i)
    {
        manager->Update(0.1f);
    }
    Phy::SetCurrentWorld(nullptr);
    EXPECT_TRUE(manager->GetScrapes().GetItems().empty());
    EXPECT_EQ(owner.stops, std::vector<int32_t>{1});
    EXPECT_EQ(owner.HeldParams(), 0u);
}

TEST_F(ContactManagerTest, ScrapesAreLimitedAndWaitForAFreeParameterSlot)
{
    for (int32_t slot = 0; slot < 5; ++slot)
    {
        manager->OnCollision(Slide(slot, 6.0f), nullptr);
    }
    // Unlike impacts, scrapes stop exactly at their limit of 4.
    EXPECT_EQ(manager->GetScrapes().GetItems().size(), 4u);  // the fifth refused

    std::vector<int32_t> taken;
    for (int32_t i = 0; i < 16; ++i)
    {
        taken.push_back(owner.AllocateTriggerParams());
    }
    for (int32_t slot = 0; slot < 4; ++slot)
    {
        manager->OnCollision(Slide(slot, 6.0f), nullptr);
    }
    // The scrapes are now old enough but find no parameter slot. They are kept and try again,
    // rather than being dropped.
    manager->Update(0.1f);
    EXPECT_TRUE(owner.fires.empty());
    owner.ReleaseTriggerParams(taken[0]);
    // Reports for the slots that are already held renew the four entries and add no new ones.
    for (int32_t slot = 0; slot < 4; ++slot)
    {
        manager->OnCollision(Slide(slot, 6.0f), nullptr);
    }
    manager->Update(0.1f);
    EXPECT_EQ(owner.fires.size(), 1u);  // one slot free: one scrape starts, the others wait
}

TEST_F(ContactManagerTest, ANewBlueprintEndsEveryEntryAndSetsTheContainersUpAgain)
{
    manager->OnCollision(Hit(0), nullptr);
    manager->OnCollision(Slide(1, 6.0f), nullptr);
    // A new address stands for a new blueprint. The change is noticed in the next update, not when
    // the owner's pointer changes.
    int32_t newCounter = 3;
    owner.bound = &newCounter;
    manager->Update(0.01f);
    EXPECT_TRUE(manager->GetImpacts().GetItems().empty());
    EXPECT_TRUE(manager->GetScrapes().GetItems().empty());
    EXPECT_EQ(manager->GetImpacts().GetCounter(), &newCounter);
    // Only the impact had fired, so there is one stop; the scrape had not started and ends
    // silently.
    EXPECT_EQ(owner.stops, std::vector<int32_t>{1});
    EXPECT_EQ(owner.HeldParams(), 0u);
    owner.bound = nullptr;
    // With no blueprint bound the containers are left invalid rather than tied to the old counter.
    manager->Update(0.01f);
    EXPECT_FALSE(manager->GetImpacts().IsValid());
}

Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

TEST(ContactManagerWorldTest, ADroppedCrateFiresACollisionNamingTheTerrainUnderIt)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string path =
        std::string(source) + "/data/GameAssets/Data/art/props/crate_physics.phyb";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    Inv::Warehouse warehouse;
    auto* blueprint = new Havok::HavokPhyBluePrint();
    blueprint->LoadFromMemory(path.c_str(), bytes.data(), bytes.size());
    const Inv::RefBase crate(
        warehouse.AddResource(blueprint, Havok::HavokPhyBluePrintTypeInfo::Instance()));

    struct Mud final : Havok::HavokTerrainMaterialInterface
    {
        uint32_t GetGridWidth() const override { return 1; }
        uint32_t GetGridHeight() const override { return 1; }
        uint8_t GetMaterialAt(float, float) const override { return 0; }
        const char* GetMaterialName(uint8_t) const override { return "mud"; }
    } mud;
    auto world = physicstest::MakeWorld();
    world->ReplaceTerrainEntity(world->CreateTerrainEntity(Phy::FloorTerrainInitImp(-0.5f)));
    world->GetTerrainEntity()->SetFlags(Phy::kEntityTerrain);
    // Needed for the world's contacts to reach the callback of the instance made below.
    Phy::InstallInstanceCollisionDispatch(*world);
    // ContactCallback tells nobody unless a current world is set.
    Phy::SetCurrentWorld(world.get());
    Phy::SetCurrentTerrainMaterial(&mud);
    {
        FakeOwner owner;
        // The temporary instance serves only to read the address of the counter. That address
        // belongs to the blueprint, so it stays valid when the instance is gone and equals that of
        // the instance below.
        const int32_t* counter = Phy::AnimatorData(crate, 0, nullptr).GetEntities().GetCounter();
        owner.bound = counter;
        auto manager = std::make_unique<Phy::ContactManager>(&owner, counter);
        // The default of 250 is more than this drop is expected to reach, so the threshold is
        // lowered to let it count as an impact.
        manager->minImpactNormImpulse = 1.0f;  // a light crate, a short drop
        // The user value must be the manager's address, since ContactCallback turns it back into a
        // manager pointer.
        Phy::AnimatorData bound(crate, reinterpret_cast<intptr_t>(manager.get()),
                                Phy::ContactManager::ContactCallback);
        world->InstantiateRig(Key("healthy"), crate, physicstest::At({0.0f, 1.0f, 0.0f}), bound);
        for (int i = 0; i < 40; ++i)
        {
            // The world steps first, so its contacts reach the manager before the update that ages
            // and ends entries.
            world->Update(0.05f);
            manager->Update(0.05f);
        }
        // The bodies go while the instance and the manager behind its user value still exist.
        world->RemoveAllInstanceBodies(bound);
        ASSERT_FALSE(owner.fires.empty());
        EXPECT_EQ(owner.fires[0].event, "system\\trigger_havokcollision");
        EXPECT_EQ(owner.fires[0].terrainMaterial, "mud");
        EXPECT_EQ(owner.fires[0].values[Phy::ContactManager::kContactMass], 20.0f);
    }
    Phy::SetCurrentTerrainMaterial(nullptr);
    Phy::SetCurrentWorld(nullptr);
}
}  // namespace
