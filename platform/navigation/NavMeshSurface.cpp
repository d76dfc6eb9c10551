/*
 * Builds a mesh for the object and offers it to the engine's NavigationWorld while enabled,
 * keeping the data through a disable.
 */
#include "NavMeshSurface.h"

#include "NavigationWorld.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"

NavMeshSurface::~NavMeshSurface() {
    if (world_) world_->Unuse(*this);
}

bool NavMeshSurface::BuildNavMesh() {
    auto data = BuildNavMeshData(*gameObject(), settings_);
    if (!data) return false;
    // Replaced only after success: a failed build leaves the earlier mesh and its version as they
    // were.
    data_ = std::move(data);
    builtVersion_ = Transform::LatestVersion();
    if (world_) world_->Use(*this);
    return true;
}

bool NavMeshSurface::MovedSinceBuild() const { return data_ && !transform()->UnwrittenSince(builtVersion_); }

int NavMeshSurface::polygonCount() const { return data_ ? data_->polygons : 0; }

void NavMeshSurface::OnEnable() {
    world_ = &Engine::current().Service<NavigationWorld>();
    // A first build already calls Use; the repeat below changes nothing.
    if (!data_ && !BuildNavMesh()) return;
    world_->Use(*this);
}

void NavMeshSurface::OnDisable() {
    if (!world_) return;
    world_->Unuse(*this);
    world_ = nullptr;
}
