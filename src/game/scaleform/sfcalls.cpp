/*
 * Carries requests from game code into a movie's script and brings the answers back. The clip
 * functions go through InvokeOnClip, which finds the movie through the widget, holds its view and
 * sends the clip path as the first argument; SFCallInvoke calls a movie directly and adds no path.
 * Requests that set something ignore the outcome, so without a view they do nothing. Requests for
 * a single value read it from the call's answer, while bounds and position answer true and leave
 * their numbers in the view's return array.
 */
#include "game/scaleform/sfcalls.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/debug/trace.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfx.h"

namespace
{
// The view of the movie with a reference held for the call; empty without movie or view.
GFxPtr<GFxMovieView> ViewOf(const SFMovie* movie)
{
    return GFxPtr<GFxMovieView>(movie != nullptr ? movie->GetMovieView() : nullptr);
}

SFMovie* MovieOf(const std::string& clipPath, const SFWidget* widget)
{
    // The widget serves only to find the movie; the path may name any clip in it, such as a child
    // of the widget's own clip. An empty path is refused here, before any call is made.
    if (clipPath.empty() || widget == nullptr)
    {
        return nullptr;
    }
    return widget->GetMovie();
}

// A call on a clip: the path first, then the arguments. `usedView`, when given, keeps the view
// called (for reading its return array).
bool InvokeOnClip(const std::string& clipPath, const SFWidget* widget, const char* function,
                  std::initializer_list<GFxValue> args, GFxValue* result = nullptr,
                  GFxPtr<GFxMovieView>* usedView = nullptr)
{
    SFMovie* movie = MovieOf(clipPath, widget);
    if (movie == nullptr)
    {
        // This return and the one for a missing view leave `result` and `usedView` as they were,
        // so callers check the returned bool before they use either.
        return false;
    }
    GFxPtr<GFxMovieView> view = ViewOf(movie);
    if (!view)
    {
        return false;
    }
    // The path and the arguments must form one array for Invoke. Showing clip "/a" sends two
    // values, "/a" and true.
    std::vector<GFxValue> values;
    values.reserve(args.size() + 1);
    values.push_back(GFxValue::MakeString(clipPath.c_str()));
    values.insert(values.end(), args.begin(), args.end());
    GFxValue answer;
    const bool invoked =
        view->Invoke(function, &answer, values.data(), static_cast<uint32_t>(values.size()));
    // After a failed call the caller gets a default value, not whatever the call may have left in
    // `answer`.
    if (result != nullptr)
    {
        *result = invoked ? answer : GFxValue();
    }
    // Hands the reference over, so the view stays alive while the caller reads the return array
    // from it.
    if (usedView != nullptr)
    {
        *usedView = std::move(view);
    }
    return invoked;
}

// The answer of a function answering through the return array.
bool IsTrue(const GFxValue& answer)
{
    // The type is checked first, so a number such as 1 does not count as true.
    return answer.IsBool() && answer.boolean;
}

GFxValue Number(double value)
{
    return GFxValue::MakeNumber(value);
}
GFxValue Number(float value)
{
    return GFxValue::MakeNumber(static_cast<double>(value));
}
GFxValue Number(int32_t value)
{
    return GFxValue::MakeNumber(value);
}

GFxValue TextOrUndefined(const char16_t* text)
{
    // A missing text is sent as a default value and not as an empty text, which lets the script
    // tell the two apart.
    return text != nullptr ? GFxValue::MakeStringW(text) : GFxValue();
}

// Channel bytes of 0xAARRGGBB: red, green, blue, alpha.
struct Channels
{
    // Doubles, since the same struct also carries multipliers such as 0.5 and offsets below zero.
    double r, g, b, a;
};
Channels ChannelsOf(uint32_t colour)
{
    // 0x80FF4000 gives red 255, green 64, blue 0 and alpha 128.
    return {static_cast<double>((colour >> 16) & 0xFF), static_cast<double>((colour >> 8) & 0xFF),
            static_cast<double>(colour & 0xFF), static_cast<double>((colour >> 24) & 0xFF)};
}

void TransformColour(const std::string& clipPath, const SFWidget* widget, const Channels& mul,
                     const Channels& add)
{
    // The script takes its arguments by position: four multipliers, then four offsets, each group
    // in the order red, green, blue, alpha.
    InvokeOnClip(clipPath, widget, "Receive_TransformMovieClipColor",
                 {Number(mul.r), Number(mul.g), Number(mul.b), Number(mul.a), Number(add.r),
                  Number(add.g), Number(add.b), Number(add.a)});
}

float NumberAnswer(const std::string& clipPath, const SFWidget* widget, const char* function)
{
    GFxValue answer;
    double number = 0.0;
    // The answer is looked at only when the call went through. A missing clip and a clip of size 0
    // both give 0.
    if (!InvokeOnClip(clipPath, widget, function, {}, &answer) || !SFAnswerNumber(answer, number))
    {
        return 0.0f;
    }
    return static_cast<float>(number);
}
}  // namespace

