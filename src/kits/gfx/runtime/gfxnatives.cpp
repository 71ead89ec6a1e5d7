// The root calls every movie answers without declaring them: the clip calls the game's
// helpers make (the clip path first), the movie-wide queries, and the controls a movie
// makes on request (custom buttons, sliders, drop-down boxes).

#include <algorithm>
#include <cmath>

#include "engine/base/utf.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"

namespace
{
// Arguments of a call, read by kind. A wrong kind (a text for a number, NaN, infinity)
// reads as absent, and the call does nothing.
class Args
{
public:
    // Keeps only the pointer and the count, so an Args must not outlive the call whose arguments
    // it reads.
    Args(const GFxValue* args, uint32_t count) : m_args(args), m_count(count) {}

    // The index is checked before the array is touched, so callers may ask for arguments beyond
    // the ones passed and simply get false.
    bool Number(uint32_t i, double* out) const
    {
        return i < m_count && GFxToFiniteNumber(m_args[i], out);
    }
    // Takes only a real boolean: a number 1 reads as absent. On failure `out` is left alone, and
    // callers rely on that to keep the default they set beforehand.
    bool Bool(uint32_t i, bool* out) const
    {
        if (i >= m_count || !m_args[i].IsBool())
        {
            return false;
        }
        *out = m_args[i].boolean;
        return true;
    }
    // A narrow or wide text, as UTF-8.
    bool Text(uint32_t i, std::string* out) const
    {
        // A null pointer reads as absent, while an empty text counts as present. That difference
        // matters to Receive_LoadMovie, where an empty text removes the picture.
        if (i < m_count && m_args[i].IsString() && m_args[i].string != nullptr)
        {
            *out = m_args[i].string;
            return true;
        }
        if (i < m_count && m_args[i].IsStringW() && m_args[i].stringW != nullptr)
        {
            *out = base::Utf16ToUtf8(m_args[i].stringW);
            return true;
        }
        return false;
    }
    // A text shown to the player, as UTF-16.
    bool WideText(uint32_t i, std::u16string* out) const
    {
        if (i < m_count && m_args[i].IsStringW() && m_args[i].stringW != nullptr)
        {
            *out = m_args[i].stringW;
            return true;
        }
        if (i < m_count && m_args[i].IsString() && m_args[i].string != nullptr)
        {
            *out = base::Utf8ToUtf16(m_args[i].string);
            return true;
        }
        return false;
    }

private:
    const GFxValue* m_args;
    uint32_t m_count;
};

// Clamps before narrowing, so a huge double never reaches the float fields. The value must not be
// NaN. Args::Number rejects that, and an infinite quotient from a tiny divisor ends at the limit.
// Scales go through here too, not just positions.
float Coordinate(double value)
{
    const auto limit = static_cast<double>(GFxMovieData::kMaxCoordinate);
    return static_cast<float>(std::clamp(value, -limit, limit));
}

// The clip a control made on request stands on.
const GFxClipNode& ControlNode(GFxControlKind kind)
{
    // The nodes are function statics because clips keep a pointer to their node: the address has
    // to stay valid for as long as any view lives. Each is built once, on first use, and is shared
    // by all controls of its kind.
    static const GFxClipNode button = []
    {
        GFxClipNode node;
        node.kind = GFxClipKind::Button;
        node.width = 120.0f;
        node.height = 28.0f;
        node.fillColor = 0xFF3C4650u;
        node.hit = true;
        return node;
    }();
    static const GFxClipNode slider = []
    {
        // Starts as a copy of the button, so fill colour, kind and `hit` carry over and only the
        // size differs. The button must therefore be declared first.
        GFxClipNode node = button;
        node.width = 200.0f;
        node.height = 20.0f;
        return node;
    }();
    static const GFxClipNode dropDown = []
    {
        GFxClipNode node = button;
        node.width = 180.0f;
        node.height = 24.0f;
        return node;
    }();
    switch (kind)
    {
        case GFxControlKind::Slider:
            return slider;
        case GFxControlKind::DropDownBox:
            return dropDown;
        // CustomButton lands here, as does any kind without a node of its own.
        default:
            return button;
    }
}
}  // namespace

