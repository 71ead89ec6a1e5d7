/*
 * Shows tooltips in a single movie and places that movie beside a widget or the cursor. OnUpdate
 * polls the manager's shared request, hides what no longer matches it and shows what does; plain
 * texts wait for the mouse to rest, while widget records are sent without delay. Wargear tooltips
 * come by direct call instead and may pass through a timed queue. Immediate shows invoke the movie
 * first and then call Reposition, which reads the content size back and stores the anchor or
 * cursor for AdjustViewport. The enable count gates both routes.
 */
#include "game/gamemodui/panels/tooltippanel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "engine/platform/window.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/simulation/prerequisites/achievementprerequisite.h"
#include "game/gamemod/simulation/prerequisites/binaryexprprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/requirementstextpredicate.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfx.h"

namespace
{
constexpr const char* kWidthVariable = "_level0.g_tooltip_width";
constexpr const char* kHeightVariable = "_level0.g_tooltip_height";
constexpr const char* kSelectionFirstButton = "/ability_btn00";
constexpr int32_t kTooltipRecordCount = 4;  // the fifth value of a tooltip record

uint32_t NowMs()
{
    return Plat::Time::GetTimeMilliseconds();
}

// Any mouse button held: nothing may show, an identified tooltip goes.
bool IsMouseButtonHeld()
{
    // The loop relies on the mouse keys being consecutive values from Key_MouseLeft to
    // Key_MouseX2.
    for (int32_t key = Plat::Key_MouseLeft; key <= Plat::Key_MouseX2; ++key)
    {
        if (Plat::Input::IsKeyPressed(static_cast<Plat::InputKey>(key)))
        {
            return true;
        }
    }
    return false;
}

// Elapsed milliseconds from `since` to `now`, wrapping with the clock.
int64_t Elapsed(uint32_t now, uint32_t since)
{
    // Unsigned subtraction survives the wrap: `since` 0xFFFFFFF0 and `now` 0x10 give 32. The
    // signed cast makes a `since` that lies ahead of `now` a small negative number instead of
    // about four billion, so it does not pass for a long wait.
    return static_cast<int32_t>(now - since);
}

// Gives null for the other kinds; Invoke answers a null name with false and does not call the
// movie.
const char* RecordFunction(int32_t kind)
{
    switch (kind)
    {
        case TooltipPanel::Kind_Upgrade:
            return "ShowUpgrade";
        case TooltipPanel::Kind_Selection:
            return "ShowSelection";
        case TooltipPanel::Kind_MissionReward:
            return "ShowMissionReward";
        default:
            return nullptr;
    }
}
}  // namespace

// ----------------------------------------------------------------------------------------
// Life

TooltipPanel::TooltipPanel() : SFMovie(kMoviePath)
{
    Register();
}

TooltipPanel::TooltipPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    Register();
}

void TooltipPanel::Register()
{
    // Both constructors come here, so a later panel takes the slot and the manager's pointer over
    // from an earlier one.
    SetPanelMovieID(kPanelSlot, GetMovieId());
    if (SFMovieManager* manager = SFMovieManager::Instance())
    {
        manager->SetTooltipPanel(this);
    }
}

TooltipPanel::~TooltipPanel()
{
    // Each entry is cleared only while it still names this panel. If panel B registered after
    // panel A, destroying A must leave B's id and pointer in place.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
    if (SFMovieManager* manager = SFMovieManager::Instance();
        manager != nullptr && manager->GetTooltipPanel() == this)
    {
        manager->SetTooltipPanel(nullptr);
    }
}

TooltipPanel* TooltipPanel::Instance()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    return manager != nullptr ? manager->GetTooltipPanel() : nullptr;
}

TooltipPanel* TooltipPanel::AddToLayer(SFMovieManager& manager, int32_t layer, GFxMovieView* view)
{
    auto* panel = view != nullptr ? new TooltipPanel(view) : new TooltipPanel();
    // The constructor registers only with SFMovieManager::Instance(), if there is one. This call
    // covers the manager passed in, so the panel is known there in either case.
    manager.SetTooltipPanel(panel);
    panel->SetVisibleQuiet(true);
    manager.AddMovie(panel, layer);
    return panel;
}

