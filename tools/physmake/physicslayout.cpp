/*
 * Turns a Lua description of physics bodies and constraints into a Phy::BluePrintFile, and prints
 * such a file as text. ReadLayout runs the description in a limited Velloc state and passes its
 * global table to ReadBlueprintTable, which works down through systems, ragdoll, bodies and
 * constraints with a TableReader for each table. The readers share one Lua stack and one error
 * string: the table being read must be on top, and each reader leaves the stack as it found it, on
 * a fault too. A fault travels up as false, and the caller's file is replaced only when the whole
 * description has been read.
 */
#include "physicslayout.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/util/wholefile.h"
#include "engine/velloc/velloc.h"

namespace physmake
{
namespace
{
// Ends a description that would loop forever, since the text is run as a program before any of it
// is read.
constexpr uint64_t kInstructionLimit = 10'000'000;
// 16u << 20 is 16,777,216.
constexpr size_t kMemoryLimit = 16u << 20;
// Pi / 180, so 180 degrees become about 3.14159 radians.
constexpr float kRadiansPerDegree = 0.017453292f;
// The longest list that Each walks, applied to every list separately.
constexpr int kMaxEntries = 4096;

// Reads fields of the table on top of the Lua stack; each reader sets the error to
// "<context>: <what>" and answers false on a fault.
class TableReader
{
public:
    // The error string is held by reference, so readers made for nested tables write to the one
    // string ReadLayout was given.
    TableReader(lua_State* lua, std::string context, std::string& error)
        : m_lua(lua), m_context(std::move(context)), m_error(error)
    {
    }

    // Always false, so a caller can return it directly or put it after || in a condition. It
    // overwrites the message, so code must stop at the first false for the first fault to be the
    // one reported.
    bool Fail(const std::string& what)
    {
        m_error = m_context + ": " + what;
        return false;
    }

    // Walks the keys of the table on top and refuses any that is not listed. The optional readers
    // accept a missing field, so without this check a misspelt "frction" would silently leave the
    // default in place.
    bool OnlyKnown(std::initializer_list<const char*> known)
    {
        lua_pushnil(m_lua);
        while (lua_next(m_lua, -2) != 0)
        {
            // Only the value goes; lua_next needs the key left on the stack to find the following
            // one.
            lua_pop(m_lua, 1);
            bool found = false;
            // The type is tested before lua_tostring, which would turn a number key into a string
            // in place and upset lua_next.
            if (lua_type(m_lua, -1) == LUA_TSTRING)
            {
                const std::string key = lua_tostring(m_lua, -1);
                for (const char* name : known)
                {
                    found = found || key == name;
                }
                if (!found)
                {
                    // Leaving the walk early means removing the key by hand; a walk that runs to
                    // its end has it removed by lua_next.
                    lua_pop(m_lua, 1);
                    return Fail("unknown field '" + key + "'");
                }
            }
            else
            {
                lua_pop(m_lua, 1);
                return Fail("fields must be named");
            }
        }
        return true;
    }

    // Only nil counts as absent. A field set to false is present, so its reader goes on to refuse
    // it by type.
    bool Has(const char* name)
    {
        lua_getfield(m_lua, -1, name);
        const bool present = !lua_isnil(m_lua, -1);
        lua_pop(m_lua, 1);
        return present;
    }

    // A name of 1 to kMaxNameBytes bytes.
    bool Text(const char* name, std::string& out, bool required = true)
    {
        lua_getfield(m_lua, -1, name);
        if (lua_isnil(m_lua, -1) && !required)
        {
            lua_pop(m_lua, 1);
            return true;
        }
        // Checks the exact type because Lua would convert a number to text: name = 12 is refused,
        // not read as "12".
        if (lua_type(m_lua, -1) != LUA_TSTRING)
        {
            lua_pop(m_lua, 1);
            return Fail(std::string("'") + name + "' must be a text");
        }
        size_t size = 0;
        const char* text = lua_tolstring(m_lua, -1, &size);
        // Copied with its length before the pop, since Lua guarantees the pointer only while the
        // string is on the stack, and an embedded zero byte must survive to be caught below.
        out.assign(text, size);
        lua_pop(m_lua, 1);
        if (out.empty() || out.size() > Phy::kMaxNameBytes || out.find('\0') != std::string::npos)
        {
            return Fail(std::string("'") + name + "' must be 1 to " +
                        std::to_string(Phy::kMaxNameBytes) + " bytes");
        }
        return true;
    }

