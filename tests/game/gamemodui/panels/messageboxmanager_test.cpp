/*
 * Runs the message box manager without a movie: a derived manager overrides the outgoing calls,
 * records them and plays the movie's part by naming each box. A test opens boxes, then feeds in an
 * event, a closing or a poll, and compares the recorded calls, active edges and results. Callers
 * and results identify a box by its integer id, while movie calls and events use the name the
 * movie returned, so both appear side by side. Monitors with scripted answers stand in for
 * whatever would normally settle a box from outside.
 */
#include "game/gamemodui/panels/messageboxmanager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "kits/gfx/gfxvalue.h"
#include "support/tracecapture.h"

namespace
{
// One call into the movie, its arguments kept.
struct Call
{
    std::string function;
    // Stored values rather than the caller's array, so a test can inspect the arguments long after
    // the call has returned.
    std::vector<GFxStoredValue> args;
};

// A manager whose movie names boxes "box<n>" and records every call and edge.
class RecordingManager : public MessageBoxManager
{
public:
    // Records the call before deciding the answer, so a refused call still shows up in the list.
    // Only a create writes to result; other functions just return true. With failCreate set, every
    // function returns false, not creates alone.
    bool Invoke(const char* function, GFxValue* result, const GFxValue* args,
                uint32_t argCount) override
    {
        Call call{function, {}};
        for (uint32_t i = 0; i < argCount; ++i)
        {
            call.args.emplace_back(args[i]);
        }
        if (deleteSink != nullptr && call.function == "Receive_DeleteMessageBox")
        {
            ++*deleteSink;
        }
        calls.push_back(std::move(call));
        if (failCreate || std::string(function) != "Receive_CreateMessageBox")
        {
            return !failCreate;
        }
        // A member holds the name because MakeString is given a bare pointer: the characters stay
        // valid after this returns, until the next create replaces them. Names count separately
        // from the manager's ids but match them while every create succeeds: the first box is
        // "box0", the third "box2".
        m_answer = "box" + std::to_string(m_created++);
        if (result != nullptr)
        {
            *result = GFxValue::MakeString(m_answer.c_str());
        }
        return true;
    }
    // The list keeps the order of registration, which the map, sorted by name, would lose. The map
    // is what lets a test fire an event by its name.
    void RegisterCallback(const char* event, EventDelegate handler) override
    {
        registered.push_back(event);
        handlers[event] = handler;
    }
    void OnActiveChanged(bool active) override { edges.push_back(active); }

    // Compares whole names, so the two button text functions, which differ in one digit, are
    // counted apart.
    size_t CountCalls(const std::string& function) const
    {
        size_t count = 0;
        for (const Call& call : calls)
        {
            count += call.function == function ? 1 : 0;
        }
        return count;
    }

    // Result delegate target.
    void OnResult(int32_t id, int32_t kind) { results.push_back({id, kind}); }
    // A result delegate that closes its own box.
    void OnResultClosing(int32_t id, int32_t kind)
    {
        // The result is stored before the box is closed, so the test sees it whatever the closing
        // does.
        OnResult(id, kind);
        DeactivateMessageBox(id);
    }
    // The delegate points at this manager, which therefore receives the results of its own boxes.
    ResultDelegate Recorder()
    {
        return fastdelegate::MakeDelegate(this, &RecordingManager::OnResult);
    }

