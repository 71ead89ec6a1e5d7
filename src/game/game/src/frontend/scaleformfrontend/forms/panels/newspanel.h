#pragma once

// The news screen ("news"): a scrolling text made of the online news and the local update
// notes, and a list of announcements (date, title, body and picture) from the local file
// "data:CONFIG/OnlineConfig/News.lua" and from the online news. Its screen movie
// "ui\movies\front_end\news" is fed one piece of text a frame; the announcements go to it in
// one call. Main thread; presentation only.
//
// The online news comes from the network manager's news interface: items of kind
// NewsItem::kUpdate make the news text (title, subtitle in the item's third text, body), items
// of kind NewsItem::kOther with a title are the online announcements, shown before the local
// ones. The feed address the interface reads is the content catalog's for the player's
// language, else for "english".
//
// "News.lua" and the update notes are files anyone can edit, so they are read as data: the
// announcements file runs in an empty environment (no libraries, no globals), precompiled
// chunks are refused, and the run is held to an instruction and a memory limit; both files are
// refused beyond a size limit, and every count and text of the file is bounded.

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

    // Limits of the local files.
    static constexpr size_t kMaxAnnouncementsFileBytes = size_t{64} * 1024;
    static constexpr size_t kMaxUpdatesFileBytes = size_t{64} * 1024;
    static constexpr size_t kMaxAnnouncements = 64;
    static constexpr size_t kMaxImageNameBytes = 255;
    // Characters of one piece of text handed to the movie; a longer line is cut.
    static constexpr size_t kMaxPieceLength = 512;

    // The updating flag's rules: 1 follows the announcements, 0 the text (the shown tab).
    static constexpr int32_t kStateText = 0;
    static constexpr int32_t kStateAnnouncements = 1;

    // One entry of the announcements file: the string ids of its texts and its picture.
    struct LocalAnnouncement
    {
        uint32_t dateLocID = 0;
        uint32_t titleLocID = 0;
        uint32_t bodyLocID = 0;
        std::string imageFilename;  // empty: none
    };

    // One shown announcement.
    struct Announcement
    {
        std::u16string date;
        std::u16string title;
        std::u16string body;
        std::string picture;
    };

    explicit NewsPanel(SFMovie* movie);
    ~NewsPanel() override;

    // ---- Form hooks
    // Shows the screen movie, binds its events, hands the feed address to the news interface,
    // refreshes and sends "Receive_Init".
    void Initialize(const ChildRequest& request) override;
    // Hides the screen movie.
    void OnUnload() override;
    // The updating flag, then at most one piece of the pending text.
    void OnUpdate(float seconds) override;

    // ---- Events of the screen
    // "<tab>": 0 the news text, 1 the announcements; anything else keeps the tab.
    void OnClickTab(const char* args);
    // Back to the main menu.
    void OnClickBack(const char* args);

    // The news arrived: the text and the list are made again.
    void OnNewsEvent(const Net::NewsEvent& event) override;

    // ---- The screen's content
    // Empties the list, rebuilds the text and the announcements and sends the list.
    void Refresh();
    // Hands the catalog's feed address of the player's language (else "english") to the news
    // interface; without either the interface's address stays and the miss is traced.
    void GetAnnouncements();
    // The feed's date, as the news interface gives it; empty without one.
    std::u16string GetNewsStamp() const;

    // The news text of the items, built once for the process (while it is empty it is asked
    // for again); `ResetNewsText` forgets it.
    static const std::u16string& GetNewsText();
    static void ResetNewsText();
    // The text of the news items (kind NewsItem::kUpdate) in their order.
    static std::u16string BuildNewsText(const std::vector<Net::NewsItem>& items);
    // Appends the text's lines as pieces (each ends with a zero); lines longer than
    // kMaxPieceLength are cut into several pieces.
    static void AppendPieces(std::u16string_view text, std::vector<char16_t>& buffer);

    // The announcements file's text read as data: false (`out` unchanged) when it does not run;
    // no "Announcements" table gives an empty list. Entries that are not tables are skipped,
    // at most kMaxAnnouncements are read; a string id that is no whole number within 32 bits
    // reads as 0 (the empty text), a picture name that is no text or longer than
    // kMaxImageNameBytes as none.
    static bool ReadLocalAnnouncements(std::string_view text, const char* chunkName,
                                       std::vector<LocalAnnouncement>& out);
    // The local announcements of the file with their texts localised; nothing for a missing or
    // damaged file (traced).
    static std::vector<Announcement> LoadLocalAnnouncements(const std::string& path);
    // The update notes of the language (UTF-8 text, at most kMaxUpdatesFileBytes), falling
    // back to the English ones; empty when neither reads.
    static std::u16string ReadUpdateNotes(const std::string& language);

    // ---- Access and test seams
    const std::vector<Announcement>& GetAnnouncementList() const { return m_announcements; }
    int32_t GetState() const { return m_state; }
    bool HasPendingText() const { return !m_text.empty(); }
    const FormScreen& GetScreen() const { return m_screen; }
    // The catalog and language used in place of the application's (null: the application's).
    void UseCatalog(const ContentManager* catalog, std::string language);
    // The announcements file read in place of kAnnouncementsFile.
    void SetAnnouncementsFile(std::string path) { m_announcementsFile = std::move(path); }

private:
    void RebuildText();
    std::string LanguageName() const;
    const ContentManager* Catalog() const;

    FormScreen m_screen{kFormId};
    std::vector<char16_t> m_text;  // pending pieces, each ending with a zero
    size_t m_readPosition = 0;     // start of the next piece in m_text
    std::vector<Announcement> m_announcements;
    int32_t m_state = kStateAnnouncements;
    const ContentManager* m_catalog = nullptr;  // not owned; null: the application's
    std::string m_language;                     // with m_catalog
    std::string m_announcementsFile = kAnnouncementsFile;
};
