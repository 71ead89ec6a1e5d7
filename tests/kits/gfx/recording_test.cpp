/*
 * Exercises RecordingMovieView, a view that plays no movie but answers calls from tables filled
 * beforehand and journals what it is asked. The tests follow an Invoke to its answer, array
 * answers through the return array, variables, and FSCommands raised or queued into a handler. The
 * rest is about lifetime: the view holds counted references to its handler and its definition, and
 * those counts must stay right when a callback drops the view or many threads share it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "kits/gfx/gfx.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
// Records what it receives; counts its own destruction.
class RecordingHandler : public GFxFSCommandHandler
{
public:
    // The counter is optional, and when given it must outlive the handler, whose destructor writes
    // to it.
    explicit RecordingHandler(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~RecordingHandler() override
    {
        if (m_destroyed != nullptr)
        {
            ++*m_destroyed;
        }
    }
    // The command is stored before onCallback runs, so a callback can look at received.back() to
    // see what it was called for. lastView is a plain pointer that takes no reference; it serves
    // for comparing and doesn't keep the view alive.
    void Callback(GFxMovieView* view, const char* command, const char* args) override
    {
        received.push_back({command, args});
        lastView = view;
        if (onCallback)
        {
            onCallback();
        }
    }

    std::vector<std::pair<std::string, std::string>> received;
    GFxMovieView* lastView = nullptr;
    std::function<void()> onCallback;

private:
    int* m_destroyed;
};

// A view that counts its destruction.
class CountedView : public RecordingMovieView
{
public:
    // Unlike the handler's, this counter is required, because the destructor writes through it
    // without a check.
    explicit CountedView(int* destroyed) : m_destroyed(destroyed) {}
    ~CountedView() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

GFxValue Path(const char* path)
{
    return GFxValue::MakeString(path);
}

TEST(RecordingMovieViewTest, AnswersFromItsTable)
{
    GFxPtr<RecordingMovieView> view(GFxNew<RecordingMovieView>());
    // This answer names only the method and serves as the fallback. The next one is also keyed by
    // the first argument and wins when that matches: "/wide" gets 640, while "/narrow" or no
    // argument gets 120.
    view->SetAnswer("Receive_GetMovieClipWidth", GFxStoredValue::Number(120));
    view->SetAnswer("Receive_GetMovieClipWidth", GFxStoredValue::String("/wide"),
                    GFxStoredValue::Number(640));
    view->SetAnswer("ConvertNameToTarget", GFxStoredValue::String("/menu/ok"));
    view->SetAnswer("Receive_GetMouseOver", GFxStoredValue::String("yes"));  // a wrong kind
    // A method marked missing makes Invoke return false, whereas a method merely without an answer
    // succeeds with undefined.
    view->SetMissing("Receive_HitTest");

    struct Case
    {
        const char* method;
        const char* firstArg;  // null for no arguments
        bool succeeds;
        GFxStoredValue result;
    };
    const Case cases[] = {
        {"Receive_GetMovieClipWidth", "/wide", true, GFxStoredValue::Number(640)},
        {"Receive_GetMovieClipWidth", "/narrow", true, GFxStoredValue::Number(120)},
        {"Receive_GetMovieClipWidth", nullptr, true, GFxStoredValue::Number(120)},
        {"ConvertNameToTarget", "ok", true, GFxStoredValue::String("/menu/ok")},
        {"Receive_GetMouseOver", "/a", true, GFxStoredValue::String("yes")},
        {"Receive_SetText", "/a", true, GFxStoredValue()},  // no answer: undefined
        {"Receive_HitTest", nullptr, false, GFxStoredValue()},
        {"receive_gethittest", nullptr, true, GFxStoredValue()},  // names are exact
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.method) + " " + (c.firstArg ? c.firstArg : "-"));
        // For a row without arguments this value is built from a null pointer but not passed on,
        // since the call below then gets a null array and a count of 0.
        GFxValue args[1] = {Path(c.firstArg)};
        // A start value that no row expects, so a result left untouched would show, also for the
        // call that fails.
        GFxValue result = GFxValue::MakeNumber(99);  // overwritten either way
        const bool ok =
            view->Invoke(c.method, &result, c.firstArg ? args : nullptr, c.firstArg ? 1 : 0);
        EXPECT_EQ(ok, c.succeeds);
        EXPECT_EQ(GFxStoredValue(result), c.result);
    }
    EXPECT_EQ(view->InvokeCount("Receive_GetMovieClipWidth"), 3u);
    EXPECT_EQ(view->InvokeCount("Receive_HitTest"), 1u);  // failed calls are journalled too

    // A later answer replaces the earlier one of the same key.
    view->SetAnswer("Receive_GetMovieClipWidth", GFxStoredValue::String("/wide"),
                    GFxStoredValue::Number(1));
    GFxValue wide[1] = {Path("/wide")};
    GFxValue result;
    EXPECT_TRUE(view->Invoke("Receive_GetMovieClipWidth", &result, wide, 1));
    EXPECT_EQ(result.number, 1.0);
    // Clearing also takes back the missing mark: Receive_HitTest failed above and now succeeds
    // with undefined.
    view->ClearAnswers();
    EXPECT_TRUE(view->Invoke("Receive_HitTest", &result, nullptr, 0));
    EXPECT_TRUE(result.IsUndefined());
}

TEST(RecordingMovieViewTest, ArrayAnswersAreServedFromTheReturnArray)
{
    GFxPtr<RecordingMovieView> view(GFxNew<RecordingMovieView>());
    view->SetArrayAnswer("Receive_GetMovieClipBounds", GFxStoredValue::String("/bar"),
                         {GFxStoredValue::Number(10), GFxStoredValue::Number(110),
                          GFxStoredValue::Number(5), GFxStoredValue::Number(25)});
    view->SetArrayAnswer("Receive_GetTooltipInfo",
                         {GFxStoredValue::String("/slot3"), GFxStoredValue::Number(7),
                          GFxStoredValue::String("$1000001"), GFxStoredValue::String(""),
                          GFxStoredValue::String(""), GFxStoredValue::String("")});

    float bounds[4] = {-1, -1, -1, -1};
    // An array answer reaches the return array only when its method is invoked; setting it isn't
    // enough.
    EXPECT_FALSE(view->GetVariableArray(kGFxReturnValueArray, 0, bounds, 4));  // not yet filled

    GFxValue args[2] = {Path("/bar"), GFxValue::MakeBool(true)};
    GFxValue result;
    // The lookup goes by the first argument, so the additional boolean doesn't prevent the match.
    // The call itself answers true, and the four numbers have to be fetched separately.
    ASSERT_TRUE(view->Invoke("Receive_GetMovieClipBounds", &result, args, 2));
    EXPECT_TRUE(result.IsBool() && result.boolean);

    struct Read
    {
        uint32_t index;
        uint32_t count;
        bool succeeds;
    };
    // A read must fit whole: index 1 with count 3 ends exactly at 4, while 0 with 5 runs past. The
    // last row guards against overflow, because 0xFFFFFFFF + 2 wraps to 1 in 32 bits and would
    // pass a plain check of the sum against 4.
    const Read reads[] = {{0, 4, true},  {1, 3, true},  {0, 0, true},
                          {0, 5, false}, {4, 1, false}, {0xFFFFFFFFu, 2, false}};
    for (const Read& r : reads)
    {
        SCOPED_TRACE(r.index);
        float out[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        EXPECT_EQ(view->GetVariableArray(kGFxReturnValueArray, r.index, out, r.count), r.succeeds);
        if (r.succeeds && r.count > 0)
        {
            const float expected[4] = {10, 110, 5, 25};
            EXPECT_EQ(out[0], expected[r.index]);
        }
        else if (!r.succeeds)
        {
            EXPECT_EQ(out[0], -1.0f);  // a failed read leaves the output alone
        }
    }

    // The tooltip answer replaces the array; mixed contents read as values, not as floats.
    ASSERT_TRUE(view->Invoke("Receive_GetTooltipInfo", &result, nullptr, 0));
    GFxValue info[6];
    ASSERT_TRUE(view->GetVariableArray(kGFxReturnValueArray, 0, info, 6));
    EXPECT_STREQ(info[0].string, "/slot3");
    EXPECT_EQ(info[1].number, 7.0);
    EXPECT_STREQ(info[2].string, "$1000001");
    // The range starts with a text, so the float read is refused as a whole. Starting at index 1
    // it covers just the number 7 and succeeds.
    EXPECT_FALSE(view->GetVariableArray(kGFxReturnValueArray, 0, bounds, 2));
    EXPECT_TRUE(view->GetVariableArray(kGFxReturnValueArray, 1, bounds, 1));
}

TEST(RecordingMovieViewTest, FloatReadsRefuseWhatIsNotAFiniteNumber)
{
    const double inf = std::numeric_limits<double>::infinity();
    const GFxStoredValue bad[] = {GFxStoredValue::Number(std::nan("")), GFxStoredValue::Number(inf),
                                  GFxStoredValue::Number(-inf),         GFxStoredValue::String("3"),
                                  GFxStoredValue::Bool(true),           GFxStoredValue()};
    for (const GFxStoredValue& value : bad)
    {
        GFxPtr<RecordingMovieView> view(GFxNew<RecordingMovieView>());
        // The good number stands before the bad value on purpose: a read that converted and wrote
        // one element after the other would have put 1 into out[0] before failing.
        view->SetVariableArray("_level0.a", {GFxStoredValue::Number(1), value});
        float out[2] = {-1, -1};
        EXPECT_FALSE(view->GetVariableArray("_level0.a", 0, out, 2));
        EXPECT_EQ(out[0], -1.0f);
        // With a count of 1 the bad value lies outside the range and must not matter.
        EXPECT_TRUE(view->GetVariableArray("_level0.a", 0, out, 1));
    }
}

TEST(RecordingMovieViewTest, VariablesKeepCopiesOfWhatWasSet)
{
    GFxPtr<RecordingMovieView> view(GFxNew<RecordingMovieView>());
    std::u16string text = u"Player 1";
    ASSERT_TRUE(view->SetVariable("_level0.name", GFxValue::MakeStringW(text.c_str())));
    text.assign(u"changed");
    GFxValue read;
    ASSERT_TRUE(view->GetVariable(&read, "_level0.name"));
    EXPECT_EQ(std::u16string(read.stringW), u"Player 1");
    EXPECT_FALSE(view->GetVariable(&read, "_level0.other"));
    EXPECT_EQ(view->GetJournal().Count(GFxJournalKind::SetVariable, "_level0.name"), 1u);
    // Both reads count, including the one that found no variable.
    EXPECT_EQ(view->GetJournal().Count(GFxJournalKind::GetVariable), 2u);
}

TEST(RecordingMovieViewTest, RaisesFSCommandsIntoTheHandler)
{
    GFxPtr<RecordingMovieView> view(GFxNew<RecordingMovieView>());
    view->RaiseFSCommand("OnPress", "/lost");  // no handler yet: journalled only
    GFxPtr<RecordingHandler> handler(GFxNew<RecordingHandler>());
    view->SetFSCommandHandler(handler.Get());
    // One reference belongs to the test and one to the view, so the view can go on using a handler
    // its creator has let go.
    EXPECT_EQ(handler->GetRefCount(), 2);

    view->RaiseFSCommand("OnPress", "/button_ok");
    view->RaiseFSCommand("OnChat", std::string(1500, 'x').c_str());
    // Null pointers must arrive as empty strings, since the handler builds std::string objects
    // from both.
    view->RaiseFSCommand(nullptr, nullptr);
    ASSERT_EQ(handler->received.size(), 3u);
    // The parentheses around the pair are needed: the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces.
    EXPECT_EQ(handler->received[0], (std::pair<std::string, std::string>{"OnPress", "/button_ok"}));
    EXPECT_EQ(handler->received[1].second.size(), kGFxFSCommandArgumentLimit);
    EXPECT_EQ(handler->received[2], (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(handler->lastView, view.Get());
    // The count is 2 because the command raised before there was a handler was journalled as well.
    EXPECT_EQ(view->GetJournal().Count(GFxJournalKind::FSCommand, "OnPress"), 2u);

    // Queued commands wait for the next advance; one queued by a handler during an advance
    // waits for the advance after.
    view->QueueFSCommand("OnTransitionComplete", "");
    EXPECT_EQ(handler->received.size(), 3u);
    handler->onCallback = [&]
    {
        // Queues only in reply to the first command. Without this test "Again" would queue itself
        // anew on each delivery.
        if (handler->received.back().first == "OnTransitionComplete")
        {
            view->QueueFSCommand("Again", "1");
        }
    };
    view->Advance(1.0f / 30.0f, 2);
    ASSERT_EQ(handler->received.size(), 4u);
    EXPECT_EQ(handler->received[3].first, "OnTransitionComplete");
    // A step of zero time still delivers the queue, yet adds nothing to the time advanced, which
    // is why the total below stays at one thirtieth.
    view->Advance(0.0f, 2);
    ASSERT_EQ(handler->received.size(), 5u);
    EXPECT_EQ(handler->received[4].first, "Again");
    EXPECT_FLOAT_EQ(view->GetTimeAdvanced(), 1.0f / 30.0f);
    EXPECT_EQ(view->GetJournal().Count(GFxJournalKind::Advance), 2u);

    view->SetFSCommandHandler(nullptr);
    EXPECT_EQ(handler->GetRefCount(), 1);
}

TEST(RecordingMovieViewTest, AHandlerMayDropTheLastReferenceToItsView)
{
    int viewsDestroyed = 0;
    GFxPtr<CountedView> view(GFxNew<CountedView>(&viewsDestroyed));
    GFxPtr<RecordingHandler> handler(GFxNew<RecordingHandler>());
    view->SetFSCommandHandler(handler.Get());
    // The callback empties the smart pointer during the call, so the call has to go through a
    // plain pointer. At that moment the only counted reference outside the view is gone while
    // RaiseFSCommand is still running; the view must last until that work is done and then be
    // destroyed once.
    CountedView* raw = view.Get();
    handler->onCallback = [&] { view.Reset(); };
    raw->RaiseFSCommand("OnClose", "");
    EXPECT_EQ(viewsDestroyed, 1);
    EXPECT_EQ(handler->received.size(), 1u);
}

TEST(RecordingMovieViewTest, RecordsTheOtherCallsAndKeepsTheViewport)
{
    GFxPtr<RecordingMovieDef> def(GFxNew<RecordingMovieDef>("DATA:ui/test.uid", 1024, 768));
    // CreateInstance returns the base type, so the cast relies on this definition making
    // RecordingMovieView objects. The smart pointer takes over the returned reference without
    // adding one.
    GFxPtr<RecordingMovieView> view(static_cast<RecordingMovieView*>(def->CreateInstance()));
    GFxViewport viewport;
    view->GetViewport(&viewport);
    // A new view starts with a viewport of its definition's size, until SetViewport replaces it.
    EXPECT_EQ(viewport.width, 1024);
    EXPECT_EQ(viewport.height, 768);
    viewport.left = 1920;
    view->SetViewport(viewport);
    view->SetBackgroundAlpha(0.0f);
    view->HandleEvent(GFxEvent::Key(GFxEvent::KeyDown, 13));
    view->Display();
    view->Display();

    GFxViewport read;
    view->GetViewport(&read);
    EXPECT_EQ(read.left, 1920);
    EXPECT_EQ(view->GetBackgroundAlpha(), 0.0f);
    EXPECT_EQ(view->GetJournal().Count(GFxJournalKind::Display), 2u);
    const GFxJournalEntry* key = view->GetJournal().Last(GFxJournalKind::Event);
    ASSERT_NE(key, nullptr);
    // Slot 4 of an event entry holds the key code.
    EXPECT_EQ(key->args.at(4), GFxStoredValue::Number(13));
    EXPECT_EQ(view->GetMovieDef(), def.Get());
    EXPECT_STREQ(view->GetMovieDef()->GetFileURL(), "DATA:ui/test.uid");
}

TEST(RecordingMovieViewTest, DefinitionsPrepareTheirViewsAndLiveAsLongAsThem)
{
    int viewsMade = 0;
    GFxPtr<RecordingMovieDef> def(GFxNew<RecordingMovieDef>("m", 800, 600, 24.0f, 5));
    // The callback runs inside CreateInstance, so the answers are in place before the caller can
    // invoke anything. It captures viewsMade by reference, which must therefore outlive the
    // definition's use of it.
    def->SetOnCreate(
        [&](RecordingMovieView& made)
        {
            ++viewsMade;
            made.SetAnswer("Receive_HitTest", GFxStoredValue::Bool(true));
        });
    GFxPtr<GFxMovieView> view(def->CreateInstance(true));
    EXPECT_EQ(viewsMade, 1);
    EXPECT_EQ(def->GetInstanceCount(), 1u);
    EXPECT_EQ(def->GetRefCount(), 2);  // the view holds its definition

    GFxValue xy[2] = {GFxValue::MakeNumber(1), GFxValue::MakeNumber(2)};
    GFxValue hit;
    ASSERT_TRUE(view->Invoke("Receive_HitTest", &hit, xy, 2));
    EXPECT_TRUE(hit.IsBool() && hit.boolean);

    // A plain pointer that adds no reference. It stays valid after the reset because the view
    // still holds the definition, so the count falls from 2 to 1 and not to 0.
    GFxMovieDef* raw = def.Get();
    def.Reset();
    EXPECT_EQ(raw->GetRefCount(), 1);
    EXPECT_EQ(view->GetMovieDef()->GetClipCount(), 5u);
    EXPECT_EQ(view->GetMovieDef()->GetFrameRate(), 24.0f);
}

TEST(RecordingMovieViewTest, ReferenceCountsHoldAcrossThreads)
{
    int viewsDestroyed = 0;
    int handlersDestroyed = 0;
    // Both objects start with one reference that no smart pointer owns here, so each must be given
    // back by an explicit Release.
    CountedView* view = GFxNew<CountedView>(&viewsDestroyed);
    RecordingHandler* handler = GFxNew<RecordingHandler>(&handlersDestroyed);
    view->SetFSCommandHandler(handler);
    handler->Release();  // the view holds the only reference now

    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [view]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    // Share adds a reference to an object someone else owns, where the plain
                    // constructor would take over an existing one. Each round adds two to the view
                    // and one to its handler, and drops them at the end of the scope. Over 8
                    // threads and 20000 rounds, a count that isn't atomic would very likely drift.
                    GFxPtr<GFxMovieView> held = GFxPtr<GFxMovieView>::Share(view);
                    GFxPtr<GFxMovieView> copy = held;
                    GFxPtr<GFxFSCommandHandler> handler =
                        GFxPtr<GFxFSCommandHandler>::Share(held->GetFSCommandHandler());
                }
            });
    }
    for (std::thread& thread : threads)
    {
        // The threads use the view through a plain pointer, so all of them must have ended before
        // the count is read and the last reference is dropped.
        thread.join();
    }
    EXPECT_EQ(view->GetRefCount(), 1);
    EXPECT_EQ(viewsDestroyed, 0);

    // The last reference may go on another thread; the view and its handler die once.
    std::thread([view] { view->Release(); }).join();
    // The counters are plain ints written on the other thread; the join before this line makes
    // those writes visible here. The handler dies along with the view, which held its only
    // reference.
    EXPECT_EQ(viewsDestroyed, 1);
    EXPECT_EQ(handlersDestroyed, 1);
}
}  // namespace
