// modelmake: the shapes' triangles face outward with their normals and UVs, the description
// reader and the builder refuse bad input naming the model and the field, and the sample
// models the build makes read back through the model reader with the contents their
// descriptions give (their triangle meshes written again byte for byte as the tool wrote them).
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/transform.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/resource/warehouse.h"
#include "modelbuilder.h"
#include "modeldescription.h"
#include "shapebuilder.h"
#include "shared/havok/animation/havokanimatorload.h"
#include "shared/havok/animation/skeletonbinding.h"
#include "shared/renderanim/discontinuousanim.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/matrixanim.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/motiontree.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/texturesetaliastable.h"
#include "shared/renderanim/trianglemesh.h"
#include "support/fuzzseeds.h"
#include "support/samplemodels.h"
#include "support/tempfolder.h"

namespace
{
using Math::Vector2f;
using Math::Vector3f;
using modelmake::ModelDescription;
using modelmake::ShapeDescription;
using modelmake::ShapeGeometry;

// The geometry tests skip the description parser and hand the builder a ShapeDescription made
// here. It carries a name and a kind; sizes, divisions, sides, caps and UV scale stay at the
// struct's own defaults, so a test sets just the fields it is about.
ShapeDescription Shape(ShapeDescription::Kind kind)
{
    ShapeDescription shape;
    shape.name = "s";
    shape.kind = kind;
    return shape;
}

// Every triangle's corner normals are unit vectors within the angle whose cosine is `alignment`
// of (p1 - p0) x (p2 - p0); every index names a vertex.
void ExpectOutwardTriangles(const ShapeGeometry& geometry, float alignment, const char* what)
{
    // ASSERT leaves this helper, not the test that called it. The caller's loop therefore goes on
    // to the next shape after a failure here, and `what` tells the shapes apart in the output.
    ASSERT_EQ(geometry.positions.size(), geometry.normals.size()) << what;
    ASSERT_EQ(geometry.positions.size(), geometry.uvs.size()) << what;
    // A whole number of triples is needed before the loop starts, since it reads the indices at t,
    // t + 1 and t + 2.
    ASSERT_EQ(geometry.indices.size() % 3, 0u) << what;
    for (size_t t = 0; t < geometry.indices.size(); t += 3)
    {
        const uint16_t a = geometry.indices[t];
        const uint16_t b = geometry.indices[t + 1];
        const uint16_t c = geometry.indices[t + 2];
        // The indices are checked before they are used, because the positions and normals below
        // are read without a bounds check of their own.
        ASSERT_LT(std::max({a, b, c}), geometry.positions.size()) << what;
        // The winding alone gives this vector its direction: swapping two corners turns it round.
        // The check compares it with the stored normals, so it proves that winding and normals
        // agree. That is why an inward sphere passes as well, its normals and its winding being
        // turned together.
        const Vector3f face = Cross(geometry.positions[b] - geometry.positions[a],
                                    geometry.positions[c] - geometry.positions[a]);
        // The cross product's length is twice the triangle's area. It serves to scale the dot
        // product below to a cosine and to find triangles that have collapsed.
        const float area = Length(face);
        // A triangle with two equal corners, such as a careless sphere pole would give, has length
        // 0 here and would make the division below meaningless.
        ASSERT_GT(area, 0.0f) << what << " triangle " << t / 3;
        for (const uint16_t corner : {a, b, c})
        {
            const Vector3f& normal = geometry.normals[corner];
            EXPECT_NEAR(Length(normal), 1.0f, 1e-5f) << what;
            // With a unit normal, the dot product divided by the face vector's length is the
            // cosine of the angle between them. A limit of 0.9659 thus lets a corner normal lean
            // 15 degrees from its facet, and 0.9999 less than one degree.
            EXPECT_GE(Dot(face, normal) / area, alignment) << what << " triangle " << t / 3;
        }
    }
}

// The expected counts are worked out by hand from the divisions, so a shape that shares or doubles
// vertices differently fails even if it would look the same when drawn.
TEST(ModelmakeShapes, TrianglesFaceOutwardAndCountAsDescribed)
{
    struct Case
    {
        const char* what;
        ShapeDescription shape;
        size_t triangles;
        size_t vertices;
        // Flat faces: the corner normals are the face's; a cylinder's side normals lean from
        // the facet's by half a facet.
        float alignment = 0.9999f;
    };
    std::vector<Case> cases;
    auto box = Shape(ShapeDescription::Kind::Box);
    // Twelve triangles are 6 faces of 2. The 24 vertices are 4 for each face: a corner of the box
    // is stored three times, because its three faces need different normals there.
    cases.push_back({"box", box, 12, 24});
    // This one field divides a box face in both directions: 3 gives 3 x 3 quads and 4 x 4 vertices
    // a face.
    box.divisionsX = 3;
    cases.push_back({"box of 3 divisions", box, 108, 96});  // 6 faces x 9 quads x 2, 6 x 16
    box.divisionsX = 1;
    // The faces are bits joined with |. Two faces of one quad each give 2 x 2 triangles and 2 x 4
    // vertices. The divisions go back to 1 first, as the same description is used again.
    box.faces = ShapeDescription::kFacePlusX | ShapeDescription::kFaceMinusZ;
    cases.push_back({"box of two faces", box, 4, 8});
    auto grid = Shape(ShapeDescription::Kind::Grid);
    grid.divisionsX = 4;
    grid.divisionsZ = 2;
    // A grid takes its two divisions separately: 4 x 2 quads make 16 triangles, on 5 x 3 = 15
    // vertices.
    cases.push_back({"grid 4 x 2", grid, 16, 15});
    auto cylinder = Shape(ShapeDescription::Kind::Cylinder);
    cylinder.sides = 12;
    // The side has 12 quads, 24 triangles, on 2 rows of 13 vertices; the first column is repeated
    // at the end so that u can reach its full value at the seam. Each cap adds 12 triangles round
    // a centre vertex, 13 vertices in all. A facet spans 30 degrees, so its corner normals lean
    // 15, and cos 15 is about 0.9659.
    cases.push_back({"cylinder of 12 sides", cylinder, 48, 26 + 2 * 13, 0.9659f});
    cylinder.caps = false;
    cylinder.sides = 5;
    // Without caps 5 sides leave 2 x 5 triangles and 2 x 6 vertices. A facet now spans 72 degrees
    // and the lean is 36, whose cosine is about 0.8090.
    cases.push_back({"cylinder of 5 sides, no caps", cylinder, 10, 12, 0.8090f});
    // Spheres: 2 x sides x (rings - 1) triangles (the poles' fans have one each quad), seen
    // from outside or, as a sky dome, from inside.
    auto sphere = Shape(ShapeDescription::Kind::Sphere);
    sphere.rings = 8;
    sphere.sides = 16;
    // Here 2 x 16 x 7 = 224 triangles: the first and the last ring of quads give one triangle a
    // quad and the six between give two. The vertices still form a full table of 9 rows by 17
    // columns, the poles' rows included.
    cases.push_back({"sphere of 8 rings and 16 sides", sphere, 224, 9 * 17, 0.90f});
    sphere.inward = true;
    sphere.rings = 2;
    sphere.sides = 3;
    // The same formula gives 2 x 3 x 1 = 6 triangles on 3 rows of 4 vertices. So few rings and
    // sides leave the flat facets far from the curved surface, hence the loose limit of 0.20.
    cases.push_back({"inward sphere of 2 rings and 3 sides", sphere, 6, 3 * 4, 0.20f});
    for (const Case& c : cases)
    {
        const ShapeGeometry geometry = modelmake::BuildShape(c.shape);
        EXPECT_EQ(geometry.GetTriangleCount(), c.triangles) << c.what;
        EXPECT_EQ(geometry.positions.size(), c.vertices) << c.what;
        ExpectOutwardTriangles(geometry, c.alignment, c.what);
    }
}

// A box's vertices lie on its faces, each normal the face's axis, u across and v down the face
// from 0 to the UV scale; the top edge of a wall has v = 0.
TEST(ModelmakeShapes, BoxNormalsAndUVsFollowTheFaces)
{
    ShapeDescription box = Shape(ShapeDescription::Kind::Box);
    // The three sizes differ and the centre lies off the origin, so a builder that mixed up two
    // axes or forgot the offset would put some vertex off its plane.
    box.size = {4.0f, 3.0f, 2.0f};
    box.centre = {1.0f, 1.5f, -1.0f};
    box.divisionsX = 2;
    box.uvScale = {2.0f, 3.0f};
    const ShapeGeometry geometry = modelmake::BuildShape(box);
    // Two divisions give 3 x 3 vertices a face, 54 over the six faces.
    ASSERT_EQ(geometry.positions.size(), 6u * 9u);
    // Half the size and the centre, by axis number. A face's plane is the centre plus or minus the
    // half: the +x face lies at 1 + 2 = 3, the -y face at 1.5 - 1.5 = 0.
    const float half[3] = {2.0f, 1.5f, 1.0f};
    const float centre[3] = {1.0f, 1.5f, -1.0f};
    std::vector<int> facesSeen(6, 0);
    for (size_t i = 0; i < geometry.positions.size(); ++i)
    {
        const Vector3f& n = geometry.normals[i];
        const Vector3f& p = geometry.positions[i];
        const float pn[3] = {p.x, p.y, p.z};
        const float nn[3] = {n.x, n.y, n.z};
        int axis = -1;
        for (int k = 0; k < 3; ++k)
        {
            // The exact comparison with 1 is intended: a box normal must be an axis itself, not
            // close to one. If no component qualifies, axis keeps its -1 and the assertion below
            // stops the test before it is used as an index.
            axis = std::abs(nn[k]) == 1.0f ? k : axis;
        }
        ASSERT_GE(axis, 0) << "normal of vertex " << i << " is no axis";
        // On its face's plane and inside the box.
        EXPECT_FLOAT_EQ(pn[axis], centre[axis] + nn[axis] * half[axis]) << i;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_LE(std::abs(pn[k] - centre[k]), half[k] + 1e-5f) << i;
        }
        const Vector2f& uv = geometry.uvs[i];
        EXPECT_GE(uv.x, 0.0f);
        EXPECT_LE(uv.x, 2.0f);
        EXPECT_GE(uv.y, 0.0f);
        EXPECT_LE(uv.y, 3.0f);
        // The top and bottom faces are left out because all their vertices share one height, so v
        // there cannot follow y.
        if (axis != 1)
        {
            // Walls: v = 0 at the top edge, the scale at the bottom.
            const float top = centre[1] + half[1];
            // With the top at y = 3 and a height of 3, a wall vertex half way down at y = 1.5 must
            // have v = 3 x 1.5 / 3 = 1.5.
            EXPECT_NEAR(uv.y, 3.0f * (top - p.y) / (2.0f * half[1]), 1e-5f) << i;
        }
        // Six counters, two for each axis with the positive side first: +x is 0, -x is 1, and so
        // on to -z at 5.
        ++facesSeen[static_cast<size_t>(axis) * 2 + (nn[axis] > 0.0f ? 0 : 1)];
    }
    // Nine vertices in every slot means that no face is missing and none was built twice; the
    // total of 54 alone would not show that.
    EXPECT_EQ(facesSeen, std::vector<int>(6, 9));
    // The corners of the UV square are all used on every face.
    for (const Vector2f corner : {Vector2f{0, 0}, Vector2f{2, 0}, Vector2f{0, 3}, Vector2f{2, 3}})
    {
        // A corner of the UV square belongs to one vertex of a face, so each of the four is found
        // 6 times in the whole box. The comparison is exact: the scale must be reached without
        // rounding error.
        EXPECT_EQ(std::count(geometry.uvs.begin(), geometry.uvs.end(), corner), 6)
            << corner.x << ", " << corner.y;
    }
}

