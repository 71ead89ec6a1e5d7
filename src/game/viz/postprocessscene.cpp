/*
 * Turns an input picture into a finished one through a chain of full-screen quads: a bright pass,
 * a blur at work size, a second blur at half of it, and a combine of picture and blurs. Setup has
 * to succeed before Render draws, and Render asks the two callbacks for input and output anew each
 * frame. A non-null m_blurSurface[0] marks the whole blur set as ready, so switching blur off just
 * clears the surface pointers, and switching it on again makes the four textures anew.
 */
#include "game/viz/postprocessscene.h"

#include <cstring>
#include <string>

#include "engine/math/vector.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/prismel/texture.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/viz/shadowdebug.h"
#include "shared/renderanim/atmospherestate.h"

namespace
{
constexpr const char* kShaderName = "pp_hdr";
constexpr const char* kBlurNames[PostProcessScene::kBlurTextures] = {
    "Post Process blur texture 1", "Post Process blur texture 2", "Post Process blur texture 3",
    "Post Process blur texture 4"};

// The full-screen quad in clip space; texture rows counted from the top of the picture.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Setup copies these bytes straight into the vertex buffer, so the field order has to match the
// elements declared there: position, colour, texture coordinate.
const pm::ImmediateVertex kQuad[6] = {
    {-1.0f, 1.0f, 0.0f, kWhite, 0.0f, 0.0f},  {1.0f, 1.0f, 0.0f, kWhite, 1.0f, 0.0f},
    {-1.0f, -1.0f, 0.0f, kWhite, 0.0f, 1.0f}, {-1.0f, -1.0f, 0.0f, kWhite, 0.0f, 1.0f},
    {1.0f, 1.0f, 0.0f, kWhite, 1.0f, 0.0f},   {1.0f, -1.0f, 0.0f, kWhite, 1.0f, 1.0f}};

int32_t Setting(const char* name)
{
    if (!SystemConfig::IsInitialized())
    {
        return SystemConfig::kUnset;
    }
    return SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey(name));
}

bool BlurOn()
{
    const PostProcessDebugSwitches* switches = PostProcessDebugSwitches::Instance();
    return switches == nullptr || switches->IsBlurOn();
}

bool ExposureOn()
{
    const PostProcessDebugSwitches* switches = PostProcessDebugSwitches::Instance();
    return switches == nullptr || switches->IsExposureOn();
}

void SetBoolGlobal(const char* name, bool value)
{
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeBool);
    pm::ShaderGlobals::SetBool(name, value);
}

void SetVector4Global(const char* name, float x, float y, float z, float w)
{
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeVector4);
    pm::ShaderGlobals::SetVector4(name, {x, y, z, w});
}

// A render texture like `input` (its format) at the given size; null when the device refuses.
std::unique_ptr<pm::RenderTexture> MakeLike(pm::Device& device, const pm::RenderTexture& input,
                                            int32_t width, int32_t height, const char* name)
{
    pm::RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = input.GetFormat();
    desc.levels = 1;
    desc.name = name;
    return device.CreateRenderTexture(desc);
}
}  // namespace

// A 1920 x 1080 picture gives 983040 / 1080 = 910.2, hence 910 x 512. The product is taken in 64
// bits because 512 * width leaves the 32-bit range from a width of 4194304 on. A picture more than
// 512 times as high as it is wide gets width 0.
void BrightPassSize(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight)
{
    if (width <= 0 || height <= 0)
    {
        outWidth = 0;
        outHeight = 0;
        return;
    }
    // trunc(512 * W / H), in integers so that no rounding of a float shifts it.
    outWidth =
        static_cast<int32_t>(static_cast<int64_t>(PostProcessScene::kWorkHeight) * width / height);
    outHeight = PostProcessScene::kWorkHeight;
}

bool CanCreateBrightPassTexture(int32_t width, int32_t height)
{
    pm::Device* device = pm::Device::Instance();
    int32_t brightWidth = 0;
    int32_t brightHeight = 0;
    BrightPassSize(width, height, brightWidth, brightHeight);
    // The width test also refuses pictures without area, for which BrightPassSize answers 0 x 0.
    if (device == nullptr || brightWidth < 1 || brightWidth > device->GetMaxTextureSide() ||
        brightHeight > device->GetMaxTextureSide())
    {
        return false;
    }
    // The format is derived from the setting, with the same threshold PIPScene uses for its
    // texture. Setup itself copies the format of the actual input instead.
    const int32_t format =
        Setting("PostProcessing") >= 2 ? pm::kSurfaceRGBA16FTexture : pm::kSurfaceRGBA8Texture;
    return device->IsSurfaceFormatSupported(format, pm::SurfaceUse::kRenderTexture);
}

