/*
 * Gives each mesh renderer its own serial as it is constructed, counting up from 1.
 */
#include "platform/render/mesh_renderer.h"

#include <atomic>

namespace torvex {

namespace {
std::atomic<uint64_t> nextSerial{1};
}

MeshRenderer::MeshRenderer() : serial_(nextSerial++) {}

}  // namespace torvex
