// Run-time structures: member placement in buffers and in std140 uniform blocks, member lookup
// by reference, the uniform block form of the values, and copies between layouts.
#include "engine/util/runtimestruct.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using namespace RunTimeStruct;

// The tests make a new key for every lookup instead of keeping the first one, so equal text has to
// give an equal key each time.
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// One expected row per member. The row number is also the member index, because MakeMixed adds the
// rows in table order.
struct Placement
{
    const char* name;
    const TypeInfo* type;
    // Number of array elements, 1 for a plain member.
    uint32_t count;
    uint32_t offset;        // in a buffer
    uint32_t std140Offset;  // in a uniform block
};

// Every type once, in an order that makes the std140 rules show: a float after a vec3 fills its
// last word, arrays and matrices start on 16 bytes and take whole strides, a bool takes a word.
const Placement kMixed[] = {
    {"rts_a", GetTypeInfo_float(), 1, 0, 0},
    {"rts_b", GetTypeInfo_Math_Vector3f(), 1, 4, 16},
    {"rts_c", GetTypeInfo_float(), 1, 16, 28},
    {"rts_d", GetTypeInfo_Math_Vector2f(), 1, 20, 32},
    {"rts_e", GetTypeInfo_float(), 3, 28, 48},
    {"rts_f", GetTypeInfo_Math_Matrix43f(), 1, 40, 96},
    {"rts_g", GetTypeInfo_bool(), 1, 88, 160},
    {"rts_h", GetTypeInfo_MathPrim_Colour(), 1, 89, 176},
    {"rts_t", GetTypeInfo_pm_Texture(), 1, 96, 0},
    {"rts_m", GetTypeInfo_Math_Matrix4f(), 1, 104, 192},
    {"rts_v", GetTypeInfo_Math_Vector3f(), 2, 168, 256},
    {"rts_i", GetTypeInfo_int(), 1, 192, 288},
};

// Adds the rows of kMixed in order, so tests can name members by index: 4 is rts_e, 5 is rts_f, 10
// is rts_v. A new row in the middle of the table shifts these numbers and the sizes the tests
// expect. A refused member is reported by name and the rest are still added.
Layout MakeMixed()
{
    Layout layout;
    for (const Placement& p : kMixed)
    {
        EXPECT_TRUE(layout.AddMember(Key(p.name), p.type, p.count)) << p.name;
    }
    return layout;
}

// Buffer offsets pack each member to its own alignment: the colour at 89 takes four bytes to 93,
// the texture moves up to 96, and the matrix at 104 ends at 168, where the vec3 array starts.
// Block offsets follow the wider std140 rules over the same list.
TEST(RunTimeStructLayoutTest, PlacesMembersInBuffersAndStd140Blocks)
{
    const Layout layout = MakeMixed();
    // Has to stop the test on failure, since the loop below indexes the layout by the table's
    // length.
    ASSERT_EQ(layout.GetMemberCount(), std::size(kMixed));
    for (size_t i = 0; i < std::size(kMixed); ++i)
    {
        const Layout::Member& member = layout.GetMember(i);
        EXPECT_EQ(layout.FindMember(Key(kMixed[i].name)), static_cast<int32_t>(i));
        EXPECT_EQ(member.offset, kMixed[i].offset) << kMixed[i].name;
        // The texture's block offset in the table is only a filler and is not compared. The
        // texture takes no room in the block: the colour at 176 ends at 192, and the matrix after
        // the texture starts right there.
        if (kMixed[i].type != GetTypeInfo_pm_Texture())
        {
            EXPECT_EQ(member.std140Offset, kMixed[i].std140Offset) << kMixed[i].name;
        }
    }
    EXPECT_EQ(layout.GetMember(4).std140Stride, 16u);   // float[3]
    EXPECT_EQ(layout.GetMember(10).std140Stride, 16u);  // vec3[2]
    EXPECT_EQ(layout.GetSize(), 208u);                  // 196 rounded to 16
    // The last int starts at 288 and ends at 292, which rounds up to 304.
    EXPECT_EQ(layout.GetStd140Size(), 304u);
    EXPECT_EQ(layout.FindMember(Key("rts_absent")), -1);
    // An empty layout stays at zero in both forms; the rounding to 16 adds nothing to it.
    EXPECT_EQ(Layout().GetSize(), 0u);
    EXPECT_EQ(Layout().GetStd140Size(), 0u);
}

