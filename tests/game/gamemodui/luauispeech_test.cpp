// The "modui" functions of scripted speech, event skipping, animatics and the combat music, over
// fakes of the talking head, the music intensity and the scenario's event queue: a skip during a
// line a wait object blocks, a line that does not queue behind, a squad without members, the
// debug toggles and displays, the pre-cache's folder names, and animatics that never hold the
// match's steps.
#include "game/gamemodui/luauispeech.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/filesystem/filepath.h"
#include "engine/murmel/murmel.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/panels/fullscreendisplaypanel.h"
#include "game/gamemodui/speechtuning.h"
#include "game/gamemodui/subtitlewaitobj.h"
#include "game/scaleform/sfmoviemanager.h"
#include "shared/velloc/binding/luabind.h"
#include "speechtesting.h"
#include "support/queuedtasks.h"
#include "support/tempfolder.h"

namespace
{
// A talking head that logs what it is told and keeps its queue of lines.
class FakeSpeech : public ScriptSpeechSink
{
public:
    // Lines are kept in the order played, and the front one counts as the one being spoken. None
    // ends by itself: a line stays until it is stopped.
    void PlayLine(const ScriptSpeechLine& line) override
    {
        log.push_back("play " + std::to_string(line.locID));
        lines.push_back(line);
    }
    void StopAll() override
    {
        log.push_back("stop all");
        lines.clear();
    }
    // Dropping the front line makes the next one current. With no line the call is logged and
    // changes nothing else.
    void StopCurrent() override
    {
        log.push_back("stop current");
        if (!lines.empty())
        {
            lines.pop_front();
        }
    }
    // The front line loses its flag but stays in the queue, and the lines behind it keep theirs.
    void UnstickCurrent() override
    {
        log.push_back("unstick");
        if (!lines.empty())
        {
            lines.front().sticky = false;
        }
    }
    // Answers the query that the wait objects use. The line being spoken counts as queued, so a
    // wait lasts until its line has left the list altogether.
    bool IsQueued(uint32_t locID) const
    {
        for (const ScriptSpeechLine& line : lines)
        {
            if (line.locID == locID)
            {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> log;
    std::deque<ScriptSpeechLine> lines;
};

// Keeps the last value of every setting. Calls take effect here at once, so a delay that a test
// sees comes from the queued tasks.
class FakeMusic : public ScriptMusicSink
{
public:
    bool IsDebug() const override { return debug; }
    void SetDebug(bool on) override { debug = on; }
    void SetCombatFactor(float value) override { combat = value; }
    void SetFilterFactor(float value) override { filter = value; }
    void SetMinDistance(float value) override { minimum = value; }
    void SetMaxDistance(float value) override { maximum = value; }
    void SetAndLock(float value) override
    {
        immediate = value;
        unlocked = false;
    }
    void Unlock() override { unlocked = true; }
    bool IsCombatZonesDebug() const override { return zones; }
    void SetCombatZonesDebug(bool on) override { zones = on; }

    bool debug = false;
    bool zones = false;
    bool unlocked = true;
    // These starting values differ from the ones the test sends, 0.5 against 0.7 or 60 against 30,
    // so a call that does not arrive is noticed.
    float combat = 0.5f, filter = 0.1f, minimum = 60.0f, maximum = 200.0f, immediate = 0.0f;
};

class FakeEvents : public ScriptEventQueue
{
public:
    void SkipEvent() override { log.push_back("skip"); }
    void SkipAllEvents() override { log.push_back("skip all"); }
    void DeleteQueuedEvents() override { log.push_back("delete queued"); }
    void AddWaitObject(std::unique_ptr<SubtitleWaitObj> wait) override
    {
        // The queue takes ownership and drops nothing, so a test can keep a reference to a wait
        // object and ask whether it is done after its line has ended.
        waits.push_back(std::move(wait));
    }

    std::vector<std::string> log;
    std::vector<std::unique_ptr<SubtitleWaitObj>> waits;
};

constexpr uint32_t kOwner = 1003;
std::vector<Squad*> g_squads;
// Index 0 is the squad without members and 1 the squad of two; outside the list the answer is a
// null squad.
Squad* GetTestSquad(int index)
{
    return index >= 0 && index < static_cast<int>(g_squads.size()) ? g_squads[index] : nullptr;
}

class LuaUISpeechTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LuaUI::Instance().Register(m_state));
        CreateModGameInterface().SetTaskInterface(&m_tasks);
        // The speech, music and event fakes are members of the fixture, handed out by address, so
        // TearDown must take all three back before they are destroyed.
        SetScriptSpeechSink(&m_speech);
        SetScriptMusicSink(&m_music);
        SetScriptEventQueue(&m_events);
        // The hooks just record: a call that stops or resumes the steps leaves an entry in
        // m_steps, and a video reported as seen leaves one in m_seen.
        ScriptAnimaticHooks hooks;
        hooks.setStepAllowed = [this](bool allowed) { m_steps.push_back(allowed); };
        hooks.markVideoSeen = [this](const char* name) { m_seen.push_back(name); };
        SetScriptAnimaticHooks(std::move(hooks));
        // Ties the wait objects to the fake talking head: once a line's id is gone from the fake's
        // list, its wait can end.
        SubtitleWaitObj::SetQueuedLineQuery([this](uint32_t locID)
                                            { return m_speech.IsQueued(locID); });
        m_bindings.push_back(LuaBinding::Bind(m_state, "GetTestSquad", &GetTestSquad));
        m_sim.world.AddPlayer(std::make_unique<ModPlayer>(kOwner));
        const PropertyBagGroup* member = m_sim.blueprints.Make("trooper", {});
        const PropertyBagGroup* squad = m_sim.SquadBlueprint("squad\\line");
        g_squads.push_back(m_sim.SpawnSquad(squad, member, kOwner, 0, 0.0f, 0.0f));  // empty
        g_squads.push_back(m_sim.SpawnSquad(squad, member, kOwner, 2, 5.0f, 0.0f));
    }
    void TearDown() override
    {
        m_bindings.clear();
        // The query and the hooks capture this, so empty ones replace them before the fixture
        // goes; a later call would otherwise reach a destroyed object.
        SubtitleWaitObj::SetQueuedLineQuery({});
        SetScriptAnimaticHooks({});
        SetScriptEventQueue(nullptr);
        SetScriptMusicSink(nullptr);
        SetScriptSpeechSink(nullptr);
        LuaUI::Instance().Unregister(m_state);
        DestroyModGameInterface();
        g_squads.clear();
    }
    std::string Error(const std::string& text)
    {
        return m_state.RunString(text.c_str(), false) ? std::string() : m_state.GetLastError();
    }
    // The script must run through and its answer must be a real boolean; otherwise the test fails,
    // and false is only the starting value.
    bool Answer(const std::string& expression)
    {
        EXPECT_EQ(Error("answer = " + expression), "");
        bool answer = false;
        EXPECT_TRUE(m_state.GetBoolean("answer", answer));
        return answer;
    }
    // Writes a call in which hold, holdCopy, blockInput and sticky are off, the second text is
    // empty and the actor's name id is 0. The last argument says whether the line queues behind
    // the others.
    static std::string Line(int locID, bool queue)
    {
        return "Subtitle_PlaySpeech('sarge', " + std::to_string(locID) +
               ", false, false, false, false, '', 0, " + (queue ? "true" : "false") + ")";
    }

