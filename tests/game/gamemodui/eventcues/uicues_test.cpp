// The event cue classes and their creators: through the manager over a small match (four
// players, the first the local one, the second its ally; strategic points and targets as
// spawned entities) for the creators' filters and the follow-up events a live cue takes; and
// one by one for what each cue does to the HUD (its entry in the cue list, its message, the
// bindings it marks for a rebuild). The cue records are set in code; the HUD hooks record.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../gamemod/mod/blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/debug/tracehandlers.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemodui/eventcues/cueevents.h"
#include "game/gamemodui/eventcues/uicueconstruction.h"
#include "game/gamemodui/eventcues/uicuenotice.h"
#include "game/gamemodui/eventcues/uicueplayer.h"
#include "game/gamemodui/eventcues/uicuestrategicpoint.h"
#include "game/gamemodui/eventcues/uicueupgrade.h"
#include "game/gamemodui/eventcues/uieventcuemanager.h"
#include "game/gamemodui/moduiinterface.h"
#include "support/tempfolder.h"

namespace
{
// SetUp numbers the players kLocal + i, so these ids must stay consecutive and in the order of its
// team and name tables. A fourth player, 1003, exists there too but no test needs a name for it.
constexpr uint32_t kLocal = 1000;
constexpr uint32_t kAlly = 1001;
constexpr uint32_t kEnemy = 1002;

using Record = ModTuning::UIInfo::EventCueInfo;

// Builds a record whose sound and icon come from its id, so id 28 gives "s28" and "i28" and a test
// can tell from either string which record a cue took. The title holds a placeholder as well,
// which shows whether a cue formats the title or just the alert text.
Record MakeRecord(int32_t id, const char16_t* alert, float lifetime = 100.0f)
{
    Record record;
    record.id = id;
    record.lifetime = lifetime;
    record.alertText = LocString(std::u16string_view(alert));
    record.helpTextTitle = LocString(std::u16string_view(u"title %1%"));
    record.helpTextDescription = LocString(std::u16string_view(u"about"));
    record.sound = "s" + std::to_string(id);
    record.icon = "i" + std::to_string(id);
    return record;
}

// Converts to a narrow string so that expectations can compare with plain literals.
std::string Narrow(const LocString& text)
{
    return Localizer::LocString2String(text);
}

// What the cues asked of the HUD.
struct HudLog
{
    // One call of the addPositionalCue hook. The record is reduced to its id, icon and formatted
    // alert text, the parts the tests compare; target is 0 when the cue names no object, and tied
    // is the flag as the cue passed it.
    struct Entry
    {
        int32_t record;
        std::string icon;
        std::string alert;
        Math::Vector3f position;
        uint32_t target;
        bool tied;
    };
    std::vector<Entry> entries;
    // Whole records as the cue handed them over, since the tests check the formatted title as well
    // as the alert text.
    std::vector<Record> messages;
    // These four count the calls of their hooks, so a test can require exactly one request as well
    // as none.
    int buildTech = 0;
    int hqList = 0;
    int wargear = 0;
    int attacked = 0;
    std::vector<Math::Vector3f> camera;
    std::vector<int32_t> blips;

