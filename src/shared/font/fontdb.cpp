/*
 * Keeps one global database whose loaded fonts live as resources in the warehouse, with a list of
 * references here in load order. Text calls take the recursive lock, run Compile to fill the
 * shared compiled text, and read or submit that result before the lock is released. Factories must
 * be registered before definitions that name them are loaded, and a renderer must be set before
 * anything appears on screen. Layout sizes are whole pixels that turn typeface heights into
 * fractions. They are read again on a mode change and at both ends of a render bracket.
 */
#include "shared/font/fontdb.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/base/asciicase.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/util/resource/warehouse.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "shared/font/fonttypefacetypeinfo.h"
#include "shared/fontproxy/fontrender.h"
#include "shared/fontproxy/fonttypeface.h"
#include "shared/fontproxy/fonttypefacefactory.h"

namespace
{
// Null before Create and again after Destroy, so a new database can be made later.
FontDB* g_fontDB = nullptr;

// Truncates to whole pixels, so 539.5 becomes 539. The range is checked first because converting
// an out-of-range float to an integer is undefined.
uint16_t ToLayoutSide(float pixels)
{
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(pixels > 0.0f))
    {
        return 0;
    }
    return pixels >= 65535.0f ? uint16_t{65535} : static_cast<uint16_t>(pixels);
}

// One pixel as a fraction of a layout side; a side of 0 (no display yet) counts as 1 pixel.
float PixelOf(uint16_t side)
{
    return 1.0f / static_cast<float>(std::max<uint16_t>(side, 1));
}

std::string NameOf(const FontTextFormat& format)
{
    // The name array is public and may be filled without a terminator, so the length is bounded by
    // the array size.
    return std::string(format.fontName, strnlen(format.fontName, FontTextFormat::kFontNameSize));
}
}  // namespace

bool FontDB::Create()
{
    if (g_fontDB != nullptr)
    {
        return false;
    }
    g_fontDB = new FontDB();
    return true;
}

FontDB* FontDB::Instance()
{
    return g_fontDB;
}

void FontDB::Destroy()
{
    delete g_fontDB;
    g_fontDB = nullptr;
}

FontDB::FontDB()
{
    ReadDisplaySize();
    if (pm::Device* device = pm::Device::Instance())
    {
        // The mode is set between the two kinds; the fonts follow it after the change.
        m_modeCallbackId = device->AddModeCallback(
            [this](int32_t kind)
            {
                // The callback runs for other kinds too; rebuilding on those would read a display
                // size that is about to change.
                if (kind == pm::kModeChangeAfter)
                {
                    OnModeChange();
                }
            });
    }
}

FontDB::~FontDB()
{
    // The mode callback captures this object, so it is removed while the members are still whole.
    // The device is asked for again because it may be gone by now.
    std::lock_guard lock(m_mutex);
    if (m_modeCallbackId != 0)
    {
        if (pm::Device* device = pm::Device::Instance())
        {
            device->RemoveModeCallback(m_modeCallbackId);
        }
        m_modeCallbackId = 0;
    }
    m_loadedFonts.clear();
    Inv::Warehouse::Instance().Flush(FontTypefaceTypeInfo::Instance());
    m_compiled.Clear();
    m_defaultFontName.clear();
    m_factories.clear();
    m_renderer.reset();
}

void FontDB::ReadDisplaySize()
{
    // Both sides stay 0 until the device has a mode; PixelOf then divides by 1 instead of 0.
    m_layoutWidth = 0;
    m_layoutHeight = 0;
    const pm::Device* device = pm::Device::Instance();
    if (device != nullptr && device->HasMode())
    {
        m_layoutWidth = ToLayoutSide(static_cast<float>(device->GetMode().width));
        m_layoutHeight = ToLayoutSide(static_cast<float>(device->GetMode().height));
    }
}

void FontDB::SetRenderer(std::unique_ptr<FontRender> renderer)
{
    std::lock_guard lock(m_mutex);
    m_renderer = std::move(renderer);
}

