#pragma once

// The news screen ("news") with two tabs: the update notes (tab 0), a long text made of the
// online update notes and the local ones, and the announcements (tab 1): date, title, body and
// picture of the online news and of the local file "data:CONFIG/OnlineConfig/News.lua". Its
// screen movie "ui\movies\front_end\news" is fed the notes a page of ten lines a frame; the
// announcements go to it in one call. Showing the screen also tells the main menu's news button
// to flash when the news differ from those the player's profile last saw. Main thread;
// presentation only.
//
// The online news comes from the network manager's news interface: records of kind
// NewsItem::kUpdate make the online update notes (title, subtitle in the record's third text,
// body), records of kind NewsItem::kOther are the online announcements, shown before the local
// ones. The feed address the interface reads is the content catalog's for the player's
// language, else for "english".
//
// "News.lua" and the update notes are files anyone can edit, so they are read as data: the
// announcements file runs in an empty environment (no libraries, no globals), precompiled
// chunks are refused, and the run is held to an instruction and a memory limit; it is refused
// beyond its size limit, and every count and text of it is bounded. The update notes are
// UTF-16 text after a byte-order mark (a file without the mark gives no notes); a longer file
// is cut at kMaxUpdatesFileBytes and a longer line at kMaxLineLength characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "shared/network/core/listener.h"

class ContentManager;

namespace Net
{
class NewsInterface;
struct NewsItem;
}  // namespace Net

class NewsPanel : public BaseForm, public Net::NewsListener
{
public:
    static constexpr const char* kFormId = "news";
    static constexpr const char* kBackScreen = "main_menu";
    static constexpr const char* kAnnouncementsFile = "data:CONFIG/OnlineConfig/News.lua";
    static constexpr const char* kUpdatesPrefix = "data:CONFIG/OnlineConfig/Updates_";
    static constexpr const char* kUpdatesFallback = "data:CONFIG/OnlineConfig/Updates_English.txt";
    static constexpr const char* kFallbackLanguage = "english";
    // The picture of an online announcement that names none.
    static constexpr const char* kPlaceholderPicture = "generic\\fe\\main_menu\\news_placeholder";
    // The profile table and its values of the news last seen.
    static constexpr const char* kProfileTable = "live";
    static constexpr const char* kLastViewedNewsID = "LastViewedNewsID";
    static constexpr const char* kLastViewedNews = "LastViewedNews";
    // The news version not read yet.
    static constexpr int32_t kNoNewsVersion = 2147483647;

    // Limits of the local files.
    static constexpr size_t kMaxAnnouncementsFileBytes = size_t{64} * 1024;
    static constexpr size_t kMaxUpdatesFileBytes = size_t{64} * 1024;  // mark included
    static constexpr size_t kMaxAnnouncements = 64;
    static constexpr size_t kMaxImageNameBytes = 255;
    // Characters of one line of update notes; the rest of a longer line is dropped.
    static constexpr size_t kMaxLineLength = 512;
    // Lines of one page of update notes.
    static constexpr int32_t kLinesPerPage = 10;

    // The tabs.
    static constexpr int32_t kTabUpdates = 0;
    static constexpr int32_t kTabAnnouncements = 1;

    // One entry of the announcements file: the string ids of its texts and its picture.
    struct LocalAnnouncement
    {
        uint32_t dateLocID = 0;
        uint32_t titleLocID = 0;
        uint32_t bodyLocID = 0;
        std::string imageFilename;  // empty: none
    };

    // One shown news item (an announcement).
    struct Announcement
    {
        std::u16string date;
        std::u16string title;
        std::u16string body;
        std::string picture;  // a name under the UI textures
    };

    // Registers the news listener; no lines, no items, not updating, the announcements tab.
    explicit NewsPanel(SFMovie* movie);
    // Releases the items and lines; the listener unregisters.
    ~NewsPanel() override;

    // ---- Form hooks
    // The show step: binds the screen's events, sends "Receive_Init", marks the screen as
    // updating, hands the feed address to the news interface and refreshes; shows the clip
    // when there is anything to show; then the news button flashes when the current profile
    // last saw other news (both values are stored then).
    void Initialize(const ChildRequest& request) override;
    // Hides the screen movie.
    void OnUnload() override;
    // The updating indicator, then at most one page of update notes.
    void OnUpdate(float seconds) override;

    // ---- Events of the screen
    // "<tab>" as "%d" reads it: 0 (also a text that is no number) the updates, 1 the
    // announcements; any other number keeps the tab.
    void OnClickTab(const char* args);
    // Back to the main menu.
    void OnClickBack(const char* args);

    // Any news event refreshes the screen.
    void OnNewsEvent(const Net::NewsEvent& event) override;

