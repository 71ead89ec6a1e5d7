// The cinematic file: the root, header, stream and remain-squad sections; the header's limits;
// stream counts that disagree with the folder; repeated ids; save, load and save again; cut,
// damaged and garbage files refused with nothing kept.
#include "game/nis/cinematic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/nis/controllerfactory.h"
#include "game/nis/event.h"
#include "game/nis/nisdictionary.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/streams/streaminfos.h"
#include "nistestutil.h"
#include "support/tracecapture.h"

namespace
{
using NIS::StreamKind;
using nistest::Bytes;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::unique_ptr<NIS::Stream> MakeCamera(uint32_t id)
{
    return std::make_unique<NIS::CameraStream>(id,
                                               NIS::CameraStreamInfo::CreateDefault("cam", true));
}

std::unique_ptr<NIS::Stream> MakeCut(uint32_t id)
{
    return std::make_unique<NIS::CameraCutStream>(id, NIS::CameraCutStreamInfo::CreateDefault());
}

// The header's fields as written; absent ones are not written at all.
struct HeaderSpec
{
    // The defaults make a header that loads, 8 frames per second over the whole 4 s, so a test has
    // to name just the fields it is about.
    uint32_t version = NIS::kCinematicHeaderVersion;
    uint32_t frameRate = 8;
    float length = 4.0f;
    float start = 0.0f;
    float end = 4.0f;
    uint8_t flag = 0;
};

// The chunks written are camera streams whatever the name says, so a folder of an unknown kind
// still has a real payload that the reader must step over.
struct KindSpec
{
    std::string name;
    // Written as it stands, whatever the number of ids below, so that count and contents can be
    // made to disagree.
    uint32_t count;
    std::vector<uint32_t> cameraIds;  // camera stream chunks written into the folder
};

struct FileSpec
{
    uint32_t rootVersion = NIS::kCinematicRootVersion;
    HeaderSpec header;
    std::vector<KindSpec> kinds;
    bool chunkAfterKinds = false;  // a foreign chunk inside 'STRM' after the kinds
    int infoCount = 0;             // remain-squad entries, then a foreign chunk
};

class CinematicTest : public ::testing::Test
{
protected:
    // The controller factory and the event id counter are global, so each test sets them up again;
    // the registry is a member and comes new with each fixture.
    void SetUp() override
    {
        ASSERT_TRUE(NIS::CreateControllerFactory());
        NIS::EventIdCounter::Reset();
        NIS::RegisterStreamFactories(registry, nullptr);
    }
    void TearDown() override { NIS::DestroyControllerFactory(); }

