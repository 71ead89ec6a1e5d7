/*
 * Gives the answer "not met" to every record and owner check, whatever the arguments. Construction
 * keeps the kind bit and template name, and logs that name the first time the process meets it.
 */
#include "game/gamemod/simulation/prerequisites/placeholderprerequisite.h"

#include <mutex>
#include <set>

#include "engine/debug/content.h"

namespace
{

// Writes the note once per template name and process.
void NoteOnce(const std::string& templateName, const char* source)
{
    static std::mutex mutex;
    // Lives until the process ends, so a name noted once stays quiet for later blueprints, even
    // when their source differs.
    static std::set<std::string> noted;
    {
        // The lock covers only the insert and is released before logging. A duplicate makes insert
        // return false in its second member, which ends the function.
        std::lock_guard<std::mutex> lock(mutex);
        if (!noted.insert(templateName).second)
        {
            return;
        }
    }
    dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint, source,
                          "Requirement '%s' is built later; it stays unmet until then.",
                          templateName.c_str());
}
}  // namespace

PlaceholderPrerequisite::PlaceholderPrerequisite(uint32_t kind, std::string_view templateName,
                                                 const char* source)
    : m_kind(kind), m_templateName(templateName)
{
    NoteOnce(m_templateName, source);
}

bool PlaceholderPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                                  std::vector<LocString>*) const
{
    return false;
}

bool PlaceholderPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer&, const PropertyBagGroup*,
                                                 int32_t, PrerequisiteCaller) const
{
    return false;
}

void PlaceholderPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}
