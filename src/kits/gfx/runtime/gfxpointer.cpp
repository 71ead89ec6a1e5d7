// Pointer and keyboard input of a view. Clips marked `hit` are tested from the top down
// and raise the widget commands with their path as the argument:
//   OnPress           the left button goes down over the clip;
//   OnRelease         it comes up over the clip it went down on (then the clip's release
//                     actions run, the clip being their default target);
//   OnReleaseOutside  it comes up elsewhere;
//   OnRollOver        the pointer comes over the clip, no button held;
//   OnRollOut         the pointer leaves it, no button held;
//   OnDragOver        the pointer comes back over the pressed clip, the button held;
//   OnDragOut         the pointer leaves the pressed clip, the button held.
// A press on a text field focuses it; characters go to the focused field.

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/base/utf.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"

namespace
{
constexpr uint32_t kKeyBackspace = 8;

std::string PositionText(double value)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}
}  // namespace

bool GFxMovieViewImpl::ClipContains(int32_t index, GFxPoint point) const
{
    const GFxClipInstance& clip = m_clips[static_cast<size_t>(index)];
    GFxRect box;
    if (!LocalBounds(index, &box))
    {
        return false;
    }
    if (clip.control.kind == GFxControlKind::DropDownBox && clip.control.open)
    {
        // An open list hangs below the box, one row per item.
        box.bottom += clip.height * static_cast<float>(clip.control.items.size());
    }
    GFxMatrix inverse;
    if (!WorldMatrix(index).Invert(&inverse))
    {
        return false;
    }
    const GFxPoint local = inverse.Apply(point);
    return local.x >= box.left && local.x < box.right && local.y >= box.top && local.y < box.bottom;
}

int32_t GFxMovieViewImpl::HitClipAt(int32_t index, GFxPoint point) const
{
    const GFxClipInstance& clip = m_clips[static_cast<size_t>(index)];
    if (!clip.alive || !clip.visible)
    {
        return -1;
    }
    // Children drawn later lie on top. A `hit` clip is tested as one piece.
    if ((clip.hit || clip.node->kind == GFxClipKind::Button) && index != 0)
    {
        return ClipContains(index, point) ? index : -1;
    }
    for (auto it = clip.children.rbegin(); it != clip.children.rend(); ++it)
    {
        if (const int32_t found = HitClipAt(*it, point); found >= 0)
        {
            return found;
        }
    }
    return -1;
}

GFxPoint GFxMovieViewImpl::ViewportToStage(GFxPoint point) const
{
    const float sx =
        m_viewport.width > 0 ? m_data.width / static_cast<float>(m_viewport.width) : 1.0f;
    const float sy =
        m_viewport.height > 0 ? m_data.height / static_cast<float>(m_viewport.height) : 1.0f;
    return {point.x * sx, point.y * sy};
}

int32_t GFxMovieViewImpl::HitClipAt(GFxPoint point) const
{
    return HitClipAt(0, point);
}

int32_t GFxMovieViewImpl::HandleEvent(const GFxEvent& event)
{
    AssertMainThread("HandleEvent");
    m_actionsRun = 0;
    int32_t handled = 0;
    const GFxPoint point = ViewportToStage({event.x, event.y});
    const bool pointOk = std::isfinite(event.x) && std::isfinite(event.y);
    switch (event.type)
    {
        case GFxEvent::MouseMove:
            if (pointOk)
            {
                OnPointerMove(point);
                handled = 1;
            }
            break;
        case GFxEvent::MouseDown:
            if (pointOk && event.button == 0)
            {
                OnPointerDown(point);
                handled = 1;
            }
            break;
        case GFxEvent::MouseUp:
            if (pointOk && event.button == 0)
            {
                OnPointerUp(point);
                handled = 1;
            }
            break;
        case GFxEvent::Char:
            if (m_focus >= 0)
            {
                TypeCharacter(event.codePoint);
                handled = 1;
            }
            break;
        case GFxEvent::KeyDown:
            if (m_focus >= 0 && event.keyCode == kKeyBackspace)
            {
                EraseCharacter();
                handled = 1;
            }
            break;
        default:
            break;
    }
    RunPendingActions();
    return handled;
}

// The pointer is over `over` now (-1: over no hit clip): roll out of the last, into the new.
void GFxMovieViewImpl::MoveHover(int32_t over)
{
    if (over == m_hover)
    {
        return;
    }
    const int32_t left = m_hover;
    m_hover = over;
    if (left >= 0)
    {
        RaiseFSCommand("OnRollOut", m_clips[static_cast<size_t>(left)].path);
    }
    if (over >= 0)
    {
        RaiseFSCommand("OnRollOver", m_clips[static_cast<size_t>(over)].path);
    }
}

void GFxMovieViewImpl::OnPointerMove(GFxPoint point)
{
    m_pointer = point;
    const int32_t over = HitClipAt(point);
    if (m_pressed >= 0)
    {
        // The pressed clip owns the pointer until the button comes up.
        const bool inside = over == m_pressed;
        const std::string path = m_clips[static_cast<size_t>(m_pressed)].path;
        if (inside && !m_pressedInside)
        {
            m_pressedInside = true;
            RaiseFSCommand("OnDragOver", path);
        }
        else if (!inside && m_pressedInside)
        {
            m_pressedInside = false;
            RaiseFSCommand("OnDragOut", path);
        }
        if (m_pressed >= 0 &&
            m_clips[static_cast<size_t>(m_pressed)].control.kind == GFxControlKind::Slider)
        {
            ControlPointer(m_pressed, point, false);
        }
        return;
    }
    MoveHover(over);
    if (over >= 0 && m_clips[static_cast<size_t>(over)].control.kind == GFxControlKind::DropDownBox)
    {
        ControlPointer(over, point, false);
    }
}

