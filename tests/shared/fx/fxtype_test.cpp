/*
 * Exercises the effect types: how a type settles its shader and blend settings on load, which
 * detail levels it allows, how it prepares, and what it reports about its properties, memory,
 * sub-types and live objects. The fixture builds types in a pool and holds them through counted
 * pointers, so a test works with borrowed raw pointers. PostLoad is the hinge of the shader tests:
 * before it a type may have no shader, after it shader and blend settings agree. Error and live
 * counts are global to the process, so tests compare them with a value taken beforehand.
 */
#include "shared/fx/fxtype.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/debug/content.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxshader.h"
#include "shared/fx/fxtestobject.h"

namespace
{
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// A property that answers a reference kind and counts a fixed number of bytes.
class TestProperty : public FXProperty
{
public:
    TestProperty(const FXMetaProperty* meta, FXNodeKind kind) : FXProperty(meta), m_kind(kind) {}
    void GetValue(FXVarValue&) const override {}
    bool SetValue(const FXVarValue&) override { return false; }
    FXNodeKind GetNodeKind() const override { return m_kind; }
    // The fixed size makes the statistics test computable: three properties add 3 * 40 = 120
    // bytes.
    size_t GetSize() const override { return 40; }

private:
    FXNodeKind m_kind;
};

// A render type with a table of properties: "Scale" (plain), "Shader" (a reference), "Scale"
// again.
class TestRenderType : public FXRenderType
{
public:
    // The 9 is handed on as the owner, which FieldsAndPrepare reads back through GetOwner().
    explicit TestRenderType(Dictionary::Key name = {}) : FXRenderType(name, 9) {}

    void BuildProperties() override
    {
        // Clearing first lets the table be built again; otherwise a second call would append three
        // more entries to the first three.
        ClearProperties();
        AddProperty(std::make_unique<TestProperty>(&s_scale, FXNodeKind::None));
        AddProperty(std::make_unique<TestProperty>(&s_shader, FXNodeKind::Shader));
        // The same meta property as entry 0, so a lookup of "Scale" has two candidates, 0 and 2.
        AddProperty(std::make_unique<TestProperty>(&s_scale, FXNodeKind::None));
    }

    // The properties are given the addresses of these two, so they are static and outlive the type
    // instances.
    static inline FXVariantMetaProperty s_scale{"Scale", ""};
    static inline FXNodeMetaProperty s_shader{"Shader", ""};
};

class FXTypeTest : public ::testing::Test
{
protected:
    // The returned pointer is borrowed: m_types keeps the type alive until the fixture goes, so a
    // test must not delete it.
    TestRenderType* MakeType(const char* name = "test_type")
    {
        TestRenderType* type = FXType::Create<TestRenderType>(m_pool, Key(name));
        m_types.emplace_back(type);
        return type;
    }

    // Members are destroyed in reverse order, so m_types lets go of the types while the pool
    // holding their blocks still exists. Swapping the two declarations would break that.
    FXTypeMemory m_pool;
    std::vector<FXPtr<FXType>> m_types;
};
}  // namespace

// With no shader set, PostLoad picks one from the blend mode: mode 2, for instance, binds
// "fxshader_additive".
TEST_F(FXTypeTest, EmptyShaderGivesDefaultOfBlendMode)
{
    const struct
    {
        int32_t mode;
        const char* shader;
    } cases[] = {{0, "fxshader_none"},
                 {1, "fxshader_alpha"},
                 {2, "fxshader_additive"},
                 {3, "fxshader_multiply"}};
    for (const auto& c : cases)
    {
        TestRenderType* type = MakeType();
        type->SetBlendMode(c.mode);
        // Neither value is one that a shader name would set (those are 0, 1 and -1), so a PostLoad
        // that overwrote the blend variables here would be noticed.
        type->SetBlendVars(0.5f, 0.25f);
        type->PostLoad();
        ASSERT_NE(type->GetShader(), nullptr) << c.mode;
        EXPECT_STREQ(type->GetShader()->GetName(), c.shader);
        EXPECT_EQ(type->GetShader()->GetTypeId(), kFXCategoryShader);
        // Nothing else changes.
        EXPECT_EQ(type->GetBlendMode(), c.mode);
        EXPECT_EQ(type->GetBlendVarsX(), 0.5f);
        EXPECT_EQ(type->GetBlendVarsY(), 0.25f);
        EXPECT_TRUE(type->IsFiltered());
    }
}

