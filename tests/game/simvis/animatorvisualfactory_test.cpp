/*
 * Checks the factory that makes, clones, saves and loads animator visuals. The fixture starts the
 * visual manager and registers the factory under its prefix; creation and cloning mostly go
 * through the manager, while saving and loading call the factory directly on in-memory streams.
 * Chunk bytes come either from a saved visual or from Payload, which writes a well-formed record
 * that single cases then spoil in one field. A visual loaded this way is handed back to the
 * factory's DestroyObject by the test that loaded it. Three outcomes are kept apart: a null
 * result, a repaired object with a trace, and a Chunky exception.
 */
#include "game/simvis/animatorvisualfactory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizmanager.h"
#include "support/fatalmessage.h"
#include "support/tracecapture.h"
#include "testblueprints.h"

namespace
{
Math::Matrix43f Placed(float x, float y, float z)
{
    // A quarter turn about Y, then the translation.
    Math::Matrix43f m;
    // The axes are unit length, perpendicular and right-handed, so a load has no reason to repair
    // them. The -1 in row 0 also lets the round trip test tell this rotation from the identity.
    m.SetRow(0, {0.0f, 0.0f, -1.0f});
    m.SetRow(1, {0.0f, 1.0f, 0.0f});
    m.SetRow(2, {1.0f, 0.0f, 0.0f});
    m.SetRow(3, {x, y, z});
    return m;
}

std::vector<uint8_t> Bytes(const fs::RamStream& stream)
{
    // Copies the contents out, so the result stays valid after the local stream of the caller is
    // gone.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

void WriteRows(fs::ByteStreamAdapter& out, const float (&rows)[4][3])
{
    // Writes twelve floats without padding, the three axes first and the translation last.
    for (const auto& row : rows)
    {
        out.WriteArray(row, 3);
    }
}

// An "ANIM" chunk whose payload is what `write` writes, cut to `cut` bytes when given.
std::vector<uint8_t> Chunk(const std::function<void(fs::ByteStreamAdapter&)>& write,
                           uint32_t version = AnimatorVisualFactory::kChunkVersion,
                           size_t cut = std::numeric_limits<size_t>::max())
{
    // The payload is built in a stream of its own so that it can be shortened before it is
    // wrapped. A cut payload therefore sits in a chunk that is itself complete, and the failure
    // has to come from reading the fields.
    fs::RamStream payload;
    EXPECT_TRUE(payload.Open(256));
    fs::ByteStreamAdapter adapter(payload);
    write(adapter);
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(256));
    fs::Chunky chunky(stream);
    chunky.WriteDataChunk(AnimatorVisualFactory::kChunkId, version);
    // With the default cut the minimum is the payload's full length, so nothing is lost.
    chunky.GetAdapter().WriteBytes(payload.GetBuffer(), std::min(cut, payload.GetBufferLength()));
    // The chunk has to be closed before its bytes are copied out.
    chunky.PopChunk();
    return Bytes(stream);
}

class AnimatorVisualFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Viz::Manager::Initialize());
        // The fixture keeps a plain pointer for direct calls and never deletes the factory itself.
        // Registration needs the manager, so Initialize comes first; if it fails, the assertion
        // ends SetUp and the test body does not run.
        m_factory = new AnimatorVisualFactory();
        Viz::Manager::Instance()->RegisterFactory(m_factory, AnimatorVisualFactory::kPrefix);
    }
    void TearDown() override { Viz::Manager::Shutdown(); }

    static Viz::Manager& Manager() { return *Viz::Manager::Instance(); }

    AnimatorVisual* Create(const char* name, const Math::Matrix43f& at)
    {
        // The manager picks the factory by the name's prefix, so a name that does not match gives
        // null here. The cast only removes const because the call takes a pointer to a mutable
        // matrix.
        Viz::Object* object = Manager().CreateObject(name, const_cast<Math::Matrix43f*>(&at), 0);
        return object != nullptr ? static_cast<AnimatorVisual*>(object) : nullptr;
    }
    std::vector<uint8_t> Save(Viz::Object* object)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(256));
        fs::Chunky chunky(stream);
        // Goes straight to the factory, which lets a test pass an object the manager would not
        // hand out, such as null.
        m_factory->SaveObject(chunky, object);
        return Bytes(stream);
    }
    // The object read from the bytes, given the record id the manager would give.
    AnimatorVisual* Load(const std::vector<uint8_t>& bytes)
    {
        fs::RamStream stream;
        // The stream reads the caller's bytes, so they must stay alive until the load has
        // finished. The manager is not involved in the load.
        EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        fs::Chunky chunky(stream);
        Viz::Object* object = m_factory->LoadObject(chunky, 0);
        return object != nullptr ? static_cast<AnimatorVisual*>(object) : nullptr;
    }
    // The names the tests make visuals of.
    simvistest::TestBlueprints m_blueprints{"art/troops/soldier", "Art\\Props\\Crate", "ART/x"};
    AnimatorVisualFactory* m_factory = nullptr;
};