    // The lambdas hold this object's address, so the log has to outlive the hooks and may not
    // move. Tests empty it with "m_hud = HudLog()", which replaces the contents in place and
    // leaves hooks already handed out working.
    CueHooks Hooks()
    {
        CueHooks hooks;
        hooks.moveCamera = [this](const Math::Vector3f& at) { camera.push_back(at); };
        // The blip's position is dropped; no test looks at it.
        hooks.addBlip = [this](int32_t type, const Math::Vector3f&) { blips.push_back(type); };
        hooks.refreshBuildTech = [this] { ++buildTech; };
        hooks.refreshHQList = [this] { ++hqList; };
        hooks.refreshCommanderWargear = [this] { ++wargear; };
        hooks.commanderAttacked = [this] { ++attacked; };
        // The alert text is converted here, at the call, so the entry shows what the cue had put
        // into its copy of the record at that moment.
        hooks.addPositionalCue = [this](const Record& record, const Math::Vector3f& at,
                                        uint32_t target, bool tied) {
            entries.push_back({record.id, record.icon, Narrow(record.alertText), at, target, tied});
        };
        hooks.addCue = [this](const Record& record) { messages.push_back(record); };
        return hooks;
    }
};

// The records the tests use; the others fall back to the default record.
void FillTuning(ModTuning::UIInfo& tuning)
{
    // The fallback is made easy to recognise: id 0, the icon "dflt", a lifetime of 300 where the
    // others have 100, and an alert text without a placeholder, so it reads "default" whatever
    // name a cue formats into it.
    tuning.defaultEventCue = MakeRecord(0, u"default", 300.0f);
    tuning.defaultEventCue.icon = "dflt";
    // Kinds 7, 11, 14 and 16 are left out on purpose for the tests: the killed, donation and
    // vehicle cues rely on the fallback, and adding id 7 here would break the default record test.
    // Kind 17 follows below with its own repeat limits.
    for (int32_t id : {1,  2,  3,  4,  5,  6,  8,  9,  12, 15, 19, 21, 22, 23, 24,
                       25, 26, 27, 28, 29, 31, 32, 33, 34, 38, 39, 41, 44, 45})
    {
        tuning.eventCues.push_back(MakeRecord(id, u"%1% alert"));
    }
    // The structure attack record carries limits of its own: one cue within a radius of 20 and a
    // time of 100. AttacksRepeatByCountAndRadius picks its distances of 10 and 30 around that
    // radius.
    Record attacked = MakeRecord(17, u"attacked");
    attacked.repeatCount = 1;
    attacked.repeatTime = 100.0f;
    attacked.repeatRadius = 20.0f;
    tuning.eventCues.push_back(attacked);
}

// Runs events through a real manager over a real world. A test sets the tick, queues events and
// calls Frame; the cue itself is built while the event is queued, and the frame then makes it
// active and counts it. The HUD log therefore can already hold a cue's entry before Frame runs.
class CueMatch : public ::testing::Test
{
protected:
    // The order matters: blueprints are written before they are loaded, the blueprint access and
    // the setup are installed before the world is made, and the manager comes last because it is
    // given both the world and its local player.
    void SetUp() override
    {
        FillTuning(m_tuning);
        // The ability types list tp_rally second, after an entry no blueprint here uses. Only the
        // barrage ability names tp_rally as its super type, which is what separates it from the
        // plain one in the ability cases.
        m_blueprints.Write("attributes.attr",
                           "type_unit_class = { \"line\" }\n"
                           "type_ability_super = { \"tp_unknown\", \"tp_rally\" }\n");
        // The empty bag shows that an upgrade cues unless told otherwise; the quiet upgrade below
        // turns its cue off with ui_event_cue.
        m_blueprints.Write("Upgrade/plates.attr", "upgrade_bag = {}\n");
        m_blueprints.Write("Upgrade/quiet.attr", "upgrade_bag = { ui_event_cue = false }\n");
        m_blueprints.Write("Ability/barrage.attr",
                           "ability_bag = { ability_type = { super_type = <tp_rally> {} },\n"
                           "  ui = { ui_info = { icon_name = \"barrage\" } } }\n");
        m_blueprints.Write("Ability/plain.attr", "ability_bag = {}\n");
        // The blade has an icon but no name, so its alert text comes out as " alert" with nothing
        // in the placeholder's place. The salve differs in its type: as a consumable it makes no
        // cue.
        m_blueprints.Write("wargear/wargear/blade.attr",
                           "wargear = { type = \"weapon\", ui = { icon_name = \"blade\" } }\n");
        m_blueprints.Write("wargear/wargear/salve.attr", "wargear = { type = \"consumable\" }\n");
        // The unit blueprints differ by the extension that decides their cue. With a squad, the
        // soldier's posture_ext leads to kind 15 while the tank, which lacks it, gets 16; the hq
        // and the fence both have construction_ext, but the fence's placement type keeps its
        // completion silent; mine_ext makes a detected entity a mine.
        m_blueprints.Write("EBPs/point.attr", "entity_blueprint_ext = {}\n");
        m_blueprints.Write("EBPs/soldier.attr", "posture_ext = {}\n");
        m_blueprints.Write("EBPs/tank.attr", "entity_blueprint_ext = {}\n");
        m_blueprints.Write("EBPs/hq.attr", "construction_ext = {}\n");
        m_blueprints.Write("EBPs/fence.attr",
                           "construction_ext = { placement_type = \"tp_fence\" }\n");
        m_blueprints.Write("EBPs/mine.attr", "mine_ext = {}\n");
        m_blueprints.Write("SBPs/line.attr", "squad_loadout_ext = {}\nsquad_formation_ext = {}\n");
        // No cue records are read from this file in the match tests: the services below point the
        // manager at m_tuning, which FillTuning filled.
        m_blueprints.Write("Tuning/tuning.attr", "ui = { event_cues = { } }\n");
        // A fatal assertion, because everything after it, from loading to creating entities, works
        // on the property bags of this family manager.
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        m_blueprints.Load();
        RegisterExtensionCreators();
        BlueprintAccess::SetInstance(&m_access);
        m_setup.Reset();
        // Under game type 4 an ally's strategic point makes no cue. It is the starting value for
        // the tests; the one about allies' points changes it per case.
        m_setup.SetGameType(4);
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        // The world receives the addresses of the two factories, which are fixture members
        // declared before m_world, so they are still there when the world is destroyed.
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
        // The local player and the second share team 0, which makes them allies; the third and
        // fourth stand alone on teams 1 and 2. The index ties both tables to the ids, so 1002 is
        // on team 1 and named Voss.
        const ModAlliance::TeamID teams[] = {0, 0, 1, 2};
        const char16_t* names[] = {u"Ilse", u"Brann", u"Voss", u"Oda"};
        for (uint32_t i = 0; i < std::size(teams); ++i)
        {
            // The player has to be added first: the next two lines find it again by index, which
            // works because the loop adds the players in order to an empty world.
            m_world->AddPlayer(m_world->CreateModPlayer(kLocal + i));
            m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerAt(i), teams[i]);
            m_world->GetPlayerAt(i)->SetName(LocString(std::u16string_view(names[i])));
        }
        // The manager takes the local player as a ModPlayer, while the world's lookup returns the
        // base type. The cast would give null if the world had made another kind of player.
        m_manager = std::make_unique<UIEventCueManager>(
            nullptr, 0, dynamic_cast<const ModPlayer*>(Player(kLocal)), nullptr);
        // World and tuning are passed as plain pointers and the hooks refer to m_hud, so the
        // manager may not outlive any of them.
        UIEventCueServices services;
        services.world = m_world.get();
        services.tuning = &m_tuning;
        services.hooks = m_hud.Hooks();
        m_manager->SetServices(std::move(services));
    }
    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp. The manager goes before the world it
        // points to, and the world before the setup and blueprint instances that were in place
        // when it was made. The instances are set to null because they are global and the next
        // test would otherwise find pointers into a destroyed fixture.
        m_manager.reset();
        m_world.reset();
        ModSetup::SetInstance(nullptr);
        BlueprintAccess::SetInstance(nullptr);
        UnregisterExtensionCreators();
        FamilyManager::Destroy();
    }

    // The type has to be written ::Player from here on, since this method's name hides it inside
    // the class. An id that no player has is not used by the tests.
    const ::Player* Player(uint32_t id) const { return m_world->GetPlayerFromID(id); }
    // Creates an entity from a blueprint, flags it alive and spawns it at the given place. The
    // default blueprint has neither construction nor posture data, so an entity made without
    // naming one stands for a bare object such as a strategic point or dropped wargear.
    Entity* MakeEntity(const Math::Vector3f& at, uint32_t owner = kLocal,
                       const char* blueprint = "ebps\\point")
    {
        Entity* entity = m_world->CreateEntity(
            PropertyBagGroupManager::Instance()->GetGroup(blueprint), owner, at);
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, at);
        return entity;
    }
    // Puts one entity into a new squad of the same owner. Cues about that entity then name the
    // squad's id as their target, as the attack cases check.
    Squad* MakeSquad(Entity& member)
    {
        Squad* squad = m_world->CreateSquad(
            PropertyBagGroupManager::Instance()->GetGroup("sbps\\line"), member.GetOwnerID());
        squad->AddEntity(member);
        return squad;
    }
    // Plays one HUD frame: Update takes in what was queued and UpdateActiveCues ages what is
    // shown. The count is read last, so it leaves out cues that expired in this very frame.
    size_t Frame()
    {
        m_manager->Update();
        m_manager->UpdateActiveCues();
        return m_manager->GetActiveCount();
    }
    // Cues stand in the order they were made, so index 0 is the oldest one still shown. Callers
    // check the count first.
    const UIEventCue* Cue(size_t index) const { return m_manager->GetActiveCue(index); }
    // Sets the simulation tick directly. Nothing else in these tests moves it, so events queued
    // without a call in between share one tick.
    void At(uint32_t tick) { m_world->SetTick(tick); }

    testsupport::BlueprintFolder m_blueprints;
    BlueprintAccessImpl m_access;
    ModSetup m_setup;
    EntityFactoryImp m_entityFactory;
    SquadFactoryImp m_squadFactory;
    std::unique_ptr<ModWorld> m_world;
    ModTuning::UIInfo m_tuning;
    HudLog m_hud;
    std::unique_ptr<UIEventCueManager> m_manager;
};