bool SFCallInvoke(SFMovie* movie, const char* function, std::initializer_list<GFxValue> args,
                  GFxValue* result)
{
    // The span only views the list's array, which lives until this call has returned.
    return SFCallInvoke(movie, function, std::span<const GFxValue>(args.begin(), args.size()),
                        result);
}

bool SFCallInvoke(SFMovie* movie, const char* function, std::span<const GFxValue> args,
                  GFxValue* result)
{
    GFxPtr<GFxMovieView> view = ViewOf(movie);
    GFxValue answer;
    // The test of `view` keeps Invoke from being called on an empty pointer. Unlike InvokeOnClip,
    // this function resets `result` even when there is no view.
    const bool invoked =
        view && view->Invoke(function, &answer, args.data(), static_cast<uint32_t>(args.size()));
    if (result != nullptr)
    {
        *result = invoked ? answer : GFxValue();
    }
    return invoked;
}

bool SFAnswerNumber(const GFxValue& answer, double& number)
{
    // Script arithmetic can yield NaN or infinity; stopping them here spares callers such as
    // Slider::GetPosition a check before they clamp. `number` is written only on success.
    if (!answer.IsNumber() || !std::isfinite(answer.number))
    {
        return false;
    }
    number = answer.number;
    return true;
}

bool SFAnswerInteger(const GFxValue& answer, const char* function, int32_t& number)
{
    double value = 0.0;
    if (!SFAnswerNumber(answer, value))
    {
        return false;
    }
    // The limits apply before truncation, so -2147483648.9 passes and becomes -2147483648, while
    // 2147483648.0 is refused. Converting a double beyond the range of int32_t is undefined in
    // C++, so this test must come before the cast.
    if (!(value > -2147483649.0 && value < 2147483648.0))
    {
        dbTracef("SFCall - warning, %s answered %g, beyond the integer range",
                 function != nullptr ? function : "", value);
        return false;
    }
    number = static_cast<int32_t>(value);
    return true;
}

bool SFCallGetMouseOver(const std::string& clipPath, const SFWidget* widget)
{
    GFxValue answer;
    return InvokeOnClip(clipPath, widget, "Receive_GetMouseOver", {}, &answer) && IsTrue(answer);
}

float SFCallGetMovieClipWidth(const std::string& clipPath, const SFWidget* widget)
{
    return NumberAnswer(clipPath, widget, "Receive_GetMovieClipWidth");
}

float SFCallGetMovieClipHeight(const std::string& clipPath, const SFWidget* widget)
{
    return NumberAnswer(clipPath, widget, "Receive_GetMovieClipHeight");
}

bool SFCallGetMovieClipBounds(const std::string& clipPath, const SFWidget* widget, float out[4],
                              int32_t mode)
{
    GFxValue answer;
    GFxPtr<GFxMovieView> view;
    // The script only learns whether `mode` is zero. Modes 1 and 2 therefore send the same request
    // and differ only in the conversion further down.
    if (!InvokeOnClip(clipPath, widget, "Receive_GetMovieClipBounds",
                      {GFxValue::MakeBool(mode != 0)}, &answer, &view) ||
        !IsTrue(answer))
    {
        return false;
    }
    // Results are gathered in a local array, so `out` stays untouched on each path that returns
    // false.
    float bounds[4] = {};
    if (!view->GetVariableArray(kGFxReturnValueArray, 0, bounds, 4))
    {
        return false;
    }
    if (mode == 2)
    {
        const GFxMovieDef* definition = view->GetMovieDef();
        const float nativeWidth = definition != nullptr ? definition->GetWidth() : 0.0f;
        // Written as a negated condition so that NaN is refused too. Without a definition the
        // width is 0, and the division below would give no usable scale.
        if (!(nativeWidth > 0.0f && std::isfinite(nativeWidth)))
        {
            return false;  // no scale to window pixels
        }
        GFxViewport viewport;
        view->GetViewport(&viewport);
        // A viewport 1920 wide over a movie 1280 wide gives 1.5. A left bound of 100 becomes 150,
        // and with the viewport starting at 40 it ends up at 190. The scale from the widths serves
        // the vertical bounds as well.
        const float scale = static_cast<float>(viewport.width) / nativeWidth;
        for (float& value : bounds)
        {
            value *= scale;
        }
        // The first two values are horizontal and the last two vertical, hence left for 0 and 1
        // and top for 2 and 3. The shift follows the scaling because the viewport origin is
        // already in window pixels.
        bounds[0] += static_cast<float>(viewport.left);
        bounds[1] += static_cast<float>(viewport.left);
        bounds[2] += static_cast<float>(viewport.top);
        bounds[3] += static_cast<float>(viewport.top);
    }
    for (int i = 0; i < 4; ++i)
    {
        out[i] = bounds[i];
    }
    return true;
}

