/*
 * Exercises combo effects, groups that keep sub-types in eight slots and turn them into child
 * objects. Each test builds its types through Child and Combo, which hold a reference in the
 * fixture and enter the type in a name map at file scope. The installed lookup reads that map, so
 * slots loaded from a binary file or a Lua table resolve to the very types the test made. Objects
 * are created from the combo, updated or rendered by hand, then deleted by the test, and the live
 * count of the object pool shows whether children went with their group.
 */
#include "shared/fx/fxcombo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/velloc/velloc.h"
#include "fxtestobject.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"

namespace
{
// A sub-type whose objects are test objects carrying its id.
class ChildType : public FXType
{
public:
    ChildType(Dictionary::Key name, int id, float duration, uint8_t lod)
        : FXType(name, 0), m_id(id), m_duration(duration)
    {
        SetLod(lod);
    }
    int32_t GetTypeId() const override { return kFXCategoryType; }
    FXObject* CreateObject(FXObject* parent, int32_t) override
    {
        // The id travels into the object, which lets ChildIds tell which slot a child came from.
        // The published object memory is dereferenced unchecked, so a pool must be published
        // before this is called.
        return FXObject::Create<FXTestObject>(*FXMemory::GetPublished(), parent, this, m_id);
    }
    float GetDuration() const override { return m_duration; }

    int m_id;
    float m_duration;
};

// A sub-type whose objects carry a number drawn from the effect generator when they are made.
class DrawingType : public FXType
{
public:
    DrawingType() : FXType(Dictionary::Key(), 0) { SetLod(kFXLodAll); }
    int32_t GetTypeId() const override { return kFXCategoryType; }
    FXObject* CreateObject(FXObject* parent, int32_t) override
    {
        // Drawing at creation makes the state of the generator visible as the object's id. The
        // wide range, up to 1073741824, makes two independent draws practically never equal.
        const int drawn = FXRandom().GetRange(0, 1 << 30);
        return FXObject::Create<FXTestObject>(*FXMemory::GetPublished(), parent, this, drawn);
    }
};

// Plain pointers that own nothing: m_held keeps the types alive, and the map is emptied before
// those references go. It sits at file scope because the lookup is a bare function pointer and
// can't carry the fixture.
std::map<std::string, FXBase*> g_named;

FXNodeObject* FindNamed(const char* name)
{
    // Uses find rather than the index operator, so an unknown name gives null without adding an
    // entry.
    const auto found = g_named.find(name);
    return found != g_named.end() ? found->second : nullptr;
}

class FXComboTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&m_types);
        g_named.clear();
        SetFXNodeLookup(&FindNamed);
    }
    void TearDown() override
    {
        // The lookup goes first, so nothing can search the map while it is being emptied. The held
        // types are then released while their memory is still published.
        SetFXNodeLookup(nullptr);
        g_named.clear();
        m_held.clear();
        FXTypeMemory::Publish(nullptr);
        UnregisterFXClasses();
    }

    // Reusing a name makes a new type and points the map at it; the earlier one stays alive in
    // m_held.
    ChildType* Child(const char* name, int id, float duration = 1.0f, uint8_t lod = kFXLodAll)
    {
        auto* type = FXType::Create<ChildType>(m_types, Dictionary::Instance().GetKey(name), id,
                                               duration, lod);
        m_held.emplace_back(type);
        g_named[name] = type;
        return type;
    }
    FXComboType* Combo(const char* name = "combo")
    {
        auto* combo = FXType::Create<FXComboType>(m_types, Dictionary::Instance().GetKey(name));
        m_held.emplace_back(combo);
        g_named[name] = combo;
        return combo;
    }
    static std::vector<int> ChildIds(const FXObject& parent)
    {
        std::vector<int> ids;
        if (FXObject* first = parent.m_firstChild)
        {
            FXObject* child = first;
            // The children form a ring through m_next, with the last leading back to the first.
            // The test therefore comes after the step: comparing before it would end at once. The
            // cast requires all children to be FXTestObject, so this can't list nested combos.
            do
            {
                ids.push_back(static_cast<FXTestObject*>(child)->m_id);
                child = child->m_next;
            } while (child != first);
        }
        return ids;
    }

    FXPublishedPool m_objects{32};
    FXTypeMemory m_types;
    // Declared after m_types and so destroyed before it, which keeps any remaining reference from
    // outliving the memory of its type.
    std::vector<FXPtr<FXType>> m_held;
};

