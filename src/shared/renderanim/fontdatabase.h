#pragma once

// The font database: the fonts of a folder and the text drawn through them. Text is drawn in
// batches bracketed by BeginDraw and EndDraw; headless, the texts of the last finished batch
// are kept so that what a frame would show can be read back. One database, created by the
// "Fonts" start-up step. Main thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FontDatabase
{
public:
    struct Rect
    {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
    };

    struct DrawnText
    {
        Rect rect;
        std::u16string text;
        std::string fontName;  // empty: the default font
        uint32_t colour = 0xFFFFFFFF;
    };

    static constexpr size_t kMaxFontNameLength = 31;

    // False when the database exists already or the folder is empty.
    static bool Create(const char* fontFolder);
    static void Destroy();
    // Null before Create and after Destroy.
    static FontDatabase* Instance();

    const std::string& GetFontFolder() const { return m_folder; }

    // A batch of text; DrawText outside a batch is dropped.
    void BeginDraw();
    void EndDraw();
    void DrawText(const Rect& rect, std::u16string_view text, std::string_view fontName,
                  uint32_t colour, int32_t flags = 0, int32_t reserved = 0);
    // The texts of the last finished batch.
    const std::vector<DrawnText>& GetLastBatch() const { return m_lastBatch; }

private:
    explicit FontDatabase(std::string folder) : m_folder(std::move(folder)) {}

    std::string m_folder;
    bool m_drawing = false;
    std::vector<DrawnText> m_batch;
    std::vector<DrawnText> m_lastBatch;
};
