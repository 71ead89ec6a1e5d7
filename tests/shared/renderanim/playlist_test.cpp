/*
 * Checks how a priority-ordered list of animation states inserts, advances, fades and removes
 * them, and what it tells its listeners on the way. The tests build descriptions with Motion,
 * insert them, step the clock with Advance and compare logs, times, weights and instance counts
 * with values worked out by hand. A kill asked of Remove only marks the state: the next Advance
 * sends the outstanding notices and takes it out, while Clear and the list's destructor do so at
 * once. Because the destructor still notifies, a listener on the stack must either be declared
 * before the list or be taken off before the test ends.
 */
#include "shared/renderanim/playlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "engine/memory/mempool.h"
#include "shared/dataconditionaction/dcadata.h"
#include "shared/renderanim/anim.h"
#include "shared/renderanim/motiontree.h"
#include "shared/renderanim/motiontreeinstance.h"

namespace
{
using ra::PlayList;
using ra::PlayState;

// An animation of a settable length that counts its instances and records its updates.
class RecordingAnim : public ra::Anim
{
public:
    explicit RecordingAnim(float length) : ra::Anim("recording"), m_length(length) {}

    float Length() const override { return m_length; }
    int32_t GetAnimationCount() const override { return 0; }
    const DcaKeyPair* GetAnimationKeys(int32_t) const override { return nullptr; }
    ra::AnimInstance* CreateInstance(const dca::Data* owner) const override
    {
        // Kept so that a test can check that the data given to the list's constructor reaches the
        // animation.
        lastOwner = owner;
        ++liveInstances;
        return new ra::AnimInstance();
    }
    void ReleaseInstance(ra::AnimInstance* instance) const override
    {
        // A null release is not counted, so liveInstances is back at 0 exactly when each created
        // instance has been released once.
        liveInstances -= instance != nullptr ? 1 : 0;
        delete instance;
    }
    bool UpdateInstance(float time, float previousTime, ra::AnimInstance&) const override
    {
        // Records both ends of the step, so a test can check that the previous time handed over is
        // the one from before the clock moved.
        updates.push_back({time, previousTime});
        return true;
    }
    float LayerTime(const ra::AnimInstance&, int32_t, float time) const override { return time; }
    int32_t LayerCount() const override { return 0; }
    const DcaKeyPair* LayerKeys(const ra::AnimInstance&, int32_t) const override { return nullptr; }
    bool NeedsUpdate(const ra::AnimInstance&) const override { return false; }

    struct Update
    {
        float time;
        float previousTime;
    };
    // The recording fields are mutable because the overrides that fill them are const.
    mutable int32_t liveInstances = 0;
    mutable const dca::Data* lastOwner = nullptr;
    mutable std::vector<Update> updates;

private:
    float m_length;
};

// A description of `anim` named `name` in the animation group `group`.
ra::MotionReference Motion(const char* name, const RecordingAnim* anim, int32_t playMode = 2,
                           const char* group = "body")
{
    // The length is copied from the animation into the description. With a null animation it is 0,
    // so a test that needs a span without an animation sets motion.length itself afterwards.
    ra::MotionReference motion;
    motion.motionName = Dictionary::Instance().GetKey(name);
    motion.playMode = playMode;
    motion.resolvedAnim = anim;
    motion.length = anim != nullptr ? anim->Length() : 0.0f;
    // The pair is name first, group second. The group is what Clear selects by. Both keys are
    // filled in even for a null animation, which is enough for Insert to accept the description.
    motion.animationKeys = {dca::GetKey(name), dca::GetKey(group)};
    return motion;
}

// Writes every notification as "insert:A", "exit:A", "remove:A" or "update:A" into a log.
class LogListener : public PlayList::PlayStateUpdate
{
public:
    // The log is held by reference, so it must be declared before the listener and can be read
    // after the listener is gone.
    explicit LogListener(std::vector<std::string>& log) : m_log(log) {}
    bool OnInsert(const char* name, PlayState&) override { return Log("insert", name); }
    bool OnExit(const char* name, PlayState&) override { return Log("exit", name); }
    bool OnRemove(const char* name, PlayState&) override { return Log("remove", name); }
    bool OnUpdate(const char* name, PlayState&) override { return Log("update", name); }

