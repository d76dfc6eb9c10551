#pragma once
// Records of the content files that describe object trees: materials and nodes. A node is an empty
// pivot or a primitive shape, with optional effect, sound and line data; battlefields and robot
// models are both written as trees of nodes.
#include "ContentReader.h"

#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class GameObject;
class Transform;

namespace GamePlay {

struct EffectData {
    std::string effect;
    Color color = Color::white();
    float duration = 1;  // seconds
    bool loop = false;
    bool playOnAwake = false;
};

struct AudioData {
    std::string clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;
};

struct LineData {
    float width = 0.2f;  // world units
    Color color = Color::white();
};

struct NodeData {
    std::string name;
    Vector3 position;
    Vector3 rotation;  // Euler degrees: pitch, yaw, roll
    std::optional<PrimitiveShape> shape;
    Vector3 size = Vector3::one();  // extents of the shape, world units
    std::string materialName;
    Material material;
    int layer = 0;
    std::string tag = "Untagged";
    bool collider = false;  // solid: blocks movement, sight and the nav mesh
    bool active = true;
    bool inWreck = true;  // copied into the robot's wreck
    std::optional<EffectData> effect;
    std::optional<AudioData> audio;
    std::optional<LineData> line;
    std::vector<NodeData> children;
};

using MaterialTable = std::map<std::string, Material, std::less<>>;

// "materials": {"name": {"color": "#RRGGBB", "skin": true, "texture": "...", "vectors": {...}}}.
MaterialTable ReadMaterials(const ContentNode& node);

enum class NodeKind {
    Battlefield,  // layer and tag given on top-level nodes; shapes are solid unless "collider": false
    Robot,        // layer "Unit" unless given; shapes are never solid (the robot has one collider)
};

// Reads a list of nodes; children inherit the layer and tag of their parent unless they give their own.
std::vector<NodeData> ReadNodes(const ContentNode& list, const MaterialTable& materials, NodeKind kind);

// Finds a node by a path of names ("Head/Muzzle") below a list of roots.
const NodeData* FindNode(const std::vector<NodeData>& roots, std::string_view path);

// Creates the object of a node and its children under `parent`, with their renderers, effects,
// sounds, lines and (for solid shapes) static colliders.
GameObject* BuildNode(const NodeData& node, Transform* parent);

}  // namespace GamePlay
