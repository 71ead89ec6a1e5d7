/*
 * Checks how movies, pictures, fonts and texts get from names to loaded objects, against small
 * files written to a temporary folder. A test writes its files, creates the loader, asks for
 * something by name and then looks at the result, the files that were opened and the messages that
 * were reported. Loader, path aliases, warehouse and working folder are shared by the process, so
 * they are set up and undone around a test. Most tests read movies with a stub parser; those that
 * need real definitions or views use the runtime's.
 */
#include "game/scaleform/sfmovieloader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/prismel/ddsfile.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/configfile.h"
#include "engine/util/resource/warehouse.h"
#include "game/scaleform/scaleformfile.h"
#include "game/scaleform/sfimageresource.h"
#include "game/scaleform/sfrendertarget.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "support/contentcapture.h"
#include "support/fatalmessage.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// A definition that only knows its file: enough to see which file a movie name loaded.
class FileOnlyMovieDef : public GFxMovieDef
{
public:
    // The url is kept as a copy, because the parser only receives a pointer to it.
    explicit FileOnlyMovieDef(std::string url) : m_url(std::move(url)) {}
    float GetWidth() const override { return 1.0f; }
    float GetHeight() const override { return 1.0f; }
    float GetFrameRate() const override { return 30.0f; }
    uint32_t GetClipCount() const override { return 1; }
    const char* GetFileURL() const override { return m_url.c_str(); }
    // No view can be made from this definition. Tests that need one create the loader without the
    // stub parser.
    GFxMovieView* CreateInstance(bool) override { return nullptr; }

private:
    std::string m_url;
};

// Reads every file that starts with "movie" as a definition.
GFxMovieDef* ParseFileOnly(const char* url, std::string_view bytes, std::string* error)
{
    // Taking five characters of a shorter or empty file just gives fewer, so such a file fails the
    // comparison and needs no length check.
    if (bytes.substr(0, 5) != "movie")
    {
        *error = std::string("UI -- ") + url + ": not a movie";
        // A null result together with the error text is the parser's way to fail. The loader
        // writes that text to the trace, which the test with "broken.uid" relies on.
        return nullptr;
    }
    return GFxNew<FileOnlyMovieDef>(url);
}

// The files a test opened, in order.
class OpenLog : public fs::FilePath::Listener
{
public:
    void OnFileOpened(const fs::FilePath::OpenEvent& event) override
    {
        // The event's path has no "DATA:" in front, so expected lists start at the folder below
        // the alias. The text is copied, so the log does not depend on the event.
        paths.emplace_back(event.relativePath);
    }
    std::vector<std::string> paths;
};

// All pixels have the one colour. The tests mostly tell files apart by size, so the size matters
// more than the content.
std::string PngBytes(int32_t width, int32_t height, uint32_t argb)
{
    const std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height),
                                       argb);
    const std::vector<uint8_t> bytes = pm::EncodePNG(pixels.data(), width, height);
    return std::string(bytes.begin(), bytes.end());
}

std::string DdsBytes(int32_t width, int32_t height)
{
    pm::DDSData data{};
    data.format.width = width;
    data.format.height = height;
    data.format.texelType = pm::Texture::kTexelColour32Alpha;
    // Four bytes for each pixel. The factors are widened before multiplying, so the product is
    // formed in size_t.
    data.bytes.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0x40);
    const std::vector<uint8_t> bytes = pm::WriteDDS(data);
    return std::string(bytes.begin(), bytes.end());
}

// A folder mounted as "DATA:" and made the working folder for one test, and the loader over
// it (its movies read by ParseFileOnly). The warehouse forgets every movie and picture after
// each test.
class LoaderTest : public ::testing::Test
{
protected:
    // The old working folder has to be read before it is changed. The change is needed because the
    // font mapping is looked for under "GameAssets/Locale" relative to the working folder, not
    // through the alias.
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "sfloadertest", m_folder.Path(), 0));
        m_previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.Path());
    }
    // The loader goes first, while the alias and the warehouse it uses are still in place. The
    // working folder is restored before the temporary folder is removed with the fixture. Loader
    // and listener are taken down even in tests that never created them.
    void TearDown() override
    {
        SFMovieLoader::Destroy();
        fs::FilePath::RemoveListener("sfloadertest");
        Inv::Warehouse::Instance().Flush();
        std::filesystem::current_path(m_previousFolder);
        fs::FilePath::RemoveAlias("DATA", "sfloadertest");
    }

    // Must be called after the mapping file is written, since the fonts are read during creation.
    // The assertion leaves only this helper when it fails, not the test that called it. Without a
    // mapping file the loader is still created, but a content message is reported.
    void CreateLoader(const char* language = "english")
    {
        ASSERT_TRUE(SFMovieLoader::Create(language, ParseFileOnly));
    }
    // Writes the file below the folder and returns its "DATA:" path.
    std::string Write(const std::string& name, const std::string& content)
    {
        m_folder.Write(name, content);
        return "DATA:" + name;
    }
    void WriteFontMapping(const std::string& text)
    {
        m_folder.Write("GameAssets/Locale/english/font_mapping.ini", text);
    }
    // Called after CreateLoader, so that files opened while creating the loader do not appear in
    // the log.
    void ListenToOpens() { ASSERT_TRUE(fs::FilePath::AddListener("sfloadertest", &m_opens)); }

    testsupport::TempFolder m_folder;
    std::filesystem::path m_previousFolder;
    // Registered by address, which is why TearDown removes the listener before this member is
    // destroyed.
    OpenLog m_opens;
};