TEST_F(FXComboTest, ChildrenFollowTheSlotsAndTheDrawingOrder)
{
    FXComboType* combo = Combo();
    // Slots 1 and 4 leave gaps on purpose: empty slots must be skipped while the slot order is
    // kept.
    combo->SetSubType(1, Child("two", 2));
    combo->SetSubType(4, Child("five", 5));
    for (const bool inverted : {false, true})
    {
        combo->m_invertDrawOrder = inverted;
        FXObject* object = combo->CreateObject(nullptr, kFXLodHigh);
        ASSERT_NE(object, nullptr);
        // The child list is 2, 5 in both passes. Inverting changes only the order in which Render
        // visits it.
        EXPECT_EQ(ChildIds(*object), (std::vector<int>{2, 5}));
        FXRecordingContext context;
        object->Render(context);
        EXPECT_EQ(context.order, inverted ? (std::vector<int>{5, 2}) : (std::vector<int>{2, 5}));
        delete object;
    }
    // Only the two groups were deleted by hand, so zero also proves that a group deletes its
    // children.
    EXPECT_EQ(m_objects->GetLiveCount(), 0);
}

TEST_F(FXComboTest, LockedRandomGivesEveryChildTheSameDraws)
{
    for (const bool locked : {false, true})
    {
        FXComboType* combo = Combo(locked ? "locked" : "free");
        auto* drawing = FXType::Create<DrawingType>(m_types);
        m_held.emplace_back(drawing);
        // One type in two slots, so a difference between the children can only come from the
        // generator.
        combo->SetSubType(0, drawing);
        combo->SetSubType(3, drawing);
        combo->m_lockChildRandom = locked;
        FXObject* object = combo->CreateObject(nullptr, kFXLodAll);
        ASSERT_NE(object, nullptr);
        const std::vector<int> ids = ChildIds(*object);
        ASSERT_EQ(ids.size(), 2u);
        EXPECT_EQ(ids[0] == ids[1], locked) << ids[0] << " " << ids[1];
        delete object;
    }
}

TEST_F(FXComboTest, NoChildMadeFinishesAtTheFirstUpdate)
{
    FXComboType* combo = Combo();
    // The child accepts only the low level and the group is created at the high one, so the single
    // filled slot yields no child.
    combo->SetSubType(0, Child("far_only", 1, 1.0f, kFXLodLow));
    FXObject* object = combo->CreateObject(nullptr, kFXLodHigh);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_firstChild, nullptr);
    // A group without children is still created, and unfinished: the finish is decided in Update,
    // not at creation.
    EXPECT_FALSE(object->m_finished);
    object->Update(0.05f, false);
    EXPECT_TRUE(object->m_finished);
    delete object;

    // The empty combo (the fallback effect) behaves the same way.
    FXObject* empty = Combo("empty")->CreateObject(nullptr, kFXLodAll);
    ASSERT_NE(empty, nullptr);
    empty->Update(0.05f, false);
    EXPECT_TRUE(empty->m_finished);
    delete empty;
}

TEST_F(FXComboTest, FinishesWhenItsLastChildHasGone)
{
    FXComboType* combo = Combo();
    combo->SetSubType(0, Child("one", 1));
    FXObject* object = combo->CreateObject(nullptr, kFXLodAll);
    ASSERT_NE(object->m_firstChild, nullptr);
    object->Update(0.05f, false);
    EXPECT_FALSE(object->m_finished);
    static_cast<FXTestObject*>(object->m_firstChild)->m_finishOnUpdate = true;
    // One call has to carry the whole chain: the child finishes, leaves the list, and the group,
    // now empty, finishes too.
    object->Update(0.05f, true);
    EXPECT_EQ(object->m_firstChild, nullptr);
    EXPECT_TRUE(object->m_finished);
    delete object;
}

TEST_F(FXComboTest, RandomPlaysTheOnlyFilledSlotItself)
{
    FXComboType* combo = Combo();
    combo->m_random = true;
    combo->SetSubType(6, Child("seven", 7));
    // Repeated because the pick is random. If the seven empty slots could be drawn with equal
    // odds, four hits in a row would come about once in 4096.
    for (int i = 0; i < 4; ++i)
    {
        FXObject* object = combo->CreateObject(nullptr, kFXLodAll);
        // With m_random set the picked child is returned itself, with no group around it; a group
        // object would make this cast null.
        auto* child = dynamic_cast<FXTestObject*>(object);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->m_id, 7);
        delete object;
    }
}

TEST_F(FXComboTest, DurationIsTheLongestSlotAndAtLeastHalfASecond)
{
    struct Case
    {
        std::vector<float> durations;
        float expected;
    };
    // The longer of 2.0 and 3.5 wins, 0.2 is raised to the floor of 0.5, and no slots at all give
    // the floor as well.
    const std::vector<Case> cases{{{2.0f, 3.5f}, 3.5f}, {{0.2f}, 0.5f}, {{}, 0.5f}};
    int n = 0;
    for (const Case& c : cases)
    {
        FXComboType* combo = Combo();
        for (size_t i = 0; i < c.durations.size(); ++i)
        {
            const std::string name = "timed_" + std::to_string(n++);
            combo->SetSubType(static_cast<int32_t>(i), Child(name.c_str(), 1, c.durations[i]));
        }
        EXPECT_FLOAT_EQ(combo->GetDuration(), c.expected);
    }
}

