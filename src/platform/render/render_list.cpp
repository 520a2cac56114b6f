/*
 * Turns the live scenes into the plain lists that one frame draws. Gather walks the running scene
 * and the kept objects, sends static meshes to RebuildStatics when their set has changed, and
 * refills the moving items, sun and lamps on every call. Static batches persist between calls,
 * guarded by a signature of renderer serials, while staticGeneration_ tells a reader when to fetch
 * them again. Colours of lights are made linear here, but materials are passed on as they are.
 */
#include "platform/render/render_list.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/engine/scene_manager.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"

namespace torvex {

// Uses a plain 2.2 power, the inverse of the shaders' final encoding: 0.5 becomes about 0.218.
// Clamping first keeps a negative channel from giving NaN, and also caps bright ones at 1, so
// extra brightness has to come from an intensity.
Color ToLinear(const Color& c) {
    auto f = [](float v) { return std::pow(std::clamp(v, 0.0f, 1.0f), 2.2f); };
    return {f(c.r), f(c.g), f(c.b), c.a};
}

namespace {

// Borrowed pointers into the scenes, used only within one Gather call.
struct Found {
    std::vector<MeshRenderer*> renderers;
    std::vector<Light*> lights;
};

// Appends in scene order, which the static signature and the choice of sun both depend on.
// Inactive objects and disabled components are left out, so switching a static renderer on or off
// changes the signature.
void Collect(const Scene& scene, Found& out) {
    for (const auto& g : scene.objects()) {
        if (g->destroyed() || !g->activeInHierarchy()) continue;
        for (const auto& c : g->components()) {
            if (!c->enabled) continue;
            if (auto* r = dynamic_cast<MeshRenderer*>(c.get())) {
                // Gather dereferences the mesh without a check, so a renderer lacking one must
                // stop here.
                if (r->mesh && !r->mesh->indices.empty()) out.renderers.push_back(r);
            } else if (auto* l = dynamic_cast<Light*>(c.get())) {
                out.lights.push_back(l);
            }
        }
    }
}

/// A lamp's mesh glows with it, so it cannot sit in a batch that never changes.
bool Batchable(const MeshRenderer& r) { return r.isStatic && !r.GetComponent<Light>(); }

}  // namespace

// The running scene is collected before the kept objects, so its directional light wins over a
// kept one.
void RenderList::Gather(SceneManager& scenes) {
    Found found;
    Collect(scenes.active(), found);
    Collect(scenes.kept(), found);
    camera_ = FindActiveCamera(scenes);

    // Static renderers by serial: the same list means the same batches.
    std::vector<uint64_t> signature;
    std::vector<MeshRenderer*> statics;
    for (MeshRenderer* r : found.renderers)
        if (Batchable(*r)) {
            signature.push_back(r->serial());
            statics.push_back(r);
        }
    // Order counts as well as membership: serials 3, 5 becoming 5, 3 rebuilds. Moving a static
    // renderer or editing its material leaves the serials alone and so goes unnoticed, as does a
    // new staticCellSize.
    if (signature != staticSignature_ || (staticGeneration_ == 0 && !statics.empty())) {
        staticSignature_ = std::move(signature);
        RebuildStatics(statics);
    }

    dynamic_.clear();
    for (MeshRenderer* r : found.renderers) {
        if (Batchable(*r)) continue;
        DrawItem item;
        item.mesh = r->mesh;
        item.material = &r->material;
        item.model = WorldMatrix(r->transform());
        // The box is refitted around the transformed corners, so a rotated mesh may get a looser
        // box than its vertices need.
        item.bounds = r->mesh->bounds().Transformed(item.model);
        item.castShadows = r->castShadows;
        item.sceneryShare = r->sceneryShare;
        // Lamps come this way even when marked static, so switching one changes only its glow and
        // never forces a rebuild.
        if (const Light* l = r->GetComponent<Light>(); l && l->lit()) {
            Color c = ToLinear(l->color);
            float k = std::max(l->intensity, 0.0f) * 2.0f;  // a lamp reads brighter than its light
            item.glow = {c.r * k, c.g * k, c.b * k, 1};
        }
        dynamic_.push_back(std::move(item));
    }

    // The settings supply the sun until a lit directional light replaces its direction, colour and
    // intensity together.
    sunDirection_ = settings_.sunDirection;
    Color sun = ToLinear(settings_.sunColor);
    float sunK = settings_.sunIntensity;
    points_.clear();
    bool sunFound = false;
    for (const Light* l : found.lights) {
        if (!l->lit()) continue;
        if (l->kind == Light::Kind::Directional) {
            // The first directional light in scene order is the sun; later ones add nothing.
            if (sunFound) continue;
            sunFound = true;
            sunDirection_ = l->transform().forward().normalized();
            sun = ToLinear(l->color);
            sunK = l->intensity;
        } else {
            Color c = ToLinear(l->color);
            points_.push_back({l->transform().position(), {c.r * l->intensity, c.g * l->intensity, c.b * l->intensity, 1},
                               l->range});
        }
    }
    sunColor_ = {sun.r * sunK, sun.g * sunK, sun.b * sunK, 1};

    // Nearest lamps first; stable, so equal distances keep scene order from frame to frame.
    if (camera_ && static_cast<int>(points_.size()) > settings_.maxPointLights) {
        const Vector3 eye = camera_->transform().position();
        // Squared distances order the same as true ones and save the square roots.
        std::stable_sort(points_.begin(), points_.end(), [&](const PointLightItem& a, const PointLightItem& b) {
            return (a.position - eye).sqrMagnitude() < (b.position - eye).sqrMagnitude();
        });
    }
    // Without a camera the first lamps in scene order are kept. The max stops a negative limit
    // from turning into a huge size in the cast.
    if (static_cast<int>(points_.size()) > settings_.maxPointLights)
        points_.resize(static_cast<size_t>(std::max(settings_.maxPointLights, 0)));
}

// Starts over from nothing: each mesh is moved to world space, divided among ground patches, and
// each part is appended to the batch that shares its key.
void RenderList::RebuildStatics(const std::vector<MeshRenderer*>& renderers) {
    ++staticGeneration_;
    statics_.clear();
    // Batches keyed by (material, cell, shadow flag, scenery share); materials compared whole. A map on the
    // key's index keeps the batch order the same from run to run.
    struct Key {
        size_t material;
        int cx, cz;
        bool shadows;
        float share;
        bool operator<(const Key& o) const {
            return std::tie(material, cx, cz, shadows, share) < std::tie(o.material, o.cx, o.cz, o.shadows, o.share);
        }
    };
    // Material offers equality but no ordering, so its index in this list stands for it in the
    // key.
    std::vector<Material> materials;
    std::map<Key, size_t> batchOf;
    // The floor of 1 m keeps a zero or negative setting out of the divisions below.
    const float cell = std::max(settings_.staticCellSize, 1.0f);

    for (MeshRenderer* r : renderers) {
        const Mesh& src = *r->mesh;
        auto mi = std::find(materials.begin(), materials.end(), r->material);
        size_t material = static_cast<size_t>(mi - materials.begin());
        if (mi == materials.end()) materials.push_back(r->material);

        Mesh world;
        world.Append(src, WorldMatrix(r->transform()));
        // A mesh that fits in a patch goes whole to the patch under its middle; a larger one
        // (a road) splits, each triangle to the patch under its own middle.
        auto patchOf = [cell](const Vector3& p) {
            // Floor, not a plain cast: with 160 m cells x = -10 belongs to patch -1, whereas
            // truncation would put it in patch 0 and make the patches around the origin double
            // width.
            return std::pair{static_cast<int>(std::floor(p.x / cell)), static_cast<int>(std::floor(p.z / cell))};
        };
        const Bounds whole = world.bounds();
        // Height is ignored because patches divide only the ground plane.
        const bool fits = whole.size().x <= cell && whole.size().z <= cell;
        std::map<std::pair<int, int>, Mesh> parts;
        for (size_t i = 0; i + 2 < world.indices.size(); i += 3) {
            Vector3 c = (world.positions[world.indices[i]] + world.positions[world.indices[i + 1]] +
                         world.positions[world.indices[i + 2]]) / 3.0f;
            auto& part = parts[patchOf(fits ? whole.center() : c)];
            for (size_t k = 0; k < 3; ++k) part.indices.push_back(world.indices[i + k]);
        }
        for (auto& [at, part] : parts) {
            Key key{material, at.first, at.second, r->castShadows, r->sceneryShare};
            // The candidate index is the slot the push below will fill, so the two must stay
            // together; for a known key it is ignored and the existing index comes back.
            auto [it, added] = batchOf.try_emplace(key, statics_.size());
            if (added) statics_.push_back({r->material, std::make_shared<Mesh>(), {}, r->castShadows, r->sceneryShare});
            StaticBatch& batch = statics_[it->second];
            // Copy only the vertices this part uses, renumbered.
            std::map<uint32_t, uint32_t> remap;
            Mesh piece;
            const bool colors = !world.colors.empty(), uvs = !world.uvs.empty();
            for (uint32_t idx : part.indices) {
                // The new number is the count of vertices copied so far, so indices 7, 9, 7 become
                // 0, 1, 0 and the shared vertex is copied once.
                auto [r2, fresh] = remap.try_emplace(idx, static_cast<uint32_t>(piece.positions.size()));
                if (fresh) {
                    piece.positions.push_back(world.positions[idx]);
                    piece.normals.push_back(world.normals[idx]);
                    if (colors) piece.colors.push_back(world.colors[idx]);
                    if (uvs) piece.uvs.push_back(world.uvs[idx]);
                }
                piece.indices.push_back(r2->second);
            }
            // No matrix is passed, as the piece is already in world coordinates.
            batch.mesh->Append(piece);
            // The box grows from the actual vertices, since a mesh placed by its middle can
            // overhang its patch.
            batch.bounds.Encapsulate(piece.bounds());
        }
    }
}

}  // namespace torvex
