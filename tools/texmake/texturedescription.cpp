/*
 * Turns a Lua description into a list of checked TextureDescription values. ReadFile loads the
 * text and passes it to Parse, which runs it in a limited Lua state and then descends from the
 * "textures" table to each entry and each paint step. The readers share that state and work on its
 * current table, so the caller pushes a table before calling a reader and pops it afterwards. They
 * also share one error string, and reading ends at the first fault so that its message survives.
 */
#include "texturedescription.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <set>

#include "engine/util/wholefile.h"
#include "engine/velloc/velloc.h"
#include "luafieldreader.h"

namespace
{
// A description is a short table: these bound what running it may cost.
constexpr uint64_t kInstructionLimit = 10'000'000;
constexpr size_t kMemoryLimit = 16u << 20;

struct StepKindName
{
    const char* name;
    PaintStep::Kind kind;
};
// The op names of the Lua side. A new kind needs a row here, a case in ReadStep and a case in
// TexturePainter::Apply.
const StepKindName kStepKinds[] = {
    {"fill", PaintStep::Kind::Fill},       {"rect", PaintStep::Kind::Rect},
    {"border", PaintStep::Kind::Border},   {"checker", PaintStep::Kind::Checker},
    {"stripes", PaintStep::Kind::Stripes}, {"gradient", PaintStep::Kind::Gradient},
    {"disc", PaintStep::Kind::Disc},       {"domes", PaintStep::Kind::Domes},
};

// Offsets reach one largest side beyond the origin either way, so a rect may start outside the
// picture and be clipped. Sums of two such values stay within 8192, far from int32_t overflow.
constexpr int32_t kMaxCoordinate = TextureDescription::kMaxSide;

// Expects the step's table to be current. The op is read first because it decides which other
// fields are allowed; optional fields that are absent keep PaintStep's defaults. After a fault the
// step may be half filled.
bool ReadStep(const Velloc& state, const std::string& context, PaintStep& step, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    std::string op;
    if (!fields.Text("op", 16, op))
    {
        return false;
    }
    const StepKindName* kind = nullptr;
    for (const StepKindName& candidate : kStepKinds)
    {
        kind = op == candidate.name ? &candidate : kind;
    }
    if (kind == nullptr)
    {
        return fields.Fail("unknown op '" + op + "'");
    }
    step.kind = kind->kind;
    const int32_t side = kMaxCoordinate;
    switch (step.kind)
    {
        case PaintStep::Kind::Fill:
            // The && chain stops at the first field that fails, so the error describes that field.
            return fields.OnlyKnownFields({"op", "colour"}) && fields.Colour("colour", step.colour);
        case PaintStep::Kind::Rect:
            return fields.OnlyKnownFields({"op", "x", "y", "width", "height", "colour"}) &&
                   fields.Int("x", -side, side, step.x) && fields.Int("y", -side, side, step.y) &&
                   fields.Int("width", 0, side, step.width) &&
                   fields.Int("height", 0, side, step.height) &&
                   fields.Colour("colour", step.colour);
        case PaintStep::Kind::Border:
            return fields.OnlyKnownFields({"op", "size", "colour"}) &&
                   fields.Int("size", 1, side, step.size) && fields.Colour("colour", step.colour);
        case PaintStep::Kind::Checker:
            // A size of at least 1 matters to the painter, which divides by it.
            return fields.OnlyKnownFields({"op", "size", "colour", "colour2"}) &&
                   fields.Int("size", 1, side, step.size) && fields.Colour("colour", step.colour) &&
                   fields.Colour("colour2", step.colour2);
        case PaintStep::Kind::Stripes:
            // The period has to be read before the size, whose upper bound it is: a period of 8
            // allows sizes 1 to 8, and 8 paints everything.
            if (!fields.OnlyKnownFields({"op", "period", "size", "offset", "rows", "colour"}) ||
                !fields.Int("period", 1, side, step.period) ||
                !fields.Int("size", 1, step.period, step.size) ||
                !fields.Colour("colour", step.colour))
            {
                return false;
            }
            // The offset is stored in step.x. Keeping it below the period lets the painter add one
            // period and never get a negative remainder.
            return (!fields.Has("offset") || fields.Int("offset", 0, step.period - 1, step.x)) &&
                   (!fields.Has("rows") || fields.Boolean("rows", step.rows));
        case PaintStep::Kind::Gradient:
            return fields.OnlyKnownFields({"op", "colour", "colour2", "rows"}) &&
                   fields.Colour("colour", step.colour) && fields.Colour("colour2", step.colour2) &&
                   (!fields.Has("rows") || fields.Boolean("rows", step.rows));
        case PaintStep::Kind::Disc:
            // The centre may lie outside the picture, which leaves only part of the disc visible.
            return fields.OnlyKnownFields({"op", "x", "y", "radius", "colour"}) &&
                   fields.Float("x", -side, side, step.centreX) &&
                   fields.Float("y", -side, side, step.centreY) &&
                   fields.Float("radius", 0.0f, side, step.radius) &&
                   fields.Colour("colour", step.colour);
        case PaintStep::Kind::Domes:
            // The size comes first because the radius may not pass half a cell, which keeps each
            // dome inside its own cell. Size 2 allows exactly radius 1; size 1 would leave the
            // empty range 1 to 0.5.
            return fields.OnlyKnownFields({"op", "size", "radius", "strength"}) &&
                   fields.Int("size", 2, side, step.size) &&
                   fields.Float("radius", 1.0f, static_cast<float>(step.size) / 2.0f,
                                step.radius) &&
                   fields.Float("strength", 0.0f, 16.0f, step.strength);
    }
    // Reached only by a kind that kStepKinds lists but the switch has no case for.
    return fields.Fail("unknown op '" + op + "'");
}

// Needs a file name that IsSafeOutputName has accepted: taking the last four characters relies on
// its length, and the choice below on its extension.
bool ReadEncoding(LuaFieldReader& fields, const std::string& file, TextureDescription& texture)
{
    const std::string extension = file.substr(file.size() - 4);
    const bool dds = extension == ".dds";
    if (!dds)
    {
        texture.encoding = extension == ".tga" ? TextureDescription::Encoding::TGA
                                               : TextureDescription::Encoding::PNG;
        // These fields are refused rather than ignored, so mips stays false for TGA and PNG.
        if (fields.Has("format") || fields.Has("mips"))
        {
            return fields.Fail("'format' and 'mips' belong to .dds files only");
        }
        return true;
    }
    std::string format = "argb8";
    if (fields.Has("format") && !fields.Text("format", 8, format))
    {
        return false;
    }
    if (format == "argb8")
    {
        texture.encoding = TextureDescription::Encoding::DDS_ARGB8;
    }
    else if (format == "dxt1")
    {
        texture.encoding = TextureDescription::Encoding::DDS_DXT1;
    }
    else if (format == "dxt3")
    {
        texture.encoding = TextureDescription::Encoding::DDS_DXT3;
    }
    else if (format == "dxt5")
    {
        texture.encoding = TextureDescription::Encoding::DDS_DXT5;
    }
    else
    {
        return fields.Fail("unknown format '" + format + "' (argb8, dxt1, dxt3, dxt5)");
    }
    return !fields.Has("mips") || fields.Boolean("mips", texture.mips);
}

// Expects the entry's table to be current and leaves it current, whether or not reading succeeds.
// The index counts from 1, as in Lua.
bool ReadTexture(Velloc& state, int index, TextureDescription& texture, std::string& error)
{
    const std::string where = "texture " + std::to_string(index);
    LuaFieldReader fields(state, where, error);
    if (!fields.OnlyKnownFields({"file", "width", "height", "format", "mips", "paint"}) ||
        !fields.Text("file", TextureDescription::kMaxFileName, texture.file))
    {
        return false;
    }
    // Must come before ReadEncoding, which depends on the checked ending.
    if (!TextureDescription::IsSafeOutputName(texture.file))
    {
        return fields.Fail("'" + texture.file +
                           "' is not a relative file name ending in .tga, .png or .dds");
    }
    // From here the file name is known, so messages can begin like "texture 3 (ui/panel.dds): "
    // instead of giving the index alone.
    LuaFieldReader named(state, where + " (" + texture.file + ")", error);
    if (!named.Int("width", 1, TextureDescription::kMaxSide, texture.width) ||
        !named.Int("height", 1, TextureDescription::kMaxSide, texture.height) ||
        !ReadEncoding(named, texture.file, texture))
    {
        return false;
    }
    // A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4. Zero
    // would pass too, but the sides are already at least 1.
    const auto isPowerOfTwo = [](int32_t side) { return (side & (side - 1)) == 0; };
    if (texture.mips && (!isPowerOfTwo(texture.width) || !isPowerOfTwo(texture.height)))
    {
        return named.Fail("a mip chain needs sides that are powers of two");
    }
    if (!state.PushTable("paint"))
    {
        return named.Fail("'paint' must be a list of steps");
    }
    bool good = true;
    const int count = state.CountEntry();
    // The first test catches zero and below, so only positive counts reach the cast to size_t.
    if (count < 1 || static_cast<size_t>(count) > TextureDescription::kMaxSteps)
    {
        good = named.Fail("'paint' must hold 1 to " +
                          std::to_string(TextureDescription::kMaxSteps) + " steps");
    }
    for (int i = 1; good && i <= count; ++i)
    {
        const std::string context = where + " (" + texture.file + ") step " + std::to_string(i);
        if (!state.PushTable(i))
        {
            error = context + ": a step must be a table";
            good = false;
            break;
        }
        PaintStep step;
        good = ReadStep(state, context, step, error);
        // Popped before the result is looked at, so that "paint" is current again for the next
        // step or for the final pop.
        state.PopTable();
        texture.steps.push_back(step);
    }
    state.PopTable();
    return good;
}

bool ReadTextures(Velloc& state, std::vector<TextureDescription>& out, std::string& error)
{
    if (!state.PushTable("textures"))
    {
        error = "no table 'textures'";
        return false;
    }
    bool good = true;
    const int count = state.CountEntry();
    if (count < 1 || static_cast<size_t>(count) > TextureDescription::kMaxTextures)
    {
        error = "'textures' must hold 1 to " + std::to_string(TextureDescription::kMaxTextures) +
                " entries";
        good = false;
    }
    std::set<std::string> files;
    for (int i = 1; good && i <= count; ++i)
    {
        if (!state.PushTable(i))
        {
            error = "texture " + std::to_string(i) + ": must be a table";
            good = false;
            break;
        }
        TextureDescription texture;
        good = ReadTexture(state, i, texture, error);
        state.PopTable();
        // insert reports false for a name already in the set; a second texture of that name would
        // replace the first on disk. Testing good first keeps an earlier error from being
        // overwritten.
        if (good && !files.insert(texture.file).second)
        {
            error = "texture " + std::to_string(i) + ": '" + texture.file + "' is made twice";
            good = false;
        }
        out.push_back(std::move(texture));
    }
    state.PopTable();
    return good;
}

// Plain ASCII ranges, independent of the locale. Backslash, colon and space are refused; '/' never
// gets here because the caller splits on it.
bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}
}  // namespace