TEST_F(FXComboTest, ScaleCurveGivesTheGroupItsOwnTransform)
{
    FXComboType* combo = Combo();
    combo->SetSubType(0, Child("one", 1));
    EXPECT_TRUE(combo->HasIdentityTransform());
    combo->m_scale.SetDefault(1.0f, 2.0f);
    combo->m_durationOffsetScale = 2.0f;
    EXPECT_FALSE(combo->HasIdentityTransform());
    auto* object = static_cast<FXComboObj*>(combo->CreateObject(nullptr, kFXLodAll));
    ASSERT_TRUE(object->HasOwnTransform());
    object->Update(1.0f, false);
    // Halfway along the curve after one second: 1.0 + (2.0 - 1.0) / 2 = 1.5. The child must
    // receive the same scale in the same update.
    EXPECT_FLOAT_EQ(object->GetCurrentScale(), 1.5f);
    EXPECT_FLOAT_EQ(object->m_firstChild->m_scale, 1.5f);
    // Without looping the time line holds at its end.
    object->Update(5.0f, true);
    EXPECT_NEAR(object->GetCurrentScale(), 2.0f, 1e-3f);
    delete object;
}

TEST_F(FXComboTest, AComboHoldingItselfStopsAtTheDepthBound)
{
    FXComboType* combo = Combo();
    combo->SetSubType(0, combo);
    FXObject* object = combo->CreateObject(nullptr, kFXLodAll);
    ASSERT_NE(object, nullptr);
    // Creation has to stop by itself here; without a bound on depth the self reference would
    // recurse until the stack ran out.
    EXPECT_LT(m_objects->GetLiveCount(), 16);
    EXPECT_GT(combo->CountTypes(), 1);
    EXPECT_FLOAT_EQ(combo->GetDuration(), 0.5f);
    delete object;
    // Opens the circle before teardown, since references that hold each other never count down to
    // zero.
    combo->SetSubType(0, nullptr);
    EXPECT_EQ(m_objects->GetLiveCount(), 0);
}