// A well-formed payload of either version with the fields the damage cases change.
struct Payload
{
    // A copy with one field changed is one damage case; the defaults must load without a repair or
    // an exception.
    uint32_t version = AnimatorVisualFactory::kChunkVersion;
    std::string name = "art/troops/soldier";
    float rows[4][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}};
    uint32_t variableCount = 1;  // version 1
    std::string variableName = "speed";

    void operator()(fs::ByteStreamAdapter& out) const
    {
        out.WriteString(name);
        // Version 3 also takes this branch, so in the unknown version case the payload is a good
        // one and only the version number is wrong.
        if (version >= 2)
        {
            WriteRows(out, rows);
            out.WriteUInt32(7);
            out.WriteBool(true);
            out.WriteBool(true);
            return;
        }
        // Version 1 has the handle id before the transform, where version 2 has it after. The test
        // of the earlier chunk expects this 7 back.
        out.WriteUInt32(7);
        WriteRows(out, rows);
        for (int i = 0; i < 3; ++i)
        {
            out.WriteFloat(0.5f);
        }
        out.WriteBool(false);  // persist
        out.WriteBool(true);   // visible
        // The count is written independently of the entries: one name and value follow whatever it
        // says. A count of 0x40000000 thus promises entries that the payload does not hold.
        out.WriteUInt32(variableCount);
        out.WriteString(variableName);
        out.WriteFloat(2.0f);
        // One pair of strings ends the payload, so any cut of version 1 loses at least the last
        // letter of "crouch".
        out.WriteUInt32(1);
        out.WriteString("stance");
        out.WriteString("crouch");
    }
    std::vector<uint8_t> Chunk(size_t cut = std::numeric_limits<size_t>::max()) const
    {
        // The qualification is needed because this member hides the free function of the same
        // name. The object itself serves as the writer through its call operator.
        return ::Chunk(*this, version, cut);
    }
};

// A name needs "art", in any case, then a slash or backslash, then something more. "artillery/gun"
// shows that the three letters alone do not do, and "art/" that the rest may not be empty.
TEST_F(AnimatorVisualFactoryTest, MakesVisualsOfTheirBlueprintsOnlyForArtNames)
{
    const struct
    {
        const char* name;
        bool made;
    } cases[] = {
        {"art/troops/soldier", true},
        {"Art\\Props\\Crate", true},
        {"ART/x", true},
        {"art", false},
        {"art/", false},
        {"artillery/gun", false},
        {"props/tree", false},
        {"", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimatorVisual* visual = Create(c.name, Placed(3.0f, 0.0f, 4.0f));
        ASSERT_EQ(visual != nullptr, c.made);
        if (visual != nullptr)
        {
            EXPECT_STREQ(visual->GetName(), c.name);
            EXPECT_EQ(visual->GetTransform().Row(3).x, 3.0f);
            std::string blueprint;
            EXPECT_TRUE(m_factory->GetBlueprintName(visual, blueprint));
            // The blueprint name comes back exactly as given, with its case and backslashes
            // unchanged.
            EXPECT_EQ(blueprint, c.name);
        }
    }
    // A precache loads the blueprint and keeps no reference of its own.
    m_factory->PrecacheObject("art/troops/soldier");
    // A null name has to be accepted without a crash.
    m_factory->PrecacheObject(nullptr);
}

TEST_F(AnimatorVisualFactoryTest, ClonesInBothModesOfTheSameBlueprint)
{
    AnimatorVisual* source = Create("art/troops/soldier", Placed(1.0f, 2.0f, 3.0f));
    ASSERT_NE(source, nullptr);
    // Both clones are made before the loop body first runs, so the second is also taken from the
    // untouched source.
    for (Viz::Object* object : {Manager().CloneObject(source), Manager().CloneObject(source, 1)})
    {
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object, source);
        ASSERT_TRUE(object->IsAnimatorVisual());
        EXPECT_STREQ(object->GetName(), "art/troops/soldier");
        EXPECT_EQ(object->GetTransform().Row(3).y, 2.0f);
    }
    // Asked of the factory directly: a null source gives null, even with a mode other than the two
    // used above.
    EXPECT_EQ(m_factory->CloneObject(nullptr, 5), nullptr);
}