// ----------------------------------------------------------------------------------------
// SFMovie

bool TooltipPanel::HitTest(float, float)
{
    // Reports no hit anywhere, even where the tooltip lies under the cursor.
    return false;
}

bool TooltipPanel::OnInputEvent(const Plat::InputEvent& event, bool, bool)
{
    if (event.type == Plat::InputEvent_MouseMove)
    {
        // The rest delay of plain tooltips counts from this time, so each mouse move starts the
        // wait again. Other events leave it alone.
        m_lastInputTime = NowMs();
    }
    return false;
}

void TooltipPanel::OnUpdate(float)
{
    SFMovieManager* manager = SFMovieManager::Instance();
    // While the panel is disabled or has no view, the wargear queue below does not advance either.
    if (m_enableCount < 1 || !HasMovieView() || manager == nullptr)
    {
        return;
    }
    // This is a reference, so the changes of kind made below are written into the manager's own
    // request.
    TooltipRequest& request = manager->GetTooltipRequest();

    // No widget asks: the unit under the mouse may have a hover text.
    if (request.kind == Kind_None && m_hoverSource != nullptr)
    {
        m_hoverText.clear();
        m_hoverIdentifier.clear();
        // An empty text counts as no hover at all. The identifier delivered with the text is what
        // later tells one hovered thing from another, since the kind stays the same between them.
        if (m_hoverSource->GetHoverText(m_hoverText, m_hoverIdentifier) && !m_hoverText.empty())
        {
            request.kind = Kind_Generic;
            request.widget = nullptr;
            request.texts[0].Clear();
            request.texts[1] = LocString(m_hoverText);
            request.SetIdentifier(m_hoverIdentifier);
        }
    }
    // Without a selection movie there is no first button to stand at, so the request is handled as
    // an upgrade and anchored to its own widget.
    if (request.kind == Kind_Selection &&
        GetPanelMovieID(kSelectionPanelSlot) == PanelMovieIDs::kNoMovie)
    {
        request.kind = Kind_Upgrade;
    }

    // A held mouse button forbids showing and takes an identified tooltip away; a change of
    // kind takes away what was shown. The kinds compared are those this update works on (a
    // hover text counts as a plain tooltip), so that leaving a unit hides its text.
    bool showAllowed = true;
    if (IsMouseButtonHeld())
    {
        showAllowed = false;
        if (m_identifiedShown)
        {
            // Only ShowPlain sets the identified flag, so a record tooltip already on screen stays
            // while the button is held and is merely not sent again.
            Hide(m_identifiedKind);
        }
    }
    else if (m_shownKind != Kind_None && m_shownKind != request.kind)
    {
        Hide(m_shownKind);
    }
    // This is the kind asked for, not the kind drawn: it is stored even while the delay still runs
    // or a held button forbids showing.
    m_shownKind = request.kind;
    // Cleared before the switch so that ShowPlain places its text at the cursor. ShowFromRecord
    // sets an anchor of its own before it repositions.
    m_anchor = nullptr;

    const uint32_t now = NowMs();
    switch (request.kind)
    {
        case Kind_Generic:
        case Kind_Generic2:
            if (m_identifiedShown)
            {
                // A changed identifier only hides in this pass; the new text follows in a later
                // update, after the delay. An unchanged one leaves the tooltip as it stands,
                // without sending or placing it again.
                if (!base::EqualsNoCase(m_shownIdentifier, request.identifier))
                {
                    Hide(m_identifiedKind);
                }
            }
            else if (showAllowed && Elapsed(now, m_lastInputTime) > kShowDelayMs)
            {
                ShowPlain(request, request.kind);
            }
            break;
        case Kind_Upgrade:
        case Kind_Selection:
        case Kind_MissionReward:
            if (showAllowed)
            {
                // There is no delay and no check for what is already shown: the record is sent and
                // placed anew in each update while the request stands, so edits to the record and
                // a moving widget are followed.
                ShowFromRecord(request, request.kind);
            }
            break;
        default:
            break;
    }

    // At most one entry leaves the queue per update. The timer advances by the step instead of
    // jumping to the present, so a late frame does not push back the rest: with delay D and step
    // S, entries queued at time 0 fall due just after D, D + S and D + 2S.
    if (!m_wargearQueue.empty() && Elapsed(now, m_wargearTimer) > kWargearDelayMs)
    {
        Invoke("ShowWargear", m_wargearQueue.front());
        m_wargearQueue.pop_front();
        m_wargearTimer += kWargearStepMs;
    }
}