PostProcessScene::PostProcessScene(InputSource input, OutputSource output,
                                   const ra::Atmosphere* atmosphere)
    : m_input(std::move(input)), m_output(std::move(output)), m_atmosphere(atmosphere)
{
}

PostProcessScene::~PostProcessScene()
{
    Release();
}

pm::RenderTexture* PostProcessScene::GetBlurTexture(int32_t index) const
{
    return index >= 0 && index < kBlurTextures ? m_blurTexture[static_cast<size_t>(index)].get()
                                               : nullptr;
}

// Each failure after the input check leaves `made` false and ends in Release, so the scene is
// either complete or left without quad and textures. The shader object survives Release and is
// replaced by the next Setup.
bool PostProcessScene::Setup()
{
    if (!m_input)
    {
        return false;
    }
    m_active = false;
    m_shader = std::make_unique<pm::SimpleShader>(kShaderName);
    pm::Device* device = pm::Device::Instance();
    // The work size comes from the input as it is now. Render does not compare it again, so the
    // bright texture keeps this size until the next Setup even if the input changes.
    pm::RenderTexture* input = m_input();
    bool made = false;
    if (device != nullptr && input != nullptr)
    {
        m_quad = device->CreateVertexBuffer({{pm::kElementPosition, pm::kDataFloat3, 0},
                                             {pm::kElementDiffuse, pm::kDataBytes4, 0},
                                             {pm::kElementTexCoord0, pm::kDataFloat2, 0}},
                                            6);
        pm::Texture::LockResult lock;
        // The memcpy is valid only if the buffer's stride equals the size of the C++ vertex. On a
        // mismatch or a failed lock nothing is copied and Setup fails.
        if (m_quad != nullptr &&
            m_quad->GetStride() == static_cast<int32_t>(sizeof(pm::ImmediateVertex)) &&
            m_quad->LockAll(lock))
        {
            std::memcpy(lock.data, kQuad, sizeof kQuad);
            m_quad->Unlock();
            m_quad->SetName("Post Process quad");
            int32_t width = 0;
            int32_t height = 0;
            BrightPassSize(input->GetWidth(), input->GetHeight(), width, height);
            // The old texture goes before the new one is requested, so that the two do not take up
            // memory together. The raw surface pointer was obtained from it and is cleared along
            // with it.
            m_brightTexture.reset();
            m_brightSurface = nullptr;
            m_brightTexture = MakeLike(*device, *input, width, height, kBrightName);
            made = m_brightTexture != nullptr;
            m_brightSurface = made ? m_brightTexture->GetSurface() : nullptr;
        }
    }
    // With blur off no blur textures are made here; Render makes them in the first frame that
    // finds the switch on.
    if (made && BlurOn())
    {
        made = CreateBlurTextures();
    }
    m_active = made;
    if (!made)
    {
        Release();
    }
    return made;
}

// Makes all four textures anew and publishes their surfaces only if every one exists. For a 910 x
// 512 bright pass, textures 0 and 1 are 910 x 512, and 2 and 3 are 455 x 256.
bool PostProcessScene::CreateBlurTextures()
{
    pm::Device* device = pm::Device::Instance();
    pm::RenderTexture* input = m_input ? m_input() : nullptr;
    ReleaseBlurSurfaces();
    if (device == nullptr || input == nullptr)
    {
        return false;
    }
    int32_t width = 0;
    int32_t height = 0;
    BrightPassSize(input->GetWidth(), input->GetHeight(), width, height);
    bool all = true;
    for (int32_t i = 0; i < kBlurTextures; ++i)
    {
        // The halving happens once and carries over to texture 3. Integer division drops the odd
        // pixel, so a width of 911 also becomes 455.
        if (i == 2)
        {
            width /= 2;
            height /= 2;
        }
        auto& texture = m_blurTexture[static_cast<size_t>(i)];
        texture.reset();  // the previous one goes before its replacement is made
        texture = MakeLike(*device, *input, width, height, kBlurNames[i]);
        all = all && texture != nullptr;
    }
    // Leaving before any surface is stored keeps the rule Render relies on: if surface 0 is set,
    // all four are.
    if (!all)
    {
        return false;
    }
    for (int32_t i = 0; i < kBlurTextures; ++i)
    {
        m_blurSurface[static_cast<size_t>(i)] = m_blurTexture[static_cast<size_t>(i)]->GetSurface();
    }
    return true;
}