TEST_F(AnimatorVisualFactoryTest, SaveLoadSaveGivesTheSameBytes)
{
    AnimatorVisual* visual = Create("art/troops/soldier", Placed(5.0f, -1.0f, 2.5f));
    ASSERT_NE(visual, nullptr);
    // The top bit is set, so the id has to survive as a full unsigned 32-bit value. Load passes 0
    // as its own id argument, so the value found afterwards can only come from the chunk.
    visual->SetHandleID(0x80000003u);
    visual->SetPersistent(false);
    visual->SetVisible(false);

    const std::vector<uint8_t> first = Save(visual);
    AnimatorVisual* loaded = Load(first);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "art/troops/soldier");
    EXPECT_EQ(loaded->GetHandleID(), 0x80000003u);
    EXPECT_EQ(loaded->GetTransform().Row(3).z, 2.5f);
    EXPECT_EQ(loaded->GetTransform().Row(0).z, -1.0f);
    EXPECT_FALSE(loaded->IsPersistent());
    EXPECT_FALSE(loaded->IsVisible());
    // Comparing whole chunks also covers saved fields that have no getter check above.
    EXPECT_EQ(Save(loaded), first);
    m_factory->DestroyObject(loaded);
}

TEST_F(AnimatorVisualFactoryTest, AnEarlierChunkLoadsItsPlaceAndDropsItsLook)
{
    Payload v1;
    v1.version = 1;
    float origin[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    // The rows lie contiguously, so twelve floats copy the whole matrix.
    std::copy(&origin[0][0], &origin[0][0] + 12, &v1.rows[0][0]);
    testsupport::TraceCapture trace("non-orthonormal");
    AnimatorVisual* loaded = Load(v1.Chunk());
    ASSERT_NE(loaded, nullptr);
    // The identity is already orthonormal, so reading the older layout must not trigger the repair
    // trace. A transform read from the wrong offset would probably show up here or in the next
    // check.
    EXPECT_EQ(trace.Count(), 0u);
    EXPECT_EQ(loaded->GetTransform(), Math::Matrix43f::Identity());
    EXPECT_EQ(loaded->GetHandleID(), 7u);
    EXPECT_FALSE(loaded->IsPersistent());
    // Saved again, it is a chunk of the current version.
    const std::vector<uint8_t> saved = Save(loaded);
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(saved.data(), saved.size()));
    fs::Chunky chunky(stream);
    // The object came from version 1 bytes, yet the header written for it must say 2.
    EXPECT_EQ(chunky.ReadDataChunk(AnimatorVisualFactory::kChunkId, 2).GetVersion(), 2u);
    m_factory->DestroyObject(loaded);
}

// Neither matrix is refused; each is traced once with the model's name and then repaired. The
// orthogonal flag is 0 in both cases although the axes are perpendicular, so it covers more than
// right angles: when mirrored, the first two axes cross to (0, 0, -1) while the third is (0, 0,
// 1).
TEST_F(AnimatorVisualFactoryTest, LoadTracesAndRepairsATransformThatIsNotOrthonormal)
{
    const struct
    {
        const char* what;
        float rows[4][3];
        const char* traced;
    } cases[] = {
        {"uniform scale 2",
         {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 2, 3}},
         "Model: [art/troops/soldier] -- (normal: 0, orthogonal: 0)"},
        {"mirrored",
         {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}},
         "Model: [art/troops/soldier] -- (normal: 1, orthogonal: 0)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Payload p;
        std::copy(&c.rows[0][0], &c.rows[0][0] + 12, &p.rows[0][0]);
        testsupport::TraceCapture trace(
            "AnimatorVisualFactory -- Loaded a non-orthonormal matrix!");
        AnimatorVisual* loaded = Load(p.Chunk());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(trace.Count(c.traced), 1u);
        EXPECT_TRUE(loaded->GetTransform().HasUnitAxes());
        // The repair concerns the axes only; the translation (1, 2, 3) keeps its y of 2.
        EXPECT_EQ(loaded->GetTransform().Row(3).y, 2.0f);
        m_factory->DestroyObject(loaded);
    }
}

