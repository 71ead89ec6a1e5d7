/*
 * Keeps one process-wide list of player names and at most one loaded profile, and tells registered
 * observers as that profile comes and goes. Create builds the manager and seeds the list from the
 * name file; CreateProfile writes that file and extends the list; SetCurrentProfile turns a listed
 * name into a loaded PlayerProfile. A profile leaves through ReleaseCurrentProfile, which saves,
 * or DropCurrentProfile, which does not; the first ends in the second. Observers are told before
 * the object is destroyed, so they can still read it.
 */
#include "game/game/src/app/profile/playerprofileman.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/util/configfile.h"

namespace
{
std::unique_ptr<PlayerProfileMan> g_manager;

constexpr const char* kLastProfileKey = "PlayerProfile";
// The name file is UTF-16LE behind its byte-order mark; the mark and at most 21 characters are
// read, of which 19 are kept.
constexpr uint16_t kByteOrderMark = 0xFEFF;
constexpr size_t kNameFileReadBytes = 2 + 42;

char16_t FoldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The sizes are compared first because std::equal takes its length from a alone and would read
// past the end of a shorter b. Letters beyond ASCII must match exactly.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}
}  // namespace

bool WritePlayerNameFile(std::u16string_view name, const std::string& folder)
{
    const std::string path = folder + PlayerProfileMan::kNameFileName;
    // The name goes to a temporary file that then replaces the real one, so a failed write leaves
    // an earlier name file as it was.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            return false;
        }
        std::vector<uint8_t> bytes;
        base::ByteWriter writer(bytes);
        writer.WriteU16(kByteOrderMark);
        writer.WriteUtf16Units(name);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out)
        {
            std::error_code error;
            std::filesystem::remove(temp, error);
            return false;
        }
    }
    // The stream was closed at the end of the block above, which matters on platforms that refuse
    // to rename an open file.
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error)
    {
        std::filesystem::remove(temp, error);
        return false;
    }
    return true;
}

bool ReadPlayerNameFile(const std::string& folder, std::u16string& name)
{
    std::ifstream in(folder + PlayerProfileMan::kNameFileName, std::ios::binary);
    uint8_t bytes[kNameFileReadBytes] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof(bytes));
    // gcount is 0 for a missing file, so the mark cannot be read and the answer is false. A full
    // read of 44 bytes leaves 42 after the mark, hence 21 units; the division drops an odd last
    // byte.
    base::ByteReader reader({bytes, static_cast<size_t>(in.gcount())});
    uint16_t mark = 0;
    std::u16string units;
    if (!reader.ReadU16(mark) || mark != kByteOrderMark ||
        !reader.ReadUtf16Units(reader.GetRemaining() / 2, units))
    {
        return false;
    }
    // Up to the first NUL, cut to the longest name.
    std::u16string read =
        units.substr(0, std::min(units.find(u'\0'), PlayerProfile::kMaxNameLength));
    if (read.empty())
    {
        return false;
    }
    // Assigned on success alone, so the caller's string survives a failed read.
    name = std::move(read);
    return true;
}

bool PlayerProfileMan::Create(const std::string& settingsFolder)
{
    if (g_manager != nullptr)
    {
        return false;
    }
    std::error_code error;
    // The error is dropped here: the manager exists even when the folder cannot be made, and
    // CreateProfile tries again and reports the failure.
    std::filesystem::create_directories(settingsFolder, error);
    g_manager.reset(new PlayerProfileMan(settingsFolder));
    std::u16string name;
    if (ReadPlayerNameFile(settingsFolder, name))
    {
        g_manager->AddProfile(name);
    }
    return true;
}

void PlayerProfileMan::Destroy()
{
    if (g_manager != nullptr)
    {
        // Done while g_manager is still set, so observers can reach the profile through Current().
        g_manager->DropCurrentProfile();
        g_manager.reset();
    }
}

PlayerProfileMan* PlayerProfileMan::Instance()
{
    return g_manager.get();
}