void PostProcessScene::ReleaseBlurSurfaces()
{
    m_blurSurface.fill(nullptr);
}

void PostProcessScene::Release()
{
    // The input stays, so that a later Setup can build the scene again.
    m_active = false;
    // The raw surface pointers are cleared ahead of the textures they were taken from, so none is
    // left dangling.
    ReleaseBlurSurfaces();
    m_brightSurface = nullptr;
    m_brightTexture.reset();
    for (auto& texture : m_blurTexture)
    {
        texture.reset();
    }
    m_quad.reset();
}

// Binds one target without depth and submits the six quad vertices with the given technique. If
// the target, shader program or quad is missing, the pass is silently skipped and the target keeps
// its contents.
void PostProcessScene::DrawFullScreenPass(pm::RenderSurface* target, const char* technique,
                                          const pm::Texture* tex0, const pm::Texture* tex1,
                                          const pm::Texture* tex2)
{
    static const Dictionary::Key kTex0 = Dictionary::Instance().GetKey("tex0");
    static const Dictionary::Key kTex1 = Dictionary::Instance().GetKey("tex1");
    static const Dictionary::Key kTex2 = Dictionary::Instance().GetKey("tex2");
    static const Dictionary::Key kScreenSize = Dictionary::Instance().GetKey("ScreenSize");
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || target == nullptr || m_shader == nullptr ||
        m_shader->GetShader() == nullptr || m_quad == nullptr)
    {
        return;
    }
    pm::SimpleShader& shader = *m_shader;
    // One shader object serves every pass, so all three slots are written each time; otherwise a
    // slot would still name a texture from an earlier pass.
    pm::SimpleShader::SetVariable(kTex0, shader, tex0);
    pm::SimpleShader::SetVariable(kTex1, shader, tex1);
    pm::SimpleShader::SetVariable(kTex2, shader, tex2);
    // The size is the target's, not the source's: a half-size blur pass gets 455 x 256 where the
    // bright pass gets 910 x 512.
    pm::SimpleShader::SetVariable(kScreenSize, shader,
                                  Math::Vector2f(static_cast<float>(target->GetWidth()),
                                                 static_cast<float>(target->GetHeight())));
    pm::RenderSurface* const targets[1] = {target};
    // If the device refuses the target, drawing on would put the quad into whatever was bound
    // before.
    if (!device->SetRenderTargets(targets, 1, nullptr))
    {
        return;
    }
    pm::DrawItem item;
    item.shader = shader.GetShader();
    item.technique = Dictionary::Instance().GetKey(technique);
    item.vertices = m_quad.get();
    item.primitiveCode = pm::kPrimitiveTriangleList;
    item.count = 6;
    // This is the shader's own data buffer, so its variables have to be set before the item is
    // submitted.
    item.instanceBlock = &shader.GetDataBuffer();
    device->SubmitDrawItem(item);
}

