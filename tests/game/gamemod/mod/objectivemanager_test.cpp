// Objectives: the change events and their kinds, targets, the saved folder (round trip, older
// data, refused callback names, damaged data) and the scripts' functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/gamemod/mod/objectivescriptlibrary.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "support/tracelines.h"

namespace
{
using worldchunktest::Bytes;

// The objective events sent while it lives, as "77 <id>" or "79 <kind> <id> <type> <state>
// <flag>".
class EventLog : public GameEventSys::Listener
{
public:
    // Makes this log's own event system the current one. The body runs after the members are
    // built, so m_events is ready when its address is handed out.
    EventLog()
    {
        GameEventSys::SetInstance(&m_events);
        m_events.AddListener(this);
    }
    // Clears the instance before m_events is destroyed, so the global pointer does not outlive the
    // system it names. Anything that still needs GameEventSys::Instance() must therefore be
    // finished before the log goes.
    ~EventLog() override { GameEventSys::SetInstance(nullptr); }

    void OnGameEvent(const GameEventSys::Event& event) override
    {
        // Events of neither type match no cast and leave no line, so a test can compare the whole
        // list.
        if (const auto* created = dynamic_cast<const ObjectiveCreatedEvent*>(&event))
        {
            lines.push_back("77 " + std::to_string(created->id));
        }
        else if (const auto* changed = dynamic_cast<const ObjectiveChangedEvent*>(&event))
        {
            lines.push_back("79 " + std::to_string(changed->kind) + " " +
                            std::to_string(changed->id) + " " + std::to_string(changed->type) +
                            " " + std::to_string(changed->state) + " " +
                            std::to_string(changed->flag ? 1 : 0));
        }
    }

