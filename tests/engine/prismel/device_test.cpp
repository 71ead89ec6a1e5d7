/*
 * Checks the device interface against simulated hardware, so results depend on a description of
 * adapters and not on a real graphics card. A test may first install its own description, then
 * inspection turns it into options and a device list, setup starts the process's single device
 * from one list entry, and a mode must be set before scenes and presents work. Later tests build
 * vertex and index sets, draws, callbacks, grabs and queries on that running device. The device's
 * call counters are the main evidence, since nothing is drawn. The device and the hardware
 * description are both global, so each test has to give them back.
 */
#include "engine/prismel/device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/prismel/nullhardware.h"
#include "engine/prismel/occlusionquery.h"
#include "engine/prismel/shader.h"

namespace
{
// Base fixture. It starts no device itself, because several tests must see the state before setup
// or install other hardware first.
class DeviceTest : public ::testing::Test
{
protected:
    // Runs after a failed assertion too. A device left running would make the next test's Setup
    // fail, and a changed hardware description would alter the list that test inspects.
    void TearDown() override
    {
        pm::Device::Shutdown();
        pm::SetNullHardware(pm::NullHardware::Standard());
    }

    // Inspects the devices and starts the first one.
    static pm::Device* StartFirst(int32_t shaderOption = 0)
    {
        // The order of the conditions matters: inspection fills the list and the options, and the
        // empty check keeps front() from being called on an empty list. Any failure gives null, so
        // callers assert on the result before using it.
        pm::DeviceOptionList options;
        if (!pm::Device::InspectDevices(options) || pm::Device::GetDeviceList().empty() ||
            !pm::Device::Setup(pm::Device::GetDeviceList().front(), "DATA:Shaders", options,
                               shaderOption))
        {
            return nullptr;
        }
        return pm::Device::Instance();
    }

    // Leaves the display flags at their default; a caller that wants a window or vertical sync
    // sets them afterwards. Windowed callers may pass 0 bits, as SettingModes does.
    static pm::ModeSettings FullScreen(int32_t width, int32_t height, uint8_t bits = 32)
    {
        pm::ModeSettings mode;
        mode.width = width;
        mode.height = height;
        mode.bitsPerPixel = bits;
        mode.surfaceFlags = pm::kSurfaceFlagsAll;
        return mode;
    }
};

TEST_F(DeviceTest, StandardHardwareStartsAndStops)
{
    pm::DeviceOptionList options;
    ASSERT_TRUE(pm::Device::InspectDevices(options));
    EXPECT_FALSE(options.empty());
    ASSERT_EQ(pm::Device::GetDeviceList().size(), 1u);
    // A reference into the device list, which a further inspection changes, so this test does not
    // inspect again while it still uses it.
    const pm::DeviceInfo& info = pm::Device::GetDeviceList().front();
    EXPECT_EQ(info.name, "Null Render Device");
    EXPECT_GE(info.maxAntiAliasing, 1);
    EXPECT_EQ(pm::Device::Instance(), nullptr);

    // Setup finds the adapter by name without regard to case. The caps checked below still report
    // the adapter's own spelling, not the one passed in.
    pm::DeviceInfo byOtherCase = info;
    byOtherCase.name = "NULL RENDER DEVICE";
    ASSERT_TRUE(pm::Device::Setup(byOtherCase, "DATA:Shaders", options, 2));
    pm::Device* device = pm::Device::Instance();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetShaderOption(), 2);
    EXPECT_EQ(device->GetShaderFolder(), "DATA:Shaders");
    EXPECT_EQ(device->GetSetupOptions(), options);
    EXPECT_EQ(device->GetCaps().deviceName, "Null Render Device");
    // The first check needs both bits 0x10 and 0x20 clear. The second is met when at least one of
    // 0x2 and 0x4 is set; it does not ask for both.
    EXPECT_EQ(device->GetCaps().featureFlags & 0x30u, 0u);
    EXPECT_NE(device->GetCaps().featureFlags & 0x6u, 0u);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(device->GetDesktopMode(width, height));
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    EXPECT_FALSE(device->IsUsable());  // no mode yet

    // The arguments are good ones, so the running device is the only ground for refusal. Shutdown
    // then has to clear the instance pointer.
    EXPECT_FALSE(pm::Device::Setup(info, "DATA:Shaders", options, 0));  // runs already
    pm::Device::Shutdown();
    EXPECT_EQ(pm::Device::Instance(), nullptr);
}