    simtest::SimWorld m_sim;
    Velloc m_state{"modui speech test", true};
    testsupport::QueuedTasks m_tasks;
    FakeSpeech m_speech;
    FakeMusic m_music;
    FakeEvents m_events;
    std::vector<bool> m_steps;
    std::vector<std::string> m_seen;
    std::vector<LuaBinding::Obj> m_bindings;
};

TEST_F(LuaUISpeechTest, SkippingAnEventActsAtOnceAndTheLineStopsAtTheNextTask)
{
    ASSERT_EQ(Error(Line(101, true)), "");
    // The wait object is handed over within the script call, before the line itself has been
    // played.
    ASSERT_EQ(m_events.waits.size(), 1u);
    const SubtitleWaitObj& wait = *m_events.waits[0];
    EXPECT_EQ(wait.GetLocID(), 101u);
    EXPECT_TRUE(wait.IsPauseAware());
    EXPECT_FALSE(wait.IsDone());  // its task has not run yet
    m_tasks.RunAll();
    EXPECT_EQ(m_speech.log, (std::vector<std::string>{"play 101"}));
    EXPECT_FALSE(wait.IsDone());  // the line is spoken

    // A skip has two halves: the event queue is told within the call, while the speech is stopped
    // by a task. Between the two the line is still spoken and its wait still blocks.
    ASSERT_EQ(Error("Game_SkipEvent()"), "");
    EXPECT_EQ(m_events.log, (std::vector<std::string>{"skip"}));  // at once
    EXPECT_EQ(m_speech.log.size(), 1u);                           // the line goes on
    EXPECT_FALSE(wait.IsDone());
    m_tasks.RunAll();
    EXPECT_EQ(m_speech.log.back(), "stop all");
    // "stop all" empties the fake's list, so 101 is no longer queued, and that ends the wait.
    EXPECT_TRUE(wait.IsDone());

    // Skipping all events, with and without deleting the queued ones.
    m_events.log.clear();
    ASSERT_EQ(Error("Game_SkipAllEvents(true) Game_SkipAllEvents(false)"), "");
    // Two calls give three entries: true deletes the queued events before it skips, while false
    // just skips.
    EXPECT_EQ(m_events.log, (std::vector<std::string>{"delete queued", "skip all", "skip all"}));
    m_tasks.RunAll();
    EXPECT_EQ(m_speech.log.back(), "stop all");
}

TEST_F(LuaUISpeechTest, ALineThatDoesNotQueueBehindStopsTheLineAndTheQueue)
{
    // Both lines ask to queue, so the second is played with no stop before it.
    ASSERT_EQ(Error(Line(1, true) + " " + Line(2, true)), "");
    m_tasks.RunAll();
    ASSERT_EQ(Error(Line(3, false)), "");
    m_tasks.RunAll();
    EXPECT_EQ(m_speech.log, (std::vector<std::string>{"play 1", "play 2", "stop all", "play 3"}));
    ASSERT_EQ(m_speech.lines.size(), 1u);
    EXPECT_EQ(m_speech.lines[0].locID, 3u);
    // The earlier lines' waits are over, the new one's is not.
    ASSERT_EQ(m_events.waits.size(), 3u);
    EXPECT_TRUE(m_events.waits[0]->IsDone());
    EXPECT_TRUE(m_events.waits[1]->IsDone());
    EXPECT_FALSE(m_events.waits[2]->IsDone());
}

TEST_F(LuaUISpeechTest, TheSpeechFunctionsFillTheirLines)
{
    // Longer than the second text can hold: of the 300 characters 255 are kept, as the check below
    // shows.
    const std::string longText(300, 'x');
    ASSERT_EQ(Error("NIS_PlaySpeech(11, 2.5)"
                    " Subtitle_PlaySpeech('sarge', 12, true, true, true, true, '" +
                    longText +
                    "', 99, true)"
                    " Subtitle_PlaySquadSpeech(GetTestSquad(0), 'grunt', 13, false, false, false,"
                    " false, 'b', 5)"
                    " Subtitle_PlaySquadSpeechRadiolized(GetTestSquad(1), 'grunt', 14, false,"
                    " false, false, false, '', 0)"
                    " Subtitle_PlaySpeechAt(15, 0.25, 0.75, true, 'at')"),
              "");
    m_tasks.RunAll();
    ASSERT_EQ(m_speech.lines.size(), 5u);
    const ScriptSpeechLine& nis = m_speech.lines[0];
    EXPECT_FLOAT_EQ(nis.duration, 2.5f);
    EXPECT_TRUE(nis.showText);
    EXPECT_EQ(nis.placement, 0u);

    const ScriptSpeechLine& subtitle = m_speech.lines[1];
    EXPECT_STREQ(subtitle.actor.data(), "sarge");
    EXPECT_FALSE(subtitle.showText);  // voice only
    EXPECT_TRUE(subtitle.hold && subtitle.holdCopy && subtitle.blockInput && subtitle.sticky);
    EXPECT_TRUE(subtitle.fromSubtitle);
    EXPECT_EQ(std::string(subtitle.secondText.data()), std::string(255, 'x'));
    EXPECT_EQ(subtitle.actorNameID, 99u);
    // The named actor is text alone; a speaker's id is filled in for a squad that has members.
    EXPECT_EQ(subtitle.speaker, ScriptSpeechLine::kNoSpeaker);

    // An empty squad speaks without a speaker; the radio line is not placed in the world.
    const ScriptSpeechLine& squad = m_speech.lines[2];
    EXPECT_EQ(squad.speaker, ScriptSpeechLine::kNoSpeaker);
    EXPECT_TRUE(squad.positional);
    EXPECT_FALSE(squad.fromSubtitle);
    EXPECT_STREQ(squad.secondText.data(), "b");
    // A squad with members speaks with its first entity's voice.
    EXPECT_EQ(m_speech.lines[3].speaker, g_squads[1]->GetMemberIDs().front());
    // The radio form differs from the plain squad line here: it has a speaker and still is not
    // positional.
    EXPECT_FALSE(m_speech.lines[3].positional);

    const ScriptSpeechLine& at = m_speech.lines[4];
    // This function sets placement 1 along with x and y, whereas the "NIS_PlaySpeech" line above
    // has placement 0.
    EXPECT_EQ(at.placement, 1u);
    EXPECT_FLOAT_EQ(at.x, 0.25f);
    EXPECT_FLOAT_EQ(at.y, 0.75f);
    EXPECT_TRUE(at.sticky);
    // Each line has its own serial number, in the order made.
    for (size_t i = 1; i < m_speech.lines.size(); ++i)
    {
        // Strictly greater, so no two lines share a number; gaps between them would pass.
        EXPECT_GT(m_speech.lines[i].serial, m_speech.lines[i - 1].serial);
    }
    // All five ways to speak hand over a wait object, not just the one that takes a queue
    // argument.
    EXPECT_EQ(m_events.waits.size(), 5u);

    // The current line ends; the next, sticky, is unstuck.
    ASSERT_EQ(Error("Subtitle_EndCurrentSpeech() Subtitle_UnstickCurrentSpeech()"), "");
    m_tasks.RunAll();
    ASSERT_EQ(m_speech.lines.size(), 4u);
    EXPECT_EQ(m_speech.lines[0].locID, 12u);
    EXPECT_FALSE(m_speech.lines[0].sticky);
}

TEST_F(LuaUISpeechTest, TheMusicCallsAreTasksAndTheDebugToggles)
{
    // An odd number of calls ends with the debug display on, an even number with it off. The calls
    // of a case queue up before one of them runs, so every task must read the state when it runs:
    // if two calls had read it when made, both would switch it on.
    const struct
    {
        int calls;
        bool debug;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.calls);
        // Every case starts from off, whatever the case before it left.
        m_music.debug = false;
        for (int i = 0; i < c.calls; ++i)
        {
            ASSERT_EQ(Error("Sound_SetMusicCombatDebug()"), "");
        }
        EXPECT_FALSE(m_music.debug);  // nothing before the tasks run
        m_tasks.RunAll();
        EXPECT_EQ(m_music.debug, c.debug);
    }
    ASSERT_EQ(Error("Sound_SetMusicCombatFactor(0.7) Sound_SetMusicFilterFactor(0.2)"
                    " Sound_SetMusicCombatMinDistance(30) Sound_SetMusicCombatMaxDistance(90)"
                    " Sound_SetAndLockMusicCombatValue(0.9)"),
              "");
    // The five calls are tasks too, so the values are compared after this run.
    m_tasks.RunAll();
    EXPECT_FLOAT_EQ(m_music.combat, 0.7f);
    EXPECT_FLOAT_EQ(m_music.filter, 0.2f);
    EXPECT_FLOAT_EQ(m_music.minimum, 30.0f);
    EXPECT_FLOAT_EQ(m_music.maximum, 90.0f);
    EXPECT_FLOAT_EQ(m_music.immediate, 0.9f);
    // Setting the value also locks it, and the lock stays until the script asks for the unlocking
    // below.
    EXPECT_FALSE(m_music.unlocked);
    ASSERT_EQ(Error("Sound_UnlockMusicCombatValue()"), "");
    m_tasks.RunAll();
    EXPECT_TRUE(m_music.unlocked);
}

