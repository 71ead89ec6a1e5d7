/*
 * Sets up the one kit loader the UI uses and supplies what it asks for: files, pictures,
 * translated texts and fonts. Create installs the state objects and then the font mapping, and
 * Destroy tears the loader down. Movie definitions and pictures both go through the resource
 * warehouse, which calls back into the type info here to read a movie with the shared loader. The
 * picture callbacks of the kit end in the same LoadImage, which turns a name into a checked path
 * before asking the warehouse. Movies can be read only between Create and Destroy.
 */
#include "game/scaleform/sfmovieloader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/util/configfile.h"
#include "engine/util/resource/resourcetypeinfo.h"
#include "engine/util/resource/warehouse.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/scaleform/scaleformfile.h"
#include "game/scaleform/sfimageresource.h"

namespace
{
constexpr int kContentTypeFonts = 5;
constexpr int kContentTypeUI = 14;
constexpr std::string_view kImageScheme = "img://";

// Null before Create and after Destroy; the functions that use it test for that first.
std::unique_ptr<GFxLoader> g_loader;

// ------------------------------------------------------------------------------------------
// Movie definitions in the warehouse

class ScaleformMovieNamedResource : public Inv::NamedResource
{
public:
    // Takes over the caller's reference to the definition without adding one, so the definition is
    // released together with this resource.
    ScaleformMovieNamedResource(const char* name, GFxMovieDef* adopted)
        : Inv::NamedResource(name), m_definition(adopted)
    {
    }
    GFxMovieDef* GetMovieDef() const { return m_definition.Get(); }

private:
    GFxPtr<GFxMovieDef> m_definition;
};

class ScaleformTypeInfo : public Inv::ResourceTypeInfo
{
public:
    // 'SFMV': the ids 13 and 14 belong to the render textures already.
    static constexpr uint32_t kTypeId = 0x53464D56u;

    uint32_t GetTypeId() const override { return kTypeId; }
    bool CanDeferLoading() const override { return false; }
    // No substitute is offered for a movie that fails to load, so CreateMovieDef has to cope with
    // a missing resource or missing data.
    Inv::NamedResource* GetDefaultResource(const char*) override { return nullptr; }

