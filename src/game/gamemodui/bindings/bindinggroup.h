#pragma once

// A binding that owns a list of child bindings and runs them through the host's activity
// protocol from its own update: a child is bound (and updated once) in the frame it becomes
// active, updated while it stays active and unbound when it stops; when the group itself is
// unbound, every bound child is unbound with it. The group holds one widget of its own, the
// clip that contains the children's widgets. The children are not in the host's list; the
// group deletes them. Main thread.

#include <memory>
#include <vector>

#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/binding.h"

class SFWidget;

class BindingGroup : public Binding
{
public:
    static constexpr const char* kGroupWidgetPath = "/main_panel/multi_select";

    // No panel until the owner sets one; no children.
    explicit BindingGroup(BindingHost* host);
    // Deletes the children in list order.
    ~BindingGroup() override;

    // Binding
    // Finds the group widget.
    bool Bind() override;
    // Unbinds every bound child, then releases the group widget.
    void Unbind() override;
    // Each child's activity step, in list order.
    void Update(const BindingUpdateContext& context) override;
    // Offered to each child in list order; the first that takes it consumes it.
    bool OnInput(const Plat::InputEvent* event) override;

    // Takes ownership and appends; null is ignored.
    void AddChild(std::unique_ptr<Binding> child);
    const std::vector<std::unique_ptr<Binding>>& GetChildren() const { return m_children; }
    SFWidget* GetGroupWidget() const { return m_groupWidget; }

private:
    std::vector<std::unique_ptr<Binding>> m_children;
    Dictionary::Key m_groupWidgetPath;
    SFWidget* m_groupWidget = nullptr;  // valid while bound
};
