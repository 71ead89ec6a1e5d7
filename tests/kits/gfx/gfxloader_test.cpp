/*
 * Drives the movie loader with files, a log and URL rules that live in memory. CreateMovie turns a
 * name into a URL, opens and reads the file through the opener and hands the bytes to the parser;
 * a failure on the way gives null and an error text, which also goes to the log if one is set. The
 * last tests cover the global side: which loader is current and which thread counts as the main
 * one. They need the loaders of earlier tests to be gone, so each test destroys its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "kits/gfx/gfx.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
// A read-only file over bytes in memory.
class MemoryFile : public GFile
{
public:
    // The chunk is the most bytes one Read hands out; a negative one turns the file into a broken
    // one that overstates its reads.
    MemoryFile(std::string path, std::string bytes, int32_t chunk)
        : m_path(std::move(path)), m_bytes(std::move(bytes)), m_chunk(chunk)
    {
    }
    const char* GetFilePath() override { return m_path.c_str(); }
    bool IsValid() override { return true; }
    int32_t Tell() override { return m_position; }
    int32_t GetLength() override { return static_cast<int32_t>(m_bytes.size()); }
    int32_t GetErrorCode() override { return 0; }
    int32_t Write(const uint8_t*, int32_t) override { return -1; }
    int32_t Read(uint8_t* buffer, int32_t count) override
    {
        if (m_chunk < 0)
        {
            // With a chunk of -1, a request for 100 bytes claims 101. The buffer is not touched,
            // so a reader that believed the count would use bytes nobody wrote.
            return count - m_chunk;  // a broken file claims more than it was asked for
        }
        // The smallest of the request, the piece size and what is left, so the end of the file
        // gives 0. The 23 bytes of the card file take at least eight reads at 3 bytes a piece.
        const int32_t n = std::min({count, m_chunk, GetLength() - m_position});
        std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(n));
        m_position += n;
        return n;
    }
    int32_t SkipBytes(int32_t count) override { return m_position += count; }
    int32_t BytesAvailable() override { return GetLength() - m_position; }
    bool Flush() override { return false; }
    int32_t Seek(int32_t offset, int32_t) override { return m_position = offset; }
    int64_t LSeek(int64_t offset, int32_t origin) override
    {
        return Seek(static_cast<int32_t>(offset), origin);
    }
    bool ChangeSize(int32_t) override { return false; }
    int32_t CopyFromStream(GFile*, int32_t) override { return -1; }
    bool Close() override { return true; }

private:
    std::string m_path;
    std::string m_bytes;
    int32_t m_chunk;
    int32_t m_position = 0;
};

class MemoryOpener : public GFxFileOpener
{
public:
    // Records the URL even when nothing is found, and answers an unknown one with null. Each call
    // makes a new file positioned at its start, and the caller receives its only reference.
    GFile* OpenFile(const char* url) override
    {
        opened.push_back(url);
        const auto found = files.find(url);
        return found == files.end() ? nullptr : GFxNew<MemoryFile>(url, found->second, chunk);
    }
    // Contents by full URL, so a name that was not turned into its URL first finds nothing.
    std::map<std::string, std::string> files;
    std::vector<std::string> opened;
    int32_t chunk = 3;  // reads come in small pieces
};

class CollectingLog : public GFxLog
{
public:
    void LogMessage(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// Prefixes every name with a folder.
class FolderURLBuilder : public GFxURLBuilder
{
public:
    // Ignores the parent path, so each URL is the folder plus the bare name.
    void BuildURL(std::string* url, const LocationInfo& location) override
    {
        *url = "DATA:ui/" + location.fileName;
    }
};

class NullTranslator : public GFxTranslator
{
public:
    bool Translate(std::u16string*, const char16_t*) override { return false; }
};

TEST(GFxLoaderTest, StateSlotsHoldTheirStateAndAReference)
{
    GFxPtr<MemoryOpener> opener(GFxNew<MemoryOpener>());
    GFxLoader loader(opener.Get());
    EXPECT_EQ(loader.GetFileOpener(), opener.Get());
    // One reference is the test's own pointer and the other is the loader's slot.
    EXPECT_EQ(opener->GetRefCount(), 2);

    GFxPtr<CollectingLog> log(GFxNew<CollectingLog>());
    GFxPtr<GFxFontMap> fontMap(GFxNew<GFxFontMap>());
    GFxPtr<GFxRenderConfig> config(GFxNew<GFxRenderConfig>());
    loader.SetLog(log.Get());
    loader.SetFontMap(fontMap.Get());
    loader.SetRenderConfig(config.Get());
    EXPECT_EQ(loader.GetLog(), log.Get());
    EXPECT_EQ(loader.GetFontMap(), fontMap.Get());
    EXPECT_EQ(loader.GetRenderConfig(), config.Get());
    EXPECT_EQ(loader.GetState(GFxState::State_Log), log.Get());
    EXPECT_EQ(loader.GetTranslator(), nullptr);
    // State_Count has no slot of its own, so asking for it gives null.
    EXPECT_EQ(loader.GetState(GFxState::State_Count), nullptr);

    // A state never goes into another kind's slot.
    loader.SetState(GFxState::State_Translator, log.Get());
    EXPECT_EQ(loader.GetTranslator(), nullptr);
    // Still the test's pointer and the log slot: the refused call took no reference.
    EXPECT_EQ(log->GetRefCount(), 2);

    // Replacing or clearing a slot gives its reference back.
    GFxPtr<MemoryOpener> other(GFxNew<MemoryOpener>());
    loader.SetFileOpener(other.Get());
    // Only the test's own pointer is left, so the opener would leak or be freed too early if the
    // slot miscounted.
    EXPECT_EQ(opener->GetRefCount(), 1);
    loader.SetLog(nullptr);
    EXPECT_EQ(log->GetRefCount(), 1);
    EXPECT_EQ(loader.GetLog(), nullptr);
    GFxPtr<NullTranslator> translator(GFxNew<NullTranslator>());
    loader.SetTranslator(translator.Get());
    EXPECT_EQ(loader.GetTranslator(), translator.Get());
}

TEST(GFxLoaderTest, CreatesMoviesThroughTheOpenerAndTheParser)
{
    GFxPtr<MemoryOpener> opener(GFxNew<MemoryOpener>());
    // The keys carry the folder that the URL builder adds, while the test asks for bare names; a
    // loader that skipped the builder would find none of them.
    opener->files["DATA:ui/card.uid"] = "stage = { width = 640 }";
    opener->files["DATA:ui/empty.uid"] = "";
    opener->files["DATA:ui/bad.uid"] = "garbage";
    GFxPtr<CollectingLog> log(GFxNew<CollectingLog>());
    GFxPtr<FolderURLBuilder> builder(GFxNew<FolderURLBuilder>());

    GFxLoader loader(opener.Get());
    loader.SetLog(log.Get());
    loader.SetURLBuilder(builder.Get());

    std::vector<std::pair<std::string, std::string>> parsed;
    loader.SetMovieParser(
        [&](const char* url, std::string_view bytes, std::string* error) -> GFxMovieDef*
        {
            // Copies the bytes, because the view is only lent to the parser for the call.
            parsed.emplace_back(url, std::string(bytes));
            if (bytes == "garbage")
            {
                *error = std::string("UI -- ") + url + ": not a table";
                return nullptr;
            }
            return GFxNew<RecordingMovieDef>(url, 640, 480);
        });

    struct Case
    {
        const char* name;
        bool made;
        const char* error;
    };
    // The failures come from three different stages: the parser refuses "bad.uid", the opener has
    // no "missing.uid", and the empty name is turned down before there is a URL to report. An
    // empty file is no failure; its zero bytes still go to the parser.
    const Case cases[] = {
        {"card.uid", true, ""},
        {"empty.uid", true, ""},
        {"bad.uid", false, "UI -- DATA:ui/bad.uid: not a table"},
        {"missing.uid", false, "UI -- DATA:ui/missing.uid: cannot open"},
        {"", false, "UI -- no movie file named"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GFxPtr<GFxMovieDef> def(loader.CreateMovie(c.name));
        EXPECT_EQ(static_cast<bool>(def), c.made);
        EXPECT_EQ(loader.GetLastError(), c.error);
        if (def)
        {
            EXPECT_EQ(def->GetRefCount(), 1);  // the caller's reference only
            EXPECT_EQ(std::string(def->GetFileURL()), std::string("DATA:ui/") + c.name);
        }
    }
    // Card, empty and bad reach the parser, in that order. The missing file and the empty name
    // stop before it.
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0].second, "stage = { width = 640 }");  // read whole, in pieces
    EXPECT_EQ(parsed[1].second, "");
    EXPECT_EQ(log->lines.size(), 3u);  // every failure reaches the log state
    EXPECT_EQ(log->lines.back(), "UI -- no movie file named");
}

TEST(GFxLoaderTest, ReadsUIDescriptionsWithoutAReaderOfItsOwn)
{
    GFxPtr<MemoryOpener> opener(GFxNew<MemoryOpener>());
    opener->files["DATA:ui/card.uid"] = "stage = { width = 320, height = 200, rate = 24 }";
    opener->files["DATA:ui/broken.uid"] = "stage = {";
    GFxLoader loader(opener.Get());

    // No URL builder is set here, and the complete name is used as the URL unchanged.
    GFxPtr<GFxMovieDef> def(loader.CreateMovie("DATA:ui/card.uid"));
    ASSERT_TRUE(def) << loader.GetLastError();
    EXPECT_EQ(def->GetWidth(), 320.0f);
    EXPECT_EQ(def->GetHeight(), 200.0f);
    EXPECT_STREQ(def->GetFileURL(), "DATA:ui/card.uid");

    EXPECT_EQ(loader.CreateMovie("DATA:ui/broken.uid"), nullptr);
    // A search that may only match at position 0 is a test for the prefix. What follows it is the
    // reader's own wording, which this test leaves open.
    EXPECT_EQ(loader.GetLastError().rfind("UI -- broken.uid: ", 0), 0u) << loader.GetLastError();

    // A reader set and then cleared gives the kit's own back.
    loader.SetMovieParser(
        [](const char*, std::string_view, std::string* error) -> GFxMovieDef*
        {
            *error = "refused";
            return nullptr;
        });
    EXPECT_EQ(loader.CreateMovie("DATA:ui/card.uid"), nullptr);
    EXPECT_EQ(loader.GetLastError(), "refused");
    // An empty function means no custom reader, so the same file that was refused a moment ago
    // loads again.
    loader.SetMovieParser({});
    def = GFxPtr<GFxMovieDef>(loader.CreateMovie("DATA:ui/card.uid"));
    EXPECT_TRUE(def);
}

TEST(GFxLoaderTest, RefusesAFileThatReadsMoreThanAsked)
{
    GFxPtr<MemoryOpener> opener(GFxNew<MemoryOpener>());
    opener->files["DATA:a.uid"] = "abc";
    // Switches MemoryFile to claiming one byte more than asked.
    opener->chunk = -1;
    GFxLoader loader(opener.Get());
    // Stays false only if the loader gives up before parsing, so no bytes from the faulty read
    // reach the parser.
    bool parsed = false;
    loader.SetMovieParser(
        [&](const char*, std::string_view, std::string*) -> GFxMovieDef*
        {
            parsed = true;
            return nullptr;
        });
    EXPECT_EQ(loader.CreateMovie("DATA:a.uid"), nullptr);
    // The very first read fails, so the position reported is 0.
    EXPECT_EQ(loader.GetLastError(), "UI -- DATA:a.uid: read failed at byte 0");
    EXPECT_FALSE(parsed);
}

TEST(GFxLoaderTest, FailsCleanlyWithoutAnOpener)
{
    GFxLoader loader;
    // A parser is in place, so the missing opener is the only thing left to fail.
    loader.SetMovieParser([](const char*, std::string_view, std::string*) -> GFxMovieDef*
                          { return nullptr; });
    EXPECT_EQ(loader.CreateMovie("DATA:ui/a.uid"), nullptr);
    EXPECT_EQ(loader.GetLastError(), "UI -- DATA:ui/a.uid: no file opener");
}

TEST(GFxLoaderTest, TheCreatingThreadIsTheMainThread)
{
    EXPECT_TRUE(GFxIsMainThread());  // no loader: no thread is refused
    {
        GFxLoader loader;
        EXPECT_EQ(GFxLoader::GetCurrent(), &loader);
        EXPECT_EQ(loader.GetCreatingThread(), std::this_thread::get_id());
        EXPECT_TRUE(GFxIsMainThread());
        // Starts as true so that false can only come from the other thread. The join makes it
        // finish before the value is read.
        bool otherIsMain = true;
        std::thread([&] { otherIsMain = GFxIsMainThread(); }).join();
        EXPECT_FALSE(otherIsMain);
    }
    EXPECT_EQ(GFxLoader::GetCurrent(), nullptr);

    // A loader made on another thread makes that thread the main one.
    GFxLoader* made = nullptr;
    bool mainThere = false;
    std::thread(
        [&]
        {
            // Allocated with new so that the loader outlives the thread that made it.
            made = new GFxLoader();
            mainThere = GFxIsMainThread();
        })
        .join();
    EXPECT_TRUE(mainThere);
    // The loader is still alive and belongs to the finished thread, so the test's own thread is
    // refused until the delete below leaves no loader at all.
    EXPECT_FALSE(GFxIsMainThread());
    delete made;
    EXPECT_TRUE(GFxIsMainThread());
}

TEST(GFxLoaderTest, TheNewestLiveLoaderIsCurrent)
{
    GFxLoader first;
    {
        GFxLoader second;
        EXPECT_EQ(GFxLoader::GetCurrent(), &second);
    }
    // Destroying the newest loader hands the role back to the one made before it.
    EXPECT_EQ(GFxLoader::GetCurrent(), &first);

    // An older loader may go first; the newer one stays current, and after it none.
    auto* older = new GFxLoader();
    auto* newer = new GFxLoader();
    delete older;
    EXPECT_EQ(GFxLoader::GetCurrent(), newer);
    delete newer;
    // The older loader was deleted out of turn, so the role has to pass over it to the first one,
    // which is still alive. Going back to the deleted one would leave a dangling pointer.
    EXPECT_EQ(GFxLoader::GetCurrent(), &first);
}
}  // namespace
