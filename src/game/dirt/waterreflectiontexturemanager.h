#pragma once

// The terrain's water reflection manager: the water settings the terrain stores (the three
// texture names, the two scalar settings and the switch) and the water's look that the water
// shader reads (WaterReflectionInterface). The simulation's terrain owns it and does not link
// the renderer: the textures come through a texture source that the drawing installs
// (SetTextureSource); without one a name is only kept, as given, and no texture is loaded.
// Main thread.

#include <memory>
#include <string>

#include "game/dirt/terraindata.h"
#include "game/dirt/waterreflectioninterface.h"

namespace Dirt
{
class WaterReflectionTextureManager final : public ::WaterReflectionInterface
{
public:
    // Loads the water textures for the manager. Textures are shared: a texture stays alive
    // while the manager or the source holds it.
    class TextureSource
    {
    public:
        virtual ~TextureSource() = default;
        // The texture at a checked path ("data:<folder>\<name>.dds"); null when it does not
        // load.
        virtual std::shared_ptr<const pm::Texture> Load(const std::string& path) = 0;
        // The default texture of a folder (colour wind, normal map or foam); may be null.
        virtual std::shared_ptr<const pm::Texture> GetDefault(const char* folder) = 0;
    };

    static constexpr const char* kColourWindFolder = "art\\Scenarios\\Textures\\water\\colourWind";
    static constexpr const char* kNormalMapFolder = "art\\Scenarios\\Textures\\water\\normalmaps";
    static constexpr const char* kFoamFolder = "art\\Scenarios\\Textures\\water\\foam";

    WaterReflectionTextureManager();
    ~WaterReflectionTextureManager() override;
    WaterReflectionTextureManager(const WaterReflectionTextureManager&) = delete;
    WaterReflectionTextureManager& operator=(const WaterReflectionTextureManager&) = delete;

    // The stored settings: the names as last given and the scalars; setting them reloads the
    // textures through the source when one is installed.
    const TerrainWaterSettings& GetSettings() const { return m_settings; }
    void SetSettings(const TerrainWaterSettings& settings);
    // Installs the source (null: none) and loads the three named textures through it.
    void SetTextureSource(TextureSource* source);

    // WaterReflectionInterface
    const pm::Texture* GetReflectionTexture() const override;
    void SetReflectionTexture(const pm::Texture* texture) override;
    const char* GetColourWindFolder() const override { return kColourWindFolder; }
    const std::string& GetColourWindName() const override;
    const pm::Texture* GetColourWindTexture() const override;
    bool SetColourWindTexture(const std::string& name) override;
    const char* GetNormalMapFolder() const override { return kNormalMapFolder; }
    const std::string& GetNormalMapName() const override;
    const pm::Texture* GetNormalMap() const override;
    bool SetNormalMap(const std::string& name) override;
    const char* GetFoamFolder() const override { return kFoamFolder; }
    const std::string& GetFoamName() const override;
    const pm::Texture* GetFoamTexture() const override;
    bool SetFoamTexture(const std::string& name) override;
    const float* GetSurfaceOffset() const override { return m_surfaceOffset; }
    float GetSurfaceBumpiness() const override { return m_surfaceBumpiness; }
    void SetSurfaceBumpiness(float value) override { m_surfaceBumpiness = value; }
    float GetWindSpeedScale() const override;
    void SetWindSpeedScale(float value) override;
    void SetExtraScalar(float value) override;
    float GetExtraScalar() const override;
    const float* GetScreenRect() const override { return m_screenRect; }
    void SetScreenRect(float x0, float x1, float y0, float y1) override;
    const float* GetAspectRatio() const override { return m_aspectRatio; }
    void SetAspectRatio(float x, float y) override;
    const float* GetColourWindScale() const override { return m_colourWindScale; }
    void SetColourWindScale(float x, float y) override;
    const float* GetWindDirection() const override { return m_windDirection; }
    float* GetScreenScaleOffset(float out[4]) const override;
    uint8_t GetExtraFlag() const override { return m_extraFlag; }
    void SetExtraFlag(uint8_t value) override { m_extraFlag = value; }
    int32_t GetReflectionMode() const override { return m_reflectionMode; }
    void SetReflectionMode(int32_t mode) override { m_reflectionMode = mode; }
    float GetWaterHeight() const override { return m_waterHeight; }
    void SetWaterHeight(float height) override { m_waterHeight = height; }
    bool IsPaused() const override { return m_paused; }
    void SetPaused(bool paused) override { m_paused = paused; }
    void UpdateWind(float elapsed, float angleDegrees, float speed) override;

    // Whether a texture name may be formatted into a path: a plain file name (no folder
    // separators, "..", drive or alias) of at most 259 bytes; the empty name is refused.
    static bool IsPlainTextureName(const std::string& name);

private:
    struct Slot
    {
        std::shared_ptr<const pm::Texture> texture;
    };
    // Loads the slot's texture for the name through the source: the default one for no name,
    // a refused name or a file that does not load (false for the last two, with a content
    // message). Without a source nothing is loaded and only the name is checked.
    bool LoadSlot(Slot& slot, const char* folder, const std::string& name);
    void LoadAll();

    TerrainWaterSettings m_settings;
    TextureSource* m_source = nullptr;  // not owned
    Slot m_colourWindTexture;
    Slot m_normalMapTexture;
    Slot m_foamTexture;
    const pm::Texture* m_reflectionTexture = nullptr;  // not owned
    float m_surfaceOffset[4] = {-0.5f, -0.5f, 0.0f, 0.0f};
    float m_surfaceBumpiness = 3.0f;
    uint8_t m_extraFlag = 0;
    int32_t m_reflectionMode = 0;
    float m_waterHeight = 0.0f;
    bool m_paused = false;
    float m_screenRect[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    float m_aspectRatio[2] = {1.0f, 1.0f};
    float m_colourWindScale[2] = {1.0f, 1.0f};
    float m_windDirection[2] = {0.0f, 0.0f};
};
}  // namespace Dirt
