#include "game/simvis/animatorvisualfactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizmanager.h"

namespace
{
Math::Matrix43f Placed(float x, float y, float z)
{
    // A quarter turn about Y, then the translation.
    Math::Matrix43f m;
    m.SetRow(0, {0.0f, 0.0f, -1.0f});
    m.SetRow(1, {0.0f, 1.0f, 0.0f});
    m.SetRow(2, {1.0f, 0.0f, 0.0f});
    m.SetRow(3, {x, y, z});
    return m;
}

std::vector<uint8_t> Bytes(const fs::RamStream& stream)
{
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

class AnimatorVisualFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Viz::Manager::Initialize());
        m_factory = new AnimatorVisualFactory();
        Viz::Manager::Instance()->RegisterFactory(m_factory, AnimatorVisualFactory::kPrefix);
    }
    void TearDown() override { Viz::Manager::Shutdown(); }

    static Viz::Manager& Manager() { return *Viz::Manager::Instance(); }

    std::vector<uint8_t> Save(Viz::Object* object)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(256));
        fs::Chunky chunky(stream);
        m_factory->SaveObject(chunky, object);
        return Bytes(stream);
    }
    // The object read from the bytes, given the record id the manager would give.
    AnimatorVisual* Load(const std::vector<uint8_t>& bytes)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        fs::Chunky chunky(stream);
        Viz::Object* object = m_factory->LoadObject(chunky, 0);
        return object != nullptr ? static_cast<AnimatorVisual*>(object) : nullptr;
    }
    // An "ANIM" chunk whose payload is what `write` writes, cut to `cut` bytes when given.
    static std::vector<uint8_t> Chunk(const std::function<void(fs::ByteStreamAdapter&)>& write,
                                      size_t cut = std::numeric_limits<size_t>::max(),
                                      uint32_t version = AnimatorVisualFactory::kChunkVersion)
    {
        fs::RamStream payload;
        EXPECT_TRUE(payload.Open(256));
        fs::ByteStreamAdapter adapter(payload);
        write(adapter);
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(256));
        fs::Chunky chunky(stream);
        chunky.WriteDataChunk(AnimatorVisualFactory::kChunkId, version);
        chunky.GetAdapter().WriteBytes(payload.GetBuffer(),
                                       std::min(cut, payload.GetBufferLength()));
        chunky.PopChunk();
        return Bytes(stream);
    }

    AnimatorVisualFactory* m_factory = nullptr;
};

// A well-formed payload with the fields the damage cases change.
struct Payload
{
    std::string name = "art/troops/soldier";
    float translationX = 1.0f;
    uint32_t variableCount = 1;
    std::string variableName = "speed";

    void operator()(fs::ByteStreamAdapter& out) const
    {
        out.WriteString(name);
        out.WriteUInt32(7);
        const Math::Matrix43f m = Placed(translationX, 0.0f, 0.0f);
        for (const auto& row : m.m)
        {
            out.WriteArray(row, 3);
        }
        for (int i = 0; i < 3; ++i)
        {
            out.WriteFloat(0.5f);
        }
        out.WriteBool(true);
        out.WriteBool(true);
        out.WriteUInt32(variableCount);
        out.WriteString(variableName);
        out.WriteFloat(2.0f);
        out.WriteUInt32(0);
    }
};

TEST_F(AnimatorVisualFactoryTest, MakesVisualsOnlyForArtNames)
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
        const Math::Matrix43f at = Placed(3.0f, 0.0f, 4.0f);
        Viz::Object* object = Manager().CreateObject(c.name, const_cast<Math::Matrix43f*>(&at), 0);
        ASSERT_EQ(object != nullptr, c.made);
        if (object != nullptr)
        {
            ASSERT_TRUE(object->IsAnimatorVisual());
            EXPECT_STREQ(object->GetName(), c.name);
            EXPECT_EQ(object->GetTransform().Row(3).x, 3.0f);
            std::string blueprint;
            EXPECT_TRUE(m_factory->GetBlueprintName(object, blueprint));
            EXPECT_EQ(blueprint, c.name);
        }
    }
}

TEST_F(AnimatorVisualFactoryTest, CloneCopiesWhatTheVisualKeeps)
{
    const Math::Matrix43f at = Placed(1.0f, 2.0f, 3.0f);
    auto* source = static_cast<AnimatorVisual*>(
        Manager().CreateObject("art/troops/soldier", const_cast<Math::Matrix43f*>(&at), 0));
    ASSERT_NE(source, nullptr);
    source->SetHalfExtents({1.0f, 2.0f, 0.5f});
    source->SetVariable(dca::GetKey("speed"), 4.0f);
    source->SetState(dca::GetKey("stance"), dca::GetKey("crouch"));

    Viz::Object* object = Manager().CloneObject(source);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object, source);
    auto* clone = static_cast<AnimatorVisual*>(object);
    EXPECT_EQ(clone->GetArtName(), "art/troops/soldier");
    EXPECT_EQ(clone->GetTransform().Row(3).y, 2.0f);
    EXPECT_EQ(clone->GetHalfExtents().y, 2.0f);
    float speed = 0.0f;
    EXPECT_TRUE(clone->FindVariable(dca::GetKey("speed"), speed));
    EXPECT_EQ(speed, 4.0f);
    EXPECT_EQ(clone->FindStateValue(dca::GetKey("stance")), dca::GetKey("crouch"));
}

