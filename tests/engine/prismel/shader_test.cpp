// Shaders: the manifest reader (our manifest, and bad files refused with the key at fault),
// variable lists and their layouts, the device's shader lookup and simple shaders on the null
// device, and on GL every program of our manifest linking, a probe program reading every
// variable type from its blocks, and programs that break the interface refused.
#include "engine/prismel/shader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/prismel/device.h"
#include "engine/prismel/gl/glheaders.h"
#include "engine/prismel/gl/glprogram.h"
#include "engine/prismel/shadermanifest.h"
#include "engine/prismel/texture.h"
#include "engine/velloc/vellocfile.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
using pm::Shader;
using pm::ShaderDatabase;
using pm::ShaderManifest;
using pm::TechniqueState;

// Names are compared as keys of the one shared dictionary, so the same text gives matching keys
// for shaders, techniques, variables and buffer members.
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// Finds the shader folder in the source tree through an environment variable. Without it the path
// is relative, so the tests then have to run from the root of the source tree.
std::string SourceShaderFolder()
{
    const char* root = getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data/Shaders";
}

// Cleans up the two things these tests share: the running device and the shader database, both
// single instances. googletest calls TearDown after a failed assertion as well, so shaders
// assigned by one test are not found by the next. Some tests never start a device, so stopping it
// must also work when none is running.
class ShaderTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        testsupport::StopTestDevice();
        ShaderDatabase::Instance().Unload();
    }
};

TEST_F(ShaderTest, OurManifestDeclaresTheBaseShaders)
{
    ShaderManifest manifest;
    ASSERT_TRUE(ShaderManifest::Load(SourceShaderFolder(), manifest));
    // The base shaders come first; the services' own shaders follow them.
    ASSERT_GE(manifest.shaders.size(), 3u);

    // Entries are reached by position, which is why the count is asserted first and why the order
    // of the first three shaders in the manifest matters here.
    const ShaderManifest::Entry& notex = manifest.shaders[0];
    EXPECT_EQ(notex.name, "rendersimple_notex");
    EXPECT_EQ(notex.script, "rendersimple_notex");
    ASSERT_EQ(notex.techniques.size(), 1u);
    EXPECT_EQ(notex.techniques[0].state, TechniqueState());
    EXPECT_TRUE(notex.variables.empty());

    const ShaderManifest::Entry& simple = manifest.shaders[1];
    ASSERT_EQ(simple.techniques.size(), 2u);
    EXPECT_EQ(simple.techniques[1].name, "nodepth_nocull");
    // The four values are depth test, depth write, cull and blend. Colour writing is not given, so
    // the comparison also expects it at its default.
    EXPECT_EQ(simple.techniques[1].state, (TechniqueState{false, false, TechniqueState::Cull::kNone,
                                                          TechniqueState::Blend::kOpaque}));

    const ShaderManifest::Entry& ui = manifest.shaders[2];
    EXPECT_EQ(ui.name, "ui");
    ASSERT_EQ(ui.techniques.size(), 5u);
    EXPECT_EQ(ui.techniques[0].state, (TechniqueState{false, false, TechniqueState::Cull::kNone,
                                                      TechniqueState::Blend::kAlpha}));
    // The debug drawing's: over everything, but "wireframe" tested against the scene's depth.
    const char* debugTechniques[] = {"nodepth", "wireframe", "wireframe_nodepth"};
    // Covers techniques 1 to 3, whose names sit one place lower in the array. The state differs
    // just in the depth test, which is on for i == 2, the "wireframe" technique.
    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(ui.techniques[i].name, debugTechniques[i - 1]);
        EXPECT_EQ(ui.techniques[i].state,
                  (TechniqueState{i == 2, false, TechniqueState::Cull::kNone,
                                  TechniqueState::Blend::kAlpha}));
    }
    // The lens flares' occlusion shape: depth tested, nothing written.
    EXPECT_EQ(ui.techniques[4].name, "occQuery");
    EXPECT_TRUE(ui.techniques[4].state.depthTest);
    EXPECT_FALSE(ui.techniques[4].state.depthWrite);
    EXPECT_FALSE(ui.techniques[4].state.colourWrite);
    ASSERT_EQ(ui.variables.size(), 1u);
    EXPECT_EQ(ui.variables[0].name, "tex0");
    // The type codes used in these tests are 0 int, 1 float, 3, 4 and 5 vectors of two, three and
    // four floats, 8 a 4 x 4 matrix, 9 a texture and 10 a bool. Code 2 stands for no type.
    EXPECT_EQ(ui.variables[0].typeCode, 9);
    EXPECT_EQ(ui.variables[0].mode, Shader::kPerInstance);
}

// A shader entry around the given technique and variable fields.
std::string OneShader(const std::string& technique, const std::string& variables = "")
{
    // Makes the text of a one-shader manifest in Lua. Lua counts from one, so a fault in these
    // fields is reported under shaders[1].techniques[1] or shaders[1].variables[1].
    return "shaders = { { name = 's', techniques = { { " + technique + " } }, variables = { " +
           variables + " } } }";
}
// Has no braces or closing comma, so a case can add a further field after it, as in kGoodTechnique
// + ", blend = 1".
const std::string kGoodTechnique = "name = 't', vertex = 'a.vert', fragment = 'a.frag'";

