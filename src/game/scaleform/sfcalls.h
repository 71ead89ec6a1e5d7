#pragma once

// The default calls into a movie's root ActionScript. Every movie of the game defines these
// root functions; the clip path is always the first argument (a narrow text), texts shown to
// the player are wide texts, numbers are doubles and flags booleans. A function with several
// answers fills "_level0.g_ReturnValueArray" and returns the boolean true; any other result
// means no answer and the array is not read. An answer of the wrong kind (a text for a
// number, a number that is NaN or infinite) is no answer either.
//
// Every helper on a clip first checks that the clip path is not empty, that the widget has a
// movie and that the movie has a view; otherwise it makes no call (getters return false or 0
// and leave their outputs unchanged). No helper keeps state: widgets cache what they sent.
// Colours are 0xAARRGGBB. Main thread.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "kits/gfx/gfxvalue.h"

class SFMovie;
class SFWidget;

// The longest target of "Receive_LoadMovie" (the clip path with "/image"); longer ones are cut.
inline constexpr size_t kSFMaxLoadTarget = 255;

// Calls the root function `function` of the movie's view with the arguments; false without a
// movie or view, or when the call fails. `result` receives the answer when given (undefined
// when there is none); its texts stay valid until the next call on the view.
bool SFCallInvoke(SFMovie* movie, const char* function, std::initializer_list<GFxValue> args,
                  GFxValue* result = nullptr);
// The same with an argument list built at run time.
bool SFCallInvoke(SFMovie* movie, const char* function, std::span<const GFxValue> args,
                  GFxValue* result = nullptr);
// The answer read as a number: false unless it is a finite number.
bool SFAnswerNumber(const GFxValue& answer, double& number);
// The answer read as a 32-bit integer, truncated towards zero: false unless it is a finite
// number within the integer range (beyond the range is traced, naming the function).
bool SFAnswerInteger(const GFxValue& answer, const char* function, int32_t& number);

// Queries of a clip
bool SFCallGetMouseOver(const std::string& clipPath, const SFWidget* widget);
float SFCallGetMovieClipWidth(const std::string& clipPath, const SFWidget* widget);
float SFCallGetMovieClipHeight(const std::string& clipPath, const SFWidget* widget);
// out = x min, x max, y min, y max. Mode 0: the clip's own coordinates; 1: the stage's; 2:
// the stage's in window pixels (scaled by viewport width over the movie's native width, then
// moved by the viewport's corner; false without a native width).
bool SFCallGetMovieClipBounds(const std::string& clipPath, const SFWidget* widget, float out[4],
                              int32_t mode);
bool SFCallGetMovieClipPosition(const std::string& clipPath, const SFWidget* widget, float& x,
                                float& y);

// Pictures and texts
// Loads "img://" + name into the clip path followed by "/image" (cut to kSFMaxLoadTarget); an
// empty or null name unloads.
void SFCallLoadMovie(const char* name, const std::string& clipPath, const SFWidget* widget);
// A null text sends the empty text.
void SFCallSetText(const std::string& clipPath, const SFWidget* widget, const char16_t* text);
void SFCallSetVisible(const std::string& clipPath, const SFWidget* widget, bool visible);
// Sends the colour's low 24 bits (alpha dropped).
void SFCallSetTextColor(const std::string& clipPath, const SFWidget* widget, uint32_t colour);

// Colour transforms ("Receive_TransformMovieClipColor": multipliers r, g, b, a, then offsets)
// A flat fill of the colour keeping the clip's alpha: multipliers 0, 0, 0, 1, offsets r, g, b, 0.
void SFCallFillMovieClipColor(const std::string& clipPath, const SFWidget* widget, uint32_t colour);
// Multipliers 1 and offsets channel - 255: white leaves the clip unchanged.
void SFCallTintMovieClipColor(const std::string& clipPath, const SFWidget* widget, uint32_t colour);
// Multipliers m / 255 and offsets o, channel by channel.
void SFCallTransformMovieClipColor(const std::string& clipPath, const SFWidget* widget,
                                   uint32_t multiplier, uint32_t offset);

// Frames
void SFCallSetFrame(const std::string& clipPath, const SFWidget* widget, int32_t frame, bool play);
// Nothing for a null or empty label.
void SFCallSetFrameLabel(const std::string& clipPath, const SFWidget* widget, const char* label,
                         bool play);

// Geometry
void SFCallSetMovieClipWidth(const std::string& clipPath, const SFWidget* widget, float width);
void SFCallSetMovieClipHeight(const std::string& clipPath, const SFWidget* widget, float height);
// Nothing when either is negative.
void SFCallSetMovieClipSize(const std::string& clipPath, const SFWidget* widget, float width,
                            float height);
void SFCallSetMovieClipRotation(const std::string& clipPath, const SFWidget* widget, float degrees);
void SFCallSetMovieClipPosition(const std::string& clipPath, const SFWidget* widget, float x,
                                float y);
void SFCallSetMovieClipX(const std::string& clipPath, const SFWidget* widget, float x);
void SFCallSetMovieClipY(const std::string& clipPath, const SFWidget* widget, float y);
void SFCallSetMovieClipFocus(const std::string& clipPath, const SFWidget* widget);
void SFCallSetMovieClipAlpha(const std::string& clipPath, const SFWidget* widget, float alpha);
void SFCallSetMovieClipScale(const std::string& clipPath, const SFWidget* widget, float x, float y);

// Tooltips and commands
// A null text is sent as undefined.
void SFCallSetTooltipInfo(const std::string& clipPath, const SFWidget* widget, int32_t number,
                          const char16_t* text1, const char16_t* text2, const char16_t* text3,
                          const char16_t* text4);
// Asks the movie to attach the default pointer commands ("OnPress" ...) to the clip.
void SFCallRegisterDefaultCallbacks(const std::string& clipPath, const SFWidget* widget);