void TooltipPanel::ShowPlain(const TooltipRequest& request, int32_t kind)
{
    // The state is set whether or not the movie call succeeds, which keeps OnUpdate from repeating
    // the text every frame.
    m_identifiedShown = true;
    m_identifiedKind = kind;
    m_shownIdentifier.assign(request.identifier, 0, TooltipRequest::kMaxIdentifier);
    if (kind == Kind_Generic)
    {
        Invoke("ShowGeneric", {GFxStoredValue::StringW(request.texts[0].GetText()),
                               GFxStoredValue::StringW(request.texts[1].GetText())});
    }
    else
    {
        std::vector<GFxStoredValue> values;
        // Empty texts are sent too, because leaving one out would shift those after it to the
        // wrong argument.
        for (const LocString& text : request.texts)
        {
            values.push_back(GFxStoredValue::StringW(text.GetText()));
        }
        Invoke("ShowGeneric2", values);
    }
    Reposition();
}

void TooltipPanel::ShowFromRecord(const TooltipRequest& request, int32_t kind)
{
    SFWidget* widget = request.widget;
    // Without content nothing is sent, and whatever the movie displays stays as it is.
    if (widget == nullptr || !widget->GetTooltip().HasContent())
    {
        return;
    }
    // The call comes before Reposition so that the size variables read there are the ones standing
    // after it.
    Invoke(RecordFunction(kind), BuildTooltipInfoArgs(widget->GetTooltip()));
    m_anchor = widget;
    if (kind == Kind_Selection)
    {
        // A selection tooltip stands at the selection movie's first button, not at the widget that
        // asked. If either lookup gives null, the null anchor makes Reposition use the cursor.
        m_anchor = nullptr;
        SFMovieManager* manager = SFMovieManager::Instance();
        if (SFMovie* selection = manager != nullptr
                                     ? manager->FindMovie(GetPanelMovieID(kSelectionPanelSlot))
                                     : nullptr)
        {
            m_anchor = selection->FindWidget(kSelectionFirstButton);
        }
    }
    Reposition();
}

// ----------------------------------------------------------------------------------------
// Placement

void TooltipPanel::Reposition()
{
    if (GFxPtr<GFxMovieView> view(GetMovieView()); view)
    {
        GFxValue width;
        GFxValue height;
        // Either both numbers are usable or neither is taken. In the second case the previous size
        // stays in use for the placement.
        if (view->GetVariable(&width, kWidthVariable) && width.IsNumber() &&
            std::isfinite(width.number) && view->GetVariable(&height, kHeightVariable) &&
            height.IsNumber() && std::isfinite(height.number))
        {
            // Sizes beyond any screen are not sizes.
            if (std::fabs(width.number) < 1.0e7 && std::fabs(height.number) < 1.0e7)
            {
                // NaN, infinity and values too large for int32_t are ruled out by now; casting
                // those would be undefined.
                m_contentWidth = static_cast<int32_t>(width.number);
                m_contentHeight = static_cast<int32_t>(height.number);
            }
        }
    }
    float bounds[4] = {};
    if (m_anchor != nullptr &&
        SFCallGetMovieClipBounds(m_anchor->GetClipPath(), m_anchor, bounds, 2))
    {
        // The rectangle arrives as left, right, top, bottom, not as two corner points.
        m_anchorLeft = bounds[0];
        m_anchorRight = bounds[1];
        m_anchorTop = bounds[2];
        m_anchorBottom = bounds[3];
    }
    else
    {
        // An anchor whose clip gives no rectangle places the tooltip at the cursor.
        m_anchor = nullptr;
        float x = 0.0f;
        float y = 0.0f;
        Plat::Input::GetCursorPos(x, y);
        // The cursor position is a fraction of the window, so 0.5 across a window 1920 wide gives
        // 960.
        m_cursorX = x * static_cast<float>(Plat::Window::GetWidth());
        m_cursorY = y * static_cast<float>(Plat::Window::GetHeight());
    }
    // This comes last because AdjustViewport works from the size, anchor and cursor fields set
    // above.
    UpdateViewport();
}

void TooltipPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                  int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    const auto W = static_cast<float>(width);
    const auto H = static_cast<float>(height);
    // An empty viewport leaves the four outputs as they came in and keeps a zero height out of the
    // ratio W / H.
    if (width < 1 || height < 1)
    {
        return;
    }
    // A movie without a native height is taken at its scale alone.
    float e = movieHeight > 0 ? H / static_cast<float>(movieHeight) : 1.0f;
    // On screens narrower than 4:3 the width limits the scale. At 1280 by 1024 the ratio is 1.25
    // and the factor 1.25 * 0.75 = 0.9375, the same scale a height of 960 would give.
    if (W / H < 4.0f / 3.0f)
    {
        e *= W / H * 0.75f;
    }
    e *= scale;
    // The sizes come in native and go out scaled. Below, `e` also turns the content size, the
    // cursor offset and the margin from movie units into pixels.
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * e);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * e);

    const int32_t columns = GetHorizontalMonitorCount();
    const int32_t rows = GetVerticalMonitorCount();
    // The shifts turn window positions into positions within one monitor's cell, centred across
    // and in the bottom row. A 5760 wide window with three columns gives 5760 / 3 / 2 * 2 = 1920,
    // the left edge of the middle monitor; a single monitor gives 0 both ways.
    const int32_t shiftX = Plat::Window::GetWidth() / columns / 2 * (columns - 1);
    const int32_t shiftY = Plat::Window::GetHeight() / rows * (rows - 1);
    const auto contentWidth = static_cast<float>(m_contentWidth);
    const auto contentHeight = static_cast<float>(m_contentHeight);

    int32_t x = 0;
    int32_t y = 0;
    if (m_anchor != nullptr)
    {
        const float anchorWidth = m_anchorRight - m_anchorLeft;
        const float anchorHeight = m_anchorBottom - m_anchorTop;
        // The starting place is the anchor's bottom right corner, which suits an anchor in the
        // upper left quarter; the two tests below mirror each axis on its own.
        x = static_cast<int32_t>(m_anchorRight) - shiftX;
        y = static_cast<int32_t>(m_anchorBottom) - shiftY;
        // Right half: to the anchor's left; lower half: above it.
        if (anchorWidth * 0.5f + m_anchorLeft - static_cast<float>(shiftX) > W * 0.5f)
        {
            // Taking off the anchor's width as well makes the tooltip end at the anchor's left
            // edge. With an anchor from 1500 to 1600, content 300 wide, no shift and `e` at 1, x
            // becomes 1600 - 400 = 1200, and the tooltip ends at 1500.
            x -= static_cast<int32_t>(contentWidth * e + anchorWidth);
        }
        if (anchorHeight * 0.5f + m_anchorTop - static_cast<float>(shiftY) > H * 0.5f)
        {
            y -= static_cast<int32_t>(anchorHeight + contentHeight * e);
        }
    }
    else
    {
        x = static_cast<int32_t>(m_cursorX) - shiftX;
        // The offset applies downwards only and keeps the text clear of the pointer.
        y = static_cast<int32_t>(kCursorOffset * e + m_cursorY) - shiftY;
        if (static_cast<float>(x) > W * 0.5f)
        {
            x -= static_cast<int32_t>(contentWidth * e);
        }
        if (static_cast<float>(y) > H * 0.5f)
        {
            // The offset added above is taken off again together with the height, so a tooltip in
            // the lower half ends at the cursor, give or take rounding.
            y -= static_cast<int32_t>((contentHeight + kCursorOffset) * e);
        }
    }

    // Inside the viewport with the margin: too wide goes to the edge, past the far edge
    // comes back, and past the near edge sits one margin in.
    const auto keepInside = [e](int32_t& position, float content, float extent)
    {
        const float needed = (content + kEdgeMargin) * e;
        if (needed > extent)
        {
            // This must be tested first: for oversized content the far-edge rule would give a
            // negative position, which the last rule would then turn into a margin.
            position = 0;
        }
        else if (static_cast<float>(position) + needed > extent)
        {
            // With an extent of 1920, `e` at 1, content of 300 and a margin of, say, 10, position
            // 1700 becomes 1920 - 310 = 1610. The result cannot be negative here, as `needed` is
            // at most the extent.
            position = static_cast<int32_t>(extent) - static_cast<int32_t>(needed);
        }
        if (position < 0)
        {
            // The content still fits after this move, because `needed` already counts one margin.
            position = static_cast<int32_t>(kEdgeMargin * e);
        }
    };
    keepInside(x, contentWidth, W);
    keepInside(y, contentHeight, H);
    left = x;
    top = y;
}