// Bad descriptions: each refused with a message naming where the fault is.
TEST(ModelmakeDescription, BadDescriptionsNameTheModelAndTheField)
{
    // These three fragments are valid by themselves. A case joins the good ones with a single bad
    // piece, so that the message can be about that piece alone. Each fragment ends in a comma,
    // which Lua allows before a closing brace.
    const std::string part =
        "groups = { { name = 'g', parts = { { shape = 's', material = 'm' } "
        "} } }, levels = { 'g' },";
    const std::string material = "materials = { { name = 'm', shader = 'afl2_unit' } },";
    const std::string box = "shapes = { { name = 's', kind = 'box', size = { 1, 1, 1 } } },";
    const auto model = [&](const std::string& fields)
    { return "models = { { name = 'art/x', " + fields + " } }"; };
    struct Case
    {
        std::string text;
        const char* message;
    };
    // The path in a message grows as the reader gets further in. A bad name or an unknown field of
    // the model is reported under "model 1" alone, while later faults carry the accepted name, as
    // in "model 1 (art/x) shape 1 (s)".
    const std::vector<Case> cases = {
        {"shapes = {}", "description: 'models' must be a list of 1 to 64 tables"},
        {"models = { { name = '../x' } }", "model 1: '../x' is not a relative name"},
        {"models = { { name = 'a/b', colour = 1 } }", "model 1: unknown field 'colour'"},
        {model(material + part), "model 1 (art/x): 'shapes' must be a list of 1 to 64 tables"},
        {model(material + "shapes = { { name = 's', kind = 'cone' } }," + part),
         "model 1 (art/x) shape 1 (s): unknown kind 'cone' (box, cylinder, grid, sphere)"},
        {model(material +
               "shapes = { { name = 's', kind = 'sphere', radius = 1, rings = 1, "
               "sides = 8 } }," +
               part),
         "model 1 (art/x) shape 1 (s): 'rings' must be a whole number from 2 to 128"},
        {model(material + "shapes = { { name = 's', kind = 'box', size = { 1, 1 } } }," + part),
         "model 1 (art/x) shape 1 (s): 'size' must be a list of 3 numbers"},
        {model(material +
               "shapes = { { name = 's', kind = 'box', size = { 1, 1, 1 }, divisions = 65 } }," +
               part),
         "shape 1 (s): 'divisions' must be a whole number from 1 to 64"},
        {model(material +
               "shapes = { { name = 's', kind = 'box', size = {1,1,1}, faces = { '+x', '+x' } "
               "} }," +
               part),
         "shape 1 (s): 'faces' must be a list of 1 to 6"},
        {model(material +
               "shapes = { { name = 's', kind = 'cylinder', radius = 1, height = 1, "
               "sides = 2 } }," +
               part),
         "shape 1 (s): 'sides' must be a whole number from 3 to 256"},
        {model(material + box +
               "groups = { { name = 'g', parts = { { shape = 'nope', material = 'm' } } } }, "
               "levels = { 'g' },"),
         "model 1 (art/x) group 1 (g) part 1: no shape named 'nope'"},
        {model(material + box +
               "groups = { { name = 'g', parts = { { shape = 's', material = 'n' } } } }, "
               "levels = { 'g' },"),
         "group 1 (g) part 1: no material named 'n'"},
        {model(material + box +
               "groups = { { name = 'g', parts = { { shape = 's', material = "
               "'m' } } } }, levels = { 'h' },"),
         "model 1 (art/x): 'levels' names no group 'h'"},
        {model(material + box + part +
               "attributes = { { name = 'a', type = 'colour', value = 1 } }"),
         "attribute 1 (a): unknown type 'colour'"},
        {model(material + box + part +
               "attributes = { { name = 'a', type = 'int', value = 1.5 } }"),
         "attribute 1 (a): 'value' must be a whole number"},
        {model("materials = { { name = 'm', shader = 'afl2_unit', variables = { v = 'x' } } }," +
               box + part),
         "material 1 (m) variables: 'v' must be a number, true or false, or a list"},
        {model("materials = { { name = 'm', shader = 'afl2_unit', textures = { t = '/abs' } } }," +
               box + part),
         "material 1 (m) textures: 't' must name a texture set under the data root"},
        {"models = { { name = 'x' ", "modelmake-test"},  // a Lua syntax error names the chunk
    };
    for (const Case& c : cases)
    {
        std::vector<ModelDescription> out;
        std::string error;
        // The second argument is the name the Lua chunk gets. It is what the last case looks for,
        // since a syntax error is found before there is any model to name.
        EXPECT_FALSE(ModelDescription::Parse(c.text, "modelmake-test", out, error)) << c.text;
        // The message need only contain the expected text, so some cases spell out the full path
        // from the model down and others just its end.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  gave: " << error;
        // A refusal must leave no half-read model behind for the caller to build.
        EXPECT_TRUE(out.empty());
    }

    // A file's errors start with its path.
    testsupport::TempFolder folder;
    const std::string path = folder.Write("bad.lua", model(material + part));
    std::vector<ModelDescription> out;
    std::string error;
    EXPECT_FALSE(ModelDescription::ReadFile(path, out, error));
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the error begins with this text.
    EXPECT_EQ(error.rfind(path + ": model 1 (art/x): 'shapes'", 0), 0u) << error;
}