TEST_F(LuaUISpeechTest, OnlyTheTwoDebugDisplaysAnswer)
{
    // 2 names neither display: setting it raises no error and changes nothing, and asking for it
    // answers false.
    ASSERT_EQ(Error("Misc_SetSpeechDebugEnabled(2, true)"), "");
    EXPECT_FALSE(m_music.zones);
    EXPECT_FALSE(Answer("Misc_GetSpeechDebugEnabled(2)"));
    EXPECT_FALSE(Answer("Misc_GetSpeechDebugEnabled(DEBUG_COMBATZONES)"));
    ASSERT_EQ(Error("Misc_SetSpeechDebugEnabled(DEBUG_COMBATZONES, true)"), "");
    EXPECT_TRUE(m_music.zones);  // at once
    // Set by its constant and asked for as 1, which shows that the constant's value is 1.
    EXPECT_TRUE(Answer("Misc_GetSpeechDebugEnabled(1)"));
    EXPECT_FALSE(Answer("Misc_GetSpeechDebugEnabled(2)"));
    // The combat zones are switched within the script call and need no task, unlike the selector
    // below.
    EXPECT_EQ(m_tasks.Pending(), 0u);
    // The selector's display answers as last asked; its switch waits for the presentation.
    ASSERT_EQ(Error("Misc_SetSpeechDebugEnabled(DEBUG_SELECTOR, true)"), "");
    // True while the switch is still pending, so the answer comes from what was last asked and not
    // from the display itself.
    EXPECT_TRUE(Answer("Misc_GetSpeechDebugEnabled(0)"));
    EXPECT_EQ(m_tasks.Pending(), 1u);
    m_tasks.RunAll();  // no interface: no selector to switch
    ASSERT_EQ(Error("Misc_SetSpeechDebugEnabled(DEBUG_SELECTOR, false)"), "");
    // The task of this second call has not run either, yet the answer is already false.
    EXPECT_FALSE(Answer("Misc_GetSpeechDebugEnabled(0)"));
}