void GFxMovieViewImpl::OnPointerDown(GFxPoint point)
{
    OnPointerMove(point);
    const int32_t over = HitClipAt(point);

    // Focus follows the press: a text field under the pointer takes it, anything else drops it.
    int32_t field = -1;
    for (size_t i = m_clips.size(); i-- > 1 && field < 0;)
    {
        const GFxClipInstance& clip = m_clips[i];
        if (clip.node->kind == GFxClipKind::Text && clip.hit && IsShown(static_cast<int32_t>(i)) &&
            ClipContains(static_cast<int32_t>(i), point))
        {
            field = static_cast<int32_t>(i);
        }
    }
    m_focus = field;

    // A press outside an open drop-down list closes it.
    for (size_t i = 1; i < m_clips.size(); ++i)
    {
        GFxClipInstance& clip = m_clips[i];
        if (clip.control.open && static_cast<int32_t>(i) != over)
        {
            clip.control.open = false;
        }
    }

    if (over < 0)
    {
        return;
    }
    m_pressed = over;
    m_pressedInside = true;
    RaiseFSCommand("OnPress", m_clips[static_cast<size_t>(over)].path);
    if (m_pressed >= 0 &&
        m_clips[static_cast<size_t>(m_pressed)].control.kind != GFxControlKind::None)
    {
        ControlPointer(m_pressed, point, true);
    }
}

void GFxMovieViewImpl::OnPointerUp(GFxPoint point)
{
    m_pointer = point;
    const int32_t over = HitClipAt(point);
    if (m_pressed >= 0)
    {
        const int32_t pressed = m_pressed;
        m_pressed = -1;
        const std::string path = m_clips[static_cast<size_t>(pressed)].path;
        if (over == pressed)
        {
            RaiseFSCommand("OnRelease", path);
            const GFxClipInstance& released = m_clips[static_cast<size_t>(pressed)];
            if (released.alive && !released.node->releaseActions.empty())
            {
                m_pendingActions.push_back({pressed, &released.node->releaseActions});
            }
            if (m_clips[static_cast<size_t>(pressed)].alive &&
                m_clips[static_cast<size_t>(pressed)].control.kind == GFxControlKind::CustomButton)
            {
                RaiseFSCommand("Send_OnButtonRelease" + path, path);
            }
        }
        else
        {
            RaiseFSCommand("OnReleaseOutside", path);
            m_hover = -1;  // the pressed clip was left while the button was held
        }
    }
    MoveHover(over);
}

void GFxMovieViewImpl::ControlPointer(int32_t index, GFxPoint point, bool press)
{
    GFxClipInstance& clip = m_clips[static_cast<size_t>(index)];
    GFxMatrix inverse;
    if (!clip.alive || !WorldMatrix(index).Invert(&inverse))
    {
        return;
    }
    const GFxPoint local = inverse.Apply(point);
    GFxControlState& control = clip.control;
    const std::string path = clip.path;
    switch (control.kind)
    {
        case GFxControlKind::Slider:
        {
            if (clip.width <= 0.0f)
            {
                return;
            }
            const double position = std::clamp(static_cast<double>(local.x / clip.width), 0.0, 1.0);
            if (press || position != control.position)
            {
                control.position = position;
                RaiseFSCommand("Send_OnSliderPositionChanged" + path, PositionText(position));
            }
            break;
        }
        case GFxControlKind::DropDownBox:
        {
            const float rowHeight = clip.height;
            int32_t row = -1;
            if (control.open && rowHeight > 0.0f && local.y >= rowHeight)
            {
                const auto at = static_cast<int64_t>(std::floor(local.y / rowHeight)) - 1;
                if (at >= 0 && at < static_cast<int64_t>(control.items.size()))
                {
                    row = static_cast<int32_t>(at);
                }
            }
            if (!press)
            {
                if (row >= 0 && row != control.rolledOver)
                {
                    control.rolledOver = row;
                    RaiseFSCommand("Send_OnDropDownBoxRollOverItem" + path, std::to_string(row));
                }
                return;
            }
            if (row >= 0)
            {
                control.selected = row;
                control.open = false;
                control.rolledOver = -1;
                RaiseFSCommand("Send_OnDropDownBoxSelectItem" + path, std::to_string(row));
            }
            else
            {
                control.open = !control.open && !control.items.empty();
                control.rolledOver = -1;
            }
            break;
        }
        default:
            break;
    }
}

void GFxMovieViewImpl::TypeCharacter(char32_t codePoint)
{
    if (m_focus < 0 || codePoint == kKeyBackspace)
    {
        if (codePoint == kKeyBackspace)
        {
            EraseCharacter();
        }
        return;
    }
    // Control characters and what is no character at all are not typed.
    if (codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0) ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
    {
        return;
    }
    GFxClipInstance& field = m_clips[static_cast<size_t>(m_focus)];
    std::string utf8 = base::Utf16ToUtf8(field.text);
    base::AppendUtf8(utf8, codePoint);
    if (utf8.size() > kMaxTypedTextBytes)
    {
        return;  // the field is full
    }
    field.text = base::Utf8ToUtf16(utf8);
}

void GFxMovieViewImpl::EraseCharacter()
{
    if (m_focus < 0)
    {
        return;
    }
    std::u16string& text = m_clips[static_cast<size_t>(m_focus)].text;
    if (text.empty())
    {
        return;
    }
    const char16_t last = text.back();
    text.pop_back();
    if (last >= 0xDC00 && last <= 0xDFFF && !text.empty() && text.back() >= 0xD800 &&
        text.back() <= 0xDBFF)
    {
        text.pop_back();  // both halves of a pair
    }
}
