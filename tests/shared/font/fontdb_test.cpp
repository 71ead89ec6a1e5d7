/*
 * Tests how the font database loads, names, measures, draws and reloads fonts, with fake typefaces
 * and a recording renderer in place of real ones. The fixture starts a device, maps an alias onto
 * a temporary folder, creates the single database and hands it the renderer and the factory. Tests
 * then load definition files and check return values, traces or recorded quads. The raw pointers
 * to the database and renderer are good only until the database is destroyed, and tear-down undoes
 * the set-up in reverse order because the database works over the device.
 */
#include "shared/font/fontdb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/debug/fatalhandler.h"
#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "fakefont.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
using fonttest::FakeFactory;
using fonttest::FakeTypeface;
using fonttest::RecordingRender;

// Holds no font name, because the database names a font after its file: "Mono.fnt" becomes "Mono".
// The type differs in case from the registered "Fake", so loading it also relies on a match that
// ignores case.
constexpr const char* kDefinition = "font = { type = \"fake\", sizeDefault = 12 }\n";

// A database over a null device of 800 x 600 with the factory "Fake" and a recording
// renderer, and a folder "FONTTEST:" for definition files.
class FontDBTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        // The device comes first, since the database takes its layout size from the display.
        ASSERT_TRUE(testsupport::StartTestDevice(false, 800, 600, reason)) << reason;
        ASSERT_TRUE(fs::FilePath::AddAlias("FONTTEST", "fonts", m_folder.Path(), 0));
        ASSERT_TRUE(FontDB::Create());
        m_db = FontDB::Instance();
        auto render = std::make_unique<RecordingRender>();
        // Taken before the move below, after which the database owns the renderer. Tests use this
        // pointer to read the recorded calls.
        m_render = render.get();
        m_db->SetRenderer(std::move(render));
        m_db->RegisterTypefaceFactory(std::make_unique<FakeFactory>("Fake", &m_creations));
    }
    void TearDown() override
    {
        FontDB::Destroy();
        fs::FilePath::RemoveAlias("FONTTEST", "fonts");
        testsupport::StopTestDevice();
    }

    // Returns the path under the alias and not the one on disk, so loads go through the alias and
    // messages can be matched against a fixed text such as "FONTTEST:Other.fnt".
    std::string Write(const std::string& name, const std::string& content = kDefinition)
    {
        m_folder.Write(name, content);
        return "FONTTEST:" + name;
    }
    size_t QuadCount() const
    {
        // Adds up all the recorded calls since the list was last cleared, so the result does not
        // depend on how the text was split into draws. Calls for rectangles hold no quads and add
        // 0.
        size_t quads = 0;
        for (const RecordingRender::Call& call : m_render->calls)
        {
            quads += call.quads.size();
        }
        return quads;
    }

    testsupport::TempFolder m_folder;
    FontDB* m_db = nullptr;
    RecordingRender* m_render = nullptr;
    int m_creations = 0;
};

TEST_F(FontDBTest, CreateOnceAndLayoutFromTheDisplay)
{
    // SetUp has already created the instance, and a second one is refused.
    EXPECT_FALSE(FontDB::Create());
    EXPECT_EQ(m_db->GetLayoutWidth(), 800);
    EXPECT_EQ(m_db->GetLayoutHeight(), 600);
}