    // An optional number from low to high (the value kept when absent).
    bool Number(const char* name, float low, float high, float& out)
    {
        lua_getfield(m_lua, -1, name);
        if (lua_isnil(m_lua, -1))
        {
            lua_pop(m_lua, 1);
            return true;
        }
        // Text that looks like a number, such as "5", is refused too.
        const bool number = lua_type(m_lua, -1) == LUA_TNUMBER;
        const double value = number ? lua_tonumber(m_lua, -1) : 0.0;
        lua_pop(m_lua, 1);
        // Both ends are allowed. The finite test is needed because NaN compares false with both
        // bounds and would pass the range test alone. Comparing as double, before narrowing, keeps
        // a value just above the top from being rounded down to it.
        if (!number || !std::isfinite(value) || value < static_cast<double>(low) ||
            value > static_cast<double>(high))
        {
            return Fail(std::string("'") + name + "' must be a number from " + std::to_string(low) +
                        " to " + std::to_string(high));
        }
        out = static_cast<float>(value);
        return true;
    }

    // The finite numbers of the list on top of the stack, exactly `count` of them.
    bool NumbersOnTop(const std::string& what, size_t count, std::vector<float>& out)
    {
        const std::string fault =
            what + " must be a list of " + std::to_string(count) + " finite numbers";
        // The type test comes first because lua_objlen also answers for strings.
        if (lua_type(m_lua, -1) != LUA_TTABLE || lua_objlen(m_lua, -1) != count)
        {
            return Fail(fault);
        }
        out.clear();
        for (size_t i = 1; i <= count; ++i)
        {
            lua_rawgeti(m_lua, -1, static_cast<int>(i));
            const bool number = lua_type(m_lua, -1) == LUA_TNUMBER;
            const double value = number ? lua_tonumber(m_lua, -1) : 0.0;
            lua_pop(m_lua, 1);
            // A hole in the list reads as nil and fails here, even when the reported length
            // matches.
            if (!number || !std::isfinite(value) ||
                std::fabs(value) > static_cast<double>(Phy::kMaxMagnitude))
            {
                return Fail(fault);
            }
            out.push_back(static_cast<float>(value));
        }
        return true;
    }

    // An optional vector field.
    bool Vector(const char* name, Math::Vector3f& out)
    {
        if (!Has(name))
        {
            return true;
        }
        lua_getfield(m_lua, -1, name);
        std::vector<float> values;
        const bool good = NumbersOnTop(std::string("'") + name + "'", 3, values);
        lua_pop(m_lua, 1);
        if (good)
        {
            out = {values[0], values[1], values[2]};
        }
        return good;
    }

    // Each entry of the optional list field, on top of the stack while `read` runs (index
    // from 1).
    bool Each(const char* name, const std::function<bool(int)>& read)
    {
        lua_getfield(m_lua, -1, name);
        if (lua_isnil(m_lua, -1))
        {
            lua_pop(m_lua, 1);
            return true;
        }
        if (lua_type(m_lua, -1) != LUA_TTABLE)
        {
            lua_pop(m_lua, 1);
            return Fail(std::string("'") + name + "' must be a list");
        }
        const int count = static_cast<int>(lua_objlen(m_lua, -1));
        // Fail answers false, so a list that is too long sets the message and the loop below never
        // starts; both paths reach the final pop.
        bool good = count <= kMaxEntries || Fail(std::string("'") + name + "' holds more than " +
                                                 std::to_string(kMaxEntries) + " entries");
        for (int i = 1; good && i <= count; ++i)
        {
            lua_rawgeti(m_lua, -1, i);
            good = read(i);
            lua_pop(m_lua, 1);
        }
        lua_pop(m_lua, 1);
        return good;
    }

