// Materials: binding a shader's variables, values and textures, per-shader and per-instance
// parameter sets, and the 'MTRL' chunk reader with its limits and errors, on the null device
// with a shader database of the test's own.
#include "shared/renderanim/material.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/prismel/shadermanifest.h"
#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/imagefile.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/textureset.h"
#include "support/contentcapture.h"
#include "support/tracecapture.h"
#include "texturetestsupport.h"

namespace
{
using RunTimeStruct::Ref;
using Bytes = std::vector<uint8_t>;

// The same text gives the same key, which the comparisons with GetScriptKey depend on.
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// The shaders of the tests. "mt_shared_a" and "mt_shared_b" share a script whose variable list
// is the first's (the database lists a script by its first shader): "mt_detail" is a texture
// variable of that list that "mt_shared_b" does not use.
pm::ShaderManifest TestManifest()
{
    using Variable = pm::ShaderManifest::Variable;
    // Script and shader names are separate because several shaders may use one script. Each entry
    // gets a single technique, as the tests look at variables and not at drawing.
    auto shader = [](const char* name, const char* script, std::vector<Variable> variables)
    {
        pm::ShaderManifest::Entry entry;
        entry.name = name;
        entry.script = script;
        entry.techniques.push_back({"default", "colour.vert", "colour.frag", {}});
        entry.variables = std::move(variables);
        return entry;
    };
    pm::ShaderManifest manifest;
    // A variable is its name, type, mode and element count. The types used are 0 int, 1 float, 3
    // to 5 vectors of two to four floats, 8 matrix, 9 texture and 10 bool, while 2 is one that
    // materials do not support. Mode 0 is stored per material and mode 1 per instance.
    manifest.shaders.push_back(shader("mt_lit", "mt_lit",
                                      {{"mt_count", 0, 0, 1},
                                       {"mt_gloss", 1, 0, 1},
                                       {"mt_raw", 2, 0, 1},
                                       {"mt_uv", 3, 0, 1},
                                       {"mt_dir", 4, 0, 1},
                                       {"mt_tint", 5, 0, 1},
                                       {"mt_xform", 8, 0, 1},
                                       {"mt_diffuse", 9, 0, 1},
                                       {"mt_flag", 10, 0, 1},
                                       {"mt_weights", 1, 0, 256},
                                       {"mt_fade", 1, 1, 1},
                                       {"World", 8, 1, 1},
                                       {"mt_mask", 9, 1, 1}}));
    // Shares mt_tint, mt_fade and World with mt_lit and adds mt_other, so copying by name can be
    // told apart from a variable without a counterpart.
    manifest.shaders.push_back(shader(
        "mt_shadow", "mt_shadow",
        {{"mt_tint", 5, 0, 1}, {"mt_other", 1, 0, 1}, {"mt_fade", 1, 1, 1}, {"World", 8, 1, 1}}));
    // Has no per-material variable and no World, for the cases where those are absent.
    manifest.shaders.push_back(shader("mt_plain", "mt_plain", {{"mt_fade", 1, 1, 1}}));
    manifest.shaders.push_back(
        shader("mt_shared_a", "mt_shared", {{"mt_detail", 9, 0, 1}, {"mt_gloss", 1, 0, 1}}));
    manifest.shaders.push_back(shader("mt_shared_b", "mt_shared", {{"mt_gloss", 1, 0, 1}}));
    return manifest;
}

// One 'VAR' chunk: its fields as stored, the value as plain bytes.
struct Var
{
    std::string name;
    int32_t type = 0;
    // Written as given and independent of the bytes in `value`, so a test can store a size that
    // disagrees with the data, such as 1025 with no bytes at all.
    uint32_t size = 0;
    Bytes value;
};

// Copies the object's memory, so T must be trivially copyable. The literal's type decides the
// length: BytesOf(0.5f) gives 4 bytes and BytesOf(1.0), a double, gives 8.
template <class T>
Bytes BytesOf(const T& value)
{
    Bytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// A texture is stored by name without a terminator, and its size is the name's length: "tex/bark"
// gives 8.
Var Text(const std::string& name, const std::string& text)
{
    return {name, 9, static_cast<uint32_t>(text.size()), Bytes(text.begin(), text.end())};
}

// An 'MTRL' folder as the model writer stores it; `extra` adds a chunk of another id first.
Bytes MaterialChunk(const std::string& name, const std::string& shader,
                    const std::vector<Var>& vars, bool extra = false)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        // The inner scope ends the Chunky before the stream's buffer is copied out below.
        fs::Chunky chunky(stream);
        chunky.WriteFolderChunkName("MTRL", 1, name);
        chunky.WriteDataChunk("INFO", 1);
        chunky.GetAdapter().WriteString(shader);
        chunky.PopChunk();
        if (extra)
        {
            chunky.WriteDataChunk("NOTE", 1);
            chunky.GetAdapter().WriteUInt32(7);
            chunky.PopChunk();
        }
        for (const Var& var : vars)
        {
            // The order of these writes is the stored format: name, type, size, then the value.
            // The number of value bytes comes from the vector, not from the size field.
            chunky.WriteDataChunk("VAR", 1);
            chunky.GetAdapter().WriteString(var.name);
            chunky.GetAdapter().WriteInt32(var.type);
            chunky.GetAdapter().WriteUInt32(var.size);
            chunky.GetAdapter().WriteBytes(var.value.data(), var.value.size());
            chunky.PopChunk();
        }
        // Ends the MTRL folder. The data chunks above have each been popped already, so this pop
        // cannot close one of them instead.
        chunky.PopChunk();
    }
    // Copies the bytes into a vector, because the stream and its buffer end with this function.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Reads a material straight from the bytes. A malformed chunk throws out of this function, and
// textures named in it are looked for in `bag` before the warehouse.
std::unique_ptr<ra::Material> Load(const Bytes& bytes, ra::ObjectBag& bag)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    return ra::LoadMaterialChunk(chunky, bag);
}