    Bytes Write(const FileSpec& spec) const
    {
        // The stream chunks come from the real camera factory, so they have the form its loader
        // expects, while everything around them is written by hand.
        const NIS::StreamFactory& camera = *registry.Find(NIS::StreamKindKey(StreamKind::Camera));
        return testsupport::Write(
            [&](fs::Chunky& c)
            {
                c.WriteFolderChunk("NIS ", spec.rootVersion);
                c.WriteDataChunk("DATA", spec.header.version);
                c.GetAdapter().WriteUInt32(spec.header.frameRate);
                // Version 1000 holds the frame rate alone, 1001 adds the length, 1002 the start
                // and end, and 1003 the flag. A reader that ignored the version would run past the
                // end of an older header.
                if (spec.header.version >= 1001)
                {
                    c.GetAdapter().WriteFloat(spec.header.length);
                }
                if (spec.header.version >= 1002)
                {
                    c.GetAdapter().WriteFloat(spec.header.start);
                    c.GetAdapter().WriteFloat(spec.header.end);
                }
                if (spec.header.version >= 1003)
                {
                    c.GetAdapter().WriteUInt8(spec.header.flag);
                }
                c.PopChunk();
                c.WriteFolderChunk("STRM", 1000);
                for (const KindSpec& kind : spec.kinds)
                {
                    c.WriteFolderChunk("TYPE", 1000);
                    c.WriteDataChunk("DATA", 1000);
                    c.GetAdapter().WriteString(kind.name);
                    c.GetAdapter().WriteUInt32(kind.count);
                    c.PopChunk();
                    for (const uint32_t id : kind.cameraIds)
                    {
                        EXPECT_TRUE(camera.Save(c, MakeCamera(id).get()));
                    }
                    c.PopChunk();
                }
                if (spec.chunkAfterKinds)
                {
                    // A reader that went on past this chunk would meet a 'TYPE' folder without its
                    // 'DATA' chunk.
                    c.WriteFolderChunk("XTRA", 1000);
                    c.PopChunk();
                    c.WriteFolderChunk("TYPE", 1000);  // after the foreign chunk: not read
                    c.PopChunk();
                }
                c.PopChunk();
                // Above version 1000 the three nested folders are written even when there are no
                // entries, so an empty section is covered as well.
                if (spec.rootVersion > 1000)
                {
                    c.WriteFolderChunk("SQAD", 1000);
                    c.WriteFolderChunk("SQRD", 1000);
                    c.WriteFolderChunk("SQFO", 1000);
                    for (int i = 0; i < spec.infoCount; ++i)
                    {
                        c.WriteDataChunk("INFO", 1000);
                        c.GetAdapter().WriteString("squad_" + std::to_string(i));
                        c.GetAdapter().WriteString("sbps/guard");
                        // Entry 0 gets an empty group name and entry 1 a filled one, with counts
                        // of 1 and 2, so the two entries can be told apart field by field.
                        c.GetAdapter().WriteString(i == 0 ? "" : "escort");
                        c.GetAdapter().WriteInt32(i + 1);
                        c.PopChunk();
                    }
                    if (spec.infoCount > 0)
                    {
                        c.WriteDataChunk("XTRA", 1000);
                        c.PopChunk();
                        c.WriteDataChunk("INFO", 1000);  // after the foreign chunk: not read
                        c.PopChunk();
                    }
                    c.PopChunk();
                    c.PopChunk();
                    c.PopChunk();
                }
                c.PopChunk();
            });
    }

    // Goes through LoadCinematic, which turns a refused file into null; ReadCinematic on the same
    // bytes lets the exception out. The stream is local, so the cinematic must not need it once
    // loading is over.
    std::unique_ptr<NIS::Cinematic> Load(const Bytes& bytes) const
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        return NIS::LoadCinematic(stream, registry, NIS::EventIdCounter::Get());
    }

    static Bytes Save(const NIS::Cinematic& cinematic)
    {
        return testsupport::Write([&](fs::Chunky& c) { EXPECT_TRUE(cinematic.Save(c)); });
    }

    static std::optional<float> Length(const Bytes& bytes)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        // A valid header cannot give -1, as its end is not before its start, so a result that was
        // not written would show.
        float seconds = -1.0f;
        EXPECT_TRUE(NIS::ReadCinematicLength(stream, seconds));
        return seconds;
    }

    // A cinematic of three kinds, out of id order, with two remain-squad entries.
    std::unique_ptr<NIS::Cinematic> MakeFilled() const
    {
        // Kind lists follow the first arrival of each kind: Camera with 7 and 5, then CameraCut
        // with 3, then Locator with 11. Camera 5 joins the first list although a cut came in
        // between.
        auto cinematic = std::make_unique<NIS::Cinematic>(&registry);
        cinematic->SetHeader({12, 6.0f, 0.5f, 5.5f, 1});
        EXPECT_TRUE(cinematic->AddStream(MakeCamera(7)));
        EXPECT_TRUE(cinematic->AddStream(MakeCut(3)));
        EXPECT_TRUE(cinematic->AddStream(MakeCamera(5)));
        EXPECT_TRUE(cinematic->AddStream(std::make_unique<NIS::LocatorStream>(
            11, NIS::LocatorStreamInfo::CreateDefault("mark"))));
        cinematic->GetRemainSquads().push_back({"guards", "sbps/guard", "escort", 2});
        cinematic->GetRemainSquads().push_back({"scouts", "sbps/scout", "", 0});
        // One above the highest id, 11. Loading arrives at the same number, so the two cinematics
        // agree on it after a round trip.
        cinematic->SetNextStreamId(12);
        return cinematic;
    }

    NIS::StreamFactoryRegistry registry;
};