// ------------------------------------------------------------------------------------------
// Files

using ScaleformFileTest = LoaderTest;

TEST_F(ScaleformFileTest, SeeksFromEachOriginWithinTheFile)
{
    // The result is the new position, held between 0 and the length of 100. From the start, 150
    // gives 100. From position 40, -50 gives 0. From the end, an offset of 10 gives 100 - 10 = 90,
    // and -10 would be 110 and gives 100. The unknown origin 7 gives -1.
    struct Case
    {
        int32_t start;
        int32_t offset;
        int32_t origin;
        int32_t expected;
    };
    // From the end the offset counts backwards: length - offset.
    const Case cases[] = {
        {0, 10, 0, 10},   {0, 150, 0, 100}, {0, -5, 0, 0},   {40, 10, 1, 50},
        {40, -50, 1, 0},  {40, 70, 1, 100}, {0, 10, 2, 90},  {0, 0, 2, 100},
        {0, -10, 2, 100}, {0, 130, 2, 0},   {40, 10, 7, -1},
    };
    const std::string path = Write("hundred.bin", std::string(100, 'x'));
    for (const Case& c : cases)
    {
        GFxPtr<ScaleformFile> file(ScaleformFile::Open(path));
        ASSERT_TRUE(file->IsValid());
        // Puts the file at the start position first, because origin 1 counts from there. The other
        // origins ignore it.
        ASSERT_EQ(file->Seek(c.start, GFile::SeekSet), c.start);
        EXPECT_EQ(file->Seek(c.offset, c.origin), c.expected)
            << "start " << c.start << " offset " << c.offset << " origin " << c.origin;
    }
}

TEST_F(ScaleformFileTest, ReadsThroughTheAliasAndStopsAtTheEnd)
{
    GFxPtr<ScaleformFile> file(ScaleformFile::Open(Write("ui/five.bin", "abcde")));
    ASSERT_TRUE(file->IsValid());
    // The path is reported as it was asked for, with the alias, and not as the real file name on
    // disk.
    EXPECT_STREQ(file->GetFilePath(), "DATA:ui/five.bin");
    EXPECT_EQ(file->GetLength(), 5);
    EXPECT_EQ(file->GetErrorCode(), 0);
    uint8_t buffer[8] = {};
    EXPECT_EQ(file->Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, buffer + 3), "abc");
    EXPECT_EQ(file->Tell(), 3);
    EXPECT_EQ(file->BytesAvailable(), 2);
    // The result is the new position, 3 + 1 = 4, and not the number of bytes skipped.
    EXPECT_EQ(file->SkipBytes(1), 4);
    // Asks for 8 with one byte left and gets 1. A short read is not an error, and a negative count
    // reads nothing.
    EXPECT_EQ(file->Read(buffer, 8), 1);
    EXPECT_EQ(buffer[0], 'e');
    EXPECT_EQ(file->Read(buffer, -1), 0);
    EXPECT_EQ(file->Write(buffer, 1), -1);
    EXPECT_FALSE(file->IsWritable());
    EXPECT_TRUE(file->Close());
    EXPECT_FALSE(file->IsValid());
}

// Without a stream (a missing file, or after Close) every operation reports failure, and the
// loader's file opener gives no file at all.
TEST_F(ScaleformFileTest, WithoutAStreamEveryOperationFails)
{
    // Open returns an object even when there is no file, so callers have to ask IsValid and not
    // test the pointer. The loader's file opener is different and returns null.
    GFxPtr<ScaleformFile> missing(ScaleformFile::Open("DATA:absent.bin"));
    GFxPtr<ScaleformFile> closed(ScaleformFile::Open(Write("present.bin", "abc")));
    ASSERT_TRUE(closed->IsValid());
    // Closing drops the stream and the path, which leaves the object in the same state as one
    // whose file was never found.
    closed->Close();
    for (ScaleformFile* file : {missing.Get(), closed.Get()})
    {
        uint8_t buffer[4];
        EXPECT_FALSE(file->IsValid());
        EXPECT_EQ(file->GetFilePath(), nullptr);
        EXPECT_EQ(file->Tell(), -1);
        EXPECT_EQ(file->LGetLength(), -1);
        EXPECT_EQ(file->GetErrorCode(), -1);
        EXPECT_EQ(file->Read(buffer, 4), -1);
        EXPECT_EQ(file->Seek(10, GFile::SeekEnd), -1);
        EXPECT_EQ(file->BytesAvailable(), -1);
        EXPECT_FALSE(file->Flush());
    }
    CreateLoader();
    EXPECT_EQ(SFMovieLoader::GetLoader()->GetFileOpener()->OpenFile("DATA:absent.bin"), nullptr);
}

// ------------------------------------------------------------------------------------------
// Pictures

