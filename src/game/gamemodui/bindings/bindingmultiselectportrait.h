#pragma once

// One of the mini portraits of the selection panel's multiple selection (index 0 to 7): a
// button binding of the clip "/main_panel/multi_select/mini_portraitNN" that stands for one
// squad, held by the multi-select group. Hovering it tells the group which mini portrait the
// pointer is over and, while its squad qualifies for its cursor, shows that cursor. A press
// keeps a running targeting, so that an ability can pick the squad. Main thread.

#include <cstdint>

#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/bindingbutton.h"

class BindingMultiSelectPortrait : public BindingButton
{
public:
    static constexpr int32_t kPortraitCount = 8;
    static constexpr const char* kPathFormat = "/main_panel/multi_select/mini_portrait%02i";

    // Panel slot 0; no squad.
    BindingMultiSelectPortrait(BindingHost* host, int32_t index);

    // Binding: finds the mini portrait's button.
    bool Bind() override;

    // BindingButton: the group's hovered index becomes this portrait's (and the host's hover
    // cursor this binding's cursor while the squad qualified at the last update); roll-out
    // sets them back to none.
    void OnRollOver(SFWidget* widget) override;
    void OnRollOut(SFWidget* widget) override;

    int32_t GetIndex() const { return m_index; }
    // The squad the portrait stands for; the invalid squad id for none.
    uint32_t GetSquadID() const { return m_squadID; }
    void SetSquadID(uint32_t squadID) { m_squadID = squadID; }
    // Whether the squad qualified for the portrait's cursor at the last update.
    bool IsCursorQualified() const { return m_cursorQualified; }
    Dictionary::Key GetButtonPath() const { return m_buttonPath; }

protected:
    void SetCursorQualified(bool qualified) { m_cursorQualified = qualified; }

private:
    int32_t m_index;
    uint32_t m_squadID;
    Dictionary::Key m_buttonPath;
    bool m_cursorQualified = false;
};