// A factory that answers null without reading anything, under the camera's key.
class IdleFactory final : public NIS::StreamFactory
{
public:
    Dictionary::Key GetType() const override { return NIS::StreamKindKey(StreamKind::Camera); }
    // The creating and cloning methods answer null as well; Load is the one these tests rely on.
    std::unique_ptr<NIS::Stream> CreateStream(uint32_t, const NIS::StreamBlueprint*) const override
    {
        return nullptr;
    }
    std::unique_ptr<NIS::StreamInstance> CreateInstance(NIS::Player*, NIS::Stream*) const override
    {
        return nullptr;
    }
    std::unique_ptr<NIS::Stream> CloneStream(uint32_t, const NIS::Stream*) const override
    {
        return nullptr;
    }
    std::unique_ptr<NIS::StreamBlueprint> CreateBlueprint(const NIS::Stream*) const override
    {
        return nullptr;
    }
    bool Save(fs::Chunky&, const NIS::Stream*) const override { return false; }
    std::unique_ptr<NIS::Stream> Load(fs::Chunky&, int32_t*) const override
    {
        // With a count of 0xFFFFFFFF, a reader that asked again for the same chunk would go round
        // billions of times. Throwing after 100 calls turns that into a quick failure.
        if (++calls > kStallLimit)
        {
            throw std::runtime_error("the reader asks again for the same chunk");
        }
        if (raise == Raise::Standard)
        {
            throw std::runtime_error("payload refused");
        }
        if (raise == Raise::Other)
        {
            // An int is not a std::exception, so nothing but a catch-all handler can stop it.
            throw 7;
        }
        return nullptr;
    }
    static constexpr uint64_t kStallLimit = 100;
    enum class Raise
    {
        Nothing,
        Standard,
        Other,
    } raise = Raise::Nothing;
    // Mutable because Load is const and still has to count.
    mutable uint64_t calls = 0;
};

// Ids in list order and not sorted, so that the tests can check the order in which streams are
// kept.
std::vector<uint32_t> Ids(const NIS::Cinematic::StreamList& list)
{
    std::vector<uint32_t> ids;
    for (const NIS::Stream* stream : list)
    {
        ids.push_back(stream->GetId());
    }
    return ids;
}

TEST_F(CinematicTest, HeaderVersionsReadTheirFieldsAndLowerTheEnd)
{
    // Fields a version lacks take their defaults: length 30, start 0, end 30. The end is then
    // lowered to the length where it lies beyond it, so version 1001 with length 10 ends at 10, as
    // does version 1002 with a written end of 12. Frame rates 1 and 240 are the limits that still
    // load.
    const struct
    {
        HeaderSpec written;
        NIS::CinematicHeader read;
    } cases[] = {
        {{1000, 12}, {12, 30.0f, 0.0f, 30.0f, 0}},
        {{1001, 8, 10.0f}, {8, 10.0f, 0.0f, 10.0f, 0}},  // the default end lowered
        {{1002, 8, 10.0f, 0.0f, 12.0f}, {8, 10.0f, 0.0f, 10.0f, 0}},
        {{1002, 24, 10.0f, 2.0f, 7.0f}, {24, 10.0f, 2.0f, 7.0f, 0}},
        {{1003, 240, 4.0f, 1.0f, 3.0f, 1}, {240, 4.0f, 1.0f, 3.0f, 1}},
        {{1003, 1, 0.0f, 0.0f, 0.0f, 0}, {1, 0.0f, 0.0f, 0.0f, 0}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.written.version);
        FileSpec spec;
        spec.header = row.written;
        const Bytes bytes = Write(spec);
        const std::unique_ptr<NIS::Cinematic> cinematic = Load(bytes);
        ASSERT_NE(cinematic, nullptr);
        const NIS::CinematicHeader& h = cinematic->GetHeader();
        EXPECT_EQ(h.frameRate, row.read.frameRate);
        EXPECT_EQ(h.length, row.read.length);
        EXPECT_EQ(h.startTime, row.read.startTime);
        EXPECT_EQ(h.endTime, row.read.endTime);
        EXPECT_EQ(h.soundAttach, row.read.soundAttach);
        // The reported length is end minus start and not the length field: the row running from 2
        // to 7 in a length of 10 gives 5.
        EXPECT_EQ(Length(bytes), row.read.endTime - row.read.startTime);
    }
}

