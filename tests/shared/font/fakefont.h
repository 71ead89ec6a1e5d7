/*
 * Stands in for the real typeface, renderer and typeface factory, so that layout can be tested
 * against known numbers without font files or textures. The factory turns a definition into a
 * typeface, the typeface builds letters on demand, and the renderer stores copies of the
 * rectangles and quads it is given. Direct draws are recorded, while the calls that deal with
 * render data do nothing. Tests read the outcome from public members and from a creation counter
 * that the caller may supply.
 */
#pragma once

// A typeface with fixed metrics for the layout tests, a renderer that records what it is
// asked to draw, and a factory that makes fake typefaces from font definitions.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/velloc/velloc.h"
#include "shared/fontproxy/fontrender.h"
#include "shared/fontproxy/fonttypeface.h"
#include "shared/fontproxy/fonttypefacefactory.h"

namespace fonttest
{
// Letters of 8 x 16 pixels with an advance of 8, except "W" (60 wide) and the ideographs
// U+4E00..U+4E0F (16 wide); a line is 20 pixels. U+2603 has no letter.
class FakeTypeface : public FontTypeface
{
public:
    static constexpr uint16_t kNoLetter = 0x2603;
    static constexpr int32_t kCellHeight = 16;
    static constexpr uint16_t kLineHeight = 20;

    explicit FakeTypeface(const char* name, std::string path = "fake.fnt") : m_path(std::move(path))
    {
        SetName(name);
    }

    const Letter* GetLetter(uint16_t code) override
    {
        // Counted before the checks, so requests for kNoLetter and repeated requests for a cached
        // letter are included.
        ++letterRequests;
        if (code == kNoLetter)
        {
            return nullptr;
        }
        // A letter is built at its first request and then kept. Inserting into a map does not move
        // its other nodes, so a pointer returned earlier stays good as long as the typeface lives.
        auto found = m_letters.find(code);
        if (found == m_letters.end())
        {
            Letter letter;
            letter.code = code;
            const int32_t width = code == u'W' ? 60 : (code >= 0x4E00 && code < 0x4E10 ? 16 : 8);
            letter.metrics = {width, kCellHeight, width, kCellHeight, 0, 0, width, 0};
            letter.width = static_cast<uint16_t>(width);
            letter.height = kCellHeight;
            // The same texture rectangle for each letter, made of fractions that a float holds
            // exactly.
            letter.textureLeft = 0.25f;
            letter.textureTop = 0.5f;
            letter.textureWidth = 0.125f;
            letter.textureHeight = 0.25f;
            found = m_letters.emplace(code, letter).first;
        }
        return &found->second;
    }
    // The second letter is ignored, so a letter advances by the same amount whatever its
    // neighbour. A null letter, as GetLetter returns for kNoLetter, takes no room.
    uint16_t GetAdvance(const Letter* letter, const Letter*) const override
    {
        return letter == nullptr ? 0 : static_cast<uint16_t>(letter->metrics.advanceX);
    }
    uint16_t GetLineHeight() const override { return kLineHeight; }
    const std::string& GetDefinitionPath() const override { return m_path; }
    bool IsValid() override { return valid; }
    uint16_t GetSpecialChar(int32_t index) const override
    {
        return index == kMissingChar ? m_missing : (index == kSpaceChar ? m_space : 0);
    }
    void SetSpecialChar(int32_t index, uint16_t code) override
    {
        (index == kMissingChar ? m_missing : m_space) = code;
    }
    uint32_t GetPageCount() const override { return 1; }
    const pm::Texture* GetPageTexture(uint32_t) const override { return nullptr; }
    int32_t GetPageChannel(uint32_t) const override { return 3; }

    // Set by FakeFactory from the definition and reported by IsValid, which lets a test make a
    // load fail.
    bool valid = true;
    int letterRequests = 0;

private:
    std::string m_path;
    std::map<uint16_t, Letter> m_letters;
    uint16_t m_missing = u'?';
    uint16_t m_space = u' ';
};

// Records every draw in order: "rects", "quads" with their sizes.
class RecordingRender : public FontRender
{
public:
    struct Call
    {
        std::string kind;
        std::vector<TextRect> rects;
        std::vector<TextQuad> quads;
    };

    void DrawRenderData(RenderDataHandle) override {}
    void DrawRects(const std::vector<TextRect>& rects) override
    {
        calls.push_back({"rects", rects, {}});
    }
    void DrawQuads(FontTypeface&, const std::vector<TextQuad>& quads) override
    {
        // The quads are copied, but their letter pointers still refer to letters that the typeface
        // owns, so they must not be followed once it is gone.
        calls.push_back({"quads", {}, quads});
    }
    void Begin() override { ++begins; }
    void End() override { ++ends; }
    bool IsRenderDataValid(RenderDataHandle data) const override { return data != nullptr; }
    RenderDataHandle CreateRenderData() override { return nullptr; }
    void ClearRenderData(RenderDataHandle) override {}
    void AddRectsToRenderData(RenderDataHandle, uint32_t, const std::vector<TextRect>&) override {}
    void AddQuadsToRenderData(RenderDataHandle, uint32_t, FontTypeface&,
                              const std::vector<TextQuad>&) override
    {
    }
    Viewport GetViewport() const override { return viewport; }

    std::vector<Call> calls;
    Viewport viewport;
    int begins = 0;
    int ends = 0;
};

// Makes a FakeTypeface for every definition; counts its calls. "valid = false" in the
// definition makes a typeface that is not valid.
class FakeFactory : public FontTypefaceFactory
{
public:
    // The counter stays the caller's and must outlive the factory, as Create writes through it.
    // Null means that nothing is counted.
    explicit FakeFactory(std::string name, int* creations = nullptr)
        : m_name(std::move(name)), m_creations(creations)
    {
    }
    const char* GetName() const override { return m_name.c_str(); }
    std::unique_ptr<FontTypeface> Create(const char* fontName, const char* definitionPath,
                                         Velloc& definition) override
    {
        if (m_creations != nullptr)
        {
            ++*m_creations;
        }
        // The path is kept for GetDefinitionPath, by which a test can tell two files of the same
        // font name apart. It is turned into a string and so must not be null.
        auto typeface = std::make_unique<FakeTypeface>(fontName, definitionPath);
        // Starts as true so that a definition without the key gives a valid typeface.
        bool valid = true;
        definition.GetBoolean("valid", valid);
        typeface->valid = valid;
        return typeface;
    }

private:
    std::string m_name;
    int* m_creations;
};
}  // namespace fonttest