// ----------------------------------------------------------------------------------------
// Showing and hiding

void TooltipPanel::Hide(int32_t kind)
{
    // The kind matters to the movie and the queue only; the identified state is dropped whatever
    // the kind. m_shownKind is not touched, since OnUpdate assigns it after hiding.
    Invoke("Hide", {GFxStoredValue::Number(kind)});
    if (kind == Kind_Wargear)
    {
        // Entries left waiting would otherwise still open after the hide.
        m_wargearQueue.clear();
    }
    m_identifiedShown = false;
    m_shownIdentifier.clear();
    m_identifiedKind = Kind_None;
    // Restarting the rest delay here keeps the next plain tooltip from appearing at once when the
    // mouse has long been still.
    m_lastInputTime = NowMs();
}

void TooltipPanel::HideAll()
{
    Invoke("HideAll", {});
    // Waiting wargear is dropped in every case here, while Hide drops it for Kind_Wargear alone.
    m_wargearQueue.clear();
    m_identifiedShown = false;
    m_shownIdentifier.clear();
    m_identifiedKind = Kind_None;
    m_lastInputTime = NowMs();
}

void TooltipPanel::SetEnabled(bool on)
{
    // The count is capped at 1 but has no floor, so disables nest and surplus enables are not
    // saved up. From 1, two disables lead to -1, and it takes two enables to show tooltips again.
    m_enableCount = std::min(on ? m_enableCount + 1 : m_enableCount - 1, 1);
    if (m_enableCount < 1)
    {
        HideAll();
    }
}

void TooltipPanel::ShowWargearValues(SFWidget* anchor, std::vector<GFxStoredValue> values,
                                     uint32_t number)
{
    if (m_enableCount < 1)
    {
        return;
    }
    // Number 0 shows at once; any other number joins the queue that OnUpdate empties.
    if (number == 0)
    {
        Invoke("ShowWargear", values);
    }
    else
    {
        m_wargearQueue.push_back(std::move(values));
        // Each new entry restarts the wait for the whole queue, so a quick series begins to show
        // only after its last member has waited.
        m_wargearTimer = NowMs();
    }
    m_anchor = anchor;
    // Placement happens now for queued values too; OnUpdate only invokes the movie when it takes
    // them out.
    Reposition();
}

// The movie receives these by position, so the order is a contract with its functions: four texts,
// the record count, the costs, then number, time and icon. ShowFromRecord uses the same list for
// its three kinds.
std::vector<GFxStoredValue> TooltipPanel::BuildTooltipInfoArgs(const SFTooltipInfo& info)
{
    std::vector<GFxStoredValue> values;
    values.reserve(12);
    values.push_back(GFxStoredValue::StringW(info.GetText1().GetText()));
    values.push_back(GFxStoredValue::StringW(info.GetText2().GetText()));
    values.push_back(GFxStoredValue::StringW(info.GetText3().GetText()));
    values.push_back(GFxStoredValue::StringW(info.GetText4().GetText()));
    values.push_back(GFxStoredValue::Number(kTooltipRecordCount));
    for (size_t i = 0; i < SFTooltipInfo::kCostCount; ++i)
    {
        values.push_back(GFxStoredValue::StringW(info.GetCostText(i).GetText()));
    }
    values.push_back(GFxStoredValue::StringW(info.GetNumberText().GetText()));
    values.push_back(GFxStoredValue::StringW(info.GetTimeText().GetText()));
    values.push_back(GFxStoredValue::String(info.GetIcon()));
    return values;
}

