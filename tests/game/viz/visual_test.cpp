/*
 * Checks how a Visual keeps its behaviour and UI attachments, tells its observers, and answers
 * marker and detailed intersection queries. Small helper classes append a line to a shared Log
 * when they are called or deleted, and the tests compare the whole log, so both the set of calls
 * and their order are fixed. The helpers hold the log by reference and write to it from their
 * destructors, so it has to be declared before whatever uses it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/viz/vizfixtures.h"

namespace VizTest
{
namespace
{
class CountingBehaviour : public Visual::Behaviour
{
public:
    CountingBehaviour(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~CountingBehaviour() override { m_log.push_back(m_name + ".deleted"); }
    bool Update(float /*elapsed*/) override
    {
        m_log.push_back(m_name + ".Update");
        return true;
    }
    void Attach(Visual* visual) override
    {
        m_log.push_back(m_name + ".Attach");
        attached = visual;
    }
    // Left public so that a test can see which visual Attach was given.
    Visual* attached = nullptr;

private:
    Log& m_log;
    std::string m_name;
};

class RecordingUI : public Visual::UI
{
public:
    RecordingUI(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~RecordingUI() override { m_log.push_back(m_name + ".deleted"); }

private:
    Log& m_log;
    std::string m_name;
};

// Tells the log and, when asked, detaches itself (or another observer) while it is told.
class Watcher : public VisualObserver
{
public:
    Watcher(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void OnVisualDestroyed(Visual* visual) override
    {
        m_log.push_back(m_name + " heard " + visual->GetName());
        if (detach != nullptr)
        {
            visual->DetachObserver(detach);
        }
    }
    // The observer to detach during the call, which may be this one or another; null detaches
    // none.
    VisualObserver* detach = nullptr;

private:
    Log& m_log;
    std::string m_name;
};
}  // namespace

TEST(Visual, BehaviourAndUIAreOwnedAndReplaced)
{
    // Outlives the inner scope, so the entries written while the visual is destroyed can still be
    // read.
    Log log;
    {
        TestObject visual(-1, ObjectSetup{.name = "v"}, log);
        auto* first = new CountingBehaviour(log, "first");
        visual.SetBehaviour(first);
        EXPECT_EQ(first->attached, &visual);
        visual.Update(0.1f, false);
        // Deletes the first behaviour, so the pointer "first" must not be used from here on.
        visual.SetBehaviour(new CountingBehaviour(log, "second"));
        visual.SetBehaviour(nullptr);
        EXPECT_EQ(visual.GetBehaviour(), nullptr);
        visual.Update(0.1f, false);
        // The old behaviour is deleted before the new one is attached. Setting null deletes
        // "second" without an Attach, and the last Update logs the visual alone because no
        // behaviour is left to run.
        EXPECT_EQ(log, (Log{"first.Attach", "v.Update", "first.Update", "first.deleted",
                            "second.Attach", "second.deleted", "v.Update"}));
        log.clear();
        visual.SetBehaviour(new CountingBehaviour(log, "kept"));
        visual.SetUI(new RecordingUI(log, "ui1"));
        visual.SetUI(new RecordingUI(log, "ui2"));
        EXPECT_EQ(log, (Log{"kept.Attach", "ui1.deleted"}));
        log.clear();
    }
    // The destructor deletes the behaviour, then the UI attachment.
    EXPECT_EQ(log, (Log{"kept.deleted", "ui2.deleted"}));
}

TEST(Visual, ObserverDetachingWhileToldIsNotCalledAgain)
{
    Log log;
    TestObject visual(-1, ObjectSetup{.name = "v"}, log);
    Watcher first(log, "first");
    Watcher second(log, "second");
    Watcher third(log, "third");
    first.detach = &first;
    // "third" comes after "second" in the list, so it is taken out before its turn and must not
    // hear even this first notification.
    second.detach = &third;
    visual.AttachObserver(&first);
    visual.AttachObserver(&second);
    visual.AttachObserver(&third);
    visual.NotifyObservers();
    EXPECT_EQ(log, (Log{"first heard v", "second heard v"}));
    log.clear();
    visual.NotifyObservers();
    // "first" and "third" are gone by now. "second" detaches "third" once more, which has to be
    // harmless.
    EXPECT_EQ(log, (Log{"second heard v"}));
}

TEST(Visual, MarkersAndDetailedTestsAnswerNothing)
{
    Log log;
    TestObject visual(-1, ObjectSetup{}, log);
    Math::Matrix43f transform;
    transform.SetIdentityWithTranslation({1.0f, 2.0f, 3.0f});
    visual.SetTransform(transform);
    EXPECT_EQ(visual.GetTransform().Row(3), (Math::Vector3f{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(visual.FindMarker("muzzle"), -1);
    Math::Matrix43f out;
    EXPECT_FALSE(visual.GetMarkerTransform(0, out));
    // The result is false, yet out receives the visual's own transform, so its translation row is
    // (1, 2, 3).
    EXPECT_EQ(out.Row(3), (Math::Vector3f{1.0f, 2.0f, 3.0f}));
    Math::Vector3f hit{9.0f, 9.0f, 9.0f};
    EXPECT_FALSE(visual.IntersectSphereDetailed({{0.0f, 0.0f, 0.0f}, 5.0f}, hit));
    EXPECT_FALSE(visual.IntersectRayDetailed({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, hit, true));
}
}  // namespace VizTest