TEST_F(DeviceTest, SetupRefusals)
{
    // The second adapter is a copy that differs only in its name and in failing setup. It is still
    // listed by inspection, so the failure shows up only when it is chosen.
    pm::NullHardware hardware = pm::NullHardware::Standard();
    pm::NullAdapter broken = hardware.adapters.front();
    broken.info.name = "Broken";
    broken.setupFails = true;
    hardware.adapters.push_back(broken);
    pm::SetNullHardware(hardware);

    pm::DeviceOptionList options;
    ASSERT_TRUE(pm::Device::InspectDevices(options));
    ASSERT_EQ(pm::Device::GetDeviceList().size(), 2u);
    // Taken by value, so that the unknown entry can be derived from it by changing the name alone.
    const pm::DeviceInfo good = pm::Device::GetDeviceList()[0];
    pm::DeviceInfo unknown = good;
    unknown.name = "Elsewhere";

    // Each call has one thing wrong: an adapter that fails, a name not in the list, an empty or
    // null shader folder, or a shader option just outside 0 to 2.
    EXPECT_FALSE(pm::Device::Setup(pm::Device::GetDeviceList()[1], "DATA:Shaders", options, 0));
    EXPECT_FALSE(pm::Device::Setup(unknown, "DATA:Shaders", options, 0));
    EXPECT_FALSE(pm::Device::Setup(good, "", options, 0));
    EXPECT_FALSE(pm::Device::Setup(good, nullptr, options, 0));
    EXPECT_FALSE(pm::Device::Setup(good, "DATA:Shaders", options, 3));
    EXPECT_FALSE(pm::Device::Setup(good, "DATA:Shaders", options, -1));
    EXPECT_EQ(pm::Device::Instance(), nullptr);
    // A refused setup must leave nothing half started. If one did, this valid call would be turned
    // away as a second device.
    EXPECT_TRUE(pm::Device::Setup(good, "DATA:Shaders", options, 1));
}

TEST_F(DeviceTest, MissingHardware)
{
    // Having no adapters is a valid answer and not an error: inspection succeeds with an empty
    // list. Callers therefore have to check the list as well as the result.
    pm::NullHardware none = pm::NullHardware::Standard();
    none.adapters.clear();
    pm::SetNullHardware(none);
    pm::DeviceOptionList options;
    EXPECT_TRUE(pm::Device::InspectDevices(options));
    EXPECT_TRUE(pm::Device::GetDeviceList().empty());

    // The list is filled again first. Otherwise it would be empty already, and the last check
    // could not show that a failed inspection clears it.
    pm::SetNullHardware(pm::NullHardware::Standard());
    ASSERT_TRUE(pm::Device::InspectDevices(options));
    ASSERT_FALSE(pm::Device::GetDeviceList().empty());
    pm::NullHardware failing = pm::NullHardware::Standard();
    failing.inspectionFails = true;
    pm::SetNullHardware(failing);
    EXPECT_FALSE(pm::Device::InspectDevices(options));
    EXPECT_TRUE(pm::Device::GetDeviceList().empty());  // no stale list
}