// Matches the name in stages: movie-wide calls, duplication, control calls, then the default clip
// calls. True means the name was recognised, not that anything happened: bad arguments or a
// missing clip also return true, with `result` left as the caller passed it. False is kept for
// names nothing here knows.
bool GFxMovieViewImpl::InvokeNative(std::string_view method, const GFxValue* rawArgs,
                                    uint32_t count, GFxStoredValue* result)
{
    const Args args(rawArgs, count);

    // ---- Calls on the movie as a whole
    if (method == "Receive_HitTest")
    {
        double x = 0.0;
        double y = 0.0;
        if (args.Number(0, &x) && args.Number(1, &y))
        {
            const GFxPoint point = ViewportToStage({static_cast<float>(x), static_cast<float>(y)});
            bool opaque = false;
            // Index 0 is the root and is skipped. Order does not matter here, since one covering
            // clip is enough to answer true, and the loop stops at the first.
            for (size_t i = 1; i < m_clips.size() && !opaque; ++i)
            {
                const GFxClipInstance& clip = m_clips[i];
                // A clip counts as solid if it takes the pointer, is a control, or is something
                // other than a plain Clip with a real size. Plain container clips do not block the
                // point by themselves, but their children are tested in their own turn.
                const bool drawn = clip.hit || clip.control.kind != GFxControlKind::None ||
                                   (clip.node->kind != GFxClipKind::Clip && clip.width > 0.0f &&
                                    clip.height > 0.0f);
                opaque = drawn && clip.alpha > 0.0f && IsShown(static_cast<int32_t>(i)) &&
                         ClipContains(static_cast<int32_t>(i), point);
            }
            *result = GFxStoredValue::Bool(opaque);
        }
        return true;
    }
    if (method == "Receive_GetTooltipInfo")
    {
        // The topmost shown clip under the pointer that has tooltip information.
        int32_t found = -1;
        // Runs from the last clip down to index 1: the test compares before the decrement, so with
        // 4 clips the body sees 3, 2, 1 and never the root. Later clips win where several overlap.
        for (size_t i = m_clips.size(); i-- > 1 && found < 0;)
        {
            const GFxClipInstance& clip = m_clips[i];
            if (clip.hasTooltip && IsShown(static_cast<int32_t>(i)) &&
                ClipContains(static_cast<int32_t>(i), m_pointer))
            {
                found = static_cast<int32_t>(i);
            }
        }
        if (found < 0)
        {
            *result = GFxStoredValue::Bool(false);
            return true;
        }
        const GFxClipInstance& clip = m_clips[static_cast<size_t>(found)];
        // The array holds the path, the number, then the texts in slot order. Empty texts are
        // pushed as well, so slot k is always at index 2 + k.
        std::vector<GFxStoredValue> values{GFxStoredValue::String(clip.path),
                                           GFxStoredValue::Number(clip.tooltipNumber)};
        for (const std::string& text : clip.tooltipTexts)
        {
            values.push_back(GFxStoredValue::String(text));
        }
        SetReturnArray(std::move(values));
        *result = GFxStoredValue::Bool(true);
        return true;
    }
    if (method == "ConvertNameToTarget")
    {
        std::string name;
        if (args.Text(0, &name))
        {
            // An unknown name leaves `result` untouched instead of answering an empty text.
            if (const std::string* path = m_data.FindName(name))
            {
                *result = GFxStoredValue::String(*path);
            }
        }
        return true;
    }
    if (method == "gotoAndPlay")
    {
        std::string label;
        double frame = 0.0;
        if (args.Number(0, &frame))
        {
            // Frames count from 1, so 0 or a negative number goes to frame 1, and 2.9 becomes 2.
            // The upper bound keeps the cast to an unsigned integer defined. The last argument
            // asks for the jump to be recorded, as it comes from a call and not from the
            // timeline's own step.
            GotoFrame(0, static_cast<uint32_t>(std::clamp(frame, 1.0, 1.0e6)), true, true);
        }
        else if (args.Text(0, &label))
        {
            // FindLabel answers 0 for an unknown label, which is free to mean that because frames
            // start at 1. The movie then stays where it is.
            if (const uint32_t at = m_clips[0].node->FindLabel(label); at != 0)
            {
                GotoFrame(0, at, true, true);
            }
        }
        return true;
    }
    if (method == "Initialize")
    {
        // The host's stage aspect and window aspect; a description may declare more.
        double aspect = 0.0;
        // The two aspects are read independently: a bad first argument does not stop the second
        // from being stored.
        if (args.Number(0, &aspect))
        {
            m_variables["_level0.g_StageAspect"] = GFxStoredValue::Number(aspect);
        }
        if (args.Number(1, &aspect))
        {
            m_variables["_level0.g_WindowAspect"] = GFxStoredValue::Number(aspect);
        }
        // The declared function runs after the variables are set, so its actions can already read
        // both aspects. It gets the raw arguments and may write the answer through the same
        // `result`. Without a declaration the call still counts as answered.
        if (const GFxFunction* function = m_data.FindFunction(method))
        {
            CallContext call{rawArgs, count, result, false};
            RunActions(function->actions, 0, &call);
        }
        return true;
    }

    // ---- Calls on one clip: the path comes first
    if (!method.starts_with("Receive_"))
    {
        return false;
    }
    std::string path;
    const bool hasPath = args.Text(0, &path);
    // -1 covers both a missing path argument and a path with no clip. The control calls below need
    // to go on in that case, so it is not rejected yet.
    const int32_t index = hasPath ? FindClipIndex(path) : -1;

    if (method == "Receive_DuplicateMovieClip")
    {
        std::string name;
        // Index 0 is excluded because the root has no parent to put a copy under. The copy becomes
        // a sibling of its source, under the new name.
        if (index > 0 && args.Text(1, &name))
        {
            const int32_t made =
                CopySubtree(index, m_clips[static_cast<size_t>(index)].parent, std::move(name));
            // The path is read back from the new clip by index, since adding clips can move the
            // vector's storage. A refused copy leaves `result` alone.
            if (made >= 0)
            {
                *result = GFxStoredValue::String(m_clips[static_cast<size_t>(made)].path);
            }
        }
        return true;
    }
    // Tried before the missing-clip check, because a create call names a clip that may not exist
    // yet. That is also why the path is passed along with the index.
    if (InvokeControl(method, index, path, rawArgs, count, result))
    {
        return true;
    }

    // The default clip calls. Each answers nothing for a missing clip.
    static constexpr std::string_view kClipCalls[] = {
        "Receive_GetMouseOver",
        "Receive_GetMovieClipWidth",
        "Receive_GetMovieClipHeight",
        "Receive_GetMovieClipBounds",
        "Receive_GetMovieClipPosition",
        "Receive_LoadMovie",
        "Receive_SetText",
        "Receive_SetVisible",
        "Receive_SetTextColor",
        "Receive_TransformMovieClipColor",
        "Receive_SetFrame",
        "Receive_SetMovieClipWidth",
        "Receive_SetMovieClipHeight",
        "Receive_SetMovieClipSize",
        "Receive_SetMovieClipRotation",
        "Receive_SetMovieClipPosition",
        "Receive_SetMovieClipX",
        "Receive_SetMovieClipY",
        "Receive_SetMovieClipFocus",
        "Receive_SetMovieClipAlpha",
        "Receive_SetMovieClipScale",
        "Receive_SetTooltipInfo",
        "Receive_RegisterDefaultCallbacks",
    };
    // Checking the name first keeps two cases apart: an unknown call returns false, while a known
    // call on a missing clip returns true and does nothing.
    if (std::find(std::begin(kClipCalls), std::end(kClipCalls), method) == std::end(kClipCalls))
    {
        return false;
    }
    if (index < 0)
    {
        return true;
    }
    // This reference points into m_clips, so it must not be used after anything that can add or
    // remove clips.
    GFxClipInstance& clip = m_clips[static_cast<size_t>(index)];
    double a = 0.0;
    double b = 0.0;
    bool flag = false;

    // The clip's box in its parent's coordinates, as the size getters and setters see it.
    GFxRect box;
    const bool hasBox = LocalBounds(index, &box);
    const GFxMatrix local = clip.LocalMatrix();
    GFxRect outer{};
    // All four corners are transformed, not just two, because a rotated box needs them all. With a
    // quarter turn, a box of 100 by 20 measures 20 by 100 in the parent.
    if (hasBox)
    {
        const GFxPoint corners[4] = {
            local.Apply({box.left, box.top}), local.Apply({box.right, box.top}),
            local.Apply({box.right, box.bottom}), local.Apply({box.left, box.bottom})};
        // Seeded from a corner and not from zero; otherwise the box would stretch to the parent's
        // origin.
        outer = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
        for (const GFxPoint& p : corners)
        {
            outer.left = std::min(outer.left, p.x);
            outer.right = std::max(outer.right, p.x);
            outer.top = std::min(outer.top, p.y);
            outer.bottom = std::max(outer.bottom, p.y);
        }
    }
    // Width and height set the scale when the clip has content, as movie clips do.
    const auto setWidth = [&](double width)
    {
        // `box` is in the clip's own coordinates, so the present scale does not enter. Content 50
        // wide set to 100 gives a scale of 2, and repeating the call gives 2 again. A clip set to
        // width 0 can be widened later for the same reason.
        const double own = hasBox ? static_cast<double>(box.Width()) : 0.0;
        if (own > 0.0)
        {
            clip.scaleX = Coordinate(width / own);
        }
        else
        {
            // Without content there is nothing to scale, so the size itself is stored.
            clip.width = std::max(0.0f, Coordinate(width));
        }
    };
    const auto setHeight = [&](double height)
    {
        const double own = hasBox ? static_cast<double>(box.Height()) : 0.0;
        if (own > 0.0)
        {
            clip.scaleY = Coordinate(height / own);
        }
        else
        {
            clip.height = std::max(0.0f, Coordinate(height));
        }
    };

    // A purely geometric test of this clip: it does not ask whether another clip covers it, and it
    // does not use m_hover. Before the first pointer event m_pointer lies far off the stage.
    if (method == "Receive_GetMouseOver")
    {
        *result = GFxStoredValue::Bool(IsShown(index) && ClipContains(index, m_pointer));
    }
    else if (method == "Receive_GetMovieClipWidth")
    {
        *result = GFxStoredValue::Number(hasBox ? static_cast<double>(outer.Width()) : 0.0);
    }
    else if (method == "Receive_GetMovieClipHeight")
    {
        *result = GFxStoredValue::Number(hasBox ? static_cast<double>(outer.Height()) : 0.0);
    }
    else if (method == "Receive_GetMovieClipBounds")
    {
        // A missing flag, or one that is not a boolean, means the clip's own coordinates.
        if (!args.Bool(1, &flag))
        {
            flag = false;
        }
        // A clip without content gives a box of zeros. In stage coordinates that becomes a
        // zero-sized box at the clip's origin, and the call still answers true.
        GFxRect bounds = hasBox ? box : GFxRect{};
        if (flag)
        {
            // Stage coordinates: the box's corners through every transform above it.
            const GFxMatrix world = WorldMatrix(index);
            const GFxPoint corners[4] = {world.Apply({bounds.left, bounds.top}),
                                         world.Apply({bounds.right, bounds.top}),
                                         world.Apply({bounds.right, bounds.bottom}),
                                         world.Apply({bounds.left, bounds.bottom})};
            bounds = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
            for (const GFxPoint& p : corners)
            {
                bounds.left = std::min(bounds.left, p.x);
                bounds.right = std::max(bounds.right, p.x);
                bounds.top = std::min(bounds.top, p.y);
                bounds.bottom = std::max(bounds.bottom, p.y);
            }
        }
        // The array order is left, right, top, bottom, unlike the order of GFxRect's fields. A box
        // from (10, 20) to (110, 50) is stored as 10, 110, 20, 50.
        SetReturnArray({GFxStoredValue::Number(static_cast<double>(bounds.left)),
                        GFxStoredValue::Number(static_cast<double>(bounds.right)),
                        GFxStoredValue::Number(static_cast<double>(bounds.top)),
                        GFxStoredValue::Number(static_cast<double>(bounds.bottom))});
        *result = GFxStoredValue::Bool(true);
    }
    else if (method == "Receive_GetMovieClipPosition")
    {
        // The position is relative to the parent, the same values Receive_SetMovieClipPosition
        // writes.
        SetReturnArray({GFxStoredValue::Number(static_cast<double>(clip.x)),
                        GFxStoredValue::Number(static_cast<double>(clip.y))});
        *result = GFxStoredValue::Bool(true);
    }
    else if (method == "Receive_LoadMovie")
    {
        std::string url;
        if (args.Text(1, &url))
        {
            constexpr std::string_view kScheme = "img://";
            if (url.empty())
            {
                LoadPicture(clip, {});
            }
            else if (url.starts_with(kScheme) && url.size() > kScheme.size())
            {
                LoadPicture(clip, url.substr(kScheme.size()));
                // The command is raised only when a picture was really obtained; a failed load
                // stays silent.
                if (clip.picture)
                {
                    // The widget is the clip that holds the picture clip.
                    const std::string owner =
                        clip.parent > 0 ? m_clips[static_cast<size_t>(clip.parent)].path : path;
                    // For "/panel/icon" the command names "/panel"; for "/icon", directly under
                    // the root, it names "/icon". `owner` is a copy, and the raise comes last,
                    // because the handler may call back into the view and change the clips.
                    RaiseFSCommand("OnLoadMovieComplete", owner);
                }
            }
        }
    }
    else if (method == "Receive_SetText")
    {
        std::u16string text;
        // Leaving the text out, or passing undefined, clears the field, since `text` is still
        // empty then. A value of another kind, such as a number, keeps the old text.
        if (args.WideText(1, &text) || count < 2 || rawArgs[1].IsUndefined())
        {
            clip.text = std::move(text);
        }
    }
    else if (method == "Receive_SetVisible")
    {
        if (args.Bool(1, &flag))
        {
            clip.visible = flag;
        }
    }
    else if (method == "Receive_SetTextColor")
    {
        if (args.Number(1, &a))
        {
            // Only the low 24 bits are taken and the field's own top byte is kept: 0x80FFFFFF
            // given 0xFF8000 becomes 0x80FF8000. Clamping first keeps the cast defined, so -1
            // gives 0.
            const auto rgb = static_cast<uint32_t>(std::clamp(a, 0.0, 4294967295.0)) & 0xFFFFFFu;
            clip.textColor = (clip.textColor & 0xFF000000u) | rgb;
        }
    }
    else if (method == "Receive_TransformMovieClipColor")
    {
        // Arguments 1 to 4 are the multipliers and 5 to 8 the offsets, so channel 0 uses 1 and 5.
        // They are gathered first so that one bad value leaves the whole transform unchanged.
        double values[8];
        bool all = true;
        for (uint32_t i = 0; i < 8 && all; ++i)
        {
            all = args.Number(1 + i, &values[i]);
        }
        if (all)
        {
            for (int channel = 0; channel < 4; ++channel)
            {
                clip.cxform.mul[channel] =
                    static_cast<float>(std::clamp(values[channel], -256.0, 256.0));
                clip.cxform.add[channel] =
                    static_cast<float>(std::clamp(values[4 + channel], -255.0, 255.0));
            }
        }
    }
    else if (method == "Receive_SetFrame")
    {
        // Stays false when the third argument is missing, so by default the clip stops on the
        // frame it jumps to.
        bool play = false;
        args.Bool(2, &play);
        std::string label;
        if (args.Number(1, &a))
        {
            GotoFrame(index, static_cast<uint32_t>(std::clamp(a, 1.0, 1.0e6)), play, true);
        }
        else if (args.Text(1, &label) && !label.empty())
        {
            // Labels are looked up in this clip's own timeline, not the root's.
            if (const uint32_t at = clip.node->FindLabel(label); at != 0)
            {
                GotoFrame(index, at, play, true);
            }
        }
    }
    else if (method == "Receive_SetMovieClipWidth")
    {
        if (args.Number(1, &a) && a >= 0.0)
        {
            setWidth(a);
        }
    }
    else if (method == "Receive_SetMovieClipHeight")
    {
        if (args.Number(1, &a) && a >= 0.0)
        {
            setHeight(a);
        }
    }
    else if (method == "Receive_SetMovieClipSize")
    {
        // Both sizes are checked before either is applied, so a bad height cannot leave only the
        // width changed.
        if (args.Number(1, &a) && args.Number(2, &b) && a >= 0.0 && b >= 0.0)
        {
            setWidth(a);
            setHeight(b);
        }
    }
    else if (method == "Receive_SetMovieClipRotation")
    {
        if (args.Number(1, &a))
        {
            // The remainder keeps the sign, so 725 becomes 5 and -450 becomes -90. Reducing it
            // while still a double keeps large angles precise.
            clip.rotation = static_cast<float>(std::fmod(a, 360.0));
        }
    }
    else if (method == "Receive_SetMovieClipPosition")
    {
        if (args.Number(1, &a) && args.Number(2, &b))
        {
            clip.x = Coordinate(a);
            clip.y = Coordinate(b);
        }
    }
    else if (method == "Receive_SetMovieClipX")
    {
        if (args.Number(1, &a))
        {
            clip.x = Coordinate(a);
        }
    }
    else if (method == "Receive_SetMovieClipY")
    {
        if (args.Number(1, &a))
        {
            clip.y = Coordinate(a);
        }
    }
    else if (method == "Receive_SetMovieClipFocus")
    {
        // Focusing a clip that is not a text field takes the focus away from the one that had it.
        m_focus = clip.node->kind == GFxClipKind::Text ? index : -1;
    }
    else if (method == "Receive_SetMovieClipAlpha")
    {
        if (args.Number(1, &a))
        {
            // Alpha is a fraction, not a percentage: 50 is cut to 1.
            clip.alpha = static_cast<float>(std::clamp(a, 0.0, 1.0));
        }
    }
    else if (method == "Receive_SetMovieClipScale")
    {
        if (args.Number(1, &a) && args.Number(2, &b))
        {
            // Factors, with 1 as the content's own size. Negative values are allowed and mirror
            // the clip.
            clip.scaleX = Coordinate(a);
            clip.scaleY = Coordinate(b);
        }
    }
    else if (method == "Receive_SetTooltipInfo")
    {
        // The number is required and the texts, arguments 2 to 5, are optional. Slots without a
        // text are emptied, so nothing from an earlier tooltip remains.
        if (args.Number(1, &a))
        {
            clip.hasTooltip = true;
            clip.tooltipNumber = a;
            for (uint32_t i = 0; i < 4; ++i)
            {
                std::string text;
                clip.tooltipTexts[i] = args.Text(2 + i, &text) ? text : std::string();
            }
        }
    }
    else if (method == "Receive_RegisterDefaultCallbacks")
    {
        clip.hit = true;  // the pointer commands come from `hit` clips
    }
    return true;
}

