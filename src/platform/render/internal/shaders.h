#pragma once
// The scene's shader sources (internal). See kShaderHeader for the subset they keep to.

namespace torvex::render_internal {

extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

inline constexpr int kMaxPointLights = 8;  ///< the scene shader's uniform arrays

}  // namespace torvex::render_internal
