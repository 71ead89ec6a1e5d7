// The interface's mirror of the simulation: the record replay, the snapshot slots and the
// observers on a small world.

#include "game/gamemodui/uiworld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../gamemod/mod/blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemodui/uianimator.h"
#include "testvisual.h"

namespace
{
// The two players of the small world get the ids kBase and kBase + 1, so kBase + 7 serves as an id
// that no player has.
constexpr uint32_t kBase = Player::Base_PlayerID;

// What the mirror's observers heard, in order: "+id" added (and whether findable), "-id".
struct WorldLog : IUIWorldObserver
{
    // Attaching here and detaching in the destructor ties the registration to the log's scope. The
    // log must therefore be declared after the mirror it watches and end before it.
    explicit WorldLog(UIWorld& world) : mirror(world) { mirror.AttachObserver(this); }
    ~WorldLog() override { mirror.DetachObserver(this); }
    void OnUIEntityAdded(UIEntity* entity) override
    {
        // The lookup runs inside the notice, so the line records whether the entity could be found
        // at that very moment. "+10" means it was announced but not yet findable, and "+10 found"
        // would mean it already was.
        lines.push_back("+" + std::to_string(entity->GetID()) +
                        (mirror.FindUIEntity(entity->GetID()) != nullptr ? " found" : ""));
    }
    void OnUIEntityRemoved(UIEntity* entity) override
    {
        lines.push_back("-" + std::to_string(entity->GetID()));
    }
    UIWorld& mirror;
    std::vector<std::string> lines;
};

// The records written so far to the list the simulation side writes, of type T.
template <class T>
size_t CountWritten(UIWorld& mirror)
{
    size_t count = 0;
    for (const PooledCommandList::Command* record :
         mirror.GetSync().GetList(mirror.GetSync().GetWriteIndex()))
    {
        // dynamic_cast gives null for a record of another type, so records of different types can
        // share the list and those of type T are counted.
        count += dynamic_cast<const T*>(record) != nullptr ? 1 : 0;
    }
    return count;
}

// One step's hand-over and the frame's replay.
void HandOver(UIWorld& mirror)
{
    // The swap has to come first: it turns the list just written into the one to replay. Without
    // it the records of this step would not be applied by the SyncFromSimulation below.
    mirror.SwapSyncBuffers();
    mirror.SyncFromSimulation();
}

Math::Matrix43f At(float x, float z)
{
    Math::Matrix43f transform;
    transform.SetIdentityWithTranslation({x, 0.0f, z});
    return transform;
}
}  // namespace

// Follows the three slot numbers through publishing and acquiring. The rule behind each step is
// that the writer and the reader never hold the same slot, so neither has to wait for the other.
TEST(TripleBufferIndex, SlotsMoveBetweenWriterAndReader)
{
    TripleBufferIndex slots;
    // At the start slot 0 is written, slot 1 is read and slot 2 is free. Nothing is published yet.
    EXPECT_EQ(slots.GetWriteSlot(), 0u);
    EXPECT_EQ(slots.GetReadSlot(), 1u);
    EXPECT_EQ(slots.AcquireRead(), 1u) << "nothing published: the read slot stays";

    // Two publishes without an acquire: the first published slot is free again, the read slot
    // never changes meanwhile.
    EXPECT_EQ(slots.PublishWrite(), 2u);
    // The first publish leaves slot 0 published and moves the writer to the free slot 2. The
    // second publishes slot 2 and hands the overtaken slot 0 back to the writer, so the unread
    // older state is dropped.
    EXPECT_EQ(slots.GetPublishedSlot(), 0u);
    EXPECT_EQ(slots.PublishWrite(), 0u);
    EXPECT_EQ(slots.GetPublishedSlot(), 2u);
    EXPECT_EQ(slots.GetReadSlot(), 1u);

    // The reader takes slot 2 and gives up slot 1. That is why the next publish, which puts out
    // slot 0, moves the writer to slot 1.
    EXPECT_EQ(slots.AcquireRead(), 2u) << "the newest";
    EXPECT_EQ(slots.GetPublishedSlot(), TripleBufferIndex::kNone);
    EXPECT_EQ(slots.PublishWrite(), 1u);
    for (int i = 0; i < 20; ++i)
    {
        const uint32_t read = slots.AcquireRead();
        // Every third round skips the publish, so the acquire of the following round finds nothing
        // new and must keep its slot. The loop thus mixes both outcomes of AcquireRead while
        // checking that the slots stay apart.
        const uint32_t write = i % 3 == 0 ? slots.GetWriteSlot() : slots.PublishWrite();
        EXPECT_NE(read, write);
        EXPECT_NE(slots.GetReadSlot(), slots.GetWriteSlot());
    }
}

