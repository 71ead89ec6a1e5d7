#pragma once

// The family type-name tables of one "attributes.attr" text, loaded for the life of the object
// from a temporary folder reached through its own alias.

#include <string>

#include "engine/filesystem/filepath.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "support/tempfolder.h"

namespace simtest
{
class ScopedFamilies
{
public:
    ScopedFamilies(const std::string& alias, const std::string& attributes) : m_alias(alias)
    {
        m_folder.Write("attributes.attr", attributes);
        fs::FilePath::AddAlias(m_alias, "folder", m_folder.Path(), 0);
        m_loaded = FamilyManager::Create(m_alias + ":");
    }
    ~ScopedFamilies()
    {
        FamilyManager::Destroy();
        fs::FilePath::RemoveAlias(m_alias);
    }
    ScopedFamilies(const ScopedFamilies&) = delete;
    ScopedFamilies& operator=(const ScopedFamilies&) = delete;

    bool IsLoaded() const { return m_loaded; }

private:
    testsupport::TempFolder m_folder;
    std::string m_alias;
    bool m_loaded = false;
};
}  // namespace simtest