// Bad animation entries: each refused naming the entry and the field. One small skinned model
// with a bone "b", a variable "v", an animation "a" of 1 s and an action "act" is varied.
TEST(ModelmakeDescription, BadAnimationEntriesNameTheEntryAndTheField)
{
    // The parts of the Lua text that a case may replace, each with a default that is valid. `skin`
    // goes inside the shape's table and `rest` takes further top-level fields; the other two stand
    // at the top level themselves.
    struct Fields
    {
        std::string bones = "bones = { { name = 'b' } },";
        std::string skin = "skin = { { bone = 'b', weight = 1 } },";
        std::string animations =
            "animations = { { name = 'a', length = 1, tracks = { { bone = 'b', keys = { { time "
            "= 0 }, { time = 1, rotation = { 1, 0, 0, 90 } } } } } } },";
        std::string rest;
    };
    // Joins the fields with the fixed parts. The variable 'v' and the action 'act' are always
    // declared, so the cases may refer to them and fail on something else.
    const auto model = [](const Fields& f)
    {
        return "models = { { name = 'art/x', materials = { { name = 'm', shader = 'afl2_unit' } "
               "}, " +
               f.bones + "shapes = { { name = 's', kind = 'box', size = { 1, 1, 1 }, " + f.skin +
               "} }, groups = { { name = 'g', parts = { { shape = 's', material = 'm' } } } }, "
               "levels = { 'g' }, " +
               f.animations +
               "variables = { { name = 'v', maximum = 1 } }, actions = { { name = 'act', "
               "commands = { { command = 'c' } } } }, " +
               f.rest + " } }";
    };
    // Applies one change to a fresh set of defaults, which keeps a case from inheriting what
    // another one altered.
    const auto with = [](auto change)
    {
        Fields f;
        change(f);
        return f;
    };
    struct Case
    {
        Fields fields;
        const char* message;
    };
    const std::vector<Case> cases = {
        {with([](Fields& f) { f.bones = "bones = { { name = 'b', parent = 'c' } },"; }),
         "bone 1 (b): 'parent' must name a bone before it"},
        {with([](Fields& f) { f.rest = "ragdolls = { { animation = 'z', ragdoll = 'r' } },"; }),
         "ragdoll 1: no animation named 'z'"},
        {with([](Fields& f) { f.rest = "ragdolls = { { animation = 'a', ragdoll = 'r/s' } },"; }),
         "ragdoll 1: 'r/s' is not a ragdoll name"},
        {with(
             [](Fields& f)
             {
                 // The records differ in their ragdoll, yet both are for animation 'a'. An
                 // animation can have one ragdoll, so the animation's name is what must not
                 // repeat.
                 f.rest =
                     "ragdolls = { { animation = 'a', ragdoll = 'r' }, { animation = 'a', "
                     "ragdoll = 's' } },";
             }),
         "two ragdoll records are named 'a'"},
        {with([](Fields& f) { f.skin = "skin = { { bone = 'z', weight = 1 } },"; }),
         "shape 1 (s) skin 1: no bone named 'z'"},
        {with(
             [](Fields& f) {
                 // The weights 0.5 and 0.5 add up to 1 on purpose: the sum is in order and the
                 // repeated bone is the one thing left to refuse.
                 f.skin = "skin = { { bone = 'b', weight = 0.5 }, { bone = 'b', weight = 0.5 } },";
             }),
         "skin 2: bone 'b' is named twice"},
        {with([](Fields& f) { f.skin = "skin = { { bone = 'b', weight = 0.6 } },"; }),
         "shape 1 (s): the 'skin' weights must add up to 1"},
        {with(
             [](Fields& f)
             {
                 // Equal times are refused too, not only falling ones. Two keys at 0.5 would leave
                 // no span between them to interpolate over.
                 f.animations =
                     "animations = { { name = 'a', length = 1, tracks = { { bone = 'b', keys = "
                     "{ { time = 0.5 }, { time = 0.5 } } } } } },";
             }),
         "animation 1 (a) track 1 (b) key 2: 'time' must come after the key before it"},
        {with(
             [](Fields& f)
             {
                 // The animation is 1 long, so a key at 2 lies past its end.
                 f.animations =
                     "animations = { { name = 'a', length = 1, tracks = { { bone = 'b', keys = "
                     "{ { time = 2 } } } } } },";
             }),
         "track 1 (b) key 1: 'time' must lie from 0"},
        {with(
             [](Fields& f)
             {
                 // A rotation is an axis of three numbers followed by an angle. With 0, 0, 0 the
                 // axis has no direction, whatever the angle is.
                 f.animations =
                     "animations = { { name = 'a', length = 1, tracks = { { bone = 'b', keys = "
                     "{ { time = 0, rotation = { 0, 0, 0, 5 } } } } } } },";
             }),
         "key 1: 'rotation' must be an axis that is not zero"},
        {with(
             [](Fields& f)
             {
                 // The parameter 'v' is declared and the layer is otherwise complete, so the
                 // lookup of the layer's animation is what fails.
                 f.rest =
                     "matrix_animations = { { name = 'm', parameters = { 'v' }, "
                     "layers = { { animation = 'q', position = { 0 }, "
                     "extent = { 1 } } } } },";
             }),
         "matrix animation 1 (m) layer 1: no animation named 'q'"},
        {with(
             [](Fields& f)
             {
                 // Matrix animations share one set of names with the key-framed ones, so 'a' is
                 // taken already although the two lists are separate.
                 f.rest =
                     "matrix_animations = { { name = 'a', parameters = { 'v' }, "
                     "layers = { { animation = 'a', position = { 0 }, "
                     "extent = { 1 } } } } },";
             }),
         "two animations are named 'a'"},
        {with(
             [](Fields& f)
             {
                 // The first entry plays 'a' from 0 and lasts its length of 1, so an entry that
                 // starts at 0.5 would overlap it.
                 f.rest =
                     "discontinuous_animations = { { name = 'd', entries = { { animation = "
                     "'a', start = 0 }, { animation = 'a', start = 0.5 } } } },";
             }),
         "discontinuous animation 1 (d) entry 2: 'start' lies before the entry before it ends"},
        {with([](Fields& f) { f.rest = "markers = { { name = 'k', bone = 'z' } },"; }),
         "marker 1 (k): 'bone' must name a bone of the model"},
        {with(
             [](Fields& f)
             {
                 // The group's first member is declared and its second is not, which shows that
                 // the whole list is looked up and not just its head.
                 f.rest =
                     "markers = { { name = 'k' } }, marker_groups = { { name = 'g', members "
                     "= { 'k', 'n' } } },";
             }),
         "marker group 1 (g): 'members' names no marker 'n'"},
        {with([](Fields& f) { f.rest = "start_actions = { 'go' },"; }),
         "'start_actions' names no action 'go'"},
        {with(
             [](Fields& f)
             {
                 // The model declares 'v', not 'w'. The test inside a node is numbered by itself,
                 // after the node's own place in the message.
                 f.rest =
                     "motion_tree = { nodes = { { name = 'n', motion = 'a', when = { { "
                     "variable = 'w', op = '==', value = 1 } } } } },";
             }),
         "motion tree node 1 (n) when 1: no variable named 'w'"},
        {with(
             [](Fields& f)
             {
                 // The operators are spelt as in Lua, with ~= for unequal. A single = is no
                 // comparison and is refused rather than read as ==.
                 f.rest =
                     "motion_tree = { nodes = { { name = 'n', motion = 'a', when = { { "
                     "variable = 'v', op = '=', value = 1 } } } } },";
             }),
         "when 1: 'op' must be one of ==, ~=, <, >, <=, >="},
        {with(
             [](Fields& f)
             {
                 // The fault sits in a child. Its path joins the names with a bar, 'w|n', the same
                 // form in which transitions name their nodes.
                 f.rest =
                     "motion_tree = { nodes = { { name = 'w', children = { { name = 'n', "
                     "motion = 'x' } } } } },";
             }),
         "motion tree node 1 (w) node 1 (w|n): no animation named 'x'"},
        {with(
             [](Fields& f)
             {
                 // The tree has the single node 'n', so the path 'w|n' leads nowhere even though
                 // its last name exists.
                 f.rest =
                     "motion_tree = { nodes = { { name = 'n', motion = 'a' } }, transitions "
                     "= { { from = 'n', to = 'w|n' } } },";
             }),
         "transition 1 (n to w|n): 'from' and 'to' must be paths of nodes of the tree"},
        {with(
             [](Fields& f)
             {
                 // A transition of kind 'anim' plays an animation between the two nodes and must
                 // say which. The other kinds play none, so the rule is tested here from the side
                 // of the missing motion.
                 f.rest =
                     "motion_tree = { nodes = { { name = 'n', motion = 'a' } }, transitions "
                     "= { { from = 'n', to = 'n', kind = 'anim' } } },";
             }),
         "an 'anim' transition, and only one, plays a 'motion'"},
        {with(
             [](Fields& f)
             {
                 // Giving both is a contradiction: a 'time' puts the event inside the animation,
                 // while a 'window' ties it to a moment such as the exit.
                 f.rest =
                     "events = { { animation = 'a', time = 0.5, window = 'exit', action = "
                     "'act' } },";
             }),
         "event 1 (a): an event has a 'time' or a 'window'"},
        {with([](Fields& f)
              { f.rest = "events = { { animation = 'a', window = 'exit', action = 'nope' } },"; }),
         "event 1 (a): 'action' must name an action of the model"},
        {with([](Fields& f) { f.rest = "mesh_selectors = { { name = 'm', nodes = { 'r' } } },"; }),
         "mesh selector 1 (m): 'nodes' names no node 'r' of a part"},
        {with([](Fields& f)
              { f.rest = "states = { { name = 'st', values = { 'a' }, default = 'b' } },"; }),
         "state 1 (st): 'default' must be one of 'values'"},
        {with([](Fields& f) { f.rest = "states = { { name = 'st', values = { 'a', 'a' } } },"; }),
         "'values' must be a list of 1 to 64 state values, each once"},
        {with([](Fields& f) { f.rest = "behaviours = { { name = 'b', enter = '' } },"; }),
         "behaviour 1 (b): 'enter' must name an action"},
        {with(
             [](Fields& f) {
                 // The text has 80 bytes, one more than the longest that is allowed, so the case
                 // sits right at the limit.
                 f.rest = "behaviours = { { name = 'b', exit = '" + std::string(80, 'x') + "' } },";
             }),
         "behaviour 1 (b): 'exit' must be a text of at most 79 bytes"},
        {with(
             [](Fields& f)
             {
                 // The state itself is declared; it is the value compared with it that must be one
                 // of the state's own.
                 f.rest =
                     "states = { { name = 'st', values = { 'a' } } }, behaviours = { { "
                     "name = 'b', when = { { state = 'st', value = 'z' } } } },";
             }),
         "behaviour 1 (b) when 1: state 'st' has no value 'z'"},
        {with([](Fields& f)
              { f.rest = "behaviours = { { name = 'b', when = { { event = 'bang' } } } },"; }),
         "behaviour 1 (b) when 1: no event named 'bang'"},
        {with(
             [](Fields& f)
             {
                 // The event is declared, so its lookup succeeds. The extra 'value' is refused
                 // because an event either happened or did not and has nothing to compare.
                 f.rest =
                     "dca_events = { 'bang' }, behaviours = { { name = 'b', when = { { "
                     "event = 'bang', value = 1 } } } },";
             }),
         "an 'event' test has no other field than 'group'"},
    };
    for (const Case& c : cases)
    {
        const std::string text = model(c.fields);
        std::vector<ModelDescription> out;
        std::string error;
        // Parsing stops with an error for the whole text, even when the fault lies in a part as
        // small as one key or one test.
        EXPECT_FALSE(ModelDescription::Parse(text, "modelmake-test", out, error)) << text;
        EXPECT_NE(error.find(c.message), std::string::npos) << text << "\n  gave: " << error;
        EXPECT_TRUE(out.empty());
    }

    // The unchanged model is good; a tree nested 17 levels deep is refused.
    std::vector<ModelDescription> out;
    std::string error;
    // Without this check a mistake in the shared text could make every case above fail for a
    // reason of its own. The matching messages and this success together show that the single
    // change is what was refused.
    EXPECT_TRUE(ModelDescription::Parse(model(Fields()), "modelmake-test", out, error)) << error;
    std::string nodes = "{ name = 'n', motion = 'a' }";
    // The text starts as one node and is wrapped 16 times, which makes 17 levels, one more than
    // the limit.
    for (int depth = 0; depth < 16; ++depth)
    {
        nodes = "{ name = 'n', children = { " + nodes + " } }";
    }
    // The good parse above filled the list, so it is emptied before the next attempt.
    out.clear();
    EXPECT_FALSE(ModelDescription::Parse(
        model(with([&](Fields& f) { f.rest = "motion_tree = { nodes = { " + nodes + " } },"; })),
        "modelmake-test", out, error));
    EXPECT_NE(error.find("the tree is nested deeper than 16"), std::string::npos) << error;
}