void FontDB::RegisterTypefaceFactory(std::unique_ptr<FontTypefaceFactory> factory)
{
    std::lock_guard lock(m_mutex);
    // A null factory is ignored here, so the loops over the factories can use each entry without a
    // test.
    if (factory == nullptr)
    {
        return;
    }
    // Names are compared as LoadFontDefinition compares them. It stops at the first match, so a
    // second factory of the same name could not be reached.
    for (const auto& known : m_factories)
    {
        if (base::EqualsNoCase(known->GetName(), factory->GetName()))
        {
            dbFatalf("Unable to register FontTypefaceFactory (%s) twice.", factory->GetName());
        }
    }
    m_factories.push_back(std::move(factory));
}

bool FontDB::LoadFontFolder(const char* folder)
{
    std::lock_guard lock(m_mutex);
    const std::string pattern = std::string(folder != nullptr ? folder : "") + "/*.fnt";
    const fs::FilePath::FileSet files = fs::FilePath::FindFiles(pattern, false);
    // The order matters: the first font to load becomes the default, and a later definition of a
    // name already taken is refused.
    for (const std::string& path : files.GetFullPaths())
    {
        LoadFontDefinition(path.c_str());
    }
    return true;
}

bool FontDB::LoadFontDefinition(const char* path)
{
    std::lock_guard lock(m_mutex);
    Velloc definition("", false);
    if (!VellocSave::LoadLua(definition, path))
    {
        dbPrintf("Unable to load font definition file (%s)", path);
        return false;
    }
    // Pushing the table makes it the current one, so the type below and whatever the factory reads
    // from the definition are looked up inside "font".
    if (definition.GetType("font") != LUA_TTABLE || !definition.PushTable("font"))
    {
        dbPrintf("Missing \"font\" table in font definition file (%s)", path);
        return false;
    }
    std::string type;
    if (!definition.GetString("type", type))
    {
        dbPrintf("Unknown font type (%s) used in font definition file (%s).", type.c_str(), path);
        return false;
    }
    FontTypefaceFactory* factory = nullptr;
    for (const auto& known : m_factories)
    {
        if (base::EqualsNoCase(known->GetName(), type))
        {
            factory = known.get();
            break;
        }
    }
    if (factory == nullptr)
    {
        dbPrintf("Unable to create %s font from (%s)", type.c_str(), path);
        return false;
    }
    std::string fontName;
    // The factory is offered a name cut from the path. From here on the name that counts is the
    // one the finished typeface reports.
    fs::SplitPath(path, nullptr, nullptr, &fontName, nullptr);
    std::unique_ptr<FontTypeface> typeface = factory->Create(fontName.c_str(), path, definition);
    if (typeface == nullptr || !typeface->IsValid())
    {
        return false;
    }
    Inv::Warehouse& warehouse = Inv::Warehouse::Instance();
    Inv::Resource* existing = nullptr;
    // Checked before adding, so a duplicate leaves the warehouse, the font list and the default
    // name as they were; the new typeface is destroyed on return.
    if (warehouse.FindNamedResource(existing, typeface->GetName(),
                                    FontTypefaceTypeInfo::Instance()))
    {
        return false;  // the first definition of a name wins
    }
    // The unique pointer still owns the typeface during this call, so a refused one is destroyed
    // on return.
    Inv::Resource* added = warehouse.AddResource(typeface.get(), FontTypefaceTypeInfo::Instance());
    if (added == nullptr)
    {
        return false;
    }
    // The warehouse has accepted the typeface, and its type info deletes it from now on. Releasing
    // earlier would leak on failure; not releasing would delete it twice.
    const std::string name = typeface.release()->GetName();
    // This list is also how OnModeChange learns which files to load again.
    m_loadedFonts.emplace_back(added);
    // The first font that loads successfully becomes the default. The name is not reset by a mode
    // change, so it survives the reload even if that font is then loaded again in another
    // position.
    if (m_defaultFontName.empty())
    {
        m_defaultFontName = name;
    }
    definition.PopTable();
    return true;
}