    // The answer to every notification. The list deletes a listener that answers false, so one
    // living on the stack has to leave this true.
    bool keep = true;

private:
    bool Log(const char* what, const char* name)
    {
        m_log.push_back(std::string(what) + ":" + name);
        return keep;
    }
    std::vector<std::string>& m_log;
};

using Log = std::vector<std::string>;

// The names of the list's states in list order.
std::string Order(const PlayList& list)
{
    // Names are joined without a separator, so a list of one-letter motions reads as a single word
    // such as "DBCAK".
    std::string order;
    for (const auto& [handle, state] : list)
    {
        order += state->description.GetMotionNameText();
    }
    return order;
}

// Higher priority comes first, and among equals the later insert: D and B share 5 and D is newer,
// C and A share 2 and C is newer, K at -1 is last.
TEST(PlayList, OrdersByPriorityThenNewestAndNumbersEveryInsert)
{
    RecordingAnim anim(1.0f);
    PlayList list(nullptr);
    PlayList::Handle a, b, c, none, keyed, d;
    ASSERT_NE(list.Insert(Motion("A", &anim), 2.0f, a), nullptr);
    ASSERT_NE(list.Insert(Motion("B", &anim), 5.0f, b), nullptr);
    ASSERT_NE(list.Insert(Motion("C", &anim), 2.0f, c), nullptr);
    // Neither an animation nor a key: nothing made, a number used all the same.
    ra::MotionReference empty = Motion("N", nullptr);
    // Motion always fills in the keys, so they have to be emptied by hand to get a description
    // that Insert refuses.
    empty.animationKeys = {};
    EXPECT_EQ(list.Insert(empty, 9.0f, none), nullptr);
    // A key alone is enough (the animation is bound by its keys).
    ASSERT_NE(list.Insert(Motion("K", nullptr), -1.0f, keyed), nullptr);
    ASSERT_NE(list.Insert(Motion("D", &anim), 5.0f, d), nullptr);

    EXPECT_EQ(Order(list), "DBCAK");
    EXPECT_EQ(list.GetCount(), 5u);
    const std::vector<PlayList::Handle> handles = {a, b, c, none, keyed, d};
    for (size_t i = 0; i < handles.size(); ++i)
    {
        // The first insert gets number 2 and the refused one uses up 5, so the handles run 2 to 7
        // in the order of the calls, whatever their place in the list.
        EXPECT_EQ(handles[i].sequence, 2u + i);
    }
    // The handle of a refused insert is still written, with the priority asked for, yet it finds
    // nothing.
    EXPECT_EQ(none.priority, 9.0f);
    EXPECT_EQ(list.Find(none), list.end());
    EXPECT_EQ(list.Find(c)->second, list.GetState(2));
    EXPECT_EQ(std::string(list.GetState(4)->description.GetMotionNameText()), "K");
    // Five states but four instances: K was inserted by its keys with a null animation and made
    // none here.
    EXPECT_EQ(anim.liveInstances, 4);
}

TEST(PlayState, SetTimeMapsTheRawClockByPlayMode)
{
    struct Case
    {
        const char* what;
        int32_t playMode;
        float start, end, length;
        int32_t lifeBefore;
        float rawTime;
        float time;
        int32_t lifeAfter;
    };
    const int32_t kNew = PlayState::kLifeNew;
    const int32_t kPlaying = PlayState::kLifePlaying;
    const int32_t kEnded = PlayState::kLifeEnded;
    const int32_t kExiting = PlayState::kLifeExiting;
    const int32_t kDead = PlayState::kLifeDead;
    const Case cases[] = {
        {"loop before its start wraps forwards", 2, 0.0f, 1.0f, 2.0f, kNew, -0.5f, 1.5f, kNew},
        {"loop past its end", 2, 0.0f, 1.0f, 2.0f, kPlaying, 5.0f, 1.0f, kPlaying},
        {"loop backwards", 2, 1.0f, 0.0f, 2.0f, kPlaying, 0.5f, 1.5f, kPlaying},
        {"once backwards on its way", 0, 1.0f, 0.0f, 2.0f, kPlaying, 0.5f, 1.5f, kPlaying},
        {"once backwards below 0 ends", 0, 1.0f, 0.0f, 2.0f, kPlaying, 2.5f, 0.0f, kEnded},
        {"once forwards past its end ends", 0, 0.0f, 1.0f, 2.0f, kNew, 3.0f, 2.0f, kEnded},
        {"once inside a range", 0, 0.25f, 0.75f, 4.0f, kPlaying, 0.5f, 1.5f, kPlaying},
        {"once past a range's end", 0, 0.25f, 0.75f, 4.0f, kPlaying, 9.0f, 3.0f, kEnded},
        {"hold past its end", 1, 0.0f, 1.0f, 2.0f, kPlaying, 3.0f, 2.0f, kPlaying},
        {"hold before its start", 1, 0.0f, 1.0f, 2.0f, kPlaying, -1.0f, 0.0f, kPlaying},
        {"no length", 2, 0.0f, 1.0f, 0.0f, kPlaying, 0.7f, 0.0f, kPlaying},
        {"an unknown mode only clamps", 7, 0.0f, 1.0f, 2.0f, kPlaying, 3.0f, 2.0f, kPlaying},
        // A killed state must still leave; an exiting one has announced its exit already.
        {"a dead state stays dead", 0, 0.0f, 1.0f, 2.0f, kDead, 3.0f, 2.0f, kDead},
        {"an exiting state stays exiting", 0, 0.0f, 1.0f, 2.0f, kExiting, 3.0f, 2.0f, kExiting},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // No animation is needed here, because the mapping uses only the description's fractions,
        // length and play mode.
        ra::MotionReference motion = Motion("S", nullptr, c.playMode);
        motion.startFraction = c.start;
        motion.endFraction = c.end;
        motion.length = c.length;
        PlayState state;
        state.Init(motion, nullptr);
        // Init already places the time at the start of the span, which for a backwards case is the
        // full length: 1 x 2 = 2.
        EXPECT_FLOAT_EQ(state.time, c.start * c.length);
        // Forced after Init, so that SetTime meets exactly the life state of the row.
        state.lifeState = c.lifeBefore;
        EXPECT_TRUE(state.SetTime(c.rawTime));
        EXPECT_FLOAT_EQ(state.time, c.time);
        EXPECT_EQ(state.lifeState, c.lifeAfter);
    }
}

// The raw clock moves by seconds times speed, 0.25 x 2 = 0.5, and the state's time is that plus
// the start of the span, 0.25 x 4 = 1, so 1.5.
TEST(PlayList, AdvanceMovesTheClockAndUpdatesTheAnimation)
{
    RecordingAnim anim(4.0f);
    dca::Data owner;
    {
        // The inner scope ends the list before the animation and the owner, so the instance count
        // can be checked after the list's destructor has run.
        PlayList list(&owner);
        PlayList::Handle handle;
        ra::MotionReference motion = Motion("A", &anim);
        motion.speed = 2.0f;
        motion.startFraction = 0.25f;
        PlayState* state = list.Insert(motion, 0.0f, handle);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(anim.lastOwner, &owner);
        EXPECT_EQ(state->lifeState, PlayState::kLifeNew);
        EXPECT_EQ(state->time, 1.0f);

        EXPECT_TRUE(list.Advance(0.25f));
        EXPECT_EQ(state->lifeState, PlayState::kLifePlaying);
        EXPECT_EQ(state->rawTime, 0.5f);
        EXPECT_EQ(state->time, 1.5f);
        EXPECT_EQ(state->previousTime, 1.0f);
        ASSERT_EQ(anim.updates.size(), 1u);
        EXPECT_EQ(anim.updates[0].time, 1.5f);
        EXPECT_EQ(anim.updates[0].previousTime, 1.0f);

        // The value replaces the raw clock and is not scaled by the speed. Adding it to the 0.5
        // already run, or doubling it, would both land on 2 instead of 1.5.
        list.SetTimeAll(3.5f);
        EXPECT_EQ(state->time, 1.5f);  // the span from 1 to 4 looped: 1 + 3.5 mod 3
        EXPECT_EQ(anim.liveInstances, 1);
    }
    EXPECT_EQ(anim.liveInstances, 0);
}

// Exit is announced as soon as it is asked for, a kill only in the next pass. Each state keeps
// track of whether its exit has been told, so that no route out of the list announces it twice.
TEST(PlayList, ExitsKillsAndRemovalsAreAnnouncedOnce)
{
    RecordingAnim anim(1.0f);
    Log log;
    LogListener listener(log);  // outlives the list, which tells it of its end
    PlayList list(nullptr);
    list.AddListener(&listener);
    PlayList::Handle a, b, c, o;
    list.Insert(Motion("A", &anim), 3.0f, a);
    list.Insert(Motion("B", &anim), 2.0f, b);
    list.Insert(Motion("C", &anim), 1.0f, c);
    // Play mode 0 with a length of 1, so the step of 1.5 below carries O past its own end while it
    // is already killed.
    list.Insert(Motion("O", &anim, 0), 0.0f, o);
    EXPECT_EQ(log, (Log{"insert:A", "insert:B", "insert:C", "insert:O"}));
    log.clear();

    list.Exit(a);
    list.Exit(a);  // already exiting: no second announcement
    EXPECT_EQ(list.Find(a)->second->lifeState, PlayState::kLifeExiting);
    // Remove nulls the handle it is given, so copies are passed wherever the original is needed
    // again for Find or Exit.
    PlayList::Handle killedA = a, killedB = b;
    list.Remove(killedA, true);  // exiting, then killed: only its removal is left to announce
    list.Remove(killedB, true);  // playing, then killed: exit and removal
    list.Exit(a);                // dead with its exit announced: nothing
    EXPECT_TRUE(killedA.IsNull());
    PlayList::Handle fadedC = c;
    list.Remove(fadedC, false);  // exiting without an announcement
    EXPECT_EQ(list.Find(c)->second->lifeState, PlayState::kLifeExiting);
    list.Remove(o, true);  // killed as it passes its end: it still leaves
    // No state has this number. Remove then changes nothing but the handle, which it still nulls,
    // and Exit does nothing.
    PlayList::Handle unknown{4.0f, 99};
    list.Remove(unknown, true);
    EXPECT_TRUE(unknown.IsNull());
    list.Exit(PlayList::Handle{4.0f, 99});
    // Neither the two kills nor the silent exit of C has reached the listener yet.
    EXPECT_EQ(log, (Log{"exit:A"}));
    log.clear();

    // The pass goes state by state in list order: the update first, even for a dead state, then
    // the exit if still owed, then the removal. C is exiting but nothing has killed it and it
    // loops, so it stays.
    list.Advance(1.5f);
    EXPECT_EQ(log, (Log{"update:A", "remove:A", "update:B", "exit:B", "remove:B", "update:C",
                        "update:O", "exit:O", "remove:O"}));
    EXPECT_EQ(Order(list), "C");
    EXPECT_EQ(anim.liveInstances, 1);
}

// Clear with a group key takes out the states whose description carries that group, without
// waiting for a pass. The list's destructor sends the same notices for what is left.
TEST(PlayList, ClearTakesOutAGroupAndTheDestructorTheRest)
{
    RecordingAnim anim(1.0f);
    Log log;
    {
        // Declared before the list, so it still exists when the list's destructor notifies it. The
        // log lies outside the scope to be read afterwards.
        LogListener listener(log);
        PlayList list(nullptr);
        list.AddListener(&listener);
        PlayList::Handle handle;
        list.Insert(Motion("A", &anim, 2, "legs"), 3.0f, handle);
        list.Insert(Motion("B", &anim, 2, "arms"), 2.0f, handle);
        list.Insert(Motion("C", &anim, 2, "legs"), 1.0f, handle);
        // The three inserts share one handle variable, which now holds the last of them.
        list.Exit(handle);  // C: its exit is not announced again
        log.clear();
        list.Clear(dca::GetKey("legs"));
        EXPECT_EQ(log, (Log{"exit:A", "remove:A", "remove:C"}));
        EXPECT_EQ(Order(list), "B");
        log.clear();
    }
    EXPECT_EQ(log, (Log{"exit:B", "remove:B"}));
    EXPECT_EQ(anim.liveInstances, 0);
}

// Advance reports whether the list changed. For an empty list a pending change is reported once
// and then used up.
TEST(PlayList, TheChangedByteOfAnEmptyList)
{
    RecordingAnim anim(1.0f);
    PlayList list(nullptr);
    EXPECT_TRUE(list.Advance(0.1f));  // changed since construction
    EXPECT_FALSE(list.Advance(0.1f));
    list.SetTimeAll(1.0f);  // an empty list is left as it is
    EXPECT_FALSE(list.Advance(0.1f));

    PlayList::Handle handle;
    list.Insert(Motion("A", &anim), 0.0f, handle);
    EXPECT_TRUE(list.Advance(0.0f));
    EXPECT_TRUE(list.Advance(0.0f));  // a list with states always reports a change
    // The invalid key names no group and takes out every state. The clearing counts as a change,
    // which the next Advance reports.
    list.Clear(dca::Key::INVALID);
    EXPECT_TRUE(list.Advance(0.1f));
    EXPECT_FALSE(list.Advance(0.1f));
}

// Inserts "B" before and "C" after the state it hears updated as "A", and kills "D".
class InsertingListener : public PlayList::PlayStateUpdate
{
public:
    // The handle is kept as a copy, since Remove nulls the one it is given.
    InsertingListener(PlayList& list, const RecordingAnim& anim, PlayList::Handle d)
        : m_list(list), m_anim(anim), m_d(d)
    {
    }
    bool OnUpdate(const char* name, PlayState&) override
    {
        // Only A triggers the inserts. C is updated in the same pass, and without this check it
        // would insert a further pair.
        if (std::string(name) == "A")
        {
            PlayList::Handle handle;
            // Priority 5 puts B ahead of A at 3, where the pass has already been, and 2 puts C
            // between A and D, where it has yet to come.
            m_list.Insert(Motion("B", &m_anim), 5.0f, handle);
            m_list.Insert(Motion("C", &m_anim), 2.0f, handle);
            m_list.Remove(m_d, true);
        }
        return true;
    }

private:
    PlayList& m_list;
    const RecordingAnim& m_anim;
    PlayList::Handle m_d;
};

// The pass must survive changes to the list made by a listener while it runs. It goes on from A to
// whatever now follows it, so C is advanced at once, and D, killed ahead of the pass, leaves when
// reached.
TEST(PlayList, StatesInsertedAndKilledDuringAdvanceMeetThePassInOrder)
{
    RecordingAnim anim(1.0f);
    Log log;
    LogListener logging(log);
    PlayList list(nullptr);
    PlayList::Handle a, d;
    list.Insert(Motion("A", &anim), 3.0f, a);
    list.Insert(Motion("D", &anim), 1.0f, d);
    InsertingListener inserting(list, anim, d);
    // Registered before the inserting listener, so "update:A" is in the log before the inserts it
    // sets off.
    list.AddListener(&logging);
    list.AddListener(&inserting);

    list.Advance(0.25f);
    EXPECT_EQ(log, (Log{"update:A", "insert:B", "insert:C", "update:C", "update:D", "exit:D",
                        "remove:D"}));
    EXPECT_EQ(Order(list), "BAC");
    EXPECT_EQ(list.GetState(0)->lifeState, PlayState::kLifeNew);  // came earlier: not advanced
    EXPECT_EQ(list.GetState(2)->time, 0.25f);
    // Declared after the list and therefore destroyed before it, so it must be taken off first or
    // the list's destructor would call a dead listener.
    list.RemoveListener(&inserting);
}

// A "once" motion-tree node ends inside the pass: its catcher makes it exit and leaves the
// node, whose cut starts the node after it. The new state comes later in list order (priority
// -its index), so the same pass advances it; the old one leaves at once.
TEST(ExitAtEndCatcher, TheNodeStartedAtTheEndIsAdvancedInTheSamePass)
{
    ra::MotionTreeNode root;
    ra::MotionTreeNode fire;
    fire.name = Dictionary::Instance().GetKey("fire");
    fire.kind = ra::MotionTreeNode::kMotion;
    fire.motion.SetMotionName("fire");
    fire.motion.playMode = 0;
    fire.motion.length = 0.4f;
    fire.marked = true;
    // Copied from fire, so idle keeps the kind and the length of 0.4. Only the name, the motion
    // name, the play mode and the mark differ.
    ra::MotionTreeNode idle = fire;
    idle.name = Dictionary::Instance().GetKey("idle");
    idle.motion.SetMotionName("idle");
    idle.motion.playMode = 2;
    idle.marked = false;
    root.AppendChild(fire);
    root.AppendChild(idle);
    ra::MotionTree tree;
    tree.SetHierarchy(root);
    ra::MotionTree::TransitionInfo cut;
    cut.fromNode = fire.name;
    cut.toNode = idle.name;
    tree.AddTransition(cut);
    tree.Rebuild();

    Log log;
    LogListener listener(log);
    PlayList list(nullptr);
    ra::MotionTreeInstance motionTree(tree, nullptr, list);
    motionTree.ResetEnableBits();
    motionTree.StartRoots();
    ASSERT_EQ(Order(list), "fire");
    // Added after the roots have started, so the insert of fire is not in the log.
    list.AddListener(&listener);

    list.Advance(0.3f);
    // The first step leaves fire at 0.3 of its 0.4 seconds and the second takes it to 0.6, past
    // its end. The exit and the insert of idle happen while its clock moves, which is why they
    // come before the second "update:fire".
    list.Advance(0.3f);
    EXPECT_EQ(log, (Log{"update:fire", "exit:fire", "insert:idle", "update:fire", "remove:fire",
                        "update:idle"}));
    ASSERT_EQ(Order(list), "idle");
    // The new state gets the whole step of 0.3, not just the 0.2 left over after fire's end.
    EXPECT_EQ(list.GetState(0)->time, 0.3f);
    motionTree.ClearActive();
}

// Clears the whole list when it hears the first update.
class ClearingListener : public PlayList::PlayStateUpdate
{
public:
    explicit ClearingListener(PlayList& list) : m_list(list) {}
    bool OnUpdate(const char*, PlayState&) override
    {
        m_list.Clear(dca::Key::INVALID);
        return true;
    }

private:
    PlayList& m_list;
};

// The state being updated is itself removed from under the pass. B goes with it and gets no
// update, only its exit and removal, and the pass must end there without touching either state
// again.
TEST(PlayList, AListenerMayClearTheListInsideThePass)
{
    RecordingAnim anim(1.0f);
    Log log;
    LogListener logging(log);
    PlayList list(nullptr);
    PlayList::Handle handle;
    list.Insert(Motion("A", &anim), 2.0f, handle);
    list.Insert(Motion("B", &anim), 1.0f, handle);
    ClearingListener clearing(list);
    list.AddListener(&logging);
    list.AddListener(&clearing);
    // Still true although the list ends up empty.
    EXPECT_TRUE(list.Advance(0.1f));
    EXPECT_EQ(log, (Log{"update:A", "exit:A", "remove:A", "exit:B", "remove:B"}));
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(anim.liveInstances, 0);
    list.RemoveListener(&clearing);
}

// Answers false to its first notification, so the list deletes it.
class OneShotListener : public PlayList::PlayStateUpdate
{
public:
    explicit OneShotListener(int32_t& deleted) : m_deleted(deleted) {}
    // Counts deletions in a variable outside the object, the only place left to look once the list
    // has deleted it.
    ~OneShotListener() override { ++m_deleted; }
    bool OnInsert(const char*, PlayState&) override { return false; }
    bool OnUpdate(const char*, PlayState&) override { return false; }

private:
    int32_t& m_deleted;
};

// Two one-shot listeners stand side by side on purpose: once the first is deleted the second moves
// into its place, and a loop that stepped on regardless would skip it. Both must be deleted by the
// one insert, and the last listener must still hear it.
TEST(PlayList, AListenerAnsweringFalseIsDeletedAndTheNextAskedInItsPlace)
{
    RecordingAnim anim(1.0f);
    Log log;
    int32_t deleted = 0;
    LogListener first(log), last(log);
    PlayList list(nullptr);
    list.AddListener(&first);
    // Made with new because the list deletes it. The two log listeners are on the stack and answer
    // true.
    list.AddListener(new OneShotListener(deleted));
    list.AddListener(new OneShotListener(deleted));
    list.AddListener(&last);
    EXPECT_EQ(list.GetListenerCount(), 4u);
    PlayList::Handle handle;
    list.Insert(Motion("A", &anim), 0.0f, handle);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(list.GetListenerCount(), 2u);
    EXPECT_EQ(log, (Log{"insert:A", "insert:A"}));

    // Taking a listener off does not delete it, so this is fine for one on the stack. Only the
    // last is left to log the update.
    list.RemoveListener(&first);
    log.clear();
    list.Advance(0.1f);
    EXPECT_EQ(log, (Log{"update:A"}));
}

// Runs `steps` advances of a state of a 2-second loop at speed 1 carrying `modifier` and
// gives the weight after each.
std::vector<float> Weights(PlayState& state, ra::PlayState::Modifier* modifier,
                           const std::vector<float>& steps)
{
    // The animation is null, so the length has to be set here. The default play mode loops, so the
    // state does not end by itself during a fade.
    ra::MotionReference motion = Motion("M", nullptr);
    motion.length = 2.0f;
    state.Init(motion, nullptr);
    // The state takes over the modifier: callers pass one made with new and do not delete it. The
    // state is the caller's, so its life state and clock can be checked afterwards.
    state.AddModifier(modifier);
    std::vector<float> weights;
    for (const float seconds : steps)
    {
        state.Advance(seconds);
        weights.push_back(state.weight);
    }
    return weights;
}

void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Stops this helper on a size mismatch, before the loop could read past the shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "step " << i;
    }
}