// Records applied without a world: what each does to the mirror's tables.
class MirrorRecords : public ::testing::Test
{
protected:
    template <class T, class... Args>
    void Record(Args&&... args)
    {
        // A failed ASSERT leaves this helper and not the test that called it. The arguments are
        // forwarded as given, which is why the callers write ids as unsigned literals such as 10u.
        ASSERT_TRUE(m_mirror.GetSync().Write<T>(std::forward<Args>(args)...));
    }
    // Writes a record and nothing more: the mirror does not change until HandOver replays it.
    // Whether a UIEntity results then depends on a visual having been registered for the id.
    void CreateEntity(uint32_t id, uint32_t flags = 0)
    {
        UIEntityState state;
        state.flags = flags;
        Record<Sync_EntityCreate>(id, 0u, nullptr, false, state, 0u, 0);
    }

    UIWorld m_mirror;
    // Declared after the mirror, so the visuals are destroyed first, while the mirror they may be
    // registered with still exists.
    uitest::TestVisual m_visuals[3] = {uitest::TestVisual(1), uitest::TestVisual(2),
                                       uitest::TestVisual(3)};
};

TEST_F(MirrorRecords, CreatedAndDestroyedInOneStepBothNoticesAndNothingLeft)
{
    WorldLog log(m_mirror);
    // The registration comes before the create record is replayed, because an entity without a
    // visual is not mirrored and would give no notices.
    m_mirror.RegisterEntityVisual(&m_visuals[0], 10);
    CreateEntity(10);
    Record<Sync_EntityRemove>(10u);
    HandOver(m_mirror);
    // Both notices come from a single replay, and neither the add nor the remove is swallowed
    // although the entity never became findable. Observers can rely on each add being matched by
    // its remove here.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"+10", "-10"}));
    EXPECT_EQ(m_mirror.FindUIEntity(10), nullptr);
    ASSERT_NE(UIAnimator::Of(&m_visuals[0]), nullptr);
    EXPECT_EQ(UIAnimator::Of(&m_visuals[0])->GetEntity(), nullptr) << "the link shows nobody";
}

TEST_F(MirrorRecords, ANewEntityIsFindableOnlyAfterTheCommit)
{
    WorldLog log(m_mirror);
    m_mirror.RegisterEntityVisual(&m_visuals[0], 10);
    CreateEntity(10);
    HandOver(m_mirror);
    // The missing " found" is the point: observers get the pointer while the entity is still
    // pending, so they have to use that pointer and not look the id up.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"+10"})) << "not found while added";
    UIEntity* entity = m_mirror.FindUIEntity(10);
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(entity->GetAnimator(), nullptr);
    // The visual, the link and the entity must agree from both ends: the entity reaches the visual
    // through its animator, and the visual's link is that same animator.
    EXPECT_EQ(entity->GetAnimator()->GetVisual(), &m_visuals[0]);
    EXPECT_EQ(UIAnimator::Of(&m_visuals[0]), entity->GetAnimator());
    EXPECT_EQ(m_mirror.GetMirrorCounts().entities, 1u);
}

TEST_F(MirrorRecords, AFlagChangeOfANewEntityReachesAllThreeSlots)
{
    m_mirror.RegisterEntityVisual(&m_visuals[0], 10);
    CreateEntity(10, 0x1);
    // Both records are replayed in one hand-over, so the change meets the entity while it is still
    // pending. The flags it was created with, 0x1, are replaced by 0x9.
    Record<Sync_NewEntityFlagChange>(10u, 0x9u);
    HandOver(m_mirror);
    const UIEntity* entity = m_mirror.FindUIEntity(10);
    ASSERT_NE(entity, nullptr);
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        // No snapshot has been published for this entity, so each slot has to hold the new flags.
        // Otherwise the value read would depend on which slot the reader happens to be on.
        EXPECT_EQ(entity->GetStateAt(slot).flags, 0x9u) << slot;
    }
    // Committed entities take their flags from the next snapshot instead.
    Record<Sync_NewEntityFlagChange>(10u, 0x2u);
    HandOver(m_mirror);
    // The record carrying 0x2 had no effect, because the entity was already committed when it was
    // replayed.
    EXPECT_EQ(entity->GetState().flags, 0x9u);
}

