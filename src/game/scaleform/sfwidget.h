#pragma once

// A widget: the game's handle on one clip of a movie, named by its clip path. It remembers
// what it last sent, so that an unchanged value costs no ActionScript call, turns the movie's
// pointer commands into calls of its delegates, and carries the tooltip of what it shows.
// The movie owns its widgets (a widget never outlives its movie); bindings move a widget
// between owners with Bind and Unbind. Main thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/fastdelegate.h"
#include "engine/localizer/locstring.h"

class SFMovie;
class SFWidget;

// The tooltip of a widget: texts, costs, a number, a time and an icon.
class SFTooltipInfo
{
public:
    static constexpr size_t kCostCount = 4;
    static constexpr size_t kMaxIcon = 255;  // bytes of the icon name kept

    SFTooltipInfo() { Clear(); }

    // Texts (a null text is the empty text). Texts 1 to 3 always mark content; text 4 only
    // when it is not empty.
    void SetText1(const char16_t* text);
    void SetText2(const char16_t* text);
    void SetText3(const char16_t* text);
    void SetText4(const char16_t* text);
    // Nothing when all four equal the stored costs; otherwise stores them, each cost text
    // being the localised integer of a cost above 0, else empty.
    void SetCosts(float cost0, float cost1, float cost2, float cost3);
    // Nothing when unchanged; the text is the localised number above 0, else empty.
    void SetNumber(int32_t number);
    // Nothing when unchanged; the text is the localised seconds rounded up above 0, else empty.
    void SetTime(float seconds);
    void SetIcon(const char* icon);  // null is the empty name
    // No content, texts empty, costs 0, both user values -1, number 0, time 0, icon empty.
    void Clear();

    bool HasContent() const { return m_hasContent; }
    const LocString& GetText1() const { return m_text1; }
    const LocString& GetText2() const { return m_text2; }
    const LocString& GetText3() const { return m_text3; }
    const LocString& GetText4() const { return m_text4; }
    float GetCost(size_t index) const { return m_costs[index]; }
    const LocString& GetCostText(size_t index) const { return m_costTexts[index]; }
    int32_t GetNumber() const { return m_number; }
    const LocString& GetNumberText() const { return m_numberText; }
    float GetTime() const { return m_time; }
    const LocString& GetTimeText() const { return m_timeText; }
    const std::string& GetIcon() const { return m_icon; }
    // Two values the code that fills tooltips keeps here (index 0 or 1; -1 when cleared).
    int32_t GetUserValue(size_t index) const { return m_userValues[index]; }
    void SetUserValue(size_t index, int32_t value) { m_userValues[index] = value; }

private:
    bool m_hasContent = false;
    LocString m_text1;
    LocString m_text2;
    LocString m_text3;
    float m_costs[kCostCount] = {};
    LocString m_costTexts[kCostCount];
    LocString m_text4;
    int32_t m_userValues[2] = {-1, -1};
    int32_t m_number = 0;
    LocString m_numberText;
    float m_time = 0.0f;
    LocString m_timeText;
    std::string m_icon;
};

class SFWidget
{
public:
    // Roll-over, roll-out, load complete.
    using HoverDelegate = fastdelegate::FastDelegate<void(SFWidget*)>;
    // Press, release, release outside, drag over, drag out: the widget and the command's
    // argument text.
    using PressDelegate = fastdelegate::FastDelegate<void(SFWidget*, const char*)>;

    enum HoverIndex : int32_t
    {
        Hover_RollOver = 0,
        Hover_RollOut = 1,
        Hover_LoadComplete = 2,
        Hover_Count = 3,
    };
    enum PressIndex : int32_t
    {
        Press_Press = 0,
        Press_Release = 1,
        Press_ReleaseOutside = 2,
        Press_DragOver = 3,
        Press_DragOut = 4,
        Press_Count = 5,
    };

    static constexpr size_t kMaxClipPath = 511;  // bytes of the clip path kept

    // Disabled, invisible and unbound at first.
    SFWidget(SFMovie* movie, const char* clipPath);
    virtual ~SFWidget();
    SFWidget(const SFWidget&) = delete;
    SFWidget& operator=(const SFWidget&) = delete;

    // Virtual operations (the defaults call the delegate of the event while enabled; an unset
    // delegate is skipped)
    virtual void Refresh();  // ApplyVisible
    virtual void Update(float dt);
    virtual void OnPress(const char* args);
    virtual void OnRelease(const char* args);
    virtual void OnReleaseOutside(const char* args);
    virtual void OnRollOver();
    virtual void OnRollOut();
    // Press delegate 3 (4) when set, otherwise hover delegate 0 (1).
    virtual void OnDragOver(const char* args);
    virtual void OnDragOut(const char* args);
    virtual void OnLoadMovieComplete();
    virtual void ResetState();
    virtual void ApplyEnabled();
    virtual void ApplyVisible();  // "Receive_SetVisible"(clip path, visible)

    // Binding
    // Nothing for the current owner. Another owner drops the hover delegates and the tooltip
    // (press delegates are kept); then enables, shows and resets the widget.
    void Bind(void* owner);
    // Only for the current owner: unbinds, drops the hover delegates, disables, hides and
    // clears the tooltip.
    void Unbind(void* owner);
    void* GetOwner() const { return m_owner; }

    // State (a change calls ApplyEnabled or ApplyVisible)
    void SetEnabled(bool enabled);
    void SetVisible(bool visible);
    bool IsEnabled() const { return m_enabled; }
    bool IsVisible() const { return m_visible; }

    // Delegates; an index out of range is ignored.
    void SetHoverDelegate(int32_t index, HoverDelegate callback);
    void SetPressDelegate(int32_t index, PressDelegate callback);

    SFMovie* GetMovie() const { return m_movie; }
    const std::string& GetClipPath() const { return m_clipPath; }
    SFTooltipInfo& GetTooltip() { return m_tooltip; }
    const SFTooltipInfo& GetTooltip() const { return m_tooltip; }
    void* GetUserPointer() const { return m_userPointer; }
    void SetUserPointer(void* pointer) { m_userPointer = pointer; }

    // Calls on the widget's own clip
    bool GetMouseOver();
    float GetHeight();
    bool GetPosition(float& x, float& y);
    void SetFrame(int32_t frame, bool play);
    void SetFrameLabel(const char* label, bool play);
    void SetWidth(float width);
    void SetHeight(float height);
    void SetPosition(float x, float y);
    void SetX(float x);
    void SetY(float y);
    void SetAlpha(float alpha);
    void SetScale(float x, float y);
    void SetColourTransform(uint32_t multiplier, uint32_t offset);
    // The number and no texts.
    void SetTooltipNumber(int32_t number);
    void SetTooltipInfo(int32_t number, const char16_t* text1, const char16_t* text2,
                        const char16_t* text3, const char16_t* text4);
    void RegisterDefaultCallbacks();

protected:
    HoverDelegate& GetHoverDelegate(int32_t index) { return m_hover[index]; }
    PressDelegate& GetPressDelegate(int32_t index) { return m_press[index]; }
    void ClearHoverDelegates();

private:
    SFMovie* m_movie;
    std::string m_clipPath;
    bool m_enabled = false;
    bool m_visible = false;
    void* m_owner = nullptr;
    HoverDelegate m_hover[Hover_Count];
    PressDelegate m_press[Press_Count];
    SFTooltipInfo m_tooltip;
    void* m_userPointer = nullptr;
};
