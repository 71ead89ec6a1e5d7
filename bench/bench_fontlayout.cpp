// Text layout through the font database, each path beside FreeType alone in the same run, on
// the null device (fonts need no GL):
// - a 2,000-character paragraph wrapped and justified in 640 pixels, measured by
//   FontDB::MeasureText with every letter cached, beside a walk of FreeType's advances
//   (FT_Get_Advance per character) broken greedily into lines at the same width: unhinted
//   advances (FreeType's fast path) and the hinted ones the typeface itself caches;
// - the first layout of the paragraph on a fresh typeface, every letter measured and
//   rasterised into texture pages, beside FT_Load_Char with FT_LOAD_RENDER for the same
//   letters.
// Both sides draw with the face and pixel size of the sample "Default" font on a 1280 x 720
// display. Making a face (fontconfig, FT_New_Face) is left out of the times on both sides. Times
// are printed, never judged.

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "benchscene.h"
#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/util/resource/warehouse.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "ratioreporter.h"
#include "shared/font/fontdb.h"
#include "shared/font/fonttypefacetypeinfo.h"
#include "shared/fontproxy/fonttypefacefactoryfreetype.h"
#include "shared/fontproxy/fonttypefacefreetype.h"

namespace
{
constexpr int32_t kDisplayWidth = 1280;
constexpr int32_t kDisplayHeight = 720;
constexpr size_t kParagraphLength = 2000;
constexpr const char* kAliasSource = "bench-fontlayout";
constexpr const char* kDefinitionPath = "DATA:Font/Default.fnt";
constexpr const char* kFontName = "Default";
constexpr const char* kFreshName = "BenchFreshTypeface";
// The paragraph's rectangle: 640 pixels across, the whole height down.
constexpr FontTextFormat::Rect kParagraphRect = {0.1f, 0.6f, 0.0f, 1.0f};

// Our own words, picked by a fixed sequence: capitals, digits and punctuation give the letter
// pages some variety.
std::u16string MakeParagraph()
{
    static constexpr const char* kWords[] = {
        "ash",     "ridge",    "the",     "column",  "held",  "its",     "ground",  "while",
        "mortar",  "teams",    "crossed", "a",       "river", "at",      "dawn;",   "Scouts",
        "counted", "17",       "wagons",  "north",   "of",    "quarry,", "and",     "every",
        "banner",  "answered", "signal",  "fires",   "Quick", "jagged",  "wall",    "pikes",
        "brave",   "zealous",  "vow",     "(twice)", "kept.", "Yonder",  "hex-328", "gate!"};
    constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
    std::u16string text;
    uint32_t seed = 12345;
    while (text.size() < kParagraphLength)
    {
        seed = seed * 1664525u + 1013904223u;
        for (const char* c = kWords[(seed >> 16) % kWordCount]; *c != '\0'; ++c)
        {
            text.push_back(static_cast<char16_t>(*c));
        }
        text.push_back(u' ');
    }
    text.resize(kParagraphLength);
    return text;
}

// The distinct characters of the text, in code order.
std::vector<char16_t> DistinctLetters(const std::u16string& text)
{
    std::vector<char16_t> letters(text.begin(), text.end());
    std::sort(letters.begin(), letters.end());
    letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
    return letters;
}

// The null device, the font database with the sample font and a face of FreeType's own at the
// same size, made once for every benchmark.
struct Scene
{
    bool ready = false;
    std::string reason;
    std::u16string paragraph;
    std::vector<char16_t> letters;
    FontTextFormat format;                           // the sample font
    FontTextFormat freshFormat;                      // the fresh typeface of each first layout
    FontTypefaceFactoryFreeType* factory = nullptr;  // owned by the database
    std::unique_ptr<Velloc> definition;              // its "font" table current
    int32_t pixelSize = 0;
    uint32_t lineHeight = 0;
    std::string family;
    std::string faceFile;
    int32_t faceIndex = 0;
    FT_Library library = nullptr;
    FT_Face face = nullptr;  // the walk's face
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

FontTextFormat ParagraphFormat(const char* fontName)
{
    FontTextFormat format;
    format.SetFontName(fontName);
    format.position = kParagraphRect;
    format.layout = kParagraphRect;
    format.wrapMode = FontTextFormat::kWrapLayout;
    format.horizontalAlignment = FontTextFormat::kAlignJustify;
    return format;
}

// A face of the file at the pixel size with its Unicode map; null when FreeType refuses.
FT_Face OpenFace(const Scene& scene)
{
    FT_Face face = nullptr;
    if (FT_New_Face(scene.library, scene.faceFile.c_str(), scene.faceIndex, &face) != 0)
    {
        return nullptr;
    }
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(scene.pixelSize)) != 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
    {
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

bool StartScene(Scene& scene)
{
    if (!fs::FilePath::AddAlias("DATA", kAliasSource, AFL2_SAMPLE_DATA, 0))
    {
        scene.reason = "the data folder could not be mounted";
        return false;
    }
    if (!pm::StartOffscreenDevice(false, kDisplayWidth, kDisplayHeight, scene.reason) ||
        !FontDB::Create())
    {
        return false;
    }
    FontDB& fonts = *FontDB::Instance();
    auto factory = std::make_unique<FontTypefaceFactoryFreeType>();
    scene.factory = factory.get();
    fonts.RegisterTypefaceFactory(std::move(factory));
    const auto* typeface = dynamic_cast<FontTypefaceFreeType*>(
        fonts.LoadFontDefinition(kDefinitionPath) ? fonts.FindTypeface(kFontName) : nullptr);
    if (typeface == nullptr)
    {
        scene.reason = std::string(kDefinitionPath) + " did not load through FreeType";
        return false;
    }
    scene.pixelSize = typeface->GetFaceMetrics().pixelSize;
    scene.lineHeight = typeface->GetLineHeight();

    scene.definition = std::make_unique<Velloc>();
    bool bold = false;
    if (!VellocSave::LoadLua(*scene.definition, kDefinitionPath) ||
        !scene.definition->PushTable("font") || !scene.definition->GetString("name", scene.family))
    {
        scene.reason = "the font definition could not be read again";
        return false;
    }
    scene.definition->GetBoolean("bold", bold);
    if (!scene.factory->FindFaceFile(scene.family, bold, scene.faceFile, scene.faceIndex) ||
        FT_Init_FreeType(&scene.library) != 0 || (scene.face = OpenFace(scene)) == nullptr)
    {
        scene.reason = "FreeType could not open the face of " + scene.family;
        return false;
    }

    scene.paragraph = MakeParagraph();
    scene.letters = DistinctLetters(scene.paragraph);
    scene.format = ParagraphFormat(kFontName);
    scene.freshFormat = ParagraphFormat(kFreshName);
    return true;
}

Scene* FontScene(benchmark::State& state)
{
    return StartedScene(state, TheScene(), StartScene);
}

void StopScene()
{
    Scene& scene = TheScene();
    if (scene.face != nullptr)
    {
        FT_Done_Face(scene.face);
    }
    if (scene.library != nullptr)
    {
        FT_Done_FreeType(scene.library);
    }
    scene.definition.reset();
    FontDB::Destroy();
    pm::Device::Shutdown();
    fs::FilePath::RemoveAlias("DATA", kAliasSource);
}

void SetCharacterCounters(benchmark::State& state, const Scene& scene)
{
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.paragraph.size()));
}

// The reference layout: FreeType's advance of every character, the lines broken where the
// running width reaches the limit (after the last blank before that glyph, or before the glyph
// when the line has none; a glyph alone stays alone), each line justified over its blanks.
struct WalkResult
{
    uint32_t lines = 0;
    float right = 0.0f;
    float bottom = 0.0f;
};

WalkResult WalkFreeType(FT_Face face, const std::u16string& text, uint32_t lineHeight,
                        FT_Int32 loadFlags, std::vector<uint32_t>& advances)
{
    const float sx = 1.0f / kDisplayWidth;
    const float sy = 1.0f / kDisplayHeight;
    const float available = kParagraphRect.right - kParagraphRect.left;
    const auto limit = static_cast<uint32_t>(available * kDisplayWidth);
    advances.clear();
    for (const char16_t c : text)
    {
        FT_Fixed advance = 0;
        FT_Get_Advance(face, FT_Get_Char_Index(face, c), loadFlags, &advance);
        advances.push_back(static_cast<uint32_t>((advance + 0x8000) >> 16));
    }

    WalkResult result;
    const auto placeLine = [&](size_t first, size_t end)
    {
        uint32_t width = 0;
        uint32_t blanks = 0;
        for (size_t i = first; i < end; ++i)
        {
            width += advances[i];
            blanks += text[i] == u' ' ? 1u : 0u;
        }
        const float extra =
            blanks == 0 ? 0.0f : (available - static_cast<float>(width) * sx) / blanks;
        const float right = kParagraphRect.left + static_cast<float>(width) * sx +
                            extra * static_cast<float>(blanks);
        result.right = std::max(result.right, right);
        ++result.lines;
    };
    size_t start = 0;
    uint32_t sum = 0;
    size_t i = 0;
    while (i < text.size())
    {
        sum += advances[i];
        if (sum < limit)
        {
            ++i;
            continue;
        }
        size_t next = i;
        if (i == start)
        {
            next = i + 1;
        }
        else
        {
            for (size_t g = i; g > start; --g)
            {
                if (text[g] == u' ')
                {
                    next = g + 1;
                    break;
                }
            }
        }
        placeLine(start, next);
        start = i = next;
        sum = 0;
    }
    if (sum != 0)
    {
        placeLine(start, text.size());
    }
    result.bottom = kParagraphRect.top + static_cast<float>(result.lines * lineHeight) * sy;
    return result;
}

// The paragraph measured by the database, every letter already in its typeface's cache.
void BM_FontDBMeasureCached(benchmark::State& state)
{
    Scene* scene = FontScene(state);
    if (scene == nullptr)
    {
        return;
    }
    FontDB& fonts = *FontDB::Instance();
    fonts.MeasureText(scene->paragraph, scene->format);
    for (auto _ : state)
    {
        const FontDB::Rect bounds = fonts.MeasureText(scene->paragraph, scene->format);
        benchmark::DoNotOptimize(bounds);
    }
    SetCharacterCounters(state, *scene);
}
BENCHMARK(BM_FontDBMeasureCached)->Unit(benchmark::kMicrosecond);

void RunAdvanceWalk(benchmark::State& state, FT_Int32 loadFlags)
{
    Scene* scene = FontScene(state);
    if (scene == nullptr)
    {
        return;
    }
    std::vector<uint32_t> advances;
    advances.reserve(scene->paragraph.size());
    for (auto _ : state)
    {
        const WalkResult result =
            WalkFreeType(scene->face, scene->paragraph, scene->lineHeight, loadFlags, advances);
        benchmark::DoNotOptimize(result);
    }
    SetCharacterCounters(state, *scene);
}

// Unhinted advances: FreeType's fast path, read from the face's metrics table.
void BM_FreeTypeAdvanceWalk(benchmark::State& state)
{
    RunAdvanceWalk(state, FT_LOAD_NO_HINTING);
}
BENCHMARK(BM_FreeTypeAdvanceWalk)->Unit(benchmark::kMicrosecond);

// Hinted advances, as the typeface measures its letters: FreeType loads each glyph for them.
void BM_FreeTypeHintedAdvanceWalk(benchmark::State& state)
{
    RunAdvanceWalk(state, FT_LOAD_DEFAULT);
}
BENCHMARK(BM_FreeTypeHintedAdvanceWalk)->Unit(benchmark::kMicrosecond);

// The first layout on a typeface made just before (outside the time) from the sample font's
// definition: every letter is measured, placed in a page and rasterised into it.
void BM_FontDBFirstLayout(benchmark::State& state)
{
    Scene* scene = FontScene(state);
    if (scene == nullptr)
    {
        return;
    }
    FontDB& fonts = *FontDB::Instance();
    Inv::Warehouse& warehouse = Inv::Warehouse::Instance();
    for (auto _ : state)
    {
        state.PauseTiming();
        // The database's own fonts are held; only the last fresh typeface goes.
        warehouse.Flush(FontTypefaceTypeInfo::Instance());
        std::unique_ptr<FontTypeface> typeface =
            scene->factory->Create(kFreshName, kDefinitionPath, *scene->definition);
        if (typeface == nullptr ||
            warehouse.AddResource(typeface.get(), FontTypefaceTypeInfo::Instance()) == nullptr)
        {
            state.SkipWithError("the fresh typeface could not be made");
            break;
        }
        typeface.release();
        state.ResumeTiming();
        const FontDB::Rect bounds = fonts.MeasureText(scene->paragraph, scene->freshFormat);
        benchmark::DoNotOptimize(bounds);
    }
    fonts.MeasureText(u"", scene->format);  // no glyph of the fresh typeface is kept
    warehouse.Flush(FontTypefaceTypeInfo::Instance());
    state.counters["letters"] = static_cast<double>(scene->letters.size());
    SetCharacterCounters(state, *scene);
}
BENCHMARK(BM_FontDBFirstLayout)->Unit(benchmark::kMicrosecond);

// The reference: a fresh face (outside the time), each distinct letter loaded and rendered.
void BM_FreeTypeRenderLetters(benchmark::State& state)
{
    Scene* scene = FontScene(state);
    if (scene == nullptr)
    {
        return;
    }
    FT_Face face = nullptr;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (face != nullptr)
        {
            FT_Done_Face(face);
        }
        face = OpenFace(*scene);
        if (face == nullptr)
        {
            state.SkipWithError("FreeType could not open the face");
            break;
        }
        state.ResumeTiming();
        for (const char16_t letter : scene->letters)
        {
            FT_Load_Char(face, letter, FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    if (face != nullptr)
    {
        FT_Done_Face(face);
    }
    state.counters["letters"] = static_cast<double>(scene->letters.size());
    SetCharacterCounters(state, *scene);
}
BENCHMARK(BM_FreeTypeRenderLetters)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter)
{
    reporter.PrintRatio(
        "fontlayout", "measuring the 2,000-character justified paragraph with cached letters",
        "BM_FontDBMeasureCached", "the FreeType advance walk", "BM_FreeTypeAdvanceWalk", 1.5);
    reporter.PrintRatio("fontlayout", "measuring it with cached letters", "BM_FontDBMeasureCached",
                        "the walk of hinted advances", "BM_FreeTypeHintedAdvanceWalk");
    reporter.PrintRatio(
        "fontlayout", "the first, rasterising layout on a fresh typeface", "BM_FontDBFirstLayout",
        "FT_Load_Char with FT_LOAD_RENDER of the same letters", "BM_FreeTypeRenderLetters", 2.0);
}

double Pixels(float from, float to, int32_t side)
{
    return static_cast<double>((to - from) * static_cast<float>(side));
}

// Both layouts of the paragraph side by side, so that a reader sees they did the same work.
void PrintLayouts()
{
    Scene& scene = TheScene();
    if (!scene.ready)
    {
        return;
    }
    FontDB& fonts = *FontDB::Instance();
    const uint32_t ours = fonts.CountTextLines(scene.paragraph, scene.format);
    const FontDB::Rect bounds = fonts.MeasureText(scene.paragraph, scene.format);
    std::printf("fontlayout: %s at %d px, %zu letters: %u lines, %.0f x %.0f px (font database)\n",
                scene.family.c_str(), scene.pixelSize, scene.letters.size(), ours,
                Pixels(bounds.left, bounds.right, kDisplayWidth),
                Pixels(bounds.top, bounds.bottom, kDisplayHeight));
    FontTypeface& typeface = *fonts.FindTypeface(kFontName);
    std::vector<uint32_t> advances;
    const std::pair<const char*, FT_Int32> walks[] = {{"FreeType walk", FT_LOAD_NO_HINTING},
                                                      {"hinted walk", FT_LOAD_DEFAULT}};
    for (const auto& [name, flags] : walks)
    {
        const WalkResult walk =
            WalkFreeType(scene.face, scene.paragraph, scene.lineHeight, flags, advances);
        size_t differing = 0;
        for (size_t i = 0; i < scene.paragraph.size(); ++i)
        {
            const FontTypeface::Letter* letter = typeface.GetLetter(scene.paragraph[i]);
            differing += letter == nullptr || typeface.GetAdvance(letter, nullptr) != advances[i];
        }
        std::printf(
            "fontlayout: the same paragraph: %u lines, %.0f x %.0f px, %zu advances unlike the "
            "typeface's (%s)\n",
            walk.lines, Pixels(kParagraphRect.left, walk.right, kDisplayWidth),
            Pixels(kParagraphRect.top, walk.bottom, kDisplayHeight), differing, name);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    PrintLayouts();
    StopScene();
    benchmark::Shutdown();
    return 0;
}
