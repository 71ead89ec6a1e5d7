#include "game/gamemodui/bindings/bindingmultiselectportrait.h"

#include <cstdio>

#include "engine/corvane/squad/squad.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingmultiselectgroup.h"

namespace
{
BindingMultiSelectGroup* GroupOf(BindingHost* host)
{
    return host != nullptr ? dynamic_cast<BindingMultiSelectGroup*>(
                                 host->GetFieldBinding(BindingHostField::MultiSelectGroup))
                           : nullptr;
}
}  // namespace

BindingMultiSelectPortrait::BindingMultiSelectPortrait(BindingHost* host, int32_t index)
    : BindingButton(host), m_index(index), m_squadID(Squad::InvalidID)
{
    char path[64];
    std::snprintf(path, sizeof(path), kPathFormat, index);
    m_buttonPath = Dictionary::Instance().GetKey(path);
    m_keepsTargetingOnPress = true;
    SetPanelSlot(0);
}

bool BindingMultiSelectPortrait::Bind()
{
    return BindButton(m_buttonPath);
}

void BindingMultiSelectPortrait::OnRollOver(SFWidget* /*widget*/)
{
    BindingHost* host = GetHost();
    if (BindingMultiSelectGroup* group = GroupOf(host))
    {
        group->SetHoveredIndex(m_index);
    }
    if (host != nullptr && m_cursorQualified)
    {
        host->SetHoverCursorKey(GetCursorKey());
    }
}

void BindingMultiSelectPortrait::OnRollOut(SFWidget* /*widget*/)
{
    BindingHost* host = GetHost();
    if (BindingMultiSelectGroup* group = GroupOf(host))
    {
        group->SetHoveredIndex(-1);
    }
    if (host != nullptr)
    {
        host->SetHoverCursorKey(Dictionary::Key::INVALID);
    }
}
