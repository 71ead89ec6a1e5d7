// Shader parameter blocks and view draw lists: block numbers, zeroed buffers, instance blocks
// with their references, the registry's set of lists, the sort order of draw items (equal keys
// in the order they were added) and submission on the null and the GL device.
#include "shared/renderanim/shaderparamblock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/prismel/device.h"
#include "shared/renderanim/viewdrawlist.h"
#include "support/renderdevice.h"

namespace
{
using RunTimeStruct::Layout;
using RunTimeStruct::Ref;

// Keys come from the one shared dictionary, so a text looked up here twice, once for a layout or
// variable list and once for an expected reference, gives keys that compare equal.
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// The members differ in type and one is an array of 3, so the block test covers more than a single
// plain value. A fresh layout is returned by value, and buffers are compared with it by content,
// not by address.
Layout SmallLayout()
{
    Layout layout;
    layout.AddMember(Key("spb_colour"), RunTimeStruct::GetTypeInfo_Math_Vector4f(), 1);
    layout.AddMember(Key("spb_bones"), RunTimeStruct::GetTypeInfo_Math_Matrix43f(), 3);
    layout.AddMember(Key("spb_flag"), RunTimeStruct::GetTypeInfo_bool(), 1);
    return layout;
}

class ShaderParamBlockTest : public ::testing::Test
{
protected:
    void SetUp() override { m_registry = ShaderParamRegistry::Create(); }
    // Runs after the locals of the test body are gone, so vertex buffers are released before the
    // device stops. Destroy may come here a second time, since one test already calls it, and the
    // device stop is also reached by tests that started none.
    void TearDown() override
    {
        ShaderParamRegistry::Destroy();
        testsupport::StopTestDevice();
    }

    // Points at the shared registry and owns nothing; it dangles once Destroy has run.
    ShaderParamRegistry* m_registry = nullptr;
};

TEST_F(ShaderParamBlockTest, BlocksAreNumberedOwnTheirBufferAndStartZero)
{
    ASSERT_NE(m_registry, nullptr);
    EXPECT_EQ(ShaderParamRegistry::Instance(), m_registry);
    // A second Create hands back the existing registry instead of replacing it.
    EXPECT_EQ(ShaderParamRegistry::Create(), m_registry);
    EXPECT_EQ(m_registry->GetCounter(), 0);

    const Layout layout = SmallLayout();
    std::vector<std::unique_ptr<ShaderParamBlock>> blocks;
    // Counts from 1 because the first block gets number 1, not 0. The identifier holds the number
    // and the ownership bit together, so the third block reads 3 | kOwnsBufferBit, while the
    // counter ends at the plain 3.
    for (uint32_t i = 1; i <= 3; ++i)
    {
        blocks.push_back(NewShaderParamBlock(*m_registry, layout));
        const ShaderParamBlock& block = *blocks.back();
        EXPECT_EQ(block.identifier, i | ShaderParamBlock::kOwnsBufferBit);
        EXPECT_TRUE(block.OwnsBuffer());
        ASSERT_NE(block.buffer, nullptr);
        ASSERT_TRUE(block.buffer->IsSetUp());
        EXPECT_TRUE(*block.buffer->GetLayout() == layout);
        ASSERT_EQ(block.buffer->GetSize(), layout.GetSize());
        for (uint32_t b = 0; b < block.buffer->GetSize(); ++b)
        {
            // The assert stops at the first byte that is not zero, so a dirty buffer gives one
            // message and not one per byte.
            ASSERT_EQ(block.buffer->GetData()[b], 0) << b;
        }
    }
    EXPECT_EQ(m_registry->GetCounter(), 3);

    // A block that does not own its buffer leaves it alone (the sanitiser would see a bad
    // free); an owned one is freed with the block (it would see a leak).
    RunTimeStruct::Buffer shared;
    {
        // The inner scope ends the block while the buffer it points to is still alive on the
        // stack.
        ShaderParamBlock borrowed;
        borrowed.identifier = 7;
        borrowed.buffer = &shared;
    }
    // The registry goes first while the vector still holds three blocks; they are freed at the end
    // of the test, so freeing a block must not need the registry.
    ShaderParamRegistry::Destroy();
    EXPECT_EQ(ShaderParamRegistry::Instance(), nullptr);
}

TEST_F(ShaderParamBlockTest, InstanceBlocksFollowThePerInstanceLayout)
{
    pm::ShaderDatabase::VariableList list;
    // The second field selects the type: 8, 9 and 1 come back below as Matrix4f, pm_Texture and
    // float. The last field is the element count, which is why spb_fade is expected with 2.
    ASSERT_TRUE(list.AddVariable({Key("spb_tint"), 5, pm::Shader::kPerMaterial, 1}));
    ASSERT_TRUE(list.AddVariable({Key("World"), 8, pm::Shader::kPerInstance, 1}));
    ASSERT_TRUE(list.AddVariable({Key("spb_tex"), 9, pm::Shader::kPerInstance, 1}));
    ASSERT_TRUE(list.AddVariable({Key("spb_fade"), 1, pm::Shader::kPerInstance, 2}));

    // Starts with one entry to show that the call appends to the vector and does not clear it.
    std::vector<Ref> refs{Ref(Key("spb_earlier"), 1, RunTimeStruct::GetTypeInfo_int())};
    const std::unique_ptr<ShaderParamBlock> block = NewInstanceParamBlock(refs, list, *m_registry);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->OwnsBuffer());
    const Layout& instance = list.GetLayout(pm::Shader::kPerInstance);
    EXPECT_TRUE(*block->buffer->GetLayout() == instance);