TEST_F(FontDBTest, DefinitionFilesAndTheirFailures)
{
    struct Case
    {
        const char* file;
        const char* content;
        bool loaded;
        // Text to look for in the traces, or null where the case looks for none.
        const char* message;
    };
    // The failing cases stop at successive stages: parsing, the "font" table, its type, a factory
    // for that type, and at last the typeface itself, which is created but reports that it is not
    // valid.
    const Case cases[] = {
        {"Mono.fnt", kDefinition, true, nullptr},
        {"Upper.fnt", "font = { type = \"FAKE\" }", true, nullptr},  // any case
        {"Broken.fnt", "font = {", false, "Unable to load font definition file (FONTTEST:"},
        {"NoTable.fnt", "font = 3", false, "Missing \"font\" table in font definition file"},
        {"NoType.fnt", "font = { }", false, "Unknown font type () used in font definition"},
        {"Other.fnt", "font = { type = \"Windows\" }", false,
         "Unable to create Windows font from (FONTTEST:Other.fnt)"},
        {"Invalid.fnt", "font = { type = \"Fake\", valid = false }", false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        testsupport::TraceCapture traces(c.message != nullptr ? c.message : "\x01");
        EXPECT_EQ(m_db->LoadFontDefinition(Write(c.file, c.content).c_str()), c.loaded);
        EXPECT_EQ(traces.Count(), c.message != nullptr ? 1u : 0u);
    }
    // Only Mono and Upper remain, as the five failed loads leave no font behind. The lookup of
    // "mono" shows that case does not matter when a font is searched for.
    EXPECT_EQ(m_db->GetLoadedFontCount(), 2u);
    EXPECT_NE(m_db->FindTypeface("mono"), nullptr);
    EXPECT_EQ(m_db->FindTypeface("Invalid"), nullptr);
}

TEST_F(FontDBTest, TheFirstFontOfANameWinsAndTheFirstFontIsTheDefault)
{
    // A font's name comes from the file name alone, so the two Mono files in different folders
    // clash.
    m_folder.Write("a/Mono.fnt", kDefinition);
    m_folder.Write("b/Mono.fnt", kDefinition);
    m_folder.Write("b/Sans.fnt", kDefinition);
    EXPECT_TRUE(m_db->LoadFontDefinition("FONTTEST:a/Mono.fnt"));
    testsupport::TraceCapture traces;
    EXPECT_FALSE(m_db->LoadFontDefinition("FONTTEST:b/Mono.fnt"));  // dropped silently
    EXPECT_EQ(traces.Count(), 0u);
    // The folder holds the duplicate Mono and a new Sans. The duplicate is passed over without
    // failing the folder, and Sans brings the count to 2.
    EXPECT_TRUE(m_db->LoadFontFolder("FONTTEST:b"));
    EXPECT_EQ(m_db->GetLoadedFontCount(), 2u);
    // Both files have the same content, so only the path shows that the first one was kept.
    EXPECT_EQ(m_db->FindTypeface("Mono")->GetDefinitionPath(), "FONTTEST:a/Mono.fnt");
    EXPECT_EQ(m_db->GetDefaultFontName(), "Mono");
}

TEST_F(FontDBTest, EmptyFontNamesAndTheDefaultFont)
{
    ASSERT_TRUE(m_db->LoadFontDefinition(Write("Mono.fnt").c_str()));
    // The simple forms take the default font for an empty name...
    EXPECT_FLOAT_EQ(m_db->GetFontHeight(""), FakeTypeface::kLineHeight / 600.0f);
    m_db->DrawText({0.0f, 1.0f, 0.0f, 1.0f}, u"ab", "", 0xFFFFFFFF, false, false);
    EXPECT_EQ(QuadCount(), 2u);
    FontTextFormat format;
    format.position = format.layout = {0.0f, 1.0f, 0.0f, 1.0f};
    // The font name in the format is still empty, yet the result has a width: measuring falls back
    // to the default font even though it takes a format.
    const FontDB::Rect measured = m_db->MeasureText(u"ab", format);
    EXPECT_GT(measured.right, measured.left);
    // ... the format forms use the name as given.
    testsupport::TraceCapture traces("Cannot find unknown font ()");
    // Drops the two quads of the simple form, so that the count below covers this draw alone.
    m_render->calls.clear();
    m_db->DrawText(format, u"ab");
    EXPECT_EQ(QuadCount(), 0u);
    EXPECT_EQ(m_db->CountTextLines(u"ab", format), 0u);
    uint32_t hit = 0;
    EXPECT_FALSE(m_db->HitTestText(u"ab", format, 0.0f, 0.0f, hit));
    EXPECT_EQ(m_db->GetLinesHeight(format, 2.0f), 0.0f);
    // One trace for each of the four calls above: draw, line count, hit test and height.
    EXPECT_EQ(traces.Count(), 4u);
    format.SetFontName("Mono");
    format.lineSpacingBelow = 0.01f;
    // The spacing is a fraction of the layout height and is added to each line: 2 * (0.0333 +
    // 0.01) is about 0.0867.
    EXPECT_FLOAT_EQ(m_db->GetLinesHeight(format, 2.0f), 2.0f * (20.0f / 600.0f + 0.01f));
    // The line break at the end does not open a third line.
    EXPECT_EQ(m_db->CountTextLines(u"a\nb\n", format), 2u);
    EXPECT_TRUE(m_db->HitTestText(u"ab", format, 0.5f, 0.0f, hit));
    EXPECT_EQ(hit, 1u);
}

TEST_F(FontDBTest, LongFontNamesAreCutTo31Characters)
{
    const std::string name31(31, 'n');
    ASSERT_TRUE(m_db->LoadFontDefinition(Write(name31 + ".fnt").c_str()));
    // The name asked for has 36 characters. Cut to 31 it equals the name of the loaded font, so
    // the letter is drawn; without the cut no font would match and there would be no quad.
    m_db->DrawText({0.0f, 1.0f, 0.0f, 1.0f}, u"a", name31 + "nnnnn", 0xFFFFFFFF, false, false);
    EXPECT_EQ(QuadCount(), 1u);
}

TEST_F(FontDBTest, ASecondFactoryOfTheSameNameIsFatal)
{
    // Turns a fatal error into an exception that the test can catch, for as long as this object
    // lives.
    dbFatal::ScopedThrowingHandler fatal;
    // SetUp registered "Fake", which counts as the same name because case is ignored.
    EXPECT_THROW(m_db->RegisterTypefaceFactory(std::make_unique<FakeFactory>("FAKE")),
                 dbFatal::FatalException);
    m_db->RegisterTypefaceFactory(std::make_unique<FakeFactory>("FreeType"));
}

TEST_F(FontDBTest, ARenderBracketLaysOutOverTheViewport)
{
    ASSERT_TRUE(m_db->LoadFontDefinition(Write("Mono.fnt").c_str()));
    // The left half of the display, which gives a layout width of 0.5 * 800 = 400 pixels inside
    // the bracket.
    m_render->viewport = {0.0f, 0.5f, 0.0f, 1.0f};
    // Gives the advance of the first letter as a layout fraction, taken from the distance between
    // the two pens. The list is cleared first so that the last call belongs to this draw.
    const auto firstAdvance = [this]
    {
        m_render->calls.clear();
        m_db->DrawText({0.0f, 1.0f, 0.0f, 1.0f}, u"ab", "Mono", 0xFFFFFFFF, false, false);
        const std::vector<TextQuad>& quads = m_render->calls.back().quads;
        return quads.at(1).penX - quads.at(0).penX;
    };
    m_db->BeginRender();
    EXPECT_EQ(m_render->begins, 1);
    EXPECT_EQ(m_db->GetLayoutWidth(), 400);
    // Inside the bracket the letter's 8 pixels are a fraction of 400, so the advance is 0.02.
    // After EndRender they are a fraction of 800 again, and it is 0.01.
    EXPECT_FLOAT_EQ(firstAdvance(), 8.0f * 2.0f / 800.0f);  // a pixel is 2 / display width
    m_db->EndRender();
    EXPECT_EQ(m_render->ends, 1);
    EXPECT_EQ(m_db->GetLayoutWidth(), 800);
    EXPECT_FLOAT_EQ(firstAdvance(), 8.0f / 800.0f);
}

TEST_F(FontDBTest, AModeChangeReloadsEveryFontAndKeepsTheDefault)
{
    ASSERT_TRUE(m_db->LoadFontDefinition(Write("Mono.fnt").c_str()));
    ASSERT_TRUE(m_db->LoadFontDefinition(Write("Sans.fnt").c_str()));
    ASSERT_EQ(m_creations, 2);
    // Starts from the current mode so that only the size changes.
    pm::ModeSettings mode = pm::Device::Instance()->GetMode();
    mode.width = 1024;
    mode.height = 768;
    ASSERT_TRUE(pm::Device::Instance()->SetMode(mode));
    // The fonts are made again before SetMode returns: two creations from the loads and two from
    // the reload.
    EXPECT_EQ(m_creations, 4);
    EXPECT_EQ(m_db->GetLoadedFontCount(), 2u);
    EXPECT_EQ(m_db->GetDefaultFontName(), "Mono");
    EXPECT_EQ(m_db->GetLayoutHeight(), 768);
    EXPECT_NE(m_db->FindTypeface("Sans"), nullptr);
}
}  // namespace
