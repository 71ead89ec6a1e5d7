#pragma once

// A typeface drawn by FreeType (made by FontTypefaceFactoryFreeType). Letters are rasterised
// at their first request into a cell of advance x cell height pixels (at most 100 x 100) and
// copied into 256 x 256 texture pages (white, the coverage in alpha), placed by a PagePacker
// with a border of 2 pixels; a letter stays in the cache for the typeface's life. A character
// that cannot be made is reported once and refused from then on.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/pagepacker.h"
#include "shared/fontproxy/fonttypeface.h"

struct FT_FaceRec_;
class FontTypefaceFactoryFreeType;

class FontTypefaceFreeType : public FontTypeface
{
public:
    static constexpr uint32_t kPageSide = 256;
    static constexpr int32_t kCoverageChannel = 3;

    // The face's sizes at its pixel size.
    struct FaceMetrics
    {
        int32_t pixelSize = 0;
        int32_t cellHeight = 0;  // ascent + descent
        int32_t ascent = 0;
        int32_t lineGap = 0;  // the external leading
    };

    // Takes the face (set to the pixel size) from the factory, which must outlive it.
    FontTypefaceFreeType(const char* name, std::string definitionPath, FT_FaceRec_* face,
                         const FaceMetrics& metrics, FontTypefaceFactoryFreeType& factory);
    ~FontTypefaceFreeType() override;
    FontTypefaceFreeType(const FontTypefaceFreeType&) = delete;
    FontTypefaceFreeType& operator=(const FontTypefaceFreeType&) = delete;

    const Letter* GetLetter(uint16_t code) override;
    uint16_t GetAdvance(const Letter* letter, const Letter* next) const override;
    uint16_t GetLineHeight() const override;
    const std::string& GetDefinitionPath() const override { return m_definitionPath; }
    bool IsValid() override;
    uint16_t GetSpecialChar(int32_t index) const override;
    void SetSpecialChar(int32_t index, uint16_t code) override;

    uint32_t GetPageCount() const override { return static_cast<uint32_t>(m_pages.size()); }
    const pm::Texture* GetPageTexture(uint32_t pageIndex) const override;
    int32_t GetPageChannel(uint32_t) const override { return kCoverageChannel; }

    const FaceMetrics& GetFaceMetrics() const { return m_metrics; }

private:
    struct Page
    {
        std::unique_ptr<pm::Texture> texture;
        PagePacker packer{kPageSide, kPageSide};
    };
    // Where a new letter goes.
    struct Placement
    {
        uint32_t pageIndex = 0;
        uint32_t x = 0;
        uint32_t y = 0;
    };

    // The letter metrics of a character the face has; false when it has none.
    bool Measure(uint16_t code, LetterMetrics& out);
    // Room for a width x height image (the border added here) in the pages, opening one when
    // none has room.
    bool FindRoom(int32_t width, int32_t height, Placement& out);
    // Draws the character's coverage into its page at the placement; the character must be
    // the one Measure loaded last, its glyph still in the face's slot.
    bool Rasterise(uint16_t code, const LetterMetrics& metrics, const Placement& at);
    // The letter of the character, or null (reported) when it cannot be made.
    std::unique_ptr<Letter> MakeLetter(uint16_t code);
    bool HasFailed(uint16_t code) const;
    void RememberFailure(uint16_t code);

    std::string m_definitionPath;
    FT_FaceRec_* m_face = nullptr;  // owned
    FaceMetrics m_metrics;
    FontTypefaceFactoryFreeType& m_factory;
    std::vector<std::pair<uint16_t, std::unique_ptr<Letter>>> m_letters;  // sorted by code
    std::vector<uint16_t> m_failed;                                       // sorted
    std::vector<std::unique_ptr<Page>> m_pages;                           // creation order
    uint16_t m_missingChar = u'?';
    uint16_t m_spaceChar = u' ';
};
