/*
 * Keeps integer settings in a hash map, tells registered callbacks about changes, and converts the
 * map to and from a small Lua-like text. Every store ends in the span overload of SetSetting,
 * which writes the values, compares old with new and hands the differences to Notify. Loading
 * parses the whole text into name and value pairs first, then turns the names into dictionary keys
 * and stores them as one list, so a malformed text leaves the values alone. The recursive m_mutex
 * lets these methods call each other and lets callbacks re-enter. Initialize must run before
 * Instance is used.
 */
#include "engine/util/systemconfig.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>

#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/util/wholefile.h"

namespace
{
// Written under g_instanceMutex but read without it, so the pointer is atomic and Instance needs
// no lock.
std::atomic<SystemConfig*> g_instance{nullptr};
std::mutex g_instanceMutex;

const char* const kLuaKeywords[] = {
    "and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",   "in",
    "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while"};

// The match is case-sensitive: "end" is a keyword, "End" is not.
bool IsKeyword(std::string_view word)
{
    for (const char* keyword : kLuaKeywords)
    {
        if (word == keyword)
        {
            return true;
        }
    }
    return false;
}

// Plain ASCII ranges, independent of the locale. A byte from 0x80 up, as in a UTF-8 name, fails,
// so ToText writes such a name in the quoted form.
bool IsIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentChar(char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

// Decides which form ToText writes: Volume2 goes bare, while "2Volume", "my volume" and the
// keyword "end" need brackets and quotes. Empty text is refused before front() is called on it.
bool IsIdentifier(std::string_view text)
{
    if (text.empty() || !IsIdentStart(text.front()) || IsKeyword(text))
    {
        return false;
    }
    return std::all_of(text.begin(), text.end(), IsIdentChar);
}

// The strict reader of the settings table. Each Read... returns false with m_error set.
class SettingsParser
{
public:
    SettingsParser(std::string_view text, const char* sourceName)
        : m_text(text), m_source(sourceName ? sourceName : "(text)")
    {
    }

    // Appends entries in file order, duplicates included; SetSetting later lets the last one
    // count. On false, out may already hold the entries read before the error, so the caller must
    // drop it.
    bool Parse(std::vector<std::pair<std::string, int32_t>>& out)
    {
        std::string word;
        // Fail keeps the first message, so a more precise one from ReadIdentifier, such as an
        // overlong name, survives this general one.
        if (!ReadIdentifier(word) || word != "Settings")
        {
            return Fail("expected 'Settings'");
        }
        if (!Expect('=') || !Expect('{'))
        {
            return false;
        }
        for (;;)
        {
            SkipBlanks();
            // Testing for '}' at the top of the loop accepts both an empty table and a separator
            // after the last entry.
            if (Peek() == '}')
            {
                ++m_position;
                break;
            }
            // Reached only when something other than '}' follows, so a table of exactly
            // kMaxFileEntries entries still passes.
            if (out.size() >= SystemConfig::kMaxFileEntries)
            {
                return Fail("too many settings");
            }
            std::string name;
            if (Peek() == '[')
            {
                ++m_position;
                if (!ReadString(name) || !Expect(']'))
                {
                    return false;
                }
            }
            else if (!ReadIdentifier(name))
            {
                return Fail("expected a setting name or '}'");
            }
            // Catches [""], since ReadString accepts an empty string.
            if (name.empty())
            {
                return Fail("empty setting name");
            }
            int32_t value = 0;
            if (!Expect('=') || !ReadInteger(value))
            {
                return false;
            }
            out.emplace_back(std::move(name), value);
            SkipBlanks();
            if (Peek() == ',' || Peek() == ';')
            {
                ++m_position;
            }
            else if (Peek() != '}')
            {
                return Fail("expected ',' or '}'");
            }
        }
        SkipBlanks();
        // Compares positions instead of testing Peek() for '\0', because a zero byte inside the
        // text would look like the end.
        if (m_position != m_text.size())
        {
            return Fail("text after the table");
        }
        return true;
    }

    const std::string& GetError() const { return m_error; }

private:
    // Gives '\0' past the end, so callers can compare the next character without a bounds check.
    char Peek() const { return m_position < m_text.size() ? m_text[m_position] : '\0'; }

    void SkipBlanks()
    {
        while (m_position < m_text.size())
        {
            const char c = m_text[m_position];
            if (c == '\n')
            {
                ++m_line;
                ++m_position;
            }
            else if (c == ' ' || c == '\t' || c == '\r')
            {
                ++m_position;
            }
            else if (c == '-' && m_position + 1 < m_text.size() && m_text[m_position + 1] == '-')
            {
                // Stops on the newline without consuming it, so that the next turn of the outer
                // loop counts the line.
                while (m_position < m_text.size() && m_text[m_position] != '\n')
                {
                    ++m_position;
                }
            }
            else
            {
                break;
            }
        }
    }

    bool Expect(char wanted)
    {
        SkipBlanks();
        if (Peek() != wanted)
        {
            return Fail((std::string("expected '") + wanted + "'").c_str());
        }
        ++m_position;
        return true;
    }

    // Returns false without a message when no identifier starts here; Parse supplies one that fits
    // the place.
    bool ReadIdentifier(std::string& out)
    {
        SkipBlanks();
        const size_t start = m_position;
        if (!IsIdentStart(Peek()))
        {
            return false;
        }
        while (m_position < m_text.size() && IsIdentChar(m_text[m_position]))
        {
            ++m_position;
        }
        if (m_position - start > SystemConfig::kMaxNameLength)
        {
            return Fail("setting name too long");
        }
        out.assign(m_text.substr(start, m_position - start));
        if (IsKeyword(out))
        {
            return Fail("keyword used as a setting name");
        }
        return true;
    }

    // Gives the text between the quotes with escapes resolved. The length limit applies to the
    // resolved text, so "a\"b" counts as 3 characters, the same measure IsStorableName uses when
    // saving.
    bool ReadString(std::string& out)
    {
        SkipBlanks();
        if (Peek() != '"')
        {
            return Fail("expected '\"'");
        }
        ++m_position;
        out.clear();
        for (;;)
        {
            if (m_position >= m_text.size())
            {
                return Fail("unterminated string");
            }
            const char c = m_text[m_position++];
            if (c == '"')
            {
                return true;
            }
            // Without the cast, bytes from 0x80 up would be negative where char is signed and be
            // refused as control characters. A raw newline is refused here too, so m_line needs no
            // update in strings.
            if (static_cast<unsigned char>(c) < 0x20)
            {
                return Fail("control character in a string");
            }
            if (c == '\\')
            {
                // At the end of the text Peek gives '\0', so a final backslash fails here as well.
                const char escaped = Peek();
                if (escaped != '\\' && escaped != '"')
                {
                    return Fail("unsupported escape in a string");
                }
                ++m_position;
                out += escaped;
            }
            else
            {
                out += c;
            }
            if (out.size() > SystemConfig::kMaxNameLength)
            {
                return Fail("setting name too long");
            }
        }
    }

    // Marks the extent of an optional '-' and the digits, then has from_chars convert just that
    // range. "-3," gives -3, 2147483648 is out of range, and a lone "-" or a missing number leaves
    // nothing to convert and fails below.
    bool ReadInteger(int32_t& out)
    {
        SkipBlanks();
        const size_t start = m_position;
        if (Peek() == '-')
        {
            ++m_position;
        }
        while (Peek() >= '0' && Peek() <= '9')
        {
            ++m_position;
        }
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_position;
        const auto result = std::from_chars(first, last, out);
        if (result.ec == std::errc::result_out_of_range)
        {
            return Fail("value out of range");
        }
        // The character after the digits is checked too, so 12abc and 1.5 are refused instead of
        // being read as 12 and 1.
        if (result.ec != std::errc() || result.ptr != last || IsIdentChar(Peek()) || Peek() == '.')
        {
            return Fail("expected an integer value");
        }
        return true;
    }

    bool Fail(const char* message)
    {
        // The first error wins: it is the one closest to the cause, and callers may add a more
        // general one on the way out.
        if (m_error.empty())
        {
            m_error = m_source + "(" + std::to_string(m_line) + "): " + message;
        }
        return false;
    }

    std::string_view m_text;
    std::string m_source;
    size_t m_position = 0;
    size_t m_line = 1;
    std::string m_error;
};

// The inverse of ReadString: the name a"b becomes ["a\"b"].
std::string QuoteName(std::string_view name)
{
    std::string quoted = "[\"";
    for (char c : name)
    {
        if (c == '\\' || c == '"')
        {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"]";
}

// Names the settings file can carry: no control characters, not too long.
bool IsStorableName(std::string_view name)
{
    return !name.empty() && name.size() <= SystemConfig::kMaxNameLength &&
           std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}
}  // namespace

// A repeated call keeps the existing store, and the mutex stops two threads from each creating
// one.
void SystemConfig::Initialize()
{
    std::lock_guard lock(g_instanceMutex);
    if (g_instance.load() == nullptr)
    {
        g_instance.store(new SystemConfig());
    }
}

void SystemConfig::Shutdown()
{
    std::lock_guard lock(g_instanceMutex);
    // The pointer is cleared before the destructor runs, and deleting null does nothing, so a
    // second call has no effect. References obtained from Instance dangle from here on.
    delete g_instance.exchange(nullptr);
}

bool SystemConfig::IsInitialized()
{
    return g_instance.load() != nullptr;
}

SystemConfig& SystemConfig::Instance()
{
    SystemConfig* instance = g_instance.load();
    if (instance == nullptr)
    {
        dbFatalf("SystemConfig used before SystemConfig::Initialize");
    }
    return *instance;
}

SystemConfig::SystemConfig() = default;
SystemConfig::~SystemConfig() = default;

// An invalid key reads as kUnset too, since SetSetting never puts one in the map.
int32_t SystemConfig::GetSetting(Dictionary::Key key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_values.find(key);
    return found == m_values.end() ? kUnset : found->second;
}

bool SystemConfig::SetSetting(Dictionary::Key key, int32_t value)
{
    if (!key.IsValid())
    {
        return false;
    }
    const Setting setting{key, value};
    SetSetting(std::span<const Setting>(&setting, 1));
    return true;
}

void SystemConfig::SetSetting(std::initializer_list<Setting> settings)
{
    SetSetting(std::span<const Setting>(settings.begin(), settings.size()));
}

// Works in three passes under one lock: store, collect the new values, notify. With a key at 5,
// the list {key, 7}, {key, 9} causes one notification with 5 and 9, while {key, 7}, {key, 5}
// causes none.
void SystemConfig::SetSetting(std::span<const Setting> settings)
{
    std::lock_guard lock(m_mutex);
    struct Change
    {
        Dictionary::Key key;
        int32_t oldValue;
    };
    std::vector<Change> changes;
    for (const Setting& setting : settings)
    {
        if (!setting.key.IsValid())
        {
            continue;
        }
        const bool listed = std::any_of(changes.begin(), changes.end(),
                                        [&](const Change& c) { return c.key == setting.key; });
        // The old value is taken at a key's first appearance, before the store below; at a later
        // one it would be a value from this same call.
        if (!listed)
        {
            changes.push_back({setting.key, GetSetting(setting.key)});
        }
        // Erasing keeps kUnset out of the map, so GetAllSettings and ToText see just the settings
        // that are set.
        if (setting.value == kUnset)
        {
            m_values.erase(setting.key);
        }
        else
        {
            m_values[setting.key] = setting.value;
        }
    }
    // The values of this call, taken before any callback can change them again.
    std::vector<int32_t> newValues;
    newValues.reserve(changes.size());
    for (const Change& change : changes)
    {
        newValues.push_back(GetSetting(change.key));
    }
    for (size_t i = 0; i < changes.size(); ++i)
    {
        // A callback for an earlier change may have stored something else under this key. The
        // values of this call are still reported, so GetSetting inside a callback can differ from
        // the newValue it was given.
        if (changes[i].oldValue != newValues[i])
        {
            Notify(changes[i].key, changes[i].oldValue, newValues[i]);
        }
    }
}

std::vector<SystemConfig::Setting> SystemConfig::GetAllSettings() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Setting> all;
    all.reserve(m_values.size());
    for (const auto& [key, value] : m_values)
    {
        all.push_back({key, value});
    }
    const Dictionary& dictionary = Dictionary::Instance();
    // The hash map has no dependable order. strcmp sorts by bytes, so "Zoom" comes before "alpha",
    // and equal contents give equal text.
    std::sort(all.begin(), all.end(),
              [&](const Setting& a, const Setting& b) {
                  return std::strcmp(dictionary.GetString(a.key), dictionary.GetString(b.key)) < 0;
              });
    return all;
}

// Ids count up from 1 and are not handed out again after removal, so an old id does not hit a
// later registration. With an empty key list no key matches unless the registration is made
// global.
int SystemConfig::RegisterCallback(Callback* callback, std::span<const Dictionary::Key> keys)
{
    if (callback == nullptr)
    {
        return -1;
    }
    std::lock_guard lock(m_mutex);
    Registration registration;
    registration.id = m_nextId++;
    registration.callback = callback;
    registration.keys.assign(keys.begin(), keys.end());
    m_registrations.push_back(std::move(registration));
    return m_registrations.back().id;
}

int SystemConfig::RegisterCallback(Callback* callback, std::initializer_list<Dictionary::Key> keys)
{
    return RegisterCallback(callback, std::span<const Dictionary::Key>(keys.begin(), keys.size()));
}

int SystemConfig::RegisterGlobalCallback(Callback* callback)
{
    const int id = RegisterCallback(callback, std::span<const Dictionary::Key>());
    if (id > 0)
    {
        std::lock_guard lock(m_mutex);
        m_registrations.back().global = true;
    }
    return id;
}

// False for an id that is not registered, including the -1 of a refused registration.
bool SystemConfig::UnregisterCallback(int id)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_registrations.begin(), m_registrations.end(),
                                    [id](const Registration& r) { return r.id == id; });
    if (found == m_registrations.end())
    {
        return false;
    }
    m_registrations.erase(found);
    return true;
}