TEST_F(ShaderTest, ManifestReaderRefusesBadFilesNamingTheKey)
{
    // The loop runs to kMaxShaders inclusive, which makes one shader too many. Each has its own
    // name, so the number is the fault and not a repeated name. Lua allows the comma after the
    // last entry.
    const std::string tooManyShaders = []
    {
        std::string text = "shaders = {";
        for (size_t i = 0; i <= ShaderManifest::kMaxShaders; ++i)
        {
            text += "{ name = 's" + std::to_string(i) + "', techniques = { { " + kGoodTechnique +
                    " } } },";
        }
        return text + "}";
    }();
    struct Case
    {
        const char* what;
        std::string text;
        // The path of the value at fault, counted from one; empty when the text as a whole cannot
        // be read and no single key is to blame.
        const char* key;
    };
    // Some cases need care when edited. 1e39 is a finite double but overflows a float. A shader
    // without a script uses its name as the script, so in "repeated script" the second shader's
    // script 's' collides with the first one's name, while "repeated shader" gives a different
    // script so that the names alone collide. Variable faults sit behind kGoodTechnique, so that
    // the technique is not refused first.
    const Case cases[] = {
        {"not Lua", "shaders = {", ""},
        {"library access", "os.exit(1)", ""},
        {"larger than the limit", std::string(ShaderManifest::kMaxFileBytes + 1, ' '), ""},
        {"no shaders", "x = 1", "shaders"},
        {"shaders not a table", "shaders = 'ui'", "shaders"},
        {"no shader", "shaders = {}", "shaders"},
        {"too many shaders", tooManyShaders, "shaders"},
        {"shader not a table", "shaders = { 1 }", "shaders[1]"},
        {"no name", "shaders = { { techniques = { { " + kGoodTechnique + " } } } }",
         "shaders[1].name"},
        {"name with a dot", "shaders = { { name = 'a.b' } }", "shaders[1].name"},
        {"name too long",
         "shaders = { { name = '" + std::string(ShaderManifest::kMaxNameLength + 1, 'a') + "' } }",
         "shaders[1].name"},
        {"no techniques", "shaders = { { name = 's' } }", "shaders[1].techniques"},
        {"no vertex file", OneShader("name = 't', fragment = 'a.frag'"),
         "shaders[1].techniques[1].vertex"},
        {"file outside the folder",
         OneShader("name = 't', vertex = '../a.vert', fragment = 'a.frag'"),
         "shaders[1].techniques[1].vertex"},
        {"file under an alias",
         OneShader("name = 't', vertex = 'a.vert', fragment = 'DATA:a.frag'"),
         "shaders[1].techniques[1].fragment"},
        {"hidden file", OneShader("name = 't', vertex = '.vert', fragment = 'a.frag'"),
         "shaders[1].techniques[1].vertex"},
        {"unknown cull", OneShader(kGoodTechnique + ", cull = 'both'"),
         "shaders[1].techniques[1].cull"},
        {"unknown blend", OneShader(kGoodTechnique + ", blend = 1"),
         "shaders[1].techniques[1].blend"},
        {"colour write not a boolean", OneShader(kGoodTechnique + ", colour_write = 'no'"),
         "shaders[1].techniques[1].colour_write"},
        {"defines not a string", OneShader(kGoodTechnique + ", defines = { 'A' }"),
         "shaders[1].techniques[1].defines"},
        {"define not an identifier", OneShader(kGoodTechnique + ", defines = 'A 1B'"),
         "shaders[1].techniques[1].defines"},
        {"define twice", OneShader(kGoodTechnique + ", defines = 'A B A'"),
         "shaders[1].techniques[1].defines"},
        {"too many defines", OneShader(kGoodTechnique + ", defines = 'A B C D E F G H I'"),
         "shaders[1].techniques[1].defines"},
        {"default of a texture", OneShader(kGoodTechnique, "{ name = 'v', type = 9, default = 1 }"),
         "shaders[1].variables[1].default"},
        {"default of three numbers for a vec4",
         OneShader(kGoodTechnique, "{ name = 'v', type = 5, default = { 1, 2, 3 } }"),
         "shaders[1].variables[1].default"},
        {"default with a string",
         OneShader(kGoodTechnique, "{ name = 'v', type = 3, default = { 1, 'x' } }"),
         "shaders[1].variables[1].default"},
        {"fractional int default",
         OneShader(kGoodTechnique, "{ name = 'v', type = 0, default = 0.5 }"),
         "shaders[1].variables[1].default"},
        {"table default of a float",
         OneShader(kGoodTechnique, "{ name = 'v', type = 1, default = { 1 } }"),
         "shaders[1].variables[1].default"},
        {"number default of a bool",
         OneShader(kGoodTechnique, "{ name = 'v', type = 10, default = 1 }"),
         "shaders[1].variables[1].default"},
        {"infinite default", OneShader(kGoodTechnique, "{ name = 'v', type = 1, default = 1e39 }"),
         "shaders[1].variables[1].default"},
        {"depth test not a boolean", OneShader(kGoodTechnique + ", depth_test = 0"),
         "shaders[1].techniques[1].depth_test"},
        {"variable without a type", OneShader(kGoodTechnique, "{ name = 'v' }"),
         "shaders[1].variables[1].type"},
        {"type code without a type", OneShader(kGoodTechnique, "{ name = 'v', type = 2 }"),
         "shaders[1].variables[1].type"},
        {"type code beyond 10", OneShader(kGoodTechnique, "{ name = 'v', type = 11 }"),
         "shaders[1].variables[1].type"},
        {"fractional type", OneShader(kGoodTechnique, "{ name = 'v', type = 1.5 }"),
         "shaders[1].variables[1].type"},
        {"mode 2", OneShader(kGoodTechnique, "{ name = 'v', type = 1, mode = 2 }"),
         "shaders[1].variables[1].mode"},
        {"no elements", OneShader(kGoodTechnique, "{ name = 'v', type = 1, count = 0 }"),
         "shaders[1].variables[1].count"},
        {"texture array", OneShader(kGoodTechnique, "{ name = 'v', type = 9, count = 2 }"),
         "shaders[1].variables[1].count"},
        {"GL's own name", OneShader(kGoodTechnique, "{ name = 'gl_v', type = 1 }"),
         "shaders[1].variables[1].name"},
        {"repeated variable",
         OneShader(kGoodTechnique, "{ name = 'v', type = 1 }, { name = 'v', type = 0, mode = 1 }"),
         "shaders[1].variables[2].name"},
        {"block beyond GL's least limit",
         OneShader(kGoodTechnique, "{ name = 'm', type = 8, count = 257 }"),
         "shaders[1].variables[1]"},
        {"repeated technique",
         "shaders = { { name = 's', techniques = { { " + kGoodTechnique + " }, { " +
             kGoodTechnique + " } } } }",
         "shaders[1].techniques[2].name"},
        {"repeated shader",
         "shaders = { { name = 's', techniques = { { " + kGoodTechnique +
             " } } }, { name = 's', script = 'x', techniques = { { " + kGoodTechnique + " } } } }",
         "shaders[2].name"},
        {"repeated script",
         "shaders = { { name = 's', techniques = { { " + kGoodTechnique +
             " } } }, { name = 'x', script = 's', techniques = { { " + kGoodTechnique + " } } } }",
         "shaders[2].script"},
    };
    // The output starts with a marker entry and the key as "?", so the checks show that a failed
    // Parse leaves the manifest as it was and does write the key, even when that key is empty. In
    // a Lua chunk name a leading = means that the rest is shown as it stands in messages.
    for (const Case& c : cases)
    {
        ShaderManifest out;
        out.shaders.resize(1);
        out.shaders[0].name = "untouched";
        std::string key = "?";
        std::string error;
        EXPECT_FALSE(ShaderManifest::Parse(c.text, "=test", out, key, error)) << c.what;
        EXPECT_EQ(key, c.key) << c.what << ": " << error;
        EXPECT_FALSE(error.empty()) << c.what;
        ASSERT_EQ(out.shaders.size(), 1u) << c.what;
        EXPECT_EQ(out.shaders[0].name, "untouched") << c.what;
    }

    // The same entries with the fault mended are read.
    ShaderManifest out;
    std::string key;
    std::string error;
    // The largest matrix array that fits: 256 matrices of 64 bytes are 16384 bytes, the smallest
    // uniform block size that GL guarantees. The refused case above has 257, which makes 16448.
    EXPECT_TRUE(
        ShaderManifest::Parse(OneShader(kGoodTechnique, "{ name = 'm', type = 8, count = 256 }"),
                              "=test", out, key, error))
        << key << ": " << error;
    // Defines split at spaces; the two blends of the effects.
    ASSERT_TRUE(ShaderManifest::Parse(
        OneShader(kGoodTechnique + ", defines = ' FX_LIT  FX_UWRAP', blend = 'premultiplied'"),
        "=test", out, key, error))
        << key << ": " << error;
    // The defines text starts with a space and has two in the middle, yet must not yield empty
    // names. This reference points into out, which the next Parse fills again, so finish with it
    // before then.
    const ShaderManifest::Technique& technique = out.shaders[0].techniques[0];
    EXPECT_EQ(technique.defines, (std::vector<std::string>{"FX_LIT", "FX_UWRAP"}));
    EXPECT_EQ(technique.state.blend, TechniqueState::Blend::kPremultiplied);
    ASSERT_TRUE(ShaderManifest::Parse(OneShader(kGoodTechnique + ", blend = 'multiply'"), "=test",
                                      out, key, error));
    EXPECT_EQ(out.shaders[0].techniques[0].state.blend, TechniqueState::Blend::kMultiply);
    // The manifest is reused from the Parse before, so the earlier technique's defines must not
    // linger in it.
    EXPECT_TRUE(out.shaders[0].techniques[0].defines.empty());
}

