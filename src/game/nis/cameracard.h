#pragma once

// A camera card: a flat image laid over the view that fades from one opacity to another. The
// camera-card event holds a list of them; the screen overlay shows them. Each card is saved as
// FOLD 'CARD' 1000 { DATA 'DATA' 1000: string name, float centre x, y, float width, height
// factor, float start and end opacity, float fade time, byte keep aspect }.

#include <cstddef>
#include <string>

namespace fs
{
class Chunky;
}

namespace NIS
{
struct CameraCard
{
    static constexpr size_t kMaxNameLength = 255;

    std::string name;      // the image, at most kMaxNameLength characters
    float centreX = 0.0f;  // (0, 0) is the centre of the view
    float centreY = 0.0f;
    float widthFactor = 1.0f;  // half-width and half-height, relative to the view
    float heightFactor = 1.0f;
    float startOpacity = 1.0f;
    float endOpacity = 1.0f;
    float fadeTime = 0.0f;   // seconds; 0 keeps the start opacity
    bool keepAspect = true;  // the height follows the width and the image's proportions

    friend bool operator==(const CameraCard&, const CameraCard&) = default;
};

// Writes `card`'s folder at the writer's current position.
void WriteCameraCard(const CameraCard& card, fs::Chunky& chunky);
// Reads one card's folder into `card`, overwriting every field; a name longer than
// kMaxNameLength is cut. Malformed chunks throw fs::Chunky::Exception (or the stream's
// exception when they run short). Answers true.
bool ReadCameraCard(CameraCard& card, fs::Chunky& chunky);
}  // namespace NIS
