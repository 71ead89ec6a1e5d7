#pragma once

// The credits: an intro clip in the full-screen display, then a scrolling list of titles, text
// lines and pictures read from the credits file, with the credits music and a legal text. The
// front end creates the screen hidden in layer 2; the main menu's credits button calls Show
// with the delegate to call when the credits end. Main thread; presentation only.
//
// The credits file (docs/formats/credits.md) is data, read in Data mode:
//   Presentation = { movie_filepath = "...", music_filepath = "...", legal_text = <id> }
//   Credits = { { Title = "...", Data = { "...", ... }, Image = "..." }, ... }
// A "Title" gives a title item followed by one text item per "Data" string; an "Image" gives
// an image item whether or not the entry has a title. Texts are cut to kMaxTextUnits UTF-16
// units; an image outside the UI folders is left out (the entry keeps its texts).
// The credits music starts when the intro clip ends, or at once when the clip does not load.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"

class GFxMovieView;

struct CreditItem
{
    enum Kind : int32_t
    {
        Kind_Title = 0,
        Kind_Text = 1,
        Kind_Image = 2,
    };
    int32_t kind = Kind_Title;
    std::u16string text;    // titles and text lines
    std::string imagePath;  // image items
};

// What the credits file holds.
struct CreditsFile
{
    static constexpr size_t kMaxTextUnits = 256;   // UTF-16 units of a title or a line
    static constexpr size_t kMaxPathBytes = 255;   // bytes of the movie and music paths
    static constexpr size_t kMaxImageBytes = 259;  // bytes of an image path
    static constexpr size_t kMaxEntries = 1024;    // entries of "Credits" read
    static constexpr size_t kMaxLinesPerEntry = 256;
    static constexpr const char* kDefaultMovie = "movies:ordovar_credits.lua";
    static constexpr const char* kDefaultMusic = "streamed_music\\credits_music";

    std::string moviePath = kDefaultMovie;
    std::string musicPath = kDefaultMusic;
    bool hasLegalText = false;
    std::u16string legalText;  // localised
    std::vector<CreditItem> items;
};

constexpr const char* kCreditsFilePath = "data:config\\xp2_credits.lua";

// Reads the credits file's text into `out` (replaced whole); false, `out` unchanged, when the
// text does not run as data.
bool ReadCreditsText(std::string_view text, const char* chunkName, CreditsFile& out);
// Reads the file at an aliased or disk path; false (traced) when it cannot be read.
bool LoadCreditsFile(const char* path, CreditsFile& out);
// Whether a credits picture may be shown: a safe path below "data:UI" (any case, either
// separator), or a picture name without alias (the movie loader's default UI picture folder);
// no ".." part, no control character, at most kMaxImageBytes bytes.
bool IsCreditsImagePathAllowed(std::string_view path);

class CreditsScreen : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\front_end\\credits";
    static constexpr int32_t kPanelSlot = PanelMovieIDs::kCreditsScreen;
    static constexpr int32_t kLayer = 2;
    static constexpr const char* kNoChatLobbySwitch = "nochatlobby";

    // Called with 1 when the player skipped the credits, with 0 when they ran to the end.
    using FinishedDelegate = fastdelegate::FastDelegate<void(int32_t)>;

    // The movie by name through the loader, or around a view made elsewhere (a test's
    // recording view). Both take panel slot 60 and bind "Send_OnCreditsDone".
    CreditsScreen();
    explicit CreditsScreen(GFxMovieView* view);
    ~CreditsScreen() override;

    // The main menu's credits button: remembers the delegate and shows the screen (which loads
    // the credits and starts the intro clip).
    void Show(FinishedDelegate finished);
    void SetFinishedDelegate(FinishedDelegate finished) { m_finished = finished; }
    bool HasFinishedDelegate() const { return !m_finished.empty(); }
    // The file read when the screen becomes visible; kCreditsFilePath unless a test sets one.
    void SetCreditsFile(std::string path) { m_creditsFile = std::move(path); }

    // SFMovie
    // Scrolls the list ("Receive_ScrollCredits" with dt).
    void OnUpdate(float dt) override;
    // An Escape press with a delegate set calls it with 1 once and is consumed; all else
    // (releases too) passes.
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;
    // Scaled by the height (H / 1200 x scale, within 0.5 to 1.0) and centred.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    void OnVisibilityChanged() override;

    // What was loaded last
    const std::vector<CreditItem>& GetItems() const { return m_items; }
    const std::string& GetMoviePath() const { return m_moviePath; }
    const std::string& GetMusicPath() const { return m_musicPath; }
    bool IsChatHidden() const { return m_chatHidden; }

private:
    void BindCallbacks();
    void OnCreditsDone(const char* args);
    void OnIntroFinished(int32_t reason);
    void LoadCredits();
    void SendItems();
    void BecameVisible();
    void BecameHidden();

    FinishedDelegate m_finished;
    std::vector<CreditItem> m_items;
    std::string m_moviePath = CreditsFile::kDefaultMovie;
    std::string m_musicPath = CreditsFile::kDefaultMusic;
    bool m_chatHidden = false;  // this screen hid the chat channels panel
    std::string m_creditsFile = kCreditsFilePath;
};