// The weight is the curve at (clock - delay) / duration, turned round for a fade out. At 0.5 slow
// gives 0.5 x 0.5 = 0.25 and fast its square root. At 0.25 smooth step gives 3 x 0.0625 - 2 x
// 0.015625 = 0.15625. With a delay of 0.5 a clock of 1 is halfway, so 0.5.
TEST(TransitionModifier, FadesAlongItsCurveAndFinishesAtItsEnd)
{
    const int32_t kPlaying = PlayState::kLifePlaying;
    const int32_t kDead = PlayState::kLifeDead;
    struct Case
    {
        const char* what;
        int32_t curve;
        float duration, delay;
        bool fadeIn, killAtEnd;
        std::vector<float> steps;
        std::vector<float> weights;
        int32_t lifeAfter;
        // Whether the modifier has been taken off the state, which happens at the end of its time,
        // not when the weight is whole: the step curve is at 1 after 0.1 seconds but still
        // attached.
        bool finished;
    };
    const Case cases[] = {
        {"linear out, killed",
         ra::kCurveLinear,
         0.5f,
         0.0f,
         false,
         true,
         {0.25f, 0.25f},
         {0.5f, 0.0f},
         kDead,
         true},
        {"slow in",
         ra::kCurveSlow,
         1.0f,
         0.0f,
         true,
         false,
         {0.5f, 0.5f},
         {0.25f, 1.0f},
         kPlaying,
         true},
        {"fast in",
         ra::kCurveFast,
         1.0f,
         0.0f,
         true,
         false,
         {0.5f},
         {std::sqrt(0.5f)},
         kPlaying,
         false},
        {"smooth step in",
         ra::kCurveSmoothStep,
         1.0f,
         0.0f,
         true,
         false,
         {0.25f},
         {0.15625f},
         kPlaying,
         false},
        {"step in is whole at once",
         ra::kCurveStep,
         1.0f,
         0.0f,
         true,
         false,
         {0.1f},
         {1.0f},
         kPlaying,
         false},
        {"delayed linear in",
         ra::kCurveLinear,
         1.0f,
         0.5f,
         true,
         false,
         {0.25f, 0.75f},
         {0.0f, 0.5f},
         kPlaying,
         false},
        // No duration and no delay: finished at once, whole as soon as time has passed.
        {"no time in",
         ra::kCurveLinear,
         0.0f,
         0.0f,
         true,
         false,
         {0.01f, 0.5f},
         {1.0f, 1.0f},
         kPlaying,
         true},
        {"no time out, killed",
         ra::kCurveLinear,
         0.0f,
         0.0f,
         false,
         true,
         {0.01f},
         {0.0f},
         kDead,
         true},
        {"an unknown curve is linear",
         42,
         1.0f,
         0.0f,
         true,
         false,
         {0.25f},
         {0.25f},
         kPlaying,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayState state;
        auto* modifier =
            new ra::TransitionModifier(c.curve, c.duration, c.delay, c.fadeIn, c.killAtEnd);
        ExpectWeights(Weights(state, modifier, c.steps), c.weights);
        EXPECT_EQ(state.lifeState, c.lifeAfter);
        EXPECT_EQ(state.GetModifiers() == nullptr, c.finished);
        float clock = 0.0f;
        for (const float seconds : c.steps)
        {
            clock += seconds;
        }
        EXPECT_FLOAT_EQ(state.rawTime, clock);  // the clock runs under the fade
    }
}

TEST(TransitionInOutModifier, RisesHoldsFallsAndExitsOnce)
{
    RecordingAnim anim(2.0f);
    Log log;
    LogListener listener(log);  // outlives the list, which tells it of its end
    PlayList list(nullptr);
    list.AddListener(&listener);
    PlayList::Handle handle;
    // Play mode 1 holds at the end and the length is 2 seconds, so it is the modifier and not the
    // animation that ends the state.
    PlayState* state = list.Insert(Motion("T", &anim, 1), 0.0f, handle);
    // The modifier gets the list and the handle because it makes the state exit through the list,
    // so listeners hear of it when the fall begins, in the third step.
    state->AddModifier(new ra::TransitionInOutModifier(0.2f, 0.2f, 0.4f, list, handle));
    EXPECT_EQ(state->weight, 0.0f);
    log.clear();

    std::vector<float> weights;
    for (const float seconds : {0.1f, 0.2f, 0.2f, 0.1f})
    {
        list.Advance(seconds);
        weights.push_back(state->weight);
    }
    ExpectWeights(weights, {0.5f, 1.0f, 0.75f, 0.5f});
    EXPECT_FLOAT_EQ(state->time, 0.6f);
    EXPECT_EQ(log, (Log{"update:T", "update:T", "exit:T", "update:T", "update:T"}));
    log.clear();
    // The clock reaches 0.9, past the end of the fall. The exit was told at its start, so only the
    // removal follows. The state pointer is no longer valid after this.
    list.Advance(0.3f);
    EXPECT_EQ(log, (Log{"update:T", "remove:T"}));
    EXPECT_EQ(list.GetCount(), 0u);
}

// While stalled the weight is 0 and the clock stands still. The steps are exact binary fractions,
// so the sum meets 0.5 exactly and the comparisons can be exact too.
TEST(StallAnimPlayback, HoldsTheStateStillThenContinuesInTheSameStep)
{
    PlayState state;
    const std::vector<float> weights =
        Weights(state, new ra::StallAnimPlayback(0.5f), {0.25f, 0.125f});
    ExpectWeights(weights, {0.0f, 0.0f});
    EXPECT_EQ(state.rawTime, 0.0f);
    // 0.25 + 0.125 + 0.125 completes the stall of 0.5. This step is then also given to the clock
    // in full, and the modifier is gone.
    state.Advance(0.125f);
    EXPECT_EQ(state.weight, 1.0f);
    EXPECT_EQ(state.rawTime, 0.125f);
    EXPECT_EQ(state.GetModifiers(), nullptr);
}

// The drive picks what the variable controls: 1 the time, 2 the speed, 3 the weight. With any
// other number in the table no modifier is made and the state plays as usual, at weight 1.
TEST(VariableCallbackModifier, TheVariableDrivesTimeSpeedOrWeight)
{
    dca::DataBP blueprint;
    // The variable has to be in the blueprint before the data is built from it.
    blueprint.AddVariable(dca::GetKey("speed"));
    dca::Data variables(blueprint);
    struct Case
    {
        int32_t drive;
        float value, offset, scale;
        float step;
        float rawTime, weight;
        bool made;
    };
    const Case cases[] = {
        {1, 3.0f, 1.0f, 0.5f, 0.25f, 2.0f, 1.0f, true},   // time = (3 + 1) x 0.5
        {2, 2.0f, 0.0f, 1.0f, 0.25f, 0.5f, 1.0f, true},   // 0.25 s at twice the speed
        {3, 0.3f, 0.0f, 1.0f, 0.25f, 0.25f, 0.3f, true},  // the weight
        {3, 5.0f, 0.0f, 1.0f, 0.25f, 0.25f, 1.0f, true},  // a weight clamped to 1
        {0, 5.0f, 0.0f, 1.0f, 0.25f, 0.25f, 1.0f, false},
        {4, 5.0f, 0.0f, 1.0f, 0.25f, 0.25f, 1.0f, false},
    };
    RecordingAnim anim(10.0f);
    PlayList list(&variables);
    // Set before the inserts, because the modifier is expected on the state as soon as Insert
    // returns.
    list.SetModifierFactory(new ra::VariableCallbackFactory(&variables));
    for (const Case& c : cases)
    {
        SCOPED_TRACE("drive " + std::to_string(c.drive) + " value " + std::to_string(c.value));
        variables.SetVariable(dca::GetKey("speed"), c.value);
        ra::MotionReference motion = Motion("V", &anim);
        motion.secondaryFlag = c.drive;
        motion.secondaryAction = dca::GetKey("speed");
        motion.secondaryOffset = c.offset;
        motion.secondaryScale = c.scale;
        PlayList::Handle handle;
        PlayState* state = list.Insert(motion, 0.0f, handle);
        EXPECT_EQ(state->GetModifiers() != nullptr, c.made);
        list.Advance(c.step);
        EXPECT_FLOAT_EQ(state->rawTime, c.rawTime);
        EXPECT_FLOAT_EQ(state->weight, c.weight);
        list.Remove(handle, true);
        // A kill is carried out by the next pass, so a step of no time empties the list for the
        // next case.
        list.Advance(0.0f);
    }
}

// Compares counts of live allocations before and after, not absolute numbers, since the pools are
// shared with everything else in the process.
TEST(PlayList, StorageComesFromTheNamedPoolsAndGoesBack)
{
    RecordingAnim anim(1.0f);
    const size_t dynamicBefore = MemPoolStatistics(ra::GetAnimDynamicPool()).liveAllocations;
    size_t statesBefore = 0;
    MemPool* statePool = nullptr;
    {
        Log log;
        LogListener one(log), two(log);
        PlayList list(nullptr);
        PlayList::Handle handle;
        list.Insert(Motion("A", &anim), 0.0f, handle)->AddModifier(new ra::StallAnimPlayback(1.0f));
        list.AddListener(&one);
        list.AddListener(&two);  // past the inline slot
        MemPool* after[64];
        const int afterCount = MemPoolList(after, 64);
        for (int i = 0; i < afterCount; ++i)
        {
            if (std::string(MemPoolName(after[i])) == "ra::PlayState")
            {
                statePool = after[i];
            }
        }
        // Ends the test here if no pool of that name was listed, before the pointer is used.
        ASSERT_NE(statePool, nullptr);
        // Taken while the state and its modifier are alive, so after Clear the count must be lower
        // by exactly these two.
        statesBefore = MemPoolStatistics(statePool).liveAllocations;
        EXPECT_GE(statesBefore, 2u);  // the state and its modifier
        // A map node, an instance and the listener array.
        EXPECT_GE(MemPoolStatistics(ra::GetAnimDynamicPool()).liveAllocations, dynamicBefore + 3);
        list.Clear(dca::Key::INVALID);
        EXPECT_EQ(MemPoolStatistics(statePool).liveAllocations, statesBefore - 2);
    }
    // Equal again only once the list itself is gone, with the listener array it still held after
    // Clear.
    EXPECT_EQ(MemPoolStatistics(ra::GetAnimDynamicPool()).liveAllocations, dynamicBefore);
}

// With one state only index 0 is valid. The indices tried are the first one past the end, where an
// off-by-one check would slip, and one well beyond it.
TEST(PlayList, AStateIndexPastTheCountIsFatal)
{
    RecordingAnim anim(1.0f);
    PlayList list(nullptr);
    PlayList::Handle handle;
    list.Insert(Motion("A", &anim), 0.0f, handle);
    // Turns a fatal error into an exception while in scope, so the test can catch it and go on to
    // the next index.
    dbFatal::ScopedThrowingHandler fatal;
    for (const uint32_t index : {1u, 7u})
    {
        try
        {
            list.GetState(index);
            // Reached only if GetState returned, which is the failure being looked for.
            ADD_FAILURE() << "index " << index;
        }
        catch (const dbFatal::FatalException& error)
        {
            EXPECT_NE(std::string(error.what()).find("Invalid State index."), std::string::npos);
        }
    }
}
}  // namespace