std::vector<uint8_t> WriteFile(FXBase* root)
{
    fs::RamStream stream;
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(stream.Open(256));
    std::string error;
    EXPECT_TRUE(fx::WriteBinaryEffect(stream, root, &error)) << error;
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

FXBase* ReadFile(const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    return fx::ReadBinaryEffect(stream, "combo test");
}

TEST_F(FXComboTest, BinaryFormKeepsSlotsByNameFlagsAndCurves)
{
    FXComboType* combo = Combo("sparks");
    combo->SetSubType(0, Child("flash", 1));
    combo->SetSubType(7, Child("smoke", 8));
    combo->m_lockChildRandom = true;
    combo->m_durationOffsetScale = 2.5f;
    combo->SetLod(kFXLodHigh);
    combo->m_scale.SetDefault(1.0f, 3.0f);
    const std::vector<uint8_t> bytes = WriteFile(combo);

    // ReadFile returns a plain pointer, so it is put in a holder at once; copy only borrows from
    // it.
    FXPtr<FXBase> read = ReadFile(bytes);
    auto* copy = dynamic_cast<FXComboType*>(read.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "sparks");
    // Comparing pointers shows that the file held a name and the lookup found the existing type,
    // not a duplicate.
    EXPECT_EQ(copy->GetSubType(0), g_named["flash"]);
    EXPECT_EQ(copy->GetSubType(7), g_named["smoke"]);
    EXPECT_EQ(copy->GetSubType(3), nullptr);
    EXPECT_TRUE(copy->m_lockChildRandom);
    EXPECT_FALSE(copy->m_random);
    EXPECT_FLOAT_EQ(copy->m_durationOffsetScale, 2.5f);
    EXPECT_EQ(copy->GetLod(), kFXLodHigh);
    EXPECT_EQ(copy->m_scale.values, (std::vector<float>{1.0f, 3.0f}));
    // Writing the copy again must give identical bytes, which also covers fields not compared
    // above.
    EXPECT_EQ(WriteFile(copy), bytes);
}

TEST_F(FXComboTest, ReadingEmptiesTheSlotsFirst)
{
    FXComboType* written = Combo("written");
    written->SetSubType(0, Child("flash", 1));
    fs::RamStream body;
    ASSERT_TRUE(body.Open(256));
    fx::ByteStreamAdapterExt writer(body, false, 0);
    // Writes bare fields instead of a whole effect, so they can be read into a combo that already
    // exists.
    fx::WriteFields(writer, written, FXComboType::FieldLists(), false);
    fs::RamStream file;
    ASSERT_TRUE(file.Open(256));
    // The header is written after the fields but into its own stream, and the body is appended
    // behind it.
    writer.WriteHeader(file);
    file.Write(body.GetBuffer(), body.GetBufferLength());
    const std::vector<uint8_t> bytes(file.GetBuffer(), file.GetBuffer() + file.GetBufferLength());
    fs::RamStream input;
    ASSERT_TRUE(input.Attach(bytes.data(), bytes.size()));

    FXComboType* target = Combo("target");
    target->SetSubType(0, Child("old_one", 5));
    target->SetSubType(5, Child("old_six", 6));
    fx::ByteStreamAdapterExt reader(input);
    ASSERT_TRUE(reader.IsValid());
    fx::ReadFields(reader, target, FXComboType::FieldLists(), reader.GetVersion());
    EXPECT_EQ(target->GetSubType(0), g_named["flash"]);
    // The file has nothing in slot 5, so old_six disappears only if reading clears the slots
    // before filling them.
    EXPECT_EQ(target->GetSubType(5), nullptr);
}

TEST_F(FXComboTest, LoopsBackThroughSlotsAtAnyDepth)
{
    FXComboType* self = Combo("self");
    self->SetSubType(2, self);
    FXComboType* a = Combo("a");
    FXComboType* b = Combo("b");
    FXComboType* c = Combo("c");
    a->SetSubType(0, b);
    b->SetSubType(7, c);
    FXComboType* chain = Combo("chain");
    chain->SetSubType(0, a);
    // Reaching a twice from chain must not count as a loop, so the search can't simply report any
    // type it has seen before.
    chain->SetSubType(1, a);
    EXPECT_TRUE(FXTypeLoopsBack(*self));
    EXPECT_FALSE(FXTypeLoopsBack(*chain));  // a shared sub-type is no loop
    c->SetSubType(0, a);
    EXPECT_TRUE(FXTypeLoopsBack(*chain));  // it leads into one
    EXPECT_TRUE(FXTypeLoopsBack(*b));
    for (FXComboType* combo : {self, c}) combo->SetSubType(combo == self ? 2 : 0, nullptr);
}

TEST_F(FXComboTest, MoreSlotsThanEightRefuseTheFile)
{
    FXComboType* combo = Combo("wide");
    std::vector<uint8_t> bytes = WriteFile(combo);
    // Header (1 + 4 + 4 + 4 + 4), "Factory" key, three flags, then the slot count.
    const size_t countAt = 17 + 4 + 3;
    // Guards the computed offset, 24: if the layout shifts, the test stops here instead of
    // altering some other byte.
    ASSERT_EQ(bytes[countAt], 8);
    bytes[countAt] = 9;
    EXPECT_EQ(ReadFile(bytes), nullptr);
}

TEST_F(FXComboTest, LuaTableNamesSlotsAndSetsFlags)
{
    Child("flash", 1);
    Velloc state;
    const char* text = R"(effect = {
        { name = "fx1", type = "VARTYPE_STRING", value = "flash" },
        { name = "FX3", type = "VARTYPE_STRING", value = "nowhere" },
        { name = "Invert_Draw_Order", type = "VARTYPE_BOOL", value = 1 },
        { name = "LOD", type = "VARTYPE_INT", value = 3 },
        { name = "Duration_OffsetScale", type = "VARTYPE_FLOAT", value = 12 },
    })";
    ASSERT_TRUE(EnterFXLuaTable(state, text, "effect"));
    FXComboType* combo = Combo("from_lua");
    // Filled beforehand so that the unknown name given for FX3 has something to empty. Names count
    // from one and ignore case: fx1 is slot 0, FX3 is slot 2.
    combo->SetSubType(2, Child("old", 2));
    combo->LoadFromLua(state.GetState());
    EXPECT_EQ(combo->GetSubType(0), g_named["flash"]);
    EXPECT_EQ(combo->GetSubType(2), nullptr);  // an unknown name empties the slot
    EXPECT_TRUE(combo->m_invertDrawOrder);
    EXPECT_EQ(combo->GetLod(), 3);
    EXPECT_FLOAT_EQ(combo->m_durationOffsetScale, 12.0f);
    combo->BuildProperties();
    EXPECT_EQ(combo->GetPropertyCount(), 16u);
    std::vector<FXProperty*> references;
    combo->CollectReferences(references);
    // One reference per slot, empty ones included: only slot 0 is filled here, yet eight are
    // collected.
    EXPECT_EQ(references.size(), 8u);
}
}  // namespace
