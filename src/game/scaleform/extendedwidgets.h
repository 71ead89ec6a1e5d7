#pragma once

// Controls a movie creates at run time on the game's request: a custom button, a slider and a
// drop-down list. Each wrapper names a clip path inside one movie, asks the movie to create the
// control when constructed and to destroy it when destroyed, forwards the game's calls and
// turns the movie's events for its path into delegate calls. An event's name is its prefix
// followed at once by the path ("Send_OnButtonRelease/a"), so two paths never share events.
//
// Every call does nothing without a movie view (getters answer 0). The owner destroys a
// wrapper before its movie. Main thread.

#include <cstdint>
#include <string>

#include "engine/base/fastdelegate.h"
#include "engine/util/dictionary.h"

class SFMovie;

namespace ExtendedWidgets
{
class Widget
{
public:
    Widget(SFMovie* movie, const char* path);
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    SFMovie* GetMovie() const { return m_movie; }
    const std::string& GetPath() const { return m_path; }

protected:
    // Registers the event `prefix` + path with the movie; the registration goes with the
    // wrapper.
    template <class W>
    void RegisterEvent(const char* prefix, W* widget, void (W::*handler)(const char*));
    // "function"(path).
    void CallWithPath(const char* function);
    // Removes every event this wrapper registered.
    void RemoveEvents();

private:
    void AddEvent(const char* prefix, fastdelegate::FastDelegate<void(const char*)> handler);

    SFMovie* m_movie;  // not owned
    std::string m_path;
    Dictionary::Key m_events[2];
    int32_t m_eventCount = 0;
};

class CustomButton : public Widget
{
public:
    using ReleaseDelegate = fastdelegate::FastDelegate<void(CustomButton*)>;

    CustomButton(const char* path, SFMovie* movie);
    ~CustomButton() override;

    void SetToggledOn(bool on);
    void SetReleaseDelegate(ReleaseDelegate callback) { m_onRelease = callback; }

private:
    void OnButtonRelease(const char* args);

    ReleaseDelegate m_onRelease;
};

class Slider : public Widget
{
public:
    using PositionDelegate = fastdelegate::FastDelegate<void(Slider*, double)>;

    Slider(const char* path, SFMovie* movie);
    ~Slider() override;

    void SetPosition(double position);
    // The movie's answer clamped to 0..1; 0 without a finite number.
    double GetPosition();
    void SetPositionDelegate(PositionDelegate callback) { m_onPosition = callback; }

private:
    void OnPositionChanged(const char* args);

    PositionDelegate m_onPosition;
};

class DropDownBox : public Widget
{
public:
    using ItemDelegate = fastdelegate::FastDelegate<void(DropDownBox*, int32_t)>;

    DropDownBox(SFMovie* movie, const char* path, int32_t option, bool flag);
    ~DropDownBox() override;

    void Clear();
    void AddItem(const char16_t* text, bool flag);
    void SelectItem(int32_t index);
    // The movie's answer truncated to an integer; 0 without a finite number in range.
    int32_t GetSelectedItem();
    void Hide();
    void SetSelectHandler(ItemDelegate callback) { m_onSelect = callback; }
    void SetRollOverHandler(ItemDelegate callback) { m_onRollOver = callback; }

private:
    void OnSelectItem(const char* args);
    void OnRollOverItem(const char* args);

    ItemDelegate m_onSelect;
    ItemDelegate m_onRollOver;
};

// The leading number of an event's argument text, as "%lg" and "%d" read it (leading white
// space and a sign allowed, no locale); false when there is none, it is not finite or it is
// beyond the integer range.
bool ParseEventNumber(const char* text, double& value);
bool ParseEventInteger(const char* text, int32_t& value);

template <class W>
void Widget::RegisterEvent(const char* prefix, W* widget, void (W::*handler)(const char*))
{
    AddEvent(prefix, fastdelegate::FastDelegate<void(const char*)>(widget, handler));
}
}  // namespace ExtendedWidgets