bool SFCallGetMovieClipPosition(const std::string& clipPath, const SFWidget* widget, float& x,
                                float& y)
{
    GFxValue answer;
    GFxPtr<GFxMovieView> view;
    if (!InvokeOnClip(clipPath, widget, "Receive_GetMovieClipPosition", {}, &answer, &view) ||
        !IsTrue(answer))
    {
        return false;
    }
    float position[2] = {};
    // Read into a local array first, so `x` and `y` keep their values when this fails.
    if (!view->GetVariableArray(kGFxReturnValueArray, 0, position, 2))
    {
        return false;
    }
    x = position[0];
    y = position[1];
    return true;
}

void SFCallLoadMovie(const char* name, const std::string& clipPath, const SFWidget* widget)
{
    // Tested before "/image" is added, because the longer path would no longer be empty and would
    // pass the check in MovieOf.
    if (clipPath.empty())
    {
        return;
    }
    // The picture goes into a child clip: for "/a/up" the target is "/a/up/image". A target above
    // kSFMaxLoadTarget bytes is cut at its end, so a very long path loses part of "/image".
    std::string target = clipPath + "/image";
    if (target.size() > kSFMaxLoadTarget)
    {
        target.resize(kSFMaxLoadTarget);
    }
    const std::string url =
        name != nullptr && name[0] != '\0' ? std::string("img://") + name : std::string();
    InvokeOnClip(target, widget, "Receive_LoadMovie", {GFxValue::MakeString(url.c_str())});
}

void SFCallSetText(const std::string& clipPath, const SFWidget* widget, const char16_t* text)
{
    // Null is sent as an empty text, so it clears the field.
    InvokeOnClip(clipPath, widget, "Receive_SetText",
                 {GFxValue::MakeStringW(text != nullptr ? text : u"")});
}

void SFCallSetVisible(const std::string& clipPath, const SFWidget* widget, bool visible)
{
    InvokeOnClip(clipPath, widget, "Receive_SetVisible", {GFxValue::MakeBool(visible)});
}

void SFCallSetTextColor(const std::string& clipPath, const SFWidget* widget, uint32_t colour)
{
    // The top byte is masked off, so 0x80FF4000 is sent as 0xFF4000 and alpha has no influence.
    InvokeOnClip(clipPath, widget, "Receive_SetTextColor",
                 {Number(static_cast<double>(colour & 0xFFFFFFu))});
}

void SFCallFillMovieClipColor(const std::string& clipPath, const SFWidget* widget, uint32_t colour)
{
    const Channels c = ChannelsOf(colour);
    // Multipliers of 0 remove the clip's own colours and the offsets put the new one in their
    // place. Alpha keeps multiplier 1 and offset 0, so the alpha byte of `colour` is not used.
    TransformColour(clipPath, widget, {0.0, 0.0, 0.0, 1.0}, {c.r, c.g, c.b, 0.0});
}

void SFCallTintMovieClipColor(const std::string& clipPath, const SFWidget* widget, uint32_t colour)
{
    const Channels c = ChannelsOf(colour);
    // Darkens by subtraction: white with full alpha gives offsets of 0 and changes nothing, while
    // 0x80FF4000 gives 0, -191, -255 and -127. Here the alpha byte does count.
    TransformColour(clipPath, widget, {1.0, 1.0, 1.0, 1.0},
                    {c.r - 255.0, c.g - 255.0, c.b - 255.0, c.a - 255.0});
}