TEST_F(CinematicTest, HeadersOutsideTheLimitsRefuseTheFile)
{
    // Rates 0 and 241 lie just outside the accepted 1 to 240. In the last row the end of 8 is
    // lowered to the length of 3, which is then before the start of 5, so the order of start and
    // end has to be checked after the lowering.
    const struct
    {
        const char* what;
        HeaderSpec header;
    } cases[] = {
        {"frame rate 0", {1003, 0}},
        {"frame rate 241", {1003, 241}},
        {"frame rate 0 in the oldest header", {1000, 0}},
        {"length not a number", {1003, 8, kNaN}},
        {"length infinite", {1003, 8, kInf}},
        {"length negative", {1003, 8, -1.0f, 0.0f, 0.0f}},
        {"start not a number", {1003, 8, 4.0f, kNaN, 4.0f}},
        {"start negative", {1003, 8, 4.0f, -0.5f, 4.0f}},
        {"end not a number", {1003, 8, 4.0f, 0.0f, kNaN}},
        {"end negative", {1003, 8, 4.0f, 0.0f, -kInf}},
        {"end before start", {1003, 8, 10.0f, 5.0f, 3.0f}},
        {"end lowered below start", {1003, 8, 3.0f, 5.0f, 8.0f}},
    };
    for (const auto& row : cases)
    {
        FileSpec spec;
        spec.header = row.header;
        // A good stream follows the header, so the header alone can be the reason for the refusal.
        spec.kinds = {{"Camera", 1, {1}}};
        const Bytes bytes = Write(spec);
        EXPECT_EQ(Load(bytes), nullptr) << row.what;
        // Reading just the length applies the same limits, but it throws where loading the whole
        // file answers null.
        fs::RamStream stream;
        ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        float seconds = 0.0f;
        EXPECT_THROW(NIS::ReadCinematicLength(stream, seconds), fs::Chunky::Exception) << row.what;
    }
}

TEST_F(CinematicTest, SectionsAndStreamsAsTheFileHoldsThem)
{
    // The next id is the highest id plus one, so 4, 9 and 2 give 10. For 0xFFFFFFFF that sum wraps
    // to 0, and 1 is given instead, the same as for a file without streams. A stored count is an
    // upper bound: reading stops at the count or at the last chunk, whichever comes first.
    const struct
    {
        const char* what;
        FileSpec file;
        std::vector<std::vector<uint32_t>> kindIds;  // stream ids per kind list
        uint32_t nextId;
        size_t remainSquads;
    } cases[] = {
        {"root 1000 has no remain-squad section", {1000, {}, {{"Camera", 1, {3}}}}, {{3}}, 4, 0},
        {"empty stream section", {}, {}, 1, 0},
        {"ids 4, 9, 2 in two folders of one kind",
         {1001, {}, {{"Camera", 2, {4, 9}}, {"Camera", 1, {2}}}},
         {{4, 9, 2}},
         10,
         0},
        {"unknown kind skipped, the next read",
         {1001, {}, {{"Dragon", 1, {8}}, {"Camera", 1, {6}}}},
         {{6}},
         7,
         0},
        {"a foreign chunk ends the stream section",
         {1001, {}, {{"Camera", 1, {1}}}, true},
         {{1}},
         2,
         0},
        {"count 1 over three chunks reads one",
         {1001, {}, {{"Camera", 1, {1, 2, 3}}}},
         {{1}},
         2,
         0},
        {"ids up to the last id give next id 1",
         {1001, {}, {{"Camera", 2, {0xFFFFFFFFu, 3}}}},
         {{0xFFFFFFFFu, 3}},
         1,
         0},
        {"count of 4 billion over two chunks",
         {1001, {}, {{"Camera", 0xFFFFFFFFu, {5, 6}}}},
         {{5, 6}},
         7,
         0},
        {"count 0 reads none", {1001, {}, {{"Camera", 0, {5}}}}, {}, 1, 0},
        {"two entries and a foreign chunk", {1001, {}, {}, false, 2}, {}, 1, 2},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.what);
        const std::unique_ptr<NIS::Cinematic> cinematic = Load(Write(row.file));
        ASSERT_NE(cinematic, nullptr);
        // A kind folder that yields no stream leaves no list behind, as the unknown kind and the
        // count of 0 show, while two folders of one kind share a single list.
        ASSERT_EQ(cinematic->GetKindLists().size(), row.kindIds.size());
        for (size_t i = 0; i < row.kindIds.size(); ++i)
        {
            EXPECT_EQ(cinematic->GetKindLists()[i].first, NIS::StreamKindKey(StreamKind::Camera));
            EXPECT_EQ(Ids(cinematic->GetKindLists()[i].second), row.kindIds[i]);
            for (const uint32_t id : row.kindIds[i])
            {
                // Each stream must be reachable by its id as well as through its list, since the
                // two could disagree.
                ASSERT_NE(cinematic->FindStream(id), nullptr);
                EXPECT_EQ(cinematic->FindStream(id)->GetId(), id);
            }
        }
        EXPECT_EQ(cinematic->GetNextStreamId(), row.nextId);
        ASSERT_EQ(cinematic->GetRemainSquads().size(), row.remainSquads);
        if (row.remainSquads == 2)
        {
            const NIS::RemainSquadEntry second{"squad_1", "sbps/guard", "escort", 2};
            EXPECT_EQ(cinematic->GetRemainSquads()[1], second);
            // The first entry was written with an empty group name; it must come back empty and
            // not shift the fields after it.
            EXPECT_EQ(cinematic->GetRemainSquads()[0].groupName, "");
        }
    }
}

