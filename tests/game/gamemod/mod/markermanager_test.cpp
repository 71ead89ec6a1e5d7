// The scenario's markers and their list chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/markermanager.h"

namespace
{
// Takes marker lists through saving, loading and refusal. Save lets the manager write its own
// list, while RawList, WriteMarker, WriteTail and WriteAttribute put the fields down one by one,
// so that tests can also build lists that break a rule. Load turns an exception into false, which
// lets one table of byte strings drive the refusals. The tests then look at the manager after the
// load: a good list must save again to the same bytes, and a refused one must leave the markers
// held before untouched.
MarkerObj Marker(uint32_t id, const std::string& name, const std::string& type,
                 int32_t proximity = MarkerObj::kProximityCircle, float radius = 5.0f)
{
    MarkerObj marker;
    marker.id = id;
    marker.name = name;
    marker.type = type;
    // The id doubles as the x coordinate, so fields mixed up between markers show in the position:
    // id 7 stands at {7, 2, -3.5}.
    marker.position = {1.0f * static_cast<float>(id), 2.0f, -3.5f};
    marker.proximityType = proximity;
    marker.proximityRadius = radius;
    return marker;
}

std::string Save(const MarkerManager& markers)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        // The chunk writer lives only in this block, so it is gone before the buffer is copied out
        // below.
        fs::Chunky chunky(stream);
        markers.SaveMarkers(chunky);
    }
    // The length is passed along because the bytes are binary; a string made from the pointer
    // alone would end at the first zero byte.
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetBufferLength());
}

// A marker list chunk with the stored count and markers written by `body`.
std::string RawList(uint32_t count, const std::function<void(fs::ByteStreamAdapter&)>& body,
                    uint32_t version = 1)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        chunky.WriteDataChunk("MRKS", version);
        // The count is written as given and never compared with what the body writes, so a list
        // can claim 2 markers and hold one.
        chunky.GetAdapter().WriteUInt32(count);
        body(chunky.GetAdapter());
        chunky.PopChunk();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetBufferLength());
}

// A marker of the first version (no rectangle, orientation or attributes).
void WriteMarker(fs::ByteStreamAdapter& out, uint32_t id, int32_t proximity, float radius,
                 float x = 0.0f)
{
    // The fields are written without tags, so their order and types are the layout itself; a write
    // moved here would make the good lists fail as well.
    out.WriteUInt32(id);
    out.WriteString(std::string_view("m"));
    out.WriteString(std::string_view("t"));
    out.WriteFloat(x);
    out.WriteFloat(0.0f);
    out.WriteFloat(0.0f);
    out.WriteInt32(proximity);
    out.WriteFloat(radius);
}

// The fields the second version adds: the rectangle, the two axes (the first given, the third
// along z) and the attributes written by `attributes` after their count.
void WriteTail(fs::ByteStreamAdapter& out, float width, Math::Vector3f axisX, uint32_t count,
               const std::function<void(fs::ByteStreamAdapter&)>& attributes = {})
{
    out.WriteFloat(width);
    out.WriteFloat(1.0f);
    // With a unit x axis as the first, the fixed second axis (0, 0, 1) completes a perpendicular
    // pair, so a refusal over the axes comes from the one the caller passed.
    for (float value : {axisX.x, axisX.y, axisX.z, 0.0f, 0.0f, 1.0f})
    {
        out.WriteFloat(value);
    }
    out.WriteUInt32(count);
    // Calling an empty std::function throws, so without a writer only the count goes out. That
    // also allows a count with no attributes behind it.
    if (attributes)
    {
        attributes(out);
    }
}

void WriteAttribute(fs::ByteStreamAdapter& out, const char* name, int32_t type, float number)
{
    out.WriteString(std::string_view(name));
    out.WriteInt32(type);
    // Every code other than kText is followed by a float, so an attribute with a bad type code
    // still has a value behind it.
    if (type == MarkerObj::Attr::kText)
    {
        out.WriteString(std::string_view("text"));
    }
    else
    {
        out.WriteFloat(number);
    }
}

