/*
 * Checks the reflection layer that describes class members and creates objects by class name. A
 * FieldListTable picks the field list for a stream version, and the accessors in that list read or
 * write a member at an offset measured on a prototype object. Accessors report a mismatch or a
 * missing offset through their result and leave the data alone. Factories are registered under a
 * name and then reached through the key of that name. Array accessors take their storage from a
 * pool that the fixture creates and destroys around each test.
 */
#include "shared/fx/fxreflect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/memory/mempool.h"

namespace
{

// Small reflected classes standing in for the effect classes.
class TestBase
{
public:
    // Created objects are deleted through a TestBase pointer, so the destructor has to be virtual.
    virtual ~TestBase() = default;
    // Tells which factory made an object: 0 for the base, 1 for TestSpark, 2 for TestRing.
    virtual int32_t Tag() const { return 0; }
};

// Its members cover the basic types the accessors distinguish, with an int32_t that is described
// as an enum.
class TestSpark : public TestBase
{
public:
    int32_t Tag() const override { return 1; }

    bool loop = false;
    float duration = 0.0f;
    char lod = 0;
    uint8_t mode = 0;
    int32_t blend = 0;
    std::string mesh;
};

class TestRing : public TestBase
{
public:
    int32_t Tag() const override { return 2; }
};

// The registry is given the addresses of these factories and uses them after the registering scope
// has ended, so they need static lifetime.
const Reflect::DataAccessObjectFactory<TestSpark, TestBase> kSparkFactory;
const Reflect::DataAccessObjectFactory<TestRing, TestBase> kRingFactory;

TEST(FieldListTableTest, OneListServesEveryVersion)
{
    Reflect::FieldListTable table;
    Reflect::FieldList& list = table.CreateFieldList(4);
    // Versions below, at and above the list's own 4 get the same list; with nothing else to choose
    // from, none is refused.
    for (int32_t version : {1, 2, 4, 5})
    {
        EXPECT_EQ(table.FieldListForVersion(version), &list) << "version " << version;
    }
    EXPECT_EQ(table.NewestFieldList(), &list);
    // A table without lists gives null, so callers must check the result.
    EXPECT_EQ(Reflect::FieldListTable{}.FieldListForVersion(4), nullptr);
}

TEST(FieldListTableTest, TwoListsPickByVersion)
{
    Reflect::FieldListTable table;
    Reflect::FieldList& oldest = table.CreateFieldList(1);
    // The reference to the first list is still compared after this call, so adding a list must not
    // move the earlier ones.
    Reflect::FieldList& newest = table.CreateFieldList(4);
    // Index 0 is the newest version, although that list was created last.
    ASSERT_EQ(table.GetVersion(0), 4);
    ASSERT_EQ(table.GetVersion(1), 1);
    struct Case
    {
        int32_t version;
        const Reflect::FieldList* list;
    };
    // A version takes the oldest list that is not older than itself, or else the newest. Version 2
    // is past list 1 and so uses list 4; version 5 is past both and also uses list 4.
    const Case cases[] = {{0, &oldest}, {1, &oldest}, {2, &newest}, {4, &newest}, {5, &newest}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(table.FieldListForVersion(c.version), c.list) << "version " << c.version;
    }
    EXPECT_EQ(table.NewestFieldList(), &newest);
}

TEST(DataAccessBasicTest, ReadsAndWritesAtTheMeasuredOffset)
{
    // Serves only for measuring offsets. The reads and writes below go to a different object,
    // which shows that an offset holds for the whole class.
    const TestSpark prototype;
    Reflect::FieldList list;
    // The references are used after more fields have been added, so a growing list must leave its
    // existing accessors in place.
    auto& loop = list.AddBasic("Loop", prototype, &TestSpark::loop);
    auto& duration = list.AddBasic("Duration", prototype, &TestSpark::duration);
    auto& lod = list.AddBasic("LOD", prototype, &TestSpark::lod);
    auto& mode = list.AddBasic("mode", prototype, &TestSpark::mode);
    // The member is a plain int32_t, from which the enum type could not be told, so the type is
    // named here along with its value names.
    auto& blend = list.AddBasicAs("Blend", Reflect::BasicType::Enum, prototype, &TestSpark::blend,
                                  {"Alpha", "Additive"});
    auto& mesh = list.AddBasic("Mesh", prototype, &TestSpark::mesh);
    ASSERT_EQ(list.GetCount(), 6u);
    EXPECT_EQ(list.Get(1).GetName(), "Duration");
    EXPECT_EQ(duration.GetBasicType(), Reflect::BasicType::Float);
    EXPECT_EQ(lod.GetBasicType(), Reflect::BasicType::Char);
    EXPECT_EQ(blend.GetValueNames().size(), 2u);

    TestSpark spark;
    EXPECT_TRUE(loop.SetBool(&spark, true));
    EXPECT_TRUE(duration.SetFloat(&spark, 50.0f));
    // The member is compared as a char with all bits set, because whether plain char is signed
    // depends on the platform; GetChar below gives the signed -1 back.
    EXPECT_TRUE(lod.SetChar(&spark, -1));
    // 200 does not fit a signed byte, so it would come back changed if the field were handled as
    // Char.
    EXPECT_TRUE(mode.SetUChar(&spark, 200));
    EXPECT_TRUE(blend.SetEnum(&spark, 1));
    EXPECT_TRUE(mesh.SetString(&spark, "debris_01"));
    EXPECT_TRUE(spark.loop);
    // A range is no limit of a loaded value.
    EXPECT_EQ(spark.duration, 50.0f);
    EXPECT_EQ(spark.lod, static_cast<char>(0xFF));
    EXPECT_EQ(spark.mode, 200);
    EXPECT_EQ(spark.blend, 1);
    EXPECT_EQ(spark.mesh, "debris_01");

    bool b = false;
    float f = 0.0f;
    int8_t c = 0;
    std::string s;
    EXPECT_TRUE(loop.GetBool(&spark, b));
    EXPECT_TRUE(duration.GetFloat(&spark, f));
    EXPECT_TRUE(lod.GetChar(&spark, c));
    EXPECT_TRUE(mesh.GetString(&spark, s));
    EXPECT_TRUE(b);
    EXPECT_EQ(f, 50.0f);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(s, "debris_01");

    // The accessors of one type do not read or write another.
    EXPECT_FALSE(duration.SetInt(&spark, 3));
    EXPECT_FALSE(loop.GetFloat(&spark, f));
    // A failed read leaves the output as it was, here the 50 from the read above.
    EXPECT_EQ(f, 50.0f);
}

// An accessor without an offset still has a name and a type, but both directions return false and
// touch neither the object nor the output.
TEST(DataAccessBasicTest, NoOffsetWritesNothing)
{
    Reflect::DataAccessBasic outside("Duration", Reflect::BasicType::Float,
                                     Reflect::DataAccess::kNoOffset);
    TestSpark spark;
    spark.duration = 2.0f;
    EXPECT_FALSE(outside.SetFloat(&spark, 9.0f));
    EXPECT_EQ(spark.duration, 2.0f);
    float f = 7.0f;
    EXPECT_FALSE(outside.GetFloat(&spark, f));
    EXPECT_EQ(f, 7.0f);
}

TEST(ObjectFactoryTest, FirstRegistrationStaysAndKeysCreate)
{
    {
        // The registration object ends with this block, yet the later checks find the factory
        // still filed: its destructor does not withdraw it.
        Reflect::DataAccessFactoryReg<TestBase> reg("TestSparkClass", &kSparkFactory);
        EXPECT_EQ(reg.GetKind(), Reflect::AccessKind::FactoryReg);
        EXPECT_EQ(reg.GetName(), "TestSparkClass");
    }
    // A second factory under the same name is not filed.
    EXPECT_FALSE(Reflect::RegisterObjectFactory<TestBase>("TestSparkClass", &kRingFactory));
    EXPECT_TRUE(Reflect::RegisterObjectFactory<TestBase>("TestRingClass", &kRingFactory));

    const uint32_t spark = Reflect::ClassFactoryKey("TestSparkClass");
    const uint32_t ring = Reflect::ClassFactoryKey("TestRingClass");
    std::unique_ptr<TestBase> made(Reflect::CreateByFactoryKey<TestBase>(spark));
    ASSERT_NE(made, nullptr);
    // Tag 1 proves that the refused second registration did not replace the spark factory; the
    // ring factory would have given 2.
    EXPECT_EQ(made->Tag(), 1);
    made.reset(Reflect::CreateByFactoryKey<TestBase>(ring));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Tag(), 2);

