#pragma once

// The tooltip panel: the one movie that draws every tooltip of a UI, in the front end (movie
// layer 9) and in a match (layer 7). Each update it reads the movie manager's tooltip request
// (what the widget under the pointer asks for) and decides whether to hide, show or keep a
// tooltip and where it goes: plain tooltips wait until the pointer has rested more than
// 200 ms, a mouse button (keys 174 to 178) hides them, and the tooltip sits beside its anchor
// or the cursor on the side away from the screen's nearer edges. Wargear tooltips are pushed
// by their screens and may be queued: the first of a burst shows 800 ms after the last was
// queued, the others follow 200 ms apart.
//
// While it lives the panel is the manager's tooltip panel and holds panel slot 18. It never
// takes the mouse. Main (UI) thread.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"
#include "kits/gfx/gfxvalue.h"

class CampaignState;
class GFxMovieView;
class PropertyBagGroup;
class Wargear;
class SFMovieManager;
class SFTooltipInfo;
class SFWidget;

class TooltipPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\message_boxes\\tooltip";
    static constexpr int32_t kPanelSlot = 18;
    static constexpr int32_t kSelectionPanelSlot = 0;
    static constexpr int32_t kFrontEndLayer = 9;
    static constexpr int32_t kInGameLayer = 7;
    static constexpr uint32_t kShowDelayMs = 200;     // rest before a plain tooltip shows
    static constexpr uint32_t kWargearDelayMs = 800;  // a queued wargear tooltip waits
    static constexpr uint32_t kWargearStepMs = 200;   // then the next follows
    static constexpr float kCursorOffset = 24.0f;     // below the cursor, movie units
    static constexpr float kEdgeMargin = 64.0f;       // kept from the viewport's edges

    enum Kind : int32_t
    {
        Kind_None = -1,
        Kind_Generic = 0,        // title and text
        Kind_Generic2 = 1,       // title, text and two extra texts
        Kind_Upgrade = 2,        // the hovered widget's tooltip record
        Kind_Wargear = 3,        // only through ShowWargearTooltip
        Kind_Selection = 4,      // anchored at the selection panel's first ability button
        Kind_MissionReward = 5,  // the hovered widget's tooltip record
    };

    // What the in-game UI says of the unit under the mouse when no widget asks for a
    // tooltip: its hover text and an identifier that stays the same while the same unit is
    // hovered and differs between units. False (or an empty text) when there is none.
    class HoverTextSource
    {
    public:
        virtual ~HoverTextSource() = default;
        virtual bool GetHoverText(std::u16string& text, std::string& identifier) = 0;
    };

    // Life: loads kMoviePath (or wraps a view made elsewhere, a test's recording view),
    // registers with the movie manager and takes panel slot 18; the destructor gives both
    // back. Whoever creates it adds it to its layer; it stays visible and draws nothing
    // until a tooltip is shown.
    TooltipPanel();
    explicit TooltipPanel(GFxMovieView* view);
    ~TooltipPanel() override;

    // The movie manager's tooltip panel; null without one.
    static TooltipPanel* Instance();
    // Makes the UI's panel and hands it, visible, to the manager's layer (kFrontEndLayer or
    // kInGameLayer); the manager owns it from then on. `view` null loads kMoviePath.
    static TooltipPanel* AddToLayer(SFMovieManager& manager, int32_t layer,
                                    GFxMovieView* view = nullptr);

    // SFMovie
    bool HitTest(float x, float y) override;
    void OnUpdate(float dt) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    // A pointer move (action code 0) restarts the rest; never consumed.
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;

    // Showing and hiding
    // "Hide"(kind); the wargear kind also drops the queue. Clears the shown identifier and
    // restarts the rest.
    void Hide(int32_t kind);
    // "HideAll"; drops the queue, clears the shown identifier and restarts the rest.
    void HideAll();
    // Counted: each false needs a true to undo; true never counts above 1. Disabled hides all.
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_enableCount >= 1; }
    // The wargear tooltip of a wargear blueprint beside `anchor` (BuildWargearArgs): at once
    // when `number` is 0, else queued. Nothing while disabled or for a blueprint that is no
    // wargear.
    void ShowWargearTooltip(SFWidget* anchor, const PropertyBagGroup* wargear, bool flag,
                            const LocString& extraText, uint32_t number);
    // A wargear tooltip beside `anchor` from its "ShowWargear" values: sent at once when
    // `number` is 0, else queued (the queue's timer restarts). Nothing while disabled.
    void ShowWargearValues(SFWidget* anchor, std::vector<GFxStoredValue> values, uint32_t number);

    // The twelve values of "ShowUpgrade", "ShowSelection" and "ShowMissionReward".
    static std::vector<GFxStoredValue> BuildTooltipInfoArgs(const SFTooltipInfo& info);
    // The values of "ShowWargear" for a wargear blueprint: flag, exclusivity label, name,
    // quality colour, name line, the weapon block of its first weapon, bonus and negative
    // statistics, requirement text, description line, extra text, number and its
    // achievement requirements. `bastionActive` adds the damage rating to the name line;
    // `campaign` (null: none loaded) rebuilds the requirement text for its squads.
    static std::vector<GFxStoredValue> BuildWargearArgs(const Wargear& wargear, bool flag,
                                                        const LocString& extraText, uint32_t number,
                                                        bool bastionActive,
                                                        const CampaignState* campaign);
    // The description line: string 9104834 in the label colour (#CBB430), a blank and the
    // description, at most 4096 characters; empty for an empty description.
    static std::u16string FormatWargearDescriptionLine(const LocString& description);
    // The squad-type ids of the campaign's squads (through each squad's effective blueprint).
    static std::vector<int32_t> CollectCampaignSquadTypes(const CampaignState& campaign);
    // The requirement text of a wargear for the campaign's squads: each requirement that has a
    // text against those squad types goes through string 9044936; the last one remains.
    static LocString BuildCampaignRequirementText(const Wargear& wargear,
                                                  const std::vector<int32_t>& squadTypes);

    // The in-game UI's hover texts (null: none); the source must outlive its installation.
    void SetHoverTextSource(HoverTextSource* source) { m_hoverSource = source; }

    // State, for screens and tests
    int32_t GetShownKind() const { return m_shownKind; }
    const std::string& GetShownIdentifier() const { return m_shownIdentifier; }
    size_t GetQueuedWargearCount() const { return m_wargearQueue.size(); }
    int32_t GetContentWidth() const { return m_contentWidth; }
    int32_t GetContentHeight() const { return m_contentHeight; }

