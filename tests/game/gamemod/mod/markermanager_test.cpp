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
MarkerObj Marker(uint32_t id, const std::string& name, const std::string& type,
                 int32_t proximity = MarkerObj::kProximityCircle, float radius = 5.0f)
{
    MarkerObj marker;
    marker.id = id;
    marker.name = name;
    marker.type = type;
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
        fs::Chunky chunky(stream);
        markers.SaveMarkers(chunky);
    }
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetBufferLength());
}

// A marker list chunk with the stored count and markers written by `body`.
std::string RawList(uint32_t count, const std::function<void(fs::ByteStreamAdapter&)>& body,
                    uint32_t version = MarkerManager::kMarkerListVersion)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        chunky.WriteDataChunk("MRKS", version);
        chunky.GetAdapter().WriteUInt32(count);
        body(chunky.GetAdapter());
        chunky.PopChunk();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetBufferLength());
}

void WriteMarker(fs::ByteStreamAdapter& out, uint32_t id, int32_t proximity, float radius,
                 float x = 0.0f)
{
    out.WriteUInt32(id);
    out.WriteString(std::string_view("m"));
    out.WriteString(std::string_view("t"));
    out.WriteFloat(x);
    out.WriteFloat(0.0f);
    out.WriteFloat(0.0f);
    out.WriteInt32(proximity);
    out.WriteFloat(radius);
}

// Loads the bytes; false when the load threw.
bool Load(MarkerManager& markers, const std::string& bytes, bool replace)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    try
    {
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
    EXPECT_FALSE(markers.AddMarker(Marker(7, "other", "basic_marker")));
    const std::string bytes = Save(markers);

    MarkerManager read;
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
    EXPECT_EQ(read.FindAnyMarkerFromName("START_1"), nullptr);

    // Without replacing, the markers read join those held; an id held already refuses the list.
    MarkerManager joined;
    ASSERT_TRUE(joined.AddMarker(Marker(1, "one", "basic_marker")));
    ASSERT_TRUE(Load(joined, bytes, false));
    EXPECT_EQ(joined.GetMarkers().size(), 4u);
    EXPECT_FALSE(Load(joined, bytes, false));
    EXPECT_EQ(joined.GetMarkers().size(), 4u);
}

TEST(MarkerManager, RefusesMalformedListsAndKeepsItsMarkers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string good =
        RawList(1, [](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, 0, 1); });
    const std::string bad[] = {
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
                    WriteMarker(out, 4, 0, 1);
                    WriteMarker(out, 4, 1, 1);
                }),
        RawList(
            1, [](fs::ByteStreamAdapter& out) { WriteMarker(out, 1, 0, 1); }, 2),
        std::string(good.size(), '\xff'),
        "",
    };
    for (const std::string& bytes : bad)
    {
        MarkerManager markers;
        ASSERT_TRUE(markers.AddMarker(Marker(50, "kept", "basic_marker")));
        EXPECT_FALSE(Load(markers, bytes, true)) << bytes.size();
        ASSERT_EQ(markers.GetMarkers().size(), 1u);
        EXPECT_EQ(markers.GetMarkers()[0].GetName(), "kept");
    }
    MarkerManager markers;
    EXPECT_TRUE(Load(markers, good, true));
    EXPECT_EQ(markers.GetMarkers().size(), 1u);
}
}  // namespace
