/*
 * Builds an OpenGL program from two shader sources and hands out its uniform locations. `Build`
 * compiles both stages, links them, and returns GL's own log text on failure; `Uniform` needs a
 * successful `Build` before it. All of it, the destructor included, needs the GL context current.
 */
#include "platform/render/internal/gl_program.h"

#include <vector>

namespace torvex::render_internal {

namespace {

Result<GLuint> Compile(GLenum type, const char* source, const std::string& defines) {
    GLuint s = glCreateShader(type);
    // The parts are joined in this order, so the source can use what `defines` sets. On success
    // the caller owns the shader.
    const char* parts[] = {kShaderHeader, defines.c_str(), source};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The extra zeroed byte keeps the text terminated even when GL reports a length of 0.
        std::vector<char> log(static_cast<size_t>(len) + 1);
        glGetShaderInfoLog(s, len, nullptr, log.data());
        glDeleteShader(s);
        return Fail(std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data());
    }
    return s;
}

}  // namespace

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

Status GlProgram::Build(const char* vertexSource, const char* fragmentSource, const std::string& defines) {
    Result<GLuint> vs = Compile(GL_VERTEX_SHADER, vertexSource, defines);
    if (!vs) return Fail(vs.error());
    Result<GLuint> fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, defines);
    if (!fs) {
        glDeleteShader(*vs);
        return Fail(fs.error());
    }
    id_ = glCreateProgram();
    glAttachShader(id_, *vs);
    glAttachShader(id_, *fs);
    glLinkProgram(id_);
    // An attached shader is only marked here; GL frees it along with the program.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(len) + 1);
        glGetProgramInfoLog(id_, len, nullptr, log.data());
        glDeleteProgram(id_);
        // Zero keeps the destructor from deleting the program again.
        id_ = 0;
        return Fail(std::string("shader link: ") + log.data());
    }
    return Ok();
}

GLint GlProgram::Uniform(const char* name) {
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    GLint loc = glGetUniformLocation(id_, name);
    // A name GL does not know gives -1, which is cached too and which glUniform calls ignore.
    uniforms_.emplace(name, loc);
    return loc;
}

}  // namespace torvex::render_internal