TEST_F(CinematicTest, ARepeatedStreamIdRefusesTheFile)
{
    FileSpec spec;
    // Id 5 comes back in the second folder, behind a good 6, so a check that looked at one folder
    // at a time would miss it.
    spec.kinds = {{"Camera", 1, {5}}, {"Camera", 2, {6, 5}}};
    const Bytes bytes = Write(spec);
    EXPECT_EQ(Load(bytes), nullptr);
    // A second stream over the same bytes, because Load used up one of its own.
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    EXPECT_THROW(NIS::ReadCinematic(stream, registry, NIS::EventIdCounter::Get()),
                 fs::Chunky::Exception);
}

TEST_F(CinematicTest, AFactoryThatReadsNothingCannotStallAHugeCount)
{
    NIS::StreamFactoryRegistry idle;
    auto factory = std::make_unique<IdleFactory>();
    // The registry owns the factory after the move; this pointer is for reading the call count and
    // stays valid as long as idle lives.
    const IdleFactory* raw = factory.get();
    ASSERT_TRUE(idle.Register(NIS::StreamKindKey(StreamKind::Camera), std::move(factory)));
    FileSpec spec;
    spec.kinds = {{"Camera", 0xFFFFFFFFu, {1, 2}}, {"Camera", 3, {4}}};
    const Bytes bytes = Write(spec);
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    const auto cinematic = NIS::LoadCinematic(stream, idle, NIS::EventIdCounter::Get());
    // A null answer from the factory is not a failure: the file still loads, just without streams.
    ASSERT_NE(cinematic, nullptr);
    EXPECT_EQ(cinematic->GetStreamCount(), 0u);
    // Two chunks in the first folder and one in the second, although the counts claim over four
    // billion and three. The reader has to step past a chunk itself when the factory has read
    // nothing.
    EXPECT_EQ(raw->calls, 3u);  // once per stream chunk
}