void PostProcessScene::Render()
{
    static const Dictionary::Key kBlurEnabled = Dictionary::Instance().GetKey("blurEnabled");
    static const Dictionary::Key kExposureEnabled =
        Dictionary::Instance().GetKey("exposureEnabled");
    static const Dictionary::Key kExposureControl =
        Dictionary::Instance().GetKey("exposure_control");
    static const Dictionary::Key kDesaturation = Dictionary::Instance().GetKey("desaturation");
    pm::Device* device = pm::Device::Instance();
    // All the early returns come before any device state is changed, so they have nothing to
    // restore.
    if (!m_active || !m_input || !m_output || device == nullptr)
    {
        return;
    }
    pm::RenderTexture* source = m_input();
    pm::RenderSurface* output = m_output();
    if (source == nullptr || output == nullptr || m_brightSurface == nullptr)
    {
        return;
    }
    // In wireframe mode the quad would come out as lines instead of a filled picture, so the mode
    // is switched off for the passes and put back at the end.
    const bool wireframe = device->IsWireframe();
    device->SetWireframe(false);
    // Every pass covers its whole target, with no transform and no depth.
    const pm::View previousView = device->GetView();
    device->SetView(pm::View{});

    // This has to run first, since the blur chain starts from the bright texture.
    DrawFullScreenPass(m_brightSurface, "brightPass", source->GetTexture(), nullptr, nullptr);

    bool blurred = false;
    if (BlurOn())
    {
        // Reached when blur was off at Setup or has been switched on again. If the textures cannot
        // be made, this frame goes on without blur and the next one tries again.
        if (m_blurSurface[0] == nullptr && !CreateBlurTextures())
        {
            ReleaseBlurSurfaces();
        }
        if (m_blurSurface[0] != nullptr)
        {
            // A pass cannot read the texture it writes, so each blur alternates between two:
            // horizontal into 0, then vertical from 0 into 1, which holds the finished work-size
            // blur.
            DrawFullScreenPass(m_blurSurface[0], "filter_horz", m_brightTexture->GetTexture(),
                               nullptr, nullptr);
            DrawFullScreenPass(m_blurSurface[1], "filter_vert", m_blurTexture[0]->GetTexture(),
                               nullptr, nullptr);
            // The full-size blur, scaled down, seeds the half-size one.
            device->CopyScaled(*m_blurTexture[1], *m_blurTexture[3]);
            DrawFullScreenPass(m_blurSurface[2], "filter_horz", m_blurTexture[3]->GetTexture(),
                               nullptr, nullptr);
            // Texture 3 serves twice: it held the scaled-down seed read by the pass before, and is
            // now overwritten with the finished half-size blur. Swapping these two passes would
            // lose the seed.
            DrawFullScreenPass(m_blurSurface[3], "filter_vert", m_blurTexture[2]->GetTexture(),
                               nullptr, nullptr);
            blurred = true;
        }
    }
    else
    {
        // Dropping the surfaces makes a later switch-on rebuild the textures, and so pick up the
        // input size of that moment.
        ReleaseBlurSurfaces();
    }
    m_blurredLastFrame = blurred;
    if (m_shader != nullptr && m_shader->GetShader() != nullptr)
    {
        pm::SimpleShader::SetVariable(kBlurEnabled, *m_shader, blurred);
    }

    const bool exposureOn = ExposureOn();
    SetBoolGlobal("exposureEnabled", exposureOn);
    const float low = m_atmosphere != nullptr ? m_atmosphere->GetExposureLow() : 0.0f;
    const float high = m_atmosphere != nullptr ? m_atmosphere->GetExposureHigh() : 1.0f;
    const float range = high - low;
    // f and -low * f describe the line c * f - low * f, which takes low to 0 and high to 1. With
    // low 0.25 and high 0.75, f is 2 and the offset -0.5. Without an atmosphere the range 0 to 1
    // gives f = 1 and offset 0, leaving colours unchanged. Equal limits would divide by zero, so f
    // becomes 1000, a very steep step.
    const float f = range == 0.0f ? 1.0f / 0.001f : 1.0f / range;
    SetVector4Global("exposure_control", f, f, f, -low * f);
    const float b = m_atmosphere != nullptr && m_atmosphere->GetData().environmentMap.enabled
                        ? m_atmosphere->GetEnvironmentDesaturation()
                        : 0.0f;
    // The first three parts are luma weights scaled by b, the last is the share of the original
    // colour. They add up to 1, so a grey keeps its brightness. b = 0.5 gives (0.1495, 0.2935,
    // 0.057, 0.5), and b = 0 gives (0, 0, 0, 1), no desaturation.
    SetVector4Global("desaturation", 0.299f * b, 0.587f * b, 0.114f * b, 1.0f - b);
    if (m_shader != nullptr && m_shader->GetShader() != nullptr)
    {
        // The combine pass reads its own copies: the globals exist only once a picture has
        // been finished, after the programs are linked.
        pm::SimpleShader& shader = *m_shader;
        pm::SimpleShader::SetVariable(kExposureEnabled, shader, exposureOn);
        pm::SimpleShader::SetVariable(kExposureControl, shader, Math::Vector4f{f, f, f, -low * f});
        pm::SimpleShader::SetVariable(kDesaturation, shader,
                                      Math::Vector4f{0.299f * b, 0.587f * b, 0.114f * b, 1.0f - b});
    }

    // The blur textures outlive a switched-off blur and then hold an older picture; it is
    // blurEnabled, set above, that tells the shader so. They are null if blur has not been on
    // since Setup.
    const pm::Texture* blur1 =
        m_blurTexture[1] != nullptr ? m_blurTexture[1]->GetTexture() : nullptr;
    const pm::Texture* blur3 =
        m_blurTexture[3] != nullptr ? m_blurTexture[3]->GetTexture() : nullptr;
    DrawFullScreenPass(output, "default", source->GetTexture(), blur1, blur3);

    device->SetRenderTargets(nullptr, 0, nullptr);
    device->SetView(previousView);
    if (wireframe)
    {
        device->SetWireframe(true);
    }
}