// The caller must hold m_mutex: the registrations and the depth are used here without locking.
void SystemConfig::Notify(Dictionary::Key key, int32_t oldValue, int32_t newValue)
{
    // A callback that stores a new value comes back here through SetSetting, one level deeper. At
    // the limit the value is already stored; just the notification is dropped, which ends the
    // recursion.
    if (m_notifyDepth >= kMaxNotifyDepth)
    {
        dbTracef("SYSCONFIG -- Change callbacks nested too deep; '%s' not notified",
                 Dictionary::Instance().GetString(key));
        return;
    }
    // The ids to call, fixed now; each is looked up again before its call, so that one
    // removed by an earlier callback is skipped.
    std::vector<int> ids;
    for (const Registration& registration : m_registrations)
    {
        if (registration.global || std::find(registration.keys.begin(), registration.keys.end(),
                                             key) != registration.keys.end())
        {
            ids.push_back(registration.id);
        }
    }
    ++m_notifyDepth;
    for (int id : ids)
    {
        // Looked up by id because a callback may add or remove registrations, which invalidates
        // iterators and pointers into the vector. For the same reason found is not used after the
        // call.
        const auto found = std::find_if(m_registrations.begin(), m_registrations.end(),
                                        [id](const Registration& r) { return r.id == id; });
        if (found != m_registrations.end())
        {
            found->callback->OnSettingChanged(key, oldValue, newValue);
        }
    }
    --m_notifyDepth;
}

