/*
 * Runs its children through the host's static helpers, so that a child follows the same bound-flag
 * rules as a binding in the host's own list. Update lets children come and go one by one, and
 * Unbind takes down those still bound while the group's widget is held.
 */
#include "game/gamemodui/bindings/bindinggroup.h"

#include <utility>

#include "game/gamemodui/bindings/bindinghost.h"
#include "game/scaleform/sfwidget.h"

BindingGroup::BindingGroup(BindingHost* host)
    : Binding(host), m_groupWidgetPath(Dictionary::Instance().GetKey(kGroupWidgetPath))
{
    SetPanelSlot(kNoPanel);
}

BindingGroup::~BindingGroup()
{
    // In list order; each child leaves the list before it goes, so that nothing it does while
    // it is deleted reaches a half-deleted sibling through the group.
    for (std::unique_ptr<Binding>& child : m_children)
    {
        // The slot is null from here on, which the null checks in the other loops skip.
        std::unique_ptr<Binding> going = std::move(child);
        going.reset();
    }
    m_children.clear();
}

bool BindingGroup::Bind()
{
    // UpdateActivity ignores this result: a group whose clip is not found still counts as bound
    // and updates its children.
    return FindWidget(m_groupWidgetPath, m_groupWidget);
}

void BindingGroup::Unbind()
{
    for (const std::unique_ptr<Binding>& child : m_children)
    {
        if (child != nullptr)
        {
            // Does nothing for a child that is not bound.
            BindingHost::ForceUnbind(*child);
        }
    }
    ReleaseWidget(m_groupWidget);
    Binding::Unbind();
}

void BindingGroup::Update(const BindingUpdateContext& context)
{
    for (const std::unique_ptr<Binding>& child : m_children)
    {
        if (child != nullptr)
        {
            BindingHost::UpdateActivity(*child, context);
        }
    }
}

bool BindingGroup::OnInput(const Plat::InputEvent* event)
{
    for (const std::unique_ptr<Binding>& child : m_children)
    {
        if (child != nullptr && child->HandleInput(event))
        {
            return true;
        }
    }
    return false;
}

void BindingGroup::AddChild(std::unique_ptr<Binding> child)
{
    if (child != nullptr)
    {
        m_children.push_back(std::move(child));
    }
}