TEST_F(DeviceTest, SettingModes)
{
    pm::NullHardware hardware = pm::NullHardware::Standard();
    hardware.adapters.front().refusedSizes.push_back({1600, 900, 0});
    // Bit n of the mask stands for surface kind n, so 0x1 leaves kind 3 without multisampling,
    // which the checks at the end rely on.
    hardware.adapters.front().multisampleSurfaceKinds = 0x1;  // kind 0 only
    pm::SetNullHardware(hardware);
    pm::Device* device = StartFirst();
    ASSERT_NE(device, nullptr);

    // The same 1000 by 700 that is refused full screen in the table below; only the windowed flag
    // makes it acceptable.
    pm::ModeSettings windowed = FullScreen(1000, 700, 0);
    windowed.displayFlags = pm::kDisplayWindowed | pm::kDisplayVSync;
    pm::ModeSettings aa = FullScreen(1920, 1080);
    aa.antiAliasing = 2;
    pm::ModeSettings tooMuchAa = aa;
    tooMuchAa.antiAliasing = 5;

    struct Case
    {
        const char* what;
        pm::ModeSettings mode;
        bool accepted;
    };
    // The order of the last two rows matters. The accepted mode with 2 samples comes just before
    // the refused one with 5, so the mode read after the loop shows whether a refusal overwrote
    // it.
    const Case cases[] = {
        {"offered full-screen mode", FullScreen(1920, 1080), true},
        {"offered 16-bit mode", FullScreen(800, 600, 16), true},
        {"size not offered", FullScreen(1000, 700), false},
        {"depth not offered", FullScreen(1920, 1080, 16), false},
        {"refused size", FullScreen(1600, 900), false},
        {"any window size", windowed, true},
        {"no size", FullScreen(0, 768), false},
        {"anti-aliasing within the device's", aa, true},
        {"anti-aliasing above the device's", tooMuchAa, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(device->SetMode(c.mode), c.accepted) << c.what;
        if (c.accepted)
        {
            // Compared only for accepted rows, because after a refusal the device still reports
            // the previous accepted mode.
            EXPECT_EQ(device->GetMode().width, c.mode.width) << c.what;
            EXPECT_EQ(device->GetMode().displayFlags, c.mode.displayFlags) << c.what;
        }
    }
    EXPECT_EQ(device->GetMode().antiAliasing, 2);  // a refusal keeps the mode
    EXPECT_TRUE(device->IsUsable());

    // Kind 0 has its bit set, so 2 samples pass; kind 3 has not, so they fail. Kind 3 does pass
    // with 0 samples and the last argument true. 5 samples exceed the device's limit, and kind 40
    // is refused even for 1 sample.
    EXPECT_TRUE(device->TestMultisampling(0, 2, false));
    EXPECT_FALSE(device->TestMultisampling(3, 2, false));
    EXPECT_TRUE(device->TestMultisampling(3, 0, true));
    EXPECT_FALSE(device->TestMultisampling(0, 5, true));
    EXPECT_FALSE(device->TestMultisampling(40, 1, true));
}

TEST_F(DeviceTest, SettingsAreKept)
{
    pm::Device* device = StartFirst();
    ASSERT_NE(device, nullptr);
    EXPECT_FLOAT_EQ(device->GetGamma(), 1.0f);
    EXPECT_TRUE(device->SetGamma(0.7f));
    // Gamma must be above zero. Both refusals have to leave 0.7 in place, which the next read
    // confirms.
    EXPECT_FALSE(device->SetGamma(0.0f));
    EXPECT_FALSE(device->SetGamma(-1.0f));
    EXPECT_FLOAT_EQ(device->GetGamma(), 0.7f);

    EXPECT_FALSE(device->IsMultithreaded());
    device->SetMultithreaded(true);
    EXPECT_TRUE(device->IsMultithreaded());
    // No mode has been set here, and both calls are still counted.
    device->PrepareModeTargets();
    device->Refresh();
    EXPECT_EQ(device->GetCallCounts().preparations, 1);
    EXPECT_EQ(device->GetCallCounts().refreshes, 1);
}

TEST_F(DeviceTest, FramesAndDeviceLoss)
{
    pm::Device* device = StartFirst();
    ASSERT_NE(device, nullptr);
    // Both failures come from the missing mode. The refused present is counted and makes up the
    // first of the two failed presents expected at the end.
    EXPECT_FALSE(device->BeginScene());  // no mode yet
    EXPECT_FALSE(device->Present());
    ASSERT_TRUE(device->SetMode(FullScreen(1280, 720)));

    ASSERT_TRUE(device->BeginScene());
    EXPECT_FALSE(device->BeginScene());  // one scene at a time
    // The three flags together are the 0x7 read back below, and the colour and depth differ from
    // those of the ignored clear that follows, so a wrongly recorded second clear would show.
    device->Clear(pm::kClearColour | pm::kClearDepth | pm::kClearStencil, 0xff000000u, 1.0f, 0);
    device->EndScene();
    device->Clear(pm::kClearColour, 0xffffffffu, 0.0f, 0);  // outside a scene: ignored
    EXPECT_EQ(device->GetLastClear().colour, 0xff000000u);
    EXPECT_EQ(device->GetLastClear().depth, 1.0f);
    EXPECT_EQ(device->GetLastClear().what, 0x7u);
    EXPECT_TRUE(device->Present());

    // Losing the device stops scenes and presents until it is recovered. The present refused here
    // is the second failed one.
    device->MarkLost();
    EXPECT_FALSE(device->IsUsable());
    EXPECT_FALSE(device->BeginScene());
    EXPECT_FALSE(device->Present());
    EXPECT_TRUE(device->Recover());
    EXPECT_TRUE(device->Present());

    // The second way out of a loss: setting a mode, even the same one. It counts as a mode change
    // and not as a recovery, hence 2 mode changes and 1 recovery below.
    device->MarkLost();
    ASSERT_TRUE(device->SetMode(FullScreen(1280, 720)));  // a mode set resets the device
    EXPECT_TRUE(device->IsUsable());

    // Only successes count as scenes: of four BeginScene calls one worked. Presents worked once
    // before the loss and once after Recover, and failed once without a mode and once while lost.
    const pm::DeviceCallCounts counts = device->GetCallCounts();
    EXPECT_EQ(counts.scenes, 1);
    EXPECT_EQ(counts.clears, 1);
    EXPECT_EQ(counts.presents, 2);
    EXPECT_EQ(counts.failedPresents, 2);
    EXPECT_EQ(counts.recoveries, 1);
    EXPECT_EQ(counts.modeChanges, 2);
    EXPECT_EQ(device->GetRenderStats().triangles, 0);
}
// Under vertical sync a present waits for the next display interval, counted from the mode
// set; without it a present returns at once and waits for nothing.
TEST_F(DeviceTest, VerticalSyncWaitsForTheNextDisplayInterval)
{
    using Clock = std::chrono::steady_clock;
    // A fixed time point instead of the clock makes the arithmetic exact and independent of how
    // fast the test runs.
    const Clock::time_point origin{};
    const auto interval = std::chrono::milliseconds(16);
    // The result is the first interval start strictly after now. At 100 ms, six whole intervals of
    // 16 have passed, so the next start is 7 * 16 = 112. At exactly 16 ms the answer is 32, since
    // returning 16 would mean no wait at all.
    const struct
    {
        std::chrono::milliseconds now;
        std::chrono::milliseconds next;
    } cases[] = {
        {std::chrono::milliseconds(0), std::chrono::milliseconds(16)},     // at a start: the next
        {std::chrono::milliseconds(5), std::chrono::milliseconds(16)},     // inside the first
        {std::chrono::milliseconds(16), std::chrono::milliseconds(32)},    // at the second's start
        {std::chrono::milliseconds(100), std::chrono::milliseconds(112)},  // several missed
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(pm::NextDisplayInterval(origin, origin + c.now, interval), origin + c.next)
            << c.now.count() << " ms";
    }
    // Before the origin, or with no interval, nothing to wait for beyond the origin.
    EXPECT_EQ(pm::NextDisplayInterval(origin + interval, origin, interval), origin + interval);
    // With a zero interval the result is now itself, so a present would have nothing to wait for.
    EXPECT_EQ(pm::NextDisplayInterval(origin, origin + interval, Clock::duration::zero()),
              origin + interval);

    // The refresh rate is left at its default, which gives an interval of one sixtieth of a
    // second. A rate of 200 gives 1/200 s, or 5 ms.
    pm::ModeSettings mode = FullScreen(1024, 768);
    EXPECT_EQ(pm::DisplayIntervalOf(mode),
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60)));
    mode.refreshRate = 200;
    EXPECT_EQ(pm::DisplayIntervalOf(mode), std::chrono::milliseconds(5));

    pm::Device* device = StartFirst();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->SetMode(mode));
    EXPECT_TRUE(device->Present());
    // Without the vertical sync flag the present succeeds but no wait is recorded, so the 4 waits
    // counted later come from the loop alone.
    EXPECT_EQ(device->GetCallCounts().vsyncWaits, 0);

    mode.displayFlags = pm::kDisplayVSync;
    ASSERT_TRUE(device->SetMode(mode));
    // Read after the mode set, so part of the first interval may be gone already. If 4 ms have
    // passed, the presents end at 5, 10, 15 and 20 ms, which is 16 ms after the start and still
    // above the 15 demanded.
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(device->Present());
    }
    // Four presents reach at least the fourth interval's start: never less than three whole
    // intervals after the first present began.
    EXPECT_GE(Clock::now() - start, 3 * std::chrono::milliseconds(5));
    // The counters run on across mode changes: one present without sync and four with it make 5.
    EXPECT_EQ(device->GetCallCounts().vsyncWaits, 4);
    EXPECT_EQ(device->GetCallCounts().presents, 5);
}

}  // namespace

