#pragma once

// A floating text over a unit, a squad or a point (damage numbers, resource gains, script
// messages). The manager keeps twenty of them in a pool: each one is handed a target, a style
// (one clip of the movie per style: "default_kicker", "grakka_kicker", ...), a text and a
// colour, plays the style's "start" part and, when its timeline reports the end, gives up its
// widgets, hides and is free again. It never reports finished, so it is never deleted while
// the manager lives. Main thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "game/gamemodui/decorators/decorator.h"

class SFText;
class SFWidget;

class TextKickerDecorator : public Decorator
{
public:
    static constexpr int32_t kKind = 4;
    static constexpr const char* kMoviePath = "ui\\movies\\decorators\\text_kicker";
    // Style flag bits: the style shows no text; the style shows a drop shadow under its text.
    static constexpr uint32_t kStyleNoText = 0x1;
    static constexpr uint32_t kStyleDropShadow = 0x2;
    // Clip paths are kept to this many characters; longer ones are cut.
    static constexpr size_t kMaxClipPath = 255;

    // The movie by its path; the kicker offset comes from the UI tuning.
    TextKickerDecorator();
    // Around a view made elsewhere (tests).
    explicit TextKickerDecorator(GFxMovieView* view);
    ~TextKickerDecorator() override;

    int32_t GetKind() const override { return kKind; }
    // Centred on the target raised by the kicker offset.
    void AdjustViewport(int32_t cellWidth, int32_t cellHeight, float scale, int32_t& left,
                        int32_t& top, int32_t& movieWidth, int32_t& movieHeight) override;
    // Back to the style's first frame; the style's widgets go, the kicker is free and hidden.
    // The finished flag stays clear.
    void OnTimelineComplete() override;

    // Takes the target; no de-duplication id, free, no style flags.
    void SetTarget(const ConstUITarget& target);
    void SetStyleFlags(uint32_t flags) { m_styleFlags = flags; }
    uint32_t GetStyleFlags() const { return m_styleFlags; }
    // Makes the style clip's widget and, unless the style has no text, the text and drop
    // shadow widgets; the drop shadow shows only for a style with one. A key without a name
    // makes no widgets.
    void SetStyle(Dictionary::Key styleKey);
    // The text (and its drop shadow, when the style has one), unless the style has no text.
    void SetText(const char16_t* text);
    // The text's colour when it differs from the last one sent, unless the style has no text.
    void SetTextColour(uint32_t colour);
    // Plays the style's "start" part.
    virtual void Start();

    bool IsFree() const { return m_free; }
    void SetFree(bool free) { m_free = free; }
    int32_t GetDedupId() const { return m_dedupId; }
    void SetDedupId(int32_t id) { m_dedupId = id; }
    const Math::Vector3f& GetKickerOffset() const { return m_offset; }

    // The style's widgets; null until a style is applied and after the timeline's end.
    SFWidget* GetStyleClip() const { return m_styleClip; }
    SFText* GetTextWidget() const { return m_text; }
    SFText* GetDropShadowWidget() const { return m_dropShadow; }

    // "/" + the style name + the suffix, cut to kMaxClipPath characters.
    static std::string StylePath(const char* styleName, const char* suffix);

private:
    void ReadKickerOffset();
    void RemoveStyleWidgets();

    Math::Vector3f m_offset;  // (0, "text_kicker_height_offset", 0)
    SFWidget* m_styleClip = nullptr;
    SFText* m_text = nullptr;
    SFText* m_dropShadow = nullptr;
    int32_t m_dedupId = -1;
    bool m_free = true;
    uint32_t m_styleFlags = 0;
};