TEST_F(MirrorRecords, RecordsForUnknownIdsDoNothingAndUnseenSquadsAreCounted)
{
    // An entity whose visual never came gets no UIEntity; its other records do nothing.
    CreateEntity(11);
    Record<Sync_EntityRemove>(11u);
    Record<Sync_EntityOwnerChange>(11u, 0u);
    Record<Sync_EntityActorSwap>(11u);
    HandOver(m_mirror);
    EXPECT_EQ(m_mirror.FindUIEntity(11), nullptr);
    // A missing entity is an expected case, as an entity without a visual is never mirrored, so
    // its records are skipped without being counted.
    EXPECT_EQ(m_mirror.GetMirrorCounts().droppedRecords, 0u);

    // Squads are always mirrored: a squad id never seen is dropped and counted.
    struct Case
    {
        const char* what;
        // The lambdas below capture nothing and therefore convert to this plain function pointer.
        void (*write)(UIWorldSync&);
    };
    const Case cases[] = {
        {"remove", [](UIWorldSync& s) { s.Write<Sync_SquadRemove>(99u); }},
        {"owner", [](UIWorldSync& s) { s.Write<Sync_SquadOwnerChange>(99u, 0u); }},
        {"member add", [](UIWorldSync& s) { s.Write<Sync_SquadEntityAdd>(99u, 11u, true); }},
        {"member remove", [](UIWorldSync& s) { s.Write<Sync_SquadEntityRemove>(99u, 11u); }},
        {"spawn", [](UIWorldSync& s) { s.Write<Sync_SquadEntitySpawn>(99u, 11u); }},
        {"despawn", [](UIWorldSync& s) { s.Write<Sync_SquadEntityDespawn>(99u, 11u); }},
    };
    uint64_t dropped = 0;
    for (const Case& c : cases)
    {
        c.write(m_mirror.GetSync());
        HandOver(m_mirror);
        // The mirror is shared by the cases and its counter adds up, so the expected total grows
        // by one each time: 1 after "remove", 2 after "owner", up to 6 after "despawn".
        EXPECT_EQ(m_mirror.GetMirrorCounts().droppedRecords, ++dropped) << c.what;
    }
}

TEST_F(MirrorRecords, ASecondRegistrationReplacesTheFirst)
{
    m_mirror.RegisterEntityVisual(&m_visuals[0], 10);
    m_mirror.RegisterEntityVisual(&m_visuals[1], 10);
    CreateEntity(10);
    HandOver(m_mirror);
    const UIEntity* entity = m_mirror.FindUIEntity(10);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetAnimator()->GetVisual(), &m_visuals[1]);
    // Registering visual 1 under the same id must also end the mirror's observation of visual 0,
    // or the mirror would go on hearing from a visual it no longer shows.
    EXPECT_EQ(m_visuals[0].ObserverCount(), 0u) << "the replaced visual is let go";
}

TEST_F(MirrorRecords, AVisualThatGoesTakesItsLinkAndItsRegistration)
{
    // These two are on the heap so that they can be destroyed in the middle of the test, one
    // already shown by an entity and one still waiting for its entity.
    auto shown = std::make_unique<uitest::TestVisual>(7);
    auto waiting = std::make_unique<uitest::TestVisual>(8);
    m_mirror.RegisterEntityVisual(shown.get(), 10);
    CreateEntity(10);
    HandOver(m_mirror);
    m_mirror.RegisterEntityVisual(waiting.get(), 12);
    shown.reset();
    waiting.reset();
    const UIEntity* entity = m_mirror.FindUIEntity(10);
    ASSERT_NE(entity, nullptr);
    // The entity outlives its visual. It loses the animator, so no pointer to the destroyed visual
    // remains, and its position then reads 0 in x.
    EXPECT_EQ(entity->GetAnimator(), nullptr);
    EXPECT_EQ(entity->GetPosition().x, 0.0f);
    // The waiting visual went away before its entity was created, so its registration must be gone
    // as well. A leftover entry would link this entity to a destroyed visual.
    CreateEntity(12);
    HandOver(m_mirror);
    EXPECT_EQ(m_mirror.FindUIEntity(12), nullptr) << "no visual: not mirrored";
}

