#pragma once
// A linked shader program and its uniforms by name (internal to the render libraries).

#include <epoxy/gl.h>

#include <map>
#include <string>

#include "platform/engine/result.h"

namespace torvex::render_internal {

/// What every shader starts with. Our shaders keep to what OpenGL ES 3.0 also has (GLSL ES
/// 3.00): `in`/`out` with explicit fragment outputs, layout locations only on vertex inputs,
/// no texture rectangles or gl_FragData, float maths only. On GLES the line becomes
/// "#version 300 es" plus default precisions; nothing else changes.
inline constexpr const char* kShaderHeader = "#version 330 core\n";

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    /// Compiles and links, with `defines` ("#define NAME 1\n" lines) after the header of
    /// both; a failure carries the driver's log.
    Status Build(const char* vertexSource, const char* fragmentSource, const std::string& defines = {});
    void Use() const { glUseProgram(id_); }
    GLuint id() const { return id_; }
    /// -1 for a uniform the driver dropped; setting it is then a no-op.
    GLint Uniform(const char* name);

private:
    GLuint id_ = 0;
    std::map<std::string, GLint, std::less<>> uniforms_;
};

}  // namespace torvex::render_internal