bool TooltipPanel::Invoke(const char* function, const std::vector<GFxStoredValue>& values)
{
    GFxPtr<GFxMovieView> view(GetMovieView());
    // The null check on the name catches kinds for which RecordFunction has no function.
    if (!view || function == nullptr)
    {
        return false;
    }
    std::vector<GFxValue> args;
    args.reserve(values.size());
    for (const GFxStoredValue& value : values)
    {
        // The converted arguments are used only within this call, while `values` is still alive,
        // so any that point into its strings stay valid.
        args.push_back(value.View());
    }
    return view->Invoke(function, nullptr, args.data(), static_cast<uint32_t>(args.size()));
}

// ----------------------------------------------------------------------------------------
// Wargear tooltips

namespace
{
constexpr uint32_t kBastionStatisticsFormatID = 9058721;  // the damage-rating label
constexpr uint32_t kExclusiveLabelID = 9099636;
constexpr uint32_t kSharedLabelID = 9120741;
constexpr uint32_t kDescriptionLabelID = 9104834;
constexpr uint32_t kDamageTextID = 9129396;
constexpr uint32_t kRequirementFormatID = 9044936;
constexpr size_t kMaxNameLine = 256;
constexpr size_t kMaxDescriptionLine = 4096;
constexpr double kDamageBarScale = 1.5;  // the movie's bar length for the strongest weapon
constexpr const char16_t* kBastionNameLineFormat = u"%1BASIC% \n%2DAMAGE% %3DPS%";
constexpr const char16_t* kDescriptionColourOpen = u"<font color='#CBB430'>";
constexpr const char16_t* kDescriptionColourClose = u"</font> ";

std::u16string Cut(std::u16string text, size_t limit)
{
    // The limit counts UTF-16 code units, and markup in the text counts towards it.
    if (text.size() > limit)
    {
        text.resize(limit);
    }
    return text;
}

std::u16string LocalizedWhole(float value)
{
    char16_t buffer[32] = {};
    // Halves round away from zero, so 12.5 is shown as 13.
    Localizer::ConvertNumber2Localized(static_cast<int64_t>(std::lround(value)), buffer,
                                       std::size(buffer));
    return buffer;
}

std::u16string LocalizedOneDecimal(float value)
{
    char16_t buffer[32] = {};
    Localizer::ConvertNumber2Localized(value, 1, buffer, std::size(buffer));
    return buffer;
}

// The weapon bag of the first weapon the wargear names; null without one.
const WeaponBag* FirstWeapon(const Wargear& wargear)
{
    // Only the first entry is looked at: if it is null or of another type, the wargear counts as
    // having no weapon, even if a later entry is one. The type test must precede RequireWeaponBag.
    if (wargear.weapons.empty() || wargear.weapons.front() == nullptr ||
        wargear.weapons.front()->GetType() != BGT_Weapon)
    {
        return nullptr;
    }
    return RequireWeaponBag(*wargear.weapons.front());
}
}  // namespace

void TooltipPanel::ShowWargearTooltip(SFWidget* anchor, const PropertyBagGroup* wargear, bool flag,
                                      const LocString& extraText, uint32_t number)
{
    // The enable count is tested here as well as in ShowWargearValues, so a disabled panel does
    // not send the Bastion flag either. The type test guards RequireWargear below.
    if (m_enableCount < 1 || wargear == nullptr || wargear->GetType() != BGT_Wargear)
    {
        return;
    }
    const BastionManager* bastion = BastionManager::Instance();
    const bool bastionActive = bastion != nullptr && bastion->IsActive();
    // The flag goes out at once, ahead of the values, even when the values themselves are queued.
    Invoke("Receive_IsBastionActive", {GFxStoredValue::Bool(bastionActive)});
    const CampaignManager* campaigns = CampaignManager::Instance();
    const CampaignState* campaign = campaigns != nullptr ? campaigns->GetCurrentState() : nullptr;
    ShowWargearValues(anchor,
                      BuildWargearArgs(*RequireWargear(*wargear), flag, extraText, number,
                                       bastionActive, campaign),
                      number);
}

