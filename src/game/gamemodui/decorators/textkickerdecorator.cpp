/*
 * Runs one use of a reusable text clip after another. SetTarget resets the state, the style flags
 * are set next, SetStyle builds widgets according to those flags, then the text and colour are
 * pushed in and Start plays the clip. The order matters: SetTarget clears the flags, and SetStyle
 * reads them to decide which widgets exist. OnTimelineComplete ends the use and leaves the object
 * ready for the next SetTarget.
 */
#include "game/gamemodui/decorators/textkickerdecorator.h"

#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

TextKickerDecorator::TextKickerDecorator() : Decorator(kMoviePath)
{
    ReadKickerOffset();
}

TextKickerDecorator::TextKickerDecorator(GFxMovieView* view) : Decorator(view, kMoviePath)
{
    ReadKickerOffset();
}

TextKickerDecorator::~TextKickerDecorator() = default;

void TextKickerDecorator::ReadKickerOffset()
{
    const ModTuning::UIInfo* tuning = GetUITuningBag();
    // Read once, at construction. Without a tuning bag the offset is zero and the text sits right
    // on the anchor.
    m_offset =
        Math::Vector3f{0.0f, tuning != nullptr ? tuning->textKickerHeightOffset : 0.0f, 0.0f};
}

std::string TextKickerDecorator::StylePath(const char* styleName, const char* suffix)
{
    std::string path = "/";
    path += styleName;
    path += suffix;
    // The limit covers the slash, the name and the suffix together. A name of 250 characters with
    // "/kicker/kicker_text" makes 270, so the cut at 255 leaves only "/kic" of the suffix.
    if (path.size() > kMaxClipPath)
    {
        path.resize(kMaxClipPath);
    }
    return path;
}

void TextKickerDecorator::SetTarget(const ConstUITarget& target)
{
    Decorator::SetTarget(target);
    m_dedupId = -1;
    m_free = true;
    // Because the flags are cleared here, SetStyleFlags has to be called after this and before
    // SetStyle.
    m_styleFlags = 0;
}

void TextKickerDecorator::SetStyle(Dictionary::Key styleKey)
{
    // A style applied over another one would leave the old widgets behind.
    RemoveStyleWidgets();
    const char* name = Dictionary::Instance().GetString(styleKey);
    // The old widgets are already gone, so a key without a name leaves the kicker blank; the null
    // checks in the setters and in Start then turn those calls into no-ops.
    if (name == nullptr || name[0] == '\0')
    {
        return;
    }
    m_styleClip = AddBoundWidget(new SFWidget(this, StylePath(name, "").c_str()));
    if ((m_styleFlags & kStyleNoText) != 0)
    {
        return;
    }
    m_text = static_cast<SFText*>(
        AddBoundWidget(new SFText(this, StylePath(name, "/kicker/kicker_text").c_str())));
    m_dropShadow = static_cast<SFText*>(
        AddBoundWidget(new SFText(this, StylePath(name, "/kicker/drop_shadow").c_str())));
    // The shadow widget is made even when its flag is clear, since hiding the clip takes a widget
    // bound to it.
    m_dropShadow->SetVisible((m_styleFlags & kStyleDropShadow) != 0);
}

void TextKickerDecorator::SetText(const char16_t* text)
{
    if ((m_styleFlags & kStyleNoText) != 0)
    {
        return;
    }
    if (m_text != nullptr)
    {
        m_text->SetText(text);
    }
    if ((m_styleFlags & kStyleDropShadow) != 0 && m_dropShadow != nullptr)
    {
        m_dropShadow->SetText(text);
    }
}

void TextKickerDecorator::SetTextColour(uint32_t colour)
{
    if ((m_styleFlags & kStyleNoText) != 0 || m_text == nullptr)
    {
        return;
    }
    // The text widget sends a colour only when it is not the last one sent.
    m_text->SetTextColor(colour);
}

void TextKickerDecorator::Start()
{
    if (m_styleClip != nullptr)
    {
        m_styleClip->SetFrameLabel("start", true);
    }
}

void TextKickerDecorator::OnTimelineComplete()
{
    // The rewind goes through the style clip's widget, so it must come before RemoveStyleWidgets.
    if (m_styleClip != nullptr)
    {
        m_styleClip->SetFrameLabel("start", false);
    }
    RemoveStyleWidgets();
    m_free = true;
    SetVisible(false);
}

void TextKickerDecorator::RemoveStyleWidgets()
{
    // On the first SetStyle all three pointers are still null, so RemoveWidget has to accept null.
    RemoveWidget(m_styleClip);
    RemoveWidget(m_text);
    RemoveWidget(m_dropShadow);
    m_styleClip = nullptr;
    m_text = nullptr;
    m_dropShadow = nullptr;
}

void TextKickerDecorator::AdjustViewport(int32_t cellWidth, int32_t cellHeight, float /*scale*/,
                                         int32_t& left, int32_t& top, int32_t& movieWidth,
                                         int32_t& movieHeight)
{
    const Math::Vector3f anchor = GetAnchor();
    float sx = 0.0f;
    float sy = 0.0f;
    // The offset is added in world space, before projection. If the point can't be projected, the
    // caller's left and top stay as they were.
    if (!ProjectToScreen({anchor.x + m_offset.x, anchor.y + m_offset.y, anchor.z + m_offset.z}, sx,
                         sy))
    {
        return;
    }
    left = CentredLeft(sx, cellWidth, movieWidth);
    top = CentredTop(sy, cellHeight, movieHeight);
}