    // A pair of vectors: a list of two lists of three numbers.
    bool VectorPair(const char* name, Math::Vector3f& first, Math::Vector3f& second)
    {
        if (!Has(name))
        {
            return true;
        }
        lua_getfield(m_lua, -1, name);
        // The length is settled before Each runs, because Each takes lists of other lengths and
        // the callback indexes an array of two.
        const bool listOfTwo = lua_type(m_lua, -1) == LUA_TTABLE && lua_objlen(m_lua, -1) == 2;
        lua_pop(m_lua, 1);
        if (!listOfTwo)
        {
            return Fail(std::string("'") + name + "' must be a list of two vectors");
        }
        // Each counts from 1, so entry 1 lands in `first` and entry 2 in `second`.
        Math::Vector3f* outs[2] = {&first, &second};
        return Each(name,
                    [&](int i)
                    {
                        std::vector<float> values;
                        if (!NumbersOnTop(std::string("'") + name + "' entry " + std::to_string(i),
                                          3, values))
                        {
                            return false;
                        }
                        *outs[i - 1] = {values[0], values[1], values[2]};
                        return true;
                    });
    }

    lua_State* GetLua() const { return m_lua; }
    const std::string& GetContext() const { return m_context; }
    std::string& GetError() { return m_error; }

private:
    // Borrowed from the Velloc state in ReadLayout, which outlives the readers.
    lua_State* m_lua;
    std::string m_context;
    std::string& m_error;
};

bool IsTableOnTop(lua_State* lua)
{
    return lua_type(lua, -1) == LUA_TTABLE;
}

// Fills `body` over the values it arrives with; an optional field left out keeps its default.
bool ReadBody(lua_State* lua, const std::string& context, std::string& error,
              Phy::BodyDescription& body)
{
    TableReader f(lua, context, error);
    if (!IsTableOnTop(lua))
    {
        return f.Fail("a body must be a table");
    }
    std::string shape;
    if (!f.OnlyKnown({"name", "shape", "size", "radius", "height", "points", "mass", "friction",
                      "restitution", "position", "rotation"}) ||
        !f.Text("name", body.name) || !f.Text("shape", shape))
    {
        return false;
    }
    const float big = Phy::kMaxMagnitude;
    bool good = true;
    if (shape == "box")
    {
        body.shape = Phy::ShapeKind::Box;
        // 'size' holds full edge lengths while the body stores halves: {2, 4, 6} becomes {1, 2,
        // 3}, and a box without 'size' gets 0.5 on each axis.
        Math::Vector3f size{1.0f, 1.0f, 1.0f};
        good = f.Vector("size", size);
        body.halfExtents = {size.x * 0.5f, size.y * 0.5f, size.z * 0.5f};
    }
    else if (shape == "sphere")
    {
        body.shape = Phy::ShapeKind::Sphere;
        good = f.Number("radius", 0.0f, big, body.radius);
    }
    else if (shape == "capsule")
    {
        body.shape = Phy::ShapeKind::Capsule;
        // The full height, halved below: 3 is stored as 1.5, and an absent height as 0.5.
        float height = 1.0f;
        good = f.Number("height", 0.0f, big, height) && f.Number("radius", 0.0f, big, body.radius);
        body.halfHeight = height * 0.5f;
    }
    else if (shape == "convex")
    {
        body.shape = Phy::ShapeKind::Convex;
        good = f.Each("points",
                      [&](int i)
                      {
                          std::vector<float> values;
                          if (!f.NumbersOnTop("point " + std::to_string(i), 3, values))
                          {
                              return false;
                          }
                          body.points.push_back({values[0], values[1], values[2]});
                          // Tested after each point, so reading stops at the first one over the
                          // limit.
                          return body.points.size() <= Phy::kMaxConvexPoints ||
                                 f.Fail("a convex shape holds at most " +
                                        std::to_string(Phy::kMaxConvexPoints) + " points");
                      });
    }
    else
    {
        return f.Fail("'shape' must be box, sphere, capsule or convex");
    }
    const Math::Vector3f& half = body.halfExtents;
    // Number lets 0 through and Vector lets negatives through, so {1, -2, 1} is caught here. All
    // the sizes are tested whatever the shape, which relies on the BodyDescription defaults of the
    // unused ones being above 0. The `good` guard keeps an earlier message from being overwritten.
    if (good && !(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f && body.radius > 0.0f &&
                  body.halfHeight > 0.0f))
    {
        return f.Fail("sizes and radii must be above 0");
    }
    good = good && f.Number("mass", 0.0f, big, body.mass) &&
           f.Number("friction", 0.0f, big, body.friction) &&
           f.Number("restitution", 0.0f, big, body.restitution) &&
           f.Vector("position", body.position);
    if (good && f.Has("rotation"))
    {
        lua_getfield(lua, -1, "rotation");
        std::vector<float> values;
        good = f.NumbersOnTop("'rotation'", 4, values);
        lua_pop(lua, 1);
        if (good)
        {
            const float length = std::sqrt(values[0] * values[0] + values[1] * values[1] +
                                           values[2] * values[2] + values[3] * values[3]);
            // Refuses a length too near zero before it is used as a divisor.
            if (!(length > 1.0e-3f))
            {
                return f.Fail("'rotation' must not be of zero length");
            }
            // Scaled to unit length, so the description need not be exact: {0, 0, 0, 2} has length
            // 2 and is stored as {0, 0, 0, 1}.
            body.rotation = {values[0] / length, values[1] / length, values[2] / length,
                             values[3] / length};
        }
    }
    return good;
}

// Reads one constraint, turning angles given in degrees into radians.
bool ReadConstraint(lua_State* lua, const std::string& context, std::string& error,
                    Phy::ConstraintDescription& c)
{
    TableReader f(lua, context, error);
    if (!IsTableOnTop(lua))
    {
        return f.Fail("a constraint must be a table");
    }
    std::string kind;
    if (!f.OnlyKnown(
            {"name", "kind", "bodies", "pivots", "axes", "limits", "twist", "cone", "plane"}) ||
        !f.Text("name", c.name) || !f.Text("kind", kind))
    {
        return false;
    }
    // These words must stay the same as those in KindName, so that a dump shows the word the
    // description used.
    if (kind == "ball")
    {
        c.kind = Phy::ConstraintKind::Ball;
    }
    else if (kind == "hinge")
    {
        c.kind = Phy::ConstraintKind::Hinge;
    }
    else if (kind == "limited_hinge")
    {
        c.kind = Phy::ConstraintKind::LimitedHinge;
    }
    else if (kind == "cone_twist")
    {
        c.kind = Phy::ConstraintKind::ConeTwist;
    }
    else
    {
        return f.Fail("'kind' must be ball, hinge, limited_hinge or cone_twist");
    }
    // Read by hand because the names are list entries, and Text reads only named fields.
    lua_getfield(lua, -1, "bodies");
    const bool pair = lua_type(lua, -1) == LUA_TTABLE && lua_objlen(lua, -1) == 2;
    std::string* names[2] = {&c.bodyA, &c.bodyB};
    // `pair` guards the loop as well, since lua_rawgeti may only be used on a table.
    for (int i = 1; pair && i <= 2; ++i)
    {
        lua_rawgeti(lua, -1, i);
        // An entry that is not text is skipped, leaving its name empty for the test after the loop
        // to report. This counts on `c` arriving with empty names.
        if (lua_type(lua, -1) == LUA_TSTRING)
        {
            size_t size = 0;
            const char* text = lua_tolstring(lua, -1, &size);
            names[i - 1]->assign(text, size);
        }
        lua_pop(lua, 1);
    }
    lua_pop(lua, 1);
    if (!pair || c.bodyA.empty() || c.bodyB.empty() || c.bodyA.size() > Phy::kMaxNameBytes ||
        c.bodyB.size() > Phy::kMaxNameBytes)
    {
        return f.Fail("'bodies' must be a list of two body names");
    }
    if (!f.VectorPair("pivots", c.pivotA, c.pivotB) || !f.VectorPair("axes", c.axisA, c.axisB))
    {
        return false;
    }
    float twist = 0.0f;
    float cone = 0.0f;
    float plane = 0.0f;
    // Checked for every kind, so an angle out of range is a fault even where the value is not
    // stored.
    if (!f.Number("twist", 0.0f, 180.0f, twist) || !f.Number("cone", 0.0f, 180.0f, cone) ||
        !f.Number("plane", 0.0f, 180.0f, plane))
    {
        return false;
    }
    if (f.Has("limits"))
    {
        lua_getfield(lua, -1, "limits");
        std::vector<float> values;
        const bool good = f.NumbersOnTop("'limits'", 2, values);
        lua_pop(lua, 1);
        if (!good)
        {
            return false;
        }
        // Equal ends are allowed. For example {-90, 45} passes and is stored as about -1.5708 and
        // 0.7854 radians.
        if (values[0] > values[1] || values[0] < -360.0f || values[1] > 360.0f)
        {
            return f.Fail("'limits' must run from low to high within -360 to 360 degrees");
        }
        c.minAngle = values[0] * kRadiansPerDegree;
        c.maxAngle = values[1] * kRadiansPerDegree;
    }
    // Other kinds keep the description's own spans. For this kind a field left out stores 0, not
    // that default.
    if (c.kind == Phy::ConstraintKind::ConeTwist)
    {
        c.twistSpan = twist * kRadiansPerDegree;
        c.swingSpan1 = cone * kRadiansPerDegree;
        c.swingSpan2 = plane * kRadiansPerDegree;
    }
    return true;
}

// The "bodies" and "constraints" of the table on top of the stack.
bool ReadSystemParts(TableReader& f, Phy::SystemDescription& system)
{
    lua_State* lua = f.GetLua();
    const std::string& context = f.GetContext();
    return f.Each("bodies",
                  [&](int i)
                  {
                      // Added first and filled in place, so a fault leaves a partly read entry
                      // behind; ReadLayout then drops the whole file.
                      system.bodies.emplace_back();
                      return ReadBody(lua, context + " body " + std::to_string(i), f.GetError(),
                                      system.bodies.back());
                  }) &&
           f.Each("constraints",
                  [&](int i)
                  {
                      system.constraints.emplace_back();
                      return ReadConstraint(lua, context + " constraint " + std::to_string(i),
                                            f.GetError(), system.constraints.back());
                  });
}

// Reads a list of bone and body names into `out`. A pair is added only once both names have been
// read, and messages count from 1, as in "ragdoll bone_to_body 3: ...".
bool ReadMapping(TableReader& owner, const char* name, std::vector<Phy::BoneBodyPair>& out)
{
    lua_State* lua = owner.GetLua();
    return owner.Each(name,
                      [&](int i)
                      {
                          TableReader f(lua,
                                        owner.GetContext() + " " + name + " " + std::to_string(i),
                                        owner.GetError());
                          Phy::BoneBodyPair pair;
                          if (!IsTableOnTop(lua))
                          {
                              return f.Fail("an entry must be a table");
                          }
                          if (!f.OnlyKnown({"bone", "body"}) || !f.Text("bone", pair.bone) ||
                              !f.Text("body", pair.body))
                          {
                              return false;
                          }
                          out.push_back(std::move(pair));
                          return true;
                      });
}

// Fills `file` from the table on top of the stack: the systems, of which there must be at least
// one, then the optional ragdoll.
bool ReadBlueprintTable(lua_State* lua, Phy::BluePrintFile& file, std::string& error)
{
    TableReader top(lua, "PhysicsBlueprint", error);
    if (!top.OnlyKnown({"systems", "ragdoll"}))
    {
        return false;
    }
    file.hasEnvironment = true;
    file.hasPhysicsData = true;
    std::string names;
    const bool good =
        top.Each("systems",
                 [&](int i)
                 {
                     TableReader f(lua, "system " + std::to_string(i), error);
                     if (!IsTableOnTop(lua))
                     {
                         return f.Fail("a system must be a table");
                     }
                     std::string name;
                     if (!f.OnlyKnown({"name", "bodies", "constraints"}) || !f.Text("name", name))
                     {
                         return false;
                     }
                     // The names are joined with colons below, so a colon inside one would make it
                     // look like two.
                     if (name.find(':') != std::string::npos)
                     {
                         return f.Fail("a system name holds no colon");
                     }
                     // Systems "a" and "b" give "a:b", in the same order as file.systems. The
                     // joined text is where the names are kept; the system entries receive only
                     // bodies and constraints.
                     names += (i > 1 ? ":" : "") + name;
                     file.systems.emplace_back();
                     return ReadSystemParts(f, file.systems.back());
                 });
    if (!good)
    {
        return false;
    }
    // Catches both a missing list and an empty one, since Each succeeds on either.
    if (file.systems.empty())
    {
        return top.Fail("'systems' must name at least one system");
    }
    file.environment.push_back({Phy::kSystemNamesVariable, names});
    if (!top.Has("ragdoll"))
    {
        return true;
    }
    lua_getfield(lua, -1, "ragdoll");
    TableReader f(lua, "ragdoll", error);
    // From here faults are carried in `read` and not returned at once, so that the ragdoll table
    // is popped on every path.
    bool read = IsTableOnTop(lua) || f.Fail("must be a table");
    file.hasRagdoll = true;
    // Both mappings exist even when their lists are absent: index 0 is bone_to_body and index 1 is
    // body_to_bone.
    file.ragdoll.mappings.resize(2);
    read = read && f.OnlyKnown({"bodies", "constraints", "bone_to_body", "body_to_bone"}) &&
           ReadSystemParts(f, file.ragdoll.system) &&
           ReadMapping(f, "bone_to_body", file.ragdoll.mappings[0]) &&
           ReadMapping(f, "body_to_bone", file.ragdoll.mappings[1]);
    lua_pop(lua, 1);
    return read;
}

// Adds one formatted line to `out`. The attribute lets the compiler check the arguments against
// the format. Text beyond 1023 bytes is cut, and the newline is still added.
[[gnu::format(printf, 2, 3)]] void Line(std::string& out, const char* format, ...)
{
    char buffer[1024];
    va_list values;
    va_start(values, format);
    std::vsnprintf(buffer, sizeof(buffer), format, values);
    va_end(values);
    out += buffer;
    out += '\n';
}

// Spells out the widening that a variadic call applies to a float anyway.
double D(float value)
{
    return static_cast<double>(value);
}

const char* ShapeName(Phy::ShapeKind kind)
{
    // Having no default case lets the compiler warn when a new shape is not handled; the return
    // after the switch covers values outside the enum.
    switch (kind)
    {
        case Phy::ShapeKind::Box:
            return "box";
        case Phy::ShapeKind::Sphere:
            return "sphere";
        case Phy::ShapeKind::Capsule:
            return "capsule";
        case Phy::ShapeKind::Convex:
            return "convex";
    }
    return "?";
}

const char* KindName(Phy::ConstraintKind kind)
{
    switch (kind)
    {
        case Phy::ConstraintKind::Ball:
            return "ball";
        case Phy::ConstraintKind::Hinge:
            return "hinge";
        case Phy::ConstraintKind::LimitedHinge:
            return "limited_hinge";
        case Phy::ConstraintKind::ConeTwist:
            return "cone_twist";
    }
    return "?";
}

// Prints values as stored, not as the description wrote them: a box of size {2, 4, 6} shows half
// extents (1, 2, 3), and a limit of 90 degrees shows as 1.5708.
void DumpSystem(const Phy::SystemDescription& system, std::string& out)
{
    for (const Phy::BodyDescription& b : system.bodies)
    {
        // The shape's own measures are added to its name first, so that one format below serves
        // every shape.
        std::string shape = ShapeName(b.shape);
        char buffer[256];
        switch (b.shape)
        {
            case Phy::ShapeKind::Box:
                std::snprintf(buffer, sizeof(buffer), " half extents (%g, %g, %g)",
                              D(b.halfExtents.x), D(b.halfExtents.y), D(b.halfExtents.z));
                break;
            case Phy::ShapeKind::Sphere:
                std::snprintf(buffer, sizeof(buffer), " radius %g", D(b.radius));
                break;
            case Phy::ShapeKind::Capsule:
                std::snprintf(buffer, sizeof(buffer), " radius %g half height %g", D(b.radius),
                              D(b.halfHeight));
                break;
            case Phy::ShapeKind::Convex:
                std::snprintf(buffer, sizeof(buffer), " of %zu points", b.points.size());
                break;
        }
        shape += buffer;
        Line(out,
             "  body \"%s\" %s mass %g friction %g restitution %g at (%g, %g, %g) rotation (%g, "
             "%g, %g, %g)",
             b.name.c_str(), shape.c_str(), D(b.mass), D(b.friction), D(b.restitution),
             D(b.position.x), D(b.position.y), D(b.position.z), D(b.rotation.x), D(b.rotation.y),
             D(b.rotation.z), D(b.rotation.w));
    }
    for (const Phy::ConstraintDescription& c : system.constraints)
    {
        Line(out,
             "  constraint \"%s\" %s \"%s\" - \"%s\" pivots (%g, %g, %g) (%g, %g, %g) axes (%g, "
             "%g, %g) (%g, %g, %g) limits %g %g swings %g %g twist %g",
             c.name.c_str(), KindName(c.kind), c.bodyA.c_str(), c.bodyB.c_str(), D(c.pivotA.x),
             D(c.pivotA.y), D(c.pivotA.z), D(c.pivotB.x), D(c.pivotB.y), D(c.pivotB.z),
             D(c.axisA.x), D(c.axisA.y), D(c.axisA.z), D(c.axisB.x), D(c.axisB.y), D(c.axisB.z),
             D(c.minAngle), D(c.maxAngle), D(c.swingSpan1), D(c.swingSpan2), D(c.twistSpan));
    }
}
}  // namespace

bool ReadLayout(std::string_view text, const char* chunkName, Phy::BluePrintFile& out,
                std::string& error)
{
    // Tested before the Lua state is made, so oversized text is never run.
    if (text.size() > kMaxLayoutBytes)
    {
        error = "the layout is larger than " + std::to_string(kMaxLayoutBytes) + " bytes";
        return false;
    }
    Velloc state("physmake");
    // Both limits must be in place before RunBuffer, as that is where the description's code
    // executes.
    state.SetMemoryLimit(kMemoryLimit);
    state.SetInstructionLimit(kInstructionLimit);
    if (!state.RunBuffer(text, chunkName, false))
    {
        error = state.GetLastError();
        return false;
    }
    state.SetInstructionLimit(0);
    lua_State* lua = state.GetState();
    lua_getglobal(lua, "PhysicsBlueprint");
    // An unset global arrives as nil, which still takes a stack slot and has to be popped.
    if (lua_type(lua, -1) != LUA_TTABLE)
    {
        lua_pop(lua, 1);
        error = "no table 'PhysicsBlueprint'";
        return false;
    }
    // Read into a local and moved out only on success, so `out` is unchanged after a fault.
    Phy::BluePrintFile file;
    const bool good = ReadBlueprintTable(lua, file, error);
    lua_pop(lua, 1);
    if (good)
    {
        out = std::move(file);
    }
    return good;
}

// Reads the file under the same size limit and hands it to ReadLayout, using the path as chunk
// name.
bool ReadLayoutFile(const std::string& path, Phy::BluePrintFile& out, std::string& error)
{
    std::string text;
    std::string readError;
    if (util::ReadWholeFile(path, kMaxLayoutBytes, text, readError) != util::ReadResult::kOk)
    {
        // The reader may fail without a message, so a general one stands in after the path.
        error = path + ": " + (readError.empty() ? "cannot be read" : readError);
        return false;
    }
    if (!ReadLayout(text, path.c_str(), out, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Lists the variables, then the systems, then the ragdoll. Systems are numbered from 0 here but
// from 1 in the reader's messages, so "system 0" is the one a fault calls "system 1".
std::string DumpBluePrint(const Phy::BluePrintFile& file)
{
    std::string out;
    for (const Phy::EnvironmentVariable& variable : file.environment)
    {
        Line(out, "variable %s = \"%s\"", variable.name.c_str(), variable.value.c_str());
    }
    for (size_t i = 0; i < file.systems.size(); ++i)
    {
        Line(out, "system %zu", i);
        DumpSystem(file.systems[i], out);
    }
    if (file.hasRagdoll)
    {
        Line(out, "ragdoll");
        DumpSystem(file.ragdoll.system, out);
        for (size_t m = 0; m < file.ragdoll.mappings.size(); ++m)
        {
            for (const Phy::BoneBodyPair& pair : file.ragdoll.mappings[m])
            {
                // In a file made by ReadLayout, mapping 0 comes from 'bone_to_body' and mapping 1
                // from 'body_to_bone'.
                Line(out, "  mapping %zu \"%s\" - \"%s\"", m, pair.bone.c_str(), pair.body.c_str());
            }
        }
    }
    return out;
}
}  // namespace physmake
