/*
 * Loads TGA files and saves images as TGA, JPEG or PNG, choosing the saver by file extension.
 * Paths may carry an alias, which ResolvePath turns into a disk path before a file is touched. The
 * Image32 overload of SaveImageFile turns its frame into a top-down RGBA32 image and then takes
 * the same route as the Image overload. JPEG output depends on process-wide state that
 * LoadJpegLibrary checks before each save. Failures come back as false or null, apart from an
 * unsupported kind in SaveJPEGImage, which is a fatal stop.
 */
#include "shared/renderanim/imagefile.h"

#include <cfenv>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <jpeglib.h>

#include "engine/base/asciicase.h"
#include "engine/debug/content.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/pathutil.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/tgaio.h"
#include "engine/util/wholefile.h"
#include "shared/renderanim/imageconvert.h"

namespace
{
constexpr int kContentTextures = 13;
constexpr int kJpegQuality = 100;
constexpr int kJpegWriteFailed = -1;  // the file could not be written

// Lets the TGA reader create its own target: it asks for an image of a given size and fills the
// pixels it gets back. LoadTGAImage then takes the image out, and if the load fails the destructor
// cleans up.
class Image_RGBA32_LoadAdapter : public TGAIO::LoadAdapter
{
public:
    // The image is the caller's once taken; an image still held is destroyed with the adapter.
    ~Image_RGBA32_LoadAdapter() override { ReleaseImage(); }

    void AllocateImage(uint32_t width, uint32_t height) override
    {
        // A second request replaces the first image instead of leaking it.
        ReleaseImage();
        m_image = new Image_RGBA32;
        m_image->Allocate(width, height, true);
    }
    void ReleaseImage() override
    {
        delete m_image;
        m_image = nullptr;
    }
    uint8_t* GetPixels() override { return m_image != nullptr ? m_image->GetData() : nullptr; }

    Image_RGBA32* TakeImage()
    {
        Image_RGBA32* image = m_image;
        // Clearing the member passes ownership on; otherwise the destructor would delete the image
        // the caller now holds.
        m_image = nullptr;
        return image;
    }

private:
    Image_RGBA32* m_image = nullptr;
};

// The disk path of a path that may carry an alias; false when the alias is unknown.
bool ResolvePath(const char* path, int32_t mode, std::string& diskPath)
{
    diskPath = path;
    // A path without an alias is passed on unchanged and counts as resolved.
    return !fs::HasAlias(diskPath) || fs::FilePath::ConvertFromAlias(diskPath, mode);
}

// The JPEG library's process-wide state. The library is linked in; "absent" is a test hook.
struct JpegLibraryState
{
    bool available = true;
    bool loaded = false;
    bool present = true;
    int32_t attempts = 0;
};

JpegLibraryState& JpegState()
{
    static JpegLibraryState state;
    return state;
}

// The manager must stay the first member: the library hands back a pointer to it, and OnJpegError
// casts that to the whole struct to reach the jump buffer.
struct JpegErrorExit
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The library's own handler would end the process, and a replacement must not return to the
// library, so control jumps back into CompressJpeg.
[[noreturn]] void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorExit*>(info->err)->jump, 1);
}

// Compresses rows of red, green, blue bytes, top row first, into `bytes`; 0 on success, else
// the library's message code. Only plain data lives in this frame, as the library leaves it by
// a long jump on error.
int CompressJpeg(const uint8_t* pixels, uint32_t width, uint32_t height, bool fourBytes,
                 unsigned char** bytes, unsigned long* size)
{
    jpeg_compress_struct info{};
    JpegErrorExit errors{};
    // jpeg_std_error fills in all handlers, so the custom one has to be set after it.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    // The jump target is set before the first library call that can raise an error; a jump through
    // an unset buffer is undefined.
    if (setjmp(errors.jump) != 0)
    {
        // Zero means success to the callers, so an error without a message code is reported as 1.
        const int code = errors.manager.msg_code != 0 ? errors.manager.msg_code : 1;
        jpeg_destroy_compress(&info);
        return code;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, bytes, size);
    info.image_width = width;
    info.image_height = height;
    // Colours of four bytes (blue, green, red, alpha) go in as they lie, the alpha unread.
    info.input_components = fourBytes ? 4 : 3;
    info.in_color_space = fourBytes ? JCS_EXT_BGRX : JCS_RGB;
    // The defaults are derived from the input colour space, which therefore has to be set first.
    jpeg_set_defaults(&info);
    // This call assigns sampling factors of its own, so the explicit ones must come after it.
    jpeg_set_colorspace(&info, JCS_YCbCr);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    // 4:2:0: luma at full resolution, both chroma channels halved each way.
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 2;
    info.comp_info[1].h_samp_factor = 1;
    info.comp_info[1].v_samp_factor = 1;
    info.comp_info[2].h_samp_factor = 1;
    info.comp_info[2].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // The library advances next_scanline with each row written. At a width of 100 and three
        // bytes per pixel, row 2 starts at byte 600. The offset is computed as size_t so that
        // large pictures do not wrap, and the const_cast is there because the row type is not
        // const, though the library just reads it.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t{info.next_scanline} * width *
                                                         (fourBytes ? 4u : 3u));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 0;
}