std::vector<GFxStoredValue> TooltipPanel::BuildWargearArgs(const Wargear& wargear, bool flag,
                                                           const LocString& extraText,
                                                           uint32_t number, bool bastionActive,
                                                           const CampaignState* campaign)
{
    const WeaponBag* weapon = FirstWeapon(wargear);
    const ModTuning::WargearInfo* tuning = GetWargearTuningBag();

    // The name line: the statistics, with the damage rating in the survival mode.
    std::u16string statistics(wargear.basicStatistics.GetText());
    // Wargear without a weapon has no damage rate, so it keeps its plain statistics in Bastion
    // too. The three arguments fill the format in order: basic statistics, the rate with one
    // decimal, then its label.
    if (weapon != nullptr && bastionActive)
    {
        LocString filled;
        Localizer::FormatText(filled, std::u16string_view(kBastionNameLineFormat),
                              wargear.basicStatistics,
                              LocString(LocalizedOneDecimal(weapon->GetEffectiveDamageRate())),
                              Localizer::GetString(kBastionStatisticsFormatID));
        statistics = filled.GetText();
    }

    std::vector<GFxStoredValue> values;
    values.push_back(GFxStoredValue::Bool(flag));
    std::u16string label;
    // In a campaign, or without a weapon, the label stays empty but is still sent to hold its
    // place.
    if (campaign == nullptr && weapon != nullptr)
    {
        label =
            Localizer::GetString(wargear.exclusive ? kExclusiveLabelID : kSharedLabelID).GetText();
    }
    values.push_back(GFxStoredValue::StringW(label));
    values.push_back(GFxStoredValue::StringW(wargear.name.GetText()));
    const uint32_t colour = tuning != nullptr ? tuning->GetMessageColour(wargear).Packed() : 0u;
    // The mask drops the top byte and leaves 24 bits: 0xFFCBB430 becomes 0xCBB430. Without a
    // tuning bag the colour is 0.
    values.push_back(GFxStoredValue::Number(colour & 0x00FFFFFFu));
    values.push_back(GFxStoredValue::StringW(Cut(statistics, kMaxNameLine)));

    // Both branches push exactly twelve values, so everything after them keeps its position. A
    // value added to one branch needs a counterpart in the other.
    if (weapon != nullptr)
    {
        LocString damageText;
        Localizer::FormatText(damageText, kDamageTextID,
                              LocString(LocalizedWhole(weapon->damageHp)));
        values.push_back(GFxStoredValue::Bool(true));
        values.push_back(GFxStoredValue::Number(weapon->rangeMin));
        values.push_back(GFxStoredValue::Number(weapon->rangeMax));
        values.push_back(GFxStoredValue::Bool(weapon->isMelee));
        values.push_back(GFxStoredValue::StringW(damageText.GetText()));
        values.push_back(GFxStoredValue::Number(weapon->damageHp));
        values.push_back(GFxStoredValue::Number(kDamageBarScale));
        // Our weapons carry no per-target-type damage table: each multiplier is 1.
        for (int i = 0; i < 4; ++i)
        {
            values.push_back(GFxStoredValue::Number(1.0));
        }
        values.push_back(GFxStoredValue::StringW(u""));
    }
    else
    {
        values.push_back(GFxStoredValue::Bool(false));
        values.push_back(GFxStoredValue::Number(0));
        values.push_back(GFxStoredValue::Number(0));
        values.push_back(GFxStoredValue::Bool(false));
        values.push_back(GFxStoredValue::StringW(u""));
        for (int i = 0; i < 6; ++i)
        {
            values.push_back(GFxStoredValue::Number(0));
        }
        values.push_back(GFxStoredValue::StringW(u""));
    }

    values.push_back(GFxStoredValue::StringW(wargear.bonusStatistics.GetText()));
    values.push_back(GFxStoredValue::StringW(wargear.negativeStatistics.GetText()));
    // In a campaign the text is built from the squads' types; elsewhere the wargear's own
    // requirements text is used.
    const LocString requirement =
        campaign != nullptr
            ? BuildCampaignRequirementText(wargear, CollectCampaignSquadTypes(*campaign))
            : wargear.requirementsText;
    values.push_back(GFxStoredValue::StringW(requirement.GetText()));
    values.push_back(GFxStoredValue::StringW(FormatWargearDescriptionLine(wargear.description)));
    values.push_back(GFxStoredValue::StringW(extraText.GetText()));
    values.push_back(GFxStoredValue::Number(number));

    bool anyAchievement = false;
    // The fixed part is 23 values long, and each achievement adds five more. Two achievements
    // therefore give 33 values.
    for (const std::shared_ptr<const Prerequisite>& requirement : wargear.requirements)
    {
        if (requirement == nullptr || requirement->GetKindBit() != PK_Achievement)
        {
            continue;
        }
        // The kind bit tested above is what makes this static_cast valid.
        const auto& achievement = static_cast<const AchievementPrerequisite&>(*requirement);
        values.push_back(GFxStoredValue::StringW(achievement.GetDisplayName().GetText()));
        values.push_back(GFxStoredValue::StringW(achievement.GetDescription().GetText()));
        values.push_back(GFxStoredValue::StringW(achievement.GetProgressText().GetText()));
        values.push_back(GFxStoredValue::Number(achievement.GetProgressFraction()));
        // No icon lookup names achievement icons yet: an empty name.
        values.push_back(GFxStoredValue::String(""));
        anyAchievement = true;
    }
    // One blank group of five stands in when there is no achievement, so the list has at least 28
    // values.
    if (!anyAchievement)
    {
        for (int i = 0; i < 3; ++i)
        {
            values.push_back(GFxStoredValue::StringW(u""));
        }
        values.push_back(GFxStoredValue::Number(0));
        values.push_back(GFxStoredValue::String(""));
    }
    return values;
}