TEST_F(LoaderTest, PictureNamesFollowThePathRules)
{
    // Files that share a name differ in width, so the width shows which one was chosen: 4 for the
    // DDS and 2 for the PNG of "both". The .tga file holds readable PNG bytes, so what keeps it
    // from loading is its extension and not its content.
    Write("UI/Textures/ordovars/plain.png", PngBytes(3, 2, 0xFF00FF00));
    Write("art/both.dds", DdsBytes(4, 4));
    Write("art/both.png", PngBytes(2, 2, 0xFF0000FF));
    Write("art/onlypng.png", PngBytes(5, 1, 0xFF0000FF));
    Write("art/other.tga", PngBytes(5, 1, 0xFF0000FF));
    Write("UI/Textures/ordovars/sub/deep.png", PngBytes(6, 6, 0xFF000000));
    struct Case
    {
        const char* name;
        uint32_t width;  // 0: refused (no picture); 8: the magenta stand-in
        const char* opened;
        bool missingMessage;
    };
    const Case cases[] = {
        // No alias: the default folder.
        {"plain", 3, "UI/Textures/ordovars/plain.png", false},
        {"sub\\deep.png", 6, "UI/Textures/ordovars/sub/deep.png", false},
        // An alias: as written.
        {"DATA:art/onlypng.png", 5, "art/onlypng.png", false},
        // No extension: DDS first, then PNG.
        {"DATA:art/both", 4, "art/both.dds", false},
        {"DATA:art/onlypng", 5, "art/onlypng.png", false},
        {"DATA:art/both.png", 2, "art/both.png", false},
        // Another extension is tried neither way.
        {"DATA:art/other.tga", 8, "", true},
        {"DATA:art/absent", 8, "", true},
        // Refused: climbing out, absolute, unknown alias or drive, empty.
        {"../secret", 0, "", true},
        {"DATA:art/../../secret.png", 0, "", true},
        {"/etc/passwd", 0, "", true},
        {"DATA:/etc/passwd", 0, "", true},
        {"NOSUCH:art/both", 0, "", true},
        {"C:\\art\\both.png", 0, "", true},
        {"", 0, "", true},
    };
    CreateLoader();
    // The listener stays for all rows and the log is emptied at the start of each.
    ListenToOpens();
    for (const Case& c : cases)
    {
        m_opens.paths.clear();
        // Starts after the loader exists, so the message about the absent font mapping is not
        // counted here.
        testsupport::ContentCapture content;
        GFxPtr<GImageInfo> info(SFMovieLoader::LoadImage(c.name));
        SCOPED_TRACE(c.name);
        if (c.width == 0)
        {
            EXPECT_FALSE(info);
        }
        else
        {
            ASSERT_TRUE(info);
            ASSERT_NE(info->GetImage(), nullptr);
            EXPECT_EQ(info->GetImage()->width, c.width);
        }
        // An empty string stands for no opened file. Refused names must not open anything, and
        // neither the failed DDS try for "onlypng" nor the search for an absent file appears in
        // the log.
        const std::vector<std::string> expectedOpens =
            *c.opened != '\0' ? std::vector<std::string>{c.opened} : std::vector<std::string>{};
        EXPECT_EQ(m_opens.paths, expectedOpens);
        EXPECT_EQ(content.Count("Scaleform texture missing"), c.missingMessage ? 1u : 0u);
    }
}

TEST_F(LoaderTest, PathsBeyondTheirLimitsAreRefusedNotCut)
{
    const std::string folder = SFMovieLoader::kDefaultImageFolder;
    // Filled up so that folder and name together have exactly the greatest length. One more "a" is
    // then the first length to be refused.
    const std::string fits(SFMovieLoader::kMaxImagePathLength - folder.size(), 'a');
    std::string path;
    EXPECT_TRUE(SFMovieLoader::MakeImagePath(fits.c_str(), path));
    EXPECT_EQ(path, folder + fits);
    EXPECT_FALSE(SFMovieLoader::MakeImagePath((fits + "a").c_str(), path));

    // "DATA:" + name + ".uid" at 255 characters loads; one more is refused.
    const std::string edge = "m/" + std::string(SFMovieLoader::kMaxMoviePathLength - 11, 'm');
    Write(edge + ".uid", "movie");
    // The longer file exists too, so the refusal below is due to the length and not to a missing
    // file. Cutting the name instead could load a different movie.
    Write(edge + "m.uid", "movie");
    CreateLoader();
    GFxPtr<GFxMovieDef> fitting(SFMovieLoader::CreateMovieDef(edge.c_str()));
    ASSERT_TRUE(fitting);
    EXPECT_EQ(std::string(fitting->GetFileURL()).size(), SFMovieLoader::kMaxMoviePathLength);
    testsupport::ContentCapture content;
    EXPECT_EQ(SFMovieLoader::CreateMovieDef((edge + "m").c_str()), nullptr);
    EXPECT_EQ(content.Count("Content Missing!"), 1u);
}