// The limit is inclusive. A drop at tick 100 absorbs a kill at 130 (30 ticks) but not at 131 (31
// ticks), where the kill gets a cue of its own and a trace line is written. The kill of a
// different player is never absorbed and leaves no trace, even 10 ticks after the drop.
TEST_F(CueMatch, ADropTakesTheKillWithinThirtyTicks)
{
    struct Case
    {
        uint32_t killedAt;
        uint32_t killed;  // whose kill
        size_t cues;
        bool traced;
    };
    const Case cases[] = {
        {100, kEnemy, 1, false},
        {130, kEnemy, 1, false},
        {131, kEnemy, 2, true},
        {110, kAlly, 2, false},  // another player's kill is its own cue
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "killed at " << c.killedAt << " player " << c.killed);
        // Clearing the manager does not empty the HUD log, so the messages are cleared separately;
        // otherwise messages[0] below would be the drop of an earlier case.
        m_manager->Clear();
        m_hud.messages.clear();
        std::vector<std::string> lines;
        // The handler writes into the local vector by reference, so it is removed right after the
        // frame, ahead of the ASSERT that could leave the function early and leave a handler
        // pointing at a dead vector.
        const int handler =
            dbTrace::AddHandler([&lines](const char* line) { lines.emplace_back(line); });
        At(100);
        m_manager->QueueEvent(PlayerDroppedGameEvent(Player(kEnemy), 0));
        Frame();
        At(c.killedAt);
        m_manager->QueueEvent(GameEventSys::Event(GameEventSys::GE_PlayerKilled, Player(c.killed)));
        EXPECT_EQ(Frame(), c.cues);
        dbTrace::RemoveHandler(handler);
        bool traced = false;
        // Several lines may be traced, so the result is gathered over all of them. The text sought
        // ends in 31, the delta of the one case that expects it.
        for (const std::string& line : lines)
        {
            traced |= line.find(
                          "UICuePlayerDropped::OnEvent() didn't reject GE_PlayerKilled "
                          "event because delta gameticks was : 31") != std::string::npos;
        }
        EXPECT_EQ(traced, c.traced);
        ASSERT_FALSE(m_hud.messages.empty());
        // The drop's message stays first whether or not the kill added a second one. Record 4 is
        // the one for a drop that is not a kick, with the name formatted into alert and title.
        EXPECT_EQ(m_hud.messages[0].id, 4);
        EXPECT_EQ(Narrow(m_hud.messages[0].alertText), "Voss alert");
        EXPECT_EQ(Narrow(m_hud.messages[0].helpTextTitle), "title Voss");
    }

    // The kill in the same simulation step as the drop, before a frame showed the drop's cue.
    m_manager->Clear();
    // Both events are queued before any frame, so the kill has to be matched against the waiting
    // cue, not just against the active ones. One cue shows that it was.
    At(200);
    m_manager->QueueEvent(PlayerDroppedGameEvent(Player(kEnemy), 0));
    m_manager->QueueEvent(GameEventSys::Event(GameEventSys::GE_PlayerKilled, Player(kEnemy)));
    EXPECT_EQ(Frame(), 1u);

    // A kick shows the kicked record.
    m_manager->Clear();
    // The reason changes the cue's kind from 4 to 41 as well as its record. The log still holds
    // earlier messages here, hence back() in the check.
    m_manager->QueueEvent(PlayerDroppedGameEvent(Player(kAlly), UICuePlayerDropped::kKickedReason));
    ASSERT_EQ(Frame(), 1u);
    EXPECT_EQ(Cue(0)->GetCueType(), 41);
    EXPECT_EQ(m_hud.messages.back().id, 41);
}

// Three gifts of 10, 5, 0 and 1 arrive at tick 50: two before the first frame and one after it.
// They end in one cue with 30 requisition, 15 power and 3 grakka, so adding up works for a waiting
// cue and for a shown one.
TEST_F(CueMatch, DonationsOfOneTickAreSummedIntoOneCue)
{
    const ResourceAmount gift{10.0f, 5.0f, 0.0f, 1.0f};
    // Both arrive in one simulation step, before the frame shows the first one's cue.
    At(50);
    m_manager->QueueEvent(PlayerDonationEvent(Player(kLocal), Player(kAlly), gift));
    m_manager->QueueEvent(PlayerDonationEvent(Player(kLocal), Player(kAlly), gift));
    ASSERT_EQ(Frame(), 1u);
    m_manager->QueueEvent(PlayerDonationEvent(Player(kLocal), Player(kAlly), gift));
    EXPECT_EQ(Frame(), 1u) << "the shown cue takes one of its tick as well";
    const auto* summed = dynamic_cast<const UICueReceivedDonation*>(Cue(0));
    ASSERT_NE(summed, nullptr);
    EXPECT_EQ(summed->GetAmount().requisition, 30.0f);
    EXPECT_EQ(summed->GetAmount().power, 15.0f);
    EXPECT_EQ(summed->GetAmount().grakka, 3.0f);
    EXPECT_TRUE(summed->IsReceived());
    EXPECT_EQ(summed->GetDonorID(), kAlly);
    // The sound is the cue's own. Kind 14 has no record here and the default record's sound is
    // "s0", so this name cannot come from the tuning.
    EXPECT_EQ(summed->GetSoundName(), "UI\\EventCues\\Donation_received");

    // The cases build on each other without a Clear, so cues is a running total that starts from
    // the summed cue: 2 after the next gift, 3 after the one given, and still 3 when neither the
    // receiver nor the donor is the local player.
    struct Case
    {
        uint32_t tick, receiver, donor;
        size_t cues;
    };
    const Case others[] = {
        {51, kLocal, kAlly, 2},  // a later tick: a new cue
        {51, kAlly, kLocal, 3},  // the other way round: given
        {51, kAlly, kEnemy, 3},  // between others: none
    };
    for (const Case& c : others)
    {
        SCOPED_TRACE(testing::Message() << "tick " << c.tick << " to " << c.receiver);
        At(c.tick);
        m_manager->QueueEvent(PlayerDonationEvent(Player(c.receiver), Player(c.donor), gift));
        EXPECT_EQ(Frame(), c.cues);
    }
    // Index 2 is the cue of the second case, third in order of creation. It shares tick 51 with
    // the gift before it but has receiver and donor swapped, so it was not added to that one.
    const auto* given = dynamic_cast<const UICueReceivedDonation*>(Cue(2));
    ASSERT_NE(given, nullptr);
    EXPECT_FALSE(given->IsReceived());
}

TEST_F(CueMatch, AnAllysPointCuesOnlyInCampaigns)
{
    const Entity* point = MakeEntity({5.0f, 0.0f, 5.0f});
    // Kind 1 leads to cue 26 and needs a squad: the local player's event with squad 7 cues and the
    // same with squad 0 does not. Kind 2 leads to 28 with no squad, and kind 3 makes no cue.
    struct Case
    {
        int32_t gameType;
        uint32_t player;
        int32_t kind;
        uint32_t squad;
        int32_t cueType;  // 0: none
    };
    // The first two cases differ in the game type alone: an ally's point is silent in 4 and cues
    // in 2. Game type 8 lets the ally through too, and under 2 even the enemy's point is
    // announced.
    const Case cases[] = {
        {4, kAlly, 2, 0, 0},   {2, kAlly, 2, 0, 28},  {8, kAlly, 1, 7, 26},
        {4, kAlly, 1, 7, 0},   {4, kLocal, 1, 7, 26}, {4, kLocal, 1, 0, 0},
        {4, kLocal, 2, 0, 28}, {2, kEnemy, 2, 0, 28}, {4, kLocal, 3, 7, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "game type " << c.gameType << " player " << c.player << " kind " << c.kind);
        m_manager->Clear();
        // Changed after the manager was built and still effective, which shows that the game type
        // is read when the event is handled and not kept from construction.
        m_setup.SetGameType(c.gameType);
        m_manager->QueueEvent(StrategicPointGameEvent(GameEventSys::GE_StrategicPointChanged,
                                                      Player(c.player), c.kind, point->GetID(),
                                                      c.squad, 0.5f));
        // Fatal, since the checks below read Cue(0) and need it to exist.
        ASSERT_EQ(Frame(), c.cueType != 0 ? 1u : 0u);
        if (c.cueType != 0)
        {
            EXPECT_EQ(Cue(0)->GetCueType(), c.cueType);
            // The event carries just the point's id, so the 5 is read from the entity in the
            // world.
            EXPECT_EQ(Cue(0)->GetPosition().x, 5.0f);
            EXPECT_EQ(Cue(0)->GetSoundName(), "UI\\EventCues\\s" + std::to_string(c.cueType));
        }
    }
}

TEST_F(CueMatch, AKindWithoutARecordUsesTheDefaultRecord)
{
    // The lifetime of 300 counts in ticks from here. At 310 exactly 300 have passed and the cue is
    // still shown; at 311 it is gone, so a cue expires when its age exceeds its lifetime, not when
    // it reaches it.
    At(10);
    m_manager->QueueEvent(GameEventSys::Event(GameEventSys::GE_PlayerKilled, Player(kEnemy)));
    ASSERT_EQ(Frame(), 1u);
    // The cue keeps its own kind even though the record it fell back to has id 0.
    EXPECT_EQ(Cue(0)->GetCueType(), 7);
    EXPECT_EQ(Cue(0)->GetIcon(), "dflt");
    EXPECT_EQ(Cue(0)->GetLifetime(), 300.0f);
    ASSERT_EQ(m_hud.messages.size(), 1u);
    EXPECT_EQ(Narrow(m_hud.messages[0].alertText), "default");
    At(310);
    EXPECT_EQ(Frame(), 1u);
    At(311);
    EXPECT_EQ(Frame(), 0u) << "the default lifetime has passed";
}