// The opposite direction: a shader is set, and PostLoad derives the mode, both variables and the
// filter flag from its name. "fxshader_additive_nofilter" gives mode 2, variables 0 and 1, and no
// filtering.
TEST_F(FXTypeTest, ShaderNameSetsBlendSettings)
{
    const struct
    {
        const char* shader;
        int32_t mode;
        float x;
        float y;
        bool filtered;
    } cases[] = {
        {"fxshader_alpha", 1, 1.0f, -1.0f, true},
        {"fxshader_debug", 1, 1.0f, -1.0f, true},
        {"fxshader_alpha_nofilter", 1, 1.0f, -1.0f, false},
        {"fxshader_additive", 2, 0.0f, 1.0f, true},
        {"fxshader_depthadditive", 2, 0.0f, 1.0f, true},
        {"fxshader_additive_nofilter", 2, 0.0f, 1.0f, false},
        {"fxshader_none", 0, 0.0f, 0.0f, true},
        {"fxshader_multiply", 3, 0.0f, 0.0f, true},
    };
    for (const auto& c : cases)
    {
        TestRenderType* type = MakeType();
        type->SetShader(new FXShader(Key(c.shader)));
        // The count runs on across tests, so it is taken just before PostLoad and compared
        // afterwards.
        const size_t errors = dbContent::GetErrorCount();
        type->PostLoad();
        EXPECT_EQ(dbContent::GetErrorCount(), errors) << c.shader;
        EXPECT_EQ(type->GetBlendMode(), c.mode) << c.shader;
        EXPECT_EQ(type->GetBlendVarsX(), c.x) << c.shader;
        EXPECT_EQ(type->GetBlendVarsY(), c.y) << c.shader;
        EXPECT_EQ(type->IsFiltered(), c.filtered) << c.shader;
    }
}

TEST_F(FXTypeTest, UnknownShaderGivesOneContentMessage)
{
    for (const char* name : {"fxshader_glow", ""})
    {
        TestRenderType* type = MakeType();
        // Starting away from zero shows that the zeros expected below were written by PostLoad and
        // not simply left over.
        type->SetBlendVars(1.0f, -1.0f);
        type->SetShader(new FXShader(Key(name)));
        const size_t errors = dbContent::GetErrorCount();
        type->PostLoad();
        EXPECT_EQ(dbContent::GetErrorCount(), errors + 1) << name;
        EXPECT_EQ(type->GetBlendMode(), kFXBlendNone);
        EXPECT_EQ(type->GetBlendVarsX(), 0.0f);
        EXPECT_EQ(type->GetBlendVarsY(), 0.0f);
        EXPECT_TRUE(type->IsFiltered());
    }
}

TEST_F(FXTypeTest, LodMaskGatesLevels)
{
    TestRenderType* type = MakeType();
    EXPECT_EQ(type->GetLod(), 0);
    for (uint8_t level : {kFXLodLow, kFXLodMedium, kFXLodHigh})
        EXPECT_FALSE(type->AllowsLevel(level));
    type->SetLod(7);
    for (uint8_t level : {kFXLodLow, kFXLodMedium, kFXLodHigh})
        EXPECT_TRUE(type->AllowsLevel(level));
    // A single bit opens its own level and no other; the high level allowed under 7 is refused
    // again.
    type->SetLod(kFXLodMedium);
    EXPECT_FALSE(type->AllowsLevel(kFXLodHigh));
    EXPECT_TRUE(type->AllowsLevel(kFXLodMedium));

    EXPECT_STREQ(GetFXLodName(0), "None");
    // The mask is a sum of bits: 5 is low plus high, which leaves 2 for medium in the full mask of
    // 7.
    EXPECT_STREQ(GetFXLodName(5), "Low and High");
    EXPECT_STREQ(GetFXLodName(7), "All");
    // The first value beyond the three bits has no name, so a caller has to be ready for null.
    EXPECT_EQ(GetFXLodName(8), nullptr);
}

TEST_F(FXTypeTest, FieldsAndPrepare)
{
    TestRenderType* type = MakeType();
    EXPECT_EQ(type->GetOwner(), 9u);
    EXPECT_TRUE(type->IsEnabled());
    EXPECT_EQ(type->GetBlendMode(), kFXBlendAlpha);
    EXPECT_EQ(type->GetRenderPassMask(), 5u);
    EXPECT_EQ(type->CreateObject(nullptr, kFXLodHigh), nullptr);
    type->SetEnabled(false);
    EXPECT_FALSE(type->IsEnabled());

    // A type prepares once; its shader's need to prepare shows through the type.
    EXPECT_TRUE(type->NeedsPrepare());
    // PostLoad goes first because it binds the default shader; without it there would be no shader
    // for Prepare to reach or for the check below to ask.
    type->PostLoad();
    type->Prepare();
    EXPECT_FALSE(type->NeedsPrepare());
    EXPECT_FALSE(type->GetShader()->NeedsPrepare());
    // Release undoes the preparation but leaves the type usable, so it can be prepared a second
    // time.
    type->Release();
    EXPECT_TRUE(type->NeedsPrepare());
    type->Prepare();
    EXPECT_FALSE(type->NeedsPrepare());
}