// Reloading goes through LoadFontDefinition, which takes the lock again; that works because the
// mutex is recursive.
void FontDB::OnModeChange()
{
    std::lock_guard lock(m_mutex);
    // The paths are copied out first because the typefaces holding them are destroyed by the
    // flush. Load order is kept for the reload.
    std::vector<std::string> paths;
    paths.reserve(m_loadedFonts.size());
    for (const Inv::RefBase& font : m_loadedFonts)
    {
        if (const auto* typeface = dynamic_cast<const FontTypeface*>(font.GetResourceData()))
        {
            paths.push_back(typeface->GetDefinitionPath());
        }
    }
    m_loadedFonts.clear();
    m_compiled.Clear();  // its letters belong to the typefaces about to go
    // The old names have to leave the warehouse before the reload, since LoadFontDefinition
    // refuses a name it still finds there.
    Inv::Warehouse::Instance().Flush(FontTypefaceTypeInfo::Instance());
    // Read before the reload, so code that asks for the layout size while a typeface is built gets
    // the new one.
    ReadDisplaySize();
    for (const std::string& path : paths)
    {
        LoadFontDefinition(path.c_str());
    }
}

FontTypeface* FontDB::FindTypeface(std::string_view name)
{
    std::lock_guard lock(m_mutex);
    // A string_view need not end in a zero, and the warehouse lookup takes a C string.
    const std::string key(name);
    Inv::Resource* resource = nullptr;
    if (!Inv::Warehouse::Instance().FindNamedResource(resource, key.c_str(),
                                                      FontTypefaceTypeInfo::Instance()))
    {
        return nullptr;
    }
    // The pointer is borrowed. A mode change flushes the typefaces, so look a font up again
    // instead of keeping the result.
    return dynamic_cast<FontTypeface*>(resource->GetData());
}

void FontDB::BeginRender()
{
    std::lock_guard lock(m_mutex);
    if (m_renderer == nullptr)
    {
        return;
    }
    // Starting from the full display size keeps a repeated call from shrinking the layout twice.
    // On a 1920 x 1080 display with a viewport of 0.5..1 across and 0..1 down, the layout becomes
    // 960 x 1080.
    ReadDisplaySize();
    const FontRender::Viewport viewport = m_renderer->GetViewport();
    m_layoutWidth =
        ToLayoutSide(static_cast<float>(m_layoutWidth) * (viewport.right - viewport.left));
    m_layoutHeight =
        ToLayoutSide(static_cast<float>(m_layoutHeight) * (viewport.bottom - viewport.top));
    m_renderer->Begin();
}

void FontDB::EndRender()
{
    std::lock_guard lock(m_mutex);
    if (m_renderer != nullptr)
    {
        m_renderer->End();
    }
    // Undoes the narrowing done by BeginRender, even when the renderer was taken away in between.
    ReadDisplaySize();
}

// Lets measuring and hit testing see the text alone. It works on a copy, so the caller's format
// keeps its settings.
FontTextFormat FontDB::PlainCopy(const FontTextFormat& format)
{
    FontTextFormat plain = format;
    plain.shadow = false;
    plain.caret = false;
    plain.selection = false;
    return plain;
}

// Leaves its result in m_compiled, which the next call overwrites, so callers must hold the lock
// from here until they have read it. The typeface may be used only after a true result.
// reportQuads decides only whether a quad failure is printed, not what is returned.
bool FontDB::Compile(std::u16string_view text, const FontTextFormat& format, bool linesOnly,
                     bool reportQuads, FontTypeface*& typeface)
{
    m_compiled.Clear();
    if (!m_compiled.CompileTextLines(text, format, m_layoutWidth, typeface))
    {
        dbPrintf("Unable to compile text lines");
        return false;
    }
    if (linesOnly)
    {
        return true;
    }
    // Quads need the size of one pixel in layout fractions: at a width of 1920 that is 1 / 1920,
    // about 0.00052.
    if (!m_compiled.CompileTextQuads(format, *typeface, PixelOf(m_layoutWidth),
                                     PixelOf(m_layoutHeight)))
    {
        if (reportQuads)
        {
            dbPrintf("Unable to compile text quads");
        }
        return false;
    }
    return true;
}

