// A weapon mount: its table, switches at once or pending on a busy weapon, what removing
// entries does to cached, current and pending weapons, the change notices, and the saved table
// and current choice with the refusals of the reader.
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/testweapon.h"
#include "support/tracelines.h"

namespace
{
using simtest::CurrentTestWeapon;
using simtest::TestWeapon;
using simtest::TestWeaponBlueprints;

// Counts the hardpoint's notices by kind.
class Listener : public ModEventObserver
{
public:
    void OnModEvent(const ModEvent& event) override { kinds.push_back(event.kind); }
    size_t Count(uint32_t kind) const
    {
        return static_cast<size_t>(std::count(kinds.begin(), kinds.end(), kind));
    }
    std::vector<uint32_t> kinds;
};

class HardpointTest : public ::testing::Test
{
protected:
    HardpointTest()
    {
        rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 30.0f);
        grenade = weapons.Make("weapons\\grenade", 40.0f, 20, 15.0f);
        pistol = weapons.Make("weapons\\pistol", 5.0f, 2, 10.0f);
        entity = sim.Spawn(sim.blueprints.Make("soldier", {}), simtest::kPlayerA, 0.0f, 0.0f);
        // Its blueprint names the pistol (as a grenadier's names his accessory): a save of it
        // is read back on this entity's hardpoints.
        carrier =
            sim.Spawn(simtest::MakeCombatUnit(
                          sim.blueprints, "carrier", 100.0f,
                          {{TestWeaponBlueprints::Entry(rifle)},
                           {TestWeaponBlueprints::Entry(pistol, CombatExtInfo::kTypeAccessory)}}),
                      simtest::kPlayerA, 5.0f, 0.0f);
    }
    // A hardpoint over the entries, listened to, of the entity (the soldier by default).
    std::unique_ptr<WeaponHardPoint> Make(std::vector<CombatExtInfo::WeaponEntry> entries,
                                          Entity* on = nullptr)
    {
        CombatExtInfo::HardpointInfo info;
        info.index = 0;
        info.weapons = std::move(entries);
        auto hardpoint = std::make_unique<WeaponHardPoint>(
            info, *(on != nullptr ? on : entity)->GetController(), active);
        hardpoint->AttachModObserver(&listener, 0xFFFFFFFFu);
        return hardpoint;
    }
    static std::vector<uint8_t> Save(const WeaponHardPoint& hardpoint)
    {
        fs::RamStream stream;
        stream.Open(256);
        fs::Chunky chunky(stream);
        hardpoint.Save(chunky);
        return std::vector<uint8_t>(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    }
    static bool Load(WeaponHardPoint& hardpoint, const std::vector<uint8_t>& bytes)
    {
        fs::RamStream stream;
        stream.Attach(bytes.data(), bytes.size());
        fs::Chunky chunky(stream);
        return hardpoint.Load(chunky);
    }

    simtest::SimWorld sim;
    TestWeaponBlueprints weapons;
    const PropertyBagGroup* rifle = nullptr;
    const PropertyBagGroup* grenade = nullptr;
    const PropertyBagGroup* pistol = nullptr;
    Entity* entity = nullptr;
    Entity* carrier = nullptr;
    std::vector<Weapon*> active;
    Listener listener;
};

TEST_F(HardpointTest, StartsWithItsFirstEntryAndAnEmptyTableHasNoWeapon)
{
    auto empty = Make({});
    EXPECT_EQ(empty->GetCurrentWeapon(), nullptr);
    empty->Update();
    EXPECT_TRUE(empty->GetWeapons().empty());
    EXPECT_FALSE(empty->SetWeapon(rifle, false, false));  // not in the table

    auto hardpoint = Make({TestWeaponBlueprints::Entry(rifle)});
    ASSERT_NE(hardpoint->GetCurrentWeapon(), nullptr);
    EXPECT_EQ(hardpoint->GetCurrentWeapon()->GetWeaponGroup(), rifle);
    EXPECT_TRUE(hardpoint->GetCurrentWeapon()->GetEnabledFlag());
    EXPECT_EQ(active, std::vector<Weapon*>{hardpoint->GetCurrentWeapon()});
    EXPECT_FALSE(hardpoint->AddWeaponEntry(TestWeaponBlueprints::Entry(rifle)));
    EXPECT_TRUE(hardpoint->AddWeaponEntry(TestWeaponBlueprints::Entry(grenade, 1)));
    EXPECT_TRUE(hardpoint->HasEntryOfType(1));
    EXPECT_EQ(hardpoint->FindDefaultEntry()->weapon, rifle);
}

TEST_F(HardpointTest, ASwitchWaitsForABusyWeaponAndTheSameBlueprintIsReselected)
{
    // The probe weapon stays busy for as many ticks as the test holds it; a real one switched
    // off is free at its next update.
    const simtest::TestWeaponFactory probe;
    auto hardpoint = Make({TestWeaponBlueprints::Entry(rifle),
                           TestWeaponBlueprints::Entry(grenade, CombatExtInfo::kTypeSquad)});
    TestWeapon* first = CurrentTestWeapon(*hardpoint);
    listener.kinds.clear();

    // Idle: at once.
    EXPECT_TRUE(hardpoint->SetWeapon(grenade, false, false));
    EXPECT_EQ(hardpoint->GetCurrentWeapon()->GetWeaponGroup(), grenade);
    EXPECT_FALSE(hardpoint->IsSwitchPending());
    EXPECT_EQ(listener.Count(ModEvent_WeaponHardpointChanged), 2u);  // the old one off, the new on

    // Busy: the same blueprint again waits, then the weapon is released and mounted anew.
    auto* grenadeWeapon = CurrentTestWeapon(*hardpoint);
    grenadeWeapon->HoldBusy(2);
    listener.kinds.clear();
    EXPECT_TRUE(hardpoint->SetWeapon(grenade, false, false));
    EXPECT_TRUE(hardpoint->IsSwitchPending());
    EXPECT_EQ(hardpoint->GetPendingWeapon(), grenade);
    EXPECT_FALSE(grenadeWeapon->GetEnabledFlag());
    hardpoint->Update();  // still busy after this tick's cycle
    EXPECT_TRUE(hardpoint->IsSwitchPending());
    hardpoint->Update();
    EXPECT_FALSE(hardpoint->IsSwitchPending());
    EXPECT_EQ(hardpoint->GetCurrentWeapon(), grenadeWeapon);
    EXPECT_TRUE(grenadeWeapon->GetEnabledFlag());
    EXPECT_EQ(listener.Count(ModEvent_WeaponHardpointChanged), 2u);

    // A busy default weapon blocks a direct selection; a busy other one does not.
    hardpoint->SetWeapon(rifle, false, false);
    ASSERT_EQ(hardpoint->GetCurrentWeapon(), first);
    first->HoldBusy(5);
    hardpoint->SelectWeapon(grenade);
    EXPECT_EQ(hardpoint->GetCurrentWeapon(), first);
    first->HoldBusy(0);
    hardpoint->SelectWeapon(grenade);
    CurrentTestWeapon(*hardpoint)->HoldBusy(5);
    hardpoint->SelectWeapon(rifle);
    EXPECT_EQ(hardpoint->GetCurrentWeapon(), first);

    // Cancelling a pending switch reactivates the current weapon.
    first->HoldBusy(5);
    hardpoint->SetWeapon(grenade, false, false);
    EXPECT_TRUE(hardpoint->CancelPendingSwitch());
    EXPECT_TRUE(first->GetEnabledFlag());
    EXPECT_FALSE(hardpoint->CancelPendingSwitch());

    // No weapon: pending on a busy one, at once on an idle one.
    hardpoint->SetWeapon(nullptr, false, false);
    EXPECT_TRUE(hardpoint->IsSwitchPending());
    first->HoldBusy(0);
    hardpoint->Update();
    EXPECT_EQ(hardpoint->GetCurrentWeapon(), nullptr);
    EXPECT_TRUE(active.empty());
}

TEST_F(HardpointTest, RemovingEntriesPurgesCachedWeaponsAndCallsOffAPendingSwitch)
{
    // The probe weapon stays busy for as many ticks as the test holds it; a real one switched
    // off is free at its next update.
    const simtest::TestWeaponFactory probe;
    auto hardpoint = Make({TestWeaponBlueprints::Entry(rifle),
                           TestWeaponBlueprints::Entry(grenade, CombatExtInfo::kTypeSquad),
                           TestWeaponBlueprints::Entry(pistol, CombatExtInfo::kTypeSquad)});
    hardpoint->SetWeapon(grenade, false, false);
    ASSERT_EQ(hardpoint->GetWeapons().size(), 2u);  // the rifle stays cached

    // The cached rifle goes at the next tick; the current grenade stays without its entry.
    EXPECT_TRUE(hardpoint->RemoveWeaponEntry(rifle));
    EXPECT_FALSE(hardpoint->RemoveWeaponEntry(rifle));
    EXPECT_EQ(hardpoint->GetWeapons().size(), 2u);
    hardpoint->Update();
    ASSERT_EQ(hardpoint->GetWeapons().size(), 1u);
    EXPECT_TRUE(hardpoint->RemoveWeaponEntry(grenade));
    hardpoint->Update();
    ASSERT_NE(hardpoint->GetCurrentWeapon(), nullptr);
    EXPECT_EQ(hardpoint->GetCurrentWeapon()->GetWeaponGroup(), grenade);
    EXPECT_EQ(hardpoint->GetWeapons().size(), 1u);

    // A pending switch to an entry that goes is called off: the busy weapon fires again.
    hardpoint->AddWeaponEntry(TestWeaponBlueprints::Entry(grenade, CombatExtInfo::kTypeSquad));
    TestWeapon* current = CurrentTestWeapon(*hardpoint);
    current->HoldBusy(3);
    hardpoint->SetWeapon(pistol, false, false);
    ASSERT_TRUE(hardpoint->IsSwitchPending());
    EXPECT_TRUE(hardpoint->RemoveWeaponEntry(pistol));
    EXPECT_FALSE(hardpoint->IsSwitchPending());
    EXPECT_TRUE(current->GetEnabledFlag());
    for (int i = 0; i < 4; ++i)
    {
        hardpoint->Update();
    }
    EXPECT_EQ(hardpoint->GetCurrentWeapon(), current);
    EXPECT_EQ(hardpoint->GetWeapons().size(), 1u);  // nothing else was made or kept
}

TEST_F(HardpointTest, TheWeaponsNoticesAndTheAttachmentGoOut)
{
    AnimatorDispatch::Instance().Clear();
    const PropertyBagGroup* cannon =
        weapons.Make("weapons\\cannon", 50.0f, 10, 40.0f,
                     [](WeaponBag& bag) { bag.weaponAnimator = dca::GetKey("cannon_mount"); });
    auto hardpoint = Make({TestWeaponBlueprints::Entry(cannon),
                           TestWeaponBlueprints::Entry(rifle, CombatExtInfo::kTypeSquad)});
    hardpoint->SetWeapon(rifle, false, false);
    AnimatorRecordingSink sink;
    AnimatorDispatch::Instance().Flush(sink);
    const std::string id = std::to_string(entity->GetID());
    // Shown on mounting, hidden on the switch to the rifle, which has no attachment.
    const std::vector<std::string> expected = {id + " text enable=true",
                                               id + " text attachment_name=cannon_mount",
                                               id + " event system\\animator_attachment",
                                               id + " text enable=",
                                               id + " text attachment_name=cannon_mount",
                                               id + " event system\\animator_attachment"};
    EXPECT_EQ(sink.Describe(), expected);

    listener.kinds.clear();
    hardpoint->NotifyWeaponEvent(WeaponHardPoint::WE_Fired);
    hardpoint->NotifyWeaponEvent(WeaponHardPoint::WE_ManualFireExited);
    hardpoint->GetCurrentWeapon()->SetEnabled(false);  // tells the hardpoint
    hardpoint->NotifyWeaponEvent(7);                   // no such event
    EXPECT_EQ(listener.kinds,
              (std::vector<uint32_t>{ModEvent_WeaponFired, ModEvent_WeaponManualFireExited,
                                     ModEvent_WeaponSetEnabled}));
    EXPECT_FALSE(hardpoint->IsNotifying());
    AnimatorDispatch::Instance().Clear();
}

TEST_F(HardpointTest, SaveLoadRestoresTheCurrentWeaponAndDropsBlueprintsThatAreGone)
{
    // The probe weapon is free at once, so the switches of this hardpoint, which never ticks,
    // complete when asked; a real one switched off is free at its next update.
    const simtest::TestWeaponFactory probe;
    auto saved = Make({TestWeaponBlueprints::Entry(rifle),
                       TestWeaponBlueprints::Entry(grenade, CombatExtInfo::kTypeSquad)});
    saved->SetWeapon(grenade, false, false);
    saved->SetDisabled(true);
    const std::vector<uint8_t> bytes = Save(*saved);

    // Into a hardpoint that knows only the rifle (the entity's blueprint names no weapons): the
    // grenade, saved as the current and as a listed entry, is dropped with a warning each time.
    {
        testsupport::TraceLines warnings("CONTENT --");
        auto lean = Make({TestWeaponBlueprints::Entry(rifle)});
        ASSERT_TRUE(Load(*lean, bytes));
        EXPECT_EQ(warnings.Count("weapons\\grenade no longer exists"), 2u);  // current and listed
        ASSERT_EQ(lean->GetWeaponTable().size(), 1u);
        EXPECT_EQ(lean->GetCurrentWeapon()->GetWeaponGroup(), rifle);
        EXPECT_TRUE(lean->IsDisabled());
    }

    // Into one that lists all three: the saved squad weapon is current again, not the default.
    auto full = Make({TestWeaponBlueprints::Entry(rifle),
                      TestWeaponBlueprints::Entry(grenade, CombatExtInfo::kTypeSquad)});
    ASSERT_TRUE(Load(*full, bytes));
    EXPECT_EQ(full->GetCurrentWeapon()->GetWeaponGroup(), grenade);
    EXPECT_TRUE(full->GetCurrentWeapon()->IsPaused());
    EXPECT_EQ(Save(*full), bytes);

    // An accessory in hand is saved like any other entry (the action that lent it takes it
    // back), and comes back as the current weapon.
    full->AddWeaponEntry(TestWeaponBlueprints::Entry(pistol, CombatExtInfo::kTypeAccessory));
    full->SetWeapon(pistol, false, false);
    auto fresh = Make({TestWeaponBlueprints::Entry(rifle),
                       TestWeaponBlueprints::Entry(grenade, CombatExtInfo::kTypeSquad)},
                      carrier);
    fresh->SetWeapon(grenade, false, false);
    ASSERT_TRUE(Load(*fresh, Save(*full)));
    EXPECT_EQ(fresh->GetCurrentWeapon()->GetWeaponGroup(), pistol);
    EXPECT_EQ(fresh->GetCurrentEntry().type, CombatExtInfo::kTypeAccessory);
    EXPECT_EQ(Save(*fresh), Save(*full));
}

namespace
{
void WriteTestEntry(fs::ByteStreamAdapter& out, const PropertyBagGroup& weapon)
{
    out.WriteInt32(CombatExtInfo::kTypeDefault);
    for (int i = 0; i < 7; ++i)
    {
        out.WriteFloat(0.0f);
    }
    out.WriteString(std::string_view(weapon.GetFilename()));
}

// A mount as the older folder (2000) saved it: the rifle alone, current, without its state,
// no switch and no other weapons.
std::vector<uint8_t> Folder2000(const PropertyBagGroup& rifle)
{
    fs::RamStream stream;
    stream.Open(256);
    fs::Chunky chunky(stream);
    chunky.WriteFolderChunk("WPHP", 2000);
    chunky.WriteDataChunk("WPHP", 2000);
    chunky.GetAdapter().WriteInt32(1);
    chunky.GetAdapter().WriteBool(false);
    chunky.GetAdapter().WriteBool(true);
    WriteTestEntry(chunky.GetAdapter(), rifle);
    chunky.PopChunk();
    chunky.WriteDataChunk("CWPW", 2000);
    WriteTestEntry(chunky.GetAdapter(), rifle);
    chunky.PopChunk();
    chunky.WriteDataChunk("WPST", WeaponHardPoint::kStateVersion);
    chunky.GetAdapter().WriteBool(false);
    chunky.PopChunk();
    chunky.PopChunk();
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}
}  // namespace

// Saved while a thrown accessory is in hand and busy, with the switch back to the rifle under
// way: the rifle it took over from comes back with its own state (three rounds to fire) and the
// switch goes on, so the loaded mount ends as the saved one does. Damaged state bytes of the
// kept rifle throw and change nothing; the older folder still loads.
TEST_F(HardpointTest, AnAccessoryInHandComesBackWithTheWeaponItTookOverFromAndTheSwitch)
{
    // The probe weapon stays busy for as many ticks as the test holds it; a real one switched
    // off is free at its next update.
    const simtest::TestWeaponFactory probe;
    auto saved = Make({TestWeaponBlueprints::Entry(rifle)});
    Weapon* kept = saved->GetCurrentWeapon();
    kept->FireRounds(3);
    saved->AddWeaponEntry(TestWeaponBlueprints::Entry(pistol, CombatExtInfo::kTypeAccessory));
    saved->SetWeapon(pistol, false, false);
    ASSERT_EQ(saved->GetCurrentWeapon()->GetWeaponGroup(), pistol);
    CurrentTestWeapon(*saved)->HoldBusy(2);
    saved->SetWeapon(rifle, false, false);
    ASSERT_TRUE(saved->IsSwitchPending());
    const std::vector<uint8_t> bytes = Save(*saved);

    auto loaded = Make({TestWeaponBlueprints::Entry(rifle)}, carrier);
    ASSERT_TRUE(Load(*loaded, bytes));
    EXPECT_EQ(loaded->GetCurrentWeapon()->GetWeaponGroup(), pistol);
    EXPECT_TRUE(loaded->IsSwitchPending());
    EXPECT_EQ(loaded->GetPendingWeapon(), rifle);
    EXPECT_EQ(Save(*loaded), bytes);
    // The probe's own cooling is not saved: both end it alike, and the switch completes.
    for (WeaponHardPoint* each : {saved.get(), loaded.get()})
    {
        CurrentTestWeapon(*each)->HoldBusy(0);
        each->Update();
        ASSERT_EQ(each->GetCurrentWeapon()->GetWeaponGroup(), rifle);
        EXPECT_FALSE(each->IsSwitchPending());
        EXPECT_EQ(each->GetCurrentWeapon()->GetRoundsToFire(), 3u);
        EXPECT_TRUE(each->GetCurrentWeapon()->IsManualFire());
    }
    EXPECT_EQ(Save(*loaded), Save(*saved));

    // The kept rifle's weapon state follows its name (the last time the name is written).
    const std::string name = rifle->GetFilename();
    const auto named = std::find_end(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(named, bytes.end());
    std::vector<uint8_t> damaged = bytes;
    const size_t state = static_cast<size_t>(named - bytes.begin()) + name.size() + 4;
    damaged[state] = 0x7F;  // a weapon state out of range
    auto untouched = Make({TestWeaponBlueprints::Entry(rifle)}, carrier);
    EXPECT_THROW(Load(*untouched, damaged), fs::ByteStream::Exception);
    EXPECT_EQ(untouched->GetWeaponTable().size(), 1u);
    EXPECT_EQ(untouched->GetCurrentWeapon()->GetWeaponGroup(), rifle);
    EXPECT_FALSE(untouched->IsSwitchPending());

    // The older folder: its current rifle is current again.
    auto older = Make({TestWeaponBlueprints::Entry(rifle),
                       TestWeaponBlueprints::Entry(grenade, CombatExtInfo::kTypeSquad)});
    older->SetWeapon(grenade, false, false);
    ASSERT_TRUE(Load(*older, Folder2000(*rifle)));
    EXPECT_EQ(older->GetCurrentWeapon()->GetWeaponGroup(), rifle);
    EXPECT_EQ(older->GetWeaponTable().size(), 2u);
    EXPECT_FALSE(older->IsSwitchPending());
}

TEST_F(HardpointTest, TheReaderRefusesOtherVersionsAndDamagedChunks)
{
    auto hardpoint = Make({TestWeaponBlueprints::Entry(rifle)});
    const std::vector<uint8_t> bytes = Save(*hardpoint);
    // A chunk's version follows its id (stored in either byte order); 2000 is D0 07 00 00.
    std::vector<uint8_t> later = bytes;
    size_t patched = 0;
    for (size_t i = 0; i + 8 <= later.size(); ++i)
    {
        const std::string id(later.begin() + static_cast<long>(i),
                             later.begin() + static_cast<long>(i) + 4);
        if ((id == "CWPW" || id == "WPWC") && later[i + 4] == 0xD0 && later[i + 5] == 0x07)
        {
            later[i + 4] = 0xD1;
            ++patched;
        }
    }
    ASSERT_EQ(patched, 1u);
    EXPECT_FALSE(Load(*hardpoint, later));
    for (size_t cut : {bytes.size() / 2, bytes.size() - 3})
    {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        bool refused = false;
        try
        {
            refused = !Load(*hardpoint, truncated);
        }
        catch (const fs::ByteStream::Exception&)
        {
            refused = true;
        }
        EXPECT_TRUE(refused);
    }
    EXPECT_TRUE(Load(*hardpoint, bytes));
}
}  // namespace
