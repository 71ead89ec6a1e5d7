#pragma once

// One of the mini portraits of the selection panel's multiple selection (index 0 to 7): a
// button binding of the clip "/main_panel/multi_select/mini_portraitNN" that stands for the
// selected squad of its index, held by the multi-select group. It shows the squad's icon, its
// name and level in the tooltip, a health bar in the owner's relationship colour and a
// highlight while the squad is in the sub-selection. A click narrows the selection (the squad
// alone when it already leads the sub-selection, else the sub-selection becomes the squad), a
// modified click takes the squad out of the selection, a click during targeting picks the
// squad as the target, and a click or right-click on a squad inside a transport or building
// unloads it. Hovering it tells the group which mini portrait the pointer is over and, while
// the squad can leave its hold, shows the unload cursor. The squad is held by id between the
// frames; a squad that is gone is skipped. Main thread.

#include <cstdint>

#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/bindingbutton.h"

class NewSelectionCL;
class SFImage;
class SFProgressBar;
class Squad;

class BindingMultiSelectPortrait : public BindingButton
{
public:
    static constexpr int32_t kPortraitCount = 8;
    static constexpr const char* kPathFormat = "/main_panel/multi_select/mini_portrait%02i";
    static constexpr const char* kUnloadCursor = "modal_unload";
    // The tooltip text of the squad's level ("%1%" the level).
    static constexpr uint32_t kLevelTextID = 9086247;

    // Panel slot 0; no squad. An index outside 0 to 7 makes a portrait that never applies.
    BindingMultiSelectPortrait(BindingHost* host, int32_t index);

    // Binding
    // False when the index is not below the number of selected squads, or when a member of
    // the squad that another player owns holds squads; true otherwise.
    bool IsActive(const BindingUpdateContext& context) override;
    // The mini portrait's button, its health bar and its selection highlight.
    bool Bind() override;
    // Releases the widgets, clears the unload cursor it set and the group's hovered index.
    void Unbind() override;
    // The squad of the index: its id, whether it can leave its hold, icon, tooltip, health bar
    // and highlight.
    void Update(const BindingUpdateContext& context) override;
    // The click (see the header comment).
    void Execute(const BindingUpdateContext& context) override;
    // The right-click's unload (the value is not used), then the squad alone is selected.
    void OnWidgetPressed(const BindingUpdateContext& context, int32_t argument) override;
    // A right-button press over the portrait queues the right-click (Execute for a squad in
    // the hold of a squad, OnWidgetPressed otherwise) and is consumed.
    bool OnInput(const Plat::InputEvent* event) override;

    // BindingButton: the group's hovered index becomes this portrait's (and the host's hover
    // cursor the unload cursor while the squad can leave its hold); roll-out sets them back to
    // none.
    void OnRollOver(SFWidget* widget) override;
    void OnRollOut(SFWidget* widget) override;

    int32_t GetIndex() const { return m_index; }
    // The squad the portrait stands for; the invalid squad id for none.
    uint32_t GetSquadID() const { return m_squadID; }
    void SetSquadID(uint32_t squadID) { m_squadID = squadID; }
    // Whether the squad could leave its hold at the last update.
    bool CanUnload() const { return m_cursorQualified; }
    // Whether the squad qualified for the portrait's cursor at the last update.
    bool IsCursorQualified() const { return m_cursorQualified; }
    bool IsCursorOverrideSet() const { return m_cursorOverride; }
    Dictionary::Key GetButtonPath() const { return m_buttonPath; }
    SFProgressBar* GetHealthBar() const { return m_healthBar; }
    SFImage* GetHighlight() const { return m_highlight; }

protected:
    void SetCursorQualified(bool qualified) { m_cursorQualified = qualified; }
    // The in-game selection the clicks change; the in-game UI's (null without one).
    virtual NewSelectionCL* GetSelection() const;

private:
    // The squad of the last update, if the world still has it.
    const Squad* FindSquad(const BindingUpdateContext& context) const;
    // The unload orders of a click on the squad while a hold entity is selected; true when the
    // selected entity was such a hold.
    static bool UnloadFromSelectedHold(const BindingUpdateContext& context, const Squad& squad);
    void ClearCursorOverride();

    int32_t m_index;
    uint32_t m_squadID;
    Dictionary::Key m_buttonPath;
    Dictionary::Key m_healthPath;
    Dictionary::Key m_highlightPath;
    SFProgressBar* m_healthBar = nullptr;  // valid while bound
    SFImage* m_highlight = nullptr;        // valid while bound
    bool m_cursorQualified = false;
    bool m_cursorOverride = false;
};