// Writes an RGB888 or RGBA32 picture; 0 on success, else an error code.
int WriteJpeg(const Image& image, const std::string& diskPath)
{
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const bool fourBytes = image.GetType() == IMAGETYPE_RGBA32;
    const int result = CompressJpeg(image.GetData(), image.GetWidth(), image.GetHeight(), fourBytes,
                                    &bytes, &size);
    std::string error;
    // A failed compression skips the write, so the file on disk is not replaced.
    const bool written =
        result == 0 && util::WriteFileReplacing(
                           diskPath, std::string_view(reinterpret_cast<char*>(bytes), size), error);
    // The library allocated this buffer with malloc, as it was given a null pointer to start from.
    // It may go only after the write, which reads straight from it.
    std::free(bytes);
    if (result != 0)
    {
        return result;
    }
    return written ? 0 : kJpegWriteFailed;
}

// A frame's rows turned over into a new top-down RGBA32 image.
std::unique_ptr<Image_RGBA32> FrameToImage(const Image32& frame)
{
    auto image = std::make_unique<Image_RGBA32>();
    const auto width = static_cast<uint32_t>(frame.width);
    const auto height = static_cast<uint32_t>(frame.height);
    image->Allocate(width, height, true);
    for (uint32_t y = 0; y < height; ++y)
    {
        // Frames are stored bottom row first. With a height of 3, output row 0 comes from frame
        // row 2 and output row 2 from frame row 0.
        const uint32_t* row = frame.pixels.data() + size_t{height - 1 - y} * width;
        for (uint32_t x = 0; x < width; ++x)
        {
            // The lowest byte is blue and the highest alpha, matching the member order of the
            // colour.
            const uint32_t p = row[x];
            image->GetPixels()[size_t{y} * width + x] = {
                static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 24)};
        }
    }
    return image;
}
}  // namespace

Image* LoadTGAImage(const char* path)
{
    Image_RGBA32_LoadAdapter adapter;
    std::string diskPath;
    if (ResolvePath(path, fs::ByteStream::ModeRead, diskPath) && TGAIO::Load(diskPath, adapter))
    {
        Image_RGBA32* image = adapter.TakeImage();
        if (image != nullptr)
        {
            // The image is named after the path as given, alias included, not after the disk path.
            image->SetName(path);
            return image;
        }
    }
    // An unknown alias, a failed load and a load that produced no image all end here with the same
    // note.
    dbContent::LogMessage(dbContent::MT_Note, kContentTextures, path, "Content Missing!");
    return nullptr;
}

bool SaveImageFile(const char* path, const Image& image)
{
    const std::string extension = fs::RetrieveExtension(path);
    if (base::EqualsNoCase(extension, "tga"))
    {
        return SaveTGAImage(image, path);
    }
    if (base::EqualsNoCase(extension, "jpg"))
    {
        return SaveJPEGImage(path, image);
    }
    if (base::EqualsNoCase(extension, "png"))
    {
        return SavePNGImage(image, path);
    }
    // An unknown extension is reported by the result alone; the Image32 overload checks extensions
    // itself so that it can trace this case.
    return false;
}

bool SavePNGImage(const Image& image, const char* path)
{
    if (image.GetType() != IMAGETYPE_RGBA32 && image.GetType() != IMAGETYPE_RGB888)
    {
        return false;
    }
    // The limit is checked before the pixel copy is allocated, and it keeps both sides within the
    // signed integers passed to WritePNG.
    if (image.GetWidth() > static_cast<uint32_t>(pm::kMaxPNGSide) ||
        image.GetHeight() > static_cast<uint32_t>(pm::kMaxPNGSide))
    {
        return false;
    }
    const size_t count = size_t{image.GetWidth()} * image.GetHeight();
    std::vector<uint32_t> pixels(count);
    if (image.GetType() == IMAGETYPE_RGBA32)
    {
        const Math::Colour* in = static_cast<const Image_RGBA32&>(image).GetPixels();
        for (size_t i = 0; i < count; ++i)
        {
            pixels[i] = in[i].Packed();
        }
    }
    else
    {
        const Colour_RGB888* in = static_cast<const Image_RGB888&>(image).GetPixels();
        for (size_t i = 0; i < count; ++i)
        {
            // Red 0x12, green 0x34 and blue 0x56 become 0xFF123456, opaque because RGB888 has no
            // alpha.
            pixels[i] =
                0xFF000000u | uint32_t{in[i].red} << 16 | uint32_t{in[i].green} << 8 | in[i].blue;
        }
    }
    std::string diskPath;
    if (!ResolvePath(path, fs::ByteStream::ModeWrite, diskPath))
    {
        return false;
    }
    return pm::WritePNG(diskPath, pixels.data(), static_cast<int32_t>(image.GetWidth()),
                        static_cast<int32_t>(image.GetHeight()));
}