TEST_F(LuaUISpeechTest, ThePreCacheRefusesFolderNamesThatLeaveTheSpeechFolder)
{
    // Two dots are refused wherever they stand, even inside "a..b", and so are both kinds of slash
    // and the colon, which could lead to another folder or alias. A plain name with digits or an
    // underscore is taken.
    const struct
    {
        const char* folder;
        bool refused;
    } cases[] = {
        {"mission01", false}, {"..", true},          {"a..b", true},    {"up/../x", true},
        {"a/b", true},        {"a\\b", true},        {"sound:x", true}, {"DATA:maps", true},
        {"/abs", true},       {"mission_02", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        // The long brackets make the script take the text as it stands, so the backslash in one
        // case reaches the function and is not read as an escape.
        const std::string error =
            Error(std::string("Sound_PreCacheSinglePlayerSpeech([[") + c.folder + "]])");
        if (c.refused)
        {
            // A refused name is reported like an argument of the wrong type, although a string was
            // received.
            EXPECT_NE(error.find("Invalid parameter 1 (type expected=const char*, received=string)"
                                 " in function Sound_PreCacheSinglePlayerSpeech"),
                      std::string::npos)
                << error;
            // The name is checked within the call, so a refused one never becomes a task.
            EXPECT_EQ(m_tasks.Pending(), 0u);
        }
        else
        {
            EXPECT_EQ(error, "");
            EXPECT_EQ(m_tasks.Pending(), 1u);
        }
        // Running the task also brings the pending count back to 0, which the next case relies on.
        m_tasks.RunAll();  // no speech tuning: nothing listed
    }
    // An empty name does nothing.
    EXPECT_EQ(Error("Sound_PreCacheSinglePlayerSpeech('')"), "");
    EXPECT_EQ(m_tasks.Pending(), 0u);
}

TEST_F(LuaUISpeechTest, AnAnimaticThatDoesNotPlayNeverHoldsTheSteps)
{
    // An empty name queues nothing.
    ASSERT_EQ(Error("UI_PlayAnimatic('')"), "");
    EXPECT_EQ(m_tasks.Pending(), 0u);

    // Without a full-screen display, and with one whose clip does not open.
    ASSERT_EQ(Error("UI_PlayAnimatic('movies:animatics/none.lua')"), "");
    // No movie manager exists yet, so this first animatic finds no display at all.
    m_tasks.RunAll();
    SFMovieManager::Create();
    SFMovieManager::Instance()->AddMovie(new FullScreenDisplayPanel(nullptr), 5);
    // The panel is added through a request, and processing the queue puts it in place for the
    // lookup below.
    SFMovieManager::Instance()->ProcessRequestQueue();
    // Without this check the second animatic could pass for the same reason as the first, with no
    // display present.
    ASSERT_NE(
        SFMovieManager::Instance()->FindMovie(GetPanelMovieID(FullScreenDisplayPanel::kPanelSlot)),
        nullptr);
    ASSERT_EQ(Error("UI_PlayAnimatic('movies:animatics/missing.lua')"), "");
    m_tasks.RunAll();
    SFMovieManager::Destroy();

    // The hook was called neither to stop the steps nor to resume them, so there is not even a
    // brief hold.
    EXPECT_TRUE(m_steps.empty());  // the steps go on
    EXPECT_FALSE(IsScriptAnimaticHolding());
    EXPECT_TRUE(m_seen.empty());
    // Releasing a hold that was never taken must not call the hook, since that would allow steps
    // which something else may have stopped.
    ReleaseScriptAnimaticHold();  // nothing to give back
    EXPECT_TRUE(m_steps.empty());
}

TEST_F(LuaUISpeechTest, EventSkipIsATaskAndStartsOnWithEachInstallation)
{
    EXPECT_TRUE(IsScriptEventSkipEnabled());
    ASSERT_EQ(Error("UI_EnableEventSkip(false)"), "");
    // The switch still answers on within the step and changes when the task runs.
    EXPECT_TRUE(IsScriptEventSkipEnabled());
    m_tasks.RunAll();
    EXPECT_FALSE(IsScriptEventSkipEnabled());
    LuaUI::Instance().Unregister(m_state);
    // Registering again turns the switch back on, so a script that turned it off does not affect
    // the next one. TearDown then removes this second registration.
    ASSERT_TRUE(LuaUI::Instance().Register(m_state));
    EXPECT_TRUE(IsScriptEventSkipEnabled());
}
TEST(SpeechSoundNameTest, FoundPathsBecomeTheAudioLibrarysNames)
{
    // The alias is matched without regard to case and dropped, backslashes become slashes, and an
    // extension is cut from the last part alone. A path that gives no usable name yields the empty
    // text.
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"sound:speech/sp/m01/line_a.bsc", "speech/sp/m01/line_a"},
        {"SOUND:speech\\sp\\m01\\line_b.bsc", "speech/sp/m01/line_b"},
        {"sound:speech/sp/m01/noext", "speech/sp/m01/noext"},
        {"sound:speech.v2/line", "speech.v2/line"},  // a dot in a folder is no extension
        {"sound:line.bsc", ""},                      // no folder
        {"sound:speech/", ""},                       // no file name
        {"data:speech/sp/m01/line.bsc", ""},         // outside "sound:"
        {"sound:", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SpeechSoundName(c.path), c.name) << c.path;
    }
}