std::u16string TooltipPanel::FormatWargearDescriptionLine(const LocString& description)
{
    // Without this test the coloured label would appear with nothing after it.
    if (description.IsEmpty())
    {
        return {};
    }
    std::u16string line(kDescriptionColourOpen);
    line += Localizer::GetString(kDescriptionLabelID).GetText();
    line += kDescriptionColourClose;
    line += description.GetText();
    // The limit applies to the finished line, so the colour tags and the label use up part of it.
    return Cut(std::move(line), kMaxDescriptionLine);
}

std::vector<int32_t> TooltipPanel::CollectCampaignSquadTypes(const CampaignState& campaign)
{
    std::vector<int32_t> types;
    for (int32_t i = 0; i < campaign.GetSquadCount(); ++i)
    {
        const CampaignSquad* squad = campaign.GetSquad(i);
        const PropertyBagGroup* blueprint =
            squad != nullptr ? squad->GetEffectiveBlueprint() : nullptr;
        // Squads that yield no loadout are skipped, so positions in the result need not match
        // squad indices. Two squads of one type give two equal entries.
        if (const SquadLoadoutExtInfo* loadout = QuerySquadLoadoutExt(blueprint))
        {
            types.push_back(loadout->squadType);
        }
    }
    return types;
}

LocString TooltipPanel::BuildCampaignRequirementText(const Wargear& wargear,
                                                     const std::vector<int32_t>& squadTypes)
{
    // One predicate built from the campaign's squad types serves all the requirements, including
    // the operands of binary expressions.
    const CampaignFrontendRequirementsTextPredicate predicate(squadTypes);
    LocString result;
    for (const std::shared_ptr<const Prerequisite>& requirement : wargear.requirements)
    {
        if (requirement == nullptr)
        {
            continue;
        }
        LocString text;
        switch (requirement->GetKindBit())
        {
            case PK_SquadType:
            case PK_SquadTypeAndUpgrade:
                // No single squad is being asked about, so the owner passed is empty and the
                // predicate has the list of types to go by.
                text = predicate.GetText(*requirement, ConstOwnerPointer());
                break;
            case PK_BinaryExpr:
            {
                const auto& binary = static_cast<const BinaryExprPrerequisite&>(*requirement);
                // Both operands are handed over with the operation, so the text can cover the
                // expression as a whole.
                BuildBinaryRequirementText(text, binary.GetOperation(), ConstOwnerPointer(),
                                           binary.GetLeft(), binary.GetRight(), &predicate);
                break;
            }
            default:
                break;
        }
        // Kinds the switch does not handle leave the text empty and add nothing to the result.
        if (!text.IsEmpty())
        {
            Localizer::FormatText(result, kRequirementFormatID, text.GetText());
        }
    }
    return result;
}