    std::vector<std::string> lines;

private:
    GameEventSys::SimulationScope m_scope;
    GameEventSys m_events;
};

// A target that counts as a place. Direction targets and default ones are made separately, because
// GetTargetPositions leaves both of those out.
Target At(float x, float y, float z)
{
    Target target;
    target.SetPosition(Math::Vector3f{x, y, z});
    return target;
}

Bytes Save(const ObjectiveManager& manager)
{
    return worldchunktest::Write([&](fs::Chunky& c) { manager.Save(c); });
}

// Reads into a manager that may already hold objectives. A refusal leaves here as
// fs::Chunky::Exception, which the damaged data test relies on.
void Load(ObjectiveManager& manager, const Bytes& bytes)
{
    worldchunktest::Read(bytes, [&](fs::Chunky& c) { manager.Load(c); });
}

TEST(ObjectiveManagerTest, ChangesAreAnnouncedWithTheKindTheirDataGives)
{
    struct Case
    {
        const char* what;
        bool visible;
        int32_t from;
        int32_t to;
        const char* event;  // "" for none
    };
    // The fourth number is not a plain copy of the new state: OS_Failed gives 2 while shown but 1
    // while hidden, where the change is sent as kind 3 instead of 2. The last number follows the
    // visibility set before the change.
    const Case cases[] = {
        {"completed while shown", true, ObjectiveData::OS_Incomplete, ObjectiveData::OS_Complete,
         "79 1 1 1 1 1"},
        {"failed while shown", true, ObjectiveData::OS_Complete, ObjectiveData::OS_Failed,
         "79 2 1 1 2 1"},
        {"switched off while shown", true, ObjectiveData::OS_Incomplete, ObjectiveData::OS_Off,
         "79 3 1 1 1 1"},
        {"no change", true, ObjectiveData::OS_Complete, ObjectiveData::OS_Complete, ""},
        {"failed while hidden", false, ObjectiveData::OS_Incomplete, ObjectiveData::OS_Failed,
         "79 3 1 1 1 0"},
    };
    for (const Case& c : cases)
    {
        // Log and manager are made afresh for each row, so the objective has id 1 every time, as
        // the expected lines assume. The manager is declared second and so is destroyed while the
        // event system still exists.
        EventLog log;
        ObjectiveManager manager;
        const int32_t id = manager.Create(ObjectiveData::OT_Secondary);
        // The starting state and visibility are set through the same calls that send events, so
        // the log is emptied afterwards and holds just what the tested change sends.
        manager.SetState(id, c.from);
        manager.SetVisible(id, c.visible);
        log.lines.clear();
        // The result tells whether the id is known, not whether anything changed: the "no change"
        // row also returns true.
        EXPECT_TRUE(manager.SetState(id, c.to)) << c.what;
        // An empty text has to become an empty list. A list holding one empty string would not
        // match a log without lines.
        const std::vector<std::string> expected =
            *c.event != '\0' ? std::vector<std::string>{c.event} : std::vector<std::string>{};
        EXPECT_EQ(log.lines, expected) << c.what;
        // The new state is stored in every row, including the one that sends nothing and the
        // hidden one whose event does not carry it. Starting from -1 keeps a value that was never
        // written from passing.
        int32_t state = -1;
        EXPECT_TRUE(manager.GetState(id, state));
        EXPECT_EQ(state, c.to) << c.what;
    }
}

TEST(ObjectiveManagerTest, CreationShowingAndHidingAreAnnounced)
{
    EventLog log;
    ObjectiveManager manager;
    // Ids start at 1 and count up, whatever the type of the objective.
    EXPECT_EQ(manager.Create(ObjectiveData::OT_Primary), 1);
    EXPECT_EQ(manager.Create(ObjectiveData::OT_Secondary), 2);
    EXPECT_TRUE(manager.SetVisible(2, true));
    EXPECT_TRUE(manager.SetVisible(2, true));  // no change, no event
    EXPECT_TRUE(manager.SetVisible(2, false));
    // Two creations, then one line for showing (kind 0) and one for hiding (kind 3). The flag is
    // the visibility before the change: 0 when the hidden objective is shown, 1 when the shown one
    // is hidden.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"77 1", "77 2", "79 0 2 1 1 0", "79 3 2 1 1 1"}));

    // An unknown id changes nothing and sends nothing.
    log.lines.clear();
    EXPECT_FALSE(manager.SetState(9, ObjectiveData::OS_Complete));
    EXPECT_FALSE(manager.SetVisible(9, true));
    EXPECT_FALSE(manager.SetIcon(9, "x"));
    EXPECT_TRUE(log.lines.empty());

    // Only shown objectives that are incomplete or complete are collected.
    const int32_t failed = manager.Create(ObjectiveData::OT_Primary);
    // Three objectives cover the filter: this one is shown but failed, 2 was hidden again above,
    // and 1 is shown and not failed. Only id 1 may be left.
    manager.SetVisible(failed, true);
    manager.SetState(failed, ObjectiveData::OS_Failed);
    manager.SetVisible(1, true);
    std::vector<ObjectiveData> shown;
    manager.CollectVisible(shown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id, 1);
}

// The events go out once the change is made and the manager is free again: a listener sees
// the new state, and the HUD's thread can read the objectives while the listener runs (a
// manager still locked would stall that thread here for ever).
TEST(ObjectiveManagerTest, ListenersSeeTheChangeAndDoNotHoldTheManager)
{
    // Reads the objective back from inside the event. The read runs on a second thread because a
    // lock that its own thread may take again would let a read on the calling thread through even
    // while held.
    class Reader : public GameEventSys::Listener
    {
    public:
        explicit Reader(ObjectiveManager& manager) : m_manager(manager) {}
        void OnGameEvent(const GameEventSys::Event& event) override
        {
            const auto* changed = dynamic_cast<const ObjectiveChangedEvent*>(&event);
            // Creating the objective reaches this listener too, with an event of another type that
            // has nothing to read back.
            if (changed == nullptr)
            {
                return;
            }
            // Joining before the handler returns makes the read part of the event call, and makes
            // the write to seen visible to the test's thread without further locking.
            std::thread hud([&] { m_manager.GetState(changed->id, seen); });
            hud.join();
        }
        int32_t seen = -1;

    private:
        ObjectiveManager& m_manager;
    };
    EventLog log;
    ObjectiveManager manager;
    Reader reader(manager);
    // Instance() is the system owned by log, so the log must exist before this call.
    GameEventSys::Instance()->AddListener(&reader);
    const int32_t id = manager.Create(ObjectiveData::OT_Primary);
    manager.SetState(id, ObjectiveData::OS_Complete);
    EXPECT_EQ(reader.seen, ObjectiveData::OS_Complete);
    // The reader is destroyed before the log and its event system, so it is taken off the list
    // while it is still alive.
    GameEventSys::Instance()->RemoveListener(&reader);
}

TEST(ObjectiveManagerTest, TargetsAreKeptOnceAndOnlyPlacesHavePositions)
{
    ObjectiveManager manager;
    const int32_t id = manager.Create(ObjectiveData::OT_Primary);
    Target direction;
    direction.SetDirection(Math::Vector3f{0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(manager.AddTarget(id, At(1, 2, 3)));
    EXPECT_TRUE(manager.AddTarget(id, At(1, 2, 3)));
    EXPECT_TRUE(manager.AddTarget(id, direction));
    EXPECT_TRUE(manager.AddTarget(id, Target()));
    EXPECT_TRUE(manager.AddTarget(id, At(4, 5, 6)));
    // Starts with a stray entry to show that the call replaces the list's contents and does not
    // append to them.
    std::vector<Math::Vector3f> positions{Math::Vector3f{9, 9, 9}};
    ASSERT_TRUE(manager.GetTargetPositions(id, positions));
    // Five adds all return true, yet two positions come back: the repeated (1, 2, 3) is kept once,
    // and the direction and the default target have no position. The order of adding is kept.
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0].x, 1.0f);
    EXPECT_EQ(positions[1].z, 6.0f);

    EXPECT_TRUE(manager.RemoveTarget(id, At(1, 2, 3)));
    manager.GetTargetPositions(id, positions);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].x, 4.0f);
    EXPECT_FALSE(manager.GetTargetPositions(id + 1, positions));
}