// The null device with the shader manifest and the sample textures and models under "DATA".
class ModelmakeBuild : public testsupport::SampleModelTest
{
protected:
    // Parses a description that must be valid and returns its first model. The function returns a
    // value, so it cannot use ASSERT; on a failed parse it reports the error and returns an empty
    // description instead of reading the front of an empty list.
    static ModelDescription ParseOne(const std::string& text)
    {
        std::vector<ModelDescription> out;
        std::string error;
        EXPECT_TRUE(ModelDescription::Parse(text, "test", out, error)) << error;
        return out.empty() ? ModelDescription() : out.front();
    }
};

// These descriptions are well formed, so ParseOne accepts them. The fault comes out later, in the
// builder, which compares the materials with what the shader declares and loads the texture sets
// they name.
TEST_F(ModelmakeBuild, MaterialsTheShadersRefuseNameTheField)
{
    const auto model = [](const std::string& material)
    {
        return "models = { { name = 'art/x', materials = { " + material +
               " }, shapes = { { name = 's', kind = 'box', size = { 1, 1, 1 } } }, groups = { { "
               "name = 'g', parts = { { shape = 's', material = 'm' } } } }, levels = { 'g' } } }";
    };
    struct Case
    {
        std::string material;
        const char* message;
    };
    // Values and textures are separate sets of variables. 'diffuseTex' is known to the shader but
    // refused as a value, and 'diffuseColour' is refused as a texture; a list of 3 numbers does
    // not fill a variable of 4.
    const std::vector<Case> cases = {
        {"{ name = 'm', shader = 'nope' }", "model 'art/x': material 'm': no shader named 'nope'"},
        {"{ name = 'm', shader = 'afl2_unit', variables = { shine = 1 } }",
         "material 'm': shader 'afl2_unit' has no value variable 'shine'"},
        {"{ name = 'm', shader = 'afl2_unit', variables = { diffuseColour = { 1, 0, 1 } } }",
         "material 'm': variable 'diffuseColour' must be a list of 4 numbers"},
        {"{ name = 'm', shader = 'afl2_unit', variables = { diffuseTex = 1 } }",
         "has no value variable 'diffuseTex'"},
        {"{ name = 'm', shader = 'afl2_unit', textures = { diffuseColour = 'art/props/crate_tem' "
         "} }",
         "shader 'afl2_unit' has no texture variable 'diffuseColour'"},
        {"{ name = 'm', shader = 'afl2_unit', textures = { diffuseTex = 'art/props/none' } }",
         "texture 'diffuseTex': the texture set 'art/props/none' does not load"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(modelmake::BuildModelFile(ParseOne(model(c.material)), bytes, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << c.material << "\n  gave: " << error;
    }
}

// The TRIM chunk bytes of the mesh as its writer writes them (the container header left out).
std::vector<uint8_t> TrimBytes(const ra::TriangleMesh& mesh)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    {
        // The writer lives in an inner block, so it is gone and its work is finished before the
        // buffer is read.
        fs::Chunky writer(stream);
        ra::TriangleMeshLoad::Save(writer, mesh);
    }
    // The first 16 bytes head a whole chunk file. A mesh inside a model file is one chunk among
    // others without such a header, so the bytes could not be found there with it left on. The
    // returned vector is a copy and outlives the stream.
    constexpr size_t kContainerHeader = 16;
    return {stream.GetBuffer() + kContainerHeader, stream.GetBuffer() + stream.GetBufferLength()};
}

// Tells whether the second run of bytes occurs in the first as one unbroken piece, at any offset.
// An empty needle would be found in any haystack with bytes in it, so a match means something only
// for a mesh that wrote some.
bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// What one sample model must contain. `name` is the form the model loader takes, with backslashes,
// and `file` is the same model's path below the generated data folder. The extents are half sizes,
// as an oriented box stores them.
struct SampleModel
{
    const char* name;
    const char* file;
    std::vector<const char*> materials;
    std::vector<size_t> levelTriangles;  // per mesh model, in level order
    float halfExtents[3];
    float centreY;
};

TEST_F(ModelmakeBuild, SampleModelsReadBackAsDescribed)
{
    // The crate's finer level has 48 triangles, a box of 2 divisions (6 x 4 x 2), and its coarser
    // one has the plain box's 12. The block's single level has two parts of 32 each, one for each
    // of its materials.
    const std::vector<SampleModel> samples = {
        {"art\\defaults\\missingrgm",
         "art/defaults/missingrgm.model",
         {"art/materials/_missingrgm"},
         {12},
         {0.5f, 0.5f, 0.5f},
         0.0f},
        {"art\\props\\building_block",
         "art/props/building_block.model",
         {"art/materials/_block_wall", "art/materials/_block_roof"},
         {32 + 32},
         {2.0f, 1.5f, 2.0f},
         1.5f},
        {"art\\props\\crate",
         "art/props/crate.model",
         {"art/materials/_crate"},
         {48, 12},
         {0.5f, 0.5f, 0.5f},
         0.5f},
    };
    for (const SampleModel& sample : samples)
    {
        SCOPED_TRACE(sample.name);
        // The file is also read as plain bytes, apart from the loader, to have something to
        // compare the rewritten meshes with.
        const std::string file =
            testsupport::ReadFile(std::string(AFL2_GENERATED_DATA) + "/" + sample.file);
        const std::vector<uint8_t> bytes(file.begin(), file.end());
        ASSERT_FALSE(bytes.empty());
        std::unique_ptr<ra::RenderModel> model = ra::LoadRenderModel(sample.name);
        ASSERT_NE(model, nullptr);
        EXPECT_STREQ(model->GetName(), sample.name);
        ra::RenderModelPostLoad(*model);

        const auto& materials = model->GetObjectBag().GetMaterials();
        // The count is asserted first because the loop below indexes the loaded materials by the
        // expected ones.
        ASSERT_EQ(materials.GetCount(), sample.materials.size());
        for (size_t i = 0; i < sample.materials.size(); ++i)
        {
            EXPECT_STREQ(materials.GetActive()[i].object->GetName(), sample.materials[i]);
            EXPECT_STREQ(materials.GetActive()[i].object->GetShaderName(), "afl2_unit");
        }

        // One node: the detail levels, each level's parts written again byte for byte.
        const ra::MeshGroup* group = model->GetMainMeshGroup();
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->GetNodeCount(), 1u);
        // A node holds its mesh through a base type. The cast gives null if the mesh is something
        // other than a group of detail levels, and the test then stops before using it.
        const auto* levels = dynamic_cast<const ra::MeshModelGroup*>(group->GetNode(0).mesh);
        ASSERT_NE(levels, nullptr);
        ASSERT_EQ(levels->GetModelCount(), sample.levelTriangles.size());
        for (uint32_t m = 0; m < levels->GetModelCount(); ++m)
        {
            const ra::MeshModel& level = *levels->GetModel(m);
            // The number stored in a level and the lookup from a number to a level must both agree
            // with the order in the file, or the wrong mesh would be picked for a distance.
            EXPECT_EQ(level.GetDetailLevel(), static_cast<int32_t>(m));
            EXPECT_EQ(levels->GetModelIndexForLevel(static_cast<int32_t>(m)),
                      static_cast<int32_t>(m));
            size_t triangles = 0;
            for (uint32_t p = 0; p < level.GetPartCount(); ++p)
            {
                const ra::TriangleMesh& part = *level.GetPart(p);
                triangles += static_cast<size_t>(part.GetIndexSet()->GetCount()) / 3;
                // The part was read from the file and is written again here. Finding those bytes
                // in the original shows that reading lost nothing and that the tool and the
                // engine's writer agree, down to padding and order. A failure can therefore come
                // from the reader, the writer or the tool.
                EXPECT_TRUE(Contains(bytes, TrimBytes(part))) << part.GetName();
                ASSERT_NE(part.GetMaterial(0), nullptr);
            }
            EXPECT_EQ(triangles, sample.levelTriangles[m]) << "level " << m;
        }

        // The model's box: its size, standing where the description puts it.
        const Math::OBBf& box = model->GetBoundVolume().GetOBB();
        // For the crate a centre at 0.5 with a half height of 0.5 means that it stands on y = 0
        // and ends at 1. The default cube has its centre at 0 instead, so half of it lies below
        // the origin.
        EXPECT_NEAR(box.centre.y, sample.centreY, 1e-4f);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(box.extents[k], sample.halfExtents[k], 1e-4f) << k;
        }
    }
}