TEST_F(FXTypeTest, LiveTypeCountReturnsAfterDestruction)
{
    const int32_t before = FXType::GetLiveTypeCount();
    {
        // Held by this pointer alone and not added to m_types, so the end of the block destroys
        // the type.
        FXPtr<FXType> held(FXType::Create<TestRenderType>(m_pool, Key("counted")));
        EXPECT_EQ(FXType::GetLiveTypeCount(), before + 1);
    }
    // The destructor ran; the block stays with the pool until it is reset.
    EXPECT_EQ(FXType::GetLiveTypeCount(), before);
    EXPECT_EQ(m_pool.GetBlockCount(), 1u);
    // Resetting comes after the type is gone, since a type still alive would lose the block it
    // lives in.
    m_pool.Reset();
    EXPECT_EQ(m_pool.GetBlockCount(), 0u);
}

TEST_F(FXTypeTest, PropertyLookupReferencesAndStats)
{
    TestRenderType* type = MakeType("stats_type");
    // The table is empty until BuildProperties runs, so even a known name is not found yet.
    EXPECT_EQ(type->FindPropertyIndex(Key("Scale")), FXBase::kNoProperty);
    type->BuildProperties();
    ASSERT_EQ(type->GetPropertyCount(), 3u);
    // The first match wins; unknown and invalid keys find nothing.
    EXPECT_EQ(type->FindPropertyIndex(Key("Scale")), 0u);
    EXPECT_EQ(type->FindPropertyIndex(Key("Shader")), 1u);
    EXPECT_EQ(type->FindPropertyIndex(Key("Missing")), FXBase::kNoProperty);
    EXPECT_EQ(type->FindPropertyIndex(Dictionary::Key{}), FXBase::kNoProperty);
    // With three entries, index 3 is the first one past the end and gives null.
    EXPECT_EQ(type->GetProperty(3), nullptr);

    // The two nulls show that the list is replaced: appending would leave three entries where one
    // is expected.
    std::vector<FXProperty*> references{nullptr, nullptr};
    type->CollectReferences(references);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0], type->GetProperty(1));

    // A base object without properties still empties the list, which holds one entry from the call
    // before.
    FXBase plain(Key("plain"));
    plain.CollectReferences(references);
    EXPECT_TRUE(references.empty());
    FXMemoryStats plainStats;
    plain.AddMemoryStats(plainStats);
    EXPECT_EQ(plainStats.name, "plain");
    EXPECT_EQ(plainStats.className, "");
    EXPECT_EQ(plainStats.bytes, sizeof(FXBase));

    // The render type counts the base, its properties, its own fields and its shader.
    FXMemoryStats stats;
    type->AddMemoryStats(stats);
    EXPECT_EQ(stats.name, "stats_type");
    // The fixed-size properties add 120 bytes. The render type's own share is its size less that
    // of FXType, so the fields FXType adds to FXBase are not part of the sum.
    EXPECT_EQ(stats.bytes, sizeof(FXBase) + 3 * 40 + sizeof(FXRenderType) - sizeof(FXType));
    type->PostLoad();
    FXMemoryStats withShader;
    type->AddMemoryStats(withShader);
    // The default shader counts its properties too: unbound, the tile grid's two.
    const FXShader& shader = *type->GetShader();
    // Asserted, because the sum below dereferences properties 0 and 1.
    ASSERT_EQ(shader.GetPropertyCount(), 2u);
    EXPECT_EQ(withShader.bytes, stats.bytes + sizeof(FXShader) + shader.GetProperty(0)->GetSize() +
                                    shader.GetProperty(1)->GetSize());
}