    bool failCreate = false;
    size_t* deleteSink = nullptr;  // counts deletes beyond the manager's life
    std::vector<Call> calls;
    std::vector<std::string> registered;
    std::map<std::string, EventDelegate> handlers;
    std::vector<bool> edges;
    std::vector<std::pair<int32_t, int32_t>> results;

private:
    std::string m_answer;
    int32_t m_created = 0;
};

// Answers a fixed code and counts its polls; its destruction is counted too.
class FixedMonitor : public MessageBoxStateMonitor
{
public:
    // The counter belongs to the test and must outlive the monitor, since the destructor writes to
    // it. It may be null when nobody counts.
    FixedMonitor(int32_t code, int32_t* destroyed) : m_code(code), m_destroyed(destroyed) {}
    ~FixedMonitor() override
    {
        if (m_destroyed != nullptr)
        {
            ++*m_destroyed;
        }
    }
    int32_t Poll(int32_t) override
    {
        ++polls;
        return m_code;
    }
    int32_t polls = 0;

private:
    int32_t m_code;
    int32_t* m_destroyed;
};

const LocString kTitle(std::u16string_view(u"Title"));
const LocString kText(std::u16string_view(u"Text"));

TEST(MessageBoxManagerTest, IdsCountFromZeroAndAreNeverReused)
{
    RecordingManager manager;
    EXPECT_EQ(manager.CreateSimpleMessageBox(kTitle, kText, 3, 0), 0);
    EXPECT_EQ(manager.CreateSimpleMessageBox(kTitle, kText, 3, 0), 1);
    // Closing box 0 before the third create is the point of the test: ids taken from the list's
    // size would now give 1 again, and ids taken from the first gap would give 0.
    manager.DeactivateMessageBox(0);
    EXPECT_EQ(manager.CreateSimpleMessageBox(kTitle, kText, 3, 0), 2);
    EXPECT_EQ(manager.GetBoxIds(), (std::vector<int32_t>{1, 2}));
}

TEST(MessageBoxManagerTest, ActiveChangesReportBothEdgesOnce)
{
    RecordingManager manager;
    const int32_t first = manager.CreateSimpleMessageBox(kTitle, kText, 1, 2);
    EXPECT_EQ(manager.edges, (std::vector<bool>{true}));
    const int32_t second = manager.CreateSimpleMessageBox(kTitle, kText, 1, 2);
    EXPECT_EQ(manager.edges.size(), 1u);  // a second box is no edge
    manager.DeactivateMessageBox(first);
    EXPECT_EQ(manager.edges.size(), 1u);  // nor is closing the older of two
    manager.DeactivateMessageBox(second);
    EXPECT_EQ(manager.edges, (std::vector<bool>{true, false}));

    // Deleting all: one delete call each, in list order, and one false edge.
    manager.CreateSimpleMessageBox(kTitle, kText, 1, 2);
    manager.CreateSimpleMessageBox(kTitle, kText, 1, 2);
    // Forgets the creates and the earlier deletes, so the two calls checked below can only come
    // from deleting all. A count of two also rules out a box being shown again in between.
    manager.calls.clear();
    manager.DeleteAllMessageBoxes();
    ASSERT_EQ(manager.calls.size(), 2u);
    // Names go on counting over closed boxes: two were made and closed above, so these are the
    // third and fourth.
    EXPECT_EQ(manager.calls[0].args[0].GetString(), "box2");
    EXPECT_EQ(manager.calls[1].args[0].GetString(), "box3");
    EXPECT_EQ(manager.edges, (std::vector<bool>{true, false, true, false}));
}

// A movie that draws one box at a time hides it with the closed box: the newest box still open
// is shown again with its texts, whichever of the boxes closed; closing the last, or all at
// once, shows nothing.
TEST(MessageBoxManagerTest, ClosingABoxShowsTheNewestOpenOneAgain)
{
    RecordingManager manager;
    const int32_t notice =
        manager.CreateSimpleMessageBox(LocString(u"Offline"), LocString(u"No service"), 3, 0);
    const int32_t wait =
        manager.CreateSimpleMessageBox(LocString(u"Wait"), LocString(u"..."), 0, 0);
    const int32_t third = manager.CreateSimpleMessageBox(kTitle, kText, 1, 2);
    manager.calls.clear();
    // Closing the newest box brings back "Wait"; closing the oldest afterwards brings back "Wait"
    // once more, hence two show calls.
    manager.DeactivateMessageBox(third);
    manager.DeactivateMessageBox(notice);
    ASSERT_EQ(manager.CountCalls("Receive_ShowMessageBox"), 2u);
    // The show call must come last, after the delete of the closed box. This reference is good
    // only until calls is cleared below.
    const Call& last = manager.calls.back();
    ASSERT_EQ(last.function, "Receive_ShowMessageBox");
    ASSERT_EQ(last.args.size(), 5u);
    EXPECT_EQ(last.args[0].GetString(), "box1");
    EXPECT_EQ(last.args[1].GetStringW(), u"Wait");
    EXPECT_EQ(last.args[2].GetStringW(), u"...");
    manager.calls.clear();
    manager.DeactivateMessageBox(wait);
    EXPECT_EQ(manager.CountCalls("Receive_ShowMessageBox"), 0u);
}

TEST(MessageBoxManagerTest, KeyPressAnswersWithTheCancellingKind)
{
    struct Case
    {
        int32_t kind1, kind2;
        int32_t answer;  // 0: the key press is ignored
    };
    // Kinds 2 and 4 answer a key press, on either button: {4, 1} answers 4 from the first and {1,
    // 2} answers 2 from the second. A box with neither, such as {1, 3}, stays open.
    const Case cases[] = {{2, 4, 4}, {4, 1, 4}, {1, 3, 0}, {1, 2, 2}, {0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.kind1 << "," << c.kind2);
        RecordingManager manager;
        const int32_t id =
            manager.CreateMessageBox(kTitle, kText, c.kind1, c.kind2, manager.Recorder(), nullptr);
        manager.OnPressKey("box0");
        if (c.answer == 0)
        {
            EXPECT_TRUE(manager.results.empty());
            EXPECT_NE(manager.FindBox(id), nullptr);
        }
        else
        {
            EXPECT_EQ(manager.results, (std::vector<std::pair<int32_t, int32_t>>{{id, c.answer}}));
            EXPECT_EQ(manager.FindBox(id), nullptr);
        }
    }
}

TEST(MessageBoxManagerTest, ButtonEventsCallTheDelegateWithTheirKind)
{
    struct Case
    {
        const char* event;
        std::vector<std::pair<int32_t, int32_t>> results;
    };
    // Each pair is box id and kind. The close button closes the box but reports nothing.
    const Case cases[] = {{"OnButton1", {{0, 1}}}, {"OnButton2", {{0, 2}}}, {"OnCloseButton", {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.event);
        RecordingManager manager;
        // Fills the handlers map. Without it the lookups below would insert empty delegates
        // instead of finding the manager's.
        manager.RegisterEventCallbacks();
        manager.CreateMessageBox(kTitle, kText, 1, 2, manager.Recorder(), nullptr);
        manager.handlers["OnButton1"]("box9");  // no such box: ignored
        manager.handlers["OnButton1"]("box");   // nor a prefix of a name
        EXPECT_TRUE(manager.HasMessageBoxes());
        manager.handlers[c.event]("box0");
        EXPECT_EQ(manager.results, c.results);
        EXPECT_FALSE(manager.HasMessageBoxes());
        // One delete in total, so the two ignored events sent none.
        EXPECT_EQ(manager.CountCalls("Receive_DeleteMessageBox"), 1u);
    }
}

TEST(MessageBoxManagerTest, RegistersTheFourEventsInOrder)
{
    RecordingManager manager;
    manager.RegisterEventCallbacks();
    EXPECT_EQ(manager.registered,
              (std::vector<std::string>{"OnButton1", "OnButton2", "OnCloseButton", "OnPressKey"}));
}

TEST(MessageBoxManagerTest, DelegateClosingItsOwnBoxSendsOneDelete)
{
    RecordingManager manager;
    const int32_t id = manager.CreateMessageBox(
        kTitle, kText, 1, 2,
        fastdelegate::MakeDelegate(&manager, &RecordingManager::OnResultClosing), nullptr);
    // Both the button event and the delegate close the box. Whichever comes second finds no such
    // id, which accounts for the single trace and for there being only one delete and one false
    // edge.
    testsupport::TraceCapture traces("couldn't find messagebox");
    manager.OnButton1("box0");
    EXPECT_EQ(traces.Count(), 1u);
    EXPECT_EQ(manager.results, (std::vector<std::pair<int32_t, int32_t>>{{id, 1}}));
    EXPECT_EQ(manager.CountCalls("Receive_DeleteMessageBox"), 1u);
    EXPECT_EQ(manager.edges, (std::vector<bool>{true, false}));
}

TEST(MessageBoxManagerTest, MonitorCodesResolveOrCloseTheBox)
{
    struct Case
    {
        int32_t code;
        bool open;  // the box stays
        std::vector<std::pair<int32_t, int32_t>> results;
    };
    // Code 0 keeps waiting, 1 answers with the first kind and 2 with the second, while 3 closes
    // without a result. Other codes count as the second: 5 and -1 both give {0, 8}. Kinds 7 and 8
    // differ from the button numbers, so the result is shown to carry the kind.
    const Case cases[] = {
        {0, true, {}},  {1, false, {{0, 7}}}, {2, false, {{0, 8}}},
        {3, false, {}}, {5, false, {{0, 8}}}, {-1, false, {{0, 8}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        RecordingManager manager;
        int32_t destroyed = 0;
        manager.CreateMessageBox(kTitle, kText, 7, 8, manager.Recorder(),
                                 std::make_unique<FixedMonitor>(c.code, &destroyed));
        manager.calls.clear();
        manager.PollStateMonitors();
        EXPECT_EQ(manager.HasMessageBoxes(), c.open);
        EXPECT_EQ(manager.results, c.results);
        // The box owns its monitor: closing the box destroys it exactly once, and an open box
        // keeps it.
        EXPECT_EQ(destroyed, c.open ? 0 : 1);
        EXPECT_EQ(manager.CountCalls("Receive_DeleteMessageBox"), c.open ? 0u : 1u);
    }
}

// A monitor that opens a box and closes another while it is polled.
class MeddlingMonitor : public MessageBoxStateMonitor
{
public:
    // The victim is given by id, which may belong to a box not yet created, as ids are
    // predictable.
    MeddlingMonitor(MessageBoxManager& manager, int32_t victim)
        : m_manager(manager), m_victim(victim)
    {
    }
    int32_t Poll(int32_t) override
    {
        // The list grows and then shrinks while PollStateMonitors is still working through it.
        // Returning 0 keeps the meddler's own box open.
        m_manager.CreateSimpleMessageBox(kTitle, kText, 3, 0);
        m_manager.DeactivateMessageBox(m_victim);
        return 0;
    }

private:
    MessageBoxManager& m_manager;
    int32_t m_victim;
};

TEST(MessageBoxManagerTest, PollingSurvivesBoxesOpenedAndClosedByAMonitor)
{
    RecordingManager manager;
    int32_t destroyed = 0;
    // Box 0 meddles, box 1 is closed by it before its turn, box 2 would close if polled.
    manager.CreateMessageBox(kTitle, kText, 1, 2, manager.Recorder(),
                             std::make_unique<MeddlingMonitor>(manager, 1));
    // Code 1 would report {1, 1} if this monitor were polled, so empty results prove that its turn
    // was skipped.
    manager.CreateMessageBox(kTitle, kText, 1, 2, manager.Recorder(),
                             std::make_unique<FixedMonitor>(1, &destroyed));
    manager.PollStateMonitors();
    EXPECT_EQ(destroyed, 1);  // closed by the meddler, never polled
    EXPECT_TRUE(manager.results.empty());
    EXPECT_EQ(manager.GetBoxIds(), (std::vector<int32_t>{0, 2}));  // the new box waits
}

TEST(MessageBoxManagerTest, LabelsOfKindsWithoutStandardTextAreTheCallersOrEmpty)
{
    RecordingManager manager;
    // Kind 0 on both buttons: the first keeps the caller's "Go", the second has no text and is
    // sent empty. The create call carries title, text and the two labels, in that order.
    manager.CreateMessageBoxWithButtonTexts(kTitle, kText, LocString(std::u16string_view(u"Go")),
                                            LocString(), 0, 0, {}, nullptr);
    ASSERT_EQ(manager.calls.size(), 1u);
    const Call& call = manager.calls[0];
    ASSERT_EQ(call.args.size(), 4u);
    EXPECT_EQ(call.args[0], GFxStoredValue::StringW(u"Title"));
    EXPECT_EQ(call.args[1], GFxStoredValue::StringW(u"Text"));
    EXPECT_EQ(call.args[2], GFxStoredValue::StringW(u"Go"));
    EXPECT_EQ(call.args[3], GFxStoredValue::StringW(u""));
    // A standard kind ignores the caller's label.
    manager.CreateMessageBoxWithButtonTexts(kTitle, kText, LocString(std::u16string_view(u"Go")),
                                            LocString(), 3, 0, {}, nullptr);
    // Compared with the manager's own label for kind 3, so the test does not depend on the
    // wording.
    EXPECT_EQ(manager.calls[1].args[2],
              GFxStoredValue::StringW(MessageBoxManager::GetButtonKindLabel(3).GetText()));
}

TEST(MessageBoxManagerTest, AFailedCreateKeepsAnUnnamedBoxUntilClosedById)
{
    RecordingManager manager;
    // Stays set to the end, so the movie also refuses anything sent while closing; the box must
    // leave the list regardless.
    manager.failCreate = true;
    const int32_t id = manager.CreateSimpleMessageBox(kTitle, kText, 3, 0);
    EXPECT_EQ(id, 0);
    ASSERT_NE(manager.FindBox(id), nullptr);
    EXPECT_EQ(manager.FindBox(id)->name, "");
    EXPECT_TRUE(manager.HasMessageBoxes());
    manager.DeactivateMessageBox(id);
    EXPECT_FALSE(manager.HasMessageBoxes());
    manager.DeactivateMessageBox(id);  // already closed: traced, nothing changes
    // The second close adds no further false edge.
    EXPECT_EQ(manager.edges, (std::vector<bool>{true, false}));
}

TEST(MessageBoxManagerTest, ButtonTextUpdatesNameTheBox)
{
    RecordingManager manager;
    const int32_t id = manager.CreateSimpleMessageBox(kTitle, kText, 0, 0);
    manager.calls.clear();
    manager.UpdateButton1Text(id, LocString(std::u16string_view(u"9")));
    // Must send nothing: the two calls found below are the updates before and after it.
    manager.UpdateButton2Text(id + 1, LocString(std::u16string_view(u"x")));  // no such box
    manager.UpdateButton2Text(id, LocString(std::u16string_view(u"8")));
    ASSERT_EQ(manager.calls.size(), 2u);
    EXPECT_EQ(manager.calls[0].function, "Receive_UpdateMessageBoxButton1Text");
    // The caller passes an id, but the movie is told the box's name.
    EXPECT_EQ(manager.calls[0].args[0], GFxStoredValue::String("box0"));
    EXPECT_EQ(manager.calls[0].args[1], GFxStoredValue::StringW(u"9"));
    EXPECT_EQ(manager.calls[1].function, "Receive_UpdateMessageBoxButton2Text");
}

TEST(MessageBoxManagerTest, DestructionSendsNothingAndFreesMonitors)
{
    // Both counters sit outside the inner scope, because they are written through pointers and
    // read after the manager is gone.
    int32_t destroyed = 0;
    size_t deletes = 0;
    {
        RecordingManager manager;
        manager.deleteSink = &deletes;
        manager.CreateMessageBox(kTitle, kText, 1, 2, {},
                                 std::make_unique<FixedMonitor>(0, &destroyed));
    }
    EXPECT_EQ(deletes, 0u);
    EXPECT_EQ(destroyed, 1);
}
TEST(MessageBoxManagerTest, OpeningABoxShowsAHiddenCursor)
{
    // Hidden explicitly, since the cursor's state lies outside the manager and earlier tests open
    // boxes too.
    Plat::Input::ShowCursor(false);
    RecordingManager manager;
    manager.CreateSimpleMessageBox(kTitle, kText, 3, 0);
    EXPECT_TRUE(Plat::Input::IsCursorVisible());
}
}  // namespace