// Vertex sets: the format gives each element its offset in an interleaved vertex; formats the
// device cannot hold and counts beyond the limits give no set.
TEST_F(DeviceTest, VertexSetFormats)
{
    pm::Device* device = StartFirst();
    ASSERT_NE(device, nullptr);
    using E = pm::VertexElement;
    // The fields are element kind, data type and index. These three take 12, 4 and 8 bytes, which
    // is where the strides of the table come from.
    const E position{pm::kElementPosition, pm::kDataFloat3, 0};
    const E colour{pm::kElementDiffuse, pm::kDataBytes4, 0};
    const E uv{pm::kElementTexCoord0, pm::kDataFloat2, 0};
    // A stride is the sum of the element sizes: position, colour and uv give 12 + 4 + 8 = 24. A
    // kind may appear twice if the index differs, as with the two uv sets of 8 bytes each; the
    // same kind with the same index is refused. Kinds run from 0 to 23, and a count from 1 to
    // kMaxCount.
    const struct
    {
        const char* name;
        std::vector<E> elements;
        int32_t count;
        int32_t stride;  // 0: refused
    } cases[] = {
        {"position and colour", {position, colour}, 8, 16},
        {"immediate layout", {position, colour, uv}, 3, 24},
        {"two uv sets by index", {uv, E{pm::kElementTexCoord0, pm::kDataFloat2, 1}}, 1, 16},
        {"four floats and pairs", {E{2, pm::kDataFloat4, 0}, E{9, pm::kDataUInt32Pair, 0}}, 1, 24},
        {"largest count", {position}, pm::VertexBuffer::kMaxCount, 12},
        {"no elements", {}, 4, 0},
        {"type holding nothing", {E{pm::kElementPosition, 6, 0}}, 4, 0},
        {"type past the table", {E{pm::kElementPosition, 17, 0}}, 4, 0},
        {"kind past 23", {E{24, pm::kDataFloat3, 0}}, 4, 0},
        {"negative kind", {E{-1, pm::kDataFloat3, 0}}, 4, 0},
        {"element twice", {position, colour, position}, 4, 0},
        {"no vertices", {position}, 0, 0},
        {"too many vertices", {position}, pm::VertexBuffer::kMaxCount + 1, 0},
    };
    int32_t made = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<pm::VertexBuffer> set = device->CreateVertexBuffer(c.elements, c.count);
        if (c.stride == 0)
        {
            // A refusal is a null pointer, and the row is skipped before the counter is raised.
            EXPECT_EQ(set, nullptr);
            continue;
        }
        ASSERT_NE(set, nullptr);
        ++made;
        EXPECT_EQ(set->GetStride(), c.stride);
        EXPECT_EQ(set->GetCount(), c.count);
        // One factor is widened before the multiplication, so the product for the largest count is
        // formed in size_t and not in 32 bits.
        EXPECT_EQ(set->GetBytes().size(), static_cast<size_t>(c.stride) * c.count);
    }
    // A running total of sets created, not of sets alive: each set is destroyed at the end of its
    // loop pass. Refused requests do not count.
    EXPECT_EQ(device->GetCallCounts().vertexBuffersCreated, made);
    // Index counts follow the same limits, from 1 to the maximum. Only the request for 36
    // succeeds, so the counter ends at 1.
    EXPECT_EQ(device->CreateIndexBuffer(0), nullptr);
    EXPECT_EQ(device->CreateIndexBuffer(pm::IndexBuffer::kMaxCount + 1), nullptr);
    EXPECT_NE(device->CreateIndexBuffer(36), nullptr);
    EXPECT_EQ(device->GetCallCounts().indexBuffersCreated, 1);
}