TEST(RunTimeStructLayoutTest, RefusesBadMembersWithoutChange)
{
    // Four matrix arrays of the largest count fill the layout to exactly kMaxSize. This shows that
    // the limit itself is still allowed, and that even one more float goes past it.
    Layout big;
    for (const char* name : {"rts_big0", "rts_big1", "rts_big2", "rts_big3"})
    {
        ASSERT_TRUE(big.AddMember(Key(name), GetTypeInfo_Math_Matrix4f(), Layout::kMaxCount));
    }
    EXPECT_EQ(big.GetSize(), Layout::kMaxSize);
    // Same members as the mixed layout, but closed by Finish, so a name, type and count that are
    // otherwise good must be refused.
    Layout finished = MakeMixed();
    finished.Finish();

    struct Case
    {
        const char* what;
        // Points at a layout shared between cases, so the loop sees whether the refused call
        // changed it.
        Layout* layout;
        Dictionary::Key name;
        const TypeInfo* type;
        uint32_t count;
    };
    // Five cases use this one layout in turn. If a refused call left rts_new behind, later cases
    // would be refused as repeated names and no longer test their own reason.
    Layout mixed = MakeMixed();
    const Case cases[] = {
        {"invalid key", &mixed, Dictionary::Key(), GetTypeInfo_float(), 1},
        {"repeated name", &mixed, Key("rts_c"), GetTypeInfo_float(), 1},
        {"null type", &mixed, Key("rts_new"), nullptr, 1},
        {"no elements", &mixed, Key("rts_new"), GetTypeInfo_float(), 0},
        {"too many elements", &mixed, Key("rts_new"), GetTypeInfo_float(), Layout::kMaxCount + 1},
        {"finished", &finished, Key("rts_new"), GetTypeInfo_float(), 1},
        {"beyond the size limit", &big, Key("rts_new"), GetTypeInfo_float(), 1},
    };
    for (const Case& c : cases)
    {
        const Layout before = *c.layout;
        const uint32_t size = c.layout->GetSize();
        EXPECT_FALSE(c.layout->AddMember(c.name, c.type, c.count)) << c.what;
        EXPECT_TRUE(*c.layout == before) << c.what;
        EXPECT_EQ(c.layout->GetSize(), size) << c.what;
    }
}