TEST_F(MirrorRecords, ADespawnedSquadKeepsTheLastPositionAndMembersLoseTheSquadFirst)
{
    m_visuals[0].SetTransform(At(2.0f, 4.0f));
    m_visuals[1].SetTransform(At(6.0f, 8.0f));
    m_mirror.RegisterEntityVisual(&m_visuals[0], 10);
    m_mirror.RegisterEntityVisual(&m_visuals[1], 11);
    // Records are replayed in the order they were written, so the squad and its entities have to
    // come before the records that join them.
    Record<Sync_SquadAdd>(5u, 0u, nullptr, UISquadState{});
    CreateEntity(10);
    CreateEntity(11);
    Record<Sync_SquadEntityAdd>(5u, 10u, true);
    Record<Sync_SquadEntityAdd>(5u, 11u, true);
    HandOver(m_mirror);
    UISquad* squad = m_mirror.FindUISquad(5);
    ASSERT_NE(squad, nullptr);
    // The squad stands at the mean of its spawned members: (2 + 6) / 2 = 4 in x and (4 + 8) / 2 =
    // 6 in z.
    EXPECT_EQ(squad->GetPosition().x, 4.0f);
    EXPECT_EQ(squad->GetPosition().z, 6.0f);

    Record<Sync_SquadEntityDespawn>(5u, 10u);
    HandOver(m_mirror);
    m_visuals[1].SetTransform(At(20.0f, 30.0f));
    // Entity 10 no longer counts after its despawn, so the squad follows entity 11 alone. If both
    // still counted, x would be (2 + 20) / 2 = 11.
    EXPECT_EQ(squad->GetPosition().x, 20.0f) << "the spawned member's visual";
    Record<Sync_SquadEntityDespawn>(5u, 11u);
    HandOver(m_mirror);
    m_visuals[1].SetTransform(At(50.0f, 50.0f));
    // The visual has moved on to 50, but with no spawned member left the squad no longer follows
    // it. The point kept is where entity 11 stood when its despawn was replayed.
    EXPECT_EQ(squad->GetPosition().x, 20.0f) << "cached when the last member left";
    EXPECT_EQ(squad->GetPosition().z, 30.0f);
    // Despawned entities stay members of the squad; they leave the spawned members only.
    EXPECT_EQ(squad->GetMembers().GetCount(), 2u);

    struct Watch : IUISquadObserver
    {
        // Looks at the member during the notice itself. By the time observers hear that a squad is
        // destroyed, its members must no longer point at it.
        void OnUISquadDestroyed(UISquad*) override { cleared = member->GetSquad() == nullptr; }
        void OnUIEntityLeftSquad(UISquad*, UIEntity*) override {}
        UIEntity* member = nullptr;
        bool cleared = false;
    } watch;
    watch.member = m_mirror.FindUIEntity(10);
    squad->AttachObserver(&watch);
    Record<Sync_SquadRemove>(5u);
    HandOver(m_mirror);
    EXPECT_TRUE(watch.cleared);
    EXPECT_EQ(m_mirror.FindUISquad(5), nullptr);
    EXPECT_EQ(m_mirror.FindUIEntity(11)->GetSquad(), nullptr);
}