// The default cube is magenta and untextured; the crate's team-colour texture has the red
// variant the alias rule finds; the block's attributes are read back.
TEST_F(ModelmakeBuild, SampleMaterialsAndAttributes)
{
    const Dictionary::Key colourKey = Dictionary::Instance().GetKey("diffuseColour");
    const Dictionary::Key textureKey = Dictionary::Instance().GetKey("diffuseTex");
    // A value is looked up by its name, its count and its type together. The cast below relies on
    // that: it reads the untyped pointer as the four floats asked for here.
    const RunTimeStruct::Ref colour(colourKey, 1, RunTimeStruct::GetTypeInfo_Math_Vector4f());

    std::unique_ptr<ra::RenderModel> cube = ra::LoadRenderModel("art\\defaults\\missingrgm");
    ASSERT_NE(cube, nullptr);
    const ra::Material& magenta = *cube->GetObjectBag().GetMaterials().GetActive()[0].object;
    const auto* value =
        static_cast<const Math::Vector4f*>(magenta.GetMaterialValues().GetVoidPtr(colour));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, (Math::Vector4f{1.0f, 0.0f, 1.0f, 1.0f}));
    // An untextured material must leave this reference as it was made, not valid.
    Inv::RefBase none;
    magenta.GetTexture(textureKey, none);
    EXPECT_FALSE(none.IsValid());

    std::unique_ptr<ra::RenderModel> crate = ra::LoadRenderModel("art\\props\\crate");
    ASSERT_NE(crate, nullptr);
    Inv::RefBase mask;
    ASSERT_TRUE(
        crate->GetObjectBag().GetMaterials().GetActive()[0].object->GetTexture(textureKey, mask));
    ASSERT_TRUE(mask.IsValid());
    // A valid reference is not enough, since it could still be the default one; the name is
    // checked after that.
    EXPECT_FALSE(mask.IsDefault());
    EXPECT_STREQ(mask.GetName(), "art/props/crate_tem");
    ra::TextureSetAliasTable aliases;
    // With this suffix rule the table leads from 'art/props/crate_tem' to
    // 'art/props/crate_tem_red'. The variant has to exist among the sample textures, or the result
    // could not be a valid reference that is not the default.
    aliases.AddSuffixRule("_tem_red");
    const Inv::RefBase red = aliases.Resolve(mask);
    ASSERT_TRUE(red.IsValid());
    EXPECT_FALSE(red.IsDefault());
    EXPECT_STREQ(red.GetName(), "art/props/crate_tem_red");

    std::unique_ptr<ra::RenderModel> block = ra::LoadRenderModel("art\\props\\building_block");
    ASSERT_NE(block, nullptr);
    const ra::CustomAttributeList& attributes = block->GetAttributes().GetCustomAttributes();
    const auto footprint =
        ra::FindCustomAttribute(attributes, Dictionary::Instance().GetKey("footprint"));
    ASSERT_NE(footprint, attributes.end());
    EXPECT_EQ(footprint->type, ra::CustomAttribute::kTypeVector2);
    // The footprint matches the block's geometry: half extents of 2 in x and z make a base of 4 by
    // 4.
    EXPECT_EQ(footprint->GetVector2(), (Vector2f{4.0f, 4.0f}));
    const auto kind = ra::FindCustomAttribute(attributes, Dictionary::Instance().GetKey("kind"));
    ASSERT_NE(kind, attributes.end());
    // The text of an attribute comes back as a dictionary key, so it is compared with the key of
    // 'building' and not as a string.
    EXPECT_EQ(kind->GetKey(), Dictionary::Instance().GetKey("building"));
}

// The triangles face the way the one-sided ray test (and the renderer's culling) expects: a
// precise ray from outside meets the crate's near face, one from inside meets none.
TEST_F(ModelmakeBuild, RaysFromOutsideMeetTheCrate)
{
    std::unique_ptr<ra::RenderModel> crate = ra::LoadRenderModel("art\\props\\crate");
    ASSERT_NE(crate, nullptr);
    ra::RenderModelPostLoad(*crate);
    const auto* levels =
        dynamic_cast<const ra::MeshModelGroup*>(crate->GetMainMeshGroup()->GetNode(0).mesh);
    ASSERT_NE(levels, nullptr);
    // The crate has no moving parts, so the ray test gets an empty set of animation values.
    const RunTimeStruct::Buffer animation;
    struct Case
    {
        Math::Rayf ray;
        bool hits;
        Vector3f at;
    };
    // The crate spans -0.5 to 0.5 in x and z and 0 to 1 in y. A ray from z = -5 along +z meets it
    // at z = -0.5, and one from above at y = 1. The last ray starts at the centre and sees nothing
    // but the backs of the faces, so it must miss.
    const Case cases[] = {
        {{{0.2f, 0.3f, -5.0f}, {0, 0, 1}}, true, {0.2f, 0.3f, -0.5f}},
        {{{5.0f, 0.7f, 0.1f}, {-1, 0, 0}}, true, {0.5f, 0.7f, 0.1f}},
        {{{0.1f, 4.0f, -0.2f}, {0, -1, 0}}, true, {0.1f, 1.0f, -0.2f}},
        {{{0.0f, 0.5f, 0.0f}, {0, 0, 1}}, false, {}},
    };
    // Both detail levels describe the same box, so the same rays must give the same points on
    // either one.
    for (uint32_t m = 0; m < levels->GetModelCount(); ++m)
    {
        const ra::TriangleMesh& part = *levels->GetModel(m)->GetPart(0);
        for (const Case& c : cases)
        {
            Vector3f hit{};
            EXPECT_EQ(part.IntersectRay(animation, nullptr, c.ray, hit, true), c.hits)
                << "level " << m << " from " << c.ray.origin.x << ", " << c.ray.origin.y << ", "
                << c.ray.origin.z;
            // The hit point means something only when a hit was expected, so the case that misses
            // does not compare it.
            if (c.hits)
            {
                EXPECT_NEAR(hit.x, c.at.x, 1e-4f);
                EXPECT_NEAR(hit.y, c.at.y, 1e-4f);
                EXPECT_NEAR(hit.z, c.at.z, 1e-4f);
            }
        }
    }
}

// The file written is the bytes built, replacing what was there.
TEST_F(ModelmakeBuild, WriteModelReplacesTheFile)
{
    const ModelDescription model = ParseOne(
        "models = { { name = 'art/t/cyl', materials = { { name = 'art/materials/_c', shader = "
        "'afl2_unit', variables = { diffuseColour = { 0.5, 0.5, 0.5, 1 } } } }, shapes = { { "
        "name = 'c', kind = 'cylinder', radius = 0.5, height = 2, sides = 8 } }, groups = { { "
        "name = 'g', parts = { { shape = 'c', material = 'art/materials/_c' } } } }, levels = { "
        "'g' } } }");
    std::vector<uint8_t> bytes;
    std::string error;
    // The bytes built here serve as the reference. WriteModel gets the description, not these
    // bytes, so the comparison at the end also needs the same description to give the same bytes
    // each time.
    ASSERT_TRUE(modelmake::BuildModelFile(model, bytes, error)) << error;
    testsupport::TempFolder folder;
    // The old file is long filler. If the new model were written over it without cutting it off,
    // the rest of the filler would remain and the comparison would fail.
    folder.Write("art/t/cyl.model", std::string(100000, 'x'));
    // The model's name gives the path below the folder: 'art/t/cyl' becomes 'art/t/cyl.model'.
    ASSERT_TRUE(modelmake::WriteModel(folder.Path(), model, error)) << error;
    const std::string written = testsupport::ReadFile(folder.Path() + "/art/t/cyl.model");
    EXPECT_EQ(written, std::string(bytes.begin(), bytes.end()));
}
// Parts in nodes of their own: each node is a mesh of the main group; a node whose mesh would
// share a name with a part's mesh is refused (as is one shape drawn twice in one group).
TEST_F(ModelmakeBuild, PartsGoIntoTheirNodes)
{
    // Two equal boxes under different names. The part with 's' stays with the detail levels, and
    // the part with 't' goes into the node whose name is passed in.
    const auto model = [](const char* node)
    {
        return std::string(
                   "models = { { name = 'art/x', materials = { { name = 'm', shader = "
                   "'afl2_unit' } }, shapes = { { name = 's', kind = 'box', size = { 1, 1, 1 } "
                   "}, { name = 't', kind = 'box', size = { 1, 1, 1 } } }, groups = { { name = "
                   "'g', parts = { { shape = 's', material = 'm' }, { shape = 't', material = "
                   "'m', node = '") +
               node + "' } } } }, levels = { 'g' } } }";
    };
    std::vector<uint8_t> bytes;
    std::string error;
    // A part's mesh is named after its group and its shape, so shape 's' in group 'g' is 'g_s'. A
    // node of that name would bring a second mesh 'g_s' into the file, where meshes are told apart
    // by name.
    EXPECT_FALSE(modelmake::BuildModelFile(ParseOne(model("g_s")), bytes, error));
    EXPECT_NE(error.find("node 'g_s': two meshes of the file would have one name"),
              std::string::npos)
        << error;

    std::string twice = model("lid");
    // Turns the second part into another use of 's' and removes its node. Both parts then stay in
    // group 'g' and would both be named 'g_s'. The lengths 11 and 14 are those of the searched
    // texts and must change with them.
    twice.replace(twice.find("shape = 't'"), 11, "shape = 's'");
    twice.replace(twice.find(", node = 'lid'"), 14, "");
    EXPECT_FALSE(modelmake::BuildModelFile(ParseOne(twice), bytes, error));
    EXPECT_NE(error.find("two meshes of the file would have one name"), std::string::npos) << error;

    ASSERT_TRUE(modelmake::BuildModelFile(ParseOne(model("lid")), bytes, error)) << error;
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(stream);
    ra::RenderModel read;
    ra::ReadModelFile(reader, read, nullptr);
    const ra::MeshGroup* group = read.GetMainMeshGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetSubMeshCount(), 2u);
    // The detail levels come first, under the last piece of the model's name with '_levels' added.
    // The named nodes follow, so 'lid' has index 1.
    EXPECT_STREQ(group->GetSubMeshName(0), "x_levels");
    EXPECT_STREQ(group->GetSubMeshName(1), "lid");
}