// The pre-cache lists the speech files of one folder below the tuning's speech folder and hands
// each to the running audio library; other folders and other files are left alone.
TEST_F(LuaUISpeechTest, ThePreCacheListsTheFolderThroughTheFileSystem)
{
    testsupport::TempFolder folder;
    // Two folders and two kinds of file, so that the folder and the extension are tested apart:
    // notes.txt is in the right folder, line_c.bsc has the right extension.
    std::filesystem::create_directories(folder / "speech/sp/m01");
    std::filesystem::create_directories(folder / "speech/sp/m02");
    folder.Write("speech/sp/m01/line_a.bsc", "x");
    folder.Write("speech/sp/m01/line_b.bsc", "x");
    folder.Write("speech/sp/m01/notes.txt", "x");
    folder.Write("speech/sp/m02/line_c.bsc", "x");
    // The alias makes the temporary folder the root of "sound:", where the pre-cache looks for its
    // files.
    ASSERT_TRUE(fs::FilePath::AddAlias("sound", "luauispeech_test", folder.Path(), 0));
    SpeechTuning tuning({"race_a"});
    // The tuning's path and the script's folder join to speech/sp/m01 below that root.
    ASSERT_TRUE(tuning.LoadText("speech_path = 'speech/sp'\n", "tuning"));
    SpeechTuning::SetInstance(&tuning);
    // The audio library has to run before the pre-cache task does, and this object keeps it
    // running to the end of the test.
    const speechtest::AudioRunning audio;
    ASSERT_TRUE(murmel::initialized());

    ASSERT_EQ(Error("Sound_PreCacheSinglePlayerSpeech('m01')"), "");
    EXPECT_FALSE(murmel::isPrecached("speech/sp/m01/line_a"));  // a task
    m_tasks.RunAll();
    // The library knows the sounds by their path below "sound:" without the extension, the form
    // that SpeechSoundName gives.
    EXPECT_TRUE(murmel::isPrecached("speech/sp/m01/line_a"));
    EXPECT_TRUE(murmel::isPrecached("speech/sp/m01/line_b"));
    EXPECT_FALSE(murmel::isPrecached("speech/sp/m01/notes"));
    EXPECT_FALSE(murmel::isPrecached("speech/sp/m02/line_c"));

    // The tuning is a local object, so the shared pointer to it is cleared before it goes out of
    // scope.
    SpeechTuning::SetInstance(nullptr);
    // The alias would otherwise stay in place and point to this test's temporary folder.
    fs::FilePath::RemoveAlias("sound", "luauispeech_test");
}
}  // namespace