    ASSERT_EQ(refs.size(), 4u);  // the earlier one kept, one per member appended
    EXPECT_EQ(refs[1], Ref(Key("World"), 1, RunTimeStruct::GetTypeInfo_Math_Matrix4f()));
    EXPECT_EQ(refs[2], Ref(Key("spb_tex"), 1, RunTimeStruct::GetTypeInfo_pm_Texture()));
    EXPECT_EQ(refs[3], Ref(Key("spb_fade"), 2, RunTimeStruct::GetTypeInfo_float()));
    // Starts at 1 because the earlier reference names no member of this block.
    for (size_t i = 1; i < refs.size(); ++i)
    {
        EXPECT_NE(block->buffer->GetVoidPtr(refs[i]), nullptr) << i;
    }
    // A per-material variable stays out of the instance buffer, and looking it up gives null.
    EXPECT_EQ(block->buffer->GetVoidPtr(
                  Ref(Key("spb_tint"), 1, RunTimeStruct::GetTypeInfo_Math_Vector4f())),
              nullptr);
}

TEST_F(ShaderParamBlockTest, RegistryKeepsTheLiveDrawLists)
{
    std::unique_ptr<ViewDrawList> first = m_registry->CreateViewDrawList();
    std::unique_ptr<ViewDrawList> second = m_registry->CreateViewDrawList();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->items.empty());
    EXPECT_EQ(first->items.capacity(), 0u);
    EXPECT_EQ(first->viewData, nullptr);
    EXPECT_EQ(m_registry->GetViewDrawListCount(), 2u);
    EXPECT_TRUE(m_registry->IsRegistered(first.get()));

    // A list that was not made by the registry, like a null pointer, removes nothing and leaves
    // the count alone.
    ViewDrawList stranger;
    EXPECT_EQ(m_registry->RemoveViewDrawList(&stranger), 0u);
    EXPECT_EQ(m_registry->RemoveViewDrawList(nullptr), 0u);
    EXPECT_EQ(m_registry->GetViewDrawListCount(), 2u);

    // Removal only unregisters: the unique_ptr still owns the list, so its pointer stays valid for
    // the next two calls. The result is the number of entries taken out, hence 0 the second time.
    EXPECT_EQ(m_registry->RemoveViewDrawList(first.get()), 1u);
    EXPECT_EQ(m_registry->RemoveViewDrawList(first.get()), 0u);
    EXPECT_FALSE(m_registry->IsRegistered(first.get()));
    EXPECT_TRUE(m_registry->IsRegistered(second.get()));
    EXPECT_EQ(m_registry->RemoveViewDrawList(second.get()), 1u);
    EXPECT_EQ(m_registry->GetViewDrawListCount(), 0u);
}

TEST(ViewDrawListTest, SortsByFourUnsignedWordsKeepingTheOrderOfEqualKeys)
{
    // Items of equal keys are added in the reverse of their address order.
    pm::DrawItem items[7];
    // Word 0 weighs most and word 3 least, so {0, 0, 2, 0} comes after {0, 0, 0, 0x80000000}.
    // Compared as signed, 0x80000000 would be negative and wrongly land before 5.
    const uint32_t keys[7][4] = {
        {1, 0, 0, 0},           {0, 0, 0, 0x80000000u}, {0, 0, 0, 5}, {0, 1, 0, 0},
        {0, 0, 0, 0x80000000u}, {0, 0, 0, 0x80000000u}, {0, 0, 2, 0},
    };
    for (size_t i = 0; i < 7; ++i)
    {
        std::memcpy(items[i].sortKey, keys[i], sizeof(keys[i]));
    }
    ViewDrawList list;
    // The test runs before the decrement, so the body sees 6 down to 0 and the unsigned index is
    // never used after wrapping.
    for (size_t i = 7; i-- > 0;)
    {
        list.items.push_back(&items[i]);
    }
    SortViewDrawList(list);
    // Items 5, 4 and 1 share a key and were added in that order, so they must stay in it; an
    // unstable sort or a tie broken by address could give 1, 4, 5.
    const pm::DrawItem* expected[] = {&items[2], &items[5], &items[4], &items[1],
                                      &items[6], &items[3], &items[0]};
    ASSERT_EQ(list.items.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(list.items[i], expected[i]) << i;
    }
}

