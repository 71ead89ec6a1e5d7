#include "engine/localizer/localizer.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "engine/base/utf.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/localizer/stringtable.h"
#include "engine/localizer/textformatter.h"

namespace
{
struct LoadedTable
{
    std::string name;
    loc::StringTable table;
};

struct LocalizerState
{
    std::shared_mutex mutex;          // guards tables and locale
    std::vector<LoadedTable> tables;  // in load order; lookups go newest first
    const loc::LocaleFormat* locale = &loc::LocaleFormat::English();
    std::atomic<int> mode{Localizer::kModeNormal};
};

LocalizerState& State()
{
    static LocalizerState state;
    return state;
}

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
    {
        *error = text;
    }
}

std::u16string DecimalText(uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string MissingText(uint32_t id)
{
    return u"$" + DecimalText(id) + u" no key";
}

// Looks the raw text of an id up; the caller holds the lock.
bool FindLocked(const LocalizerState& state, uint32_t id, std::u16string_view& text)
{
    for (auto it = state.tables.rbegin(); it != state.tables.rend(); ++it)
    {
        if (it->table.Find(id, text))
        {
            return true;
        }
    }
    return false;
}

const loc::LocaleFormat& CurrentLocale()
{
    LocalizerState& state = State();
    std::shared_lock lock(state.mutex);
    return *state.locale;
}

// Copies text into a caller's buffer, cutting it (not inside a surrogate pair) when allowed.
bool CopyToBuffer(std::u16string_view text, char16_t* buffer, size_t capacity, bool mayCut)
{
    if (buffer == nullptr || capacity == 0)
    {
        return false;
    }
    if (text.size() < capacity)
    {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        return true;
    }
    size_t kept = 0;
    if (mayCut)
    {
        kept = capacity - 1;
        if (kept > 0 && text[kept - 1] >= 0xD800 && text[kept - 1] <= 0xDBFF)
        {
            --kept;
        }
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(kept), buffer);
    }
    buffer[kept] = 0;
    return false;
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes,
                   std::string& error)
{
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
    {
        error = "cannot read its size: " + ec.message();
        return false;
    }
    if (size > loc::StringTable::kMaxFileBytes)
    {
        error = db::Format("too large (%llu bytes)", static_cast<unsigned long long>(size));
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (!in ||
        !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
    {
        error = "cannot be read";
        return false;
    }
    bytes = std::move(data);
    return true;
}

bool HasTableExtension(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
    return ext == ".stb";
}

// The last folder name of a path written with '/' or '\'.
std::string LastComponent(std::string_view path)
{
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
    {
        path.remove_suffix(1);
    }
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void AddTables(const std::string& name, std::vector<loc::StringTable>& tables)
{
    LocalizerState& state = State();
    std::unique_lock lock(state.mutex);
    std::erase_if(state.tables, [&](const LoadedTable& t) { return t.name == name; });
    for (loc::StringTable& table : tables)
    {
        state.tables.push_back({name, std::move(table)});
    }
}

// Parses "%[-0][width][l|ll|I64|I32](d|i|u)" with literal text around it ("%%" for '%').
bool LayOut(uint64_t magnitude, bool negative, const char* format, std::u16string& out)
{
    if (format == nullptr)
    {
        return false;
    }
    bool converted = false;
    for (const char* p = format; *p != 0; ++p)
    {
        if (*p != '%')
        {
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
            continue;
        }
        ++p;
        if (*p == '%')
        {
            out.push_back(u'%');
            continue;
        }
        if (converted)
        {
            return false;
        }
        bool leftAlign = false;
        bool zeroPad = false;
        for (; *p == '-' || *p == '0'; ++p)
        {
            (*p == '-' ? leftAlign : zeroPad) = true;
        }
        size_t width = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            width = width * 10 + static_cast<size_t>(*p - '0');
            if (width > 32)
            {
                return false;
            }
        }
        if (p[0] == 'I' && ((p[1] == '6' && p[2] == '4') || (p[1] == '3' && p[2] == '2')))
        {
            p += 3;
        }
        else
        {
            for (int i = 0; i < 2 && *p == 'l'; ++i)
            {
                ++p;
            }
        }
        if (*p != 'd' && *p != 'i' && *p != 'u')
        {
            return false;
        }
        std::string digits = std::to_string(magnitude);
        const size_t used = digits.size() + (negative ? 1 : 0);
        const size_t pad = width > used ? width - used : 0;
        std::u16string field;
        if (zeroPad && !leftAlign)
        {
            digits.insert(0, pad, '0');
        }
        if (negative)
        {
            field.push_back(u'-');
        }
        field.append(digits.begin(), digits.end());
        if (leftAlign)
        {
            field.append(pad, u' ');
        }
        else if (!zeroPad)
        {
            field.insert(0, pad, u' ');
        }
        out += field;
        converted = true;
    }
    return converted;
}
}  // namespace

bool Localizer::ResLoad(const std::string& path, std::string* error)
{
    namespace fsys = std::filesystem;
    const fsys::path root(path);
    std::error_code ec;
    std::vector<fsys::path> files;
    std::string localeFolder;
    if (fsys::is_directory(root, ec))
    {
        for (const fsys::directory_entry& entry : fsys::directory_iterator(root, ec))
        {
            if (entry.is_regular_file(ec) && HasTableExtension(entry.path()))
            {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        localeFolder = LastComponent(path);
    }
    else if (fsys::is_regular_file(root, ec))
    {
        files.push_back(root);
        localeFolder = LastComponent(root.parent_path().string());
    }

    std::string failure;
    if (files.empty())
    {
        failure = ec                        ? ec.message()
                  : !fsys::exists(root, ec) ? "no such file or folder"
                                            : "no string table (*.stb) found";
    }
    std::vector<loc::StringTable> tables(files.size());
    size_t strings = 0;
    for (size_t i = 0; i < files.size() && failure.empty(); ++i)
    {
        std::vector<uint8_t> bytes;
        std::string why;
        if (!ReadWholeFile(files[i], bytes, why) || !tables[i].Load(bytes, &why))
        {
            failure = files[i].filename().string() + ": " + why;
        }
        strings += tables[i].GetCount();
    }
    if (!failure.empty())
    {
        dbTracef("LOC -- Failed to load string tables from '%s': %s", path.c_str(),
                 failure.c_str());
        SetError(error, failure);
        return false;
    }
    AddTables(path, tables);
    if (loc::LocaleFormat::Find(localeFolder) != nullptr)
    {
        SetLocale(localeFolder);
    }
    dbTracef("LOC -- Loaded %zu strings from '%s'", strings, path.c_str());
    return true;
}

bool Localizer::ResLoadFromMemory(std::span<const uint8_t> bytes, const std::string& name,
                                  std::string* error)
{
    std::vector<loc::StringTable> tables(1);
    std::string why;
    if (!tables[0].Load(bytes, &why))
    {
        dbTracef("LOC -- Failed to load string table '%s': %s", name.c_str(), why.c_str());
        SetError(error, why);
        return false;
    }
    AddTables(name, tables);
    return true;
}

bool Localizer::ResUnload(const std::string& name)
{
    LocalizerState& state = State();
    std::unique_lock lock(state.mutex);
    return std::erase_if(state.tables, [&](const LoadedTable& t) { return t.name == name; }) > 0;
}

void Localizer::ResUnload()
{
    LocalizerState& state = State();
    std::unique_lock lock(state.mutex);
    state.tables.clear();
}

bool Localizer::SetLocale(std::string_view localeName)
{
    const loc::LocaleFormat* format = loc::LocaleFormat::Find(localeName);
    LocalizerState& state = State();
    std::unique_lock lock(state.mutex);
    state.locale = format != nullptr ? format : &loc::LocaleFormat::English();
    return format != nullptr;
}

std::string Localizer::GetLocale()
{
    return CurrentLocale().name;
}

bool Localizer::SetOperatingMode(int mode)
{
    if (mode < kModeNormal || mode > kModeStamp)
    {
        return false;
    }
    State().mode.store(mode);
    return true;
}

int Localizer::GetOperatingMode()
{
    return State().mode.load();
}

LocString Localizer::GetString(uint32_t id)
{
    LocString text;
    GetString(text, id);
    return text;
}

bool Localizer::GetString(LocString& out, uint32_t id)
{
    if (id == 0)
    {
        out.Clear();
        return true;
    }
    LocalizerState& state = State();
    std::u16string text;
    bool found = false;
    {
        std::shared_lock lock(state.mutex);
        std::u16string_view view;
        found = FindLocked(state, id, view);
        text.assign(view);
    }
    if (!found)
    {
        out = LocString(id, MissingText(id));
        return false;
    }
    switch (state.mode.load())
    {
        case kModeShowIDs:
            text = u"$" + DecimalText(id);
            break;
        case kModeStamp:
            text = u"[" + DecimalText(id) + u"] " + text;
            break;
        default:
            break;
    }
    out = LocString(id, std::move(text));
    return true;
}

uint32_t Localizer::GetStringKey(const LocString& text)
{
    return text.GetID();
}

LocString Localizer::ConvertLocIDToString(std::u16string_view text)
{
    if (text.size() >= 2 && text.size() <= 11 && text[0] == u'$')
    {
        uint64_t id = 0;
        bool digitsOnly = true;
        for (char16_t c : text.substr(1))
        {
            digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
            id = id * 10 + static_cast<uint64_t>(c - u'0');
        }
        if (digitsOnly && id <= UINT32_MAX)
        {
            return GetString(static_cast<uint32_t>(id));
        }
    }
    return LocString(text);
}

int Localizer::GetArgsUsed(uint32_t formatId)
{
    LocalizerState& state = State();
    std::shared_lock lock(state.mutex);
    std::u16string_view text;
    return FindLocked(state, formatId, text) ? loc::TextFormatter::CountArgsUsed(text) : 0;
}

int Localizer::GetArgsUsed(std::u16string_view format)
{
    return loc::TextFormatter::CountArgsUsed(format);
}

LocString Localizer::String2LocString(std::string_view utf8)
{
    return LocString(base::Utf8ToUtf16(utf8));
}

bool Localizer::String2LocString(char16_t* buffer, size_t capacity, std::string_view utf8)
{
    return CopyToBuffer(base::Utf8ToUtf16(utf8), buffer, capacity, true);
}

std::string Localizer::LocString2String(const LocString& text)
{
    return base::Utf16ToUtf8(text.GetText());
}

bool Localizer::FormatTextArgs(LocString& out, uint32_t formatId, std::span<const LocArgument> args)
{
    LocString format;
    if (!GetString(format, formatId))
    {
        out = LocString(MissingText(formatId));
        return false;
    }
    return FormatTextArgs(out, format.GetText(), args);
}

bool Localizer::FormatTextArgs(LocString& out, std::u16string_view format,
                               std::span<const LocArgument> args)
{
    std::u16string text;
    const bool complete = loc::TextFormatter::Expand(format, args, CurrentLocale(), text);
    out = LocString(text);
    return complete;
}

bool Localizer::FormatTextArgs(char16_t* buffer, size_t capacity, uint32_t formatId,
                               std::span<const LocArgument> args)
{
    LocString text;
    const bool complete = FormatTextArgs(text, formatId, args);
    return CopyToBuffer(text.GetText(), buffer, capacity, true) && complete;
}

bool Localizer::FormatTextArgs(char16_t* buffer, size_t capacity, std::u16string_view format,
                               std::span<const LocArgument> args)
{
    LocString text;
    const bool complete = FormatTextArgs(text, format, args);
    return CopyToBuffer(text.GetText(), buffer, capacity, true) && complete;
}

bool Localizer::ConvertSigned(int64_t value, char16_t* buffer, size_t capacity)
{
    return CopyToBuffer(CurrentLocale().FormatInteger(value), buffer, capacity, false);
}

bool Localizer::ConvertUnsigned(uint64_t value, char16_t* buffer, size_t capacity)
{
    return CopyToBuffer(CurrentLocale().FormatUnsigned(value), buffer, capacity, false);
}

bool Localizer::ConvertNumber2Localized(float value, int decimals, char16_t* buffer,
                                        size_t capacity)
{
    std::u16string text;
    if (!CurrentLocale().FormatFloat(value, decimals, text))
    {
        CopyToBuffer(u"", buffer, capacity, false);
        return false;
    }
    return CopyToBuffer(text, buffer, capacity, false);
}

bool Localizer::ConvertWithFormat(uint64_t magnitude, bool negative, const char* format,
                                  char16_t* buffer, size_t capacity)
{
    std::u16string text;
    if (!LayOut(magnitude, negative, format, text))
    {
        CopyToBuffer(u"", buffer, capacity, false);
        return false;
    }
    return CopyToBuffer(text, buffer, capacity, false);
}

Localizer::DateTime Localizer::GetCurrentDateTime()
{
    return loc::GetCurrentDateTime();
}

bool Localizer::GetLocalizedDate(char16_t* buffer, size_t capacity)
{
    return GetLocalizedDate(GetCurrentDateTime(), buffer, capacity);
}

bool Localizer::GetLocalizedDate(const DateTime& when, char16_t* buffer, size_t capacity)
{
    std::u16string text;
    const bool valid = CurrentLocale().FormatDate(when, text);
    return CopyToBuffer(valid ? text : u"", buffer, capacity, false) && valid;
}

bool Localizer::GetLocalizedTime(char16_t* buffer, size_t capacity)
{
    return GetLocalizedTime(GetCurrentDateTime(), buffer, capacity);
}

bool Localizer::GetLocalizedTime(const DateTime& when, char16_t* buffer, size_t capacity)
{
    std::u16string text;
    const bool valid = CurrentLocale().FormatTime(when, text);
    return CopyToBuffer(valid ? text : u"", buffer, capacity, false) && valid;
}

bool Localizer::GetLocalizedDateTime(char16_t* buffer, size_t capacity)
{
    return GetLocalizedDateTime(GetCurrentDateTime(), buffer, capacity);
}

bool Localizer::GetLocalizedDateTime(const DateTime& when, char16_t* buffer, size_t capacity)
{
    std::u16string text;
    const bool valid = CurrentLocale().FormatDateTime(when, text);
    return CopyToBuffer(valid ? text : u"", buffer, capacity, false) && valid;
}
