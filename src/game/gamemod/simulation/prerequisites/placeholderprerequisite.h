#pragma once

// A requirement whose kind is read but not yet checked: it keeps its kind bit, reasons and UI
// name and is never met, so the item it guards stays locked until the kind's own class takes
// its place. The first one made for a template writes a note naming it.

#include <string>
#include <string_view>

#include "game/gamemod/simulation/prerequisites/prerequisite.h"

class PlaceholderPrerequisite : public Prerequisite
{
public:
    // `source` names the blueprint in the note.
    PlaceholderPrerequisite(uint32_t kind, std::string_view templateName, const char* source);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* blueprint,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    uint32_t GetKindBit() const override { return m_kind; }
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    const std::string& GetTemplateName() const { return m_templateName; }

private:
    uint32_t m_kind;
    std::string m_templateName;
};