// Defaults given in the manifest are what set-up buffers hold: every element of an array, each
// type in its own form; variables without one are zero.
TEST_F(ShaderTest, VariableDefaultsFillSetUpBuffers)
{
    // Takes the whole path without a device: Parse reads the defaults, Assign hands them to the
    // database, and SetupBuffer writes them into a fresh buffer.
    ShaderManifest manifest;
    std::string key;
    std::string error;
    ASSERT_TRUE(ShaderManifest::Parse(
        OneShader(kGoodTechnique + ", colour_write = false",
                  "{ name = 'dv_int', type = 0, default = -7 },"
                  "{ name = 'dv_flag', type = 10, default = true },"
                  "{ name = 'dv_tints', type = 5, count = 2, default = { 1, 0.5, 0.25, 1 } },"
                  "{ name = 'dv_plain', type = 1 },"
                  "{ name = 'dv_world', type = 8, mode = 1, default = { 2, 0, 0, 0, 0, 2, 0, 0, "
                  "0, 0, 2, 0, 1, 2, 3, 1 } }"),
        "=test", manifest, key, error))
        << key << ": " << error;
    EXPECT_FALSE(manifest.shaders[0].techniques[0].state.colourWrite);
    // The folder name can be anything, since no program is built in this test and so no shader
    // file is needed.
    ShaderDatabase::Instance().Assign(manifest, "unused");
    const Shader* shader = ShaderDatabase::Instance().FindShader(Key("s"));
    ASSERT_NE(shader, nullptr);

    // One buffer for each mode. A variable without a mode belongs to the material, so dv_world,
    // with mode 1, is the one found in the instance buffer.
    RunTimeStruct::Buffer material;
    RunTimeStruct::Buffer instance;
    shader->GetVariables().SetupBuffer(Shader::kPerMaterial, material);
    shader->GetVariables().SetupBuffer(Shader::kPerInstance, instance);
    // Finds a member's bytes from its name, element count and type together; the array dv_tints
    // therefore has to be asked for with its count of 2.
    const auto at = [](RunTimeStruct::Buffer& buffer, const char* name,
                       const RunTimeStruct::TypeInfo* type, uint32_t count = 1)
    { return buffer.GetVoidPtr(RunTimeStruct::Ref(Key(name), count, type)); };
    int32_t whole = 0;
    // Values are copied out with memcpy because the buffer is plain bytes; this asks nothing of
    // their alignment.
    std::memcpy(&whole, at(material, "dv_int", RunTimeStruct::GetTypeInfo_int()), 4);
    EXPECT_EQ(whole, -7);
    // A bool takes one byte in the buffer, unlike in a GLSL block, where it takes four.
    EXPECT_EQ(*static_cast<uint8_t*>(at(material, "dv_flag", RunTimeStruct::GetTypeInfo_bool())),
              1);
    Math::Vector4f tints[2];
    std::memcpy(tints, at(material, "dv_tints", RunTimeStruct::GetTypeInfo_Math_Vector4f(), 2),
                sizeof tints);
    for (const Math::Vector4f& tint : tints)
    {
        EXPECT_EQ(tint, (Math::Vector4f{1.0f, 0.5f, 0.25f, 1.0f}));
    }
    // Starts at one, so that the zero checked below has to come from the buffer.
    float plain = 1.0f;
    std::memcpy(&plain, at(material, "dv_plain", RunTimeStruct::GetTypeInfo_float()), 4);
    EXPECT_EQ(plain, 0.0f);
    Math::Matrix4f world;
    std::memcpy(&world, at(instance, "dv_world", RunTimeStruct::GetTypeInfo_Math_Matrix4f()),
                sizeof world);
    // The sixteen numbers fill the matrix row by row: m[3][2] is number 3 * 4 + 2 = 14 counted
    // from zero, which is the 3 in the last row.
    EXPECT_EQ(world.m[0][0], 2.0f);
    EXPECT_EQ(world.m[3][2], 3.0f);
    EXPECT_EQ(world.m[3][3], 1.0f);

    // A default of the wrong size is refused by the list itself.
    ShaderDatabase::VariableList list;
    // Two floats are too few for a type 5 variable, a texture takes no default at all, and type 3
    // needs exactly two. The same name is used throughout: the last call can succeed only if the
    // refused ones left no entry behind, since a list refuses a repeated name.
    const float two[2] = {1.0f, 2.0f};
    EXPECT_FALSE(list.AddVariable({Key("dv_bad"), 5, Shader::kPerMaterial, 1}, two));
    EXPECT_FALSE(list.AddVariable({Key("dv_bad"), 9, Shader::kPerMaterial, 1}, {two, 1}));
    EXPECT_TRUE(list.AddVariable({Key("dv_bad"), 3, Shader::kPerMaterial, 1}, two));
}