TEST_F(CinematicTest, EveryFailureIsTracedByItsFamily)
{
    const struct
    {
        IdleFactory::Raise raise;
        bool cut;  // the file cut short
        const char* trace;
    } cases[] = {
        {IdleFactory::Raise::Nothing, true, "Caught Chunky::Exception: "},
        {IdleFactory::Raise::Standard, false, "Caught std::exception: payload refused"},
        {IdleFactory::Raise::Other, false, "Caught unknown exception"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.trace);
        NIS::StreamFactoryRegistry raising;
        auto factory = std::make_unique<IdleFactory>();
        // Set before the factory is moved into the registry, as the local pointer is empty from
        // then on.
        factory->raise = row.raise;
        raising.Register(NIS::StreamKindKey(StreamKind::Camera), std::move(factory));
        FileSpec spec;
        spec.kinds = {{"Camera", 1, {1}}};
        Bytes bytes = Write(spec);
        if (row.cut)
        {
            // Half a file fails in the chunk reader itself, so in this row the factory is not
            // asked to raise anything.
            bytes.resize(bytes.size() / 2);
        }
        fs::RamStream stream;
        ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        // Starts after the file has been written, so it catches the traces of loading alone.
        const testsupport::TraceCapture trace;
        EXPECT_EQ(NIS::LoadCinematic(stream, raising, nullptr), nullptr);
        // Exactly one: a failure reported twice, or under another family's text, fails here.
        EXPECT_EQ(trace.Count(row.trace), 1u);
    }
}

TEST_F(CinematicTest, AddStreamKeepsKindOrderAndRefusesNullAndRepeats)
{
    NIS::Cinematic cinematic(&registry);
    EXPECT_FALSE(cinematic.AddStream(nullptr));
    EXPECT_TRUE(cinematic.AddStream(MakeCut(2)));
    EXPECT_TRUE(cinematic.AddStream(MakeCamera(1)));
    EXPECT_TRUE(cinematic.AddStream(MakeCut(8)));
    // Id 8 already belongs to a cut. Ids are unique across all kinds, so a camera cannot take it,
    // and the lookup below must still find the cut.
    EXPECT_FALSE(cinematic.AddStream(MakeCamera(8)));
    std::vector<Dictionary::Key> kinds;
    cinematic.CollectKinds(kinds);
    EXPECT_EQ(kinds, (std::vector<Dictionary::Key>{NIS::StreamKindKey(StreamKind::CameraCut),
                                                   NIS::StreamKindKey(StreamKind::Camera)}));
    // The second cut joins the list of the first although a camera was added between them.
    EXPECT_EQ(Ids(cinematic.GetKindLists()[0].second), (std::vector<uint32_t>{2, 8}));
    EXPECT_EQ(cinematic.FindStream(8)->GetType(), NIS::StreamKindKey(StreamKind::CameraCut));
    EXPECT_EQ(cinematic.FindStream(3), nullptr);
    EXPECT_EQ(cinematic.GetStreamCount(), 3u);
}

TEST_F(CinematicTest, PrecacheGoesKindListAfterKindList)
{
    NIS::Cinematic cinematic(&registry);
    const auto effect = [](uint32_t id, const char* fx)
    {
        return std::make_unique<NIS::EffectStream>(
            id, NIS::EffectStreamInfo::CreateDefault(fx, "smoke"));
    };
    // Ids 9 and 2 with a camera in between. Going by id would give fx/second first, but the list
    // keeps the order in which the streams were added.
    ASSERT_TRUE(cinematic.AddStream(effect(9, "fx/first")));
    ASSERT_TRUE(cinematic.AddStream(MakeCamera(1)));
    ASSERT_TRUE(cinematic.AddStream(effect(2, "fx/second")));
    std::vector<std::string> effects;
    NIS::PrecacheServices services;
    services.effect = [&](const std::string& fx) { effects.push_back(fx); };
    NIS::SetPrecacheServices(services);
    cinematic.PrecacheStreams();
    // The services are global and the callback refers to a local vector, so they must be emptied
    // before this test ends. An ASSERT placed between the two calls could return early and skip
    // this.
    NIS::SetPrecacheServices({});
    EXPECT_EQ(effects, (std::vector<std::string>{"fx/first", "fx/second"}));
}

