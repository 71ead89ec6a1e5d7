#include "game/gamemodui/panels/tooltippanel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "engine/platform/window.h"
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
    return static_cast<int32_t>(now - since);
}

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
    SetPanelMovieID(kPanelSlot, GetMovieId());
    if (SFMovieManager* manager = SFMovieManager::Instance())
    {
        manager->SetTooltipPanel(this);
    }
}

TooltipPanel::~TooltipPanel()
{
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

// ----------------------------------------------------------------------------------------
// SFMovie

bool TooltipPanel::HitTest(float, float)
{
    return false;
}

bool TooltipPanel::OnInputEvent(const Plat::InputEvent& event, bool, bool)
{
    if (event.type == Plat::InputEvent_MouseMove)
    {
        m_lastInputTime = NowMs();
    }
    return false;
}

void TooltipPanel::OnUpdate(float)
{
    SFMovieManager* manager = SFMovieManager::Instance();
    if (m_enableCount < 1 || !HasMovieView() || manager == nullptr)
    {
        return;
    }
    TooltipRequest& request = manager->GetTooltipRequest();

    // No widget asks: the unit under the mouse may have a hover text.
    if (request.kind == Kind_None && m_hoverSource != nullptr)
    {
        std::u16string text;
        std::string identifier;
        if (m_hoverSource->GetHoverText(text, identifier) && !text.empty())
        {
            request.kind = Kind_Generic;
            request.widget = nullptr;
            request.texts[0].Clear();
            request.texts[1] = LocString(text);
            request.SetIdentifier(identifier);
        }
    }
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
            Hide(m_identifiedKind);
        }
    }
    else if (m_shownKind != Kind_None && m_shownKind != request.kind)
    {
        Hide(m_shownKind);
    }
    m_shownKind = request.kind;
    m_anchor = nullptr;

    const uint32_t now = NowMs();
    switch (request.kind)
    {
        case Kind_Generic:
        case Kind_Generic2:
            if (m_identifiedShown)
            {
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
                ShowFromRecord(request, request.kind);
            }
            break;
        default:
            break;
    }

    if (!m_wargearQueue.empty() && Elapsed(now, m_wargearTimer) > kWargearDelayMs)
    {
        Invoke("ShowWargear", m_wargearQueue.front());
        m_wargearQueue.pop_front();
        m_wargearTimer += kWargearStepMs;
    }
}

void TooltipPanel::ShowPlain(const TooltipRequest& request, int32_t kind)
{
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
    if (widget == nullptr || !widget->GetTooltip().HasContent())
    {
        return;
    }
    Invoke(RecordFunction(kind), BuildTooltipInfoArgs(widget->GetTooltip()));
    m_anchor = widget;
    if (kind == Kind_Selection)
    {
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
        if (view->GetVariable(&width, kWidthVariable) && width.IsNumber() &&
            std::isfinite(width.number) && view->GetVariable(&height, kHeightVariable) &&
            height.IsNumber() && std::isfinite(height.number))
        {
            // Sizes beyond any screen are not sizes.
            if (std::fabs(width.number) < 1.0e7 && std::fabs(height.number) < 1.0e7)
            {
                m_contentWidth = static_cast<int32_t>(width.number);
                m_contentHeight = static_cast<int32_t>(height.number);
            }
        }
    }
    float bounds[4] = {};
    if (m_anchor != nullptr &&
        SFCallGetMovieClipBounds(m_anchor->GetClipPath(), m_anchor, bounds, 2))
    {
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
        m_cursorX = x * static_cast<float>(Plat::Window::GetWidth());
        m_cursorY = y * static_cast<float>(Plat::Window::GetHeight());
    }
    UpdateViewport();
}

void TooltipPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                  int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    const auto W = static_cast<float>(width);
    const auto H = static_cast<float>(height);
    if (width < 1 || height < 1)
    {
        return;
    }
    // A movie without a native height is taken at its scale alone.
    float e = movieHeight > 0 ? H / static_cast<float>(movieHeight) : 1.0f;
    if (W / H < 4.0f / 3.0f)
    {
        e *= W / H * 0.75f;
    }
    e *= scale;
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * e);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * e);

    const int32_t columns = GetHorizontalMonitorCount();
    const int32_t rows = GetVerticalMonitorCount();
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
        x = static_cast<int32_t>(m_anchorRight) - shiftX;
        y = static_cast<int32_t>(m_anchorBottom) - shiftY;
        // Right half: to the anchor's left; lower half: above it.
        if (anchorWidth * 0.5f + m_anchorLeft - static_cast<float>(shiftX) > W * 0.5f)
        {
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
        y = static_cast<int32_t>(kCursorOffset * e + m_cursorY) - shiftY;
        if (static_cast<float>(x) > W * 0.5f)
        {
            x -= static_cast<int32_t>(contentWidth * e);
        }
        if (static_cast<float>(y) > H * 0.5f)
        {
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
            position = 0;
        }
        else if (static_cast<float>(position) + needed > extent)
        {
            position = static_cast<int32_t>(extent) - static_cast<int32_t>(needed);
        }
        if (position < 0)
        {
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
    Invoke("Hide", {GFxStoredValue::Number(kind)});
    if (kind == Kind_Wargear)
    {
        m_wargearQueue.clear();
    }
    m_identifiedShown = false;
    m_shownIdentifier.clear();
    m_identifiedKind = Kind_None;
    m_lastInputTime = NowMs();
}

void TooltipPanel::HideAll()
{
    Invoke("HideAll", {});
    m_wargearQueue.clear();
    m_identifiedShown = false;
    m_shownIdentifier.clear();
    m_identifiedKind = Kind_None;
    m_lastInputTime = NowMs();
}

void TooltipPanel::SetEnabled(bool on)
{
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
    if (number == 0)
    {
        Invoke("ShowWargear", values);
    }
    else
    {
        m_wargearQueue.push_back(std::move(values));
        m_wargearTimer = NowMs();
    }
    m_anchor = anchor;
    Reposition();
}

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
    if (!view || function == nullptr)
    {
        return false;
    }
    std::vector<GFxValue> args;
    args.reserve(values.size());
    for (const GFxStoredValue& value : values)
    {
        args.push_back(value.View());
    }
    return view->Invoke(function, nullptr, args.data(), static_cast<uint32_t>(args.size()));
}
