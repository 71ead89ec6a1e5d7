#pragma once

// A configuration file in the ini form ("Lumenar.ini", "Settings/Local.ini", "Locale.ini",
// module files, font mappings):
//
//   ; comment            # comment
//   top_level_key = 1    keys before the first section belong to the unnamed section ""
//   [locale]
//   lang = english       ; inline comment
//   folder.01 = "GameAssets\Data; with blanks "
//
// - Blanks (space, tab) around names and values are trimmed; "\r\n" and "\n" both end lines;
//   a UTF-8 byte-order mark is skipped and UTF-16 files (with their mark) are read as text.
// - A line that starts with ';' or '#' is a comment. In a value without quotes a ';' or '#'
//   at its start or after a blank starts a comment; elsewhere it is part of the value.
// - A value in double quotes is taken as written up to the last '"' of the line (no escapes,
//   so Windows paths keep their backslashes); only blanks or a comment may follow it.
// - Section and key names compare without regard to ASCII case. A repeated key: the last
//   one wins. A repeated section continues the first.
// - Anything else (a line without '=', an empty key, "[name" without ']', an unterminated
//   quote, a NUL byte) fails the load with the file name and line, leaving the object as it
//   was.
//
// Getters and setters work on the current section (SelectSection; "" at first). A getter
// returns false and leaves its output alone when the key is missing or its text is not of
// the asked type, so a preset output is the default. Save keeps every line as it was read
// (comments included) except changed values; new keys go to the end of their section, new
// sections to the end of the file. Not thread-safe: one owner at a time.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class ConfigFile
{
public:
    // Files larger than this are refused.
    static constexpr size_t kMaxFileBytes = 16u << 20;

    ConfigFile();

    // Loading. Load(path) remembers the path for Save() when the file was read, and also when
    // it does not exist (the object is then emptied, so a first save creates it); a file that
    // exists but cannot be read or parsed is not remembered, so Save() cannot overwrite it.
    bool Load(const std::string& path);
    bool LoadFromBuffer(std::string_view text, const char* sourceName);
    bool LoadFromStream(std::istream& stream, const char* sourceName);
    const std::string& GetLastError() const { return m_lastError; }

    // Saving to the remembered path, or to another one (which then becomes the remembered).
    bool Save();
    bool Save(const std::string& path);
    const std::string& GetPath() const { return m_path; }
    void SetPath(const std::string& path) { m_path = path; }
    // The text Save would write.
    std::string ToText() const;

    // Sections. SelectSection makes the section current whether it exists or not (a setter
    // then creates it) and returns whether it exists.
    bool SelectSection(const char* name);
    const std::string& GetCurrentSection() const { return m_currentSection; }
    bool HasSection(const char* name) const;
    // Names of the named sections in file order (the unnamed one is not listed).
    std::vector<std::string> GetSectionNames() const;

    // Values of the current section.
    bool HasKey(const char* key) const;
    bool GetString(const char* key, std::string& out) const;
    // Copies at most size - 1 characters and terminates; false when missing or size is 0.
    bool GetString(const char* key, char* buffer, size_t size) const;
    bool GetInt(const char* key, int32_t& out) const;  // decimal, or hexadecimal after "0x"
    bool GetFloat(const char* key, float& out) const;  // "C" notation
    bool GetBool(const char* key, bool& out) const;    // 1/0, true/false, yes/no, on/off

    // Setters fail for a key that could not be read back (empty, with '=', a line break, a
    // leading '[', ';' or '#') or a value with a line break or NUL.
    bool SetString(const char* key, std::string_view value);
    bool SetInt(const char* key, int32_t value);
    bool SetFloat(const char* key, float value);
    bool SetBool(const char* key, bool value);

private:
    struct Line
    {
        std::string text;  // the line as read; rebuilt from the parts below when changed
        bool isEntry = false;
        std::string key;
        std::string value;
        std::string prefix;  // text before the value ("  key = ")
        std::string suffix;  // text after the value (blanks and an inline comment)
    };
    struct Section
    {
        std::string name;
        std::vector<Line> lines;  // the header line first, for named sections
    };

    bool Parse(std::string_view text, const char* sourceName, std::vector<Section>& out,
               bool& crlf);
    bool Fail(const char* sourceName, size_t lineNumber, const char* message);
    const Line* FindEntry(const char* key) const;
    Line* FindEntry(const char* key);
    static std::string RenderValue(std::string_view value);

    std::vector<Section> m_sections;  // m_sections[0] is the unnamed section
    std::string m_currentSection;
    std::string m_path;
    std::string m_lastError;
    bool m_crlf = false;
};