TEST_F(CinematicTest, SaveLoadSaveGivesEqualBytes)
{
    const Bytes first = Save(*MakeFilled());
    const std::unique_ptr<NIS::Cinematic> loaded = Load(first);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Save(*loaded), first);
    EXPECT_EQ(loaded->GetNextStreamId(), 12u);
    EXPECT_EQ(loaded->GetHeader().frameRate, 12u);
    EXPECT_EQ(loaded->GetHeader().startTime, 0.5f);
    EXPECT_EQ(loaded->GetSoundAttach(), 1);
    ASSERT_EQ(loaded->GetKindLists().size(), 3u);
    // The order 7, 5 is that of adding; a save or load that sorted by id would turn it round.
    EXPECT_EQ(Ids(loaded->GetKindLists()[0].second), (std::vector<uint32_t>{7, 5}));
    EXPECT_EQ(loaded->GetRemainSquads(), MakeFilled()->GetRemainSquads());
}

TEST_F(CinematicTest, SaveWithoutTheKindsFactoryAnswersFalse)
{
    // Streams can be added without any registry; saving is what needs the factory of each kind.
    // The second cinematic has a registry, but one that knows just cuts.
    NIS::Cinematic cinematic(nullptr);
    EXPECT_TRUE(cinematic.AddStream(MakeCamera(1)));
    // The bytes are thrown away, as the answer of Save is all that counts here.
    testsupport::Write([&](fs::Chunky& c) { EXPECT_FALSE(cinematic.Save(c)); });
    NIS::StreamFactoryRegistry cutsOnly;
    cutsOnly.Register(NIS::StreamKindKey(StreamKind::CameraCut),
                      NIS::MakeStreamFactory(StreamKind::CameraCut));
    NIS::Cinematic other(&cutsOnly);
    EXPECT_TRUE(other.AddStream(MakeCamera(1)));
    testsupport::Write([&](fs::Chunky& c) { EXPECT_FALSE(other.Save(c)); });
}

TEST_F(CinematicTest, EveryCutOfTheFileIsRefused)
{
    const Bytes whole = Save(*MakeFilled());
    // Covers lengths from 0 to one byte short of the whole. The remain squads stand at the end of
    // the file, so the longest cuts fall there and must refuse the streams already read as well.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(Load(part), nullptr) << "cut at " << cut;
    }
}

TEST_F(CinematicTest, GarbageAndDamagedBytesNeverCrashOrLeak)
{
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    uint32_t seed = 12345;
    Bytes noise(300);
    for (uint8_t& byte : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is used because the low bits of a generator of this kind repeat after very
        // few steps.
        byte = static_cast<uint8_t>(seed >> 24);
    }
    for (const Bytes& garbage : {Bytes(64, 0), Bytes(64, 0xFF), noise})
    {
        EXPECT_EQ(Load(garbage), nullptr);
    }
    // Every byte in turn changed: refused or read, never a crash or a leak under the sanitizer.
    const Bytes whole = Save(*MakeFilled());
    for (size_t at = 0; at < whole.size(); ++at)
    {
        // Turns over the lowest bit, the highest bit or all eight. None of the masks is zero, so
        // the byte does change each time.
        for (const uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}})
        {
            Bytes damaged = whole;
            damaged[at] ^= flip;
            // Some changes, such as one inside a name, can still leave a readable file, so null is
            // not demanded. Whatever loads must keep within bounds: at most the four streams
            // MakeFilled added, and a frame rate that is not 0.
            if (const auto cinematic = Load(damaged))
            {
                EXPECT_LE(cinematic->GetStreamCount(), 4u);
                EXPECT_GE(cinematic->GetHeader().frameRate, 1u);
            }
        }
    }
}

TEST_F(CinematicTest, AFileThatDoesNotOpenGivesNothing)
{
    EXPECT_EQ(NIS::LoadCinematic("nosuchalias:Maps\\none.nis", registry, nullptr), nullptr);
    // ReadCinematic answers null here too; its exceptions are for files that open and then turn
    // out to be bad.
    EXPECT_EQ(NIS::ReadCinematic("nosuchalias:Maps\\none.nis", registry, nullptr), nullptr);
    float seconds = 7.0f;
    EXPECT_FALSE(NIS::ReadCinematicLength("nosuchalias:Maps\\none.nis", seconds));
    // The 7 put in beforehand is still there, so a failed open does not touch the caller's value.
    EXPECT_EQ(seconds, 7.0f);
}
}  // namespace