TEST(ObjectiveManagerTest, TheIconKeepsAtMost79CharactersAndANullNameKeepsIt)
{
    ObjectiveManager manager;
    const int32_t id = manager.Create(ObjectiveData::OT_Primary);
    // Of 100 characters 79 stay, and the stored icon still ends in a null, since it is read back
    // below as a C string. The null name after it returns true and leaves the icon alone.
    EXPECT_TRUE(manager.SetIcon(id, std::string(100, 'i').c_str()));
    EXPECT_TRUE(manager.SetIcon(id, nullptr));
    ObjectiveData data;
    ASSERT_TRUE(manager.GetData(id, data));
    EXPECT_EQ(std::string(data.icon.data()), std::string(79, 'i'));
}

TEST(ObjectiveManagerTest, ASavedSetComesBackAndTheCounterContinues)
{
    ObjectiveManager manager;
    const int32_t first = manager.Create(ObjectiveData::OT_Primary);
    const int32_t second = manager.Create(ObjectiveData::OT_Secondary);
    manager.SetTitle(first, LocString(u"Hold the ridge"));
    manager.SetDescription(first, LocString(u"Keep it until dawn"));
    manager.SetCompletionText(first, LocString(u"Held"));
    manager.SetIcon(first, "icons/ridge");
    manager.SetVisible(first, true);
    manager.SetState(second, ObjectiveData::OS_Failed);
    // Set to false on purpose: the loaded objective reports true, which shows that this setting
    // does not travel with the save.
    manager.SetShowCompletedAnim(first, false);
    Target direction;
    direction.SetDirection(Math::Vector3f{1.0f, 0.0f, 0.0f});
    manager.AddTarget(first, At(10, 0, 20));
    manager.AddTarget(first, direction);
    const Bytes saved = Save(manager);

    ObjectiveManager loaded;
    Load(loaded, saved);
    ASSERT_EQ(loaded.GetCount(), 2u);
    ObjectiveData data;
    ASSERT_TRUE(loaded.GetData(first, data));
    EXPECT_EQ(data.title.GetText(), u"Hold the ridge");
    EXPECT_EQ(data.description.GetText(), u"Keep it until dawn");
    EXPECT_EQ(data.completionText.GetText(), u"Held");
    EXPECT_EQ(std::string(data.icon.data()), "icons/ridge");
    EXPECT_TRUE(data.visible);
    EXPECT_TRUE(data.showCompletedAnim);  // not saved
    int32_t state = 0;
    ASSERT_TRUE(loaded.GetState(second, state));
    EXPECT_EQ(state, ObjectiveData::OS_Failed);
    // The direction target does not come back.
    std::vector<Math::Vector3f> positions;
    loaded.GetTargetPositions(first, positions);
    EXPECT_EQ(positions.size(), 1u);
    // Ids 1 and 2 were handed out before the save, so the loaded counter goes on with 3 and does
    // not reuse an id.
    EXPECT_EQ(loaded.Create(ObjectiveData::OT_Primary), 3);

    // What was loaded saves as it was read, less the direction target.
    ObjectiveManager again;
    // The Create above moved the counter to 4, and the second save carries that on. PeekNextID
    // reads it without handing out an id.
    Load(again, Save(loaded));
    EXPECT_EQ(again.PeekNextID(), 4);
}