void SFCallTransformMovieClipColor(const std::string& clipPath, const SFWidget* widget,
                                   uint32_t multiplier, uint32_t offset)
{
    const Channels m = ChannelsOf(multiplier);
    // Multiplier bytes are scaled so that 255 means 1.0 and 128 about 0.5. Offset bytes go in as 0
    // to 255, so unlike the tint this call cannot pass a negative offset.
    TransformColour(clipPath, widget, {m.r / 255.0, m.g / 255.0, m.b / 255.0, m.a / 255.0},
                    ChannelsOf(offset));
}

void SFCallSetFrame(const std::string& clipPath, const SFWidget* widget, int32_t frame, bool play)
{
    InvokeOnClip(clipPath, widget, "Receive_SetFrame", {Number(frame), GFxValue::MakeBool(play)});
}

void SFCallSetFrameLabel(const std::string& clipPath, const SFWidget* widget, const char* label,
                         bool play)
{
    // An absent label sends nothing, leaving the clip on its current frame. Otherwise the same
    // script function is used as for a frame number, with a text in its place.
    if (label == nullptr || label[0] == '\0')
    {
        return;
    }
    InvokeOnClip(clipPath, widget, "Receive_SetFrame",
                 {GFxValue::MakeString(label), GFxValue::MakeBool(play)});
}

void SFCallSetMovieClipWidth(const std::string& clipPath, const SFWidget* widget, float width)
{
    InvokeOnClip(clipPath, widget, "Receive_SetMovieClipWidth", {Number(width)});
}

void SFCallSetMovieClipHeight(const std::string& clipPath, const SFWidget* widget, float height)
{
    InvokeOnClip(clipPath, widget, "Receive_SetMovieClipHeight", {Number(height)});
}

void SFCallSetMovieClipSize(const std::string& clipPath, const SFWidget* widget, float width,
                            float height)
{
    // One negative side drops the whole request, so the clip never gets only one of the two sizes.
    if (width < 0.0f || height < 0.0f)
    {
        return;
    }
    InvokeOnClip(clipPath, widget, "Receive_SetMovieClipSize", {Number(width), Number(height)});
}

void SFCallSetMovieClipRotation(const std::string& clipPath, const SFWidget* widget, float degrees)
{
    InvokeOnClip(clipPath, widget, "Receive_SetMovieClipRotation", {Number(degrees)});
}

void SFCallSetMovieClipPosition(const std::string& clipPath, const SFWidget* widget, float x,
                                float y)
{
    InvokeOnClip(clipPath, widget, "Receive_SetMovieClipPosition", {Number(x), Number(y)});
}

void SFCallSetMovieClipX(const std::string& clipPath, const SFWidget* widget, float x)
{
    InvokeOnClip(clipPath, widget, "Receive_SetMovieClipX", {Number(x)});
}

void SFCallSetMovieClipY(const std::string& clipPath, const SFWidget* widget, float y)
{
    InvokeOnClip(clipPath, widget, "Receive_SetMovieClipY", {Number(y)});
}

void SFCallSetMovieClipFocus(const std::string& clipPath, const SFWidget* widget)
{
    InvokeOnClip(clipPath, widget, "Receive_SetMovieClipFocus", {});
}

void SFCallSetMovieClipAlpha(const std::string& clipPath, const SFWidget* widget, float alpha)
{
    // The number is sent as given, without clamping or scaling, so callers use the script's own
    // range.
    InvokeOnClip(clipPath, widget, "Receive_SetMovieClipAlpha", {Number(alpha)});
}

void SFCallSetMovieClipScale(const std::string& clipPath, const SFWidget* widget, float x, float y)
{
    InvokeOnClip(clipPath, widget, "Receive_SetMovieClipScale", {Number(x), Number(y)});
}

void SFCallSetTooltipInfo(const std::string& clipPath, const SFWidget* widget, int32_t number,
                          const char16_t* text1, const char16_t* text2, const char16_t* text3,
                          const char16_t* text4)
{
    // All five values are sent even when texts are null, so each text keeps its position in the
    // argument list.
    InvokeOnClip(clipPath, widget, "Receive_SetTooltipInfo",
                 {Number(number), TextOrUndefined(text1), TextOrUndefined(text2),
                  TextOrUndefined(text3), TextOrUndefined(text4)});
}

void SFCallRegisterDefaultCallbacks(const std::string& clipPath, const SFWidget* widget)
{
    InvokeOnClip(clipPath, widget, "Receive_RegisterDefaultCallbacks", {});
}