// The model shaders: one interface for the units, the wargear and the see-through models, the
// depth-only passes without colour, and defaults that draw an untouched material white at the
// origin.
TEST_F(ShaderTest, OurManifestDeclaresTheModelShaders)
{
    ShaderManifest manifest;
    ASSERT_TRUE(ShaderManifest::Load(SourceShaderFolder(), manifest));
    // Assigning is enough to look at variables and states; no device is started and no program is
    // linked here.
    ShaderDatabase::Instance().Assign(manifest, SourceShaderFolder());
    for (const char* name : {"afl2_unit", "afl2_wargear", "afl2_unit_alpha"})
    {
        // Adds the shader's name to failure messages, which would otherwise not tell one round of
        // the loop from another.
        SCOPED_TRACE(name);
        const Shader* shader = ShaderDatabase::Instance().FindShader(Key(name));
        ASSERT_NE(shader, nullptr);
        EXPECT_TRUE(shader->UsesTexture(Key("diffuseTex")));
        RunTimeStruct::Buffer material;
        RunTimeStruct::Buffer instance;
        shader->GetVariables().SetupBuffer(Shader::kPerMaterial, material);
        shader->GetVariables().SetupBuffer(Shader::kPerInstance, instance);
        const void* colour = material.GetVoidPtr(RunTimeStruct::Ref(
            Key("diffuseColour"), 1, RunTimeStruct::GetTypeInfo_Math_Vector4f()));
        ASSERT_NE(colour, nullptr);
        Math::Vector4f value;
        std::memcpy(&value, colour, sizeof value);
        EXPECT_EQ(value, (Math::Vector4f{1, 1, 1, 1}));
        const void* world = instance.GetVoidPtr(
            RunTimeStruct::Ref(Key("World"), 1, RunTimeStruct::GetTypeInfo_Math_Matrix4f()));
        ASSERT_NE(world, nullptr);
        Math::Matrix4f value4;
        std::memcpy(&value4, world, sizeof value4);
        // The default must be the identity: a matrix of zeros would collapse a model to a point if
        // an instance never set its own.
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                EXPECT_EQ(value4.m[row][column], row == column ? 1.0f : 0.0f);
            }
        }
        const TechniqueState& state = shader->FindTechnique(Key("default"))->state;
        // The see-through shader is the exception: it blends by alpha and leaves depth unwritten,
        // so what lies behind it can still be drawn. The other two are opaque and write depth.
        const bool alpha = std::string(name) == "afl2_unit_alpha";
        EXPECT_EQ(state.depthWrite, !alpha);
        EXPECT_EQ(state.blend,
                  alpha ? TechniqueState::Blend::kAlpha : TechniqueState::Blend::kOpaque);
        EXPECT_TRUE(state.colourWrite);
    }
    // These techniques fill the depth buffer alone, yet they still need the World matrix to put a
    // model in the same place as the colour passes do.
    for (const char* name : {"shadow", "depthprepass"})
    {
        SCOPED_TRACE(name);
        const Shader* shader = ShaderDatabase::Instance().FindShader(Key(name));
        ASSERT_NE(shader, nullptr);
        const TechniqueState& state = shader->FindTechnique(Key("default"))->state;
        EXPECT_FALSE(state.colourWrite);
        EXPECT_TRUE(state.depthWrite);
        EXPECT_NE(shader->GetVariables().FindVariable(Key("World")), nullptr);
    }
}

TEST_F(ShaderTest, ManifestLoadTracesAMissingFile)
{
    testsupport::TempFolder folder;
    // Must exist before Load runs in order to catch its trace. The folder is empty, so exactly one
    // message is expected: a missing manifest is neither silent nor reported twice.
    testsupport::TraceCapture trace("shader manifest");
    ShaderManifest out;
    EXPECT_FALSE(ShaderManifest::Load(folder.Path(), out));
    EXPECT_EQ(trace.Count(), 1u);
}

TEST_F(ShaderTest, VariableListsLayOutEachModeAndRefuseBadVariables)
{
    ShaderDatabase::VariableList list;
    using Variable = ShaderDatabase::VariableList::Variable;
    // Fields are the name's key, type code, mode and element count. The two modes are mixed on
    // purpose of order, since each layout has to pick out its own variables in the order they were
    // added.
    ASSERT_TRUE(list.AddVariable({Key("vl_colour"), 5, Shader::kPerMaterial, 1}));
    // The list accepts code 2, which the manifest reader refuses. Such a variable counts as an
    // entry but has a size of zero and no place in a layout.
    ASSERT_TRUE(list.AddVariable({Key("vl_raw"), 2, Shader::kPerMaterial, 4}));  // no type
    ASSERT_TRUE(list.AddVariable({Key("vl_world"), 8, Shader::kPerInstance, 1}));
    ASSERT_TRUE(list.AddVariable({Key("vl_tex"), 9, Shader::kPerInstance, 1}));
    ASSERT_TRUE(list.AddVariable({Key("vl_flag"), 10, Shader::kPerMaterial, 1}));

    // In order: an empty key, a name already taken though with another type, type codes below and
    // above the range, a mode that does not exist, no elements, and too many elements.
    const Variable refused[] = {
        {Dictionary::Key(), 1, 0, 1}, {Key("vl_colour"), 1, 0, 1}, {Key("vl_new"), -1, 0, 1},
        {Key("vl_new"), 11, 0, 1},    {Key("vl_new"), 1, 2, 1},    {Key("vl_new"), 1, 0, 0},
        {Key("vl_new"), 1, 0, 65537},
    };
    for (const Variable& variable : refused)
    {
        EXPECT_FALSE(list.AddVariable(variable));
    }
    // None of the refused variables may have been added, not even in part.
    EXPECT_EQ(list.GetCount(), 5u);

    const RunTimeStruct::Layout& material = list.GetLayout(Shader::kPerMaterial);
    // Three per-material variables were added, but vl_raw has no type and drops out, so vl_flag
    // moves up to member 1.
    ASSERT_EQ(material.GetMemberCount(), 2u);
    EXPECT_EQ(material.GetMember(0).type, RunTimeStruct::GetTypeInfo_Math_Vector4f());
    EXPECT_EQ(material.GetMember(1).type, RunTimeStruct::GetTypeInfo_bool());
    const RunTimeStruct::Layout& instance = list.GetLayout(Shader::kPerInstance);
    ASSERT_EQ(instance.GetMemberCount(), 2u);
    EXPECT_EQ(instance.GetMember(1).type, RunTimeStruct::GetTypeInfo_pm_Texture());
    // A mode that does not exist gives an empty layout, so callers get a valid reference for any
    // number.
    EXPECT_EQ(list.GetLayout(7).GetMemberCount(), 0u);

    EXPECT_EQ(list.FindVariable(Key("vl_raw"))->GetSizeInBytes(), 0u);
    // Sixteen floats of four bytes.
    EXPECT_EQ(list.FindVariable(Key("vl_world"))->GetSizeInBytes(), 64u);
    EXPECT_STREQ(list.FindVariable(Key("vl_tex"))->GetName(), "vl_tex");
    EXPECT_EQ(list.FindVariable(Key("vl_absent")), nullptr);

    RunTimeStruct::Buffer buffer;
    list.SetupBuffer(buffer, Shader::kPerInstance);
    ASSERT_TRUE(buffer.IsSetUp());
    EXPECT_TRUE(*buffer.GetLayout() == instance);
}