// The mirror attached to a small world: two players, a squad of each, a lone structure.
class MirrorWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The blueprint files have to be written before Load reads them. Their names lead to the
        // group names used below, where "SBPs/rifles.attr" is looked up as "sbps\\rifles".
        m_blueprints.Write("SBPs/rifles.attr",
                           "squad_loadout_ext = {}\nsquad_formation_ext = {}\nsquad_ui_ext = {}\n");
        m_blueprints.Write("EBPs/rifleman.attr",
                           "entity_blueprint_ext = { art_name = \"x\" }\n"
                           "moving_ext = { speed_max = 5.0 }\n");
        ASSERT_TRUE(m_blueprints.Load());
        m_setup.Reset();
        m_setup.AddRace(RaceBlueprint{0, "vendrake", "", {}});
        m_setup.SetGameType(4);
        m_setup.SetSlotCount(2);
        m_setup.SetPlayerMap({{0, kBase, 0}, {1, kBase + 1, 1}});
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        for (uint32_t i = 0; i < 2; ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kBase + i));
            static_cast<ModPlayer*>(m_world->GetPlayerAt(i))->SetRace(0, false);
        }
        m_world->GetAlliance().UpdateGameTeams(m_setup, false);
        // These squads are made while no mirror exists. Their visuals wait in m_pending until
        // Attach registers them.
        m_ours = MakeSquad(kBase, 2);
        m_theirs = MakeSquad(kBase + 1, 1);
    }
    void TearDown() override
    {
        // The mirror goes first because it observes objects of the world. The world follows, and
        // the setup instance is cleared once the world is gone.
        m_mirror.reset();
        m_world.reset();
        ModSetup::SetInstance(nullptr);
    }

    const PropertyBagGroup* Rifleman() const
    {
        return PropertyBagGroupManager::Instance()->GetGroup("ebps\\rifleman");
    }
    Entity* MakeEntity(uint32_t owner, bool withVisual = true)
    {
        if (withVisual)
        {
            // The id is read before the entity exists, so that its visual can be registered ahead
            // of the creation. Nothing may create another entity between this line and
            // CreateEntity, or the visual would belong to the wrong id.
            const uint32_t id = m_world->GetNextEntityID();
            m_visuals.push_back(std::make_unique<uitest::TestVisual>(static_cast<int32_t>(id)));
            // With a mirror attached the visual is registered at once. It is also added to
            // m_pending, so that a mirror attached later gets it too.
            if (m_mirror != nullptr)
            {
                m_mirror->RegisterEntityVisual(m_visuals.back().get(), id);
            }
            m_pending.emplace_back(id, m_visuals.back().get());
        }
        Entity* entity = m_world->CreateEntity(Rifleman(), owner, {0.0f, 0.0f, 0.0f});
        entity->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
        return entity;
    }
    Squad* MakeSquad(uint32_t owner, int members)
    {
        Squad* squad = m_world->CreateSquad(
            PropertyBagGroupManager::Instance()->GetGroup("sbps\\rifles"), owner);
        for (int i = 0; i < members; ++i)
        {
            squad->AddEntity(*MakeEntity(owner));
        }
        return squad;
    }
    // Gives a fresh mirror each visual made so far and then attaches it. The registrations must
    // come first, since attaching mirrors the entities that have a visual and passes over the
    // rest. The returned reference is valid until m_mirror is reset or replaced.
    UIWorld& Attach(Player* local)
    {
        m_mirror = std::make_unique<UIWorld>();
        for (const auto& [id, visual] : m_pending)
        {
            m_mirror->RegisterEntityVisual(visual, id);
        }
        m_mirror->SetLocalPlayer(local);
        m_mirror->AttachToWorld(*m_world);
        return *m_mirror;
    }
    ModPlayer* PlayerAt(size_t index) const
    {
        return static_cast<ModPlayer*>(m_world->GetPlayerAt(index));
    }

    testsupport::BlueprintFolder m_blueprints;
    ModSetup m_setup;
    std::vector<std::unique_ptr<uitest::TestVisual>> m_visuals;
    std::vector<std::pair<uint32_t, Visual*>> m_pending;
    std::unique_ptr<ModWorld> m_world;
    std::unique_ptr<UIWorld> m_mirror;
    // Both squads belong to m_world, so these pointers are valid until TearDown resets it.
    Squad* m_ours = nullptr;
    Squad* m_theirs = nullptr;
};