    // Neither key 0 nor a key without a factory creates anything.
    EXPECT_EQ(Reflect::CreateByFactoryKey<TestBase>(0), nullptr);
    EXPECT_EQ(Reflect::CreateByFactoryKey<TestBase>(0x7FFFFFF0u), nullptr);
}

}  // namespace

namespace
{

// The leading member keeps the array pointer away from offset 0, so an accessor that ignored its
// offset would hit the wrong field.
struct TestCurve
{
    int32_t before = 0;
    float* keys = nullptr;
    int32_t keyCount = 0;
};

// Gives each test its own pool. Array blocks taken from it are not freed one by one; they go when
// TearDown destroys the pool.
class DataAccessArrayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pool = MemPoolCreate("TestFXTypeMemory", kMemPoolRegion, 0, true, 64);
        ASSERT_NE(m_pool, nullptr);
    }
    void TearDown() override { MemPoolDestroy(m_pool); }

    MemPool* m_pool = nullptr;
};

TEST_F(DataAccessArrayTest, ResizeTakesRoomFromThePool)
{
    const TestCurve prototype;
    Reflect::FieldList list;
    auto& keys = list.AddArray("Keys", prototype, &TestCurve::keys, &TestCurve::keyCount);
    EXPECT_EQ(keys.GetKind(), Reflect::AccessKind::Array);
    EXPECT_EQ(keys.GetElementSize(), sizeof(float));

    TestCurve curve;
    // A successful Resize returns the new count, and updates both the pointer and the count member
    // through their separate offsets.
    ASSERT_EQ(keys.Resize(&curve, 4, m_pool), 4);
    ASSERT_NE(curve.keys, nullptr);
    EXPECT_EQ(curve.keyCount, 4);
    EXPECT_EQ(keys.GetData(&curve), curve.keys);
    EXPECT_EQ(keys.GetCount(&curve), 4);
    // Index 3 is the last of the four elements, so the whole requested length is writable.
    curve.keys[3] = 1.5f;

    // A count of 0 keeps the block; the count changes.
    float* const block = curve.keys;
    EXPECT_EQ(keys.Resize(&curve, 0, m_pool), 0);
    EXPECT_EQ(curve.keys, block);
    EXPECT_EQ(curve.keyCount, 0);
}