TEST_F(ShaderTest, NullDeviceFindsShadersOfItsManifest)
{
    std::string reason;
    // The first argument is whether GL is wanted; false gives the null device, which is enough for
    // lookups. On failure the reason is filled in and shown.
    ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
    pm::Device* device = pm::Device::Instance();

    const Shader* ui = device->GetShader("ui");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->GetName(), "ui");
    // Lookup by text and by key must lead to the same object, so callers may compare shaders by
    // address.
    EXPECT_EQ(device->GetShader(Key("ui")), ui);
    EXPECT_NE(ui->FindTechnique(Key("default")), nullptr);
    // This technique belongs to another shader of the manifest; a lookup must not reach beyond its
    // own shader.
    EXPECT_EQ(ui->FindTechnique(Key("nodepth_nocull")), nullptr);
    EXPECT_TRUE(ui->UsesTexture(Key("tex0")));
    // A name that exists as a technique here, but not as a texture variable.
    EXPECT_FALSE(ui->UsesTexture(Key("default")));
    EXPECT_NE(device->GetShader("rendersimple_notex"), nullptr);
    EXPECT_EQ(device->GetShader("no_such_shader_here"), nullptr);
    EXPECT_EQ(device->GetShader(""), nullptr);

    const ShaderDatabase& database = ShaderDatabase::Instance();
    // Compares addresses, not contents: the shader and the script lookup share one variable list.
    // An unknown script yields an empty list rather than a null result, as the next check shows.
    EXPECT_EQ(&database.GetScriptVariableList(*ui->GetScriptKey()), &ui->GetVariables());
    EXPECT_EQ(database.GetScriptVariableList(Key("no_such_script_here")).GetCount(), 0u);
}

TEST_F(ShaderTest, SimpleShaderSetsKnownVariablesAndTracesUnknownOnes)
{
    std::string reason;
    ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
    pm::Texture::Format format;
    format.width = format.height = 4;
    std::unique_ptr<pm::Texture> texture =
        pm::Device::Instance()->CreateTexture(format, "probe", pm::Texture::kUsageManaged);
    ASSERT_NE(texture, nullptr);

    // The constructor looks the shader up by name and sets up its data buffer, so a device with
    // its manifest has to be running by now.
    pm::SimpleShader shader("rendersimple");
    ASSERT_NE(shader.GetShader(), nullptr);
    ASSERT_TRUE(shader.GetDataBuffer().IsSetUp());
    EXPECT_TRUE(pm::SimpleShader::SetVariable(Key("tex0"), shader, texture.get()));
    const void* at = shader.GetDataBuffer().GetVoidPtr(
        RunTimeStruct::Ref(Key("tex0"), 1, RunTimeStruct::GetTypeInfo_pm_Texture()));
    // The buffer stores the texture's address and not its contents, so the member is read back as
    // a pointer and compared with the one passed in.
    const pm::Texture* stored = nullptr;
    std::memcpy(&stored, at, sizeof(void*));
    EXPECT_EQ(stored, texture.get());

    // A copy of the buffer before the failing calls; the comparison further down shows that a
    // refused variable changes no byte.
    const std::vector<uint8_t> before(
        shader.GetDataBuffer().GetData(),
        shader.GetDataBuffer().GetData() + shader.GetDataBuffer().GetSize());
    // The message has a plain T whatever the value's type, so the vector and the texture call
    // below give the same text and both are counted.
    testsupport::TraceCapture trace(
        "pm::SimpleShader::SetVariable( \"channelSelect\", T ) uses unknown variable.");
    EXPECT_FALSE(
        pm::SimpleShader::SetVariable(Key("channelSelect"), shader, Math::Vector4f{1, 0, 0, 0}));
    EXPECT_FALSE(pm::SimpleShader::SetVariable(Key("channelSelect"), shader, texture.get()));
    EXPECT_EQ(trace.Count(), 2u);
    // tex0 is a texture, not a float: unknown as a float.
    EXPECT_FALSE(pm::SimpleShader::SetVariable(Key("tex0"), shader, 1.0f));
    EXPECT_EQ(std::memcmp(before.data(), shader.GetDataBuffer().GetData(), before.size()), 0);

    // An unknown shader is no error in itself: the object exists without a shader or a buffer, and
    // setting a variable on it just returns false.
    pm::SimpleShader missing("no_such_shader_here");
    EXPECT_EQ(missing.GetShader(), nullptr);
    EXPECT_FALSE(missing.GetDataBuffer().IsSetUp());
    EXPECT_FALSE(pm::SimpleShader::SetVariable(Key("tex0"), missing, texture.get()));
}

// GL