TEST_F(MirrorWorld, AttachingMirrorsPlayersSquadsAndEntitiesWithVisuals)
{
    const Entity* bare = MakeEntity(kBase, false);
    UIWorld& mirror = Attach(PlayerAt(0));
    const UIWorldInterface::MirrorCounts counts = mirror.GetMirrorCounts();
    EXPECT_EQ(counts.players, 2u);
    EXPECT_EQ(counts.squads, 2u);
    // Two members of our squad and one of theirs make three. The bare entity exists in the world
    // but has no visual, so it is neither mirrored nor counted as a dropped record.
    EXPECT_EQ(counts.entities, 3u);
    EXPECT_EQ(counts.droppedRecords, 0u);
    EXPECT_EQ(mirror.FindUIEntity(bare->GetID()), nullptr) << "no visual";
    EXPECT_EQ(mirror.FindUIPlayer(kBase + 7), nullptr);

    const UISquad* ours = mirror.FindUISquad(m_ours->GetID());
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->GetMembers().GetCount(), 2u);
    EXPECT_EQ(ours->GetSpawnedMembers().GetCount(), 2u);
    EXPECT_EQ(ours->GetOwner(), mirror.FindUIPlayer(kBase));
    // Ownership must hold in both directions: the squad names its player, and the player lists the
    // squad.
    EXPECT_TRUE(mirror.FindUIPlayer(kBase)->GetSquads().Contains(ours));
    const UIEntity* member = mirror.FindUIEntity(m_ours->GetMemberIDs()[0]);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->GetSquad(), ours);
    EXPECT_EQ(member->GetOwner(), mirror.FindUIPlayer(kBase));
}

TEST_F(MirrorWorld, ASquadAnnouncedAgainAfterAttachingIsAddedOnce)
{
    UIWorld& mirror = Attach(PlayerAt(0));
    // Attaching fills the mirror directly and leaves no squad records behind, so the count starts
    // at zero.
    EXPECT_EQ(CountWritten<Sync_SquadAdd>(mirror), 0u);
    PlayerAt(0)->NotifySquadAdded(*m_ours);
    // The squad was already taken in by the attach, so announcing it again writes nothing. A
    // second add would mirror it twice.
    EXPECT_EQ(CountWritten<Sync_SquadAdd>(mirror), 0u);
    Squad* fresh = MakeSquad(kBase, 1);
    PlayerAt(0)->NotifySquadAdded(*fresh);
    PlayerAt(0)->NotifySquadAdded(*fresh);
    // Two announcements of the new squad give one add, with one member record for its single
    // member. Repeats are thus caught on the writing side, before any replay has taken place.
    EXPECT_EQ(CountWritten<Sync_SquadAdd>(mirror), 1u);
    EXPECT_EQ(CountWritten<Sync_SquadEntityAdd>(mirror), 1u);
}

TEST_F(MirrorWorld, EntitiesMadeAndDeletedInAStepReachTheMirrorAfterTheHandOver)
{
    UIWorld& mirror = Attach(PlayerAt(0));
    WorldLog log(mirror);
    const Entity* made = MakeEntity(kBase);
    const uint32_t madeID = made->GetID();
    const Entity* gone = MakeEntity(kBase);
    // The id is copied out because the entity is deleted on the next line and must not be read
    // after that.
    const uint32_t goneID = gone->GetID();
    m_world->DeleteEntity(goneID);
    EXPECT_EQ(mirror.FindUIEntity(madeID), nullptr) << "not before the hand-over";
    mirror.PublishSimulationState();
    HandOver(mirror);
    EXPECT_NE(mirror.FindUIEntity(madeID), nullptr);
    EXPECT_EQ(mirror.FindUIEntity(goneID), nullptr);
    // The order of the simulation is kept: both entities are announced, then the deleted one is
    // taken back. Neither line says " found", since both are still pending at the time of the
    // notice.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"+" + std::to_string(madeID), "+" + std::to_string(goneID),
                                        "-" + std::to_string(goneID)}));
}

TEST_F(MirrorWorld, DetachingLeavesNoObserverOnAnySimulationObject)
{
    UIWorld& mirror = Attach(PlayerAt(0));
    // Shows that there is something to let go of, so that the zero after detaching means
    // something.
    EXPECT_GT(mirror.GetSimAccess().GetObservedCount(), 0u);
    EXPECT_EQ(m_world->GetWorldEntityObserverCount(), 1u);
    EXPECT_EQ(m_ours->GetObserverCount(), 1u);
    mirror.DetachFromWorld();
    EXPECT_EQ(mirror.GetSimAccess().GetObservedCount(), 0u);
    EXPECT_EQ(m_world->GetWorldEntityObserverCount(), 0u);
    EXPECT_EQ(m_ours->GetObserverCount(), 0u);
    EXPECT_EQ(m_theirs->GetObserverCount(), 0u);
    for (size_t i = 0; i < m_world->GetPlayerCount(); ++i)
    {
        EXPECT_EQ(PlayerAt(i)->ObserverCount(), 0u);
    }
    EXPECT_EQ(mirror.GetMirrorCounts().entities, 0u);
    for (const auto& visual : m_visuals)
    {
        // After detaching, a visual may have no link at all or may keep one that shows no entity.
        // Both are accepted, while a link that still shows an entity is not.
        EXPECT_EQ(visual->GetUI() == nullptr ||
                      static_cast<UIAnimator*>(visual->GetUI())->GetEntity() == nullptr,
                  true);
    }
}