void FontDB::DrawText(const Rect& rect, std::u16string_view text, std::string_view fontName,
                      uint32_t colour, bool shadow, bool wrap)
{
    std::lock_guard lock(m_mutex);
    FontTextFormat format;
    format.position = rect;
    format.layout = rect;
    // Copied into a string because the view may lack the terminating zero that SetFontName relies
    // on.
    const std::string name(fontName.empty() ? std::string_view(m_defaultFontName) : fontName);
    format.SetFontName(name.c_str());
    format.textColourTop = colour;
    format.textColourBottom = colour;
    format.shadow = shadow;
    format.wrapMode = wrap ? FontTextFormat::kWrapLayout : FontTextFormat::kWrapNone;
    // Takes the lock a second time on this thread, which the recursive mutex allows.
    DrawText(format, text);
}

void FontDB::DrawText(const FontTextFormat& format, std::u16string_view text)
{
    std::lock_guard lock(m_mutex);
    FontTypeface* typeface = nullptr;
    if (!Compile(text, format, false, false, typeface))
    {
        return;
    }
    // Without a renderer the text is still compiled, but nothing is submitted.
    if (m_renderer != nullptr)
    {
        m_compiled.SubmitText(*m_renderer, *typeface);
    }
}

float FontDB::GetFontHeight(std::string_view fontName)
{
    std::lock_guard lock(m_mutex);
    const std::string name(fontName.empty() ? std::string_view(m_defaultFontName) : fontName);
    const FontTypeface* typeface = FindTypeface(name);
    if (typeface == nullptr)
    {
        dbPrintf("Cannot find unknown font (%s)", name.c_str());
        return 0.0f;
    }
    // A 27 pixel line on a 1080 pixel layout gives 0.025; inside a bracket with a half-height
    // viewport the same font gives 0.05.
    return static_cast<float>(typeface->GetLineHeight()) * PixelOf(m_layoutHeight);
}

FontDB::Rect FontDB::MeasureText(std::u16string_view text, const FontTextFormat& format)
{
    std::lock_guard lock(m_mutex);
    FontTextFormat plain = PlainCopy(format);
    if (plain.fontName[0] == '\0')
    {
        // Only the copy receives the default name. The calls that use the name as given have no
        // such step.
        plain.SetFontName(m_defaultFontName.c_str());
    }
    FontTypeface* typeface = nullptr;
    if (!Compile(text, plain, false, true, typeface))
    {
        return Rect{};
    }
    // The height is raised to at least 1, as PixelOf does, to match the pixel size the quads were
    // compiled with.
    return m_compiled.TextBoundingRect(std::max<uint16_t>(m_layoutHeight, 1));
}

uint32_t FontDB::CountTextLines(std::u16string_view text, const FontTextFormat& format)
{
    std::lock_guard lock(m_mutex);
    FontTypeface* typeface = nullptr;
    // Stops after the lines, because the count does not need the quads.
    if (!Compile(text, format, true, false, typeface))
    {
        return 0;
    }
    return static_cast<uint32_t>(m_compiled.GetLines().size());
}

float FontDB::GetLinesHeight(const FontTextFormat& format, float lines)
{
    std::lock_guard lock(m_mutex);
    const std::string name = NameOf(format);
    const FontTypeface* typeface = FindTypeface(name);
    if (typeface == nullptr)
    {
        dbPrintf("Cannot find unknown font (%s)", name.c_str());
        return 0.0f;
    }
    const float line = static_cast<float>(typeface->GetLineHeight()) * PixelOf(m_layoutHeight);
    // The spacing is added to each line, the first and last included. With a line of 0.025, 0.005
    // above and nothing below, 3 lines take 0.09. The count is a float, so parts of a line scale
    // too.
    return (line + format.lineSpacingAbove + format.lineSpacingBelow) * lines;
}

bool FontDB::HitTestText(std::u16string_view text, const FontTextFormat& format, float x, float y,
                         uint32_t& index)
{
    std::lock_guard lock(m_mutex);
    FontTypeface* typeface = nullptr;
    // When compiling fails, index is left as the caller passed it.
    if (!Compile(text, PlainCopy(format), false, true, typeface))
    {
        return false;
    }
    return m_compiled.NearestQuad(x, y, index);
}
