#pragma once

// The program side of one clip that a front-end movie loaded into itself. A form knows its
// clip path, the url the clip came from and its form id (the url's stem), the movie that hosts
// it, its parent and children, and the requests for children its clip has not loaded yet. It
// drives its clip by invoking ActionScript functions under its clip path and reacts to the
// events its clip raises. The form manager owns every form; parent and children are plain
// pointers into that list.
//
// Threads: main thread only (created, updated, invoked and destroyed from the front end's
// frame and from the movie's command callbacks).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "engine/util/dictionary.h"

class SFMovie;
class SFWidget;
struct GFxValue;

class BaseForm
{
public:
    // The base of every form's initialisation data. Made on the heap by whoever requests a
    // form; from then on owned by shared handles and deleted once, when the last handle goes.
    class InitInfoData
    {
    public:
        virtual ~InitInfoData() = default;
    };
    using InitDataHandle = std::shared_ptr<InitInfoData>;

    // A child form the clip has not loaded yet, with the data handed to it on creation.
    struct ChildRequest
    {
        std::string formId;
        std::string clipPath;  // empty: any clip of that form type
        InitDataHandle initData;
    };

    // A clip event handler: receives the event's argument text (never null).
    using EventDelegate = fastdelegate::FastDelegate<void(const char*)>;

    // Empty names, no parent, no children, the clip visible.
    explicit BaseForm(SFMovie* movie);
    virtual ~BaseForm();
    BaseForm(const BaseForm&) = delete;
    BaseForm& operator=(const BaseForm&) = delete;

    // ---- Hooks (the base does nothing)
    // Once, right after creation: register handlers, create widgets, read the request's data.
    virtual void Initialize(const ChildRequest& request);
    // Once, just before the form is detached and destroyed.
    virtual void OnUnload();
    // Every frame, except while a screen transition runs.
    virtual void OnUpdate(float seconds);
    // When the hosting movie is shown or hidden.
    virtual void OnVisibilityChanged(bool visible);
    // After `child` joined the children.
    virtual void OnChildAdded(BaseForm* child);
    // Before `child` leaves the children.
    virtual void OnChildRemoved(BaseForm* child);
    // Once after creation: the movie's cell size (viewport buffer over its columns and rows),
    // the UI scale, the viewport's offsets and the stage size in movie units.
    virtual void OnLayout(int32_t width, int32_t height, float uiScale, int32_t left, int32_t top,
                          int32_t stageWidth, int32_t stageHeight);
    // Does this screen stand at the root of the front end (the main menu, the campaign save
    // selection)? Asked by front-end code that decides where "back" leads.
    virtual bool IsHomeScreen() const;
    // Does this screen keep the player's session list in view (the game list, the post-game
    // statistics, the main menu, the campaign save selection)?
    virtual bool KeepsSessionView() const;
    // Does this screen want the transition form's 3D background behind it, and the unit model
    // in that background? Asked by the transition form when the screen is ready; both false
    // unless a screen says otherwise.
    virtual bool ShowsBackdrop() const { return false; }
    virtual bool ShowsBackdropSquad() const { return false; }

    // ---- Access
    const std::string& GetClipPath() const { return m_clipPath; }
    const std::string& GetUrl() const { return m_url; }
    const std::string& GetFormId() const { return m_formId; }
    SFMovie* GetMovie() const { return m_movie; }
    BaseForm* GetParent() const { return m_parent; }
    const std::vector<BaseForm*>& GetChildren() const { return m_children; }
    const std::vector<ChildRequest>& GetChildRequests() const { return m_childRequests; }
    bool IsClipVisible() const { return m_visible; }

    // Set once by the form manager while it creates the form.
    void SetNames(std::string clipPath, std::string url, std::string formId);
    void SetParent(BaseForm* parent) { m_parent = parent; }

    // ---- Calls into the clip
    // Invokes "<clip path>.<name>" on the hosting movie's view, or, for a form whose screen
    // movie lives (FormScreenMovie of its form id), that movie's root function <name>; the
    // return value goes to `result` when given. False when the clip lacks the function or
    // there is no view.
    bool Invoke(const char* name, GFxValue* result, const GFxValue* args, uint32_t count);
    // Binds "<clip path>.<eventName>" in the hosting movie's command callbacks; the form's
    // destruction unbinds it, so a late event finds no handler instead of a dead form.
    void RegisterHandler(const char* eventName, EventDelegate handler);
    // A widget for "<clip path><relativePath>" (no separator added), owned by the movie.
    SFWidget* CreateWidget(const char* relativePath);
    void ReleaseWidget(SFWidget* widget);
    // Shows or hides this form's clip ("Receive_SetVisible" on the movie root); nothing when
    // the flag already has that value.
    void SetClipVisible(bool visible);
    // Shows or hides the whole hosting movie.
    bool SetVisible(bool visible);

    // ---- Children
    // The first child whose form id equals `name` without regard to ASCII case.
    BaseForm* FindChildForm(std::string_view name) const;
    void AddChild(BaseForm* child);
    // Traces and does nothing for a form that is not a child.
    void RemoveChild(BaseForm* child);
    // Queues a request for `formId` at any clip path and takes over `data` (may be null).
    // When such a request is queued already, nothing changes and `data` stays the caller's:
    // false then, true when queued.
    bool QueueChildRequest(const std::string& formId, InitInfoData* data);
    // The same for the one clip at `clipPath` (empty: any clip).
    bool QueueChildRequestAt(const std::string& formId, const std::string& clipPath,
                             InitInfoData* data);
    // Erases the requests whose form id and clip path both equal these (exactly).
    void CancelChildRequests(const std::string& formId, const std::string& clipPath);
    // Copies the request a new child of this form gets into `out` (left alone when none).
    void TakeChildRequest(const std::string& formId, const std::string& clipPath,
                          ChildRequest& out) const;