TEST_F(MirrorWorld, ControllableAndHiddenFollowTheLocalPlayer)
{
    struct Case
    {
        const char* what;
        int local;  // player index, -1 for none
        uint8_t controllable;
    };
    const Case cases[] = {
        {"no local player", -1, 0},
        {"the owner", 0, 1},
        {"another player", 1, 0},
    };
    const Entity& member = *m_world->GetEntityFromID(m_ours->GetMemberIDs()[0]);
    for (const Case& c : cases)
    {
        UIWorld& mirror = Attach(c.local < 0 ? nullptr : PlayerAt(static_cast<size_t>(c.local)));
        UIEntityState state;
        // Captures straight into a local state, so the result does not depend on publishing or on
        // the snapshot slots.
        mirror.GetSimAccess().CaptureEntityState(member, state);
        EXPECT_EQ(state.controllable, c.controllable) << c.what;
        UISquadState squad;
        mirror.GetSimAccess().CaptureSquadState(*m_ours, squad);
        EXPECT_EQ(squad.controllable, c.controllable) << c.what;
        // Hidden is checked just for the case without a local player, where nothing may be hidden.
        // The other cases leave it open.
        if (c.local < 0)
        {
            EXPECT_EQ(state.hidden, 0) << c.what;
            EXPECT_EQ(squad.hidden, 0) << c.what;
        }
        EXPECT_EQ(state.flags, member.GetEntityFlags());
        EXPECT_EQ(state.strategicPointEntity, Entity::InvalidID);
        // Ends this mirror before the next case attaches. Assigning over it in Attach would build
        // the new mirror while the old one was still attached to the world.
        m_mirror.reset();
    }
}

TEST_F(MirrorWorld, PublishingMakesTheStateReadableAfterTheNextPublish)
{
    UIWorld& mirror = Attach(PlayerAt(0));
    Entity* member = m_world->GetEntityFromID(m_ours->GetMemberIDs()[0]);
    const UIEntity* mirrored = mirror.FindUIEntity(member->GetID());
    ASSERT_NE(mirrored, nullptr);
    const uint32_t before = mirrored->GetState().flags;
    member->SetEntityFlag(Entity::EF_Selectable | Entity::EF_Alive | Entity::EF_Spawned);
    mirror.PublishSimulationState();  // the captured state of the attach becomes readable
    HandOver(mirror);
    // The first publish after the change makes the state captured earlier readable and captures
    // the new flags. The reader therefore runs one publish behind and still sees `before`.
    EXPECT_EQ(mirrored->GetState().flags, before);
    mirror.PublishSimulationState();
    HandOver(mirror);
    // The second publish puts out the slot with the new flags, and the hand-over lets the reader
    // take it.
    EXPECT_EQ(mirrored->GetState().flags, member->GetEntityFlags());
}

TEST_F(MirrorWorld, TheSteppingSideCountsTheTimesItWaitedForTheInterface)
{
    UIWorld& mirror = Attach(PlayerAt(0));
    mirror.PublishSimulationState();
    EXPECT_EQ(mirror.GetStepLockWaits(), 0u) << "nobody held a lock";
    // Declared outside the scope that holds the lock, so the thread can be joined after the lock
    // is released.
    std::thread step;
    {
        // While `held` lives, the publish on the other thread cannot get the entity lock. The loop
        // leaves this scope once a wait has been counted, and releasing the lock then lets the
        // step finish.
        const UIWorldLookup::LockedEntities held = mirror.LockUIEntities();
        step = std::thread([&mirror] { mirror.PublishSimulationState(); });
        // The step finds the entity lock taken, counts that and waits for it.
        while (mirror.GetStepLockWaits() == 0)
        {
            std::this_thread::yield();
        }
    }
    // Joining inside the scope above would deadlock: the step would wait for the lock while this
    // thread waited for the step.
    step.join();
    EXPECT_EQ(mirror.GetMirrorCounts().stepLockWaits, 1u);
}