TEST(FXShaderTest, RegisteredRecordNamesTheClass)
{
    // The lookup by class name needs the classes registered first; they are taken out again below
    // so that other tests start without them.
    RegisterFXClasses();
    const FXClassInfo* record = FXRepository::Instance()->Find(Key("FXShader"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->typeId, FXTypeIds::kShader);
    FXPtr<FXBase> shader(record->create(Key("fxshader_alpha"), nullptr));
    ASSERT_TRUE(shader);
    // Compared by address: the object points at the very record that created it.
    EXPECT_EQ(shader->GetClassInfo(), record);
    EXPECT_EQ(shader->CountTypes(), 1);
    FXMemoryStats stats;
    shader->AddMemoryStats(stats);
    EXPECT_EQ(stats.className, "FXShader");
    EXPECT_EQ(stats.name, "fxshader_alpha");
    UnregisterFXClasses();

    // Modes run from 0 to 3, so -1 and 4 are the nearest values outside and both fall back. The
    // std::string makes the comparison one of text, not of pointers.
    EXPECT_EQ(FXShader::GetDefaultName(-1), std::string("fxshader_none"));
    EXPECT_EQ(FXShader::GetDefaultName(4), std::string("fxshader_none"));
}

namespace
{
// A type made of sub-types, as a combo type is.
class TestComboType : public FXType
{
public:
    explicit TestComboType(std::vector<FXType*> subTypes)
        : FXType(Dictionary::Key{}, 0), m_subTypes(std::move(subTypes))
    {
    }
    int32_t GetSubTypeCount() const override { return static_cast<int32_t>(m_subTypes.size()); }
    FXType* GetSubType(int32_t index) const override
    {
        // Null stands for an index out of range and also for an empty slot, so callers have to
        // check the result.
        return index >= 0 && index < GetSubTypeCount() ? m_subTypes[index] : nullptr;
    }

private:
    // Borrowed pointers: whoever makes the combo keeps the sub-types alive, here the fixture's
    // m_types.
    std::vector<FXType*> m_subTypes;
};

// Records what Attach hands over, in order, instead of precaching it.
class TestManager : public FXDefaultObjectManager
{
public:
    TestManager() : FXDefaultObjectManager(nullptr) {}
    void PrecacheType(FXBase* base) override { precached.push_back(base); }
    std::vector<FXBase*> precached;
};
}  // namespace

TEST_F(FXTypeTest, RenderPassMaskOfSubTypes)
{
    FXPtr<FXType> bare(FXType::Create<FXType>(m_pool, Dictionary::Key{}, 0u));
    EXPECT_EQ(bare->GetRenderPassMask(), 0u);
    EXPECT_EQ(bare->CreateObject(nullptr, kFXLodHigh), nullptr);

    TestRenderType* first = MakeType();
    TestRenderType* second = MakeType();
    second->SetRenderPasses(8);
    FXPtr<FXType> combo(
        FXType::Create<TestComboType>(m_pool, std::vector<FXType*>{first, nullptr, second}));
    // The sub-types' masks are joined bit by bit: the default 5 and the 8 set above give 5 | 8 =
    // 13, and the null slot between them adds nothing.
    EXPECT_EQ(combo->GetRenderPassMask(), 13u);
    FXPtr<FXType> empty(FXType::Create<TestComboType>(m_pool, std::vector<FXType*>{}));
    EXPECT_EQ(empty->GetRenderPassMask(), 0u);
}

TEST_F(FXTypeTest, AttachHandsTypeThenShaderToManager)
{
    TestRenderType* type = MakeType();
    // Attaching to no manager has to be harmless.
    type->Attach(nullptr);
    TestManager manager;
    type->Attach(&manager);
    // No PostLoad has run, so there is no shader yet and the type is handed over alone.
    ASSERT_EQ(manager.precached.size(), 1u);
    EXPECT_EQ(manager.precached[0], type);

    // With a shader bound, the shader follows the type.
    type->PostLoad();
    manager.precached.clear();
    type->Attach(&manager);
    ASSERT_EQ(manager.precached.size(), 2u);
    EXPECT_EQ(manager.precached[0], type);
    EXPECT_EQ(manager.precached[1], type->GetShader());
}

TEST_F(FXTypeTest, ObjectsCountThemselvesOnTheirType)
{
    TestRenderType* type = MakeType();
    FXPublishedPool pool(4);
    FXTestObject* parent = pool.Make(nullptr, 1, type);
    // The child's pointer is not kept, because the parent owns it and deletes it.
    pool.Make(parent, 2, type);
    EXPECT_EQ(type->GetLiveObjectCount(), 2);
    // Deleting the parent deletes its child too.
    delete parent;
    EXPECT_EQ(type->GetLiveObjectCount(), 0);
}

TEST(FXShaderBlendKeys, NamesByIndexAndBack)
{
    struct Case
    {
        uint8_t index;
        const char* name;
    };
    const Case cases[] = {{0, "fxshader_none"},
                          {3, "fxshader_alpha"},
                          {6, "fxshader_debug"},
                          {10, "fxshader_batched"}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(FXShader::GetBlendKeyName(c.index), c.name);
        EXPECT_EQ(FXShader::GetBlendKeyIndex(c.name), c.index);
    }
    // Past the table a file's index names the plain shader; a name not in it is written as 0.
    EXPECT_STREQ(FXShader::GetBlendKeyName(11), "fxshader_none");
    // Writing such a name therefore loses it: 0 reads back as "fxshader_none".
    EXPECT_EQ(FXShader::GetBlendKeyIndex("fxshader_custom"), 0);
}