// A locked element is written through its pitch into every vertex, beside the other elements;
// a set is locked once at a time, and its revision counts the unlocks.
TEST_F(DeviceTest, VertexAndIndexSetLocks)
{
    pm::Device* device = StartFirst();
    ASSERT_NE(device, nullptr);
    // Position takes bytes 0 to 11 and colour bytes 12 to 15 of each 16-byte vertex. The offsets
    // used further down follow from this.
    std::unique_ptr<pm::VertexBuffer> set = device->CreateVertexBuffer(
        {{pm::kElementPosition, pm::kDataFloat3, 0}, {pm::kElementDiffuse, pm::kDataBytes4, 0}}, 3);
    ASSERT_NE(set, nullptr);
    pm::Texture::LockResult lock;
    // A lock needs both kind and index to match the format. After a failure the data pointer is
    // null, so there is nothing to write through.
    EXPECT_FALSE(set->Lock(pm::kElementTexCoord0, 0, lock));  // not in the format
    EXPECT_EQ(lock.data, nullptr);
    EXPECT_FALSE(set->Lock(pm::kElementDiffuse, 1, lock));

    ASSERT_TRUE(set->Lock(pm::kElementDiffuse, 0, lock));
    // The row pitch is the whole vertex, not the 4 bytes of the colour; the slice pitch is the
    // full set, 3 * 16 = 48.
    EXPECT_EQ(lock.rowPitch, 16);
    EXPECT_EQ(lock.slicePitch, 48);
    pm::Texture::LockResult second;
    // The lock covers the set and not just one element, so even a request for the whole set is
    // refused until Unlock.
    EXPECT_FALSE(set->LockAll(second));  // locked already
    // The data pointer already points at the colour of vertex 0, so stepping by the pitch reaches
    // the next colour. Each vertex gets its own value, which would expose a write to the wrong
    // place.
    for (int32_t i = 0; i < 3; ++i)
    {
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(i);
        std::memcpy(lock.data + i * lock.rowPitch, &colour, sizeof(colour));
    }
    set->Unlock();
    EXPECT_EQ(set->GetRevision(), 1u);
    ASSERT_TRUE(set->Lock(pm::kElementPosition, 0, lock));
    const float x = 2.5f;
    // Writes x of the last vertex only, at byte 2 * 16 = 32 of the set.
    std::memcpy(lock.data + 2 * lock.rowPitch, &x, sizeof(x));
    set->Unlock();

    // Reads the raw bytes with offsets worked out by hand: colours at 12, 28 and 44. They must
    // have survived the later position lock.
    const std::vector<uint8_t>& bytes = set->GetBytes();
    for (int32_t i = 0; i < 3; ++i)
    {
        uint32_t colour = 0;
        std::memcpy(&colour, bytes.data() + i * 16 + 12, sizeof(colour));
        EXPECT_EQ(colour, 0xFF000000u | static_cast<uint32_t>(i));
    }
    float readX = 0.0f;
    std::memcpy(&readX, bytes.data() + 2 * 16, sizeof(readX));
    EXPECT_EQ(readX, 2.5f);

    std::unique_ptr<pm::IndexBuffer> indices = device->CreateIndexBuffer(6);
    ASSERT_NE(indices, nullptr);
    ASSERT_TRUE(indices->Lock(lock));
    // Indices are 16 bits wide, so the pitch is 2 and six of them take 12 bytes.
    EXPECT_EQ(lock.rowPitch, 2);
    EXPECT_EQ(lock.slicePitch, 12);
    EXPECT_FALSE(indices->Lock(second));
    reinterpret_cast<uint16_t*>(lock.data)[5] = 7;
    indices->Unlock();
    EXPECT_EQ(indices->GetIndices()[5], 7);
    EXPECT_EQ(indices->GetRevision(), 1u);
}

// Adds what a draw needs: a mode, a set of four vertices and six indices forming a quad. The base
// TearDown shuts the device down while the fixture's members still exist, so the vertex and index
// sets are released after their device.
class NullDrawTest : public DeviceTest
{
protected:
    // A failed assertion here keeps the test body from running, so the tests may use the device
    // and both sets without checking them again.
    void SetUp() override
    {
        device = StartFirst();
        ASSERT_NE(device, nullptr);
        pm::ModeSettings mode = FullScreen(640, 480);
        ASSERT_TRUE(device->SetMode(mode));
        vertices = device->CreateVertexBuffer({{pm::kElementPosition, pm::kDataFloat3, 0}}, 4);
        indices = device->CreateIndexBuffer(6);
        ASSERT_TRUE(vertices && indices);
        pm::Texture::LockResult lock;
        ASSERT_TRUE(indices->Lock(lock));
        // Two triangles sharing the edge between vertices 1 and 2. The highest index, 3, is the
        // last vertex of the set. This local array hides the member of the same name.
        const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(lock.data, quad, sizeof(quad));
        indices->Unlock();
    }