TEST_F(AnimatorVisualFactoryTest, SaveLoadSaveGivesTheSameBytes)
{
    const Math::Matrix43f at = Placed(5.0f, -1.0f, 2.5f);
    auto* visual = static_cast<AnimatorVisual*>(
        Manager().CreateObject("art/troops/soldier", const_cast<Math::Matrix43f*>(&at), 0));
    ASSERT_NE(visual, nullptr);
    visual->SetHandleID(0x80000003u);
    visual->SetHalfExtents({0.5f, 1.0f, 0.75f});
    visual->SetPersistent(false);
    visual->SetVisible(false);
    // Set out of name order: the bytes must not depend on it.
    visual->SetVariable(dca::GetKey("zeal"), 0.25f);
    visual->SetVariable(dca::GetKey("ammo"), 12.0f);
    visual->SetState(dca::GetKey("weapon"), dca::GetKey("rifle"));
    visual->SetState(dca::GetKey("stance"), dca::GetKey("prone"));

    const std::vector<uint8_t> first = Save(visual);
    AnimatorVisual* loaded = Load(first);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetArtName(), "art/troops/soldier");
    EXPECT_EQ(loaded->GetHandleID(), 0x80000003u);
    EXPECT_EQ(loaded->GetTransform().Row(3).z, 2.5f);
    EXPECT_EQ(loaded->GetTransform().Row(0).z, -1.0f);
    EXPECT_EQ(loaded->GetHalfExtents().z, 0.75f);
    EXPECT_FALSE(loaded->IsPersistent());
    EXPECT_FALSE(loaded->IsVisible());
    float ammo = 0.0f;
    EXPECT_TRUE(loaded->FindVariable(dca::GetKey("ammo"), ammo));
    EXPECT_EQ(ammo, 12.0f);
    EXPECT_EQ(loaded->FindStateValue(dca::GetKey("stance")), dca::GetKey("prone"));

    EXPECT_EQ(Save(loaded), first);
    m_factory->DestroyObject(loaded);
}

TEST_F(AnimatorVisualFactoryTest, LoadRepairsATransformThatIsNotOrthonormal)
{
    const std::vector<uint8_t> bytes = Chunk(
        [](fs::ByteStreamAdapter& out)
        {
            out.WriteString("art/props/crate");
            out.WriteUInt32(1);
            const float rows[4][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 2, 3}};
            for (const auto& row : rows)
            {
                out.WriteArray(row, 3);
            }
            out.WriteArray(rows[3], 3);  // half extents
            out.WriteBool(true);
            out.WriteBool(true);
            out.WriteUInt32(0);
            out.WriteUInt32(0);
        });
    AnimatorVisual* loaded = Load(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->GetTransform().HasUnitAxes());
    EXPECT_EQ(loaded->GetTransform().Row(3).y, 2.0f);
    m_factory->DestroyObject(loaded);
}

TEST_F(AnimatorVisualFactoryTest, DamagedChunkThrows)
{
    const Payload good;
    AnimatorVisual* wellFormed = Load(Chunk(good));
    ASSERT_NE(wellFormed, nullptr) << "the well-formed payload must load";
    m_factory->DestroyObject(wellFormed);

    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    // Every cut of the payload inside the chunk.
    fs::RamStream whole;
    ASSERT_TRUE(whole.Open(256));
    fs::ByteStreamAdapter adapter(whole);
    good(adapter);
    for (size_t cut = 0; cut < whole.GetBufferLength(); ++cut)
    {
        damaged.emplace_back("cut at " + std::to_string(cut), Chunk(good, cut));
    }
    Payload p = good;
    p.variableCount = 0x40000000u;
    damaged.emplace_back("huge variable count", Chunk(p));
    p = good;
    p.translationX = std::numeric_limits<float>::quiet_NaN();
    damaged.emplace_back("NaN in the transform", Chunk(p));
    p = good;
    p.translationX = std::numeric_limits<float>::infinity();
    damaged.emplace_back("infinity in the transform", Chunk(p));
    p = good;
    p.name = "art/" + std::string(300, 'x');
    damaged.emplace_back("name too long", Chunk(p));
    p = good;
    p.name.clear();
    damaged.emplace_back("empty name", Chunk(p));
    p = good;
    p.variableName.clear();
    damaged.emplace_back("empty variable name", Chunk(p));
    p = good;
    p.variableName = std::string("\0health", 7);
    damaged.emplace_back("zero byte in a variable name", Chunk(p));
    damaged.emplace_back("unknown version", Chunk(good, std::numeric_limits<size_t>::max(), 2));
    // Axes that cannot be made orthonormal: a zero axis, and one whose square underflows.
    for (const float axis : {0.0f, 5.8e-39f})
    {
        damaged.emplace_back(
            "axis of length " + std::to_string(axis),
            Chunk(
                [axis](fs::ByteStreamAdapter& out)
                {
                    out.WriteString("art/props/crate");
                    out.WriteUInt32(1);
                    const float rows[4][3] = {{1, 0, 0}, {0, axis, 0}, {0, 0, 1}, {1, 2, 3}};
                    for (const auto& row : rows)
                    {
                        out.WriteArray(row, 3);
                    }
                    out.WriteArray(rows[3], 3);  // half extents
                    out.WriteBool(true);
                    out.WriteBool(true);
                    out.WriteUInt32(0);
                    out.WriteUInt32(0);
                }));
    }
    // The whole chunk cut short: the container's own check.
    const std::vector<uint8_t> full = Chunk(good);
    damaged.emplace_back("container cut",
                         std::vector<uint8_t>(full.begin(), full.begin() + full.size() / 2));

    for (const auto& [what, bytes] : damaged)
    {
        SCOPED_TRACE(what);
        EXPECT_THROW(Load(bytes), fs::Chunky::Exception);
    }
}

TEST_F(AnimatorVisualFactoryTest, LoadOfANameThatIsNoArtNameGivesNull)
{
    Payload p;
    p.name = "props/tree";
    EXPECT_EQ(Load(Chunk(p)), nullptr);
}
}  // namespace