// Declared states and events and the behaviours over them come back from the file: the data
// blueprint's events, states with values and default, and each behaviour's condition of the
// three test kinds and its actions.
TEST_F(ModelmakeBuild, StatesEventsAndBehavioursReadBack)
{
    // The first behaviour tests a state, a variable and an event, and the second has no condition
    // at all. Between them they cover the three kinds of test and the empty case.
    const ModelDescription description = ParseOne(
        "models = { { name = 'art/x', materials = { { name = 'm', shader = 'afl2_unit' } }, "
        "shapes = { { name = 's', kind = 'box', size = { 1, 1, 1 } } }, groups = { { name = "
        "'g', parts = { { shape = 's', material = 'm' } } } }, levels = { 'g' }, "
        "variables = { { name = 'hp', maximum = 1, default = 1 } }, "
        "states = { { name = 'stance', values = { 'stand', 'crouch' }, default = 'crouch' } }, "
        "dca_events = { 'hit' }, "
        "actions = { { name = 'duck', commands = { { command = 'c' } } }, { name = 'rise', "
        "commands = { { command = 'c' } } } }, "
        "behaviours = { { name = 'low', enter = 'duck', exit = 'rise', when = { { state = "
        "'stance', value = 'crouch' }, { variable = 'hp', op = '<', value = 0.5, group = 1 }, "
        "{ event = 'hit', group = 1 } } }, { name = 'idle', enter = 'system\\\\fade' } } } }");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(modelmake::BuildModelFile(description, bytes, error)) << error;
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(stream);
    ra::RenderModel read;
    ra::ReadModelFile(reader, read, nullptr);

    const dca::DataBP& data = read.GetModelData().data;
    EXPECT_EQ(data.GetEvents(), std::vector<dca::Key>{dca::GetKey("hit")});
    ASSERT_EQ(data.GetStates().size(), 1u);
    EXPECT_EQ(data.GetStates()[0].values,
              (std::vector<dca::Key>{dca::GetKey("stand"), dca::GetKey("crouch")}));
    // The default is the second value in the list, so a reader that simply took the first one
    // would be noticed.
    EXPECT_EQ(data.GetStates()[0].defaultValue, dca::GetKey("crouch"));
    EXPECT_EQ(data.GetVariableCount(), 1u);

    const std::vector<dca::BehaviourBP>& behaviours = read.GetModelData().behaviours.behaviours;
    ASSERT_EQ(behaviours.size(), 2u);
    EXPECT_EQ(behaviours[0].name, "low");
    EXPECT_EQ(behaviours[0].enterAction, dca::GetKey("duck"));
    EXPECT_EQ(behaviours[0].exitAction, dca::GetKey("rise"));
    const dca::ConditionBP& low = behaviours[0].condition;
    ASSERT_EQ(low.size(), 3u);
    // The tests keep the order of the description, which is what lets them be checked by position.
    EXPECT_EQ(low[0].type, dca::SubConditionType::State);
    EXPECT_EQ(low[0].stateValue, dca::GetKey("crouch"));
    EXPECT_EQ(low[1].type, dca::SubConditionType::VariableCompare);
    EXPECT_EQ(low[1].op, static_cast<int32_t>(dca::CompareOp::Less));
    EXPECT_EQ(low[1].group, 1);
    EXPECT_EQ(low[2].type, dca::SubConditionType::Event);
    EXPECT_EQ(low[2].name, dca::GetKey("hit"));
    // A name the model lacks is a global action's.
    EXPECT_TRUE(behaviours[1].condition.empty());
    // The backslash passes through two levels of quoting: four in the C++ text of the description
    // are two for Lua, which makes one of them. This literal has one level, so its two also mean
    // one.
    EXPECT_EQ(behaviours[1].enterAction, dca::GetKey("system\\fade"));
    // No exit action was described, and that is stored as an invalid key rather than as the key of
    // some empty name.
    EXPECT_FALSE(behaviours[1].exitAction.IsValid());
}

// The part of the soldier's only detail level made of that shape.
const ra::TriangleMesh* SoldierPart(const ra::RenderModel& model, const std::string& shape)
{
    const auto* levels =
        dynamic_cast<const ra::MeshModelGroup*>(model.GetMainMeshGroup()->GetNode(0).mesh);
    const ra::MeshModel& level = *levels->GetModel(0);
    for (uint32_t p = 0; p < level.GetPartCount(); ++p)
    {
        // The mesh name is built from the group 'soldier_full', an underscore and the shape, so
        // 'elbow_l' is looked for as 'soldier_full_elbow_l'. With no such part the result is null,
        // and the callers assert on it.
        if (std::string(level.GetPart(p)->GetName()) == "soldier_full_" + shape)
        {
            return level.GetPart(p);
        }
    }
    return nullptr;
}