TEST_F(AnimatorVisualFactoryTest, DamagedChunkThrows)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    for (const uint32_t version : {1u, 2u})
    {
        Payload good;
        good.version = version;
        // The control case: if the unspoiled payload did not load, the exceptions expected below
        // would prove nothing.
        AnimatorVisual* wellFormed = Load(good.Chunk());
        ASSERT_NE(wellFormed, nullptr) << "the well-formed payload must load";
        m_factory->DestroyObject(wellFormed);
        const std::string v = "v" + std::to_string(version) + ": ";

        // Every cut of the payload inside the chunk.
        fs::RamStream whole;
        ASSERT_TRUE(whole.Open(256));
        fs::ByteStreamAdapter adapter(whole);
        good(adapter);
        // Cut 0 leaves an empty payload and the last cut drops a single byte. The full length is
        // left out because it loads.
        for (size_t cut = 0; cut < whole.GetBufferLength(); ++cut)
        {
            damaged.emplace_back(v + "cut at " + std::to_string(cut), good.Chunk(cut));
        }
        Payload p = good;
        // The bad value sits in the translation, so a check of the axes alone would not find it.
        p.rows[3][0] = std::numeric_limits<float>::quiet_NaN();
        damaged.emplace_back(v + "NaN in the transform", p.Chunk());
        p = good;
        p.rows[3][0] = std::numeric_limits<float>::infinity();
        damaged.emplace_back(v + "infinity in the transform", p.Chunk());
        p = good;
        // 304 characters in all. The prefix stays valid so that the length is the only thing
        // wrong; a name with another prefix would give null instead of an exception.
        p.name = "art/" + std::string(300, 'x');
        damaged.emplace_back(v + "name too long", p.Chunk());
        p = good;
        p.name.clear();
        damaged.emplace_back(v + "empty name", p.Chunk());
        // Axes that cannot be made orthonormal: a zero axis, and one whose square underflows.
        for (const float axis : {0.0f, 5.8e-39f})
        {
            p = good;
            float rows[4][3] = {{1, 0, 0}, {0, axis, 0}, {0, 0, 1}, {1, 2, 3}};
            std::copy(&rows[0][0], &rows[0][0] + 12, &p.rows[0][0]);
            damaged.emplace_back(v + "axis of length " + std::to_string(axis), p.Chunk());
        }
        // The whole chunk cut short: the container's own check.
        const std::vector<uint8_t> full = good.Chunk();
        damaged.emplace_back(v + "container cut",
                             std::vector<uint8_t>(full.begin(), full.begin() + full.size() / 2));
    }
    Payload p;
    p.version = 1;
    p.variableCount = 0x40000000u;
    damaged.emplace_back("v1: huge variable count", p.Chunk());
    p.variableCount = 1;
    p.variableName.clear();
    damaged.emplace_back("v1: empty variable name", p.Chunk());
    // The explicit length of 7 keeps the leading zero byte and the six letters. Without it the
    // string would end at the zero and repeat the empty name case.
    p.variableName = std::string("\0health", 7);
    damaged.emplace_back("v1: zero byte in a variable name", p.Chunk());
    // Back to the defaults, so that the spoiled variable fields play no part in the version case.
    p = Payload();
    p.version = 3;
    damaged.emplace_back("unknown version", p.Chunk());

    for (const auto& [what, bytes] : damaged)
    {
        SCOPED_TRACE(what);
        EXPECT_THROW(Load(bytes), fs::Chunky::Exception);
    }
}

TEST_F(AnimatorVisualFactoryTest, WrongKindsAndNamesThatAreNoArtNames)
{
    Payload p;
    p.name = "props/tree";
    // A sound chunk whose name belongs to another prefix is not damage: the load returns null and
    // does not throw.
    EXPECT_EQ(Load(p.Chunk()), nullptr);

    // Null stands in for an object of the wrong kind; both calls must end in their own fatal
    // message rather than dereference it.
    Viz::Object* none = nullptr;
    EXPECT_THAT(
        testsupport::FatalMessageOf([&] { Save(none); }),
        ::testing::HasSubstr("non-AnimatorVisual passed to AnimatorVisualFactory::SaveObject()"));
    std::string name;
    EXPECT_THAT(testsupport::FatalMessageOf([&] { m_factory->GetBlueprintName(none, name); }),
                ::testing::HasSubstr(
                    "non-AnimatorVisual passed to AnimatorVisualFactory::GetBlueprintName()"));
}
}  // namespace