TEST_F(ShaderParamBlockTest, SubmissionHandsEveryItemOverAndEmptiesTheList)
{
    std::string reason;
    ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
    pm::Device* device = pm::Device::Instance();
    std::unique_ptr<ViewDrawList> list = m_registry->CreateViewDrawList();

    // Later counts are compared with this snapshot, so whatever the device counted before does not
    // matter.
    const pm::DeviceCallCounts before = device->GetCallCounts();
    SubmitViewDrawList(*list);  // empty: nothing happens
    EXPECT_EQ(device->GetCallCounts().drawItems, before.drawItems);
    EXPECT_EQ(device->GetCallCounts().refusedDraws, before.refusedDraws);

    std::unique_ptr<pm::VertexBuffer> vertices = device->CreateVertexBuffer(
        {{pm::kElementPosition, pm::kDataFloat3, 0}, {pm::kElementDiffuse, pm::kDataBytes4, 0}}, 6);
    ASSERT_NE(vertices, nullptr);
    pm::DrawItem items[3];
    for (pm::DrawItem& item : items)
    {
        item.shader = device->GetShader("rendersimple_notex");
        item.technique = Key("default");
        // The item only borrows the buffer, so the unique_ptr has to outlive the submission. The
        // vertices are never filled, as this test looks at counts and not at pixels.
        item.vertices = vertices.get();
        item.count = 3;
        list->items.push_back(&item);
    }
    ASSERT_TRUE(device->BeginScene());
    SubmitViewDrawList(*list);
    device->EndScene();
    EXPECT_EQ(device->GetCallCounts().drawItems, before.drawItems + 3);
    EXPECT_TRUE(list->items.empty());
    // Emptying the list keeps its storage, so it can be refilled without allocating again.
    EXPECT_GE(list->items.capacity(), 3u);
    EXPECT_EQ(m_registry->RemoveViewDrawList(list.get()), 1u);
}

TEST_F(ShaderParamBlockTest, EqualKeysAreDrawnInTheOrderTheyWereAdded)
{
    AFL2_REQUIRE_GL(8, 8);
    pm::Device* device = pm::Device::Instance();
    // Two full-frame triangles: red (vertices 0-2) and green (3-5).
    std::unique_ptr<pm::VertexBuffer> vertices = device->CreateVertexBuffer(
        {{pm::kElementPosition, pm::kDataFloat3, 0}, {pm::kElementDiffuse, pm::kDataBytes4, 0}}, 6);
    ASSERT_NE(vertices, nullptr);
    // Has to match the declaration above: three floats, then four colour bytes at offset 12, 16
    // bytes in all. The row pitch is checked against this size before the copy, since another
    // stride would scatter the vertices.
    struct Vertex
    {
        float x, y, z;
        uint32_t colour;
    };
    // The corners reach out to 3 so that one triangle covers the whole -1 to 1 square: its long
    // edge x + y = 2 just touches the corner (1, 1).
    const Vertex data[6] = {{-1, -1, 0, 0xFFFF0000u}, {3, -1, 0, 0xFFFF0000u},
                            {-1, 3, 0, 0xFFFF0000u},  {-1, -1, 0, 0xFF00FF00u},
                            {3, -1, 0, 0xFF00FF00u},  {-1, 3, 0, 0xFF00FF00u}};
    pm::Texture::LockResult lock;
    ASSERT_TRUE(vertices->LockAll(lock));
    ASSERT_EQ(lock.rowPitch, static_cast<int32_t>(sizeof(Vertex)));
    std::memcpy(lock.data, data, sizeof(data));
    vertices->Unlock();

    pm::DrawItem items[2];  // items[0] red at the lower address, items[1] green
    for (int i = 0; i < 2; ++i)
    {
        items[i].shader = device->GetShader("rendersimple");
        items[i].technique = Key("nodepth_nocull");
        items[i].vertices = vertices.get();
        items[i].first = 3 * i;
        items[i].count = 3;
    }
    std::unique_ptr<ViewDrawList> list = m_registry->CreateViewDrawList();
    // Neither item sets a sort key, so they tie. The order added is the reverse of the address
    // order; sorting ties by address would draw green last and fail the colour check.
    list->items = {&items[1], &items[0]};  // green first, then red on top

    ASSERT_TRUE(device->BeginScene());
    device->Clear(pm::kClearColour, 0xFF000000u, 1.0f, 0);
    SubmitViewDrawList(*list);
    device->EndScene();
    std::unique_ptr<pm::Device::FrameGrab> grab = device->GrabScreen();
    ASSERT_NE(grab, nullptr);
    // Guards the index below, which would read past the end of an empty vector.
    ASSERT_FALSE(grab->pixels.empty());
    // Both triangles cover every pixel, so any pixel would do; the last one drawn, red, must be
    // the colour that stays.
    EXPECT_EQ(grab->pixels[grab->pixels.size() / 2], 0xFFFF0000u);
    EXPECT_EQ(device->GetCallCounts().refusedDraws, 0);
    m_registry->RemoveViewDrawList(list.get());
}
}  // namespace
