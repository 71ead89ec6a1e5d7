#include "shared/renderanim/fontdatabase.h"

#include <algorithm>
#include <memory>

namespace
{
std::unique_ptr<FontDatabase> g_database;
}  // namespace

bool FontDatabase::Create(const char* fontFolder)
{
    if (g_database != nullptr || fontFolder == nullptr || *fontFolder == '\0')
    {
        return false;
    }
    g_database.reset(new FontDatabase(fontFolder));
    return true;
}

void FontDatabase::Destroy()
{
    g_database.reset();
}

FontDatabase* FontDatabase::Instance()
{
    return g_database.get();
}

void FontDatabase::BeginDraw()
{
    m_drawing = true;
    m_batch.clear();
}

void FontDatabase::EndDraw()
{
    if (m_drawing)
    {
        m_drawing = false;
        m_lastBatch.swap(m_batch);
        m_batch.clear();
    }
}

void FontDatabase::DrawText(const Rect& rect, std::u16string_view text, std::string_view fontName,
                            uint32_t colour, int32_t, int32_t)
{
    if (!m_drawing)
    {
        return;
    }
    DrawnText drawn;
    drawn.rect = rect;
    drawn.text = text;
    drawn.fontName = fontName.substr(0, std::min(fontName.size(), kMaxFontNameLength));
    drawn.colour = colour;
    m_batch.push_back(std::move(drawn));
}