// An objective "data" chunk of the older version: no completion text.
Bytes OlderSave()
{
    // Written by hand, since Save writes the current layout. The pops at the end close the chunks
    // from the inside out: the objective's data, its OBJE folder, then OMAN.
    return worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("OMAN", 2000);
            c.WriteDataChunk("data", 2001);
            // The next id to hand out, 6, followed by the number of objectives, 1. The next id
            // must be above the objective's own id, 5, or the load would refuse it.
            c.GetAdapter().WriteUInt32(6);
            c.GetAdapter().WriteUInt32(1);
            c.PopChunk();
            c.WriteFolderChunk("OBJE", 2000);
            c.WriteDataChunk("data", 2001);
            fs::ByteStreamAdapter& out = c.GetAdapter();
            // The icon is a narrow string and the texts are UTF-16. There are two texts here where
            // version 2002 has three.
            out.WriteString(std::string_view("icon"));
            out.WriteString(std::u16string_view(u"title"));
            out.WriteString(std::u16string_view(u"description"));
            out.WriteBool(true);  // sit-rep flag
            out.WriteBool(false);
            out.WriteInt32(5);
            out.WriteUInt32(1);
            out.WriteUInt32(2);
            // Five callback names are written in a fixed order, and an empty string fills each
            // slot without a name, so that the fields after them stay in place.
            for (int i = 0; i < 5; ++i)
            {
                out.WriteString(std::string_view(i == 3 ? "Counter" : ""));
            }
            out.WriteUInt32(0);
            c.PopChunk();
            c.PopChunk();
            c.PopChunk();
        });
}

TEST(ObjectiveManagerTest, AnOlderObjectiveLoadsWithoutCompletionText)
{
    ObjectiveManager manager;
    Load(manager, OlderSave());
    ObjectiveData data;
    ASSERT_TRUE(manager.GetData(5, data));
    EXPECT_TRUE(data.completionText.IsEmpty());
    EXPECT_EQ(data.description.GetText(), u"description");
    EXPECT_EQ(data.state, ObjectiveData::OS_Complete);
    bool sitRep = false;
    EXPECT_TRUE(manager.GetSitRepFlag(5, sitRep));
    EXPECT_TRUE(sitRep);
    // The counter comes from the saved 6, not from the number of objectives loaded.
    EXPECT_EQ(manager.Create(ObjectiveData::OT_Primary), 6);
}

TEST(ObjectiveManagerTest, DamagedDataIsRefusedAndChangesNothing)
{
    ObjectiveManager manager;
    manager.Create(ObjectiveData::OT_Primary);
    const int32_t id = manager.Create(ObjectiveData::OT_Primary);
    manager.SetTitle(id, LocString(u"kept"));
    manager.AddTarget(id, At(1, 1, 1));
    const Bytes saved = Save(manager);

    ObjectiveManager target;
    target.Create(ObjectiveData::OT_Secondary);
    // Each shortened copy of the save is loaded into the same target, so the two checks below also
    // show that no failed load left part of its objectives or its counter behind.
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(saved, [&](fs::Chunky& c) { target.Load(c); }));
    EXPECT_EQ(target.GetCount(), 1u);
    EXPECT_EQ(target.PeekNextID(), 2);

    // A count the folder does not hold, and an id the saved counter never handed out.
    const auto ManagerFolder = [](uint32_t nextId, uint32_t count, int32_t objectiveId)
    {
        // Builds a save in the current layout with one objective, where just the counter, the
        // count and the id vary. The lambda copies its values.
        return worldchunktest::Write(
            [=](fs::Chunky& c)
            {
                c.WriteFolderChunk("OMAN", 2000);
                c.WriteDataChunk("data", 2001);
                c.GetAdapter().WriteUInt32(nextId);
                c.GetAdapter().WriteUInt32(count);
                c.PopChunk();
                c.WriteFolderChunk("OBJE", 2000);
                c.WriteDataChunk("data", 2002);
                fs::ByteStreamAdapter& out = c.GetAdapter();
                out.WriteString(std::string_view(""));
                for (int i = 0; i < 3; ++i)
                {
                    out.WriteString(std::u16string_view(u""));
                }
                out.WriteBool(false);
                out.WriteBool(false);
                out.WriteInt32(objectiveId);
                out.WriteUInt32(0);
                out.WriteUInt32(1);
                for (int i = 0; i < 5; ++i)
                {
                    out.WriteString(std::string_view(""));
                }
                out.WriteUInt32(0);
                c.PopChunk();
                c.PopChunk();
                c.PopChunk();
            });
    };
    EXPECT_THROW(Load(target, ManagerFolder(9, 0x40000000u, 1)), fs::Chunky::Exception);
    // A next id of 2 means that only id 1 was ever handed out, so an objective with id 2 is
    // refused. The next line refuses id 0, which lies below the first id.
    EXPECT_THROW(Load(target, ManagerFolder(2, 1, 2)), fs::Chunky::Exception);
    EXPECT_THROW(Load(target, ManagerFolder(2, 1, 0)), fs::Chunky::Exception);
    EXPECT_EQ(target.GetCount(), 1u);
    // The same builder with fitting numbers loads, so the refusals above came from the numbers and
    // not from the layout.
    Load(target, ManagerFolder(2, 1, 1));
    EXPECT_TRUE(target.Exists(1));
}