TEST_F(CueMatch, AttacksRepeatByCountAndRadius)
{
    // Squadless entities: the structure kind (17), whose record allows one cue within 20.
    const Entity* first = MakeEntity({0.0f, 0.0f, 0.0f});
    // Distances from the first attack decide: 10 lies inside the record's radius of 20 and the
    // attack is swallowed, 30 lies outside and gets a cue. All three attacks fall in one tick, so
    // the record's time of 100 never runs out here.
    const Entity* near = MakeEntity({10.0f, 0.0f, 0.0f});
    const Entity* far = MakeEntity({30.0f, 0.0f, 0.0f});
    // Queues one attack on the local player's entity and plays a frame, returning how many cues
    // are shown afterwards.
    const auto attack = [this](const Entity& target)
    {
        m_manager->QueueEvent(EntityAttackedGameEvent(GameEventSys::GE_EntityAttacked,
                                                      Player(kLocal), 0, target.GetID(), 5.0f));
        return Frame();
    };
    EXPECT_EQ(attack(*first), 1u);
    EXPECT_EQ(attack(*near), 1u) << "10 away: repeated";
    EXPECT_EQ(attack(*far), 2u) << "30 away: its own cue";
    EXPECT_EQ(Cue(0)->GetCueType(), 17);
    ASSERT_FALSE(m_hud.entries.empty());
    EXPECT_TRUE(m_hud.entries[0].tied);
    // With squad id 0 there is no squad to name, so the entry points to the entity itself.
    EXPECT_EQ(m_hud.entries[0].target, first->GetID());
    // A lower bound: the two cues that appeared each have to report an attack, and the test leaves
    // open whether the swallowed one does.
    EXPECT_GE(m_hud.attacked, 2);
}

TEST_F(CueMatch, SubjectsThatAreGoneMakeNoCue)
{
    const Entity* enemyUnit = MakeEntity({1.0f, 0.0f, 1.0f}, kEnemy);
    Target enemyTarget;
    enemyTarget.SetEntity(*enemyUnit);
    // Holds a place but no entity, so nobody can be found as the owner of what was shot.
    Target gone;
    gone.SetPosition({3.0f, 0.0f, 3.0f});
    // An id that no entity or squad of this small match has; several events below use it for both.
    const uint32_t missing = 4242;
    // Kept as functions so that each event is sent and checked alone, with its index in the
    // failure message. The local player is the subject in most of them, so it is the missing
    // object and not the player filter that has to stop the cue.
    const std::vector<std::function<void()>> events = {
        [&]
        {
            m_manager->QueueEvent(ConstructionGameEvent(GameEventSys::GE_ConstructionComplete,
                                                        Player(kLocal), missing, 0, 1.0f));
        },
        [&]
        {
            m_manager->QueueEvent(EntityAttackedGameEvent(GameEventSys::GE_EntityAttacked,
                                                          Player(kLocal), 0, missing, 1.0f));
        },
        [&] { m_manager->QueueEvent(SquadGameEvent(47, Player(kLocal), missing, 0)); },
        [&] { m_manager->QueueEvent(SquadGameEvent(55, Player(kLocal), missing, 0)); },
        [&] { m_manager->QueueEvent(SquadProductionEvent(Player(kLocal), missing, 0)); },
        [&]
        {
            m_manager->QueueEvent(ObjectsGameEvent(GameEventSys::GE_BuildSquadComplete,
                                                   Player(kLocal), missing, missing));
        },
        [&]
        {
            m_manager->QueueEvent(StrategicPointGameEvent(GameEventSys::GE_StrategicPointChanged,
                                                          Player(kLocal), 2, missing, 0, 1.0f));
        },
        [&]
        {
            m_manager->QueueEvent(EntityGameEvent(GameEventSys::GE_NonGlobalCamoDetected,
                                                  Player(kLocal), missing, 0));
        },
        // A sniper's shot at an enemy's entity, at a place: not the local player's loss.
        [&] {
            m_manager->QueueEvent(
                CustomUIGameEvent(Player(kLocal), 2, 0, Target(), enemyTarget, 0.0f));
        },
        [&]
        { m_manager->QueueEvent(CustomUIGameEvent(Player(kLocal), 2, 0, Target(), gone, 0.0f)); },
        // Events without the data their cues need.
        [&]
        {
            // A plain event with the right type number but without the answer in it. The creator
            // has to turn it down instead of reading data the object does not have.
            m_manager->QueueEvent(
                GameEventSys::Event(GameEventSys::GE_TeammateAnswerToConcede, Player(kAlly)));
        },
        [&] {
            m_manager->QueueEvent(
                GameEventSys::Event(GameEventSys::GE_PlayerSitRep, Player(kLocal)));
        },
        [&]
        {
            m_manager->QueueEvent(SitRepGameEvent(Player(kLocal), 77));  // no such objective
        },
    };
    for (size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "event " << i);
        events[i]();
        // Nothing is cleared between the events, so a cue that wrongly appeared would also fail
        // the later ones; the first failing index is the one to look at.
        EXPECT_EQ(Frame(), 0u);
    }
    EXPECT_TRUE(m_hud.entries.empty());
    EXPECT_EQ(m_hud.buildTech, 0);

    // The same shot at the local player's own entity is a cue that follows it.
    Entity* own = MakeEntity({6.0f, 0.0f, 2.0f});
    Target ownTarget;
    ownTarget.SetEntity(*own);
    // Both events aim at the local player's entity, but just the kind 2 event makes a cue. The
    // event's player is the enemy here, so it is the owner of the target that counts and not the
    // event's player.
    m_manager->QueueEvent(CustomUIGameEvent(Player(kEnemy), 2, 0, Target(), ownTarget, 0.0f));
    m_manager->QueueEvent(CustomUIGameEvent(Player(kEnemy), 1, 0, Target(), ownTarget, 0.0f));
    ASSERT_EQ(Frame(), 1u);
    EXPECT_EQ(Cue(0)->GetCueType(), 32);
    EXPECT_EQ(Cue(0)->GetIcon(), "i32");
}

// The window is two ticks, counted from the cue and not from the latest cheat: 22 is 2 after 20
// and is swallowed, while 23 is 3 after 20 and shows, although it is just 1 after the swallowed
// one.
TEST_F(CueMatch, CheatsOfOnePlayerWithinTwoTicksShowOnce)
{
    At(20);
    m_manager->QueueEvent(GameEventSys::Event(GameEventSys::GE_PlayerCheat, Player(kEnemy)));
    Frame();
    At(22);
    m_manager->QueueEvent(GameEventSys::Event(GameEventSys::GE_PlayerCheat, Player(kEnemy)));
    EXPECT_EQ(Frame(), 1u);
    At(23);
    m_manager->QueueEvent(GameEventSys::Event(GameEventSys::GE_PlayerCheat, Player(kEnemy)));
    EXPECT_EQ(Frame(), 2u);
    EXPECT_EQ(Narrow(Cue(0)->GetAlertText()), "Voss alert");
    EXPECT_TRUE(m_hud.messages.empty()) << "the cheat cue keeps its texts";
}

