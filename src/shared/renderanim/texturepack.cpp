/*
 * Packs textures into shared page textures and tells callers where each one lies, by index.
 * AcquireFragment finds or loads a source and queues it in m_pending; CommitPending sorts the
 * queue and sends it through BuildFragment, PlaceFragment and CopyTextureMips, which choose a
 * page, reserve a rectangle and copy the mip levels. The getters go through Resolve, which builds
 * a fragment still waiting and falls back to the default fragment. m_pending holds raw pointers
 * into m_fragments and m_defaultFragment, so it has to be emptied before those are destroyed.
 * Clear drops the fragments; Rebuild repacks them under the same indices.
 */
#include "shared/renderanim/texturepack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"
#include "engine/prismel/device.h"
#include "engine/prismel/texture.h"
#include "engine/util/resource/inventory.h"
#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/texturepackfragment.h"
#include "shared/renderanim/textureset.h"

namespace ra
{
namespace
{
constexpr int32_t kContentTextures = 13;
// Longer page names are cut by snprintf; the buffer has one more byte for the terminator.
constexpr size_t kMaxPageNameLength = 63;
constexpr int32_t kCubeFaces = 6;

TexturePackFragmentTypeInfo& FragmentType()
{
    return TexturePackFragmentTypeInfo::Instance();
}

// The cast yields null both for an empty reference and for a resource of another type, so callers
// need one test.
TexturePack::Fragment* GetFragmentData(const Inv::RefBase& ref)
{
    return dynamic_cast<TexturePack::Fragment*>(ref.GetResourceData());
}

pm::Texture* GetDeviceTexture(const Inv::RefBase& ref)
{
    TexturePack::Fragment* fragment = GetFragmentData(ref);
    return fragment != nullptr ? fragment->GetTexture() : nullptr;
}

bool HoldsTexture(const PackedFragment& fragment)
{
    return GetDeviceTexture(fragment.texture) != nullptr;
}

// The side after dropping levels; at least 1.
uint32_t DropSide(int32_t side, int32_t mipDrop)
{
    if (side <= 0)
    {
        return 1;
    }
    // Shifting a 32-bit value by 32 or more is undefined, hence the upper bound; a negative drop
    // counts as 0. A side of 256 with drop 2 gives 64, and a side of 4 with drop 5 shifts to 0 and
    // is raised to 1.
    const int32_t shift = std::clamp(mipDrop, 0, 31);
    return std::max<uint32_t>(1, static_cast<uint32_t>(side) >> shift);
}

// Rectangles are listed left, right, top, bottom, with right and bottom inclusive: a 256x128
// texture gives {0, 255, 0, 127}.
TexturePackRect WholeTexture(const pm::Texture& texture)
{
    const pm::Texture::Format& format = texture.GetFormat();
    return {0, format.width - 1, 0, format.height - 1};
}

// Both results are an offset followed by a size, as fractions of the texture. uv spans the whole
// rectangle; uvInset runs from the centre of the first texel to the centre of the last, which
// keeps filtering from reaching the neighbours at the top level. For columns 64 to 127 of a
// 256-wide page, uv has offset 64/256 and size 64/256, uvInset offset 64.5/256 and size 63/256.
void ComputeUV(PackedFragment& fragment, int32_t width, int32_t height)
{
    const TexturePackRect& r = fragment.usedRect;
    if (r.IsEmpty() || width <= 0 || height <= 0)
    {
        fragment.uv = {};
        fragment.uvInset = {};
        return;
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    fragment.uv = {static_cast<float>(r.left) / w, static_cast<float>(r.top) / h,
                   static_cast<float>(r.right - r.left + 1) / w,
                   static_cast<float>(r.bottom - r.top + 1) / h};
    fragment.uvInset = {
        (static_cast<float>(r.left) + 0.5f) / w, (static_cast<float>(r.top) + 0.5f) / h,
        static_cast<float>(r.right - r.left) / w, static_cast<float>(r.bottom - r.top) / h};
}

// Drops the fragment's texture and lets the warehouse destroy what nobody holds any more.
void ReleaseTexture(PackedFragment& fragment)
{
    if (fragment.texture.GetResource() == nullptr)
    {
        return;
    }
    fragment.texture.Release();
    Inv::Warehouse::Instance().Flush(FragmentType());
}

void ClearPlacement(PackedFragment& fragment)
{
    fragment.allocRect = {};
    fragment.usedRect = {};
    fragment.face = 0;
    fragment.uv = {};
    fragment.uvInset = {};
}

std::string CanonicalName(const char* name)
{
    std::string text = name != nullptr ? name : "";
    fs::Canonicalize(text);
    return text;
}

// Replaces a system-memory device texture by the same file loaded for drawing.
void MakeDrawable(TexturePack::Fragment& fragment)
{
    // The stand-in for a missing file has no file to load again.
    pm::Texture* texture = fragment.GetTexture();
    if (texture == nullptr || fragment.IsMissingDefault() ||
        texture->GetUsage() != pm::Texture::kUsageSystem)
    {
        return;
    }
    std::unique_ptr<pm::Texture> drawable =
        TexturePackFragmentTypeInfo::LoadTexture(fragment.GetName(), pm::Texture::kUsageManaged);
    // When the load fails the system-memory texture stays in place, so the fragment still has a
    // texture afterwards.
    if (drawable != nullptr)
    {
        fragment.ReplaceTexture(std::move(drawable));
    }
}
}  // namespace

// What PlaceFragment decided. BuildFragment tells three outcomes apart by the texture alone:
// invalid means refused, the fragment's own reference means it stays outside the pages, and
// another reference means it now shares a page or the default's texture.
struct TexturePack::Placement
{
    Inv::RefBase texture;  // invalid: refused
    TexturePackRect allocRect;
    TexturePackRect usedRect;
    int32_t face = 0;
    int32_t textureIndex = -1;
};

TexturePack::TexturePack(const char* name, const TexturePackPageDesc& desc)
    : m_name(name != nullptr ? name : ""), m_desc(desc)
{
    if (m_name.size() > kMaxNameLength)
    {
        m_name.resize(kMaxNameLength);
    }
    pm::Device* device = pm::Device::Instance();
    const int32_t faces = m_desc.cubePages ? kCubeFaces : 1;
    for (const TexturePackPageDesc::Entry& entry : m_desc.entries)
    {
        pm::Texture::Format format;
        // The entry's sides are unsigned and the format's are signed; without the limit a huge
        // side would turn negative.
        format.width = static_cast<int32_t>(std::min<uint32_t>(entry.width, INT32_MAX));
        format.height = static_cast<int32_t>(std::min<uint32_t>(entry.height, INT32_MAX));
        format.depth = 1;
        format.dimension =
            m_desc.cubePages ? pm::Texture::kDimensionCube : pm::Texture::kDimension2D;
        format.texelType = entry.texelType;
        format.mipFlag = m_desc.pageMipMaps;
        const char* texelName = pm::GetTexelTypeAsString(entry.texelType);
        // One attempt per face number; a made texture gives the pages of all its faces.
        for (int32_t attempt = 0; attempt < faces; ++attempt)
        {
            char pageName[kMaxPageNameLength + 1];
            std::snprintf(pageName, sizeof(pageName), "%s [%dx%d/%s]", entry.name.c_str(),
                          format.width, format.height, texelName);
            std::unique_ptr<pm::Texture> texture;
            if (device != nullptr)
            {
                texture = device->CreateTexture(format, pageName, pm::Texture::kUsageManaged);
            }
            Inv::RefBase ref;
            if (texture != nullptr)
            {
                auto* fragment = new Fragment(std::move(texture));
                fragment->SetName(pageName);
                ref.SetResource(Inv::Inventory::UpdateResourceTypeInfo(fragment, FragmentType()));
            }
            if (!ref.IsValid())
            {
                dbTracef(
                    "TEXTUREPACK -- Unable to create texture pack page [%s] of format "
                    "[%i]x[%i] [%s].",
                    pageName, format.width, format.height, texelName);
                continue;
            }
            // The faces made below share this index and this texture; they differ in their face
            // number and have a packer each.
            const int32_t textureIndex = static_cast<int32_t>(m_pageTextures.size());
            m_pageTextures.push_back(ref);
            for (int32_t face = 0; face < faces; ++face)
            {
                auto page = std::make_unique<TexturePackPage>();
                page->texture = ref;
                page->face = face;
                page->textureIndex = textureIndex;
                ResetPacker(*page);
                m_pages.push_back(std::move(page));
            }
            // One texture is enough for the entry. The loop goes round again only after a failed
            // creation, so a cube page gets up to six tries and a flat page one.
            break;
        }
    }
    QueueDefaultFragment();
}

// The raw pointers in m_pending go first, then the references to sources and pages. The flush
// comes last because the warehouse can destroy a texture only once nobody holds it.
TexturePack::~TexturePack()
{
    m_pending.clear();
    m_fragments.clear();
    m_defaultFragment.reset();
    m_pages.clear();
    m_pageTextures.clear();
    Inv::Warehouse::Instance().Flush(FragmentType());
}

// Empties a page by giving it a new packer that knows of no earlier allocation. Fragments already
// placed there lose their claim to the space, so Clear drops them and Rebuild places them again. A
// page without a texture gets no packer, and PlaceFragment passes over it.
void TexturePack::ResetPacker(TexturePackPage& page)
{
    pm::Texture* texture = GetDeviceTexture(page.texture);
    if (texture == nullptr)
    {
        page.packer.reset();
        return;
    }
    // The faces of a cube page share one texture, so it is cleared once, with the first of them.
    if (page.face == 0)
    {
        const uint32_t zero = 0;
        texture->ResetContents(&zero);
    }
    const pm::Texture::Format& format = texture->GetFormat();
    page.packer = std::make_unique<PagePacker>(static_cast<uint32_t>(std::max(format.width, 0)),
                                               static_cast<uint32_t>(std::max(format.height, 0)));
}

// Loads the default texture and puts it in the queue like another fragment. m_pending must not
// hold the default fragment on entry: it would be queued twice, and the reset after a failed load
// would leave a dangling pointer. The constructor starts with an empty queue, Clear empties it and
// Rebuild commits it first.
void TexturePack::QueueDefaultFragment()
{
    if (m_desc.defaultTexture.empty())
    {
        return;
    }
    // An existing object is reused; after a failed load there is none, and the next Clear or
    // Rebuild tries the file again.
    if (m_defaultFragment == nullptr)
    {
        m_defaultFragment = std::make_unique<PackedFragment>();
        m_defaultFragment->key = m_desc.defaultKey;
        m_defaultFragment->name = m_desc.defaultTexture;
    }
    PackedFragment& fragment = *m_defaultFragment;
    // A default placed earlier holds a reference to its page instead of its source, so the source
    // has to be fetched again below.
    ReleaseTexture(fragment);
    ClearPlacement(fragment);
    fragment.state = PackedFragment::kWaiting;
    fragment.textureIndex = -1;
    fragment.sourceWasDefault = false;
    fragment.texture.SetResource(Inv::Warehouse::Instance().GetResource(
        fragment.name.c_str(), FragmentType(), Inv::Warehouse::kGetImmediate));
    if (!fragment.texture.IsValid())
    {
        dbContent::LogMessage(dbContent::MT_Error, kContentTextures, m_name.c_str(),
                              "Engine is unable to load '%s'!", fragment.name.c_str());
        m_defaultFragment.reset();
        return;
    }
    m_pending.push_back(&fragment);
}

// Linear search. Stored names are canonical already, so only the wanted name is converted; a null
// name is looked up as an empty one. The result is an index into m_fragments, or -1.
int32_t TexturePack::FindFragment(const char* name) const
{
    const std::string wanted = CanonicalName(name);
    for (size_t i = 0; i < m_fragments.size(); ++i)
    {
        if (fs::EqualsNoCase(m_fragments[i]->name, wanted))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Returns the index under which the getters know the texture. A name already present keeps its
// index, and the key and getImmediate of the repeated call have no effect. A new name is only
// queued here; its place is chosen by CommitPending, or by Resolve if a getter asks sooner.
int32_t TexturePack::AcquireFragment(const char* name, int32_t requestedSize, int32_t key,
                                     bool getImmediate)
{
    const int32_t found = FindFragment(name);
    if (found >= 0)
    {
        PackedFragment* fragment = m_fragments[static_cast<size_t>(found)].get();
        // A fragment without a texture is answered with the default by Resolve, so the size
        // request is credited to the default.
        if (!fragment->texture.IsValid() && m_defaultFragment != nullptr)
        {
            fragment = m_defaultFragment.get();
        }
        // The size only grows: requests for 128 and then 64 leave 128. It decides the order in
        // CommitPending, so for a fragment already placed it matters at the next Rebuild.
        fragment->requestedSize = std::max(fragment->requestedSize, requestedSize);
        return found;
    }
    std::string canonical = CanonicalName(name);
    fs::ToLowerAscii(canonical);
    Inv::RefBase source(Inv::Warehouse::Instance().GetResource(
        canonical.c_str(), FragmentType(),
        getImmediate ? Inv::Warehouse::kGetImmediate : Inv::Warehouse::kGetDeferred));
    // Nothing is recorded for a failed request, so a later call with the same name asks the
    // warehouse again. The getters accept -1 and answer it with the default fragment.
    if (!source.IsValid())
    {
        return -1;
    }
    auto fragment = std::make_unique<PackedFragment>();
    fragment->texture = std::move(source);
    fragment->requestedSize = requestedSize;
    fragment->key = key;
    fragment->name = std::move(canonical);
    // The pointer stays valid while m_fragments grows, because the vector moves the owning
    // pointers and not the fragments themselves.
    m_pending.push_back(fragment.get());
    m_fragments.push_back(std::move(fragment));
    return static_cast<int32_t>(m_fragments.size() - 1);
}

// Places the waiting fragments, big ones first, since large rectangles are harder to fit once a
// page has filled up. A fragment whose source has no device texture yet stays in the waiting state
// but leaves the queue; Resolve builds it when it is next asked for.
void TexturePack::CommitPending()
{
    // Largest requested size first; then sources with a device texture, the tallest first.
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [](const PackedFragment* a, const PackedFragment* b)
                     {
                         if (a->requestedSize != b->requestedSize)
                         {
                             return a->requestedSize > b->requestedSize;
                         }
                         const pm::Texture* ta = GetDeviceTexture(a->texture);
                         const pm::Texture* tb = GetDeviceTexture(b->texture);
                         if ((ta != nullptr) != (tb != nullptr))
                         {
                             return ta != nullptr;
                         }
                         // Neither has a texture here, so they count as equal. Returning true both
                         // ways round would break the ordering that the sort relies on.
                         if (ta == nullptr)
                         {
                             return false;
                         }
                         return static_cast<uint32_t>(ta->GetFormat().height) >
                                static_cast<uint32_t>(tb->GetFormat().height);
                     });
    // Building may queue nothing new, but take the list first so that it stays consistent.
    std::vector<PackedFragment*> pending;
    pending.swap(m_pending);
    for (PackedFragment* fragment : pending)
    {
        // A queued fragment may have been built already, by Resolve or, for the default, by
        // PlaceFragment on behalf of a missing texture. Building it again would treat its page as
        // the source.
        if (fragment->state == PackedFragment::kWaiting)
        {
            BuildFragment(*fragment);
        }
    }
}

// Turns a waiting fragment into a packed or unpacked one, or leaves it waiting when its source has
// no device texture yet. Both finished states set rectangles, face, texture index and UVs, so the
// getters can read them without knowing which case applied.
void TexturePack::BuildFragment(PackedFragment& fragment)
{
    if (!HoldsTexture(fragment))
    {
        return;
    }
    Placement placed = PlaceFragment(fragment);
    if (!placed.texture.IsValid())
    {
        // A refused fragment keeps the waiting state but loses its source, so later attempts end
        // at the test above and Resolve returns the default. Rebuild fetches the source again and
        // gives it another chance.
        fragment.state = PackedFragment::kWaiting;
        fragment.textureIndex = -1;
        ReleaseTexture(fragment);
        ClearPlacement(fragment);
        return;
    }
    if (placed.texture == fragment.texture)
    {
        fragment.state = PackedFragment::kUnpacked;
        fragment.textureIndex = -1;
        fragment.face = 0;
        Fragment* own = GetFragmentData(fragment.texture);
        MakeDrawable(*own);
        // Read after MakeDrawable, which may have replaced the texture; a pointer fetched before
        // could be out of date.
        const pm::Texture& texture = *own->GetTexture();
        fragment.allocRect = WholeTexture(texture);
        fragment.usedRect = fragment.allocRect;
        ComputeUV(fragment, texture.GetFormat().width, texture.GetFormat().height);
        return;
    }
    fragment.state = PackedFragment::kPacked;
    // This has to be noted before the source is released, since afterwards the fragment refers to
    // the page and can no longer tell.
    fragment.sourceWasDefault = GetFragmentData(fragment.texture)->IsMissingDefault();
    // The texels are in the page by now, so the source can go; the page's reference is waiting in
    // placed.texture.
    ReleaseTexture(fragment);
    fragment.texture = std::move(placed.texture);
    fragment.allocRect = placed.allocRect;
    fragment.usedRect = placed.usedRect;
    fragment.face = placed.face;
    fragment.textureIndex = placed.textureIndex;
    const pm::Texture* page = GetDeviceTexture(fragment.texture);
    if (page != nullptr)
    {
        ComputeUV(fragment, page->GetFormat().width, page->GetFormat().height);
    }
}

// Finds a place in three steps: a missing source takes over the default's place, otherwise the
// pages are tried in order and the first with room wins, otherwise the pack overflows. The
// fragment must hold a device texture, as the source is used without a test; BuildFragment checks
// that first.
TexturePack::Placement TexturePack::PlaceFragment(PackedFragment& fragment)
{
    Placement placed;
    Fragment* source = GetFragmentData(fragment.texture);
    const char* textureName = fragment.name.c_str();
    if (source->IsMissingDefault())
    {
        if (!m_desc.useDefaultForMissing)
        {
            return placed;
        }
        PackedFragment* stand = m_defaultFragment.get();
        // The default cannot borrow from itself. When its own file is missing it passes this
        // branch and is packed like an ordinary texture, which also keeps the call to
        // BuildFragment below from recursing further.
        if (stand != nullptr && stand != &fragment)
        {
            // The default may still wait in this commit: place it first.
            if (stand->state == PackedFragment::kWaiting)
            {
                BuildFragment(*stand);
            }
            dbContent::LogMessage(dbContent::MT_Note, kContentTextures, textureName,
                                  "Content Missing!");
            placed.allocRect = stand->allocRect;
            placed.usedRect = stand->usedRect;
            placed.face = stand->face;
            placed.textureIndex = stand->textureIndex;
            placed.texture = stand->texture;
            return placed;
        }
        dbContent::LogMessage(dbContent::MT_Error, kContentTextures, textureName,
                              "Texture '%s' packed in '%s' without a proper default texture to "
                              "use!",
                              textureName, m_name.c_str());
    }
    const pm::Texture& texture = *source->GetTexture();
    const pm::Texture::Format& format = texture.GetFormat();
    int32_t mipDrop = std::max(m_desc.mipDrop, 0);
    // A texture with a single level has no smaller one to copy from, so it keeps its full size.
    if (mipDrop != 0 && texture.GetLayout().mipLevels <= 1)
    {
        dbContent::LogMessage(dbContent::MT_Error, kContentTextures, textureName,
                              "Texture does not have mip-mapping!");
        mipDrop = 0;
    }
    // The page receives the size left after the drop: 512x256 with a drop of 1 takes up 256x128.
    const uint32_t width = DropSide(format.width, mipDrop);
    const uint32_t height = DropSide(format.height, mipDrop);
    uint32_t allocWidth = width;
    uint32_t allocHeight = height;
    // The minimum enlarges the reserved space and not the used part: a 16x16 texture with a
    // minimum of 32x32 reserves 32x32, while usedRect, and so the UVs, cover 16x16.
    if (m_desc.enforceMinSize)
    {
        allocWidth = std::max(allocWidth, m_desc.minWidth);
        allocHeight = std::max(allocHeight, m_desc.minHeight);
    }
    placed.allocRect = WholeTexture(texture);
    placed.usedRect = placed.allocRect;
    placed.face = 0;

    const bool genericAlias = fs::EqualsNoCase(fs::RetrieveAlias(fragment.name), "generic");
    bool formatSeen = false;
    for (const std::unique_ptr<TexturePackPage>& pagePtr : m_pages)
    {
        TexturePackPage* page = pagePtr.get();
        const pm::Texture* pageTexture =
            page != nullptr ? GetDeviceTexture(page->texture) : nullptr;
        if (pageTexture == nullptr || page->packer == nullptr)
        {
            continue;
        }
        // A page of another texel type is accepted only when overflow is not allowed and the
        // name's alias is "generic".
        if (pageTexture->GetFormat().texelType != format.texelType &&
            (m_desc.allowOverflow || !genericAlias))
        {
            continue;
        }
        // Set before the size rules, so that a texture turned away by size or lack of room is
        // reported as not fitting and not as having the wrong format.
        formatSeen = true;
        // The rules compare the reserved size, after drop and minimum, with the page: a 512-wide
        // texture dropped by 1 matches a page 256 wide.
        if ((m_desc.flags & TexturePackPageDesc::kRuleMatchWidth) &&
            page->packer->GetWidth() != allocWidth)
        {
            continue;
        }
        if ((m_desc.flags & TexturePackPageDesc::kRuleMatchHeight) &&
            page->packer->GetHeight() != allocHeight)
        {
            continue;
        }
        if (m_desc.flags & TexturePackPageDesc::kRuleOneKeyPerPage)
        {
            // A page without a key takes that of the first fragment to get this far and then turns
            // away fragments with a different one.
            if (page->hasKey && page->key != fragment.key)
            {
                continue;
            }
            page->key = fragment.key;
            page->hasKey = true;
        }
        uint32_t x = 0;
        uint32_t y = 0;
        if (!page->packer->Allocate(allocWidth, allocHeight, x, y))
        {
            continue;
        }
        const auto left = static_cast<int32_t>(x);
        const auto top = static_cast<int32_t>(y);
        // Inclusive edges again: an allocation 32 wide at x = 64 covers columns 64 to 95.
        placed.allocRect = {left, left + static_cast<int32_t>(allocWidth) - 1, top,
                            top + static_cast<int32_t>(allocHeight) - 1};
        placed.usedRect = {left, left + static_cast<int32_t>(width) - 1, top,
                           top + static_cast<int32_t>(height) - 1};
        // The copy reads the source through the fragment, so it has to happen before BuildFragment
        // releases that reference.
        CopyTextureMips(fragment, *page, x, y, mipDrop);
        placed.texture = page->texture;
        placed.face = page->face;
        placed.textureIndex = page->textureIndex;
        return placed;
    }

    // Set whether the texture is then refused or left outside the pages.
    m_overflowed = true;
    if (!m_desc.allowOverflow)
    {
        dbContent::LogMessage(dbContent::MT_Error, kContentTextures, textureName,
                              "Texture '%s' does not fit in texture pack '%s' with mipDrop %d!",
                              textureName, m_name.c_str(), mipDrop);
        placed.texture.Release();
        return placed;
    }
    // An overflowing texture is used whole and at full size; the mip drop does not apply to it.
    placed.allocRect = WholeTexture(texture);
    placed.usedRect = placed.allocRect;
    placed.face = 0;
    placed.textureIndex = -1;
    // Handing back the fragment's own reference is what tells BuildFragment that no page was used.
    placed.texture = fragment.texture;
    if (formatSeen)
    {
        dbContent::LogMessage(dbContent::MT_Error, kContentTextures, textureName,
                              "Texture '%s' does not fit in texture pack '%s'!", textureName,
                              m_name.c_str());
    }
    else
    {
        dbContent::LogMessage(dbContent::MT_Error, kContentTextures, textureName,
                              "Texture '%s' format '%s' could not be packed in texture pack "
                              "'%s'!",
                              textureName, pm::GetTexelTypeAsString(format.texelType),
                              m_name.c_str());
    }
    return placed;
}

// Copies the source's levels, starting at mipDrop, into the page's levels from 0 on, halving
// position and size each time. With a drop of 1, a 256x256 source placed at x = 128 writes its
// level 1 as 128x128 at x = 128 of page level 0, then its level 2 as 64x64 at x = 64 of page level
// 1.
void TexturePack::CopyTextureMips(PackedFragment& fragment, TexturePackPage& page, uint32_t x,
                                  uint32_t y, int32_t mipDrop)
{
    pm::Texture* pageTexture = GetDeviceTexture(page.texture);
    const pm::Texture* source = GetDeviceTexture(fragment.texture);
    std::unique_ptr<pm::Texture> copy;
    // The copy is made from system memory, so a source loaded for drawing is read from its file a
    // second time.
    if (source->GetUsage() != pm::Texture::kUsageSystem)
    {
        copy = TexturePackFragmentTypeInfo::LoadTexture(fragment.name.c_str(),
                                                        pm::Texture::kUsageSystem);
        if (copy == nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Note, kContentTextures,
                                  fragment.name.empty() ? "unknown" : fragment.name.c_str(),
                                  "Content Missing!");
            return;
        }
        // The local copy owns this texture, which lives until the method returns.
        source = copy.get();
    }
    const pm::Texture::Format& pageFormat = pageTexture->GetFormat();
    const int32_t pageLevels = pageTexture->GetLayout().mipLevels;
    const int32_t sourceLevels = source->GetLayout().mipLevels;
    pm::Texture::Region to;
    to.x = static_cast<int32_t>(x);
    to.y = static_cast<int32_t>(y);
    to.width = static_cast<int32_t>(DropSide(source->GetFormat().width, mipDrop));
    to.height = static_cast<int32_t>(DropSide(source->GetFormat().height, mipDrop));
    to.face = page.face;
    pm::Texture::Region from;
    from.width = to.width;
    from.height = to.height;
    from.mipLevel = mipDrop;
    // Stops at the end of the shorter chain: 9 page levels and 8 source levels with a drop of 2
    // give 6 copies.
    for (int32_t level = 0; level < pageLevels && level + mipDrop < sourceLevels; ++level)
    {
        // A level that fails to copy is traced; the next level still goes to its own place.
        if (pm::IsValidLockRegion(pageFormat, to) && !pageTexture->CopyRegion(*source, from, to))
        {
            dbTracef("Could not copy new mip [%i] for texture [%s]", level, fragment.name.c_str());
        }
        to.width = std::max(1, to.width / 2);
        to.height = std::max(1, to.height / 2);
        to.x /= 2;
        to.y /= 2;
        from.width = to.width;
        from.height = to.height;
        ++to.mipLevel;
        ++from.mipLevel;
    }
}

// Empties the pack but keeps its page textures. Indices handed out earlier become invalid, and
// callers have to acquire their textures again.
void TexturePack::Clear()
{
    m_overflowed = false;
    // Goes before m_fragments, whose elements these pointers refer to.
    m_pending.clear();
    for (std::unique_ptr<PackedFragment>& fragment : m_fragments)
    {
        ReleaseTexture(*fragment);
    }
    m_fragments.clear();
    for (std::unique_ptr<TexturePackPage>& page : m_pages)
    {
        ResetPacker(*page);
    }
    // The default fragment's place was emptied with its page: place it again.
    QueueDefaultFragment();
}

// Packs the same fragments again with another mip drop. m_fragments keeps its order, so indices
// held by callers stay valid, while UVs, faces and texture references they have read must be
// fetched anew.
void TexturePack::Rebuild(int32_t mipDrop)
{
    // Empties the queue first; otherwise fragments still in it would be queued a second time
    // below.
    if (!m_pending.empty())
    {
        CommitPending();
    }
    m_overflowed = false;
    m_desc.mipDrop = mipDrop;
    for (std::unique_ptr<TexturePackPage>& page : m_pages)
    {
        ResetPacker(*page);
    }
    QueueDefaultFragment();
    for (std::unique_ptr<PackedFragment>& fragment : m_fragments)
    {
        fragment->state = PackedFragment::kWaiting;
        fragment->textureIndex = -1;
        ReleaseTexture(*fragment);
        ClearPlacement(*fragment);
        fragment->sourceWasDefault = false;
        // A packed fragment gave up its source when it was built, so it is requested again by
        // name. The get is deferred: a source not ready at the commit below is built later by
        // Resolve.
        fragment->texture.SetResource(Inv::Warehouse::Instance().GetResource(
            fragment->name.c_str(), FragmentType(), Inv::Warehouse::kGetDeferred));
        if (!fragment->texture.IsValid())
        {
            dbTracef("TexturePack: texture fragment %s is invalid", fragment->name.c_str());
        }
        // An invalid source is queued too; BuildFragment leaves it alone and Resolve answers with
        // the default.
        m_pending.push_back(fragment.get());
    }
    CommitPending();
}

// The common way from an index to a fragment, used by the getters. It builds a waiting fragment on
// demand, so even a plain query can change the pages. An index out of range, or a fragment without
// a texture, yields the default; null is returned when there is no default. The default itself may
// come back without a texture, so callers that need one have to test for it.
PackedFragment* TexturePack::Resolve(int32_t index)
{
    PackedFragment* fragment = nullptr;
    if (index >= 0 && static_cast<size_t>(index) < m_fragments.size())
    {
        fragment = m_fragments[static_cast<size_t>(index)].get();
        if (fragment->state == PackedFragment::kWaiting)
        {
            BuildFragment(*fragment);
        }
        if (!HoldsTexture(*fragment))
        {
            // The fragment's state is left alone, so once a deferred source has arrived a later
            // call returns the fragment itself.
            fragment = nullptr;
        }
    }
    if (fragment == nullptr && m_defaultFragment != nullptr)
    {
        fragment = m_defaultFragment.get();
        if (fragment->state == PackedFragment::kWaiting)
        {
            BuildFragment(*fragment);
        }
    }
    return fragment;
}

// A packed fragment no longer has its source to ask, so the flag noted by BuildFragment answers
// for it; otherwise the texture's own data does.
bool TexturePack::IsRefusedDefault(const PackedFragment& fragment) const
{
    if (m_desc.useDefaultForMissing)
    {
        return false;
    }
    const Fragment* data = GetFragmentData(fragment.texture);
    return fragment.sourceWasDefault || (data != nullptr && data->IsMissingDefault());
}

// The reference points into the fragment, whose UVs change when it is placed again; the getters
// copy the value.
const TexturePackUV& TexturePack::SelectUV(const PackedFragment& fragment) const
{
    return m_desc.uvMode == TexturePackPageDesc::kUVInset ? fragment.uvInset : fragment.uv;
}

// Gives the size actually used in the page, after the mip drop and without padding from the
// minimum size: a 512x512 source with a drop of 1 reports 256x256. The outputs are untouched when
// it returns false.
bool TexturePack::GetFragmentSize(int32_t index, int32_t& width, int32_t& height)
{
    const PackedFragment* fragment = Resolve(index);
    if (fragment == nullptr || !fragment->texture.IsValid() || !HoldsTexture(*fragment) ||
        fragment->usedRect.IsEmpty())
    {
        return false;
    }
    width = fragment->usedRect.right - fragment->usedRect.left + 1;
    height = fragment->usedRect.bottom - fragment->usedRect.top + 1;
    return true;
}

Inv::RefBase TexturePack::GetFragmentTextureRef(int32_t index)
{
    const PackedFragment* fragment = Resolve(index);
    if (fragment == nullptr || IsRefusedDefault(*fragment))
    {
        return {};
    }
    return fragment->texture;
}

// The pointer is borrowed: the resource held by the fragment owns the texture. It is read after
// MakeDrawable, which may exchange it.
pm::Texture* TexturePack::GetFragmentResource(int32_t index)
{
    const Inv::RefBase ref = GetFragmentTextureRef(index);
    Fragment* data = GetFragmentData(ref);
    if (data == nullptr)
    {
        return nullptr;
    }
    MakeDrawable(*data);
    return data->GetTexture();
}

// Succeeds as soon as Resolve finds a fragment, even one without a texture; the combined getters
// below test the texture first.
bool TexturePack::GetFragmentUV(int32_t index, TexturePackUV& uv)
{
    const PackedFragment* fragment = Resolve(index);
    if (fragment == nullptr)
    {
        return false;
    }
    uv = SelectUV(*fragment);
    return true;
}

bool TexturePack::GetFragmentTextureAndUV(int32_t index, Inv::RefBase& texture, TexturePackUV& uv)
{
    // The texture output is overwritten even on failure, while uv is written only once the texture
    // has proved valid.
    texture = GetFragmentTextureRef(index);
    return texture.IsValid() && GetFragmentUV(index, uv);
}

bool TexturePack::GetFragmentTextureAndUV(int32_t index, pm::Texture*& texture, TexturePackUV& uv)
{
    texture = GetFragmentResource(index);
    return texture != nullptr && GetFragmentUV(index, uv);
}

// Face and textureIndex together name the page. For a texture outside the pages textureIndex is
// -1, and its UVs refer to that texture.
bool TexturePack::GetFragmentPlacement(int32_t index, TexturePackUV& uv, int32_t& face,
                                       int32_t& textureIndex)
{
    const PackedFragment* fragment = Resolve(index);
    if (fragment == nullptr)
    {
        return false;
    }
    uv = SelectUV(*fragment);
    face = fragment->face;
    textureIndex = fragment->textureIndex;
    return true;
}

// Appends to out without clearing it. Going through Resolve means that waiting fragments are built
// here and that those without a texture contribute the default.
void TexturePack::CollectTextures(std::vector<pm::Texture*>& out, bool excludeShared)
{
    std::vector<const Inv::Resource*> seen;
    for (size_t i = 0; i < m_fragments.size(); ++i)
    {
        const PackedFragment* fragment = Resolve(static_cast<int32_t>(i));
        if (fragment == nullptr || IsRefusedDefault(*fragment) || !fragment->texture.IsValid())
        {
            continue;
        }
        if (excludeShared && fragment->texture.IsShared())
        {
            continue;
        }
        // Fragments on one page share its resource, so ten of them add a single texture to the
        // list.
        const Inv::Resource* resource = fragment->texture.GetResource();
        if (std::find(seen.begin(), seen.end(), resource) != seen.end())
        {
            continue;
        }
        seen.push_back(resource);
        if (pm::Texture* texture = GetDeviceTexture(fragment->texture))
        {
            out.push_back(texture);
        }
    }
}

// Writes one file for each page with a DXT format. A page of a cube texture is one face, which is
// first copied into a temporary flat texture, so a cube gives six files, told apart by the page
// number in the name.
void TexturePack::DumpCompressedTextures()
{
    pm::Device* device = pm::Device::Instance();
    for (size_t p = 0; p < m_pages.size(); ++p)
    {
        const TexturePackPage& page = *m_pages[p];
        pm::Texture* texture = GetDeviceTexture(page.texture);
        if (texture == nullptr || !pm::isDXT(texture->GetFormat()))
        {
            continue;
        }
        char path[64];
        std::snprintf(path, sizeof(path), "log:%s_TexturePack[%d].dds", "FX", static_cast<int>(p));
        // Caught page by page, so that one failed file does not stop the rest.
        try
        {
            if (texture->GetFormat().dimension != pm::Texture::kDimensionCube)
            {
                SaveTextureToFile(*texture, path);
                continue;
            }
            if (device == nullptr)
            {
                continue;
            }
            pm::Texture::Format flat = texture->GetFormat();
            flat.dimension = pm::Texture::kDimension2D;
            std::unique_ptr<pm::Texture> temp =
                device->CreateTexture(flat, "ra::TexturePack::DumpCompressedTextures temp texture",
                                      pm::Texture::kUsageManaged);
            if (temp == nullptr)
            {
                continue;
            }
            const int32_t levels =
                std::min(texture->GetLayout().mipLevels, temp->GetLayout().mipLevels);
            for (int32_t level = 0; level < levels; ++level)
            {
                pm::Texture::Region from;
                from.mipLevel = level;
                from.face = page.face;
                pm::Texture::Region to;
                to.mipLevel = level;
                temp->CopyRegion(*texture, from, to);
            }
            SaveTextureToFile(*temp, path);
        }
        catch (const std::exception& error)
        {
            dbTracef("TEXTUREPACK -- %s: %s", path, error.what());
        }
    }
}

// Adds a line per usable page and one for the textures left outside the pages. Refused fragments
// are not in that count, since they stay in the waiting state.
void TexturePack::AppendStatistics(std::string& text) const
{
    char line[512];
    for (size_t p = 0; p < m_pages.size(); ++p)
    {
        const TexturePackPage& page = *m_pages[p];
        const pm::Texture* texture = GetDeviceTexture(page.texture);
        if (page.packer == nullptr || texture == nullptr)
        {
            continue;
        }
        const PagePacker& packer = *page.packer;
        // Computed as double so that large sides do not overflow. A 256x256 page with 16384 free
        // texels reports 16384 * 100 / 65536 = 25 percent unused.
        const double area = static_cast<double>(packer.GetWidth()) * packer.GetHeight();
        const double freeArea = static_cast<double>(packer.GetFreeArea());
        std::snprintf(line, sizeof(line),
                      "Page [%d] : (%d x %d) [%s]: freePixels = %d : percent un-used = [%f]\n",
                      static_cast<int>(p), static_cast<int>(packer.GetWidth()),
                      static_cast<int>(packer.GetHeight()),
                      pm::GetTexelTypeAsString(texture->GetFormat().texelType),
                      static_cast<int>(packer.GetFreeArea()),
                      area > 0.0 ? freeArea * 100.0 / area : 0.0);
        text += line;
    }
    int32_t overflowCount = 0;
    uint64_t overflowTexels = 0;
    for (const std::unique_ptr<PackedFragment>& fragment : m_fragments)
    {
        if (fragment->state != PackedFragment::kUnpacked)
        {
            continue;
        }
        ++overflowCount;
        if (const pm::Texture* texture = GetDeviceTexture(fragment->texture))
        {
            overflowTexels += static_cast<uint64_t>(std::max(texture->GetFormat().width, 0)) *
                              static_cast<uint64_t>(std::max(texture->GetFormat().height, 0));
        }
    }
    // The overflow is shown as the side of a square of the same area, rounded down: two 256x256
    // textures are 131072 texels, printed as 362 x 362.
    const auto side = static_cast<int>(std::sqrt(static_cast<double>(overflowTexels)));
    std::snprintf(line, sizeof(line), "Overflow Entries = %d, Overflow Texels[%d x %d]\n",
                  overflowCount, side, side);
    text += line;
}
}  // namespace ra
