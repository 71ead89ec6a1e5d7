// Fuzz target: the shape lists of a map layout ("heights", "water", "blocked", "cover",
// "materials"), as
// the scenario builder reads them. The input writes a layout table of lists, entries and
// values of every kind (numbers at and past the limits, NaN and infinities, strings where
// numbers belong, missing keys, unknown shapes, lists past the limit). A refused layout leaves
// what was read before untouched; an accepted one holds only shapes within the limits.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/velloc/velloc.h"
#include "scenariobuilder.h"

// Builds the source text of a Lua table named Layout from the input bytes, runs it in a fresh
// Velloc state and gives the table to ScenarioBuilder::ReadShapes. The generators draw from one
// shared Input cursor, so the order of the draws decides what each later byte means. The layout
// passed in already holds one height entry, which shows whether a refusal kept its hands off.
// After an accepted read each list is checked for its length and each shape for its ranges.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// Traps instead of using assert, so a broken rule stops the run even in a build with NDEBUG.
void Check(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

// A cursor over borrowed bytes. Past the end Byte gives 0, so text generation needs no end checks:
// a list whose form byte is 0 is left out, and an empty input gives "Layout = {}".
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    bool Empty() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Lua expressions, pasted in as source: 0/0 becomes NaN and 1/0 infinity when the chunk runs, and
// nil leaves the key out of the table. 100000 sits on the limit WithinLimits checks, 100000.5 just
// past it.
constexpr const char* kValues[] = {
    "0",   "1",     "-1",        "2.5", "-3.25", "100000", "-100000", "100000.5",
    "1e6", "1e300", "-1e300",    "0/0", "1/0",   "-1/0",   "'4'",     "true",
    "{}",  "nil",   "0.0000001", "12",  "64",    "-64",    "0.5",     "99999.9",
};
constexpr const char* kShapes[] = {"'rect'", "'circle'", "'tri'", "''", "3", "nil"};
constexpr const char* kKeys[] = {"x", "z", "half_x", "half_z", "radius", "height", "type", "name"};
constexpr const char* kLists[] = {"heights", "water", "blocked", "cover", "materials"};
// Names: good ones, an empty one, one past the 259-byte limit.
const std::string kNames[] = {"'dirt'", "''", "'ash'", "'" + std::string(260, 'm') + "'",
                              "'x' .. 7"};
constexpr const char* kMovers[] = {"land",         "jumper",      "light_crush",
                                   "medium_crush", "heavy_crush", "cant_build"};

std::string Value(Input& in)
{
    return kValues[in.Byte() % (sizeof(kValues) / sizeof(kValues[0]))];
}

// The form byte steers the whole entry: low three bits zero gives a bare value, 0x10 a good type,
// 0x40 a name from kNames, 0x20 a blocks table. Form 0x21 is therefore a table with blocks.
std::string Entry(Input& in)
{
    const uint8_t form = in.Byte();
    if (form % 8 == 0)
    {
        return Value(in);  // not a table
    }
    std::string text = "{shape = ";
    text += kShapes[in.Byte() % (sizeof(kShapes) / sizeof(kShapes[0]))];
    // One bit per key in kKeys order: 0x05 writes x and half_x and leaves the other keys missing.
    const uint8_t present = in.Byte();
    for (size_t k = 0; k < sizeof(kKeys) / sizeof(kKeys[0]); ++k)
    {
        if ((present >> k) & 1u)
        {
            std::string value = Value(in);
            // 6 and 7 are the places of "type" and "name" in kKeys, so reordering that array must
            // change these numbers too. The byte for the replaced value has already been drawn.
            if (k == 6 && (form & 0x10) != 0)
            {
                value = "'tp_light'";
            }
            else if (k == 7 && (form & 0x40) != 0)
            {
                value = kNames[in.Byte() % (sizeof(kNames) / sizeof(kNames[0]))];
            }
            text += std::string(", ") + kKeys[k] + " = " + value;
        }
    }
    if ((form & 0x20) != 0)
    {
        text += ", blocks = {";
        // A zero byte writes every mover as false, a table that blocks nothing; an accepted
        // blocked shape must still end with non-zero bits.
        const uint8_t movers = in.Byte();
        for (size_t m = 0; m < sizeof(kMovers) / sizeof(kMovers[0]); ++m)
        {
            text +=
                std::string(kMovers[m]) + (((movers >> m) & 1u) != 0 ? " = true, " : " = false, ");
        }
        text += "}";
    }
    return text + "}";
}

// Only the sizes the shape uses are judged: the radius of a circle, otherwise both half extents.
// They must be above zero, while x and z may be negative.
bool WithinLimits(const ScenarioBuilder::Shape& shape)
{
    const auto limited = [](float v) { return std::isfinite(v) && std::fabs(v) <= 1e5f; };
    if (!limited(shape.x) || !limited(shape.z))
    {
        return false;
    }
    return shape.circle ? limited(shape.radius) && shape.radius > 0.0f
                        : limited(shape.halfX) && limited(shape.halfZ) && shape.halfX > 0.0f &&
                              shape.halfZ > 0.0f;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    std::string source = "Layout = {";
    for (const char* list : kLists)
    {
        const uint8_t form = in.Byte();
        if (form % 4 == 0)
        {
            continue;  // no such list
        }
        if (form % 4 == 1)
        {
            source += std::string(list) + " = " + Value(in) + ", ";
            continue;
        }
        // Either a few entries from the input, or a list at or past the limit of repeats.
        const uint8_t n = in.Byte();
        // With n = 7 the long form gives kMaxShapes entries (7 % 3 = 1) and the short form one (7
        // % 6 = 1). The long form spans kMaxShapes - 1 to kMaxShapes + 1, both sides of the limit.
        const size_t count = form % 4 == 3 ? ScenarioBuilder::kMaxShapes - 1 + n % 3 : n % 6;
        source += std::string(list) + " = {";
        // The long form draws a single entry and repeats it, so a handful of bytes is enough to
        // reach the limit.
        const std::string repeated = form % 4 == 3 ? Entry(in) : std::string();
        for (size_t i = 0; i < count; ++i)
        {
            source += (form % 4 == 3 ? repeated : Entry(in)) + ", ";
        }
        source += "}, ";
    }
    source += "}";

    Velloc state("layout fuzz");
    state.SetOnAlert([](const char*) {}, false);
    if (!state.RunString(source.c_str(), false) || !state.PushTable("Layout"))
    {
        return 0;
    }
    ScenarioBuilder::Layout layout;
    // No entry of kValues is 7, so a height read from the input cannot pass for this one.
    ScenarioBuilder::HeightShape kept;
    kept.height = 7.0f;
    layout.heights.push_back(kept);
    std::string error;
    if (!ScenarioBuilder::ReadShapes(state, layout, error))
    {
        Check(!error.empty());
        Check(layout.heights.size() == 1 && layout.heights[0].height == 7.0f);
        Check(layout.water.empty() && layout.blocked.empty() && layout.cover.empty() &&
              layout.materials.empty());
        state.PopTable();
        return 0;
    }
    Check(layout.heights.size() <= ScenarioBuilder::kMaxShapes &&
          layout.water.size() <= ScenarioBuilder::kMaxShapes &&
          layout.blocked.size() <= ScenarioBuilder::kMaxShapes &&
          layout.cover.size() <= ScenarioBuilder::kMaxShapes &&
          layout.materials.size() <= ScenarioBuilder::kMaxShapes);
    for (const auto* list : {&layout.heights, &layout.water})
    {
        for (const ScenarioBuilder::HeightShape& item : *list)
        {
            // The height itself may be zero or negative; only its size is bounded.
            Check(WithinLimits(item.shape) && std::isfinite(item.height) &&
                  std::fabs(item.height) <= 1e5f);
        }
    }
    for (const ScenarioBuilder::BlockedShape& item : layout.blocked)
    {
        Check(WithinLimits(item.shape) && item.bits != 0);
    }
    for (const ScenarioBuilder::CoverShape& item : layout.cover)
    {
        Check(WithinLimits(item.shape) && !item.type.empty());
    }
    for (const ScenarioBuilder::MaterialShape& item : layout.materials)
    {
        Check(WithinLimits(item.shape) && !item.name.empty() && item.name.size() <= 259);
    }
    state.PopTable();
    return 0;
}