class ObjectiveScriptTest : public ::testing::Test
{
protected:
    void SetUp() override { m_objectives.SetScriptState(&m_vesk.GetState()); }
    // Detaches the manager from the script state while both still exist, before the fixture's
    // members are destroyed.
    void TearDown() override { m_objectives.SetScriptState(nullptr); }

    bool Run(const char* text) { return m_vesk.GetState().RunString(text, false); }

    // The order of these members matters: Vesk is built on the world, and the library on the
    // script state and the manager. Destruction runs the other way, so the library goes before
    // what it was given.
    World m_world;
    Vesk m_vesk{m_world};
    ObjectiveManager m_objectives;
    ObjectiveScriptLibrary m_library{m_vesk.GetState(), m_objectives};
};

TEST_F(ObjectiveScriptTest, ScriptsMakeAndChangeObjectivesAndBadValuesAreErrors)
{
    EventLog log;
    // A failed assert in the script makes the run return false, so the checks written in the
    // script count as checks of the test. An unknown id answers state 0 and false there and raises
    // no error.
    ASSERT_TRUE(
        Run("id = Obj_Create(OT_Secondary, 'Take the bridge', 'Cross it', 'Taken', "
            "'icons/bridge')\n"
            "Obj_SetVisible(id, true)\n"
            "assert(Obj_SetState(id, OS_Complete))\n"
            "assert(Obj_GetState(id) == OS_Complete and Obj_GetVisible(id))\n"
            "assert(Obj_GetState(99) == 0 and not Obj_SetTitle(99, 'x'))\n"));
    LocString title;
    ASSERT_TRUE(m_objectives.GetTitle(1, title));
    EXPECT_EQ(title.GetText(), u"Take the bridge");
    // The calls after Obj_SetState in the script only read or name an unknown id, so the
    // completion is still the last event.
    EXPECT_EQ(log.lines.back(), "79 1 1 1 1 1");

    struct Case
    {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"Obj_Create(2, '', '', '', '')", "invalid type parameter for Obj_Create"},
        {"Obj_SetState(1, 4)", "invalid state parameter for Obj_SetState"},
        {"Obj_SetObjectiveFunction(1, 5, print)", "Illegal objective state passed"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Run(c.script)) << c.script;
        EXPECT_NE(m_vesk.GetState().GetLastError().find(c.error), std::string::npos)
            << m_vesk.GetState().GetLastError();
    }
    // The refused Obj_Create left nothing behind: the bridge objective is still the only one.
    EXPECT_EQ(m_objectives.GetCount(), 1u);
}

