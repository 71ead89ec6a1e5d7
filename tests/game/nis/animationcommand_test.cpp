/*
 * Checks animation commands on their way from chunk to visual. A command is saved to a raw chunk,
 * loaded back, described as text and applied through AnimationCommandSender, whose calls a fake
 * records as lines in a log that the tests compare. Further tests cover the chunk layout, refused
 * input, the action ids a sender remembers for each slot, and the event that carries a command.
 * Since a sender keeps state between calls, the tests that apply commands make their own sender
 * and fake.
 */
#include "game/nis/animationcommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "fakevisualservices.h"
#include "game/nis/nisevents.h"
#include "support/chunkbytes.h"

namespace
{
using NIS::AnimationCommand;
using NIS::test::FakeVisualServices;

// Names are stored as keys, so the tests turn them back with dca::GetString to compare text. The
// time of 0.25 is exact in a float and survives the round trip unchanged.
AnimationCommand Command(uint32_t kind, const char* name = "", const char* second = "")
{
    AnimationCommand c;
    c.kind = kind;
    c.time = 0.25f;
    c.name = dca::GetKey(name);
    c.second = dca::GetKey(second);
    return c;
}

// One command with the two texts expected of it. They differ on purpose: the description shows the
// command's own fields, while the sent line shows what the sender made of them.
struct KindCase
{
    AnimationCommand command;
    const char* text;  // as described
    const char* sent;  // as the sender sends it to visual 7
};

// Builds one case for each kind, setting only the fields that kind needs beyond its names. Slot 4
// of the start shows in its description, but the sent line carries action id 1, the first that a
// new sender gives out. Slot 9 was never started, so its stop sends id 0.
std::vector<KindCase> KindCases()
{
    AnimationCommand variable = Command(NIS::kAnimSetVariable, "speed");
    variable.value = 1.5f;
    variable.flag = 0;
    AnimationCommand start = Command(NIS::kAnimStartAction, "wave");
    start.flag = 1;
    start.slot = 4;
    AnimationCommand stop = Command(NIS::kAnimStopAction);
    stop.slot = 9;
    AnimationCommand transform = Command(NIS::kAnimSetTargetTransform, "aim");
    // This element shows in neither text, so only the comparison after loading proves that more
    // than the position is stored.
    transform.transform.m[0][1] = 0.5f;
    transform.transform.m[3][0] = 12.0f;
    transform.transform.m[3][1] = -3.5f;
    // The description has one decimal in a field eight wide, so 100.25 reads 100.2, while the sent
    // line keeps 100.25.
    transform.transform.m[3][2] = 100.25f;
    AnimationCommand visual = Command(NIS::kAnimSetTargetVisual, "look");
    visual.target = 3;
    return {
        {Command(NIS::kAnimSetEvent, "walk"), "SetEventCmd( walk )", "SetEvent 7 walk"},
        {Command(NIS::kAnimSetState, "legs", "run"), "SetStateCmd( legs, run )",
         "SetState 7 legs run"},
        {variable, "SetVariableCmd( speed, 1.5, false )", "SetVariable 7 speed 1.5 0"},
        {start, "StartActionCmd( wave, 4 )", "StartAction 7 1 wave 1 1 0 0 1"},
        {stop, "StopActionCmd( 9 )", "StopAction 7 0"},
        {Command(NIS::kAnimSetActionParameter, "wave", "fast"),
         "SetActionParameterCmd( wave, fast )", "SetActionParameter 7 wave fast"},
        {transform, "SetTargetTransform( aim, (    12.0,     -3.5,    100.2) )",
         "SetTargetTransform 7 aim 12 -3.5 100.25"},
        {visual, "SetTargetVisual( look, 3 )", "SetTargetVisual 7 look 30"},
    };
}

TEST(AnimationCommandTest, EveryKindReadsBackDescribesAndSends)
{
    for (const KindCase& c : KindCases())
    {
        SCOPED_TRACE(c.text);
        const NIS::RawChunk chunk = NIS::SaveAnimationCommand(c.command);
        AnimationCommand back;
        // The loader takes a list of chunks, so a single one is passed in braces.
        ASSERT_TRUE(NIS::LoadAnimationCommand({chunk}, back));
        EXPECT_EQ(back, c.command);

        // Starting from other text shows that the description replaces the string and does not
        // append to it.
        std::string text = "unchanged";
        NIS::DescribeAnimationCommand(back, text);
        EXPECT_EQ(text, c.text);

        // A new sender for each case keeps the expected action ids independent of the order of the
        // table; a shared one would remember earlier starts.
        FakeVisualServices visuals;
        NIS::AnimationCommandSender sender(&visuals);
        // Target 3 of the last case becomes visual 30, which proves that the resolver's answer is
        // sent and not the stored target.
        sender.SetTargetResolver([](int32_t target) { return static_cast<uint32_t>(target * 10); });
        sender.Apply(&back, 7);
        ASSERT_EQ(visuals.log.size(), 1u);
        EXPECT_EQ(visuals.log[0], c.sent);
    }
}

TEST(AnimationCommandTest, ChunksFollowTheClipCommandLayout)
{
    // 'VARI' as the animation library's first version wrote it: no flag byte, read as 1.
    NIS::RawChunk chunk;
    chunk.id = fs::ChunkId("VARI").Value();
    chunk.version = 2000;
    chunk.minReaderVersion = 2000;
    chunk.data = {0, 0, 0x80, 0x3f, 0, 0, 0, 0, 2, 0, 0, 0, 'h', 'p', 0, 0, 0x20, 0x41};
    AnimationCommand c;
    ASSERT_TRUE(NIS::LoadAnimationCommand({chunk}, c));
    EXPECT_EQ(c.kind, NIS::kAnimSetVariable);
    EXPECT_EQ(c.time, 1.0f);
    EXPECT_STREQ(dca::GetString(c.name), "hp");
    EXPECT_EQ(c.value, 10.0f);
    EXPECT_EQ(c.flag, 1);

    // The writer gives 'VARI' version 2001 with its flag byte after the value.
    AnimationCommand variable = c;
    // The old chunk was read with flag 1, so 0 here shows that the written byte comes from the
    // command and is not a constant.
    variable.flag = 0;
    const NIS::RawChunk written = NIS::SaveAnimationCommand(variable);
    EXPECT_EQ(written.version, 2001u);
    // Only the version rises. The oldest reader allowed stays at 2000, because the added byte
    // comes after everything the older layout holds.
    EXPECT_EQ(written.minReaderVersion, 2000);
    std::vector<uint8_t> expected = chunk.data;
    expected.push_back(0);
    // Equal bytes up to the flag mean that the newer version moves nothing in the older layout.
    EXPECT_EQ(written.data, expected);
}

// A refused load must leave out exactly as it was, so a caller can keep using its earlier command.
// The cuts check this by starting from a known command.
TEST(AnimationCommandTest, MalformedChunksAreRefusedAndLeaveTheOutputAlone)
{
    const AnimationCommand untouched = Command(NIS::kAnimSetEvent, "kept");
    for (const KindCase& c : KindCases())
    {
        const NIS::RawChunk whole = NIS::SaveAnimationCommand(c.command);
        // Tries each length short of the whole, from no bytes up to one missing. For 'VARI' the
        // last cut leaves just the older layout, yet it is refused, because the chunk still says
        // version 2001 and so must have its flag byte.
        for (size_t cut = 0; cut < whole.data.size(); ++cut)
        {
            NIS::RawChunk part = whole;
            part.data.resize(cut);
            AnimationCommand out = untouched;
            EXPECT_FALSE(NIS::LoadAnimationCommand({part}, out)) << c.text << " cut " << cut;
            EXPECT_EQ(out, untouched);
        }
    }

    // Each copy below spoils one property of a valid chunk, so a refusal can only come from that
    // property: an id of no command, a minimum reader version of 3000, or being a folder. An empty
    // list is refused as well.
    NIS::RawChunk chunk = NIS::SaveAnimationCommand(Command(NIS::kAnimSetEvent, "x"));
    AnimationCommand out;
    EXPECT_FALSE(NIS::LoadAnimationCommand({}, out));
    NIS::RawChunk other = chunk;
    other.id = fs::ChunkId("DATA").Value();
    EXPECT_FALSE(NIS::LoadAnimationCommand({other}, out));
    NIS::RawChunk newer = chunk;
    newer.minReaderVersion = 3000;
    EXPECT_FALSE(NIS::LoadAnimationCommand({newer}, out));
    NIS::RawChunk folder = chunk;
    folder.folder = true;
    EXPECT_FALSE(NIS::LoadAnimationCommand({folder}, out));

    // The limit is inclusive: a name of exactly kMaxAnimationCommandName characters loads and one
    // more is refused. Saving does not enforce it, so the loader has to.
    const std::string longest(NIS::kMaxAnimationCommandName, 'n');
    EXPECT_TRUE(NIS::LoadAnimationCommand(
        {NIS::SaveAnimationCommand(Command(NIS::kAnimSetEvent, longest.c_str()))}, out));
    const std::string tooLong = longest + "n";
    EXPECT_FALSE(NIS::LoadAnimationCommand(
        {NIS::SaveAnimationCommand(Command(NIS::kAnimSetEvent, tooLong.c_str()))}, out));
}

// Starting slot 2 twice gives ids 1 and 2, and the slot then remembers only 2, so both stops send
// 2. Slot 5 has no entry and sends 0. Nine commands are applied but five lines are expected: the
// unknown kind, the null command and the two unresolved targets must send nothing.
TEST(AnimationCommandTest, ActionSlotsNumberStartsAndStopTheLatest)
{
    FakeVisualServices visuals;
    NIS::AnimationCommandSender sender(&visuals);
    AnimationCommand start = Command(NIS::kAnimStartAction, "wave");
    start.slot = 2;
    AnimationCommand stop = Command(NIS::kAnimStopAction);
    stop.slot = 2;
    AnimationCommand neverStarted = stop;
    neverStarted.slot = 5;
    AnimationCommand unknown = Command(99, "x");
    AnimationCommand visual = Command(NIS::kAnimSetTargetVisual, "look");

    sender.Apply(&start, 1);
    sender.Apply(&start, 1);
    sender.Apply(&stop, 1);
    sender.Apply(&stop, 1);  // the entry stays after a stop
    sender.Apply(&neverStarted, 1);
    sender.Apply(&unknown, 1);
    sender.Apply(nullptr, 1);
    sender.Apply(&visual, 1);  // no resolver: nothing
    sender.SetTargetResolver([](int32_t) { return NIS::kNoVisual; });
    sender.Apply(&visual, 1);  // resolves to no visual: nothing

    const std::vector<std::string> expected = {"StartAction 1 1 wave 0 0 0 0 1",
                                               "StartAction 1 2 wave 0 0 0 0 1", "StopAction 1 2",
                                               "StopAction 1 2", "StopAction 1 0"};
    EXPECT_EQ(visuals.log, expected);
    EXPECT_EQ(sender.GetActionId(2), 2);
}

// Follows a command through an event's save, load, second save and clone. The second save must
// give the same bytes, so loading may neither lose nor reorder anything.
TEST(AnimationCommandTest, EventsReadTheirCommandAndSaveItUnchanged)
{
    AnimationCommand state = Command(NIS::kAnimSetState, "legs", "run");
    NIS::EventAnimCmd event(3, 1.5f);
    EXPECT_EQ(event.GetCommand(), nullptr);
    event.SetCommand(state);
    const auto bytes = testsupport::Write([&](fs::Chunky& c) { event.Save(c); });

    std::unique_ptr<NIS::Event> loaded;
    int32_t counter = 100;
    testsupport::Read(bytes, [&](fs::Chunky& c) { loaded = NIS::EventAnimCmd::Load(c, &counter); });
    // This pointer looks into the event that loaded owns, so loaded must outlive its uses.
    const auto* back = dynamic_cast<const NIS::EventAnimCmd*>(loaded.get());
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->GetCommand(), nullptr);
    EXPECT_EQ(*back->GetCommand(), state);
    EXPECT_EQ(testsupport::Write([&](fs::Chunky& c) { back->Save(c); }), bytes);

    const auto clone = back->Clone(7);
    const auto* copy = dynamic_cast<const NIS::EventAnimCmd*>(clone.get());
    ASSERT_NE(copy->GetCommand(), nullptr);
    EXPECT_EQ(*copy->GetCommand(), state);

    // A chunk of another library is kept but gives no command.
    NIS::EventAnimCmd foreign(4, 0.0f);
    // Writing the raw chunks directly bypasses SetCommand, so ParseCommand has to be called before
    // GetCommand can reflect them.
    foreign.command = {NIS::RawChunk{false, fs::ChunkId("ABCD").Value(), 1, -1, "", {1}, {}}};
    foreign.ParseCommand();
    EXPECT_EQ(foreign.GetCommand(), nullptr);
}
}  // namespace