    // For an indexed item, first and count refer to indices; without indices they refer to
    // vertices. The item holds plain pointers into the fixture and owns nothing.
    pm::DrawItem Item(int32_t first, int32_t count, bool indexed = true) const
    {
        pm::DrawItem item;
        item.shader = &shader;
        item.vertices = vertices.get();
        item.indices = indexed ? indices.get() : nullptr;
        item.first = first;
        item.count = count;
        return item;
    }

    pm::Device* device = nullptr;
    pm::Shader shader{"test", Dictionary::Key(), {}, {}};
    std::unique_ptr<pm::VertexBuffer> vertices;
    std::unique_ptr<pm::IndexBuffer> indices;
    // Six entries match the largest count that the immediate draws ask for with a vertex pointer.
    pm::ImmediateVertex quad[6];
};

// The null device draws nothing but checks and counts every draw: what it accepts, how many
// vertices or indices, and what it refuses.
TEST_F(NullDrawTest, DrawsAreCheckedAndCounted)
{
    const Dictionary::Key technique = Dictionary::Instance().GetKey("default");
    // Refused because no scene is open, yet counted: it is the leading 1 in the sum of refused
    // draws.
    EXPECT_FALSE(device->DrawImmediate(nullptr, technique, 3, quad, 6));  // outside a scene
    ASSERT_TRUE(device->BeginScene());
    // Triangle lists need a multiple of 3 vertices, line lists an even number and strips more than
    // one. A count of 0 is accepted even without vertices, so it adds a draw but no vertices.
    const struct
    {
        const char* name;
        int32_t code;
        int32_t count;
        bool withVertices;
        bool accepted;
    } immediate[] = {
        {"triangles", pm::kPrimitiveTriangleList, 6, true, true},
        {"points", pm::kPrimitivePointList, 5, true, true},
        {"lines", pm::kPrimitiveLineList, 4, true, true},
        {"strip", pm::kPrimitiveLineStrip, 3, true, true},
        {"nothing", pm::kPrimitiveTriangleList, 0, false, true},
        {"part of a triangle", pm::kPrimitiveTriangleList, 4, true, false},
        {"half a line", pm::kPrimitiveLineList, 3, true, false},
        {"a strip of one", pm::kPrimitiveLineStrip, 1, true, false},
        {"unknown code", 4, 3, true, false},
        {"negative count", pm::kPrimitivePointList, -1, true, false},
        {"no vertices", pm::kPrimitiveTriangleList, 3, false, false},
    };
    for (const auto& c : immediate)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device->DrawImmediate(nullptr, technique, c.code, c.withVertices ? quad : nullptr,
                                        c.count),
                  c.accepted);
    }

    // Complete items with a single pointer removed, so that pointer alone explains the refusal.
    pm::DrawItem noShader = Item(0, 6);
    noShader.shader = nullptr;
    pm::DrawItem noVertices = Item(0, 6);
    noVertices.vertices = nullptr;
    // The range must end within the set it refers to. Vertices 1 to 3 fit in four, but starting at
    // 2 would need a fifth; starting at index 3 with a count of 6 would need nine indices where
    // there are six.
    const struct
    {
        const char* name;
        pm::DrawItem item;
        bool accepted;
    } items[] = {
        {"indexed quad", Item(0, 6), true},
        {"second triangle", Item(3, 3), true},
        {"vertices only", Item(1, 3, false), true},
        {"past the indices", Item(3, 6), false},
        {"past the vertices", Item(2, 3, false), false},
        {"negative first", Item(-3, 3), false},
        {"no shader", noShader, false},
        {"no vertex set", noVertices, false},
    };
    for (const auto& c : items)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device->SubmitDrawItem(c.item), c.accepted);
    }
    // An index past the vertex set is refused rather than drawn.
    pm::Texture::LockResult lock;
    ASSERT_TRUE(indices->Lock(lock));
    // Slot 4 now names vertex 4, one past the last. The item covering slots 3 to 5 is refused,
    // while the one covering 0 to 2 still draws, so only the indices in the item's range matter.
    reinterpret_cast<uint16_t*>(lock.data)[4] = 4;
    indices->Unlock();
    EXPECT_FALSE(device->SubmitDrawItem(Item(3, 3)));
    EXPECT_TRUE(device->SubmitDrawItem(Item(0, 3)));
    device->EndScene();

    const pm::DeviceCallCounts counts = device->GetCallCounts();
    EXPECT_EQ(counts.immediateDraws, 5);
    EXPECT_EQ(counts.immediateVertices, 6 + 5 + 4 + 3);
    // Three accepted rows of the table and the draw after the index was changed.
    EXPECT_EQ(counts.drawItems, 4);
    EXPECT_EQ(counts.drawItemElements, 6 + 3 + 3 + 3);
    // One draw outside the scene, six immediate rows, five item rows and the item with the bad
    // index.
    EXPECT_EQ(counts.refusedDraws, 1 + 6 + 5 + 1);
    // Two from the immediate list, two from the quad, then one each from the second triangle, the
    // vertices-only item and the last draw. Points and lines add none.
    EXPECT_EQ(device->GetRenderStats().triangles, 2 + 2 + 1 + 1 + 1);
    // Only immediate vertices count as dynamic, 6 + 5 + 4 + 3; those drawn from vertex sets do
    // not.
    EXPECT_EQ(device->GetRenderStats().dynamicVertices, 18);
}