TEST_F(DataAccessArrayTest, RefusedResizesChangeNothing)
{
    const TestCurve prototype;
    Reflect::FieldList list;
    auto& keys = list.AddArray("Keys", prototype, &TestCurve::keys, &TestCurve::keyCount);
    // Each broken accessor borrows the good offset from the working one, so only a single offset
    // is missing in each case.
    Reflect::DataAccessArray noData("Keys", Reflect::DataAccess::kNoOffset, sizeof(float),
                                    keys.GetCountOffset());
    Reflect::DataAccessArray noCount("Keys", keys.GetOffset(), sizeof(float),
                                     Reflect::DataAccess::kNoOffset);

    struct Case
    {
        const Reflect::DataAccessArray& access;
        int32_t count;
        bool withPool;
    };
    // All of these must return -1. Count 1000 stands for 4000 bytes of floats, and the last row is
    // a valid request that fails only for want of a pool.
    const Case cases[] = {
        {noData, 2, true},   // unset data offset
        {noCount, 2, true},  // unset count offset
        {keys, -1, true},    // negative count
        {keys, 1000, true},  // beyond the pool's limit
        {keys, 2, false},    // no pool
    };
    for (const Case& c : cases)
    {
        TestCurve curve;
        // 7 is none of the requested counts and not the default 0, so a count written before the
        // refusal would be noticed.
        curve.keyCount = 7;
        EXPECT_EQ(c.access.Resize(&curve, c.count, c.withPool ? m_pool : nullptr), -1)
            << "count " << c.count;
        EXPECT_EQ(curve.keys, nullptr);
        EXPECT_EQ(curve.keyCount, 7);
    }
}

}  // namespace