    // ---- Shared clip calls (each answers whether the clip defines the function)
    int32_t GetDropDownSelection(int32_t dropDownId);
    bool SetDropDownTooltip(int32_t dropDownId, std::u16string_view tooltip);
    float GetSliderPosition(int32_t sliderId);  // clamped to 0 ... 1
    bool SetSliderPosition(int32_t sliderId, float position);
    bool SetSliderName(int32_t sliderId, std::u16string_view caption);
    bool SetCustomBadgesToggledOn(bool on);
    bool SetAutomaticSettingsToggledOn(bool on);
    bool SetRememberSelectionToggledOn(bool on);
    bool SetGamerTag(std::u16string_view name, int32_t number);
    // `image` is an "img://" url or null; a texture that cannot be had sends the default
    // button picture.
    bool SetSellText(const char16_t* caption, const char* image);
    // The picture SetSellText sends for `image`: empty for none, the default button picture
    // for one that cannot be had.
    static std::string ResolveSellImage(const char* image);
    bool SetExpandedState(int32_t state);
    bool SetNextEnabled(bool enabled);
    bool SetSaveReplayEnabled(bool enabled);
    bool ShowTab(int32_t tab);
    bool SetMapPreferencesButtonVisible(bool visible);
    bool SetBackButtonsEnabled(bool enabled);
    bool UpdateSearchStatus(int32_t a, int32_t b, int32_t c, int32_t d);
    // Its three texts: 9089232 with a, 9089241 with b, and 9105570 with c and d when d is not 0
    // (else empty).
    static std::array<std::u16string, 3> MakeSearchStatus(int32_t a, int32_t b, int32_t c,
                                                          int32_t d);
    // Sends the flag and passes it to the "game_options_panel" child when there is one.
    bool SetOptionsVisible(bool visible);
    bool SetHostButtonEnabled(bool enabled);
    bool ClearGameList();
    bool SetSaveButtonEnabled(bool enabled);
    bool SetCountdownMessage(std::u16string_view message, bool flag);
    bool SetRaceTitleVisible(bool visible);
    bool SetHeroTitleVisible(bool visible);
    bool ToggleTrueSkillVisible(bool visible);
    bool SetReadyState(bool ready);
    bool UpdateVoice(int32_t a, bool b, int32_t c);
    bool SetFFASolo(bool solo);
    bool SetFFATeam(bool team);
    bool SetPlayerStatus(int32_t player, int32_t status);
    bool SetMapThumbnail(const char* imageUrl);
    bool SetHeroRotationVisible(bool visible);
    bool SelectHero(uint8_t hero);
    bool ShowHeroSelect(const char* text, bool flag);
    bool HideHeroSelect();
    bool ShowPrestigeButton(bool a, bool b);
    bool ShowLeaderboard();
    bool HideCheatButtons();
    bool TransitionForward(const char* screen);
    bool TransitionBackward(const char* screen);
    bool ActivateFirstScreen(const char* screen);
    std::string GetNextPanelName();  // empty when the clip gives nothing
    bool SetEULAVisible(bool visible);
    bool SetEULAText(std::u16string_view text);
    bool SetWaitingFor(std::u16string_view text);
    bool SetPageText(std::u16string_view text);
    double GetDifficulty();
    bool ResetNewCampaignName();
    // Index 0: "Receive_SetEnabledState", 1: "Receive_UpdateCancelButtonState"; any other
    // index sends nothing and answers index - 1.
    int32_t SetButtonState(int32_t index, bool enabled);
    // Index 0: "Receive_UpdateButtonText", 1: "Receive_UpdateCancelButtonText"; any other
    // index sends nothing (false).
    bool UpdateButtonText(int32_t index, std::u16string_view caption, std::u16string_view second);

    // The options sliders: a position 0 ... 1 gives int((max - min) x p + min + 0.5); a
    // setting value gives (v - min) / (max - min), -1 standing for `defaultValue`. An empty
    // range (max == min) reads as position 0 and value min.
    static int32_t SliderToSetting(float position, int32_t min, int32_t max);
    static float SettingToSlider(int32_t value, int32_t min, int32_t max, int32_t defaultValue);

    // The picture sent by SetSellText when the named texture cannot be had.
    static constexpr const char* kDefaultSellImage =
        "img://data:ui/textures/generic/fe/main_menu/odv_btn_generic";

private:
    bool InvokeNoResult(const char* name, const GFxValue* args, uint32_t count);

    std::string m_clipPath;
    std::string m_url;
    std::string m_formId;
    SFMovie* m_movie;                   // hosts the clip; not owned
    BaseForm* m_parent = nullptr;       // not owned
    std::vector<BaseForm*> m_children;  // not owned
    std::vector<ChildRequest> m_childRequests;
    bool m_visible = true;
    std::vector<Dictionary::Key> m_handlers;  // the commands bound by RegisterHandler
};