// The soldier read back: its skeleton and skinned parts, markers, key-framed, matrix and
// discontinuous animations, and what drives them (tree, events, start keys, selector).
TEST_F(ModelmakeBuild, SoldierReadsBackAnimated)
{
    std::unique_ptr<ra::RenderModel> model = ra::LoadRenderModel("art\\troops\\soldier");
    ASSERT_NE(model, nullptr);
    ra::RenderModelPostLoad(*model);
    const auto key = [](const char* text) { return Dictionary::Instance().GetKey(text); };

    // Ten bones, parents first, at the positions the description chains.
    const ra::Skeleton* skeleton = model->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->GetBoneCount(), 10u);
    struct BoneCase
    {
        const char* name;
        const char* parent;
        Vector3f world;
    };
    // Six of the ten bones are enough to cover the root, both arms, a leg and chains of several
    // parents. The positions are in the model's space, so they come out right only if the parents'
    // offsets were added up.
    const BoneCase bones[] = {
        {"pelvis", nullptr, {0, 1.0f, 0}},          {"spine", "pelvis", {0, 1.2f, 0}},
        {"head", "spine", {0, 1.65f, 0}},           {"forearm_l", "upperarm_l", {0.25f, 1.25f, 0}},
        {"hand_r", "forearm_r", {-0.25f, 1.0f, 0}}, {"leg_r", "pelvis", {-0.1f, 1.0f, 0}},
    };
    for (const BoneCase& bone : bones)
    {
        const ra::Bone* found = skeleton->FindBone(key(bone.name));
        ASSERT_NE(found, nullptr) << bone.name;
        // A bone without a parent is compared as an empty key on both sides, so the root goes
        // through the same check as the others.
        EXPECT_EQ(found->GetParent() != nullptr ? found->GetParent()->GetName() : Dictionary::Key(),
                  bone.parent != nullptr ? key(bone.parent) : Dictionary::Key())
            << bone.name;
        // The matrices hold the translation in their last row.
        const Vector3f at = found->GetWorldTransform().Row(3);
        EXPECT_NEAR(Length(at - bone.world), 0.0f, 1e-5f) << bone.name;
    }

    // An elbow follows both arm bones half and half: blend index j in byte j, weight j in byte
    // 2, 1, 0, 3; the two bytes add to 255.
    const ra::TriangleMesh* elbow = SoldierPart(*model, "elbow_l");
    ASSERT_NE(elbow, nullptr);
    ASSERT_EQ(elbow->GetBoneCount(), 2u);
    EXPECT_EQ(elbow->GetBoneName(0), key("upperarm_l"));
    EXPECT_EQ(elbow->GetBoneName(1), key("forearm_l"));
    const pm::VertexBuffer& vertices = *elbow->GetVertexSet();
    // This points at the first vertex of the interleaved buffer. The offsets of the blend indices
    // and weights are added to it, so one vertex stands for the whole elbow.
    const uint8_t* vertex = vertices.GetBytes().data();
    const uint8_t* indices = vertex + vertices.GetElementOffset(pm::kElementBlendIndices, 0);
    const uint8_t* weights = vertex + vertices.GetElementOffset(pm::kElementBlendWeights, 0);
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 1);
    // Half of 255 is 127.5, which a byte cannot hold, so a tolerance of one step is allowed. The
    // exact sum is checked separately: rounding both halves the same way would give 254 or 256.
    EXPECT_NEAR(weights[2] / 255.0f, 0.5f, 1.0f / 255.0f);
    EXPECT_NEAR(weights[1] / 255.0f, 0.5f, 1.0f / 255.0f);
    EXPECT_EQ(weights[2] + weights[1], 255);
    EXPECT_EQ(weights[0] + weights[3], 0);

    // The walk at 0.5 s swings the left leg 25 degrees about the hip: the leg's vertices,
    // skinned with the sampled pose, have their centre 0.525 from the hip at that angle.
    const Havok::HavokAnimator* data = model->GetAnimationData();
    ASSERT_NE(data, nullptr);
    // Joins the skeleton's rest pose with the model's animation data. Bones without a track in the
    // playing animation have this pose to fall back on.
    Havok::SkeletonBindingSet bindings(Havok::MakeReferencePose(*skeleton), data);
    const dca::Key group = dca::GetKey("\\soldier");
    Havok::SkeletonBinding* binding = bindings.FindBinding(group);
    ASSERT_NE(binding, nullptr);
    const DcaKeyPair walkKeys{dca::GetKey("walk"), group};
    const int32_t slot = binding->FindControlSlot(1);
    binding->BindAnimation(slot, bindings.GetAnimationSet().FindAnimation(walkKeys), walkKeys);
    // Every track of the slot is set to full weight, so the sampled pose is the walk itself and
    // not a mixture with the rest pose. The slot is bound, weighted and given its time before the
    // pose is computed.
    std::fill(binding->TrackWeights(slot).begin(), binding->TrackWeights(slot).end(), 255);
    binding->SetLocalTime(slot, 0.5f);
    std::vector<Math::Matrix43f> pose;
    binding->ComputeSampledPose(pose);
    const ra::TriangleMesh* leg = SoldierPart(*model, "leg_l");
    ASSERT_NE(leg, nullptr);
    const int32_t legBone = skeleton->FindBoneIndex(key("leg_l"));
    // The leg follows a single bone. Entry 0 of the mesh's own bone list gives its inverse bind
    // matrix, while the pose is indexed by the bone's place in the skeleton; the two numberings
    // are different.
    const Math::Matrix43f& bind = leg->GetBones()[0].inverseBind;
    const Math::Matrix43f& posed = pose[static_cast<size_t>(legBone)];
    const pm::VertexBuffer& legVertices = *leg->GetVertexSet();
    Vector3f centre{0, 0, 0};
    for (int32_t v = 0; v < legVertices.GetCount(); ++v)
    {
        Vector3f p;
        // The position is taken from the start of the vertex. It is copied out because the buffer
        // is plain bytes and need not be aligned for floats.
        std::memcpy(&p, legVertices.GetBytes().data() + v * legVertices.GetStride(), sizeof p);
        // The inverse bind matrix first takes the vertex from the model's space into the bone's,
        // then the posed bone takes it back. In the other order the leg would not turn about the
        // hip.
        const Vector3f skinned = Math::TransformPoint43(Math::TransformPoint43(p, bind), posed);
        centre = centre + skinned * (1.0f / static_cast<float>(legVertices.GetCount()));
    }
    // The hip is at x = 0.1 and y = 1. At 25 degrees the centre must lie 0.525 x 0.906 = 0.476
    // below it, at y = 0.524, and 0.525 x 0.423 = 0.222 to the front or back. The sign of z is
    // left open.
    const float angle = 25.0f * 3.14159265f / 180.0f;
    EXPECT_NEAR(centre.x, 0.1f, 1e-4f);
    EXPECT_NEAR(centre.y, 1.0f - 0.525f * std::cos(angle), 1e-3f);
    EXPECT_NEAR(std::fabs(centre.z), 0.525f * std::sin(angle), 1e-3f);

    // The key-framed animations: lengths, keys at 30 a second, tracks; between two key frames
    // the rotation is interpolated (the idle's spine at 0.5 s is half way to 3 degrees).
    struct AnimationCase
    {
        const char* name;
        float length;
        uint32_t frames;
        uint32_t tracks;
    };
    // The number of frames is the length times 30 plus one for the frame at the end: 2 s gives 61,
    // 0.3 s gives 10 and 0.4 s gives 13.
    const AnimationCase animations[] = {
        {"idle", 2.0f, 61, 2},  {"walk", 1.0f, 31, 5}, {"run", 1.0f, 31, 4},
        {"raise", 0.3f, 10, 1}, {"fire", 0.4f, 13, 2},
    };
    for (const AnimationCase& expected : animations)
    {
        const Havok::Animation* animation =
            bindings.GetAnimationSet().FindAnimation({dca::GetKey(expected.name), group});
        ASSERT_NE(animation, nullptr) << expected.name;
        EXPECT_FLOAT_EQ(animation->length, expected.length) << expected.name;
        EXPECT_EQ(animation->frameCount, expected.frames) << expected.name;
        EXPECT_EQ(animation->GetTrackCount(), expected.tracks) << expected.name;
    }
    const Havok::Animation* idle =
        bindings.GetAnimationSet().FindAnimation({dca::GetKey("idle"), group});
    // Frame 15 at 30 a second is the time 0.5 s, and track 0 is the spine's. Half way to 3 degrees
    // is 1.5, and a quaternion holds the sine of half its angle, hence 0.75. The absolute value is
    // taken because a quaternion and its negative are the same rotation.
    const Math::Quaternionf spine = idle->GetKey(15, 0).rotation;
    EXPECT_NEAR(std::fabs(spine.x), std::sin(0.75f * 3.14159265f / 180.0f), 1e-5f);
    EXPECT_NEAR(spine.y, 0.0f, 1e-6f);
    EXPECT_NEAR(spine.z, 0.0f, 1e-6f);

    // The matrix animation follows "speed" over walk and run; the discontinuous one places two
    // shots 0.6 s apart.
    const auto* move =
        dynamic_cast<const ra::MatrixAnim*>(model->GetObjectBag().GetAnims().FindByName("move"));
    ASSERT_NE(move, nullptr);
    ASSERT_EQ(move->GetLayers().size(), 2u);
    EXPECT_EQ(move->GetAnimationKeys(1)->first, dca::GetKey("run"));
    EXPECT_EQ(move->GetParameters()[0], dca::GetKey("speed"));
    EXPECT_FLOAT_EQ(move->Length(), 1.0f);
    const auto* combo = dynamic_cast<const ra::DiscontinuousAnim*>(
        model->GetObjectBag().GetAnims().FindByName("\\soldier\\combo"));
    ASSERT_NE(combo, nullptr);
    // The second shot starts at 0.6 and 'fire' lasts 0.4, which ends the sequence at 1.0.
    EXPECT_FLOAT_EQ(combo->Length(), 1.0f);

    // Markers on the hand: the muzzle 0.7 in front of it; the group holds both.
    ASSERT_EQ(model->GetMarkerCount(), 2u);
    // The muzzle is the second marker, and that index is the one passed to the transform below.
    EXPECT_EQ(model->FindMarkerIndex("muzzle"), 1);
    Math::Matrix43f muzzle;
    ASSERT_TRUE(ra::GetMarkerTransform(&model->GetParameterBlock(), *model, 1, muzzle));
    // The hand bone is at (-0.25, 1.0, 0), so the muzzle comes out 0.05 below it and 0.7 along +z.
    // This needs both the marker's offset and the bone's own place.
    EXPECT_NEAR(Length(muzzle.Row(3) - Vector3f{-0.25f, 0.95f, 0.7f}), 0.0f, 1e-5f);
    const ra::MarkerGroup* points = model->FindMarkerGroup(key("fire_points"));
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->members, (std::vector<Dictionary::Key>{key("hand_r"), key("muzzle")}));

    // The tree: one weapon set of five states, "idle" marked, every motion resolved.
    const ra::MotionTree& tree = model->GetMotionTree();
    EXPECT_TRUE(tree.ValidateWeaponSets(*model));
    ASSERT_EQ(tree.GetNodeCount(), 7u);
    const int32_t idleNode = tree.FindNode(key("rifle|idle"));
    const int32_t walkNode = tree.FindNode(key("rifle|walk"));
    ASSERT_GT(idleNode, 0);
    ASSERT_GT(walkNode, 0);
    // The marked list counts from one node later than the tree does, so the index found for
    // 'rifle|idle' appears in it reduced by 1. The transitions below use the tree's index
    // unchanged.
    EXPECT_EQ(tree.GetMarkedNodes(), std::vector<int32_t>{idleNode - 1});
    EXPECT_FLOAT_EQ(tree.GetNode(idleNode)->motion.length, 2.0f);
    const ra::MotionTreeNode& moveNode = *tree.GetNode(tree.FindNode(key("rifle|move")));
    EXPECT_EQ(moveNode.motion.motionType, ra::kMotionTypeMatrix);
    const ra::MotionTreeNode& comboNode = *tree.GetNode(tree.FindNode(key("rifle|combo")));
    EXPECT_EQ(comboNode.motion.motionType, ra::kMotionTypeDiscontinuous);
    EXPECT_EQ(comboNode.motion.playMode, 0);
    // The count is asserted before transitions 0 and 4 are read by position, which is their order
    // in the description.
    ASSERT_EQ(tree.GetTransitionInfoCount(), 6u);
    const ra::MotionTree::TransitionInfo& toWalk = tree.GetTransitionInfo(0);
    EXPECT_EQ(toWalk.kind, ra::MotionTree::kLinear);
    EXPECT_FLOAT_EQ(toWalk.time, 0.5f);
    EXPECT_EQ(toWalk.fromIndex, idleNode);
    EXPECT_EQ(toWalk.toIndex, walkNode);
    ASSERT_EQ(toWalk.condition.size(), 1u);
    EXPECT_EQ(toWalk.condition[0].name, dca::GetKey("speed"));
    // The operator is stored as a plain number, so the enumerator is cast to compare with it.
    EXPECT_EQ(toWalk.condition[0].op, static_cast<int32_t>(dca::CompareOp::GreaterEqual));
    EXPECT_FLOAT_EQ(toWalk.condition[0].value, 0.5f);
    const ra::MotionTree::TransitionInfo& toFire = tree.GetTransitionInfo(4);
    EXPECT_EQ(toFire.kind, ra::MotionTree::kAnim);
    EXPECT_FLOAT_EQ(toFire.time, 0.2f);
    EXPECT_FLOAT_EQ(toFire.secondTime, 0.3f);
    // The transition carries the length of the animation it plays: 0.3, which is that of 'raise'
    // in the table above.
    EXPECT_FLOAT_EQ(toFire.motion.length, 0.3f);

    // Events in every window, each track in time order.
    struct TrackCase
    {
        const char* motion;
        std::vector<std::pair<float, const char*>> events;
    };
    // Events tied to a window have times outside the animation, such as -1 before and 999 or 1000
    // after. Sorting by time therefore puts them ahead of or behind the timed ones: -1, then 0.05,
    // then 999 for the shot.
    const TrackCase tracks[] = {
        {"art\\troops\\soldier\\fire.anim",
         {{-1.0f, "shoulder_rifle"}, {0.05f, "muzzle_flash"}, {999.0f, "lower_rifle"}}},
        {"art\\troops\\soldier\\walk.anim",
         {{0.25f, "footstep"}, {0.75f, "footstep"}, {1000.0f, "stop_footsteps"}}},
    };
    for (const TrackCase& expected : tracks)
    {
        const ra::AnimEventTrack* track = model->FindAnimEventTrack(key(expected.motion));
        ASSERT_NE(track, nullptr) << expected.motion;
        ASSERT_EQ(track->size(), expected.events.size()) << expected.motion;
        for (size_t i = 0; i < track->size(); ++i)
        {
            EXPECT_FLOAT_EQ((*track)[i].time, expected.events[i].first) << expected.motion;
            EXPECT_EQ((*track)[i].action, dca::GetKey(expected.events[i].second));
        }
    }
    // The muzzle flash is the second event of 'fire' and happens only while 'armed' equals 1. The
    // whole condition is compared at once, so the fields that a comparison does not use must hold
    // these neutral values as well.
    EXPECT_EQ(model->FindAnimEventTrack(key("art\\troops\\soldier\\fire.anim"))->at(1).condition,
              (dca::ConditionBP{{0, dca::SubConditionType::VariableCompare, dca::GetKey("armed"),
                                 dca::Key::INVALID, false, 1.0f, 0.0f,
                                 static_cast<int32_t>(dca::CompareOp::Equal)}}));

    // The start action, the declared variables and the actions they name.
    EXPECT_EQ(model->GetStartKeys(), std::vector<dca::Key>{dca::GetKey("equip")});
    const dca::ModelData& dcaData = model->GetModelData();
    EXPECT_EQ(dcaData.data.GetVariableCount(), 3u);
    // With a default of 1 a soldier on whom nothing was set yet passes the 'armed' test of the
    // muzzle flash.
    EXPECT_FLOAT_EQ(dcaData.data.GetVariableDefault(dca::GetKey("armed")), 1.0f);
    const int32_t flash = dcaData.actions.Find(dca::GetKey("muzzle_flash"));
    // A missing action would give a negative index, so the test stops here before using it.
    ASSERT_GE(flash, 0);
    ASSERT_EQ(dcaData.actions.Get(flash).commands.size(), 2u);
    // Read without a command blueprint database the arguments keep their stored order (the
    // description's, by name).
    const dca::ActionCommand& effect = dcaData.actions.Get(flash).commands[0];
    EXPECT_STREQ(effect.GetName(), "effect");
    ASSERT_EQ(effect.arguments.size(), 2u);
    EXPECT_EQ(effect.arguments[0].value, dca::GetKey("muzzle"));
    EXPECT_EQ(effect.arguments[1].value, dca::GetKey("muzzle_flash"));

    // The rifle's selector lists its mesh and finds it in the main mesh group.
    const ra::MeshSelector& selector = model->GetMeshSelector();
    ASSERT_EQ(selector.entries.size(), 1u);
    EXPECT_EQ(selector.entries[0].meshNames, std::vector<Dictionary::Key>{key("rifle")});
    // The detail levels are the first mesh of the main group and the rifle, a node of its own, is
    // the second. The selector holds both the name and the index that the name was resolved to.
    EXPECT_EQ(selector.entries[0].subMeshIndices, std::vector<uint32_t>{1});
    ASSERT_EQ(selector.entries[0].conditions.size(), 1u);
    EXPECT_EQ(selector.entries[0].conditions[0].name, dca::GetKey("armed"));
}