TEST_F(ShaderTest, EveryProgramOfOurManifestLinksOnGL)
{
    AFL2_REQUIRE_GL(32, 32);
    pm::Device* device = pm::Device::Instance();
    ShaderManifest manifest;
    ASSERT_TRUE(ShaderManifest::Load(SourceShaderFolder(), manifest));
    for (const ShaderManifest::Entry& entry : manifest.shaders)
    {
        // The names come from the manifest in the source tree but the shader comes from the
        // running device, so both have to declare the same shaders.
        const Shader* shader = device->GetShader(entry.name);
        ASSERT_NE(shader, nullptr) << entry.name;
        // GetProgram returns 0 on failure, and EXPECT_NE goes on after one, so a single run lists
        // the programs that do not link, each with its message.
        for (const Shader::Technique& technique : shader->GetTechniques())
        {
            // Linking checks the program's uniforms against the declared variables.
            EXPECT_NE(pm::gl::GetProgram(*shader, technique.key), 0u)
                << entry.name << " " << Dictionary::Instance().GetString(technique.key) << ": "
                << pm::gl::GetLastProgramError();
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The probe: every variable type in the two blocks and two textures. Pixel i of the first row
// shows, in red, the value that check i reads.
constexpr const char* kProbeManifest = R"(
shaders = {
    {
        name = "probe",
        techniques = {
            { name = "default", vertex = "full.vert", fragment = "probe.frag",
              depth_test = false, depth_write = false, cull = "none" },
            { name = "no_file", vertex = "full.vert", fragment = "absent.frag" },
        },
        variables = {
            { name = "pInt", type = 0 },
            { name = "pFloat", type = 1 },
            { name = "pVec2", type = 3 },
            { name = "pVec3", type = 4 },
            { name = "pVec4", type = 5, count = 3 },
            { name = "pMat", type = 8 },
            { name = "pFlag", type = 10 },
            { name = "pWeights", type = 1, count = 3 },
            { name = "pTex", type = 9 },
            { name = "iScale", type = 1, mode = 1 },
            { name = "iOffset", type = 4, mode = 1 },
            { name = "iTex", type = 9, mode = 1 },
        },
    },
    { name = "wrong_type", techniques = { { name = "default", vertex = "full.vert",
      fragment = "wrong_type.frag" } }, variables = { { name = "x", type = 5 } } },
    { name = "wrong_order", techniques = { { name = "default", vertex = "full.vert",
      fragment = "wrong_order.frag" } },
      variables = { { name = "a", type = 1 }, { name = "b", type = 1 } } },
    { name = "undeclared", techniques = { { name = "default", vertex = "full.vert",
      fragment = "undeclared.frag" } } },
    { name = "broken", techniques = { { name = "default", vertex = "full.vert",
      fragment = "broken.frag" } } },
}
)";

// One triangle that covers the whole screen. Its corners reach to 3, beyond the clip range of -1
// to 1, and the parts outside are clipped away. The corners are picked by gl_VertexID, so three
// vertices can be drawn without a vertex buffer. The #version line has to come first, so the text
// starts right after the bracket.
constexpr const char* kFullVert = R"(#version 450 core
const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }
)";

// The blocks must list the manifest's variables of their mode in the same order and with the same
// types; textures stand outside them. Under std140 pInt is at byte 0, pFloat at 4, pVec2 at 8,
// pVec3 at 16, pVec4 at 32, pMat at 80, pFlag at 144 and pWeights at 160 with 16 bytes for each
// element. The buffers on our side hold floats 4 bytes apart and one-byte bools, so a plain copy
// would not do. Checks read late components and elements, where a wrong offset shows.
constexpr const char* kProbeFrag = R"(#version 450 core
layout(std140) uniform Material
{
    int pInt;
    float pFloat;
    vec2 pVec2;
    vec3 pVec3;
    vec4 pVec4[3];
    mat4 pMat;
    bool pFlag;
    float pWeights[3];
};
layout(std140) uniform Instance
{
    float iScale;
    vec3 iOffset;
};
uniform sampler2D pTex;
uniform sampler2D iTex;
layout(location = 0) out vec4 colour;
void main()
{
    int i = int(gl_FragCoord.x);
    float v = 0.0;
    if (i == 0) v = float(pInt) / 255.0;
    if (i == 1) v = pFloat;
    if (i == 2) v = pVec2.y;
    if (i == 3) v = pVec3.z;
    if (i == 4) v = pVec4[2].w;
    if (i == 5) v = (pMat * vec4(0.0, 0.0, 1.0, 0.0)).y;
    if (i == 6) v = pFlag ? 1.0 : 0.0;
    if (i == 7) v = pWeights[1];
    if (i == 8) v = texture(pTex, vec2(0.5)).r;
    if (i == 9) v = iScale;
    if (i == 10) v = iOffset.x;
    if (i == 11) v = texture(iTex, vec2(0.5)).g;
    if (i == 12) v = texture(pTex, vec2(0.5)).g;
    colour = vec4(v, 0.0, 0.0, 1.0);
}
)";

// The manifest declares x as four floats. Four ints take the same 16 bytes, so a check of sizes or
// offsets would not catch this; the types themselves have to be compared.
constexpr const char* kWrongTypeFrag = R"(#version 450 core
layout(std140) uniform Material { ivec4 x; };
layout(location = 0) out vec4 colour;
void main() { colour = vec4(x); }
)";

// The manifest declares a and then b. Both are floats, so name and type agree and just the offsets
// differ: a belongs at byte 0 but lies at byte 4 here.
constexpr const char* kWrongOrderFrag = R"(#version 450 core
layout(std140) uniform Material { float b; float a; };
layout(location = 0) out vec4 colour;
void main() { colour = vec4(a, b, 0.0, 1.0); }
)";

// The texture has to be used in main: a uniform that does not affect the output may be dropped by
// the GLSL compiler, and then there would be nothing to refuse.
constexpr const char* kUndeclaredFrag = R"(#version 450 core
uniform sampler2D extra;
layout(location = 0) out vec4 colour;
void main() { colour = texture(extra, vec2(0.5)); }
)";

constexpr const char* kBrokenFrag = R"(#version 450 core
void main() { this is not GLSL }
)";