// The view and the world transform stack: the top places what is drawn, an empty stack is the
// identity, and a view without a viewport size covers the frame.
TEST_F(NullDrawTest, ViewAndWorldTransform)
{
    // Filled with -1 so that a value the call fails to write cannot pass for a correct 0.
    int32_t viewport[4] = {-1, -1, -1, -1};
    device->GetViewport(viewport);
    EXPECT_EQ(std::vector<int32_t>(viewport, viewport + 4), (std::vector<int32_t>{0, 0, 640, 480}));
    pm::View view;
    // One distinct value in each matrix is enough to notice if view and projection were swapped or
    // not stored.
    view.view[12] = 5.0f;
    view.projection[0] = 2.0f;
    view.viewport[0] = 10;
    view.viewport[1] = 20;
    view.viewport[2] = 100;
    view.viewport[3] = 50;
    device->SetView(view);
    device->GetViewport(viewport);
    EXPECT_EQ(std::vector<int32_t>(viewport, viewport + 4),
              (std::vector<int32_t>{10, 20, 100, 50}));
    EXPECT_EQ(device->GetViewMatrix()[12], 5.0f);
    EXPECT_EQ(device->GetProjectionMatrix()[0], 2.0f);
    EXPECT_EQ(device->GetCallCounts().viewChanges, 1);

    EXPECT_EQ(device->GetWorldTransform()[0], 1.0f);
    // The pop on an empty stack must not upset its depth: the pushes and pops that follow still
    // have to match up.
    device->PopWorldTransform();  // empty: nothing happens
    float a[16] = {};
    float b[16] = {};
    // Only the first element is set, since it alone tells the two matrices and the identity apart:
    // 3, 4 and 1. The identity returns once both are popped.
    a[0] = 3.0f;
    b[0] = 4.0f;
    device->PushWorldTransform(a);
    device->PushWorldTransform(b);
    EXPECT_EQ(device->GetWorldTransform()[0], 4.0f);
    device->PopWorldTransform();
    EXPECT_EQ(device->GetWorldTransform()[0], 3.0f);
    device->PopWorldTransform();
    EXPECT_EQ(device->GetWorldTransform()[0], 1.0f);
}

// A mode change calls every callback with kind 3 before and kind 4 after, once each; a refused
// mode calls none, and a removed callback is not called again.
TEST_F(NullDrawTest, ModeCallbacks)
{
    // Records order as well as number: both callbacks must have seen the change coming before
    // either is told that it is done. The lambdas capture this local by reference, so they are
    // removed before the test ends.
    std::vector<std::pair<int32_t, int32_t>> calls;  // (callback, kind)
    const int32_t first =
        device->AddModeCallback([&](int32_t kind) { calls.emplace_back(1, kind); });
    device->AddModeCallback(
        [&](int32_t kind)
        {
            calls.emplace_back(2, kind);
            // During the before call the device still reports the old width of 640; by the after
            // call it reports the new one.
            EXPECT_EQ(device->GetMode().width, kind == pm::kModeChangeBefore ? 640 : 800);
        });
    // An empty function is not registered and gets 0 in place of an id.
    EXPECT_EQ(device->AddModeCallback({}), 0);
    ASSERT_TRUE(device->SetMode(FullScreen(800, 600)));
    EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {2, 3}, {1, 4}, {2, 4}}));

    calls.clear();
    EXPECT_FALSE(device->SetMode(FullScreen(801, 600)));  // not offered
    // The side limit holds for windows too, although a window is otherwise free in its size. The
    // mode is refused before any callback runs.
    pm::ModeSettings huge = FullScreen(pm::Device::kMaxFrameSide + 1, 600);
    huge.displayFlags = pm::kDisplayWindowed;
    EXPECT_FALSE(device->SetMode(huge));
    EXPECT_TRUE(calls.empty());

    device->RemoveModeCallback(first);
    device->RemoveModeCallback(99);  // unknown: nothing happens
    pm::ModeSettings windowed = FullScreen(320, 200);
    windowed.displayFlags = pm::kDisplayWindowed;
    calls.clear();
    // The second callback's id was not kept, so the literal relies on it being 2. With both gone,
    // the accepted mode change below must reach neither.
    device->RemoveModeCallback(2);
    ASSERT_TRUE(device->SetMode(windowed));
    EXPECT_TRUE(calls.empty());
}

// The null device has no frame: a grab needs the owner's read-back hook, and is counted.
TEST_F(NullDrawTest, ScreenGrabThroughTheHook)
{
    // Fails for want of a hook but is still counted, which is why the total below is 2.
    EXPECT_EQ(device->GrabScreen(), nullptr);
    // The hook belongs to the class and not to a device, so shutting the device down is no
    // substitute for clearing it.
    pm::Device::SetReadBackHook(
        [](pm::Device::FrameGrab& out)
        {
            out.width = 2;
            out.height = 1;
            out.pixels = {0xFF112233u, 0xFF445566u};
            return true;
        });
    std::unique_ptr<pm::Device::FrameGrab> grab = device->GrabScreen();
    // Cleared before the assertion that could leave the test early; otherwise the hook could stay
    // set for later tests.
    pm::Device::SetReadBackHook({});
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->pixels, (std::vector<uint32_t>{0xFF112233u, 0xFF445566u}));
    EXPECT_EQ(device->GetCallCounts().screenGrabs, 2);
    EXPECT_FALSE(device->IsGL());
    EXPECT_EQ(device->GetRendererName(), "Null Render Device");
}

