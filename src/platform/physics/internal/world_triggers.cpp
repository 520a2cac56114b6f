// Trigger overlaps: found from Bullet's contact manifolds of the step just taken, kept as a
// sorted list of (trigger, other side), and reported when they begin or end.

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/physics/internal/world_impl.h"

namespace torvex::physics_internal {

namespace {

/// The collider of `obj` that a contact point names (`index` is a compound's child).
ColliderRec* ColliderOf(const btCollisionObject* obj, int index) {
    auto kind = static_cast<OwnerKind>(obj->getUserIndex());
    if (kind != OwnerKind::Body) return static_cast<ColliderRec*>(obj->getUserPointer());
    auto* b = static_cast<BodyRec*>(obj->getUserPointer());
    if (index >= 0 && static_cast<size_t>(index) < b->solids.size() && b->solids[static_cast<size_t>(index)])
        return b->solids[static_cast<size_t>(index)];
    for (ColliderRec* c : b->solids)
        if (c) return c;
    return nullptr;
}

bool IsTrigger(const btCollisionObject* obj) {
    return (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

void TellObject(GameObject& g, Collider& other, bool enter) {
    // By index: a callback may add components.
    for (size_t i = 0; i < g.components().size(); ++i) {
        if (g.destroyed() || !g.activeInHierarchy()) return;
        Component* c = g.components()[i].get();
        if (!c->enabled) continue;
        if (enter)
            c->OnTriggerEnter(other);
        else
            c->OnTriggerExit(other);
    }
}

/// Tells the side of `self`: its object, and its body's object when that is another one.
void TellSide(ColliderRec& self, Collider& other, bool enter) {
    GameObject& g = self.component->gameObject();
    TellObject(g, other, enter);
    if (self.body) {
        GameObject& bodyObject = self.body->component->gameObject();
        if (&bodyObject != &g) TellObject(bodyObject, other, enter);
    }
}

bool SameKey(const Overlap& a, const Overlap& b) {
    return a.triggerSerial == b.triggerSerial && a.sideSerial == b.sideSerial;
}

}  // namespace

void WorldImpl::ForgetOverlaps(uint32_t serial) {
    std::erase_if(overlaps, [serial](const Overlap& o) {
        return o.triggerSerial == serial || o.sideSerial == serial || o.other->serial == serial;
    });
}

void WorldImpl::UpdateOverlaps() {
    std::vector<Overlap>& now = scratchOverlaps;
    now.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        const bool ta = IsTrigger(a), tb = IsTrigger(b);
        if (!ta && !tb) continue;
        int touching = -1;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            if (m->getContactPoint(p).getDistance() < 0) {
                touching = p;
                break;
            }
        }
        if (touching < 0) continue;
        const btManifoldPoint& pt = m->getContactPoint(touching);
        ColliderRec* ca = ColliderOf(a, pt.m_index0);
        ColliderRec* cb = ColliderOf(b, pt.m_index1);
        if (!ca || !cb || !ca->active || !cb->active) continue;
        // The trigger's side; when both are triggers, the one that joined first.
        const bool aIsTrigger = ta && (!tb || ca->serial < cb->serial);
        ColliderRec* trigger = aIsTrigger ? ca : cb;
        ColliderRec* other = aIsTrigger ? cb : ca;
        if (trigger->body && trigger->body == other->body) continue;
        now.push_back({trigger->serial, other->body ? other->body->serial : other->serial, trigger, other});
    }
    // One overlap per trigger and side, naming the side's earliest collider that touches.
    std::sort(now.begin(), now.end(), [](const Overlap& x, const Overlap& y) {
        if (!SameKey(x, y)) return x < y;
        return x.other->serial < y.other->serial;
    });
    now.erase(std::unique(now.begin(), now.end(), SameKey), now.end());

    std::vector<Overlap> ended, begun;
    size_t i = 0, j = 0;
    while (i < overlaps.size() || j < now.size()) {
        if (j == now.size() || (i < overlaps.size() && overlaps[i] < now[j])) {
            ended.push_back(overlaps[i++]);
        } else if (i == overlaps.size() || now[j] < overlaps[i]) {
            begun.push_back(now[j++]);
        } else {
            now[j].other = overlaps[i].other;  // enter and leave name the same collider
            ++i;
            ++j;
        }
    }
    overlaps.swap(now);
    if (ended.empty() && begun.empty()) return;

    // Records stay valid through the callbacks: components leave the world only when their
    // objects are removed at the end of the frame.
    for (const Overlap& o : ended) {
        TellSide(*o.trigger, *o.other->component, false);
        TellSide(*o.other, *o.trigger->component, false);
    }
    for (const Overlap& o : begun) {
        TellSide(*o.trigger, *o.other->component, true);
        TellSide(*o.other, *o.trigger->component, true);
    }
}

}  // namespace torvex::physics_internal