// Finds the call in a table that gives the control kind it needs and whether it creates, destroys
// or works on one. False means the name is not a control call, and InvokeNative then goes on to
// the clip calls. `index` is -1 when `path` has no clip.
bool GFxMovieViewImpl::InvokeControl(std::string_view method, int32_t index,
                                     const std::string& path, const GFxValue* rawArgs,
                                     uint32_t count, GFxStoredValue* result)
{
    const Args args(rawArgs, count);
    struct Call
    {
        std::string_view name;
        GFxControlKind kind;
        enum Verb : uint8_t
        {
            Create,
            Destroy,
            Other,
        } verb;
    };
    static constexpr Call kCalls[] = {
        {"Receive_CreateCustomButton", GFxControlKind::CustomButton, Call::Create},
        {"Receive_DestroyCustomButton", GFxControlKind::CustomButton, Call::Destroy},
        {"Receive_CustomButtonSetToggledOn", GFxControlKind::CustomButton, Call::Other},
        {"Receive_CreateSlider", GFxControlKind::Slider, Call::Create},
        {"Receive_DestroySlider", GFxControlKind::Slider, Call::Destroy},
        {"Receive_SliderSetPosition", GFxControlKind::Slider, Call::Other},
        {"Receive_SliderGetPosition", GFxControlKind::Slider, Call::Other},
        {"Receive_CreateDropDownBox", GFxControlKind::DropDownBox, Call::Create},
        {"Receive_DestroyDropDownBox", GFxControlKind::DropDownBox, Call::Destroy},
        {"Receive_DropDownBoxClear", GFxControlKind::DropDownBox, Call::Other},
        {"Receive_DropDownBoxAddItem", GFxControlKind::DropDownBox, Call::Other},
        {"Receive_DropDownBoxSelectItem", GFxControlKind::DropDownBox, Call::Other},
        {"Receive_DropDownBoxGetSelectedItem", GFxControlKind::DropDownBox, Call::Other},
        {"Receive_DropDownBoxSetVisible", GFxControlKind::DropDownBox, Call::Other},
    };
    const auto it = std::find_if(std::begin(kCalls), std::end(kCalls),
                                 [&](const Call& call) { return call.name == method; });
    if (it == std::end(kCalls))
    {
        return false;
    }

    if (it->verb == Call::Create)
    {
        // An existing clip is turned into the control in place; only a missing one is made.
        int32_t at = index;
        bool made = false;
        if (at < 0)
        {
            // A new clip under the path's parent, which must exist.
            const size_t slash = path.rfind('/');
            if (path.empty() || path.front() != '/' || slash == std::string::npos)
            {
                return true;
            }
            // "/menu/ok" splits into the parent "/menu" and the name "ok". For "/ok" the slash is
            // at 0 and the part before it would be empty, so the root's path is given instead.
            const int32_t parent = FindClipIndex(slash == 0 ? "/" : path.substr(0, slash));
            if (parent < 0)
            {
                return true;
            }
            at = MakeClip(&ControlNode(it->kind), parent, path.substr(slash + 1));
            made = true;
        }
        if (at <= 0)
        {
            return true;  // no room, or the root
        }
        // Taken only after MakeClip, which can grow m_clips and move its elements.
        GFxClipInstance& clip = m_clips[static_cast<size_t>(at)];
        // Starts from a fresh state, so creating over an existing control drops its items,
        // position and selection.
        clip.control = {};
        clip.control.kind = it->kind;
        // Destroy reads this to decide between removing the clip and only taking the control off
        // it.
        clip.control.madeByRequest = made;
        clip.hit = true;
        return true;
    }
    if (index < 0 || m_clips[static_cast<size_t>(index)].control.kind != it->kind)
    {
        return true;  // no such control: nothing happens, nothing is answered
    }
    GFxClipInstance& clip = m_clips[static_cast<size_t>(index)];
    GFxControlState& control = clip.control;
    if (it->verb == Call::Destroy)
    {
        // A clip made for the control goes away with its children. A clip that was there before
        // stays, loses the control state and gets back the `hit` its node declares. Neither `clip`
        // nor `control` may be used once the subtree is destroyed.
        if (control.madeByRequest)
        {
            DestroySubtree(index);
        }
        else
        {
            control = {};
            clip.hit = clip.node->hit;
        }
        return true;
    }

    double number = 0.0;
    bool flag = false;
    if (method == "Receive_CustomButtonSetToggledOn")
    {
        if (args.Bool(1, &flag))
        {
            control.toggledOn = flag;
        }
    }
    else if (method == "Receive_SliderSetPosition")
    {
        if (args.Number(1, &number))
        {
            // The position is a fraction of the track, so 1.5 is stored as 1.
            control.position = std::clamp(number, 0.0, 1.0);
        }
    }
    else if (method == "Receive_SliderGetPosition")
    {
        *result = GFxStoredValue::Number(control.position);
    }
    else if (method == "Receive_DropDownBoxClear")
    {
        control.items.clear();
        // Both are item indexes, which would point at nothing once the list is empty.
        control.selected = -1;
        control.rolledOver = -1;
        control.open = false;
    }
    else if (method == "Receive_DropDownBoxAddItem")
    {
        std::u16string text;
        // Items beyond the limit are dropped without an answer.
        if (args.WideText(1, &text) && control.items.size() < kMaxArrayLength)
        {
            // A missing flag leaves the false set above.
            args.Bool(2, &flag);
            control.items.push_back({std::move(text), flag});
        }
    }
    else if (method == "Receive_DropDownBoxSelectItem")
    {
        if (args.Number(1, &number))
        {
            // Compared as a double before the cast, so a huge number cannot overflow. With 3
            // items, 2.7 selects item 2, while 3 or -1 selects none.
            const double item = std::trunc(number);
            control.selected = item >= 0.0 && item < static_cast<double>(control.items.size())
                                   ? static_cast<int32_t>(item)
                                   : -1;
        }
    }
    else if (method == "Receive_DropDownBoxGetSelectedItem")
    {
        *result = GFxStoredValue::Number(control.selected);
    }
    else if (method == "Receive_DropDownBoxSetVisible")
    {
        if (args.Bool(1, &flag))
        {
            clip.visible = flag;
            // Hiding the box also closes its list, and showing it again does not reopen it.
            control.open = control.open && flag;
        }
    }
    return true;
}

// Replaces the clip's picture by name; an empty name just removes it. The load happens within the
// call, so the caller can test `clip.picture` right afterwards.
void GFxMovieViewImpl::LoadPicture(GFxClipInstance& clip, std::string name)
{
    clip.image = std::move(name);
    // Dropped before loading, so a failed load cannot leave the old picture under the new name.
    clip.picture.Reset();
    // Stays true when the load fails or there is no loader, which tells a picture that was asked
    // for but not obtained from a clip that has none.
    clip.pictureRequested = !clip.image.empty();
    if (clip.pictureRequested && m_imageLoader)
    {
        clip.picture =
            GFxPtr<GImageInfo>(m_imageLoader->LoadImage(("img://" + clip.image).c_str()));
    }
}