// A lookup gives a pointer when the name is known, the type is the same and the member has at
// least as many elements as the reference asks for. Otherwise it gives null.
TEST(RunTimeStructBufferTest, ResolvesReferencesByNameTypeAndCount)
{
    Buffer buffer;
    const Ref vectors(Key("rts_v"), 2, GetTypeInfo_Math_Vector3f());
    EXPECT_FALSE(buffer.IsSetUp());
    EXPECT_EQ(buffer.GetVoidPtr(vectors), nullptr);

    buffer.Setup(MakeMixed());
    ASSERT_TRUE(buffer.IsSetUp());
    ASSERT_EQ(buffer.GetSize(), 208u);
    // Setup must clear the whole storage, the gaps between members included. The assertion stops
    // at the first byte that is not zero.
    for (uint32_t i = 0; i < buffer.GetSize(); ++i)
    {
        ASSERT_EQ(buffer.GetData()[i], 0) << i;
    }
    struct Case
    {
        const char* what;
        Ref ref;
        bool found;
    };
    // The references made from MakeMixed() outlive that temporary layout, and the buffer holds a
    // layout built separately. So a reference has to work by its own name, type and count, not
    // through the layout it came from.
    const Case cases[] = {
        {"exact", vectors, true},
        {"fewer elements", Ref(Key("rts_v"), 1, GetTypeInfo_Math_Vector3f()), true},
        {"more elements", Ref(Key("rts_v"), 3, GetTypeInfo_Math_Vector3f()), false},
        {"another type", Ref(Key("rts_v"), 2, GetTypeInfo_Math_Vector4f()), false},
        {"unknown name", Ref(Key("rts_absent"), 1, GetTypeInfo_float()), false},
        {"empty", Ref(), false},
        {"from the layout", Ref(MakeMixed(), 5), true},
        {"member beyond the layout", Ref(MakeMixed(), 99), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(buffer.GetVoidPtr(c.ref) != nullptr, c.found) << c.what;
    }
    // The pointer is the start of the storage plus the member's buffer offset, 168 for rts_v in
    // the table.
    EXPECT_EQ(buffer.GetVoidPtr(vectors), buffer.GetData() + 168);
    // An index past the last member gives an empty reference, which then finds nothing in a
    // buffer.
    EXPECT_TRUE(Ref(MakeMixed(), 99).IsEmpty());
    EXPECT_EQ(Ref(MakeMixed(), 5), Ref(Key("rts_f"), 1, GetTypeInfo_Math_Matrix43f()));
}

TEST(RunTimeStructBufferTest, CopiesAreIndependentAndSetupClears)
{
    Buffer original;
    original.Setup(MakeMixed());
    const Ref a(Key("rts_a"), 1, GetTypeInfo_float());
    *static_cast<float*>(original.GetVoidPtr(a)) = 2.5f;

    // The copy needs storage of its own: writing 7 through it must leave 2.5 in the original.
    Buffer copy = original;
    *static_cast<float*>(copy.GetVoidPtr(a)) = 7.0f;
    EXPECT_EQ(*static_cast<const float*>(original.GetVoidPtr(a)), 2.5f);
    EXPECT_TRUE(*copy.GetLayout() == *original.GetLayout());

    // Setting up again with an equal layout still clears the values; it is not skipped as
    // unchanged.
    original.Setup(MakeMixed());
    EXPECT_EQ(*static_cast<const float*>(original.GetVoidPtr(a)), 0.0f);
    original.Reset();
    EXPECT_FALSE(original.IsSetUp());
    EXPECT_EQ(original.GetSize(), 0u);
}

TEST(RunTimeStructBufferTest, WritesTheStd140FormOfEveryType)
{
    Buffer buffer;
    buffer.Setup(MakeMixed());
    // Stores raw bytes at a member. The assertion returns from this lambda only, so a failed
    // lookup skips the copy and marks the test failed, but the lines after the call still run.
    const auto set = [&buffer](const char* name, const TypeInfo* type, uint32_t count,
                               const void* value, size_t size)
    {
        void* at = buffer.GetVoidPtr(Ref(Key(name), count, type));
        ASSERT_NE(at, nullptr) << name;
        std::memcpy(at, value, size);
    };
    const float e[3] = {1.0f, 2.0f, 3.0f};
    // Twelve different values, 10 to 21, so that a swapped row or column shows.
    float f[12];
    for (int i = 0; i < 12; ++i)
    {
        f[i] = static_cast<float>(10 + i);
    }
    const uint8_t yes = 1;
    const uint8_t colour[4] = {0, 51, 255, 102};  // blue, green, red, alpha
    const float v[6] = {1, 2, 3, 4, 5, 6};
    const int32_t i = -7;
    set("rts_e", GetTypeInfo_float(), 3, e, sizeof(e));
    set("rts_f", GetTypeInfo_Math_Matrix43f(), 1, f, sizeof(f));
    set("rts_g", GetTypeInfo_bool(), 1, &yes, 1);
    set("rts_h", GetTypeInfo_MathPrim_Colour(), 1, colour, 4);
    set("rts_v", GetTypeInfo_Math_Vector3f(), 2, v, sizeof(v));
    set("rts_i", GetTypeInfo_int(), 1, &i, 4);

    std::vector<uint8_t> block;
    // Sizes the vector itself; the caller passes it in empty.
    buffer.WriteStd140(block);
    ASSERT_EQ(block.size(), 304u);
    // Copies the four bytes out, since the block is a plain byte array and is not read through a
    // float pointer.
    const auto word = [&block](uint32_t offset)
    {
        float value;
        std::memcpy(&value, block.data() + offset, 4);
        return value;
    };
    // The three floats lie next to each other in the buffer but 16 bytes apart in the block, at
    // 48, 64 and 80.
    EXPECT_EQ(word(48), 1.0f);
    EXPECT_EQ(word(64), 2.0f);
    EXPECT_EQ(word(80), 3.0f);
    // The buffer holds four rows of three floats without gaps; the block widens each row to 16
    // bytes. Row 2, column 1 is f[7], which is 17, and lands at 96 + 32 + 4 = 132.
    for (uint32_t row = 0; row < 4; ++row)
    {
        for (uint32_t column = 0; column < 3; ++column)
        {
            EXPECT_EQ(word(96 + row * 16 + column * 4), f[row * 3 + column]);
        }
        EXPECT_EQ(word(96 + row * 16 + 12), 0.0f);  // padding
    }
    // The one-byte bool becomes a whole word holding the integer 1, not the float 1.0, so it is
    // read as an integer.
    uint32_t flag = 0;
    std::memcpy(&flag, block.data() + 160, 4);
    EXPECT_EQ(flag, 1u);
    // The colour's four bytes become four floats, divided by 255 and reordered to red first: 255
    // gives 1, 51 gives 0.2, 0 gives 0 and 102 gives 0.4.
    EXPECT_EQ(word(176), 1.0f);  // red
    EXPECT_EQ(word(180), 0.2f);  // green
    EXPECT_EQ(word(184), 0.0f);  // blue
    EXPECT_EQ(word(188), 0.4f);  // alpha
    // The second vec3 starts one stride later, at 272, so 264 and 280 hold the last component of
    // each element.
    EXPECT_EQ(word(256), 1.0f);
    EXPECT_EQ(word(264), 3.0f);
    EXPECT_EQ(word(272), 4.0f);
    EXPECT_EQ(word(280), 6.0f);
    int32_t read = 0;
    std::memcpy(&read, block.data() + 288, 4);
    EXPECT_EQ(read, -7);

    // A buffer that was never set up empties the vector, which still holds 304 bytes from the
    // write above.
    Buffer none;
    none.WriteStd140(block);
    EXPECT_TRUE(block.empty());
}

TEST(RunTimeStructBufferTest, WritesTheBlockOfAnotherLayoutFromTheMembersItHas)
{
    // The block's layout: a float this buffer has, a vec3 it has with another type, and a
    // vec4 array it has with more elements than the block asks for.
    Layout block;
    block.AddMember(Key("rtb_scale"), GetTypeInfo_float(), 1);
    block.AddMember(Key("rtb_offset"), GetTypeInfo_Math_Vector3f(), 1);
    block.AddMember(Key("rtb_tints"), GetTypeInfo_Math_Vector4f(), 2);
    // The same names in reverse order, so the members have to be matched by name and not by
    // position or offset.
    Layout own;
    own.AddMember(Key("rtb_tints"), GetTypeInfo_Math_Vector4f(), 3);
    own.AddMember(Key("rtb_offset"), GetTypeInfo_Math_Vector4f(), 1);
    own.AddMember(Key("rtb_scale"), GetTypeInfo_float(), 1);
    Buffer buffer;
    buffer.Setup(own);
    const float tints[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::memcpy(buffer.GetVoidPtr(Ref(own, 0)), tints, sizeof(tints));
    // Values other than zero, so that the zeros expected in the block prove the vec4 was not
    // copied into the vec3.
    const float offset[4] = {20, 21, 22, 23};
    std::memcpy(buffer.GetVoidPtr(Ref(own, 1)), offset, sizeof(offset));
    const float scale = 0.5f;
    std::memcpy(buffer.GetVoidPtr(Ref(own, 2)), &scale, sizeof(scale));

    std::vector<uint8_t> out;
    // The given layout decides the size and the offsets, and the buffer's own layout only where
    // values are read from.
    buffer.WriteStd140(block, out);
    ASSERT_EQ(out.size(), block.GetStd140Size());
    std::vector<float> words(out.size() / 4);
    std::memcpy(words.data(), out.data(), out.size());
    // Word 0 is the scale, words 1 to 3 are padding, 4 to 6 the offset and 7 padding again. The
    // first two tints fill words 8 to 15, and the third tint, 9 to 12, is left out.
    const std::vector<float> expected = {0.5f, 0, 0, 0, 0, 0, 0, 0,  // scale, offset zero
                                         1,    2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(words, expected);
}

TEST(RunTimeStructCopierTest, CopiesMembersPresentInBothLayouts)
{
    Layout from;
    from.AddMember(Key("rtc_colour"), GetTypeInfo_Math_Vector4f(), 1);
    from.AddMember(Key("rtc_weights"), GetTypeInfo_float(), 4);
    from.AddMember(Key("rtc_only_here"), GetTypeInfo_int(), 1);
    // The leading bool and the changed order give the shared members other offsets: the weights
    // start at 16 in the source and at 4 in the target.
    Layout to;
    to.AddMember(Key("rtc_pad"), GetTypeInfo_bool(), 1);
    to.AddMember(Key("rtc_weights"), GetTypeInfo_float(), 2);
    to.AddMember(Key("rtc_colour"), GetTypeInfo_Math_Vector4f(), 1);

    Buffer source;
    source.Setup(from);
    Buffer target;
    target.Setup(to);
    const Ref colour(Key("rtc_colour"), 1, GetTypeInfo_Math_Vector4f());
    const Ref weights4(from, 1);
    // Asks for two weights, which both layouts can give: the source has four and the target
    // exactly two. A reference to all four would not resolve in the target.
    const Ref weights2(to, 1);
    const float c[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float w[4] = {1, 2, 3, 4};
    std::memcpy(source.GetVoidPtr(colour), c, sizeof(c));
    std::memcpy(source.GetVoidPtr(weights4), w, sizeof(w));

    Copier copier;
    EXPECT_TRUE(copier.AddRef(colour, colour));
    EXPECT_TRUE(copier.AddRef(weights2, weights2));
    // The pair is accepted because adding it involves no buffer; whether the member exists shows
    // only in Copy.
    EXPECT_TRUE(copier.AddRef(Ref(from, 2), Ref(from, 2)));  // absent from the target
    EXPECT_FALSE(copier.AddRef(Ref(), colour));
    // One vec4 against two floats: the two sides of a pair have to agree.
    EXPECT_FALSE(copier.AddRef(colour, weights2));
    EXPECT_EQ(copier.GetCount(), 3u);

    // Returns how many pairs were copied. The third finds no member in the target and is passed
    // over without stopping the others.
    EXPECT_EQ(copier.Copy(source, target), 2u);
    EXPECT_EQ(std::memcmp(target.GetVoidPtr(colour), c, sizeof(c)), 0);
    EXPECT_EQ(std::memcmp(target.GetVoidPtr(weights2), w, 2 * sizeof(float)), 0);
    Buffer unset;
    EXPECT_EQ(copier.Copy(unset, target), 0u);
}
}  // namespace