TEST_F(LoaderTest, PicturesDecodeToRgbaBytes)
{
    // The colour is given as alpha, red, green, blue: 0x80102030 has alpha 0x80. The decoded bytes
    // start with red, so they read 0x10, 0x20, 0x30, 0x80.
    Write("art/green.png", PngBytes(1, 1, 0x80102030));
    CreateLoader();
    GFxPtr<GImageInfo> png(SFMovieLoader::LoadImage("DATA:art/green.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->GetImage()->data, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x80}));

    GFxPtr<GImageInfo> missing(SFMovieLoader::LoadImage("DATA:art/none.png"));
    ASSERT_TRUE(missing);
    const GImage* stand = missing->GetImage();
    EXPECT_EQ(stand->width, 8u);
    ASSERT_EQ(stand->data.size(), 8u * 8u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(stand->data.begin(), stand->data.begin() + 4),
              (std::vector<uint8_t>{255, 0, 255, 255}));
}

// 32-bit texels (bytes B, G, R, A) become R, G, B, A, opaque without alpha; DXT blocks and
// the picture's size are kept; other files are no picture.
TEST(PictureDecoding, DdsTexelsBecomeTheKitsFormats)
{
    struct Case
    {
        pm::Texture::TexelType texel;
        GImage::Format format;
        std::vector<uint8_t> firstBytes;
    };
    const Case cases[] = {
        {pm::Texture::kTexelColour32Alpha, GImage::ARGB8888, {3, 2, 1, 4}},
        {pm::Texture::kTexelColour32, GImage::ARGB8888, {3, 2, 1, 255}},
        {pm::Texture::kTexelDXT1, GImage::DXT1, {1, 2, 3, 4}},
        {pm::Texture::kTexelDXT5, GImage::DXT5, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        pm::DDSData data{};
        data.format.width = 8;
        data.format.height = 4;
        data.format.texelType = c.texel;
        // Depends on the order of the enumeration: both DXT types have to come after the two
        // 32-bit types.
        const bool dxt = c.texel >= pm::Texture::kTexelDXT1;
        // DXT stores blocks of 4 x 4 pixels, so 8 x 4 pixels are two blocks. DXT1 needs 8 bytes a
        // block, 16 in total, and DXT5 needs 16, 32 in total. The 32-bit picture takes 8 x 4 x 4 =
        // 128 bytes.
        const size_t size = dxt ? (c.texel == pm::Texture::kTexelDXT1 ? 16u : 32u) : 8u * 4u * 4u;
        data.bytes.resize(size);
        for (size_t i = 0; i < size; ++i)
        {
            // Repeats 1, 2, 3, 4. Read as blue, green, red, alpha and written red first, a texel
            // becomes 3, 2, 1, 4. DXT bytes pass unchanged.
            data.bytes[i] = static_cast<uint8_t>(i % 4 + 1);
        }
        std::vector<uint8_t> file = pm::WriteDDS(data);
        // The signature and header of a DDS file take 4 + 124 = 128 bytes, so a larger file has
        // texels and offset 80 is certain to exist.
        ASSERT_GT(file.size(), 128u);
        if (c.texel == pm::Texture::kTexelColour32)
        {
            // Clears the flag that announces alpha. The fourth byte is still 4 in the file, but it
            // has to be ignored and come out as 255.
            file[80] &= static_cast<uint8_t>(~1u);  // the pixel format without alpha
        }
        GFxPtr<GImage> image(GImageInvTypeInfo::DecodeDDS(file.data(), file.size()));
        ASSERT_TRUE(image) << c.texel;
        EXPECT_EQ(image->format, c.format);
        EXPECT_EQ(image->width, 8u);
        EXPECT_EQ(image->height, 4u);
        // A row of 32-bit pixels is 8 x 4 = 32 bytes. For DXT the pitch is one row of blocks,
        // which is the whole picture here because it is only four pixels high.
        EXPECT_EQ(image->pitch, dxt ? size : 32u);
        ASSERT_GE(image->data.size(), 4u);
        EXPECT_EQ(std::vector<uint8_t>(image->data.begin(), image->data.begin() + 4), c.firstBytes);
    }
    // Starts with the right DDS signature, including the space, but is only 11 bytes long. The
    // signature alone must not be enough, or the decoder would read a header beyond the end.
    const std::string notAPicture = "DDS garbage";
    EXPECT_EQ(GImageInvTypeInfo::DecodeDDS(reinterpret_cast<const uint8_t*>(notAPicture.data()),
                                           notAPicture.size()),
              nullptr);
    EXPECT_EQ(GImageInvTypeInfo::DecodePNG(reinterpret_cast<const uint8_t*>(notAPicture.data()),
                                           notAPicture.size()),
              nullptr);
}

// The image loader answers "img://" URLs only; the URL builder leaves picture imports alone.
TEST_F(LoaderTest, KitStatesReachThePictures)
{
    Write("UI/Textures/ordovars/icon.png", PngBytes(2, 3, 0xFFFFFFFF));
    CreateLoader();
    GFxLoader* loader = SFMovieLoader::GetLoader();
    // What follows the prefix is treated as a picture name, so "icon" is looked for in the default
    // folder and found as a PNG.
    GFxPtr<GImageInfo> loaded(loader->GetImageLoader()->LoadImage("img://icon"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetHeight(), 3u);
    // Without the prefix the name is not taken for a picture, although the file exists.
    EXPECT_EQ(loader->GetImageLoader()->LoadImage("icon"), nullptr);

    // A render texture registered under the name is shown in place of the file.
    int storage[2] = {};  // the registry keys on the pointers and never reads through them
    const auto* owner = reinterpret_cast<const GFxMovieDef*>(&storage[1]);
    // Registered as "Icon" and found as "icon", so the registry compares names without regard to
    // case. The lookup asks the registry before it takes the file.
    ASSERT_TRUE(SFRenderTextureRegistry::Instance().Register(
        owner, "Icon", reinterpret_cast<pm::Texture*>(&storage[0]), true));
    GFxPtr<GImageInfo> registered(loader->GetImageLoader()->LoadImage("img://icon"));
    ASSERT_TRUE(registered);
    // The registered texture shows up with the size of the checker picture, which tells it from
    // the file's width of 2.
    EXPECT_EQ(registered->GetWidth(), SFRenderTextureRegistry::kCheckerSize);
    // The registry is not reset by TearDown, and the pointers refer to a local array, so the entry
    // has to be removed here.
    SFRenderTextureRegistry::Instance().Unregister(owner, "Icon");
    GFxPtr<GImageInfo> again(loader->GetImageLoader()->LoadImage("img://icon"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetWidth(), 2u);

    GFxImageCreator::CreateInfo byName;
    byName.fileName = "icon";
    GFxPtr<GImageInfo> created(loader->GetImageCreator()->CreateImage(byName));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetWidth(), 2u);
    GFxPtr<GImage> decoded(GFxNew<GImage>());
    GFxImageCreator::CreateInfo handedOver;
    // A picture that is handed over is wrapped as it is, without a copy. The wrapper takes its own
    // reference, so the count goes from 1 to 2 and both sides release theirs.
    handedOver.image = decoded.Get();
    GFxPtr<GImageInfo> wrapped(loader->GetImageCreator()->CreateImage(handedOver));
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->GetImage(), decoded.Get());
    EXPECT_EQ(decoded->GetRefCount(), 2);  // the caller keeps its own reference
    // With neither a name nor a picture the creator still returns an object, and its picture is
    // null. Users have to check the inner pointer as well.
    GFxPtr<GImageInfo> empty(loader->GetImageCreator()->CreateImage({}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetImage(), nullptr);

    // The text is filled beforehand so that a builder which clears or rewrites it for pictures is
    // noticed.
    std::string url = "unchanged";
    GFxURLBuilder::LocationInfo picture;
    picture.use = GFxURLBuilder::File_ImageImport;
    picture.fileName = "x.png";
    loader->GetURLBuilder()->BuildURL(&url, picture);
    EXPECT_EQ(url, "unchanged");
}

// A record without a picture is reported by name, and nothing stops.
TEST_F(LoaderTest, APictureRecordWithoutDataIsAContentMessage)
{
    CreateLoader();
    // Put into the warehouse under the name that is asked for below, so the loader finds a record
    // and does not look for a file. That is the only way here to meet a record without a picture.
    auto* hollow = new GImageNamedResource("DATA:art/hollow.png", nullptr);
    ASSERT_NE(Inv::Warehouse::Instance().AddResource(hollow, GImageInvTypeInfo::Instance()),
              nullptr);
    testsupport::ContentCapture content;
    GImageInfo* info = nullptr;
    // An empty result means that no fatal message was raised while the picture was loaded. The
    // pointer is passed out through the captured variable.
    EXPECT_EQ(testsupport::FatalMessageOf(
                  [&] { info = SFMovieLoader::LoadImage("DATA:art/hollow.png"); }),
              "");
    EXPECT_EQ(info, nullptr);
    ASSERT_EQ(content.Count("imageResourceData is NULL"), 1u);
    EXPECT_EQ(content.Count("DATA:art/hollow.png"), 1u);
}

TEST_F(LoaderTest, ImageResourcesCopyABoundedCount)
{
    struct Case
    {
        int count;
        bool made;
    };
    // A count from 1 to 16384 is accepted. The upper end is the size of the fixed 64 x 64 picture
    // with four bytes a pixel.
    const Case cases[] = {{-1, false}, {0, false}, {1, true}, {16384, true}, {16385, false}};
    // One byte longer than the limit, so even the row with 16385 has real memory behind its count.
    const std::vector<uint8_t> bytes(SFMovieLoader::kResourceImageBytes + 1, 0xAB);
    for (const Case& c : cases)
    {
        std::unique_ptr<GImageNamedResource> resource(
            SFMovieLoader::CreateImageResource("icon", bytes.data(), c.count));
        ASSERT_EQ(resource != nullptr, c.made) << c.count;
        if (resource == nullptr)
        {
            continue;
        }
        const GImage* image = resource->GetImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 64u);
        EXPECT_EQ(image->height, 64u);
        ASSERT_EQ(image->data.size(), 16384u);
        EXPECT_EQ(image->data[static_cast<size_t>(c.count) - 1], 0xAB);
        // Bytes beyond the count are zero. With a count of 1 only the first byte is 0xAB, and with
        // 16384 the copy reaches the last one.
        EXPECT_EQ(image->data.back(), c.count == 16384 ? 0xAB : 0x00);
        EXPECT_STREQ(resource->GetName(), "icon");
    }
    EXPECT_EQ(SFMovieLoader::CreateImageResource("icon", nullptr, 10), nullptr);

    std::unique_ptr<GImageNamedResource> resource(
        SFMovieLoader::CreateImageResource("icon", bytes.data(), 4));
    GFxPtr<GImage> other(GFxNew<GImage>());
    // Replaces the picture the resource made itself. The new one is shared, so its count becomes 2
    // and the caller may release its own reference.
    SFMovieLoader::SetResourceImage(other.Get(), resource.get());
    EXPECT_EQ(resource->GetImage(), other.Get());
    EXPECT_EQ(other->GetRefCount(), 2);
}

TEST_F(LoaderTest, PrecacheLoadsTheListedPictures)
{
    Write("UI/Textures/ordovars/a.png", PngBytes(1, 1, 0xFFFFFFFF));
    Write("UI/Textures/ordovars/b.png", PngBytes(1, 1, 0xFFFFFFFF));
    // The empty string and the number 7 are not usable names and open nothing. The entry "b" has
    // no extension and ends up at the PNG, because there is no DDS of that name.
    Write("ui/movies/panel.lua", "Images = { \"a.png\", \"\", 7, \"b\", name = \"a.png\" }\n");
    CreateLoader();
    ListenToOpens();
    // The name is given without alias and extension. The loader adds "DATA:" and ".lua", as the
    // trace line for the absent file shows.
    SFMovieLoader::PrecacheMovieTextures("ui/movies/panel");
    EXPECT_EQ(m_opens.paths,
              (std::vector<std::string>{"ui/movies/panel.lua", "UI/Textures/ordovars/a.png",
                                        "UI/Textures/ordovars/b.png"}));
    testsupport::TraceCapture trace;
    SFMovieLoader::PrecacheMovieTextures("ui/movies/absent");
    EXPECT_EQ(trace.Count("SFMovieLoader::PrecacheMovieTextures - Can't find file "
                          "'DATA:ui/movies/absent.lua'"),
              1u);
}

// ------------------------------------------------------------------------------------------
// Movies

TEST_F(LoaderTest, MovieNamesReadTheirDescriptionFiles)
{
    Write("ui/movies/panel.uid", "movie");
    // Lies beside the description with the same name, so the url below proves that the .uid file
    // is the one that is used.
    Write("ui/movies/panel.gfx", "movie");
    Write("ui/movies/broken.uid", "garbage");
    CreateLoader();
    GFxPtr<GFxMovieDef> panel(SFMovieLoader::CreateMovieDef("ui\\movies\\panel"));
    ASSERT_TRUE(panel);
    // The backslashes of the name are kept in the url, although the file was written with forward
    // slashes.
    EXPECT_STREQ(panel->GetFileURL(), "DATA:ui\\movies\\panel.uid");
    // Shared by name.
    GFxPtr<GFxMovieDef> again(SFMovieLoader::CreateMovieDef("ui\\movies\\panel"));
    // The same pointer comes back for the same name, so later screens share the definition and do
    // not parse the file again.
    EXPECT_EQ(again.Get(), panel.Get());

    testsupport::ContentCapture content;
    testsupport::TraceCapture trace;
    EXPECT_EQ(SFMovieLoader::CreateMovieDef("ui/movies/broken"), nullptr);
    EXPECT_EQ(SFMovieLoader::CreateMovieDef("ui/movies/absent"), nullptr);
    EXPECT_EQ(SFMovieLoader::CreateMovieDef(""), nullptr);
    // A file that cannot be parsed, an absent file and an empty name give the same content
    // message. Only the first also has a parser error in the trace.
    EXPECT_EQ(content.Count("Content Missing!"), 3u);
    EXPECT_EQ(trace.Count("broken.uid: not a movie"), 1u);
}

// Screens are built on a loader thread too: both threads get the one shared definition.
TEST_F(LoaderTest, ADefinitionLoadedOnTwoThreadsIsShared)
{
    Write("ui/movies/shared.uid", "movie");
    CreateLoader();
    // Carries the result out of the thread as a plain pointer. It may only be read after the join,
    // which also makes the write visible to this thread.
    GFxMovieDef* fromThread = nullptr;
    std::thread loaderThread([&]
                             { fromThread = SFMovieLoader::CreateMovieDef("ui/movies/shared"); });
    GFxPtr<GFxMovieDef> fromMain(SFMovieLoader::CreateMovieDef("ui/movies/shared"));
    loaderThread.join();
    // Takes over the reference that the other thread obtained. Both loads return a reference of
    // their own, even when they share the definition.
    GFxPtr<GFxMovieDef> held(fromThread);
    ASSERT_TRUE(fromMain);
    EXPECT_EQ(held.Get(), fromMain.Get());
}

// ------------------------------------------------------------------------------------------
// Fonts

TEST_F(LoaderTest, FontSectionsMapOnlyWithFileAndFont)
{
    Write("ui/fonts/carrier.uid", "movie");
    // Written before the loader is created, because the mapping is read once at that point. Two
    // sections are complete, and each of the others lacks one thing: the font name, the file name,
    // or a file that exists.
    WriteFontMapping(
        "[$TitleFont]\nfile = ui/fonts/carrier\nfont = Default\nbold = 1\n"
        "[$BodyFont]\nfile = ui/fonts/carrier\nfont = Default\nitalic = 1\n"
        "[$NoFont]\nfile = ui/fonts/carrier\n"
        "[$NoFile]\nfont = Default\n"
        "[$BadFile]\nfile = ui/fonts/absent\nfont = Default\n");
    CreateLoader();
    const GFxFontMap* map = SFMovieLoader::GetLoader()->GetFontMap();
    const GFxFontLib* lib = SFMovieLoader::GetLoader()->GetFontLib();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(lib, nullptr);
    struct Case
    {
        const char* section;
        bool mapped;
        GFxFontMap::MapFontFlags flags;
    };
    const Case cases[] = {
        {"$TitleFont", true, GFxFontMap::MFF_Bold},  {"$BodyFont", true, GFxFontMap::MFF_Italic},
        {"$NoFont", false, GFxFontMap::MFF_Normal},  {"$NoFile", false, GFxFontMap::MFF_Normal},
        {"$BadFile", false, GFxFontMap::MFF_Normal},
    };
    for (const Case& c : cases)
    {
        GFxFontMap::MapEntry entry;
        // A failed lookup is an expected result here. The entry is only compared when the section
        // is mapped, since its content means nothing otherwise.
        ASSERT_EQ(map->GetFontMapping(c.section, &entry), c.mapped) << c.section;
        if (c.mapped)
        {
            EXPECT_EQ(entry.fontName, "Default");
            EXPECT_EQ(entry.flags, c.flags);
        }
    }
    // The two mapped sections added their definition; the one without "font" added nothing.
    EXPECT_EQ(lib->GetDefinitionCount(), 2u);
}

TEST_F(LoaderTest, AMissingOrEmptyMappingGivesItsMessage)
{
    struct Case
    {
        const char* language;
        const char* text;  // null: no file
        const char* message;
    };
    // The order of the rows matters. The first needs a folder without a mapping file, and the
    // files written by the later rows stay until the test ends.
    const Case cases[] = {
        {"english", nullptr, "Content Missing!"},
        {"english", "; nothing mapped\nkey = 1\n", "At least one font mapping is required."},
        {"../english", "[A]\nfile = x\nfont = y\n", "Content Missing!"},
    };
    for (const Case& c : cases)
    {
        if (c.text != nullptr)
        {
            m_folder.Write("GameAssets/Locale/english/font_mapping.ini", c.text);
            // Written to the place where the language "../english" leads, so a usable file is
            // there. The row therefore shows that the name itself is refused.
            m_folder.Write("GameAssets/Locale/../english/font_mapping.ini", c.text);
        }
        // Begins before the loader is created, because the messages under test are reported during
        // creation.
        testsupport::ContentCapture content;
        CreateLoader(c.language);
        EXPECT_EQ(content.Count(c.message), 1u) << c.language;
        EXPECT_EQ(content.Count("font_mapping.ini"), 1u);
        EXPECT_EQ(SFMovieLoader::GetLoader()->GetFontLib()->GetDefinitionCount(), 0u);
        // Each row needs a new loader, since the language is given only when it is created. The
        // Destroy in TearDown then finds none and does nothing.
        SFMovieLoader::Destroy();
    }
}

// A definition of a converted description that only counts its clips.
class CountingMovieDef : public FileOnlyMovieDef
{
public:
    // The parsed data is shared and not copied. Moving it passes on the reference that the parser
    // handed over.
    CountingMovieDef(std::shared_ptr<const GFxMovieData> data, const char* url)
        : FileOnlyMovieDef(url), m_data(std::move(data))
    {
    }
    uint32_t GetClipCount() const override { return static_cast<uint32_t>(m_data->clips.size()); }

private:
    std::shared_ptr<const GFxMovieData> m_data;
};

// Joins the real description reader to the stub definition: the text is fully parsed and checked,
// but no runtime definition is built from it.
GFxMovieParser CountingParser()
{
    return MakeUIDescriptionParser([](std::shared_ptr<const GFxMovieData> data, const char* url)
                                   { return GFxNew<CountingMovieDef>(std::move(data), url); });
}

// Our own mapping, read from the sample data with the description reader and the runtime:
// every section maps its font, and the font carrier is a real description.
TEST(SampleFontMapping, LoadsThroughTheDescriptionReader)
{
    const std::filesystem::path data = AFL2_SAMPLE_DATA;
    // This test does not use the fixture, so it saves and restores the working folder, alias,
    // loader and warehouse itself.
    const std::filesystem::path previous = std::filesystem::current_path();
    // Two levels above the data folder, so that the relative path of the font mapping leads to the
    // sample's own file.
    std::filesystem::current_path(data.parent_path().parent_path());
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "sfloadersample", data.string(), 0));
    // Starts before the loader is created, so the final check for no messages also covers the
    // reading of the font mapping.
    testsupport::ContentCapture content;
    ASSERT_TRUE(SFMovieLoader::Create("english"));  // the runtime's definitions

    GFxPtr<GFxMovieDef> carrier(SFMovieLoader::CreateMovieDef("UI/fonts/fonts_english"));
    ASSERT_TRUE(carrier);
    EXPECT_STREQ(carrier->GetFileURL(), "DATA:UI/fonts/fonts_english.uid");
    EXPECT_EQ(carrier->GetClipCount(), 4u);  // the root and three texts
    GFxPtr<GFxMovieView> view(carrier->CreateInstance(true));
    EXPECT_TRUE(view);
    GFxFontMap::MapEntry entry;
    EXPECT_TRUE(SFMovieLoader::GetLoader()->GetFontMap()->GetFontMapping("$Title", &entry));
    EXPECT_EQ(entry.flags, GFxFontMap::MFF_Bold);
    EXPECT_EQ(SFMovieLoader::GetLoader()->GetFontLib()->GetDefinitionCount(), 3u);
    EXPECT_EQ(content.Size(), 0u);

    // The same order as in TearDown: the loader first, then the warehouse, and the alias after
    // both.
    SFMovieLoader::Destroy();
    Inv::Warehouse::Instance().Flush();
    fs::FilePath::RemoveAlias("DATA", "sfloadersample");
    std::filesystem::current_path(previous);
}

// A view of a description shows its image clip's picture through the loader's image loader.
TEST_F(LoaderTest, AViewShowsItsPictureThroughTheImageLoader)
{
    Write("UI/Textures/ordovars/icon.png", PngBytes(2, 3, 0xFFFFFFFF));
    Write("ui/movies/card.uid",
          "stage = { width = 64, height = 64 }\n"
          "clips = { { name = \"icon\", kind = \"image\", w = 16, h = 16, image = \"icon\" } }\n");
    // Created without a parser of its own, so the runtime's definitions are used and the
    // definition can make a view.
    ASSERT_TRUE(SFMovieLoader::Create("english"));
    GFxPtr<GFxMovieDef> card(SFMovieLoader::CreateMovieDef("ui/movies/card"));
    ASSERT_TRUE(card);
    GFxPtr<GFxMovieView> view(card->CreateInstance(true));
    ASSERT_TRUE(view);
    // The display list read below is the one left by the last Display call, so without this call
    // there would be no quads to look at.
    view->Display();
    const auto* impl = dynamic_cast<const GFxMovieViewImpl*>(view.Get());
    ASSERT_NE(impl, nullptr);
    const GImageInfo* shown = nullptr;
    for (const GFxDisplayQuad& quad : impl->GetLastDisplayList().quads)
    {
        // Keeps the last quad that has a picture and passes over those without one.
        shown = quad.image != nullptr ? quad.image : shown;
    }
    ASSERT_NE(shown, nullptr);
    // This is the size of the PNG, 2 x 3, and not the 16 x 16 of the clip, so the quad refers to
    // the loaded file.
    EXPECT_EQ(shown->GetWidth(), 2u);
    EXPECT_EQ(shown->GetHeight(), 3u);
}

TEST_F(LoaderTest, DescriptionFaultsReachTheTrace)
{
    // The syntax is fine, but a stage width of 0 is refused. This makes the description reader
    // report the fault and not the file lookup.
    Write("ui/movies/bad.uid", "stage = { width = 0, height = 10 }\n");
    // A file with the other extension does not rescue the load: the result is still null.
    Write("ui/movies/bad.gfx", "movie");
    ASSERT_TRUE(SFMovieLoader::Create("english", CountingParser()));
    testsupport::TraceCapture trace;
    testsupport::ContentCapture content;
    EXPECT_EQ(SFMovieLoader::CreateMovieDef("ui/movies/bad"), nullptr);
    // The trace names the file without its folder, which is why "UI -- " is directly followed by
    // "bad.uid".
    EXPECT_EQ(trace.Count("UI -- bad.uid"), 1u);
    EXPECT_EQ(content.Count("Content Missing!"), 1u);
}

// Our own mapping file maps every font name to a font we ship.
TEST(FontMappingFile, OursMapsToShippedFonts)
{
    ConfigFile file;
    const std::string data = AFL2_SAMPLE_DATA;
    ASSERT_TRUE(file.Load(data + "/../Locale/english/font_mapping.ini"));
    const std::vector<std::string> sections = file.GetSectionNames();
    ASSERT_FALSE(sections.empty());
    for (const std::string& section : sections)
    {
        // GetString reads from the section selected last, so the selection has to come before both
        // reads.
        file.SelectSection(section.c_str());
        std::string movie;
        std::string font;
        // Stops at the first incomplete section, because the paths below would otherwise be built
        // from empty names.
        ASSERT_TRUE(file.GetString("file", movie)) << section;
        ASSERT_TRUE(file.GetString("font", font)) << section;
        const std::filesystem::path root = data;
        // The mapping gives names without extension. A movie name is relative to the data folder
        // and gets ".uid", and a font name belongs to the "Font" folder and gets ".fnt".
        EXPECT_TRUE(std::filesystem::exists(root / (movie + ".uid"))) << movie;
        EXPECT_TRUE(std::filesystem::exists(root / "Font" / (font + ".fnt"))) << font;
    }
}

// ------------------------------------------------------------------------------------------
// Texts

TEST_F(LoaderTest, TranslatorTakesOnlyLocalisationIds)
{
    std::string error;
    // The texts are loaded into global state before the translator is asked. The error text is
    // printed if loading fails.
    ASSERT_TRUE(Localizer::ResLoad(std::string(AFL2_SAMPLE_DATA) + "/../Locale/english", &error))
        << error;
    CreateLoader();
    GFxTranslator* translator = SFMovieLoader::GetLoader()->GetTranslator();
    struct Case
    {
        const char16_t* text;
        bool translated;
        const char16_t* result;
    };
    // The "$" has to be the first character. A bare number is ordinary text, and so is a sentence
    // that has an id further on.
    const Case cases[] = {
        {u"$300", true, u"Error"},
        {u"300", false, u"kept"},
        {u"Plain $300", false, u"kept"},
    };
    for (const Case& c : cases)
    {
        // Filled beforehand to show that the translator leaves the output alone when it returns
        // false, so the caller goes on showing the original text.
        std::u16string out = u"kept";
        EXPECT_EQ(translator->Translate(&out, c.text), c.translated);
        EXPECT_EQ(out, c.result);
    }
    // The fixture knows nothing of the localiser, so the texts are unloaded here and do not stay
    // for later tests.
    Localizer::ResUnload();
}
}  // namespace
