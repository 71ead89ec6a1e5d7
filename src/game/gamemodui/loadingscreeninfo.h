#pragma once

// What a loading screen shows of a scenario: up to three icons, a title and a description,
// read from the table of a "loading_screen.lua" file (docs/formats/loadingscreen.md):
//
//   icon = { "loading/icon_ridge", "loading/icon_tower" },   -- or one name as a string
//   title = 9200001,                                         -- a text id or "$<id>" text
//   description_text_array = { 9200002, "$9200003" },        -- joined by an empty line
//
// Bad entries are content messages for the source "loading_screen.lua" and are left out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/localizer/locstring.h"

class Velloc;

class LoadingScreenInfo
{
public:
    static constexpr const char* kFileName = "loading_screen.lua";
    static constexpr size_t kMaxIcons = 3;
    static constexpr size_t kMaxIconLength = 255;  // characters kept of a name
    // Content messages: message type 1 (error), content type 5.
    static constexpr int kMessageType = 1;
    static constexpr int kContentType = 5;

    // Reads the current table of the state into `info` (icons appended, texts replaced when
    // given).
    static void Load(LoadingScreenInfo& info, Velloc& state);
    // Loads the file (an aliased or disk path) as data (VellocSave::Mode::Data) in a state of
    // its own and reads its globals; false, `info` unchanged, when it does not load.
    static bool LoadFile(LoadingScreenInfo& info, const char* path);

    size_t GetIconCount() const { return m_icons.size(); }
    // The empty name for an index outside the list.
    const std::string& GetIcon(size_t index) const;
    const LocString& GetTitle() const { return m_title; }
    const LocString& GetDescription() const { return m_description; }

private:
    std::vector<std::string> m_icons;
    LocString m_title;
    LocString m_description;
};

// The field `key` of the current table as a localised text: a number is a text id, a string
// a loc-id string ("$<id>", any other text kept as it is). False, the text left alone, for
// anything else (a number that is no text id included).
bool ReadLocalisedText(LocString& text, const char* key, Velloc& state);
// The table "description_text_array" of the current table: its accepted entries, in order,
// joined by "\n\n" (at most kMaxDescriptionLength characters). False, the text left alone,
// without the table.
constexpr size_t kMaxDescriptionLength = 8191;
bool ReadDescriptionTextArray(Velloc& state, LocString& text);