bool SaveTGAImage(const Image& image, const char* path)
{
    if (image.GetType() != IMAGETYPE_RGBA32 && image.GetType() != IMAGETYPE_RGB888)
    {
        return false;
    }
    std::string diskPath;
    if (!ResolvePath(path, fs::ByteStream::ModeWrite, diskPath))
    {
        return false;
    }
    if (image.GetType() == IMAGETYPE_RGBA32)
    {
        // RGBA32 data already lies as blue, green, red, alpha and is handed over without a copy.
        return TGAIO::Save(diskPath, image.GetWidth(), image.GetHeight(), 32, image.GetDataSize(),
                           image.GetData());
    }
    // The file holds blue, green, red; the image red, green, blue.
    std::vector<uint8_t> bgr(image.GetData(), image.GetData() + image.GetDataSize());
    // The swap works on a copy, as the image is const. Each step exchanges the first and third
    // byte of one pixel.
    for (size_t i = 0; i + 2 < bgr.size(); i += 3)
    {
        std::swap(bgr[i], bgr[i + 2]);
    }
    return TGAIO::Save(diskPath, image.GetWidth(), image.GetHeight(), 24, bgr.size(), bgr.data());
}

// Makes at most one attempt until the state is reset: success sets loaded, failure clears
// available, and either one keeps later calls from counting again.
bool LoadJpegLibrary()
{
    JpegLibraryState& state = JpegState();
    if (!state.available)
    {
        return false;
    }
    std::fenv_t environment;
    // The caller's floating-point environment is saved here and put back below, so loading leaves
    // rounding and exception settings as they were.
    std::fegetenv(&environment);
    if (!state.loaded)
    {
        ++state.attempts;
        if (state.present)
        {
            state.loaded = true;
        }
        else
        {
            state.available = false;
        }
    }
    std::fesetenv(&environment);
    return state.available;
}

void ResetJpegLibraryForTest(bool libraryPresent)
{
    JpegState() = JpegLibraryState{};
    // The assignment above resets this flag to true, so it has to be set afterwards.
    JpegState().present = libraryPresent;
}

int32_t GetJpegLibraryLoadAttempts()
{
    return JpegState().attempts;
}

bool SaveJPEGImage(const char* path, const Image& image)
{
    if (!LoadJpegLibrary())
    {
        return false;
    }
    // An RGBA32 picture is compressed as it is: the same JPEG as its RGB888 conversion.
    if (image.GetType() != IMAGETYPE_RGBA32 && image.GetType() != IMAGETYPE_RGB888)
    {
        // An unsupported kind stops the program here, whereas the PNG and TGA savers just return
        // false.
        dbFatalf("Conversion not handled");
    }
    std::string diskPath;
    // Starting from the failure code lets an unresolved path share the trace and the false result
    // below.
    int result = kJpegWriteFailed;
    if (ResolvePath(path, fs::ByteStream::ModeWrite, diskPath))
    {
        result = WriteJpeg(image, diskPath);
    }
    if (result != 0)
    {
        dbTracef("JPG save failed!!! Error: %d (filename: %s)", result,
                 diskPath.empty() ? "<unknown file or buffer>" : diskPath.c_str());
        return false;
    }
    return true;
}

std::vector<uint8_t> EncodeTGA(const Image32& image)
{
    if (!image.IsValid())
    {
        return {};
    }
    // Validity was checked first because FrameToImage casts the sides to unsigned and indexes the
    // pixels without checks of its own.
    const std::unique_ptr<Image_RGBA32> converted = FrameToImage(image);
    return TGAIO::Encode(converted->GetWidth(), converted->GetHeight(), 32,
                         converted->GetDataSize(), converted->GetData());
}

bool SaveImageFile(const std::string& path, const Image32& image)
{
    // Sides have to fit in 16 bits, which is the width of the size fields in a TGA header.
    if (!image.IsValid() || image.width > 0xFFFF || image.height > 0xFFFF)
    {
        dbTracef("IMAGE -- '%s' not written: no picture or one too big", path.c_str());
        return false;
    }
    const std::string extension = fs::RetrieveExtension(path);
    // Checking the extension here leaves a failure of the save below to mean the folder, the write
    // or a format's own limit.
    if (!base::EqualsNoCase(extension, "tga") && !base::EqualsNoCase(extension, "jpg") &&
        !base::EqualsNoCase(extension, "png"))
    {
        dbTracef("IMAGE -- '%s' not written: unknown extension", path.c_str());
        return false;
    }
    // The const char pointer selects the Image overload, not this one again. The temporary image
    // lives until the call has returned.
    if (!SaveImageFile(path.c_str(), *FrameToImage(image)))
    {
        dbTracef("IMAGE -- '%s' not written: unknown folder or write error", path.c_str());
        return false;
    }
    return true;
}