// Adds a folder with the probe's GLSL files to the base fixture. SetUp writes the files for each
// test; a test then starts GL, calls Install to swap in the probe manifest and gets its shaders
// through Find. Clean-up is inherited from ShaderTest.
class ProbeShaderTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        // These names have to match the manifest text. It also names absent.frag, which is not
        // written, so the technique "no_file" has no fragment shader to load.
        m_folder.Write("full.vert", kFullVert);
        m_folder.Write("probe.frag", kProbeFrag);
        m_folder.Write("wrong_type.frag", kWrongTypeFrag);
        m_folder.Write("wrong_order.frag", kWrongOrderFrag);
        m_folder.Write("undeclared.frag", kUndeclaredFrag);
        m_folder.Write("broken.frag", kBrokenFrag);
    }

    // Replaces the database's shaders with the probe manifest's (after the device started:
    // the device loads its own manifest).
    void Install()
    {
        // A failed ASSERT returns from this function and not from the test that called it; the
        // test then stops at its own check that the shader was found.
        ShaderManifest manifest;
        std::string key;
        std::string error;
        ASSERT_TRUE(ShaderManifest::Parse(kProbeManifest, "=probe", manifest, key, error))
            << key << ": " << error;
        ShaderDatabase::Instance().Assign(manifest, m_folder.Path());
    }

    static const Shader* Find(const char* name)
    {
        return ShaderDatabase::Instance().FindShader(Key(name));
    }

    // googletest runs TearDown before it destroys the fixture, so the files are still there while
    // the device stops and the database is emptied.
    testsupport::TempFolder m_folder;
};

template <typename T>
void Set(RunTimeStruct::Buffer& buffer, const char* name, const RunTimeStruct::TypeInfo* type,
         uint32_t count, const T& value)
{
    // Copies the type's size times count bytes from value, which must be at least that large. An
    // array is taken by reference with its full type, so three four-float vectors give 48 bytes
    // from the start of the array. For a texture, value is the pointer itself, and its own bytes
    // are what gets stored.
    void* at = buffer.GetVoidPtr(RunTimeStruct::Ref(Key(name), count, type));
    ASSERT_NE(at, nullptr) << name;
    std::memcpy(at, &value, size_t{type->size} * count);
}

TEST_F(ProbeShaderTest, ProgramsReadEveryVariableTypeFromTheirBlocks)
{
    AFL2_REQUIRE_GL(16, 4);
    Install();
    pm::Device* device = pm::Device::Instance();
    const Shader* probe = Find("probe");
    ASSERT_NE(probe, nullptr);

    // A red texture for pTex; iTex stays empty and reads white.
    pm::Texture::Format format;
    // With a single texel, the sample in the middle has one possible result, whatever the filter.
    format.width = format.height = 1;
    std::unique_ptr<pm::Texture> red =
        device->CreateTexture(format, "red", pm::Texture::kUsageManaged);
    ASSERT_NE(red, nullptr);
    pm::Texture::LockResult lock;
    ASSERT_TRUE(red->Lock(pm::Texture::Region(), 1, lock));
    const uint32_t texel = 0xFFFF0000u;
    std::memcpy(lock.data, &texel, 4);
    red->Unlock();

    using namespace RunTimeStruct;
    Buffer material;
    probe->GetVariables().SetupBuffer(Shader::kPerMaterial, material);
    Buffer instance;
    probe->GetVariables().SetupBuffer(Shader::kPerInstance, instance);
    // Each check expects its value times 255: 77 / 255 comes back as 77, 0.2 as 51, 0.4 as 102,
    // 0.6 as 153 and 0.8 as 204. Components that no check reads hold 0.9, about 230, so reading
    // from the wrong place gives a number that is not expected anywhere.
    Set(material, "pInt", GetTypeInfo_int(), 1, int32_t{77});
    Set(material, "pFloat", GetTypeInfo_float(), 1, 0.2f);
    Set(material, "pVec2", GetTypeInfo_Math_Vector2f(), 1, Math::Vector2f{0.9f, 0.4f});
    Set(material, "pVec3", GetTypeInfo_Math_Vector3f(), 1, Math::Vector3f{0.9f, 0.9f, 0.6f});
    const Math::Vector4f vectors[3] = {
        {0.9f, 0.9f, 0.9f, 0.9f}, {0.9f, 0.9f, 0.9f, 0.9f}, {0.9f, 0.9f, 0.9f, 0.8f}};
    Set(material, "pVec4", GetTypeInfo_Math_Vector4f(), 3, vectors);
    Math::Matrix4f matrix;
    // The shader multiplies the matrix by (0, 0, 1, 0), which picks out its third column. Row 2
    // here has to arrive as that column, so y reads 0.2 and check 5 gives 51; transposed, it would
    // give 153.
    matrix.m[2][1] = 0.2f;  // row 2 (the image of z), its y
    matrix.m[1][2] = 0.6f;  // what a transposed upload would read
    Set(material, "pMat", GetTypeInfo_Math_Matrix4f(), 1, matrix);
    Set(material, "pFlag", GetTypeInfo_bool(), 1, uint8_t{1});
    const float weights[3] = {0.9f, 0.4f, 0.9f};
    Set(material, "pWeights", GetTypeInfo_float(), 3, weights);
    Set(material, "pTex", GetTypeInfo_pm_Texture(), 1, static_cast<const pm::Texture*>(red.get()));
    Set(instance, "iScale", GetTypeInfo_float(), 1, 0.6f);
    Set(instance, "iOffset", GetTypeInfo_Math_Vector3f(), 1, Math::Vector3f{0.4f, 0.9f, 0.9f});

    ASSERT_TRUE(device->BeginScene());
    // Clears to blue, which has no red, so a pixel that was never drawn reads 0.
    device->Clear(pm::kClearColour, 0xFF0000FFu, 1.0f, 0);
    ASSERT_TRUE(pm::gl::BindTechnique(*probe, Key("default"), &material, &instance))
        << pm::gl::GetLastProgramError();
    // A core profile context refuses to draw without a vertex array object bound, even when no
    // attributes are used.
    GLuint array = 0;
    glCreateVertexArrays(1, &array);
    glBindVertexArray(array);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &array);
    device->EndScene();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::unique_ptr<pm::Device::FrameGrab> grab = device->GrabScreen();
    ASSERT_NE(grab, nullptr);
    ASSERT_EQ(grab->width, 16);
    const int expected[] = {77, 51, 102, 153, 204, 51, 255, 102, 255, 153, 102, 255, 0};
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        // Red is bits 16 to 23 of a pixel. The shader depends on x alone, so the rows are alike
        // and it does not matter which one the grab puts first.
        const int redValue = static_cast<int>((grab->pixels[i] >> 16) & 0xFFu);
        EXPECT_NEAR(redValue, expected[i], 1) << "check " << i;
    }
}