void PlayerProfileMan::AddObserver(Observer* observer)
{
    if (observer != nullptr &&
        std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
    {
        m_observers.push_back(observer);
    }
}

void PlayerProfileMan::RemoveObserver(Observer* observer)
{
    std::erase(m_observers, observer);
}

int PlayerProfileMan::FindProfile(std::u16string_view name) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
    {
        if (EqualsNoCase(m_names[i], name))
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Cuts the name to the longest length but does not look for duplicates; CreateProfile does that
// before calling.
void PlayerProfileMan::AddProfile(std::u16string_view name)
{
    m_names.emplace_back(name.substr(0, std::min(name.size(), PlayerProfile::kMaxNameLength)));
}

bool PlayerProfileMan::CreateProfile(std::u16string_view name)
{
    if (name.empty() || FindProfile(name) >= 0)
    {
        return false;
    }
    // Folder and file come before the list, so a failed write leaves the list unchanged.
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error || !WritePlayerNameFile(name, m_folder))
    {
        return false;
    }
    AddProfile(name);
    return true;
}

// The old profile is released before the name is looked up, so an unknown name returns false with
// no profile current. The name must not view the current profile's own string, which is gone by
// then.
bool PlayerProfileMan::SetCurrentProfile(std::u16string_view name)
{
    ReleaseCurrentProfile();
    if (name.empty())
    {
        return true;
    }
    const int index = FindProfile(name);
    if (index < 0)
    {
        return false;
    }
    m_current = std::make_unique<PlayerProfile>(m_names[static_cast<size_t>(index)],
                                                m_folder + kSettingsFileName);
    m_current->Load();
    // A copy is walked so that observers may register or unregister while being told; one removed
    // meanwhile is still called in this round and must outlive it.
    const std::vector<Observer*> observers = m_observers;
    for (Observer* observer : observers)
    {
        observer->OnProfileSelected();
    }
    dbTracef("GAME -- Using player profile %ws", m_current->GetName().c_str());
    return true;
}

PlayerProfile* PlayerProfileMan::Current()
{
    const PlayerProfileMan* manager = Instance();
    return manager != nullptr ? manager->GetCurrentProfile() : nullptr;
}

void PlayerProfileMan::ReleaseCurrentProfile()
{
    if (m_current == nullptr)
    {
        return;
    }
    // OnProfileReleasing comes before Save, so values that observers put into the profile now are
    // still saved.
    const std::vector<Observer*> observers = m_observers;
    for (Observer* observer : observers)
    {
        observer->OnProfileReleasing();
    }
    m_current->Save();
    DropCurrentProfile();
}

void PlayerProfileMan::DropCurrentProfile()
{
    if (m_current == nullptr)
    {
        return;
    }
    const std::vector<Observer*> observers = m_observers;
    for (Observer* observer : observers)
    {
        observer->OnProfileCleared();
    }
    m_current.reset();
}

bool PlayerProfileMan::RestoreLastProfile(ConfigFile& settings)
{
    // Dropped without saving, so SetCurrentProfile below finds nothing to release.
    DropCurrentProfile();
    settings.SelectSection("");
    char name[kMaxStoredProfileNameLength + 1] = {};
    if (!settings.GetString(kLastProfileKey, name, sizeof(name)) || name[0] == '\0')
    {
        return false;
    }
    const std::u16string wide = base::Utf8ToUtf16(name);
    // The list is checked first because SetCurrentProfile answers true for an empty name.
    return FindProfile(wide) >= 0 && SetCurrentProfile(wide);
}

void PlayerProfileMan::StoreLastProfile(ConfigFile& settings) const
{
    settings.SelectSection("");
    settings.SetString(kLastProfileKey,
                       m_current != nullptr ? base::Utf16ToUtf8(m_current->GetName()) : "");
}

bool PlayerProfileMan::GetCurrentProfileFolder(std::string& out) const
{
    if (m_current == nullptr)
    {
        return false;
    }
    out = "settings:/Profiles/" + SafeFolderName(m_current->GetName()) + "/";
    return true;
}

// Replaces units in place: "../a:b" becomes "___a_b". Surrogate halves lie above 0xA0, so
// characters stored as pairs pass unchanged. An empty name gives "_", which keeps the folder level
// in the path.
std::string PlayerProfileMan::SafeFolderName(std::u16string_view name)
{
    std::u16string safe(name);
    for (char16_t& c : safe)
    {
        const bool asciiKept = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                               (c >= u'0' && c <= u'9') || c == u' ' || c == u'-' || c == u'_';
        // Beyond ASCII, letters of every script are kept; the C1 controls are not.
        const bool otherKept = c >= 0xA0;
        if (!asciiKept && !otherKept)
        {
            c = u'_';
        }
    }
    return safe.empty() ? std::string("_") : base::Utf16ToUtf8(safe);
}
