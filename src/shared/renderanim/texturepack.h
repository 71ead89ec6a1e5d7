#pragma once

// A texture pack: many small textures gathered into a few large page textures, so that they can
// be drawn from one texture with texture coordinates of their own. The user describes the pages
// once (TexturePackPageDesc), asks for textures by file name (AcquireFragment), and commits; the
// pack places the newly asked textures largest first into the first page with room, copies
// their mip levels there and answers the page, face and texture coordinates of each. A texture
// that fits nowhere is refused or, when the pack allows it, used on its own (unpacked); a pack
// that overflowed can be rebuilt with more mip levels dropped.
//
// Fragment sources and page textures are warehouse resources of TexturePackFragmentTypeInfo
// (texturepackfragment.h). A pack takes no lock: one thread at a time uses it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/pagepacker.h"
#include "engine/util/resource/refbase.h"
#include "shared/renderanim/texturepackpagedesc.h"

namespace pm
{
class Texture;
}

namespace ra
{
// An inclusive texel rectangle {left, right, top, bottom}; empty when right < left.
struct TexturePackRect
{
    int32_t left = INT32_MAX;
    int32_t right = INT32_MIN;
    int32_t top = INT32_MAX;
    int32_t bottom = INT32_MIN;

    bool IsEmpty() const { return right < left || bottom < top; }
};

// Texture coordinates {u, v, du, dv}: the top-left corner and the size, in texture units.
struct TexturePackUV
{
    float u = 0.0f;
    float v = 0.0f;
    float du = 0.0f;
    float dv = 0.0f;
};

// One page: a face of a page texture with its packer.
struct TexturePackPage
{
    Inv::RefBase texture;  // a TexturePack::Fragment holding the page texture
    std::unique_ptr<PagePacker> packer;
    int32_t face = 0;          // 0, or 0..5 on a cube-map page texture
    int32_t textureIndex = 0;  // in the pack's page textures
    int32_t key = 0;           // under the one-key-per-page rule, once hasKey is set
    bool hasKey = false;
};

// One texture of the pack.
struct PackedFragment
{
    enum State : int32_t
    {
        kPacked = 0,    // in a page
        kUnpacked = 1,  // uses its own texture
        kWaiting = 2,   // to be built
    };

    // The source before building; then the page texture, the source itself (unpacked) or none.
    Inv::RefBase texture;
    TexturePackRect allocRect;  // the page area reserved
    TexturePackRect usedRect;   // the area holding its texels
    TexturePackUV uv;           // usedRect on exact texel edges
    TexturePackUV uvInset;      // usedRect inset by half a texel
    std::string name;           // canonical, lower case
    int32_t face = 0;
    int32_t requestedSize = 0;  // the largest any acquirer asked for
    int32_t key = 0;
    int32_t textureIndex = -1;  // page texture index; -1 when not in a page
    bool sourceWasDefault = false;
    State state = kWaiting;
};

class TexturePack
{
public:
    // The warehouse resource of fragment sources and page textures (texturepackfragment.h).
    class Fragment;

    static constexpr size_t kMaxNameLength = 255;
    static constexpr size_t kMaxFragmentNameLength = 259;

    // Creates the page textures (a page that cannot be made is traced and left out) and
    // queues the default fragment.
    TexturePack(const char* name, const TexturePackPageDesc& desc);
    virtual ~TexturePack();
    TexturePack(const TexturePack&) = delete;
    TexturePack& operator=(const TexturePack&) = delete;

    // Acquiring and committing
    // The index of the fragment of that file (canonical, ASCII case ignored); -1 when absent.
    int32_t FindFragment(const char* name) const;
    // The fragment index of the file, queued for the next commit when new; -1 when the
    // texture cannot be resolved. getImmediate loads it before returning.
    int32_t AcquireFragment(const char* name, int32_t requestedSize, int32_t key,
                            bool getImmediate);
    // Places every fragment acquired since the last commit.
    void CommitPending();
    // Forgets every fragment; the pages stay and are emptied. The default fragment is queued
    // again, since its page was emptied too.
    void Clear();
    // Places every fragment again from its file with a new mip drop.
    void Rebuild(int32_t mipDrop);
    bool HasOverflowed() const { return m_overflowed; }
    int32_t GetMipDrop() const { return m_desc.mipDrop; }

    // Queries by fragment index. An index out of range, or of a fragment without texture,
    // stands for the default fragment; a waiting fragment is built first.
    // The used rectangle's size; false when there is no texture or it is empty.
    bool GetFragmentSize(int32_t index, int32_t& width, int32_t& height);
    // The texture holding the fragment (page or own texture); invalid when there is none, or
    // when missing textures are not shown and the source was the warehouse default.
    Inv::RefBase GetFragmentTextureRef(int32_t index);
    // The device texture behind GetFragmentTextureRef, or null.
    pm::Texture* GetFragmentResource(int32_t index);
    // The rectangle the description's uvMode selects; false when there is no fragment.
    bool GetFragmentUV(int32_t index, TexturePackUV& uv);
    // The texture (false when invalid) and, when valid, the rectangle.
    bool GetFragmentTextureAndUV(int32_t index, Inv::RefBase& texture, TexturePackUV& uv);
    bool GetFragmentTextureAndUV(int32_t index, pm::Texture*& texture, TexturePackUV& uv);
    bool GetFragmentPlacement(int32_t index, TexturePackUV& uv, int32_t& face,
                              int32_t& textureIndex);
    // Builds the waiting fragments and appends the distinct device textures of all fragments
    // that GetFragmentTextureRef would give (leaving out shared references when asked).
    void CollectTextures(std::vector<pm::Texture*>& out, bool excludeShared);

    // Diagnostics
    // Writes every DXT page to "log:FX_TexturePack[<page>].dds".
    void DumpCompressedTextures();
    // One line per page with its free area, then the overflow line.
    void AppendStatistics(std::string& text) const;

    // State, read-only
    const std::string& GetName() const { return m_name; }
    const TexturePackPageDesc& GetDesc() const { return m_desc; }
    size_t GetPageTextureCount() const { return m_pageTextures.size(); }
    size_t GetPageCount() const { return m_pages.size(); }
    const TexturePackPage& GetPage(size_t i) const { return *m_pages[i]; }
    size_t GetFragmentCount() const { return m_fragments.size(); }
    const PackedFragment& GetPackedFragment(size_t i) const { return *m_fragments[i]; }
    const PackedFragment* GetDefaultFragment() const { return m_defaultFragment.get(); }

private:
    // What PlaceFragment found for a fragment.
    struct Placement;

    PackedFragment* Resolve(int32_t index);
    void BuildFragment(PackedFragment& fragment);
    Placement PlaceFragment(PackedFragment& fragment);
    void CopyTextureMips(PackedFragment& fragment, TexturePackPage& page, uint32_t x, uint32_t y,
                         int32_t mipDrop);
    void ResetPacker(TexturePackPage& page);
    void QueueDefaultFragment();
    bool IsRefusedDefault(const PackedFragment& fragment) const;
    const TexturePackUV& SelectUV(const PackedFragment& fragment) const;

    std::string m_name;
    TexturePackPageDesc m_desc;
    std::vector<Inv::RefBase> m_pageTextures;                  // in creation order
    std::vector<std::unique_ptr<TexturePackPage>> m_pages;     // cube faces one after another
    std::vector<std::unique_ptr<PackedFragment>> m_fragments;  // in acquisition order
    std::vector<PackedFragment*> m_pending;  // acquired since the last commit (not owned)
    std::unique_ptr<PackedFragment> m_defaultFragment;
    bool m_overflowed = false;
};
}  // namespace ra