// Binds of one frame that follow each other: each draw reads the values and textures of its own
// bind, also when a texture was dropped in between and a new one (perhaps under the same GL
// name) took its place, and when only one block's values changed.
TEST_F(ProbeShaderTest, EachBindOfAFrameDrawsItsOwnValuesAndTextures)
{
    AFL2_REQUIRE_GL(16, 4);
    Install();
    pm::Device* device = pm::Device::Instance();
    const Shader* probe = Find("probe");
    ASSERT_NE(probe, nullptr);
    // Makes a 1 x 1 texture of the given colour and passes its ownership to the caller. A failure
    // is recorded without stopping, hence the second test before the texel is written.
    auto makeTexture = [&](uint32_t texel)
    {
        pm::Texture::Format format;
        format.width = format.height = 1;
        std::unique_ptr<pm::Texture> texture =
            device->CreateTexture(format, "texel", pm::Texture::kUsageManaged);
        pm::Texture::LockResult lock;
        EXPECT_TRUE(texture && texture->Lock(pm::Texture::Region(), 1, lock));
        if (texture && lock.data != nullptr)
        {
            std::memcpy(lock.data, &texel, 4);
            texture->Unlock();
        }
        return texture;
    };
    using namespace RunTimeStruct;
    Buffer material;
    probe->GetVariables().SetupBuffer(Shader::kPerMaterial, material);
    Buffer instance;
    probe->GetVariables().SetupBuffer(Shader::kPerInstance, instance);
    GLuint array = 0;
    glCreateVertexArrays(1, &array);
    // The red channel of checks 0 (pInt), 9 (iScale), 8 and 12 (pTex's red and green).
    auto drawAndRead = [&]
    {
        // The buffers are captured by reference, so each call binds the values they hold at that
        // moment. The grab comes straight after the draw, still inside the scene, so later draws
        // cannot hide a wrong result.
        std::vector<int> values;
        EXPECT_TRUE(pm::gl::BindTechnique(*probe, Key("default"), &material, &instance));
        glBindVertexArray(array);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        const std::unique_ptr<pm::Device::FrameGrab> grab = device->GrabScreen();
        for (const int check : {0, 9, 8, 12})
        {
            // Without a grab the four values are -1, which cannot match any of the expected lists.
            values.push_back(grab != nullptr ? static_cast<int>((grab->pixels[check] >> 16) & 0xFFu)
                                             : -1);
        }
        return values;
    };
    auto near = [](const std::vector<int>& values, const std::vector<int>& expected)
    {
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // The sizes are compared before the index is used, so a shorter list is never read
            // past its end. A difference of 1 is allowed for rounding to eight bits.
            if (values.size() != expected.size() || std::abs(values[i] - expected[i]) > 1)
            {
                return false;
            }
        }
        return true;
    };

    ASSERT_TRUE(device->BeginScene());
    device->Clear(pm::kClearColour, 0xFF0000FFu, 1.0f, 0);
    std::unique_ptr<pm::Texture> red = makeTexture(0xFFFF0000u);
    Set(material, "pInt", GetTypeInfo_int(), 1, int32_t{77});
    Set(material, "pTex", GetTypeInfo_pm_Texture(), 1, static_cast<const pm::Texture*>(red.get()));
    Set(instance, "iScale", GetTypeInfo_float(), 1, 0.6f);
    std::vector<int> values = drawAndRead();
    // 0.6 times 255 is 153; 255 and 0 are the red and green of the red texture.
    EXPECT_PRED2(near, values, (std::vector<int>{77, 153, 255, 0}));

    // The old texture goes before the new one is made, so that GL can hand out the same name
    // again. Until pTex is set below, the material still holds the address of the destroyed
    // texture and must not be bound.
    red.reset();
    std::unique_ptr<pm::Texture> green = makeTexture(0xFF00FF00u);
    Set(material, "pInt", GetTypeInfo_int(), 1, int32_t{20});
    Set(material, "pTex", GetTypeInfo_pm_Texture(), 1,
        static_cast<const pm::Texture*>(green.get()));
    Set(instance, "iScale", GetTypeInfo_float(), 1, 0.2f);
    values = drawAndRead();
    EXPECT_PRED2(near, values, (std::vector<int>{20, 51, 0, 255}));

    // Just the material changes here. The scale of 51 and the green texture have to carry over
    // from the bind before.
    Set(material, "pInt", GetTypeInfo_int(), 1, int32_t{140});
    values = drawAndRead();
    EXPECT_PRED2(near, values, (std::vector<int>{140, 51, 0, 255}));
    device->EndScene();
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &array);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ProbeShaderTest, ProgramsThatBreakTheInterfaceAreRefused)
{
    AFL2_REQUIRE_GL(16, 4);
    Install();
    struct Case
    {
        const char* shader;
        const char* technique;
        // A part of the expected message, not the whole of it.
        const char* error;
    };
    // The first four shaders fail through their own source or interface. The last two use the
    // probe shader, whose default technique is good, so the fault lies in the technique asked for:
    // a file that does not exist, or a name that was never declared.
    const Case cases[] = {
        {"wrong_type", "default", "the uniform x does not match"},
        {"wrong_order", "default", "does not match the declared variable"},
        {"undeclared", "default", "the uniform extra is not a declared variable"},
        {"broken", "default", "broken.frag does not compile"},
        {"probe", "no_file", "absent.frag"},
        {"probe", "no_such_technique", "has no such technique"},
    };
    for (const Case& c : cases)
    {
        const Shader* shader = Find(c.shader);
        ASSERT_NE(shader, nullptr) << c.shader;
        // A new capture in each round keeps the counts of the cases apart, and it is in place
        // before GetProgram makes its trace.
        testsupport::TraceCapture trace("PRISMEL -- shader ");
        EXPECT_EQ(pm::gl::GetProgram(*shader, Key(c.technique)), 0u) << c.shader;
        EXPECT_NE(pm::gl::GetLastProgramError().find(c.error), std::string::npos)
            << c.shader << ": " << pm::gl::GetLastProgramError();
        // A failure is traced once; binding it again fails quietly.
        EXPECT_FALSE(pm::gl::BindTechnique(*shader, Key(c.technique), nullptr, nullptr));
        EXPECT_EQ(trace.Count(), 1u) << c.shader;
    }
    // A refused program must not leave an error in GL's state either, where a later and unrelated
    // check would pick it up.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
}  // namespace