// A read failure is recorded here, a parse failure by LoadFromText. The path serves as the source
// name, so parse messages start with the path and the line number in parentheses.
bool SystemConfig::Load(const std::string& path)
{
    std::string text;
    std::string error;
    if (util::ReadWholeFile(path, kMaxFileBytes, text, error) != util::ReadResult::kOk)
    {
        std::lock_guard lock(m_mutex);
        m_lastError = error;
        return false;
    }
    return LoadFromText(text, path.c_str());
}

bool SystemConfig::LoadFromText(std::string_view text, const char* sourceName)
{
    std::vector<std::pair<std::string, int32_t>> entries;
    SettingsParser parser(text, sourceName);
    // The size test comes first, so an oversized text is never parsed. The parser then has no
    // message, which is why the test is repeated to choose one.
    if (text.size() > kMaxFileBytes || !parser.Parse(entries))
    {
        std::lock_guard lock(m_mutex);
        m_lastError = text.size() > kMaxFileBytes ? "settings file too large" : parser.GetError();
        dbTracef("SYSCONFIG -- Unable to load settings: %s", m_lastError.c_str());
        return false;
    }
    std::vector<Setting> settings;
    settings.reserve(entries.size());
    Dictionary& dictionary = Dictionary::Instance();
    for (const auto& [name, value] : entries)
    {
        settings.push_back({dictionary.GetKey(name), value});
    }
    // Taken after parsing and key lookup, so other threads can use the store during those.
    // SetSetting locks again, which the recursive mutex allows. A -1 in the file unsets its
    // setting.
    std::lock_guard lock(m_mutex);
    m_lastError.clear();
    SetSetting(std::span<const Setting>(settings));
    return true;
}

// ToText has released m_mutex before the file is written, so disk access does not hold up other
// users of the store.
bool SystemConfig::Save(const std::string& path)
{
    std::string error;
    if (!util::WriteFileReplacing(path, ToText(), error))
    {
        std::lock_guard lock(m_mutex);
        m_lastError = error;
        dbTracef("SYSCONFIG -- Unable to save settings: %s", error.c_str());
        return false;
    }
    return true;
}

// The result must stay readable by SettingsParser: the first line is a comment to it, and the
// comma after the last entry is accepted.
std::string SystemConfig::ToText() const
{
    std::string text = "-- Game settings, written by the game.\nSettings =\n{\n";
    const Dictionary& dictionary = Dictionary::Instance();
    for (const Setting& setting : GetAllSettings())
    {
        const std::string_view name = dictionary.GetString(setting.key);
        if (!IsStorableName(name))
        {
            dbTracef("SYSCONFIG -- Setting with an unstorable name not saved (%zu characters)",
                     name.size());
            continue;
        }
        text += '\t';
        text += IsIdentifier(name) ? std::string(name) : QuoteName(name);
        text += " = " + std::to_string(setting.value) + ",\n";
    }
    text += "}\n";
    return text;
}

std::string SystemConfig::GetLastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}