// Loads the bytes; false when the load threw.
bool Load(MarkerManager& markers, const std::string& bytes, bool replace)
{
    fs::RamStream stream;
    // The stream gets the caller's own bytes; they outlive it, since it ends with this function.
    stream.Attach(bytes.data(), bytes.size());
    try
    {
        // Opening the chunk reader is inside the try too, so bytes that already fail there count
        // as refused, just like those that fail in LoadMarkers.
        fs::Chunky chunky(stream);
        markers.LoadMarkers(chunky, replace);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

TEST(MarkerManager, SavesLoadsAndFindsMarkers)
{
    MarkerManager markers;
    ASSERT_TRUE(markers.AddMarker(Marker(7, "start_1", "basic_marker")));
    ASSERT_TRUE(markers.AddMarker(Marker(3, "gate", "area", MarkerObj::kProximityRectangle, 0)));
    ASSERT_TRUE(markers.AddMarker(Marker(9, "start_1", "camera")));
    // Only the id has to be unique: a second 7 is refused under a new name, while two markers
    // named start_1 were both accepted.
    EXPECT_FALSE(markers.AddMarker(Marker(7, "other", "basic_marker")));
    const std::string bytes = Save(markers);

    MarkerManager read;
    // This marker is there to be replaced. If the load merely added to it, the size below would be
    // 4 instead of 3.
    ASSERT_TRUE(read.AddMarker(Marker(100, "old", "basic_marker")));
    ASSERT_TRUE(Load(read, bytes, true));
    EXPECT_EQ(Save(read), bytes);
    ASSERT_EQ(read.GetMarkers().size(), 3u);
    EXPECT_EQ(read.FindMarker(100), nullptr);
    ASSERT_NE(read.FindMarker(3), nullptr);
    EXPECT_EQ(read.FindMarker(3)->GetName(), "gate");
    EXPECT_EQ(read.FindMarker(3)->proximityType, MarkerObj::kProximityRectangle);
    EXPECT_EQ(read.FindMarker(7)->position, (Math::Vector3f{7.0f, 2.0f, -3.5f}));
    EXPECT_EQ(read.FindMarker(7)->proximityRadius, 5.0f);
    // Name and type must both match; any type takes the first of the name.
    EXPECT_EQ(read.FindMarkerFromName("start_1", "camera"), read.FindMarker(9));
    EXPECT_EQ(read.FindMarkerFromName("start_1", "area"), nullptr);
    EXPECT_EQ(read.FindAnyMarkerFromName("start_1"), read.FindMarker(7));
    // Names are compared with their case.
    EXPECT_EQ(read.FindAnyMarkerFromName("START_1"), nullptr);

    // Without replacing, the markers read join those held; an id held already refuses the list.
    MarkerManager joined;
    ASSERT_TRUE(joined.AddMarker(Marker(1, "one", "basic_marker")));
    ASSERT_TRUE(Load(joined, bytes, false));
    EXPECT_EQ(joined.GetMarkers().size(), 4u);
    // The same bytes bring ids 7, 3 and 9 a second time. The list is refused as a whole, so the
    // count stays at 1 + 3 = 4.
    EXPECT_FALSE(Load(joined, bytes, false));
    EXPECT_EQ(joined.GetMarkers().size(), 4u);
}

TEST(MarkerManager, KeepsRectanglesOrientationAndAttributes)
{
    MarkerObj gate = Marker(3, "gate", "area", MarkerObj::kProximityRectangle, 0);
    gate.width = 4.0f;
    gate.length = 2.0f;
    // With this value both axes have unit length (0.5 + 0.5 = 1) and are perpendicular (0.5 - 0.5
    // = 0): the gate is turned by 45 degrees about the upright.
    const float half = std::sqrt(0.5f);
    gate.axisX = {half, 0.0f, -half};
    gate.axisZ = {half, 0.0f, half};
    MarkerObj::Attr wave{"wave", "", 3.0f, MarkerObj::Attr::kNumber};
    MarkerObj::Attr label{"label", "north gate", 0.0f, MarkerObj::Attr::kText};
    gate.attributes = {wave, label};
    MarkerManager markers;
    ASSERT_TRUE(markers.AddMarker(gate));
    ASSERT_TRUE(markers.AddMarker(Marker(4, "spot", "basic_marker")));
    const std::string bytes = Save(markers);
    MarkerManager read;
    ASSERT_TRUE(Load(read, bytes, true));
    EXPECT_EQ(Save(read), bytes);
    const MarkerObj& marker = *read.FindMarker(3);
    EXPECT_EQ(marker.GetDirection(), gate.axisZ);
    MarkerObj::Attr attribute;
    ASSERT_TRUE(marker.GetAttr("label", attribute));
    EXPECT_EQ(attribute.valueType, MarkerObj::Attr::kText);
    EXPECT_EQ(attribute.text, "north gate");
    ASSERT_TRUE(marker.GetAttr("wave", attribute));
    EXPECT_EQ(attribute.number, 3.0f);
    // Attribute names keep their case too, unlike command parameter names.
    EXPECT_FALSE(marker.GetAttr("WAVE", attribute));

    // The rectangle on the ground: centre (x, z), unit axes, the half extents.
    Math::OBB2f box;
    ASSERT_TRUE(marker.GetProximityRectOBB(box));
    EXPECT_EQ(box.centre, (Math::Vector2f{3.0f, -3.5f}));
    EXPECT_EQ(box.extents[0], 4.0f);
    EXPECT_EQ(box.extents[1], 2.0f);
    // The second component of the flat box is the world's z, so axisX = {half, 0, -half} appears
    // as (half, -half).
    EXPECT_NEAR(box.axes[0].x, half, 1e-6f);
    EXPECT_NEAR(box.axes[0].y, -half, 1e-6f);
    // A circle has none, nor a rectangle whose axis stands upright.
    EXPECT_FALSE(read.FindMarker(4)->GetProximityRectOBB(box));
    MarkerObj upright = gate;
    // Dropping y from this axis leaves (0, 0), which gives the rectangle no direction on the
    // ground.
    upright.axisX = {0.0f, 1.0f, 0.0f};
    EXPECT_FALSE(upright.GetProximityRectOBB(box));

    // A list of the first version reads with no rectangle size and the default axes.
    MarkerManager old;
    ASSERT_TRUE(Load(old,
                     RawList(
                         1, [](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, 1, 0); }, 1),
                     true));
    EXPECT_EQ(old.FindMarker(1)->width, 0.0f);
    EXPECT_EQ(old.FindMarker(1)->GetDirection(), (Math::Vector3f{0.0f, 0.0f, 1.0f}));
    // The rectangle is still reported for an old marker, only with extents of 0.
    ASSERT_TRUE(old.FindMarker(1)->GetProximityRectOBB(box));
    EXPECT_EQ(box.extents[0], 0.0f);
}

TEST(MarkerManager, RefusesMalformedListsAndKeepsItsMarkers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string good = RawList(
        1, [](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, 0, 1); }, 1);
    const Math::Vector3f unitX{1.0f, 0.0f, 0.0f};
    // A second-version marker with that width, first axis and attributes.
    const auto v2 = [&](float width, Math::Vector3f axis, uint32_t count,
                        const std::function<void(fs::ByteStreamAdapter&)>& attributes = {})
    {
        return RawList(
            1,
            [&](fs::ByteStreamAdapter& out)
            {
                WriteMarker(out, 1, 1, 1);
                WriteTail(out, width, axis, count, attributes);
            },
            MarkerManager::kMarkerListVersion);
    };
    // The accepted form holds one attribute of each kind. The last is a number, so cutting two
    // bytes off the end, as the first bad entry does, splits its float.
    const std::string goodV2 = v2(1.0f, unitX, 2,
                                  [](fs::ByteStreamAdapter& out)
                                  {
                                      WriteAttribute(out, "a", 0, 0.0f);
                                      WriteAttribute(out, "b", 1, 2.0f);
                                  });
    // Sizes must be finite and not negative, and axes must have unit length. NaN gets entries of
    // its own because every ordered comparison with it is false: a check written as "width < 0"
    // would let it pass.
    const std::string bad[] = {
        goodV2.substr(0, goodV2.size() - 2),
        v2(-1.0f, unitX, 0),
        v2(nan, unitX, 0),
        v2(1.0f, {2.0f, 0.0f, 0.0f}, 0),
        v2(1.0f, {nan, 0.0f, 0.0f}, 0),
        v2(1.0f, unitX, 1, [](fs::ByteStreamAdapter& out) { WriteAttribute(out, "a", 2, 0); }),
        v2(1.0f, unitX, 1, [&](fs::ByteStreamAdapter& out) { WriteAttribute(out, "a", 1, inf); }),
        v2(1.0f, unitX, 1, [](fs::ByteStreamAdapter& out) { WriteAttribute(out, "", 1, 0); }),
        v2(1.0f, unitX, 2,
           [](fs::ByteStreamAdapter& out)
           {
               // The name alone makes a duplicate; the differing types do not tell the two
               // attributes apart.
               WriteAttribute(out, "a", 1, 0);
               WriteAttribute(out, "a", 0, 0);
           }),
        v2(1.0f, unitX, 65,
           [](fs::ByteStreamAdapter& out)
           {
               // The names "0" to "64" are distinct and not empty and the values are plain zeros,
               // so the number of attributes is all that can be refused.
               for (int i = 0; i < 65; ++i)
               {
                   WriteAttribute(out, std::to_string(i).c_str(), 1, 0);
               }
           }),
        v2(1.0f, unitX, 0xFFFFFFFFu),
        // A first-version marker in a second-version list.
        RawList(
            1, [](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, 0, 1); }, 2),
        good.substr(0, good.size() - 3),
        RawList(2, [](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, 0, 1); }),
        RawList(0x10000000, [](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, 0, 1); }),
        RawList(1, [](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, 2, 1); }),
        RawList(1, [](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, -1, 1); }),
        RawList(1, [](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, 0, -0.5f); }),
        RawList(1, [&](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, 0, nan); }),
        RawList(1, [&](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, 0, 1, inf); }),
        RawList(2,
                [](fs::ByteStreamAdapter& out)
                {
                    // Ids must also be unique within the list read, not only against the markers
                    // already held.
                    WriteMarker(out, 4, 0, 1);
                    WriteMarker(out, 4, 1, 1);
                }),
        RawList(
            1, [](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, 0, 1); }, 3),
        RawList(
            1, [](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, 0, 1); }, 0),
        std::string(good.size(), '\xff'),
        "",
    };
    for (const std::string& bytes : bad)
    {
        // Each entry gets a new manager with one marker. As the load is asked to replace, a
        // manager that cleared its markers before checking the whole list would lose "kept".
        MarkerManager markers;
        ASSERT_TRUE(markers.AddMarker(Marker(50, "kept", "basic_marker")));
        EXPECT_FALSE(Load(markers, bytes, true)) << bytes.size();
        ASSERT_EQ(markers.GetMarkers().size(), 1u);
        EXPECT_EQ(markers.GetMarkers()[0].GetName(), "kept");
    }
    // The unaltered lists must load; otherwise the refusals above might come from the helpers
    // writing a wrong layout.
    for (const std::string& bytes : {good, goodV2})
    {
        MarkerManager markers;
        EXPECT_TRUE(Load(markers, bytes, true));
        EXPECT_EQ(markers.GetMarkers().size(), 1u);
    }
}
}  // namespace
