/*
 * Exercises matrix animations, which blend layers placed at points in a space of up to three
 * parameters, from their chunk form through weights and update to linking. Hand-written bytes go
 * through Read to become an animation, and Write turns an animation back into bytes, so equality
 * of byte vectors stands for equality of content. Owner supplies parameter values, and Weights
 * carries them through a short-lived instance to the blended result. The loader registry is one
 * shared object, so the tests that register a loader clear it before and after use. Linking needs
 * animation data first, since lengths and missing members are known only from there.
 */
#include "shared/renderanim/matrixanim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "animdatafixture.h"
#include "engine/filesystem/ramstream.h"
#include "shared/dataconditionaction/dcadata.h"
#include "shared/renderanim/discontinuousanim.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/renderanim/rendermodel.h"
#include "support/fuzzseeds.h"
#include "support/tracecapture.h"

namespace
{
using fs::Chunky;
using Bytes = std::vector<uint8_t>;
using testsupport::AnimData;

// Values are appended one by one, so position and extent end up exactly as long as the caller's
// lists. The layer's keys are left alone here; the tests read them only after the layer has gone
// through an animation.
ra::MatrixAnimLayer Layer(const std::string& path, const std::vector<float>& position,
                          const std::vector<float>& extent)
{
    ra::MatrixAnimLayer layer;
    layer.path = path;
    for (const float value : position)
    {
        layer.position.push_back(value);
    }
    for (const float value : extent)
    {
        layer.extent.push_back(value);
    }
    return layer;
}

// One 'MTRX' folder as the registry stores it, written field by field so that a test can
// put there what our writer never would.
struct InfoLayer
{
    std::string path;
    float position[3];
    float extent[3];
};
// The optional count replaces only the stored layer count; the layers written stay those passed
// in. One layer with count 2 therefore gives a chunk that promises more than it holds, which the
// real writer cannot be made to produce.
Bytes WriteInfo(const std::vector<std::string>& slots, const std::vector<InfoLayer>& layers,
                std::optional<int32_t> count = {}, const std::string& name = "walkblend")
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    {
        // The inner scope destroys the Chunky before the buffer is copied below, so whatever it
        // still does to the stream on destruction is part of the result.
        Chunky chunky(stream);
        chunky.WriteFolderChunkName("MTRX", 3, name);
        chunky.WriteDataChunk("INFO", 4);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        // Three slots are written whatever the caller passes. Slots {"x", "", "z"} are all flagged
        // as used with the middle one nameless, while {"x"} leaves the last two flagged unused
        // with empty text.
        for (size_t i = 0; i < 3; ++i)
        {
            const bool used = i < slots.size();
            out.WriteUInt8(used ? 1 : 0);
            out.WriteString(used ? slots[i] : "");
            out.WriteInt32(0);
        }
        out.WriteInt32(count.value_or(static_cast<int32_t>(layers.size())));
        for (const InfoLayer& layer : layers)
        {
            out.WriteString(layer.path);
            for (const float value : layer.position)
            {
                out.WriteFloat(value);
            }
            for (const float value : layer.extent)
            {
                out.WriteFloat(value);
            }
        }
        chunky.PopChunk();
        chunky.PopChunk();
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Stream and reader end with this call, so the returned animation must not depend on them.
// Exceptions of the chunk reader pass straight through, which the refusal tests rely on.
std::unique_ptr<ra::MatrixAnim> Read(const Bytes& bytes)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    Chunky chunky(stream);
    return ra::ReadMatrixAnimChunk(chunky);
}

// Saves directly through the loader, without the registry's surrounding 'ANIM' folder. Its output
// is therefore comparable with other results of this helper, not with what SaveObject writes.
Bytes Write(const ra::MatrixAnim& anim)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    {
        Chunky chunky(stream);
        ra::MatrixAnimLoad().Save(chunky, anim);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// A variable set with the given variables, each declared over -10 .. 10.
struct Owner
{
    explicit Owner(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
        {
            // AddVariable returns the index of the variable, and the range is set through that
            // index. Ranges have to be in place before the set is built from the blueprint below.
            const int32_t at = blueprint.AddVariable(dca::GetKey(name));
            blueprint.GetVariable(static_cast<size_t>(at)).minimum = -10.0f;
            blueprint.GetVariable(static_cast<size_t>(at)).maximum = 10.0f;
        }
        set = std::make_unique<dca::Data>(blueprint);
    }
    void Set(const char* name, float value) { set->SetVariable(dca::GetKey(name), value); }

    // Declared before the set so that it is constructed first and destroyed last; the set is built
    // from it.
    dca::DataBP blueprint;
    std::unique_ptr<dca::Data> set;
};

std::vector<float> Weights(const ra::MatrixAnim& anim, const dca::Data* owner)
{
    ra::AnimInstance* instance = anim.CreateInstance(owner);
    EXPECT_NE(instance, nullptr);
    // The weights are copied into a local vector because the instance they belong to is released
    // before the return. The cast relies on a matrix animation creating MatrixAnimInstance
    // objects.
    std::vector<float> weights = static_cast<ra::MatrixAnimInstance*>(instance)->GetWeights();
    anim.ReleaseInstance(instance);
    return weights;
}
}  // namespace

TEST(MatrixAnim, ChunkRoundTripKeepsParametersAndLayers)
{
    ra::MatrixAnim anim;
    anim.SetName("walkblend");
    ASSERT_TRUE(anim.AddParameter("speed"));
    ASSERT_TRUE(anim.AddLayer(Layer("anims\\walk\\slow.anim", {0.5f}, {1.0f})));
    ASSERT_TRUE(anim.AddParameter("turn"));
    ASSERT_TRUE(anim.AddLayer(Layer("anims\\walk\\fast.anim", {2.0f, -1.0f}, {1.5f, 0.25f})));
    // A parameter added after a layer gives that layer coordinate 0 and extent 0.
    EXPECT_EQ(anim.GetLayers()[0].position.size(), 2u);
    // Layer 0 was added when "speed" was the only parameter, so it was given one extent; entry 1
    // exists only because "turn" came later.
    EXPECT_EQ(anim.GetLayers()[0].extent[1], 0.0f);

    // These bytes are the reference for both later comparisons: the animation read back directly
    // and the one loaded through the registry must each save to exactly the same sequence.
    const Bytes bytes = Write(anim);
    const std::unique_ptr<ra::MatrixAnim> back = Read(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->GetName(), "walkblend");
    EXPECT_EQ(back->GetNameKey(), Dictionary::Instance().GetKey("walkblend"));
    ASSERT_EQ(back->GetParameters().size(), 2u);
    EXPECT_EQ(back->GetParameters()[1], dca::GetKey("turn"));
    ASSERT_EQ(back->GetLayers().size(), 2u);
    const ra::MatrixAnimLayer& fast = back->GetLayers()[1];
    EXPECT_EQ(fast.path, "anims\\walk\\fast.anim");
    EXPECT_EQ(fast.position[0], 2.0f);
    EXPECT_EQ(fast.extent[1], 0.25f);
    // The key comes from the last part of the path without its extension: "anims\\walk\\fast.anim"
    // gives "fast".
    EXPECT_EQ(fast.keys.first, dca::GetKey("fast"));
    EXPECT_EQ(back->GetAnimationKeys(1)->first, dca::GetKey("fast"));
    EXPECT_EQ(Write(*back), bytes);

    // Through the animation registry: an 'ANIM' folder named after the animation around it.
    ra::AnimLoaderRegistry& registry = ra::AnimLoaderRegistry::Instance();
    // The registry is shared by the whole process, so loaders left by earlier code are removed
    // before this one is registered.
    registry.Clear();
    registry.Register(std::make_unique<ra::MatrixAnimLoad>());
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    {
        Chunky chunky(stream);
        registry.SaveObject(chunky, anim);
    }
    // The input stream is attached to this copy, so it has to stay alive until loading is done.
    const Bytes folder(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    fs::RamStream input;
    ASSERT_TRUE(input.Attach(folder.data(), folder.size()));
    Chunky reader(input);
    ra::ObjectBag bag;
    const std::unique_ptr<ra::Anim> loaded = registry.LoadObject(reader, bag);
    // Cleared before the next assertion, which would leave the test early on failure and keep the
    // loader registered for later tests.
    registry.Clear();
    // Has to hold before the static_cast below, which does not check the type itself.
    ASSERT_NE(dynamic_cast<const ra::MatrixAnim*>(loaded.get()), nullptr);
    EXPECT_EQ(Write(static_cast<const ra::MatrixAnim&>(*loaded)), bytes);

    // The loader claims matrix animations only.
    ra::DiscontinuousAnim other("other");
    EXPECT_TRUE(ra::MatrixAnimLoad().CanSave(anim));
    EXPECT_FALSE(ra::MatrixAnimLoad().CanSave(other));
}

TEST(MatrixAnim, ReaderDropsWhatItRefusesSilently)
{
    // 31 layers keep 30; a repeated path keeps the first; an unused slot's values are not kept;
    // a used slot with an empty name is no parameter, and its values are not kept either (the
    // layers' coordinates stay aligned with the parameters).
    std::vector<InfoLayer> layers;
    layers.reserve(32);
    for (int i = 0; i < 31; ++i)
    {
        layers.push_back({"grp\\a" + std::to_string(i) + ".anim", {1, 2, 3}, {4, 5, 6}});
    }
    // The repeat goes in at index 1, so 32 layers are written: a0, a0 again, then a1 to a30.
    // Dropping the repeat leaves 31, and the limit of 30 then cuts off a30.
    layers.insert(layers.begin() + 1, {"grp\\a0.anim", {9, 9, 9}, {9, 9, 9}});
    const std::unique_ptr<ra::MatrixAnim> anim = Read(WriteInfo({"x", "", "z"}, layers));
    ASSERT_EQ(anim->GetLayers().size(), ra::MatrixAnim::kMaxLayers);
    ASSERT_EQ(anim->GetParameters().size(), 2u);
    const ra::MatrixAnimLayer& first = anim->GetLayers()[0];
    EXPECT_EQ(first.path, "grp\\a0.anim");
    ASSERT_EQ(first.position.size(), 2u);
    // Position {1, 2, 3} loses its middle value together with the nameless slot and becomes {1,
    // 3}, so coordinate 1 belongs to "z". Without that removal it would read 2.
    EXPECT_EQ(first.position[1], 3.0f);
    EXPECT_EQ(first.extent[0], 4.0f);
    // Finding a1 here shows that the repeat was dropped rather than stored with its values of 9,
    // and that it left no gap.
    EXPECT_EQ(anim->GetLayers()[1].path, "grp\\a1.anim");

    // Limits of the interface itself.
    ra::MatrixAnim small;
    // A refused empty name takes no slot: three more names still fit afterwards, and only the
    // fourth is turned away.
    EXPECT_FALSE(small.AddParameter(""));
    EXPECT_TRUE(small.AddParameter("a"));
    EXPECT_TRUE(small.AddParameter("b"));
    EXPECT_TRUE(small.AddParameter("c"));
    EXPECT_FALSE(small.AddParameter("d"));
    // Addresses are compared, not contents: an index outside the layers, here -1 and 0 on an
    // animation without layers, yields the one shared invalid pair.
    EXPECT_EQ(small.GetAnimationKeys(-1), &ra::keys::kInvalidDcaKeyPair);
    EXPECT_EQ(small.GetAnimationKeys(0), &ra::keys::kInvalidDcaKeyPair);
}

TEST(MatrixAnim, ReaderRefusesBadCountsLongTextsAndTruncation)
{
    const std::vector<InfoLayer> one = {{"grp\\a.anim", {0, 0, 0}, {1, 1, 1}}};
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // Each entry departs from a readable chunk in one respect. The length cases use 1024
    // characters, one above the longest accepted text, and the huge count comes with no layers at
    // all, so it must be refused rather than used to size or fill anything.
    const std::vector<Case> cases = {
        {"count beyond the chunk", WriteInfo({"x"}, one, 2)},
        {"negative count", WriteInfo({"x"}, one, -2)},
        {"huge count", WriteInfo({"x"}, {}, 0x7FFFFFFF)},
        {"name over 1023", WriteInfo({std::string(1024, 'v')}, one)},
        {"path over 1023", WriteInfo({"x"}, {{std::string(1024, 'p'), {0, 0, 0}, {1, 1, 1}}})},
        {"folder name over 1023", WriteInfo({"x"}, one, {}, std::string(1024, 'n'))},
    };
    for (const Case& c : cases)
    {
        EXPECT_THROW(Read(c.bytes), std::runtime_error) << c.what;
    }
    // Names of exactly 1023 bytes are kept.
    EXPECT_NO_THROW(Read(WriteInfo({std::string(1023, 'v')}, one)));

    const Bytes whole = WriteInfo({"x", "y"}, one);
    // The uncut bytes must read first; otherwise the throws in the loop could have a cause other
    // than the missing tail.
    ASSERT_NO_THROW(Read(whole));
    // Starts at 0, so empty input counts as truncated too, and ends one byte short of the whole
    // chunk. A failure prints the size at which reading wrongly succeeded.
    for (size_t size = 0; size < whole.size(); ++size)
    {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(Read(cut), std::runtime_error) << size;
    }
}

TEST(MatrixAnim, WeightsFallOffWithScaledDistance)
{
    struct Case
    {
        const char* what;
        std::vector<ra::MatrixAnimLayer> layers;
        float x;
        std::vector<float> weights;
    };
    // The expected numbers fit a weight of 1 minus the scaled distance, floored at 0 and divided
    // by the sum. In the first case 1 and 0.5 add up to 1.5, giving 2/3 and 1/3. In the last, a
    // lies 2/4 away and weighs 0.5, b lies 2/1 away and weighs 0, so a ends at 1. Where the sum is
    // 0, as at x = 5, the weights stay 0 instead of being divided.
    const std::vector<Case> cases = {
        {"distances 0 and 0.5 of a unit extent",
         {Layer("g\\a", {0}, {1}), Layer("g\\b", {0.5f}, {1})},
         0.0f,
         {2.0f / 3.0f, 1.0f / 3.0f}},
        {"zero extent weighs 0", {Layer("g\\a", {0}, {0}), Layer("g\\b", {0}, {2})}, 0.0f, {0, 1}},
        {"outside every layer stays 0",
         {Layer("g\\a", {0}, {1}), Layer("g\\b", {1}, {1})},
         5.0f,
         {0, 0}},
        {"scaled by the extent", {Layer("g\\a", {2}, {4}), Layer("g\\b", {-2}, {1})}, 0.0f, {1, 0}},
    };
    for (const Case& c : cases)
    {
        ra::MatrixAnim anim;
        ASSERT_TRUE(anim.AddParameter("x"));
        for (const auto& layer : c.layers)
        {
            ASSERT_TRUE(anim.AddLayer(layer));
        }
        Owner owner({"x"});
        owner.Set("x", c.x);
        const std::vector<float> weights = Weights(anim, owner.set.get());
        // The sizes must agree before the loop indexes both vectors.
        ASSERT_EQ(weights.size(), c.weights.size()) << c.what;
        for (size_t i = 0; i < weights.size(); ++i)
        {
            EXPECT_NEAR(weights[i], c.weights[i], 1e-6f) << c.what << " layer " << i;
        }
    }

    // Two parameters: the distance is Euclidean over the scaled coordinates.
    ra::MatrixAnim plane;
    ASSERT_TRUE(plane.AddParameter("x"));
    ASSERT_TRUE(plane.AddParameter("y"));
    ASSERT_TRUE(plane.AddLayer(Layer("g\\a", {0, 0}, {5, 5})));
    ASSERT_TRUE(plane.AddLayer(Layer("g\\b", {10, 10}, {1, 1})));
    Owner owner({"x", "y"});
    owner.Set("x", 3.0f);
    owner.Set("y", 4.0f);
    // sqrt((3/5)^2 + (4/5)^2) = 1: the first layer weighs 0 as well.
    EXPECT_EQ(Weights(plane, owner.set.get()), (std::vector<float>{0, 0}));
    // At (0, 3) the first layer's distance is 3/5, leaving it some weight, while the second is far
    // outside its unit extent. As the only contributor the first is normalised to 1.
    owner.Set("x", 0.0f);
    owner.Set("y", 3.0f);
    EXPECT_EQ(Weights(plane, owner.set.get()), (std::vector<float>{1, 0}));

    // No parameters: every layer weighs 1 before the normalisation; no owner reads 0.
    ra::MatrixAnim flat;
    ASSERT_TRUE(flat.AddLayer(Layer("g\\a", {}, {})));
    ASSERT_TRUE(flat.AddLayer(Layer("g\\b", {}, {})));
    EXPECT_EQ(Weights(flat, nullptr), (std::vector<float>{0.5f, 0.5f}));
}

TEST(MatrixAnim, UpdateReportsChangesOfValueOrTime)
{
    ra::MatrixAnim anim;
    ASSERT_TRUE(anim.AddParameter("x"));
    ASSERT_TRUE(anim.AddLayer(Layer("g\\a", {0}, {1})));
    ASSERT_TRUE(anim.AddLayer(Layer("g\\b", {1}, {1})));
    Owner owner({"x"});
    ra::AnimInstance* instance = anim.CreateInstance(owner.set.get());
    ASSERT_NE(instance, nullptr);
    // A reference into the instance, not a copy, so the later checks see what UpdateInstance
    // changes in place. It must not be used after the release at the end.
    const auto& weights = static_cast<ra::MatrixAnimInstance*>(instance)->GetWeights();
    // The weights are already right on creation, before any update: x is 0, which is on layer a
    // and a full extent away from layer b.
    EXPECT_EQ(weights, (std::vector<float>{1, 0}));

    // Equal times and an unchanged x give no change. The next call differs only in its times, the
    // one after only in x, and each of those alone is enough to report a change.
    EXPECT_FALSE(anim.UpdateInstance(0.5f, 0.5f, *instance));
    EXPECT_TRUE(anim.UpdateInstance(0.6f, 0.5f, *instance));
    owner.Set("x", 1.0f);
    EXPECT_TRUE(anim.UpdateInstance(0.6f, 0.6f, *instance));
    EXPECT_EQ(weights, (std::vector<float>{0, 1}));
    // Repeating the same call reports nothing, so the update before it must have stored the new
    // value of x for later comparison.
    EXPECT_FALSE(anim.UpdateInstance(0.6f, 0.6f, *instance));
    EXPECT_EQ(anim.LayerTime(*instance, 1, 0.6f), 0.6f);
    EXPECT_EQ(anim.LayerCount(), 2);
    EXPECT_EQ(anim.LayerKeys(*instance, 1)->first, dca::GetKey("b"));
    EXPECT_FALSE(anim.NeedsUpdate(*instance));

    // The instance with its two weights and one parameter value.
    size_t bytes = 0;
    EXPECT_EQ(*instance->GetMemoryUsage(&bytes),
              sizeof(ra::MatrixAnimInstance) + sizeof(float) * 3);
    anim.ReleaseInstance(instance);
    // Releasing null is allowed and does nothing the test could trip over.
    anim.ReleaseInstance(nullptr);
}

TEST(MatrixAnim, LinkSettlesTheLengthAndReportsMembers)
{
    const AnimData data({{"grp", {{"a", 1.0f}, {"b", 1.005f}, {"c", 1.02f}, {"d", 0.5f}}}});
    struct Case
    {
        const char* what;
        std::vector<std::string> paths;
        float length;
        size_t lengthMessages;
        size_t missingMessages;
    };
    // The first member found settles the length, and later ones are compared with it. In "missing
    // first" zz is skipped with one message, d sets 0.5, and a at 1.0 then differs, giving one
    // length message. With nothing found the length is 0 and there is nothing to compare, so only
    // the missing members are reported.
    const std::vector<Case> cases = {
        {"within 0.01", {"grp\\a", "grp\\b"}, 1.0f, 0, 0},
        {"0.02 apart", {"grp\\a", "grp\\c"}, 1.0f, 1, 0},
        {"missing first", {"grp\\zz", "grp\\d", "grp\\a"}, 0.5f, 1, 1},
        {"all missing", {"grp\\zz", "other\\a"}, 0.0f, 0, 2},
    };
    for (const Case& c : cases)
    {
        ra::MatrixAnim anim;
        anim.SetName("blend");
        for (const std::string& path : c.paths)
        {
            ASSERT_TRUE(anim.AddLayer(Layer(path, {}, {})));
        }
        EXPECT_EQ(anim.Length(), 0.0f) << "never linked";
        // Created anew for each case and only just before Link, so the counts cover that single
        // call and start from zero.
        testsupport::TraceCapture traces("CONTENT -- ");
        anim.Link(data.Get(), "soldier");
        EXPECT_FLOAT_EQ(anim.Length(), c.length) << c.what;
        EXPECT_EQ(traces.Count("need to be the same length"), c.lengthMessages) << c.what;
        EXPECT_EQ(traces.Count("Matrix anim missing animation"), c.missingMessages) << c.what;
    }

    // Through the model, which reports a member of another length under its own name.
    ra::MatrixAnim anim;
    anim.SetName("blend");
    ASSERT_TRUE(anim.AddLayer(Layer("grp\\zz.anim", {}, {})));
    ASSERT_TRUE(anim.AddLayer(Layer("grp\\c.anim", {}, {})));
    ASSERT_TRUE(anim.AddLayer(Layer("grp\\d.anim", {}, {})));
    ra::RenderModel model;
    model.SetName("soldier");
    model.SetAnimationData(data.Get());
    testsupport::TraceCapture traces("CONTENT -- ");
    // Here zz is missing, c sets the length to 1.02, and d at 0.5 is reported as differing. The
    // length message carries the model's name and the full path, the missing one the animation's
    // name and the bare 'zz'.
    anim.LinkToModel(model);
    EXPECT_FLOAT_EQ(anim.Length(), 1.02f);
    EXPECT_EQ(traces.Count("ERROR [1] soldier: Matrix anim <blend> with duration <1.020000> has "
                           "an animation <grp\\d.anim> with duration <0.500000>"),
              1u);
    EXPECT_EQ(traces.Count("ERROR [1] blend: Matrix anim missing animation 'zz'"), 1u);
    // The missing member keeps its place in the list with an invalid key pair, so the indices of
    // the layers after it do not shift.
    EXPECT_FALSE(DcaKeyPairDiffers(*anim.GetAnimationKeys(0), ra::keys::kInvalidDcaKeyPair));
    EXPECT_EQ(anim.GetAnimationKeys(1)->first, dca::GetKey("c"));
}

TEST(MatrixAnim, FuzzSeedsAreTheWritersChunks)
{
    ra::MatrixAnim plane;
    plane.SetName("aimblend");
    ASSERT_TRUE(plane.AddParameter("aim_x"));
    ASSERT_TRUE(plane.AddParameter("aim_y"));
    ASSERT_TRUE(plane.AddLayer(Layer("anims\\aim\\left.anim", {-1, 0}, {1, 1})));
    ASSERT_TRUE(plane.AddLayer(Layer("anims\\aim\\right.anim", {1, 0}, {1, 1})));
    // The second extent is 0, so the seeds also cover a layer with no reach along one parameter.
    ASSERT_TRUE(plane.AddLayer(Layer("anims\\aim\\up.anim", {0, 1}, {1, 0})));
    ra::MatrixAnim flat;
    flat.SetName("idle");
    ASSERT_TRUE(flat.AddLayer(Layer("idle\\stand.anim", {}, {})));
    // The three seeds differ in shape: two parameters with three layers, a layer without
    // parameters, and an animation with neither name nor layers.
    testsupport::CheckFuzzSeeds("fuzz_anim", {{"plane.mtrx", Write(plane)},
                                              {"flat.mtrx", Write(flat)},
                                              {"empty.mtrx", Write(ra::MatrixAnim())}});
}

TEST(MatrixAnim, ModelFileReadsAnimationsAndTheFinishLinksThem)
{
    ra::AnimLoaderRegistry& registry = ra::AnimLoaderRegistry::Instance();
    registry.Clear();
    registry.Register(std::make_unique<ra::MatrixAnimLoad>());
    ra::MatrixAnim first;
    // The two names differ only in case and the layer counts are 1 and 2, so the count checked
    // further down tells which of them survived.
    first.SetName("Blend");
    ASSERT_TRUE(first.AddLayer(Layer("grp\\a.anim", {}, {})));
    ra::MatrixAnim second;
    second.SetName("blend");
    ASSERT_TRUE(second.AddLayer(Layer("grp\\a.anim", {}, {})));
    ASSERT_TRUE(second.AddLayer(Layer("grp\\zz.anim", {}, {})));
    ra::ModelFileContents contents;
    contents.name = "soldier";
    // Holds plain pointers to the two locals, which must live until the file is written. Their
    // order matters, since the later one wins on reading.
    contents.anims = {&first, &second};
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    {
        Chunky chunky(stream);
        ra::WriteModelFile(chunky, contents);
    }
    const Bytes file(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    testsupport::CheckFuzzSeeds("fuzz_rendermodel", {{"anims.model", file}});
    fs::RamStream input;
    ASSERT_TRUE(input.Attach(file.data(), file.size()));
    Chunky reader(input);
    ra::RenderModel model;
    ra::ReadModelFile(reader, model, nullptr);
    registry.Clear();

    // The later animation of a name retires the earlier one.
    const ra::ObjectBag::ObjectList<ra::Anim>& anims = model.GetObjectBag().GetAnims();
    ASSERT_EQ(anims.GetActive().size(), 1u);
    ASSERT_EQ(anims.GetRetired().size(), 1u);
    EXPECT_STREQ(anims.GetRetired()[0].object->GetName(), "Blend");
    // Looked up in capitals although stored as "blend": names are matched without regard to case.
    const ra::Anim* blend = anims.FindByName("BLEND");
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->GetAnimationCount(), 2);

    // The finish adds the discontinuous animations and links every active one.
    AnimData data({{"grp", {{"a", 1.5f}}}});
    // Two pieces of "a", each 1.5 long, start at 0 and 1.5, so the combined animation runs for
    // 3.0.
    data.AddDiscontinuous("grp", "twice", {{"a", 0.0f}, {"a", 1.5f}});
    // Must come before the finish, which needs this data both to add the discontinuous animation
    // and to settle the length of the blend.
    model.SetAnimationData(data.Get());
    testsupport::TraceCapture traces("CONTENT -- ");
    ra::FinishModelRead(model);
    ASSERT_EQ(anims.GetActive().size(), 2u);
    EXPECT_FLOAT_EQ(blend->Length(), 1.5f);
    EXPECT_EQ(traces.Count("Matrix anim missing animation 'zz'"), 1u);
    EXPECT_STREQ(anims.GetActive()[1].object->GetName(), "grp\\twice");
    EXPECT_FLOAT_EQ(anims.GetActive()[1].object->Length(), 3.0f);
}