    Inv::NamedResource* LoadResource(const char* name) override
    {
        if (g_loader == nullptr || name == nullptr)
        {
            return nullptr;
        }
        // The warehouse name carries neither alias nor extension; both are added here, and the
        // length limit applies to the completed path, not to the bare name.
        const std::string path = std::string("DATA:") + name + ".uid";
        if (path.size() > SFMovieLoader::kMaxMoviePathLength)
        {
            dbTracef("UI -- movie path of %zu characters refused: %s", path.size(), name);
            return nullptr;
        }
        GFxMovieDef* definition = g_loader->CreateMovie(path.c_str());
        if (definition == nullptr)
        {
            // The kit's log is dropped; the reason still reaches the trace.
            dbTracef("%s", g_loader->GetLastError().c_str());
            return nullptr;
        }
        // The reference that CreateMovie returned passes to the resource, so nothing is released
        // here.
        return new ScaleformMovieNamedResource(name, definition);
    }
};

// Loading and flushing must name the same type object, so there is a single one, built on first
// use.
ScaleformTypeInfo& MovieType()
{
    static ScaleformTypeInfo instance;
    return instance;
}

// ------------------------------------------------------------------------------------------
// Loader states

// The kit's own messages are dropped.
class FxLog : public GFxLog
{
public:
    void LogMessage(const char*) override {}
};

class FxPlayerFileOpener : public GFxFileOpener
{
public:
    GFile* OpenFile(const char* url) override
    {
        // The pointer owns the opened file: an invalid one is released on return, while Detach
        // hands the reference of a valid one to the kit.
        GFxPtr<ScaleformFile> file(ScaleformFile::Open(url != nullptr ? url : ""));
        return file->IsValid() ? file.Detach() : nullptr;
    }
};

// Picture imports are resolved by the image loader; everything else is built as the kit does.
class FxURLBuilder : public GFxURLBuilder
{
public:
    void BuildURL(std::string* url, const LocationInfo& location) override
    {
        // For a picture import the string is left exactly as the kit passed it in.
        if (location.use != File_ImageImport)
        {
            DefaultBuildURL(url, location);
        }
    }
};

// A handed-over picture stays its caller's: the info takes a reference of its own.
class FxImageCreator : public GFxImageCreator
{
public:
    GImageInfo* CreateImage(const CreateInfo& info) override
    {
        // A handed-over picture wins over a file name. With neither, the kit gets an info without
        // a picture rather than null; null comes back only when LoadImage fails.
        if (info.image != nullptr)
        {
            info.image->AddRef();
            return GFxNew<GImageInfo>(info.image);
        }
        if (info.fileName != nullptr)
        {
            return SFMovieLoader::LoadImage(info.fileName);
        }
        return GFxNew<GImageInfo>();
    }
};

// "img://name" is the picture `name`.
class FxImageLoader : public GFxImageLoader
{
public:
    GImageInfo* LoadImage(const char* url) override
    {
        const std::string_view text = url != nullptr ? url : "";
        if (text.substr(0, kImageScheme.size()) != kImageScheme)
        {
            return nullptr;
        }
        return SFMovieLoader::LoadImage(url + kImageScheme.size());
    }
};

// "$<digits>" is a localisation id; other texts stay as written.
class FxTranslator : public GFxTranslator
{
public:
    bool Translate(std::u16string* translation, const char16_t* key) override
    {
        // Only the leading '$' is tested; what follows it is not checked here, and the key goes to
        // the localizer whole, '$' included.
        if (translation == nullptr || key == nullptr || key[0] != u'$')
        {
            return false;
        }
        *translation = Localizer::ConvertLocIDToString(key).GetText();
        return true;
    }
};

class FxUserEventHandler : public GFxUserEventHandler
{
public:
    void HandleEvent(GFxMovieView*, int32_t) override {}
};

// The returned pointer owns the new object's first reference. In Create it is a temporary that
// lets go at the end of the statement, so each state lives on only through the reference the
// loader takes.
template <typename T>
GFxPtr<T> Make()
{
    return GFxPtr<T>(GFxNew<T>());
}

// Whether a path with alias names a readable place: a mounted alias, nothing absolute or with
// a drive after it, no ".." part and no control character.
bool IsSafeAliasedPath(const std::string& path)
{
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative, count
    // as below 0x20 and refuse names with non-ASCII letters.
    if (std::any_of(path.begin(), path.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    {
        return false;
    }
    const std::string alias = fs::RetrieveAlias(path);
    if (alias.empty() || !fs::FilePath::IsAliasDefined(alias))
    {
        return false;
    }
    // Skips the alias and the colon after it: "DATA:ui\\a.dds" with the alias "DATA" leaves
    // "ui\\a.dds". A second colon in the rest is refused, so "DATA:C:\\a" fails, as does
    // "DATA:\\a" for its leading separator.
    const std::string_view rest = std::string_view(path).substr(alias.size() + 1);
    if (rest.empty() || fs::IsSeparator(rest.front()) || rest.find(':') != std::string_view::npos)
    {
        return false;
    }
    return fs::ForEachPathPart(rest, [](std::string_view part) { return part != ".."; });
}
}  // namespace

// ------------------------------------------------------------------------------------------
// Life

bool SFMovieLoader::Create(const char* language, GFxMovieParser parser)
{
    // A second call changes nothing, not even the language; Destroy has to come first.
    if (g_loader != nullptr)
    {
        return false;
    }
    // Every state is the game's own; the render configuration gets its renderer from the UI
    // render resources (UIRenderResources::InstallRenderConfig).
    g_loader = std::make_unique<GFxLoader>();
    g_loader->SetLog(Make<FxLog>().Get());
    g_loader->SetFileOpener(Make<FxPlayerFileOpener>().Get());
    g_loader->SetURLBuilder(Make<FxURLBuilder>().Get());
    g_loader->SetImageCreator(Make<FxImageCreator>().Get());
    g_loader->SetImageLoader(Make<FxImageLoader>().Get());
    g_loader->SetRenderConfig(Make<GFxRenderConfig>().Get());
    g_loader->SetTranslator(Make<FxTranslator>().Get());
    g_loader->SetUserEventHandler(Make<FxUserEventHandler>().Get());
    g_loader->SetMovieParser(std::move(parser));  // empty: the kit's description reader
    // Needs g_loader to be set already. Its result is ignored on purpose of the return value: a
    // missing font mapping is logged, yet Create still succeeds.
    LoadFontMapping(language);
    return true;
}

void SFMovieLoader::Destroy()
{
    if (g_loader == nullptr)
    {
        return;
    }
    // Definitions nobody holds go with the loader that read them.
    Inv::Warehouse::Instance().Flush(MovieType());
    // Comes after the flush, so that definitions are released while their loader still exists.
    // From here on LoadResource returns null until the next Create.
    g_loader.reset();
}

GFxLoader* SFMovieLoader::GetLoader()
{
    return g_loader.get();
}

// ------------------------------------------------------------------------------------------
// Movies

GFxMovieDef* SFMovieLoader::CreateMovieDef(const char* name)
{
    Inv::Resource* resource = nullptr;
    if (name != nullptr && *name != '\0')
    {
        resource = Inv::Warehouse::Instance().GetResource(name, MovieType(),
                                                          Inv::Warehouse::kGetImmediate);
    }
    // The cast gives null for missing data as well as for data of another class, so the one test
    // below covers every way a load can fail.
    const auto* movie = resource != nullptr
                            ? dynamic_cast<ScaleformMovieNamedResource*>(resource->GetData())
                            : nullptr;
    if (movie == nullptr || movie->GetMovieDef() == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Note, kContentTypeUI, name != nullptr ? name : "",
                              "Content Missing!");
        return nullptr;
    }
    GFxMovieDef* definition = movie->GetMovieDef();
    // The warehouse record keeps its own reference; this one belongs to the caller, who must
    // release it.
    definition->AddRef();
    return definition;
}

// ------------------------------------------------------------------------------------------
// Pictures

bool SFMovieLoader::MakeImagePath(const char* name, std::string& path)
{
    // `path` is written only on success, so a caller's string is untouched when the name is
    // refused.
    if (name == nullptr || *name == '\0')
    {
        return false;
    }
    std::string full = name;
    // A name without a colon is taken relative to the default picture folder: "hud\\a.dds" gets
    // the folder put in front, while "DATA:hud\\a.dds" stays as it is. The length and path checks
    // below then apply to the full path in both cases.
    if (full.find(':') == std::string::npos)
    {
        if (fs::IsSeparator(full.front()))
        {
            return false;  // absolute
        }
        full = kDefaultImageFolder + full;
    }
    if (full.size() > kMaxImagePathLength || !IsSafeAliasedPath(full))
    {
        return false;
    }
    path = std::move(full);
    return true;
}

GImageInfo* SFMovieLoader::LoadImage(const char* name)
{
    std::string path;
    if (!MakeImagePath(name, path))
    {
        dbContent::LogMessage(dbContent::MT_Note, kContentTypeUI, name != nullptr ? name : "",
                              "Scaleform texture missing");
        return nullptr;
    }
    Inv::Resource* resource = Inv::Warehouse::Instance().GetResource(
        path.c_str(), GImageInvTypeInfo::Instance(), Inv::Warehouse::kGetImmediate);
    // Returns without a message of its own, unlike the refused name above and the empty record
    // below.
    if (resource == nullptr)
    {
        return nullptr;
    }
    const auto* picture = dynamic_cast<GImageNamedResource*>(resource->GetData());
    if (picture == nullptr || picture->GetImage() == nullptr)
    {
        // A record without a picture: the widget shows nothing and the program goes on.
        dbContent::LogMessage(dbContent::MT_Error, kContentTypeUI, path.c_str(),
                              "imageResourceData is NULL, yet GetResourceImmediate returned true!");
        return nullptr;
    }
    GImage* image = picture->GetImage();
    // The info takes over one reference, so one is added first; without it, releasing the info
    // would take away the record's own.
    image->AddRef();
    return GFxNew<GImageInfo>(image, path);
}

void SFMovieLoader::PrecacheImage(const char* name)
{
    // Builds the path the same way as LoadImage, so both ask the warehouse for the same record
    // when given the same name.
    std::string path;
    if (!MakeImagePath(name, path))
    {
        dbContent::LogMessage(dbContent::MT_Note, kContentTypeUI, name != nullptr ? name : "",
                              "Scaleform texture missing");
        return;
    }
    Inv::Warehouse::Instance().GetResource(path.c_str(), GImageInvTypeInfo::Instance(),
                                           Inv::Warehouse::kGetImmediate);
}

void SFMovieLoader::PrecacheMovieTextures(const char* movieName)
{
    // The list lies beside the movie under the same name: "ui\\movies\\x" reads
    // "DATA:ui\\movies\\x.lua". A null name becomes an empty one and ends in the trace below.
    const std::string path =
        std::string("DATA:") + (movieName != nullptr ? movieName : "") + ".lua";
    Velloc state("precache", false);
    // The length is tested first, so an overlong path never reaches the file system.
    if (path.size() > kMaxImagePathLength || !VellocSave::LoadLua(state, path.c_str()))
    {
        dbTracef("SFMovieLoader::PrecacheMovieTextures - Can't find file '%s'", path.c_str());
        return;
    }
    if (state.GetType("Images") != LUA_TTABLE || !state.PushTable("Images"))
    {
        return;
    }
    // Names are copied out first and the pictures loaded only after the table is closed, so no
    // loading happens in the middle of the iteration.
    std::vector<std::string> names;
    for (Velloc::Iterator entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        // Entries that are not strings are skipped, numbers included, although lua_tolstring would
        // convert those.
        if (entry.GetType() != LUA_TSTRING)
        {
            continue;
        }
        entry.PushValue();
        size_t length = 0;
        const char* text = lua_tolstring(state.GetState(), -1, &length);
        if (text != nullptr && length > 0)
        {
            // Lua owns the text and guarantees it only while the value is on the stack, so it is
            // copied before the pop.
            names.emplace_back(text, length);
        }
        // Balances PushValue on every pass; a value left behind would put the wrong item on top
        // for the iterator and for PopTable.
        lua_pop(state.GetState(), 1);
    }
    state.PopTable();
    for (const std::string& name : names)
    {
        PrecacheImage(name.c_str());
    }
}

GImageNamedResource* SFMovieLoader::CreateImageResource(const char* name, const void* bytes,
                                                        int count)
{
    // The upper limit keeps the memcpy below inside the buffer. A count of 0, or null bytes with a
    // count in range, returns null without a trace.
    if (bytes == nullptr || count <= 0 || count > kResourceImageBytes)
    {
        if (count < 0 || count > kResourceImageBytes)
        {
            dbTracef("UI -- picture %s: %d bytes refused", name != nullptr ? name : "", count);
        }
        return nullptr;
    }
    GFxPtr<GImage> image(GFxNew<GImage>());
    image->format = GImage::ARGB8888;
    image->width = kResourceImageSide;
    image->height = kResourceImageSide;
    image->pitch = kResourceImageSide * 4;
    // The buffer has its full size whatever the count, and bytes the caller did not supply stay
    // zero, which in ARGB8888 is transparent black.
    image->data.assign(kResourceImageBytes, 0);
    std::memcpy(image->data.data(), bytes, static_cast<size_t>(count));
    // The local pointer drops its reference on return, so the picture outlives this call only
    // through one held by the resource.
    return new GImageNamedResource(name, image.Get());
}

void SFMovieLoader::SetResourceImage(GImage* image, GImageNamedResource* resource)
{
    // A null resource is ignored; a null image is passed on as it is.
    if (resource != nullptr)
    {
        resource->SetImage(image);
    }
}

// ------------------------------------------------------------------------------------------
// Fonts

std::string SFMovieLoader::GetFontMappingPath(const char* language)
{
    // A language "en" gives "GameAssets/Locale/en/font_mapping.ini". A null language still yields
    // a string, which LoadFontMapping uses only for its log message.
    return std::string("GameAssets/Locale/") + (language != nullptr ? language : "") +
           "/font_mapping.ini";
}

bool SFMovieLoader::LoadFontMapping(const char* language)
{
    if (g_loader == nullptr)
    {
        return false;
    }
    GFxPtr<GFxFontLib> fontLib = Make<GFxFontLib>();
    GFxPtr<GFxFontMap> fontMap = Make<GFxFontMap>();
    // The new, empty library and map replace the old ones before anything is checked, so a failed
    // load leaves no fonts of the previous language behind. Entries added further down reach the
    // loader because it holds these same objects.
    g_loader->SetFontLib(fontLib.Get());
    g_loader->SetFontMap(fontMap.Get());

    const std::string path = GetFontMappingPath(language);
    ConfigFile file;
    // The language becomes a folder name: it never climbs out of the locale folder.
    if (language == nullptr || !fs::FilePath::IsPlainFileName(language) ||
        path.size() > kMaxMoviePathLength || !file.Load(path))
    {
        dbContent::LogMessage(dbContent::MT_Note, kContentTypeFonts, path.c_str(),
                              "Content Missing!");
        return false;
    }
    const std::vector<std::string> sections = file.GetSectionNames();
    if (sections.empty())
    {
        dbContent::LogMessage(dbContent::MT_Error, kContentTypeFonts, path.c_str(),
                              "At least one font mapping is required.");
        return false;
    }
    // Each section maps one font name: the section name is what movies ask for, "file" the movie
    // that holds the font and "font" its name in there. A section "Title" with font "Body" and
    // bold=1 maps Title to Body with MFF_Bold.
    for (const std::string& section : sections)
    {
        file.SelectSection(section.c_str());
        std::string movieName;
        if (!file.GetString("file", movieName))
        {
            continue;
        }
        // Takes over the reference CreateMovieDef added and releases it at the end of the pass. A
        // movie that fails to load skips only its own section.
        GFxPtr<GFxMovieDef> definition(CreateMovieDef(movieName.c_str()));
        std::string fontName;
        if (!definition || !file.GetString("font", fontName))
        {
            continue;
        }
        int32_t bold = 0;
        int32_t italic = 0;
        file.GetInt("bold", bold);
        file.GetInt("italic", italic);
        const auto flags = static_cast<GFxFontMap::MapFontFlags>(
            (bold != 0 ? GFxFontMap::MFF_Bold : 0) | (italic != 0 ? GFxFontMap::MFF_Italic : 0));
        fontLib->AddFontsFrom(definition.Get(), false);
        fontMap->MapFont(section.c_str(), fontName.c_str(), flags, 1.0f);
    }
    // True means the file was read and had sections; it is returned even when every section was
    // skipped.
    return true;
}
