#pragma once

// A localised wide text together with the string id it came from. Id 0 marks text that did
// not come from the string table (formatted or unlocalised text, or the empty text).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class LocString
{
public:
    LocString() = default;
    LocString(uint32_t id, std::u16string text);
    // Unlocalised text (id 0).
    explicit LocString(std::u16string_view text);

    // The shared empty text.
    static const LocString& EmptyString();

    // Content
    uint32_t GetID() const { return m_id; }
    const std::u16string& GetText() const { return m_text; }
    const char16_t* c_str() const { return m_text.c_str(); }
    size_t Length() const { return m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }

    // Changes (both leave the text unlocalised, id 0)
    void SetText(std::u16string_view text);
    void Clear();

    bool operator==(const LocString& other) const = default;

private:
    uint32_t m_id = 0;
    std::u16string m_text;
};