TEST_F(ObjectiveScriptTest, ALoadKeepsOnlyRegisteredCallbacks)
{
    ASSERT_TRUE(
        Run("function OnCounter() return 3 end\n"
            "function OnShow() end\n"
            "id = Obj_Create(OT_Primary, '', '', '', '')\n"
            "Obj_SetObjectiveFunction(id, FN_OnCounterDisplay, OnCounter)\n"
            "Obj_SetObjectiveFunction(id, FN_OnShow, OnShow)\n"));
    // The save refers to callbacks by name, which is why overwriting the bytes of a name is enough
    // to point an objective at another function.
    Bytes saved = Save(m_objectives);
    // A forged save names a function the scripts never gave an objective.
    const std::string genuine = "OnShow";
    const std::string forged = "assert";  // as long as the genuine name: the sizes hold
    const auto at = std::search(saved.begin(), saved.end(), genuine.begin(), genuine.end());
    // Has to stop the test when the name is not found, because the copy below would otherwise
    // write past the end of the buffer.
    ASSERT_NE(at, saved.end());
    std::copy(forged.begin(), forged.end(), at);

    // Must be in place before the load for the trace line to be counted. One refusal is expected:
    // "assert" is a real function but was never given to an objective, while OnCounter was and
    // stays.
    testsupport::TraceLines refused("no registered objective callback");
    Load(m_objectives, saved);
    EXPECT_EQ(refused.Count(), 1u);
    Velloc::RefFunction counter;
    ASSERT_TRUE(m_objectives.GetCounterDisplayFunction(1, counter));
    EXPECT_FALSE(counter.IsNil());
    std::string name;
    EXPECT_TRUE(m_vesk.GetState().GetRefFunctionName(counter, name));
    EXPECT_EQ(name, "OnCounter");
}

TEST_F(ObjectiveScriptTest, TheScenarioStateTurnsNoTextIntoCode)
{
    ASSERT_TRUE(
        Run("seen = tostring(load) .. tostring(loadstring) .. tostring(dofile) .. "
            "tostring(loadfile)"));
    std::string seen;
    ASSERT_TRUE(m_vesk.GetState().GetString("seen", seen));
    EXPECT_EQ(seen, "nilnilnilnil");
}
}  // namespace

// The counter texts are asked of the scenario's functions by the step and stored: a text, an
// empty text, a function that fails or answers no text, and an objective without one.
TEST_F(ObjectiveScriptTest, CounterTextsAreAskedInTheStepAndStored)
{
    ASSERT_TRUE(
        Run("function Count(id) return 'kills ' .. id end\n"
            "function Empty() return '' end\n"
            "function Broken() error('no') end\n"
            "function Table() return {} end\n"
            "function Other() end\n"
            "for i = 1, 5 do Obj_Create(OT_Primary, 't', '', '', '') end\n"
            "Obj_SetObjectiveFunction(1, FN_OnCounterDisplay, Count)\n"
            "Obj_SetObjectiveFunction(2, FN_OnCounterDisplay, Empty)\n"
            "Obj_SetObjectiveFunction(3, FN_OnCounterDisplay, Broken)\n"
            "Obj_SetObjectiveFunction(4, FN_OnCounterDisplay, Table)\n"
            "Obj_SetObjectiveFunction(5, 4, Other)\n"));
    ObjectiveData data;
    ASSERT_TRUE(m_objectives.GetData(1, data));
    EXPECT_TRUE(data.counterText.IsEmpty());  // nothing is asked before a step
    // The refresh asks the function of each objective, passing the id: objective 1 answers 'kills
    // ' .. 1. The error raised by Broken and the table returned by Table both end as empty texts
    // and do not stop the test.
    m_objectives.RefreshCounterTexts(MakeObjectiveCounterCall(m_vesk));
    // Indexed by id - 1, as ids start at 1. Objective 5 has a function in another slot but none
    // for the counter, so its text is empty too.
    const char16_t* expected[] = {u"kills 1", u"", u"", u"", u""};
    for (int32_t id = 1; id <= 5; ++id)
    {
        ASSERT_TRUE(m_objectives.GetData(id, data));
        EXPECT_EQ(data.counterText.GetText(), expected[id - 1]) << id;
    }
    // A function removed later leaves no stale text.
    ASSERT_TRUE(Run("Obj_SetObjectiveFunction(1, FN_OnCounterDisplay, Empty)"));
    // Objective 1 now answers an empty text, which must overwrite the stored "kills 1". Keeping
    // the old text on an empty answer would fail here.
    m_objectives.RefreshCounterTexts(MakeObjectiveCounterCall(m_vesk));
    ASSERT_TRUE(m_objectives.GetData(1, data));
    EXPECT_TRUE(data.counterText.IsEmpty());
}