private:
    // Reads the content size, stores the anchor's rectangle or the cursor, moves the viewport.
    void Reposition();
    bool Invoke(const char* function, const std::vector<GFxStoredValue>& values);
    void ShowPlain(const TooltipRequest& request, int32_t kind);
    void ShowFromRecord(const TooltipRequest& request, int32_t kind);
    // Takes panel slot 18 and the manager's tooltip panel.
    void Register();

    // Where the tooltip goes: the anchor widget's rectangle (screen pixels) or the cursor.
    SFWidget* m_anchor = nullptr;
    float m_anchorLeft = 0.0f;
    float m_anchorRight = 0.0f;
    float m_anchorTop = 0.0f;
    float m_anchorBottom = 0.0f;
    float m_cursorX = 0.0f;  // pixels
    float m_cursorY = 0.0f;
    // The tooltip's size in movie units, as the movie last reported it.
    int32_t m_contentWidth = 0;
    int32_t m_contentHeight = 0;

    int32_t m_shownKind = Kind_None;
    uint32_t m_lastInputTime = 0;  // milliseconds
    // The identified (plain) tooltip shown, with its identifier (cut to
    // TooltipRequest::kMaxIdentifier) and kind.
    bool m_identifiedShown = false;
    std::string m_shownIdentifier;
    int32_t m_identifiedKind = Kind_None;
    int32_t m_enableCount = 1;
    std::deque<std::vector<GFxStoredValue>> m_wargearQueue;  // first in, first out
    uint32_t m_wargearTimer = 0;                             // milliseconds
    HoverTextSource* m_hoverSource = nullptr;
    // What the hover source last wrote, kept so that each update reuses the buffers.
    std::u16string m_hoverText;
    std::string m_hoverIdentifier;
};
