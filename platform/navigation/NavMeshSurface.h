#pragma once
// Holds the nav mesh of a battlefield. When enabled it builds the mesh from the colliders under its
// object (once; later enables reuse it) and puts it in use; when disabled or destroyed it takes it out
// of use. Agents on a mesh that goes away stop; they join the next mesh put in use. A battlefield moved
// as a whole after the build (placed on a detected floor: its transform or a parent's written) has its
// mesh built again where it now is.
#include "NavMesh.h"
#include "platform/core/Component.h"

#include <cstdint>
#include <memory>

class NavigationWorld;
struct NavMeshData;

class NavMeshSurface : public Component {
public:
    NavMeshSurface() = default;
    explicit NavMeshSurface(const NavMeshBuildSettings& settings) : settings_(settings) {}
    ~NavMeshSurface() override;

    const NavMeshBuildSettings& settings() const { return settings_; }
    void SetSettings(const NavMeshBuildSettings& settings) { settings_ = settings; }

    // (Re)builds from the colliders under this object now; puts the mesh in use when enabled.
    bool BuildNavMesh();
    bool built() const { return data_ != nullptr; }
    // Polygons of the built mesh (0 when none).
    int polygonCount() const;
    // The transform of this object or of a parent was written since the mesh was built.
    bool MovedSinceBuild() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationWorld;
    NavMeshBuildSettings settings_;
    std::shared_ptr<NavMeshData> data_;
    uint64_t builtVersion_ = 0;  // Transform::LatestVersion() after the build
    NavigationWorld* world_ = nullptr;
};