// The seeds the tool's output gives the mesh and model fuzz targets: the sample model files
// whole, and the crate's low detail level as a triangle mesh (its material renamed to the one
// the target's model has) and as the records of its vertex and index sets.
TEST_F(ModelmakeBuild, TheRiflemansDeathHasTheSoldierRagdollAndItsShotTheMuzzle)
{
    std::unique_ptr<ra::RenderModel> model =
        ra::LoadRenderModel("art\\races\\vendrake\\troops\\ember_rifleman");
    ASSERT_NE(model, nullptr);
    const Havok::HavokAnimator* animator = model->GetAnimationData();
    ASSERT_NE(animator, nullptr);
    const dca::Key death = dca::GetKey("death");
    // Finding the ragdoll takes two steps: the animation 'death' leads to the ragdoll's name,
    // 'soldier', and that name leads to the node. 'walk' has no record, which shows that the link
    // belongs to one animation and not to the whole model.
    EXPECT_EQ(Havok::GetHavokRagdollKey(*animator, death), dca::GetKey("soldier"));
    EXPECT_TRUE(Havok::HasHavokRagdoll(*animator, death));
    EXPECT_FALSE(Havok::HasHavokRagdoll(*animator, dca::GetKey("walk")));
    const Phy::RagdollNode* ragdoll = Havok::GetHavokRagdollNode(*animator, dca::GetKey("soldier"));
    ASSERT_NE(ragdoll, nullptr);
    // The ragdoll has four bodies, far fewer than a soldier has bones. Their order is checked too,
    // since a bone of the ragdoll is known by its place in this list.
    EXPECT_EQ(Havok::MakeRagdollSkeleton(*ragdoll).boneNames,
              (std::vector<std::string>{"pelvis", "spine", "leg_l", "leg_r"}));

    // Its shot is a sound that follows the muzzle (arguments in name order without a database).
    const dca::ModelData& dcaData = model->GetModelData();
    const int32_t flash = dcaData.actions.Find(dca::GetKey("muzzle_flash"));
    ASSERT_GE(flash, 0);
    ASSERT_EQ(dcaData.actions.Get(flash).commands.size(), 2u);
    const dca::ActionCommand& shot = dcaData.actions.Get(flash).commands[1];
    EXPECT_STREQ(shot.GetName(), "sound_attach");
    ASSERT_EQ(shot.arguments.size(), 2u);
    EXPECT_EQ(shot.arguments[0].value, dca::GetKey("muzzle"));
    EXPECT_EQ(shot.arguments[1].value, dca::GetKey("rifle_shot"));
}

TEST_F(ModelmakeBuild, FuzzSeedsAreTheToolsOutput)
{
    testsupport::FuzzSeeds models;
    // The soldier must stay last in this list, because the last seed is the one handed to the
    // second target below.
    for (const char* file : {"art/defaults/missingrgm.model", "art/props/building_block.model",
                             "art/props/crate.model", "art/troops/soldier.model"})
    {
        const std::string bytes =
            testsupport::ReadFile(std::string(AFL2_GENERATED_DATA) + "/" + file);
        ASSERT_FALSE(bytes.empty()) << file;
        const std::string name = std::filesystem::path(file).filename().string();
        models.push_back({"modelmake_" + name, {bytes.begin(), bytes.end()}});
    }
    testsupport::CheckFuzzSeeds("fuzz_rendermodel", models);
    // The soldier, whole, also seeds the target that loads and plays a model.
    testsupport::CheckFuzzSeeds("fuzz_modelfile", {models.back()});

    std::unique_ptr<ra::RenderModel> crate = ra::LoadRenderModel("art\\props\\crate");
    ASSERT_NE(crate, nullptr);
    const auto* levels =
        dynamic_cast<const ra::MeshModelGroup*>(crate->GetMainMeshGroup()->GetNode(0).mesh);
    ASSERT_NE(levels, nullptr);
    // Level 1 is the crate's coarse one, with 12 triangles, which keeps the seeds small. The
    // reference is not const because the mesh's material is exchanged for a while.
    ra::TriangleMesh& low = *levels->GetModel(1)->GetPart(0);
    ra::Material skin("Skin", "rendersimple");
    // The mesh's own material is kept so that it can be put back. `skin` is a local made after the
    // crate and is destroyed before it, so the crate's mesh must not go on pointing at it.
    ra::Material* own = low.GetMaterial(0);
    low.SetMaterial(0, &skin);
    // The lambda runs at once and returns a copy, so the stream and the writer are gone before the
    // material is restored. The file header is kept here, unlike in TrimBytes, because the seed is
    // read as a file by itself.
    const std::vector<uint8_t> trim = [&]
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(0));
        {
            fs::Chunky writer(stream);
            ra::TriangleMeshLoad::Save(writer, low);
        }
        return std::vector<uint8_t>(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    }();
    low.SetMaterial(0, own);
    testsupport::CheckFuzzSeeds("fuzz_trianglemesh", {{"modelmake_crate_low.chunk", trim}});

    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    {
        fs::Chunky writer(stream);
        // The records go into one chunk in a fixed order: vertices, indices, then the attributes.
        // They follow one another without names of their own, so their order is all that tells a
        // reader which comes next.
        writer.WriteDataChunk("DATA", 3);
        ra::WriteVertexSet(writer, *low.GetVertexSet());
        ra::WriteIndexSet(*low.GetIndexSet(), writer);
        ra::WriteCustomAttributes(crate->GetAttributes().GetCustomAttributes(), writer);
        // Closes the chunk opened above, before the writer goes and the buffer is read.
        writer.PopChunk();
    }
    testsupport::CheckFuzzSeeds(
        "fuzz_meshchunk", {{"modelmake_crate_low.chunk",
                            {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()}}});
}
// The tool: a description it refuses is named with the field on its error output and fails
// the run (no stamp), the good one beside it is still made; a clean run writes the stamp.
TEST(ModelmakeTool, ExitsWithTheFaultAndWritesTheStampOnlyWhenAllWasMade)
{
    testsupport::TempFolder folder;
    const std::string good = folder.Write(
        "good.lua",
        "models = { { name = 'art/t/box', materials = { { name = 'm', shader = 'afl2_unit' } }, "
        "shapes = { { name = 's', kind = 'box', size = { 1, 2, 3 } } }, groups = { { name = 'g', "
        "parts = { { shape = 's', material = 'm' } } } }, levels = { 'g' } } }");
    const std::string bad =
        folder.Write("bad.lua",
                     "models = { { name = 'art/t/x', materials = { { name = 'm', "
                     "shader = 'afl2_unit' } }, shapes = { { name = 's', kind = "
                     "'cone' } } } }");
    const auto run = [&](const std::vector<std::string>& descriptions, int& status)
    {
        // Runs the built tool as a user would, through the shell. The paths stand in quotes so
        // that a folder name with a space stays one argument. The two data folders let it find the
        // shaders and textures, and the output folder comes before the descriptions.
        std::string command = std::string(AFL2_MODELMAKE) + " --stamp '" + folder.File("s") +
                              "' --data '" + AFL2_SAMPLE_DATA + "' --data '" + AFL2_GENERATED_DATA +
                              "' '" + folder.File("out") + "'";
        for (const std::string& description : descriptions)
        {
            command += " '" + description + "'";
        }
        // Errors are joined to the normal output, because the pipe carries only that and both
        // kinds of message are checked.
        command += " 2>&1";
        std::string printed;
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::array<char, 512> buffer{};
        // Reads until the tool closes its output. A line longer than the buffer arrives in pieces,
        // which the string puts together again.
        while (pipe != nullptr && fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        {
            printed += buffer.data();
        }
        const int wait = pipe != nullptr ? pclose(pipe) : -1;
        // The value from pclose packs the exit code with other facts, so it has to be unpacked. If
        // the tool ended by a signal or the pipe never opened, the status is -1, which matches
        // neither of the expected codes.
        status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
        return printed;
    };
    int status = 0;
    // The bad description comes first on purpose: the good one can only be made if the tool goes
    // on after a refusal.
    const std::string refused = run({bad, good}, status);
    EXPECT_EQ(status, 2) << refused;
    EXPECT_NE(refused.find(bad + ": model 1 (art/t/x) shape 1 (s): unknown kind 'cone'"),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("modelmake: art/t/box.model, 1 materials, 1 detail levels"),
              std::string::npos)
        << refused;
    EXPECT_TRUE(std::filesystem::exists(folder.File("out/art/t/box.model")));
    // A missing stamp makes a build that depends on it run the tool again, so the file must not
    // appear when any description was refused.
    EXPECT_FALSE(std::filesystem::exists(folder.File("s")));

    // The second run uses the same output folder and stamp path. The check above showed that the
    // stamp was not there yet, so finding it now means that this run wrote it.
    const std::string made = run({good}, status);
    EXPECT_EQ(status, 0) << made;
    EXPECT_TRUE(std::filesystem::exists(folder.File("s")));
}
}  // namespace