bool TextureDescription::IsSafeOutputName(std::string_view name)
{
    // Five is one character plus a four-character extension.
    if (name.size() < 5 || name.size() > kMaxFileName)
    {
        return false;
    }
    const std::string_view extension = name.substr(name.size() - 4);
    if (extension != ".tga" && extension != ".png" && extension != ".dds")
    {
        return false;
    }
    size_t start = 0;
    // Walks the parts between slashes. In "ui/a.tga" start goes 0, 3, 9, and 9 is past the length
    // of 8, which ends the loop. A leading '/' gives an empty first part, so absolute paths are
    // refused.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        end = end == std::string_view::npos ? name.size() : end;
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
        {
            return false;
        }
        for (const char c : part)
        {
            if (!IsNameCharacter(c))
            {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

bool TextureDescription::Parse(std::string_view text, const char* chunkName,
                               std::vector<TextureDescription>& out, std::string& error)
{
    // ReadFile already reads with this limit; the test here covers text passed to Parse directly.
    if (text.size() > kMaxFileBytes)
    {
        error = "the description is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    Velloc state("texmake");
    // Both limits must be set before the chunk runs, since they bound what it may use.
    state.SetMemoryLimit(kMemoryLimit);
    state.SetInstructionLimit(kInstructionLimit);
    if (!state.RunBuffer(text, chunkName, false))
    {
        error = state.GetLastError();
        return false;
    }
    state.SetInstructionLimit(0);
    // Filled apart from out, which is replaced only after every texture has been read without a
    // fault.
    std::vector<TextureDescription> read;
    if (!ReadTextures(state, read, error))
    {
        return false;
    }
    out = std::move(read);
    return true;
}

bool TextureDescription::ReadFile(const std::string& path, std::vector<TextureDescription>& out,
                                  std::string& error)
{
    std::string text;
    std::string readError;
    if (util::ReadWholeFile(path, kMaxFileBytes, text, readError) != util::ReadResult::kOk)
    {
        // The reader may fail without a message, so a general one stands in.
        error = path + ": " + (readError.empty() ? "cannot be read" : readError);
        return false;
    }
    if (!Parse(text, path.c_str(), out, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}