// The message of the error a load throws; "" when it loads.
std::string LoadError(const Bytes& bytes)
{
    // A new empty bag, so texture names can be resolved only through the warehouse. The loaded
    // material is thrown away; an empty result means that the load succeeded, which is how the
    // tables below mark their valid cases.
    ra::ObjectBag bag;
    try
    {
        Load(bytes, bag);
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return "";
}

// Reads the first element of a variable. Name and type must both match the layout; otherwise the
// expectation fails and a zero value comes back. T has to be the type that the type info
// describes, since sizeof(T) bytes are copied.
template <class T>
T ValueIn(const RunTimeStruct::Buffer& buffer, const char* name,
          const RunTimeStruct::TypeInfo* type)
{
    const void* at = buffer.GetVoidPtr(Ref(Key(name), 1, type));
    EXPECT_NE(at, nullptr) << name;
    T value{};
    if (at != nullptr)
    {
        // T may be a pointer (a texture variable holds one).
        std::memcpy(&value, at, sizeof(T));  // NOLINT(bugprone-sizeof-expression)
    }
    return value;
}

// Puts the test manifest into the global shader database for one test. Materials look up their
// shader there when they are constructed, so they must be created after SetUp.
class MaterialTest : public texturetest::TextureFixture
{
protected:
    void SetUp() override
    {
        texturetest::TextureFixture::SetUp();
        UseConfig("");
        // Comes after the base fixture's SetUp because it asks the device for its shader folder.
        pm::ShaderDatabase::Instance().Assign(TestManifest(),
                                              pm::Device::Instance()->GetShaderFolder());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, with the base fixture last. The flush comes first and drops the
        // texture sets that the test left in the warehouse.
        Inv::Warehouse::Instance().Flush();
        pm::ShaderDatabase::Instance().Unload();
        texturetest::TextureFixture::TearDown();
    }

    // The block under the material's own script key is its main block. The reference points into
    // the material and must not outlive it.
    const RunTimeStruct::Buffer& MainBuffer(ra::Material& material)
    {
        return *material.GetShaderParamBlock(material.GetScriptKey())->buffer;
    }
    // The name is given with its extension, while the warehouse is asked without it:
    // "tex/rock.png" is loaded as "tex/rock".
    void WriteTexture(const std::string& name)
    {
        m_folder.Write(name, "");
        ASSERT_TRUE(
            SaveImageFile(m_folder.File(name).c_str(), *texturetest::SolidImage(4, 4, 0xFF204060)));
    }
    // A texture set under that name that name lookups do not find.
    Inv::RefBase HiddenTextureSet(const char* name)
    {
        std::unique_ptr<ra::TextureSet> set = ra::MakeTextureSet(nullptr);
        set->SetName(name);
        // The warehouse takes ownership through release(), and the returned reference is the only
        // one handed out. A material given it as a temporary ends up as the sole holder.
        return Inv::RefBase(Inv::Warehouse::Instance().AddHiddenResource(
            set.release(), ra::TextureSetTypeInfo::Instance()));
    }
};

TEST_F(MaterialTest, BindingLaysOutTheShadersVariables)
{
    // The capture must exist before the material, because the constructor binds the shader and
    // reports while doing so.
    testsupport::TraceCapture traces("RENDER ANIM -- ");
    ra::Material material("mat_stone", "mt_lit");
    ASSERT_NE(material.GetShader(), nullptr);
    EXPECT_STREQ(material.GetName(), "mat_stone");
    EXPECT_STREQ(material.GetShaderName(), "mt_lit");
    EXPECT_EQ(material.GetScriptKey(), Key("mt_lit"));

    const pm::ShaderDatabase::VariableList& list = material.GetVariables();
    // The layouts are compared by content, not by address.
    EXPECT_TRUE(*MainBuffer(material).GetLayout() == list.GetLayout(pm::Shader::kPerMaterial));
    EXPECT_TRUE(*material.GetInstanceDefaults().GetLayout() ==
                list.GetLayout(pm::Shader::kPerInstance));

    // One texture entry per texture variable of either mode, none for other variables.
    Inv::RefBase texture;
    // True with an invalid reference means that the variable exists but no texture is set; false
    // means that there is no such texture variable. Later tests rely on this difference.
    EXPECT_TRUE(material.GetTexture(Key("mt_diffuse"), texture));
    EXPECT_FALSE(texture.IsValid());
    EXPECT_TRUE(material.GetTexture(Key("mt_mask"), texture));
    EXPECT_FALSE(material.GetTexture(Key("mt_gloss"), texture));

    // mt_raw, of type 2, is the one variable reported. The material is still usable, and the other
    // variables are bound.
    ASSERT_EQ(traces.Count(), 1u);
    EXPECT_EQ(traces.Lines()[0],
              "RENDER ANIM -- Unsupported type for material variable mt_raw in shader mt_lit.");
}

// SetVariable picks its target by layout: per-material variables go to the main block and
// per-instance ones to the defaults that new instances copy.
TEST_F(MaterialTest, ValuesGoToTheMainBlockOrTheInstanceDefaults)
{
    ra::Material material("mat", "mt_lit");
    Math::Matrix4f xform;
    // One element is enough to recognise the matrix again when it is read back.
    xform.m[3][0] = 5.0f;
    EXPECT_TRUE(material.SetVariable(Key("mt_count"), int32_t{-3}));
    EXPECT_TRUE(material.SetVariable(Key("mt_gloss"), 0.25f));
    EXPECT_TRUE(material.SetVariable(Key("mt_uv"), Math::Vector2f{1.0f, 2.0f}));
    EXPECT_TRUE(material.SetVariable(Key("mt_dir"), Math::Vector3f{0.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(material.SetVariable(Key("mt_tint"), Math::Vector4f{0.5f, 0.5f, 1.0f, 1.0f}));
    EXPECT_TRUE(material.SetVariable(Key("mt_xform"), xform));
    EXPECT_TRUE(material.SetVariable(Key("mt_flag"), true));
    // A variable only the per-instance layout has.
    EXPECT_TRUE(material.SetVariable(Key("mt_fade"), 0.75f));
    // In neither layout, or not of that type.
    EXPECT_FALSE(material.SetVariable(Key("mt_nowhere"), 1.0f));
    // Types must match exactly: mt_gloss is a float, and an int is refused rather than converted.
    EXPECT_FALSE(material.SetVariable(Key("mt_gloss"), int32_t{1}));
    // An unsupported variable is in neither layout, so it cannot be set under any type.
    EXPECT_FALSE(material.SetVariable(Key("mt_raw"), 1.0f));

    const RunTimeStruct::Buffer& main = MainBuffer(material);
    EXPECT_EQ(ValueIn<int32_t>(main, "mt_count", RunTimeStruct::GetTypeInfo_int()), -3);
    // Still 0.25, so the refused int did not overwrite the value.
    EXPECT_EQ(ValueIn<float>(main, "mt_gloss", RunTimeStruct::GetTypeInfo_float()), 0.25f);
    EXPECT_EQ(ValueIn<Math::Vector2f>(main, "mt_uv", RunTimeStruct::GetTypeInfo_Math_Vector2f()),
              (Math::Vector2f{1.0f, 2.0f}));
    EXPECT_EQ(ValueIn<Math::Vector4f>(main, "mt_tint", RunTimeStruct::GetTypeInfo_Math_Vector4f()),
              (Math::Vector4f{0.5f, 0.5f, 1.0f, 1.0f}));
    EXPECT_EQ(ValueIn<Math::Matrix4f>(main, "mt_xform", RunTimeStruct::GetTypeInfo_Math_Matrix4f())
                  .m[3][0],
              5.0f);
    EXPECT_TRUE(ValueIn<bool>(main, "mt_flag", RunTimeStruct::GetTypeInfo_bool()));
    // mt_fade has mode 1, so its value is found here and not in the main block.
    EXPECT_EQ(ValueIn<float>(material.GetInstanceDefaults(), "mt_fade",
                             RunTimeStruct::GetTypeInfo_float()),
              0.75f);
}

TEST_F(MaterialTest, TexturesAreHeldWrittenAndCollected)
{
    ra::Material material("mat", "mt_lit");
    WriteTexture("tex/rock.png");
    // Loads at once, as the texture is read from the resource data on the next lines.
    Inv::RefBase rock(Inv::Warehouse::Instance().GetResource(
        "tex/rock", ra::TextureSetTypeInfo::Instance(), Inv::Warehouse::kGetImmediate));
    ASSERT_TRUE(rock.IsValid());
    const pm::Texture* device = dynamic_cast<ra::TextureSet&>(*rock.GetResourceData()).GetTexture();

    // Refused: an invalid reference, a variable that is no texture.
    EXPECT_FALSE(material.SetTexture(Key("mt_diffuse"), Inv::RefBase()));
    EXPECT_FALSE(material.SetTexture(Key("mt_gloss"), rock));
    EXPECT_FALSE(material.SetTexture(Key("mt_nowhere"), rock));
    // CollectTextures adds to the sets it is given. After the three refusals there must be nothing
    // to add.
    ra::TextureRefSet own, shared;
    material.CollectTextures(own, shared);
    EXPECT_TRUE(own.empty());
    EXPECT_TRUE(shared.empty());

    ASSERT_TRUE(material.SetTexture(Key("mt_diffuse"), rock));
    // The block holds the device texture's pointer, while the material keeps the reference that
    // GetTexture returns.
    EXPECT_EQ(ValueIn<const pm::Texture*>(MainBuffer(material), "mt_diffuse",
                                          RunTimeStruct::GetTypeInfo_pm_Texture()),
              device);
    Inv::RefBase out(rock);
    EXPECT_TRUE(material.GetTexture(Key("mt_diffuse"), out));
    EXPECT_EQ(out, rock);
    // Gives up this extra reference before the holders are looked at; `rock` remains and makes the
    // texture shared.
    out.Release();

    // Held by this test too, the texture is shared; a set only the material holds is its own.
    ra::Material alone("alone", "mt_lit");
    // The temporary reference ends with this statement, which leaves the material as the sole
    // holder. mt_mask is per instance, so textures of that mode are collected too.
    ASSERT_TRUE(alone.SetTexture(Key("mt_mask"), HiddenTextureSet("tex/hidden")));
    alone.CollectTextures(own, shared);
    material.CollectTextures(own, shared);
    // Both materials were collected into the same two sets: the hidden set went to `own` and rock
    // to `shared`. The size is asserted because begin() is dereferenced next.
    ASSERT_EQ(own.size(), 1u);
    EXPECT_STREQ(own.begin()->GetName(), "tex/hidden");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(*shared.begin(), rock);
}

TEST_F(MaterialTest, OtherShadersGetOneBlockFilledFromTheMainBlockByName)
{
    ra::Material material("mat", "mt_lit");
    ShaderParamBlock* main = material.GetShaderParamBlock(Key("mt_lit"));
    ASSERT_NE(main, nullptr);
    // Must come before the first request for mt_shadow, since the values are copied when that
    // block is made.
    ASSERT_TRUE(material.SetVariable(Key("mt_tint"), Math::Vector4f{1.0f, 2.0f, 3.0f, 4.0f}));

    ShaderParamBlock* shadow = material.GetShaderParamBlock(Key("mt_shadow"));
    ASSERT_NE(shadow, nullptr);
    EXPECT_NE(shadow, main);
    // A block of its own needs an identifier of its own, or the two could not be told apart by it.
    EXPECT_NE(shadow->identifier, main->identifier);
    EXPECT_TRUE(shadow->OwnsBuffer());
    EXPECT_TRUE(*shadow->buffer->GetLayout() == pm::ShaderDatabase::Instance()
                                                    .GetScriptVariableList(Key("mt_shadow"))
                                                    .GetLayout(pm::Shader::kPerMaterial));
    // mt_tint stands at different places in the two variable lists, so the value can only have
    // been carried over by name.
    EXPECT_EQ(ValueIn<Math::Vector4f>(*shadow->buffer, "mt_tint",
                                      RunTimeStruct::GetTypeInfo_Math_Vector4f()),
              (Math::Vector4f{1.0f, 2.0f, 3.0f, 4.0f}));
    // mt_lit has no mt_other to copy from, so the value stays zero.
    EXPECT_EQ(ValueIn<float>(*shadow->buffer, "mt_other", RunTimeStruct::GetTypeInfo_float()),
              0.0f);

    // Cached: the same block, and later values do not reach it.
    ASSERT_TRUE(material.SetVariable(Key("mt_tint"), Math::Vector4f{9.0f, 9.0f, 9.0f, 9.0f}));
    // The cached block keeps the 1 copied at its creation although the main block now holds 9.
    // Code that changes a value later cannot count on blocks made earlier.
    EXPECT_EQ(material.GetShaderParamBlock(Key("mt_shadow")), shadow);
    EXPECT_EQ(ValueIn<Math::Vector4f>(*shadow->buffer, "mt_tint",
                                      RunTimeStruct::GetTypeInfo_Math_Vector4f())
                  .x,
              1.0f);
    EXPECT_EQ(material.GetShaderParamBlock(Key("mt_lit")), main);
    // A script no shader has: a block of no variables, cached as well.
    ShaderParamBlock* none = material.GetShaderParamBlock(Key("mt_unknown_script"));
    ASSERT_NE(none, nullptr);
    // The result is an empty block and not null, so a caller need not treat an unknown script
    // separately.
    EXPECT_EQ(none->buffer->GetSize(), 0u);
    EXPECT_EQ(material.GetShaderParamBlock(Key("mt_unknown_script")), none);
}

TEST_F(MaterialTest, InstanceParamsStartFromTheInstanceDefaults)
{
    ra::Material material("mat", "mt_lit");
    // Set before any parameters are created, because they start as a copy of the defaults at that
    // moment.
    ASSERT_TRUE(material.SetVariable(Key("mt_fade"), 0.5f));
    const std::vector<pm::VertexElement> elements{{pm::kElementPosition, pm::kDataFloat3, 0}};

    struct Case
    {
        const char* script;
        bool hasWorld;
    };
    // Covers the material's own script, another script with a World matrix and one without.
    for (const Case& c : {Case{"mt_lit", true}, Case{"mt_shadow", true}, Case{"mt_plain", false}})
    {
        ra::MaterialInstanceParams params = material.CreateInstanceParams(Key(c.script), elements);
        ASSERT_NE(params.block, nullptr) << c.script;
        EXPECT_TRUE(params.block->OwnsBuffer());
        // The layout comes from the requested script and not from the material's shader, so an
        // instance drawn with another script gets that script's variables.
        EXPECT_TRUE(*params.block->buffer->GetLayout() == pm::ShaderDatabase::Instance()
                                                              .GetScriptVariableList(Key(c.script))
                                                              .GetLayout(pm::Shader::kPerInstance))
            << c.script;
        // mt_fade is per instance in the three scripts, and its default is carried over by name
        // into every one of these blocks.
        EXPECT_EQ(
            ValueIn<float>(*params.block->buffer, "mt_fade", RunTimeStruct::GetTypeInfo_float()),
            0.5f)
            << c.script;
        // A script without World gives a default Ref, which tells the caller that there is no
        // world matrix to write.
        EXPECT_EQ(
            params.world,
            c.hasWorld ? Ref(Key("World"), 1, RunTimeStruct::GetTypeInfo_Math_Matrix4f()) : Ref())
            << c.script;
    }
}

TEST_F(MaterialTest, ChunkValuesAndTexturesAreApplied)
{
    WriteTexture("tex/bark.png");
    WriteTexture("tex/moss.png");
    ra::ObjectBag bag;
    // The positions matter: [0] is the set whose name differs in case and [1] the one that must be
    // found. The checks below use these indices.
    bag.GetTextureRefs().push_back(HiddenTextureSet("tex/Bark"));
    bag.GetTextureRefs().push_back(HiddenTextureSet("tex/bagged"));
    Math::Matrix4f xform;
    xform.m[0][1] = 2.0f;
    // Sizes are those of the stored types: 4 for an int or float, 8, 12 and 16 for the vectors, 64
    // for a matrix and 1 for a bool.
    const std::vector<Var> vars{
        {"mt_count", 0, 4, BytesOf(int32_t{42})},
        {"mt_gloss", 1, 4, BytesOf(0.5f)},
        {"mt_uv", 3, 8, BytesOf(Math::Vector2f{3.0f, 4.0f})},
        {"mt_dir", 4, 12, BytesOf(Math::Vector3f{0.0f, 0.0f, 1.0f})},
        {"mt_tint", 5, 16, BytesOf(Math::Vector4f{1.0f, 0.0f, 0.0f, 1.0f})},
        {"mt_xform", 8, 64, BytesOf(xform)},
        {"mt_flag", 10, 1, {1}},
        {"mt_fade", 1, 4, BytesOf(0.125f)},
        {"mt_raw", 2, 0, {}},  // read and dropped
        // Found in the bag by exact name; the size of a texture is its name's length.
        Text("mt_mask", "tex/bagged"),
        // "tex/Bark" is in the bag under other case: taken from the warehouse.
        Text("mt_diffuse", "tex/bark"),
        {"mt_nowhere", 1, 4, BytesOf(1.0f)},
    };
    testsupport::ContentCapture content;
    // The last argument adds a NOTE chunk ahead of the variables, which the reader has to pass
    // over without losing its place.
    std::unique_ptr<ra::Material> material =
        Load(MaterialChunk("mat_tree", "mt_lit", vars, true), bag);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "mat_tree");
    EXPECT_STREQ(material->GetShaderName(), "mt_lit");

    const RunTimeStruct::Buffer& main = MainBuffer(*material);
    EXPECT_EQ(ValueIn<int32_t>(main, "mt_count", RunTimeStruct::GetTypeInfo_int()), 42);
    EXPECT_EQ(ValueIn<float>(main, "mt_gloss", RunTimeStruct::GetTypeInfo_float()), 0.5f);
    EXPECT_EQ(ValueIn<Math::Vector2f>(main, "mt_uv", RunTimeStruct::GetTypeInfo_Math_Vector2f()),
              (Math::Vector2f{3.0f, 4.0f}));
    EXPECT_EQ(ValueIn<Math::Vector3f>(main, "mt_dir", RunTimeStruct::GetTypeInfo_Math_Vector3f()),
              (Math::Vector3f{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(ValueIn<Math::Vector4f>(main, "mt_tint", RunTimeStruct::GetTypeInfo_Math_Vector4f()),
              (Math::Vector4f{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(ValueIn<Math::Matrix4f>(main, "mt_xform", RunTimeStruct::GetTypeInfo_Math_Matrix4f())
                  .m[0][1],
              2.0f);
    EXPECT_TRUE(ValueIn<bool>(main, "mt_flag", RunTimeStruct::GetTypeInfo_bool()));
    // The reader sorts values by mode just as SetVariable does, so a stored per-instance value
    // becomes the default for new instances.
    EXPECT_EQ(ValueIn<float>(material->GetInstanceDefaults(), "mt_fade",
                             RunTimeStruct::GetTypeInfo_float()),
              0.125f);

    Inv::RefBase texture;
    ASSERT_TRUE(material->GetTexture(Key("mt_mask"), texture));
    // The very reference from the bag is used, not a new set of the same name.
    EXPECT_EQ(texture, bag.GetTextureRefs()[1]);
    ASSERT_TRUE(material->GetTexture(Key("mt_diffuse"), texture));
    EXPECT_NE(texture, bag.GetTextureRefs()[0]);
    Inv::Resource* bark = nullptr;
    // Lookup by name does not find hidden sets, so `bark` is the one loaded from the file. The
    // material must hold that same resource.
    ASSERT_TRUE(Inv::Warehouse::Instance().FindNamedResource(bark, "tex/bark",
                                                             ra::TextureSetTypeInfo::Instance()));
    EXPECT_EQ(texture.GetResource(), bark);
    // The texture is in the block at once, though the warehouse defers loads by default.
    EXPECT_NE(
        ValueIn<const pm::Texture*>(main, "mt_diffuse", RunTimeStruct::GetTypeInfo_pm_Texture()),
        nullptr);
    // The block must hold the pointer of the loaded set; any other non-null pointer would pass the
    // check before this one.
    EXPECT_EQ(
        ValueIn<const pm::Texture*>(main, "mt_diffuse", RunTimeStruct::GetTypeInfo_pm_Texture()),
        dynamic_cast<ra::TextureSet&>(*texture.GetResourceData()).GetTexture());

    // The variable that the shader lacks is reported, and the load goes on. The unsupported
    // mt_raw, stored with size 0, adds no content message.
    ASSERT_EQ(content.Count(), 1u);
    EXPECT_EQ(content.Lines()[0], "ERROR [11] mt_lit: Material variable 'mt_nowhere' not found!");
}

TEST_F(MaterialTest, TexturesThatAreEmptyUnusedOrUnsafeSetNothing)
{
    ra::ObjectBag bag;
    struct Case
    {
        const char* shader;
        Var var;
        const char* key;
        size_t messages;  // content messages
    };
    // An empty name is taken silently as no texture, while a path that leads out of the folder is
    // refused with two messages. In each case the material itself still loads.
    const Case cases[] = {
        {"mt_lit", Text("mt_diffuse", ""), "mt_diffuse", 0},
        // The script has the variable, the shader does not use it: read, checked, dropped.
        {"mt_shared_b", Text("mt_detail", "tex/moss"), "mt_detail", 0},
        {"mt_lit", Text("mt_diffuse", "../outside/moss"), "mt_diffuse", 2},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the counts do not add up across the table.
        testsupport::ContentCapture content;
        std::unique_ptr<ra::Material> material = Load(MaterialChunk("m", c.shader, {c.var}), bag);
        ASSERT_NE(material, nullptr);
        Inv::RefBase texture;
        // The entry exists even for mt_shared_b, because entries follow the script's variable list
        // and not what the shader uses.
        EXPECT_TRUE(material->GetTexture(Key(c.key), texture)) << c.var.value.size();
        EXPECT_FALSE(texture.IsValid()) << c.var.value.size();
        EXPECT_EQ(content.Count(), c.messages) << c.var.value.size();
    }
    Inv::Resource* moss = nullptr;
    // Had the unused variable reached the warehouse, a set of this name would now be registered.
    EXPECT_FALSE(Inv::Warehouse::Instance().FindNamedResource(moss, "tex/moss",
                                                              ra::TextureSetTypeInfo::Instance()));
    // The unused variable's type is still checked.
    EXPECT_EQ(LoadError(MaterialChunk("m", "mt_shared_b", {{"mt_detail", 1, 4, BytesOf(1.0f)}})),
              "Material variable [mt_detail] has differing type.");
}

TEST_F(MaterialTest, MalformedVariablesFailTheLoad)
{
    struct Case
    {
        Var var;
        const char* error;
    };
    // Exactly as long as the largest value allowed.
    const std::string longName(1024, 'a');
    // The limit of 1024 is inclusive: 256 floats take 256 * 4 = 1024 bytes and load, while 1025
    // fails. The later cases break one rule at a time, so the message shows which check failed: an
    // int of the right size, a double of 8 bytes for a float of 4, and 4 bytes for an unsupported
    // type that is stored with 0.
    const Case cases[] = {
        // The size is checked before the value is read (there is none here).
        {{"mt_weights", 1, 1025, {}}, "Unable to load material variable!"},
        {{"mt_weights", 1, 1024, Bytes(1024)}, ""},
        {{"mt_diffuse", 9, 1024, Bytes(longName.begin(), longName.end())}, ""},
        {{"mt_gloss", 0, 4, BytesOf(int32_t{1})},
         "Material variable [mt_gloss] has differing type."},
        {{"mt_gloss", 1, 8, BytesOf(1.0)}, "Material variable [mt_gloss] has differing size."},
        {{"mt_raw", 2, 4, Bytes(4)}, "Material variable [mt_raw] has differing size."},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LoadError(MaterialChunk("m", "mt_lit", {c.var})), c.error) << c.var.size;
    }

    // Cut anywhere, a chunk fails cleanly.
    const Bytes whole =
        MaterialChunk("m", "mt_lit", {{"mt_gloss", 1, 4, BytesOf(0.5f)}, Text("mt_diffuse", "t")});
    // Tries every proper prefix, from no bytes to one short of the whole, so the cut falls within
    // the folder header, the INFO chunk and both variables. Each one must throw a runtime_error,
    // since other exceptions pass through LoadError.
    for (size_t size = 0; size < whole.size(); ++size)
    {
        EXPECT_NE(
            LoadError(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))), "")
            << size;
    }
}

TEST_F(MaterialTest, UnknownShaderLoadsEmptyAndReportsOnce)
{
    testsupport::ContentCapture content;
    ra::ObjectBag bag;
    // The chunk stores two variables, which have to be read past even though there is no shader to
    // give them to.
    std::unique_ptr<ra::Material> material =
        Load(MaterialChunk("mat_lost", "mt_missing",
                           {{"mt_gloss", 1, 4, BytesOf(0.5f)}, Text("mt_diffuse", "tex/moss")}),
             bag);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), nullptr);
    EXPECT_EQ(material->GetShaderName(), nullptr);
    // The key is invalid, so the main block is requested with a default key below. The result is
    // an empty block and not null, and MainBuffer's pattern still holds.
    EXPECT_FALSE(material->GetScriptKey().IsValid());
    EXPECT_EQ(material->GetVariables().GetCount(), 0u);
    EXPECT_EQ(material->GetInstanceDefaults().GetSize(), 0u);
    ShaderParamBlock* main = material->GetShaderParamBlock(Dictionary::Key());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->buffer->GetSize(), 0u);
    EXPECT_FALSE(material->SetVariable(Key("mt_gloss"), 1.0f));
    Inv::RefBase texture;
    // False here, unlike for an unset texture of a known shader: without a shader there are no
    // texture entries at all.
    EXPECT_FALSE(material->GetTexture(Key("mt_diffuse"), texture));

    // One message for the material, not one more for either of its two variables.
    ASSERT_EQ(content.Count(), 1u);
    EXPECT_EQ(content.Lines()[0],
              "ERROR [11] mat_lost: Material shader 'mt_missing' not found: the material draws "
              "nothing!");
    // Values of a material without shader are still bounded.
    EXPECT_EQ(LoadError(MaterialChunk("m", "mt_missing", {{"mt_gloss", 1, 1025, {}}})),
              "Unable to load material variable!");
}

// The counterpart of MaterialChunk: it starts from the same kind of empty stream, so the two
// results can be compared byte by byte.
Bytes Written(const ra::Material& material)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        ra::WriteMaterialChunk(chunky, material);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// The writer stores every variable of the shader in the list's order (the first element of an
// array; textures by name, none when unset), so a chunk in that form comes back byte for byte.
TEST_F(MaterialTest, WriterIsTheInverseOfTheReader)
{
    // Must exist as a file, so that the texture is really set and the writer has a name to store.
    WriteTexture("tex/bark.png");
    ra::ObjectBag bag;
    bag.GetTextureRefs().push_back(HiddenTextureSet("tex/bagged"));
    Math::Matrix4f xform;
    xform.m[2][3] = -7.5f;
    // Follows the order of mt_lit in the manifest, leaving out the unsupported mt_raw, since one
    // entry out of place would break the byte comparison. mt_weights gives its full size of 1024
    // but carries just the 4 bytes of its first element, and the reader has to accept that form.
    const std::vector<Var> vars{
        {"mt_count", 0, 4, BytesOf(int32_t{-3})},
        {"mt_gloss", 1, 4, BytesOf(0.25f)},
        {"mt_uv", 3, 8, BytesOf(Math::Vector2f{3.0f, 4.0f})},
        {"mt_dir", 4, 12, BytesOf(Math::Vector3f{0.0f, 1.0f, 0.0f})},
        {"mt_tint", 5, 16, BytesOf(Math::Vector4f{1.0f, 0.5f, 0.0f, 1.0f})},
        {"mt_xform", 8, 64, BytesOf(xform)},
        Text("mt_diffuse", "tex/bark"),
        {"mt_flag", 10, 1, {1}},
        {"mt_weights", 1, 1024, BytesOf(9.0f)},
        {"mt_fade", 1, 4, BytesOf(0.125f)},
        {"World", 8, 64, BytesOf(Math::Matrix4f::Identity())},
        Text("mt_mask", "tex/bagged"),
    };
    const Bytes original = MaterialChunk("mat_tree", "mt_lit", vars);
    std::unique_ptr<ra::Material> material = Load(original, bag);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(Written(*material), original);

    // Unset textures are left out; a second round trip changes nothing.
    std::unique_ptr<ra::Material> plain = Load(MaterialChunk("mat_plain", "mt_lit", {}), bag);
    // The input had no variables, but the writer adds the non-texture ones with their current
    // values. The output is therefore compared with a second round trip and not with the input.
    const Bytes once = Written(*plain);
    std::unique_ptr<ra::Material> again = Load(once, bag);
    EXPECT_EQ(Written(*again), once);
    Inv::RefBase texture;
    EXPECT_TRUE(again->GetTexture(Key("mt_diffuse"), texture));
    EXPECT_FALSE(texture.IsValid());
    // The two chunks store the same non-texture variables, and this one lacks both texture
    // entries, so it has to be shorter.
    EXPECT_LT(once.size(), original.size());
}

// A material whose shader the device lacks keeps its shader's name for the writer, and no values.
TEST_F(MaterialTest, WriterKeepsAnUnknownShadersName)
{
    // The expected output has no variables, while the chunk loaded below has one. Its value is
    // dropped for want of a shader, so writing must give these bytes.
    const Bytes original = MaterialChunk("mat_lost", "mt_missing", {});
    ra::ObjectBag bag;
    testsupport::ContentCapture content;
    std::unique_ptr<ra::Material> material =
        Load(MaterialChunk("mat_lost", "mt_missing", {{"mt_gloss", 1, 4, BytesOf(0.5f)}}), bag);
    ASSERT_NE(material, nullptr);
    // GetShaderName is null for such a material, so the writer needs this separately kept name to
    // save the file without losing the reference.
    EXPECT_EQ(material->GetRequestedShaderName(), "mt_missing");
    EXPECT_EQ(Written(*material), original);
}
}  // namespace