TEST_F(CueMatch, UnitCuesReadTheSimulation)
{
    // Each entity has its own x, so the single coordinate checked in the table tells which object
    // a cue took its place from.
    Entity* soldier = MakeEntity({3.0f, 0.0f, 4.0f}, kLocal, "ebps\\soldier");
    Entity* tank = MakeEntity({40.0f, 0.0f, 4.0f}, kLocal, "ebps\\tank");
    Entity* hq = MakeEntity({60.0f, 0.0f, 60.0f}, kLocal, "ebps\\hq");
    Entity* fence = MakeEntity({80.0f, 0.0f, 60.0f}, kLocal, "ebps\\fence");
    Entity* mine = MakeEntity({90.0f, 0.0f, 10.0f}, kLocal, "ebps\\mine");
    // Soldier and tank get squads while hq, fence and mine stay without. That decides the target
    // of an attack entry: the squad's id, or the entity's when it has none.
    const Squad* infantry = MakeSquad(*soldier);
    const Squad* armour = MakeSquad(*tank);
    // A real objective, so that the report finds it and gets its full lifetime, unlike the unknown
    // objective 77 that makes no cue.
    const int32_t objective = m_world->GetObjectives().Create(0);
    const ::Player* local = Player(kLocal);
    struct Case
    {
        const char* name;
        std::function<void()> send;
        // For a case with no entry, target and tied are not checked, and for one with no cue
        // neither is x; their zeros are fillers.
        int32_t cueType;  // 0: none
        int entries;
        uint32_t target;
        bool tied;
        float x;  // the cue's place
    };
    const Case cases[] = {
        {"infantry attacked",
         [&]
         {
             m_manager->QueueEvent(EntityAttackedGameEvent(GameEventSys::GE_EntityAttacked, local,
                                                           0, soldier->GetID(), 1.0f));
         },
         15, 1, infantry->GetID(), true, 3.0f},
        {"vehicle attacked",
         [&]
         {
             // Kind 16 has no record in FillTuning, so the entry is made from the default record,
             // while the cue type checked below is still 16.
             m_manager->QueueEvent(EntityAttackedGameEvent(GameEventSys::GE_EntityAttacked, local,
                                                           0, tank->GetID(), 1.0f));
         },
         16, 1, armour->GetID(), true, 40.0f},
        {"structure attacked",
         [&]
         {
             m_manager->QueueEvent(EntityAttackedGameEvent(GameEventSys::GE_EntityAttacked, local,
                                                           0, hq->GetID(), 1.0f));
         },
         17, 1, hq->GetID(), true, 60.0f},
        {"structure completed",
         [&]
         {
             // A completed structure is named as the target but the entry is not tied to it, in
             // contrast to the attack entries.
             m_manager->QueueEvent(ConstructionGameEvent(GameEventSys::GE_ConstructionComplete,
                                                         local, hq->GetID(), 0, 1.0f));
         },
         1, 1, hq->GetID(), false, 60.0f},
        {"fence completed: no cue",
         [&]
         {
             m_manager->QueueEvent(ConstructionGameEvent(GameEventSys::GE_ConstructionComplete,
                                                         local, fence->GetID(), 0, 1.0f));
         },
         0, 0, 0, false, 0.0f},
        {"squad built",
         [&]
         {
             // The event names the building first and the squad second. The cue takes the squad as
             // target and its place, so x is 3 and not the hq's 60.
             m_manager->QueueEvent(ObjectsGameEvent(GameEventSys::GE_BuildSquadComplete, local,
                                                    hq->GetID(), infantry->GetID()));
         },
         3, 1, infantry->GetID(), false, 3.0f},
        {"mine detected",
         [&]
         {
             m_manager->QueueEvent(
                 EntityGameEvent(GameEventSys::GE_NonGlobalCamoDetected, local, mine->GetID(), 0));
         },
         31, 0, 0, false, 90.0f},
        {"a soldier is no mine",
         [&]
         {
             m_manager->QueueEvent(EntityGameEvent(GameEventSys::GE_NonGlobalCamoDetected, local,
                                                   soldier->GetID(), 0));
         },
         0, 0, 0, false, 0.0f},
        {"squad pinned",
         [&] { m_manager->QueueEvent(SquadGameEvent(47, local, infantry->GetID(), 0)); }, 33, 0, 0,
         false, 3.0f},
        {"casualty squad",
         [&] { m_manager->QueueEvent(SquadGameEvent(55, local, armour->GetID(), 0)); }, 34, 0, 0,
         false, 40.0f},
        {"reinforced",
         [&]
         {
             // Of the two production events sent here for the same squad, completion cues and
             // queueing does not.
             m_manager->QueueEvent(SquadProductionEvent(
                 local, infantry->GetID(), SquadProductionEvent::SP_ReinforceCompleted));
         },
         38, 1, infantry->GetID(), false, 3.0f},
        {"reinforcement queued: no cue",
         [&]
         {
             m_manager->QueueEvent(SquadProductionEvent(local, infantry->GetID(),
                                                        SquadProductionEvent::SP_ReinforceQueued));
         },
         0, 0, 0, false, 0.0f},
        {"situation report", [&] { m_manager->QueueEvent(SitRepGameEvent(local, objective)); }, 29,
         0, 0, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_manager->Clear();
        // Replaces the contents in place, so the hooks the manager holds go on writing into this
        // log.
        m_hud = HudLog();
        c.send();
        ASSERT_EQ(Frame(), c.cueType != 0 ? 1u : 0u);
        ASSERT_EQ(static_cast<int>(m_hud.entries.size()), c.entries);
        if (c.entries == 1)
        {
            EXPECT_EQ(m_hud.entries[0].target, c.target);
            EXPECT_EQ(m_hud.entries[0].tied, c.tied);
        }
        if (c.cueType != 0)
        {
            EXPECT_EQ(Cue(0)->GetCueType(), c.cueType);
            EXPECT_EQ(Cue(0)->GetPosition().x, c.x);
        }
    }
    // Reads the cue left by the last case, so the situation report has to stay at the end of the
    // table.
    EXPECT_EQ(Cue(0)->GetLifetime(), UICueSitRep::kLifetime) << "the objective is known";
}

TEST_F(CueMatch, UpgradeAbilityWargearAndNoticeCreators)
{
    const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
    Entity* soldier = MakeEntity({3.0f, 0.0f, 4.0f}, kLocal, "ebps\\soldier");
    const Squad* squad = MakeSquad(*soldier);
    const Entity* drop = MakeEntity({12.0f, 0.0f, 2.0f});
    const ::Player* local = Player(kLocal);
    // A set flag suppresses the cue for an upgrade that cues otherwise, as the flagged case shows
    // with the same owner and blueprint. The owner may be an entity, a squad or a player; a
    // player's upgrade has no object, so its cue has target 0 and the place 0.
    const auto upgrade = [&](const OwnerPointer& owner, const char* name, bool flag)
    {
        m_manager->QueueEvent(UpgradeGameEvent(GameEventSys::GE_UpgradeComplete, local, owner,
                                               groups.GetGroup(name), flag));
    };
    const auto ability = [&](const char* name, int32_t kind, uint32_t target)
    {
        AbilityExecutedEvent event(local, 0, kind);
        event.blueprint = groups.GetGroup(name);
        // Every ability event carries x 7, whatever it aims at. When the target is an entity or
        // squad the cue stands at 3, the soldier's place, so the place was looked up from the
        // target and the event's position left aside.
        event.position[0] = 7.0f;
        event.targetID = target;
        m_manager->QueueEvent(event);
    };
    // The event names the item by the id of its blueprint and the place by the entity that was
    // dropped, hence x 12 in the table and target 0 in the entry.
    const auto wargear = [&](const char* name)
    {
        m_manager->QueueEvent(ObjectsGameEvent(GameEventSys::GE_WargearAcquired, local,
                                               groups.GetGroup(name)->GetID(), drop->GetID()));
    };
    struct Case
    {
        const char* name;
        std::function<void()> send;
        int32_t cueType;  // 0: none
        int entries;
        uint32_t target;
        float x;
        // Where the text is looked for depends on entries: an entry carries the formatted text in
        // its own copy of the record, while a cue without an entry holds it itself.
        const char* alert;  // the entry's, else the cue's ("": not checked)
    };
    const Case cases[] = {
        {"an entity's upgrade", [&] { upgrade(OwnerPointer(soldier), "upgrade\\plates", false); },
         21, 1, soldier->GetID(), 3.0f, ""},
        {"a squad's upgrade", [&] { upgrade(OwnerPointer(squad), "upgrade\\plates", false); }, 21,
         1, squad->GetID(), 3.0f, ""},
        {"a player's upgrade", [&] { upgrade(OwnerPointer(local), "upgrade\\plates", false); }, 21,
         1, 0, 0.0f, ""},
        {"flagged upgrade", [&] { upgrade(OwnerPointer(soldier), "upgrade\\plates", true); }, 0, 0,
         0, 0.0f, ""},
        {"upgrade without a cue", [&] { upgrade(OwnerPointer(soldier), "upgrade\\quiet", false); },
         0, 0, 0, 0.0f, ""},
        {"super ability at a place", [&] { ability("ability\\barrage", Target::TK_Position, 0); },
         25, 0, 0, 7.0f, "barrage alert"},
        {"super ability at an entity",
         [&] { ability("ability\\barrage", Target::TK_Entity, soldier->GetID()); }, 25, 0, 0, 3.0f,
         "barrage alert"},
        {"super ability at a squad",
         [&] { ability("ability\\barrage", Target::TK_Squad, squad->GetID()); }, 25, 0, 0, 3.0f,
         "barrage alert"},
        {"super ability at an entity gone",
         [&] { ability("ability\\barrage", Target::TK_Entity, 4242); }, 0, 0, 0, 0.0f, ""},
        {"ordinary ability", [&] { ability("ability\\plain", Target::TK_Position, 0); }, 0, 0, 0,
         0.0f, ""},
        {"wargear picked up", [&] { wargear("wargear\\wargear\\blade"); }, 39, 1, 0, 12.0f,
         " alert"},  // an item without a name
        {"consumable picked up", [&] { wargear("wargear\\wargear\\salve"); }, 0, 0, 0, 0.0f, ""},
        {"info point",
         [&]
         {
             // The cue formats no name into its text, so the placeholder of the record is expected
             // to stay.
             m_manager->QueueEvent(PositionGameEvent(GameEventSys::GE_InfoPointActivated, local, 0,
                                                     {9.0f, 0.0f, 9.0f}));
         },
         24, 0, 0, 9.0f, "%1% alert"},
        {"host migrated",
         [&]
         {
             // Sent with an enemy as its player and still announced: this creator does not
             // restrict the cue to the local player or allies.
             m_manager->QueueEvent(
                 GameEventSys::Event(GameEventSys::GE_PlayerHostMigrated, Player(kEnemy)));
         },
         19, 0, 0, 0.0f, "Voss alert"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_manager->Clear();
        m_hud = HudLog();
        c.send();
        ASSERT_EQ(Frame(), c.cueType != 0 ? 1u : 0u);
        ASSERT_EQ(static_cast<int>(m_hud.entries.size()), c.entries);
        if (c.cueType == 0)
        {
            // Without a cue there is nothing to read at index 0; the counts above have checked all
            // that such a case promises.
            continue;
        }
        EXPECT_EQ(Cue(0)->GetCueType(), c.cueType);
        EXPECT_EQ(Cue(0)->GetPosition().x, c.x);
        if (c.entries == 1)
        {
            EXPECT_EQ(m_hud.entries[0].target, c.target);
        }
        if (*c.alert != '\0')
        {
            // The alert is compared for the case that has just one entry from the HUD log, and
            // from the active cue for the rest.
            EXPECT_EQ(c.entries == 1 ? m_hud.entries[0].alert : Narrow(Cue(0)->GetAlertText()),
                      c.alert);
        }
    }
    // The wargear entry wears the item's icon.
    m_manager->Clear();
    m_hud = HudLog();
    // No frame is played before the entry is checked, since queueing the event already builds the
    // cue and the cue adds its entry on construction.
    wargear("wargear\\wargear\\blade");
    ASSERT_EQ(m_hud.entries.size(), 1u);
    EXPECT_EQ(m_hud.entries[0].icon, "blade");

    // A teammate's answer to a concede vote shows the answer's record.
    m_manager->Clear();
    // The answer false selects record 45, where true would select 44; the kind of the cue is
    // neither of them but 11, as the table for single cues shows.
    m_manager->QueueEvent(TeammateAnswerGameEvent(Player(kAlly), false));
    ASSERT_EQ(Frame(), 1u);
    ASSERT_EQ(m_hud.messages.size(), 1u);
    EXPECT_EQ(m_hud.messages[0].id, 45);
    EXPECT_EQ(Narrow(m_hud.messages[0].alertText), "Brann alert");
}

// ---- each cue on its own ----

class EachCue : public ::testing::Test
{
protected:
    // Here cues are built directly, with a context of tuning and hooks but no world set. Whatever
    // a cue would look up in the simulation is therefore absent: point cues have no screen name
    // and a situation report finds no objective.
    void SetUp() override
    {
        FillTuning(m_tuning);
        m_context.tuning = &m_tuning;
        m_context.hooks = m_hud.Hooks();
        m_player.SetName(LocString(std::u16string_view(u"Brann")));
    }
    // A player that exists without a world, so cues that need a name can be given one. Its id is
    // set by the constructor because the fixture holds it as a plain member.
    struct NamedPlayer : ::Player
    {
        NamedPlayer() : ::Player(1001) {}
    };

    ModTuning::UIInfo m_tuning;
    CueContext m_context;
    HudLog m_hud;
    NamedPlayer m_player;
};

TEST_F(EachCue, WhatEachCueDoesToTheHud)
{
    const Math::Vector3f at{4.0f, 0.0f, 8.0f};
    struct Case
    {
        const char* name;
        // Building the cue is the whole action: the HUD effects checked below happen in its
        // constructor, with no Activate or frame. The player is passed to each case, and those
        // that do not need it leave it unnamed.
        std::function<std::unique_ptr<UIEventCue>(CueContext&, const ::Player*)> make;
        int32_t cueType;
        int entries;      // in the cue list
        // Several cues are given two ids, 10 for the entity and 5 for the squad. The squad wins
        // where there is one: the infantry attack has target 5, and the same call with squad 0 has
        // target 10.
        uint32_t target;  // of the entry
        bool tied;        // the entry follows its target
        int messages;     // shown through the display
        // Differs from cueType where the record is not the cue's own: the killed cue, kind 7,
        // falls back to record 0, and the concede answer, kind 11, shows record 44 or 45.
        int32_t messageRecord;
        const char* alert;  // the message's, else the cue's own alert text
        // One number for two counters, because a cue that marks build-and-tech marks the
        // commander's wargear as well, once each.
        int dirty;          // build-and-tech and commander-wargear marks
        bool sound;
    };
    using C = CueContext;
    using P = const ::Player*;
    // Most cues use one way of showing: an entry in the list, a message through the display, or a
    // text of their own with a sound. The captured point is an exception with an entry, a rebuild
    // and a sound together.
    const Case cases[] = {
        {"construction completed",
         [&](C& c, P) { return std::make_unique<UICueConstructionCompleted>(10, at, c, nullptr); },
         1, 1, 10, false, 0, 0, "", 1, false},
        {"construction cancelled",
         [&](C& c, P) { return std::make_unique<UICueConstructionCancel>(10, at, c, nullptr); }, 2,
         0, 0, false, 0, 0, "", 1, false},
        {"squad completed",
         [&](C& c, P) { return std::make_unique<UICueSquadCompleted>(5, 10, at, c, nullptr); }, 3,
         1, 5, false, 0, 0, "", 1, false},
        {"squad reinforced",
         [&](C& c, P) { return std::make_unique<UICueSquadReinforced>(5, at, c, nullptr); }, 38, 1,
         5, false, 0, 0, "", 1, false},
        {"infantry attacked",
         [&](C& c, P)
         { return std::make_unique<UICuePlayerAttacked>(15, 10, 5, at, true, c, nullptr); },
         15, 1, 5, true, 0, 0, "", 0, false},
        {"squadless entity attacked",
         [&](C& c, P)
         { return std::make_unique<UICuePlayerAttacked>(17, 10, 0, at, false, c, nullptr); },
         17, 1, 10, true, 0, 0, "", 0, false},
        {"squad pinned",
         [&](C& c, P) { return std::make_unique<UICueSquadPinned>(5, at, c, nullptr); }, 33, 0, 0,
         false, 0, 0, "%1% alert", 0, true},
        {"casualty squad",
         [&](C& c, P)
         {
             // The squad's name comes in as a parameter and fills the placeholder, giving "Wardens
             // alert"; the pinned cue gets no name, and its placeholder stays.
             return std::make_unique<UICueCasualtySquadSpawned>(
                 5, LocString(std::u16string_view(u"Wardens")), at, c, nullptr);
         },
         34, 0, 0, false, 0, 0, "Wardens alert", 0, true},
        {"mine detected",
         [&](C& c, P) { return std::make_unique<UICueMineDetected>(10, at, c, nullptr); }, 31, 0, 0,
         false, 0, 0, "%1% alert", 0, true},
        {"entity's upgrade complete",
         [&](C& c, P) { return std::make_unique<UICueUpgradeComplete>(10, 0, at, c, nullptr); }, 21,
         1, 10, false, 0, 0, "", 1, false},
        {"player's upgrade complete",
         [&](C& c, P)
         { return std::make_unique<UICueUpgradeComplete>(0, 0, Math::Vector3f{}, c, nullptr); },
         21, 1, 0, false, 0, 0, "", 1, false},
        {"upgrade cancelled",
         [&](C& c, P) { return std::make_unique<UICueUpgradeCancel>(c, nullptr); }, 22, 0, 0, false,
         0, 0, "", 1, false},
        {"upgrade started",
         [&](C& c, P) { return std::make_unique<UICueUpgradeStarted>(c, nullptr); }, 23, 0, 0,
         false, 0, 0, "", 1, false},
        {"wargear acquired",
         [&](C& c, P)
         {
             return std::make_unique<UICueWargearAcquired>(
                 LocString(std::u16string_view(u"Ember Blade")), "blade", at, c, nullptr);
         },
         39, 1, 0, false, 0, 0, "", 0, false},
        {"point reverting",
         [&](C& c, P)
         { return std::make_unique<UICueStrategicPointReverting>(10, at, c, nullptr); },
         26, 0, 0, false, 0, 0, " alert", 0, true},  // no world: no screen name
        {"point secured",
         [&](C& c, P) { return std::make_unique<UICueStrategicPointSecured>(10, at, c, nullptr); },
         28, 0, 0, false, 0, 0, " alert", 0, true},
        {"point captured",
         [&](C& c, P)
         { return std::make_unique<UICueStrategicPointCaptured>(10, at, c, nullptr, false); },
         27, 1, 10, false, 0, 0, " alert", 1, true},
        {"info point",
         [&](C& c, P) { return std::make_unique<UICueInfoPointActivated>(at, c, nullptr); }, 24, 0,
         0, false, 0, 0, "%1% alert", 0, true},
        {"ability executed",
         [&](C& c, P)
         {
             // The target id is 0, which stands for an ability used at a place; FocusAndActivation
             // shows what a set id changes.
             return std::make_unique<UICueAbilityExecuted>(
                 LocString(std::u16string_view(u"smoke_veil")), 0, at, c, nullptr);
         },
         25, 0, 0, false, 0, 0, "smoke_veil alert", 0, true},
        {"sit rep", [&](C& c, P) { return std::make_unique<UICueSitRep>(3, c, nullptr); }, 29, 0, 0,
         false, 0, 0, "%1% alert", 0, true},
        {"sniped", [&](C& c, P) { return std::make_unique<UICueCustomEvent>(10, at, c, nullptr); },
         32, 0, 0, false, 0, 0, "%1% alert", 0, true},
        {"player dropped",
         [&](C& c, P p) { return std::make_unique<UICuePlayerDropped>(p, 0, c, nullptr); }, 4, 0, 0,
         false, 1, 4, "Brann alert", 0, false},
        {"player kicked",
         [&](C& c, P p) { return std::make_unique<UICuePlayerDropped>(p, 2, c, nullptr); }, 41, 0,
         0, false, 1, 41, "Brann alert", 0, false},
        {"ping of shame",
         [&](C& c, P p) { return std::make_unique<UICuePlayerPingOfShame>(p, c, nullptr); }, 5, 0,
         0, false, 1, 5, "Brann alert", 0, false},
        {"local ping of shame",
         [&](C& c, P) { return std::make_unique<UICuePlayerPingOfShameLocal>(c, nullptr); }, 6, 0,
         0, false, 1, 6, "%1% alert", 0, false},
        {"player killed",
         [&](C& c, P p) { return std::make_unique<UICuePlayerKilled>(p, c, nullptr); }, 7, 0, 0,
         false, 1, 0, "default", 0, false},
        {"player conceded",
         [&](C& c, P p) { return std::make_unique<UICuePlayerConceded>(p, c, nullptr); }, 8, 0, 0,
         false, 1, 8, "Brann alert", 0, false},
        {"AI take-over",
         [&](C& c, P p) { return std::make_unique<UICueAITakeOver>(p, c, nullptr); }, 12, 0, 0,
         false, 1, 12, "Brann alert", 0, false},
        {"concede answered yes",
         [&](C& c, P p)
         { return std::make_unique<UICueTeammateAnswerToConcede>(p, true, c, nullptr); },
         11, 0, 0, false, 1, 44, "Brann alert", 0, false},
        {"concede answered no",
         [&](C& c, P p)
         { return std::make_unique<UICueTeammateAnswerToConcede>(p, false, c, nullptr); },
         11, 0, 0, false, 1, 45, "Brann alert", 0, false},
        {"player cheated",
         [&](C& c, P p) { return std::make_unique<UICuePlayerCheated>(p, c, nullptr); }, 9, 0, 0,
         false, 0, 0, "Brann alert", 0, true},
        {"host migrated",
         [&](C& c, P p) { return std::make_unique<UICueHostMigrated>(p, c, nullptr); }, 19, 0, 0,
         false, 0, 0, "Brann alert", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Emptied before each cue is built, so the counts below are those of this one cue.
        m_hud = HudLog();
        const std::unique_ptr<UIEventCue> cue = c.make(m_context, &m_player);
        EXPECT_EQ(cue->GetCueType(), c.cueType);
        ASSERT_EQ(static_cast<int>(m_hud.entries.size()), c.entries);
        if (c.entries == 1)
        {
            // The entry's record has to be the one of the cue's kind. No case with an entry in
            // this table uses a kind that falls back to the default record, which would report 0.
            EXPECT_EQ(m_hud.entries[0].record, c.cueType);
            EXPECT_EQ(m_hud.entries[0].target, c.target);
            EXPECT_EQ(m_hud.entries[0].tied, c.tied);
        }
        ASSERT_EQ(static_cast<int>(m_hud.messages.size()), c.messages);
        if (c.messages == 1)
        {
            EXPECT_EQ(m_hud.messages[0].id, c.messageRecord);
            EXPECT_EQ(Narrow(m_hud.messages[0].alertText), c.alert);
        }
        else if (*c.alert != '\0')
        {
            EXPECT_EQ(Narrow(cue->GetAlertText()), c.alert);
        }
        EXPECT_EQ(m_hud.buildTech, c.dirty);
        EXPECT_EQ(m_hud.wargear, c.dirty);
        // Not one of these cues asks for the HQ list to be rebuilt, so a new call would show up
        // here.
        EXPECT_EQ(m_hud.hqList, 0);
        // Cues that go through the display as messages expect an empty name here, as do the
        // entries other than the captured point.
        EXPECT_EQ(cue->GetSoundName().empty(), !c.sound);
    }
}

TEST_F(EachCue, TextsFollowTheirRecordsRules)
{
    // The conceded message formats only its alert text; the others all three.
    const UICuePlayerConceded conceded(&m_player, m_context, nullptr);
    // Message 0 belongs to the conceded cue and message 1 to this one. Kind 7 uses the default
    // record, whose title still has its placeholder, so it can show the formatting even though its
    // alert text cannot.
    const UICuePlayerKilled killed(&m_player, m_context, nullptr);
    ASSERT_EQ(m_hud.messages.size(), 2u);
    EXPECT_EQ(Narrow(m_hud.messages[0].helpTextTitle), "title %1%");
    EXPECT_EQ(Narrow(m_hud.messages[1].helpTextTitle), "title Brann");

    // The wargear entry carries the item's name and icon.
    const UICueWargearAcquired wargear(LocString(std::u16string_view(u"Ember Blade")), "blade",
                                       {1.0f, 0.0f, 2.0f}, m_context, nullptr);
    ASSERT_EQ(m_hud.entries.size(), 1u);
    // The cue formats name and icon into the copy of the record it sends to the list. Its own icon
    // remains the record's "i39", as the last check here shows.
    EXPECT_EQ(m_hud.entries[0].alert, "Ember Blade alert");
    EXPECT_EQ(m_hud.entries[0].icon, "blade");
    EXPECT_EQ(m_hud.entries[0].position.z, 2.0f);
    EXPECT_EQ(wargear.GetIcon(), "i39") << "the cue keeps the record's icon";

    // A player without a name leaves the placeholder's place empty.
    const UICuePlayerKilled nobody(nullptr, m_context, nullptr);
    // A null player is accepted. The record is the default one, so the text has no placeholder and
    // stays as it is.
    EXPECT_EQ(Narrow(m_hud.messages.back().alertText), "default");
}

TEST_F(EachCue, ADisabledKindShowsNothing)
{
    for (Record& record : m_tuning.eventCues)
    {
        // Assigned for each record, so just kinds 1 and 4 are disabled: one that would add a list
        // entry and one that would send a message.
        record.disabled = record.id == 1 || record.id == 4;
    }
    const UICueConstructionCompleted built(10, {}, m_context, nullptr);
    const UICuePlayerDropped dropped(&m_player, 0, m_context, nullptr);
    EXPECT_TRUE(m_hud.entries.empty());
    EXPECT_TRUE(m_hud.messages.empty());
    // The construction cue accounts for the one request; disabling a kind hides what the player
    // would see but not the refresh of the bindings. The dropped cue asks for none.
    EXPECT_EQ(m_hud.buildTech, 1) << "the rebuild is still asked for";
}

TEST_F(EachCue, FocusAndActivation)
{
    const Math::Vector3f at{4.0f, 0.0f, 8.0f};
    UICueInfoPointActivated info(at, m_context, nullptr);
    // The expected two camera moves come from this cue and from the ability with target 0. The
    // third cue has target 10 and adds none, although it is given the same place.
    info.Focus();
    UICueAbilityExecuted atPlace(LocString(), 0, at, m_context, nullptr);
    atPlace.Focus();
    UICueAbilityExecuted atEntity(LocString(), 10, at, m_context, nullptr);
    atEntity.Focus();
    EXPECT_EQ(m_hud.camera.size(), 2u) << "an entity target keeps the camera";

    // The upgrade cue flashes the minimap at its owner and plays nothing.
    for (Record& record : m_tuning.eventCues)
    {
        if (record.id == 21)
        {
            // Set before the upgrade cue is built below, so that the cue gets the changed record
            // through the context's pointer to m_tuning.
            record.pingMinimap = true;
            record.pingType = 5;
        }
    }
    UICueUpgradeComplete upgrade(10, 0, at, m_context, nullptr);
    // Activating and focusing together give a single blip of type 5 and no camera move, so the
    // count of two from above still holds.
    upgrade.Activate();
    upgrade.Focus();
    EXPECT_EQ(m_hud.blips, (std::vector<int32_t>{5}));
    EXPECT_TRUE(upgrade.GetSoundName().empty());
    EXPECT_EQ(m_hud.camera.size(), 2u);

    // Without its objective the report lasts no time.
    const UICueSitRep report(3, m_context, nullptr);
    // The context has no world, so objective 3 cannot be found. In the match the same kind of cue
    // gets kLifetime because its objective exists there.
    EXPECT_EQ(report.GetLifetime(), 0.0f);
}

// The sample tuning's records of the kinds the sample match raises.
TEST(SampleEventCueRecords, KindsOfTheSampleMatch)
{
    // Works on a copy of the sample files in a folder of its own, and takes the records from the
    // loaded tuning instead of from FillTuning.
    testsupport::BlueprintFolder blueprints;
    const std::string sample = std::string(AFL2_SAMPLE_DATA) + "/Simulation/Attrib/";
    for (const char* file : {"attributes.attr", "Tuning/tuning.attr"})
    {
        const std::string text = testsupport::ReadFile(sample + file);
        // Fatal, so that a wrong sample path is reported with the file's name and does not turn up
        // later as missing records.
        ASSERT_FALSE(text.empty()) << file;
        // Copies everything after the first line break and so drops the first line. A file without
        // a line break would be copied whole, because npos + 1 wraps to 0.
        blueprints.Write(file, text.substr(text.find('\n') + 1));
    }
    blueprints.Load();
    const ModTuning::UIInfo* ui = GetUITuningBag();
    ASSERT_NE(ui, nullptr);
    struct Case
    {
        int32_t kind;
        // The number of the localized string, not its text, so the test needs no string table.
        uint32_t alert;
        int32_t repeatCount;
    };
    const Case cases[] = {{15, 4602, 1}, {16, 4603, 1}, {17, 4604, 1}, {21, 4605, 0}, {23, 4606, 0},
                          {26, 4607, 1}, {28, 4608, 0}, {7, 4609, 0},  {4, 4610, 0},  {41, 4611, 0},
                          {38, 4612, 2}, {25, 4613, 0}, {39, 4614, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const Record& record = ui->GetEventCue(c.kind);
        // A kind that had no entry would get the default record, so the matching id shows that the
        // lookup found the kind's own.
        EXPECT_EQ(record.id, c.kind);
        EXPECT_EQ(record.alertText.GetID(), c.alert);
        EXPECT_EQ(record.repeatCount, c.repeatCount);
    }
    EXPECT_EQ(ui->GetEventCue(15).pingType, 1);  // combat_ping
    // Kinds without an entry name of their own (the donation cue's 14) take default_eventcue.
    EXPECT_EQ(ui->GetEventCue(14).lifetime, 100.0f);
}
}  // namespace