// A vertex format as one script reads it keeps one handle; another format or script gets
// another, and no elements get none.
TEST_F(DeviceTest, VertexDeclarationHandles)
{
    pm::Device* device = StartFirst();
    ASSERT_NE(device, nullptr);
    const std::vector<pm::VertexElement> position = {{pm::kElementPosition, pm::kDataFloat3, 0}};
    const std::vector<pm::VertexElement> coloured = {{pm::kElementPosition, pm::kDataFloat3, 0},
                                                     {pm::kElementDiffuse, pm::kDataBytes4, 0}};
    const Dictionary::Key unit = Dictionary::Instance().GetKey("vd_unit");
    const Dictionary::Key shadow = Dictionary::Instance().GetKey("vd_shadow");
    // Zero means no declaration, so a real handle is never 0.
    const uint32_t first = device->GetVertexDeclaration(position, unit);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(device->GetVertexDeclaration(position, unit), first);
    // Each differs from the first request in one respect: an added element, another script, or
    // another data type for the same element.
    const uint32_t others[] = {
        device->GetVertexDeclaration(coloured, unit),
        device->GetVertexDeclaration(position, shadow),
        device->GetVertexDeclaration({{pm::kElementPosition, pm::kDataFloat4, 0}}, unit)};
    for (uint32_t other : others)
    {
        EXPECT_NE(other, 0u);
        EXPECT_NE(other, first);
    }
    EXPECT_NE(others[0], others[1]);
    // The earlier handle must still be found after further ones were made.
    EXPECT_EQ(device->GetVertexDeclaration(coloured, unit), others[0]);
    EXPECT_EQ(device->GetVertexDeclaration({}, unit), 0u);
}

// The null device's queries finish at once and answer "visible"; begin and end keep to their
// rules (inside a scene, one at a time), and a query of a device that is gone starts afresh
// on the next one. Its texture side is the texture limit.
TEST_F(NullDrawTest, OcclusionQueriesAndMaxTextureSide)
{
    EXPECT_EQ(device->GetMaxTextureSide(), pm::Texture::kMaxSide);
    std::unique_ptr<pm::OcclusionQuery> query = device->CreateOcclusionQuery();
    std::unique_ptr<pm::OcclusionQuery> other = device->CreateOcclusionQuery();
    ASSERT_TRUE(query && other);
    bool passed = false;
    // One query is refused for lack of a scene, and its result is unavailable because it has never
    // been ended.
    EXPECT_FALSE(device->BeginOcclusionQuery(*query));              // outside a scene
    EXPECT_FALSE(device->GetOcclusionQueryResult(*query, passed));  // never ended

    ASSERT_TRUE(device->BeginScene());
    ASSERT_TRUE(device->BeginOcclusionQuery(*query));
    EXPECT_TRUE(query->IsActive());
    EXPECT_FALSE(device->BeginOcclusionQuery(*query));  // already active
    EXPECT_FALSE(device->BeginOcclusionQuery(*other));  // another one is
    // Ending a query that is not active must leave the active one running, which the next line
    // checks.
    device->EndOcclusionQuery(*other);                  // not active: nothing
    EXPECT_TRUE(query->IsActive());
    EXPECT_TRUE(device->SubmitDrawItem(Item(0, 6)));
    device->EndOcclusionQuery(*query);
    EXPECT_FALSE(query->IsActive());
    // A query is pending from its end until its result is read. Reading takes the result, so a
    // second read fails until the query has run again.
    EXPECT_TRUE(query->IsPending());
    device->EndScene();
    ASSERT_TRUE(device->GetOcclusionQueryResult(*query, passed));
    EXPECT_TRUE(passed);
    EXPECT_FALSE(query->IsPending());
    EXPECT_FALSE(device->GetOcclusionQueryResult(*query, passed));  // taken already

    // Left active when its device goes: the next device begins it afresh.
    ASSERT_TRUE(device->BeginScene());
    // Shutdown comes in the middle of both a scene and a query, so the query object, owned by the
    // test, still carries the state of the old device.
    ASSERT_TRUE(device->BeginOcclusionQuery(*other));
    pm::Device::Shutdown();
    device = StartFirst();
    ASSERT_NE(device, nullptr);
    // The new device has no mode of its own yet, and without one BeginScene would fail. The
    // fixture's vertex and index sets came from the old device, and nothing is drawn with them
    // from here on.
    ASSERT_TRUE(device->SetMode(FullScreen(640, 480)));
    ASSERT_TRUE(device->BeginScene());
    // Would be refused as already active if the state from the old device still counted.
    EXPECT_TRUE(device->BeginOcclusionQuery(*other));
    device->EndOcclusionQuery(*other);
    device->EndScene();
    EXPECT_TRUE(device->GetOcclusionQueryResult(*other, passed));
}