    // ---- The screen's content
    // Empties the items, rebuilds the update-note lines (the online notes, then the local
    // ones), collects the online and the local announcements and sends them.
    void Refresh();
    // Hands the catalog's feed address of the player's language (else "english") to the news
    // interface; without either the interface's address stays and the miss is traced.
    void GetAnnouncements();
    // The feed's stamp, as the news interface gives it; empty without one.
    std::u16string GetNewsStamp() const;
    // "Receive_SetUpdatingNewsState" when the state differs from the one sent last.
    void SetUpdatingNewsState(bool updating);
    // The online announcements (records of kind NewsItem::kOther) in list order, each
    // without an icon showing kPlaceholderPicture; at most kMaxAnnouncements.
    static void CollectOnlineNewsItems(std::vector<Announcement>& out);

    // The online update notes of the records, built once for the process (while it is empty
    // it is asked for again); `ResetNewsText` forgets it.
    static const std::u16string& GetNewsText();
    static void ResetNewsText();
    // The text of the records of kind NewsItem::kUpdate in their order.
    static std::u16string BuildNewsText(const std::vector<Net::NewsItem>& items);
    // Appends the text's lines (each ended by CR LF; the last by the end of the text) to the
    // line array, each followed by '\n'; after every tenth line counted by `pageLines` (0 to
    // 9, shared by successive texts) a NUL ends the page. A lone CR or LF ends no line; NUL
    // characters are dropped and a line is cut at kMaxLineLength characters.
    static void AppendTextAsLines(std::u16string_view text, int32_t& pageLines,
                                  std::vector<char16_t>& lines);

    // The news version: "NewsVersion" of the announcements file (read as data), read once for
    // the process; -1 (traced, nothing kept) while the file cannot be read, kNoNewsVersion
    // while it has no whole number there. `ResetNewsVersion` forgets it.
    static int32_t GetNewsVersion(const std::string& path = kAnnouncementsFile);
    static void ResetNewsVersion();

    // The announcements file's text read as data: false (`out` and `version` unchanged) when it
    // does not run; no "Announcements" table gives an empty list. Entries that are not tables
    // are skipped, at most kMaxAnnouncements are read; a string id that is no whole number
    // within 32 bits reads as 0 (the empty text), a picture name that is no text or longer than
    // kMaxImageNameBytes as none. `version` (when given) gets "NewsVersion" when that is a
    // whole number within 32 bits, else kNoNewsVersion.
    static bool ReadLocalAnnouncements(std::string_view text, const char* chunkName,
                                       std::vector<LocalAnnouncement>& out,
                                       int32_t* version = nullptr);
    // The local announcements of the file with their texts localised; nothing for a missing or
    // damaged file (traced).
    static std::vector<Announcement> LoadLocalAnnouncements(const std::string& path);

    // The local update notes of the language, falling back to the English ones, read once for
    // the process (an empty result is read again); `ResetUpdateNotes` forgets them.
    static const std::u16string& LoadUpdateNotesFile(const std::string& language);
    static void ResetUpdateNotes();
    // The notes of a file's bytes: UTF-16 little-endian text after the byte-order mark, cut at
    // kMaxUpdatesFileBytes (an odd last byte dropped). False (`out` empty) without the mark.
    static bool DecodeUpdateNotes(std::string_view bytes, std::u16string& out);

    // ---- Access and test seams
    const std::vector<Announcement>& GetAnnouncementList() const { return m_announcements; }
    int32_t GetCurrentTab() const { return m_currentTab; }
    bool IsUpdating() const { return m_updating; }
    bool HasPendingText() const { return !m_lines.empty(); }
    const FormScreen& GetScreen() const { return m_screen; }
    // The catalog and language used in place of the application's (null: the application's).
    void UseCatalog(const ContentManager* catalog, std::string language);
    // The announcements file read in place of kAnnouncementsFile.
    void SetAnnouncementsFile(std::string path) { m_announcementsFile = std::move(path); }

private:
    void RebuildLines();
    void CheckLastViewedNews();
    std::string LanguageName() const;
    const ContentManager* Catalog() const;

    FormScreen m_screen{kFormId};
    std::vector<char16_t> m_lines;  // pages of '\n'-ended lines, each page ended by a NUL
    size_t m_sendCursor = 0;        // start of the next page in m_lines
    bool m_updating = false;        // sent last with "Receive_SetUpdatingNewsState"
    std::vector<Announcement> m_announcements;
    int32_t m_currentTab = kTabAnnouncements;
    const ContentManager* m_catalog = nullptr;  // not owned; null: the application's
    std::string m_language;                     // with m_catalog
    std::string m_announcementsFile = kAnnouncementsFile;
};
