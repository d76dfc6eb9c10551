/*
 * Reads the parts that content files share, materials and trees of nodes, and builds those trees
 * as scene objects. ReadNodes descends through ReadList and ReadNode, which call each other for
 * children and pass the parent's record down so that layer and tag can be inherited. FindNode
 * follows a path of names through the finished tree, and BuildNode walks the tree to create the
 * objects. Faults are raised while reading; building takes the data as it stands.
 */
#include "ContentModel.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace GamePlay {

MaterialTable ReadMaterials(const ContentNode& node) {
    MaterialTable out;
    for (auto& [name, m] : node.Fields()) {
        const Color colour = m["color"].Colour();
        Material material;
        if (m.Bool("skin", false)) {
            material = Material::Skinnable(name, colour);
        } else {
            material.name = name;
            material.color = colour;
        }
        // Texture and vectors are applied after the branch, so both kinds of material can have
        // them.
        if (auto t = m.Find("texture")) material.SetTexture("_MainTex", t->String());
        if (auto v = m.Find("vectors"))
            for (auto& [property, value] : v->Fields()) material.SetVector(property, value.Vec4());
        out.emplace(name, std::move(material));
    }
    return out;
}

namespace {

// Declared ahead because ReadNode and ReadList call each other.
std::vector<NodeData> ReadList(const ContentNode& list, const MaterialTable& materials, NodeKind kind,
                               const NodeData* parent);

EffectData ReadEffect(const ContentNode& n) {
    EffectData e;
    e.effect = n["kind"].String();
    if (auto c = n.Find("color")) e.color = c->Colour();
    if (auto d = n.Find("duration")) e.duration = d->PositiveNumber();
    e.loop = n.Bool("loop", false);
    e.playOnAwake = n.Bool("playOnAwake", false);
    return e;
}

AudioData ReadAudio(const ContentNode& n) {
    AudioData a;
    a.clip = n["clip"].String();
    a.volume = n.Number("volume", 1);
    // The default of 1 passes, so whenever this fails the field is present and the message can
    // point at it.
    if (a.volume < 0 || a.volume > 1) n["volume"].Fail("is not between 0 and 1");
    if (auto p = n.Find("pitch")) a.pitch = p->PositiveNumber();
    a.loop = n.Bool("loop", false);
    a.playOnAwake = n.Bool("playOnAwake", false);
    return a;
}

LineData ReadLine(const ContentNode& n) {
    LineData l;
    l.width = n["width"].PositiveNumber();
    if (auto c = n.Find("color")) l.color = c->Colour();
    return l;
}

int ReadLayer(const ContentNode& n) {
    const std::string name = n.String();
    const int layer = LayerMask::NameToLayer(name);
    // A negative number is how NameToLayer answers an unknown name.
    if (layer < 0) n.Fail(fmt::format("\"{}\" is not a layer", name));
    return layer;
}

// `parent` is null for a node at the top of the list. It points to the record the caller is still
// filling, which already has its layer and tag by then.
NodeData ReadNode(const ContentNode& n, const MaterialTable& materials, NodeKind kind,
                  const NodeData* parent) {
    NodeData d;
    d.name = n["name"].String();
    // FindNode would take "a/b" as b beneath a, so such a name could not be found.
    if (d.name.find('/') != std::string::npos) n["name"].Fail("has a '/', which separates names in paths");
    d.position = n["position"].Vec3();
    d.rotation = {n.Number("pitch", 0), n.Number("yaw", 0), n.Number("roll", 0)};
    if (auto s = n.Find("shape")) {
        const std::string text = s->String();
        d.shape = ParsePrimitiveShape(text);
        if (!d.shape) s->Fail(fmt::format("\"{}\" is not box, cylinder or sphere", text));
        d.size = n["size"].Vec3();
        // Written as a negated "all above 0", so a side that is not a number would fail as well as
        // 0 or a negative one.
        if (!(d.size.x > 0 && d.size.y > 0 && d.size.z > 0)) n["size"].Fail("has a side that is not above 0");
        auto m = n["material"];
        d.materialName = m.String();
        auto found = materials.find(d.materialName);
        if (found == materials.end()) m.Fail(fmt::format("\"{}\" is not in materials", d.materialName));
        d.material = found->second;
    } else if (n.Has("size") || n.Has("material")) {
        n.Fail("has a size or a material but no shape");
    }

    // The node's own layer wins, then the parent's, then the default for the kind. A child without
    // a layer under a parent on "Floor" is therefore on "Floor" too.
    if (auto l = n.Find("layer"))
        d.layer = ReadLayer(*l);
    else if (parent)
        d.layer = parent->layer;
    else if (kind == NodeKind::Robot)
        d.layer = LayerMask::NameToLayer("Unit");
    else
        d.layer = ReadLayer(n["layer"]);  // a battlefield object says where it belongs

    // The same order as for the layer, except that a robot's top node without a tag keeps the
    // default of NodeData.
    if (auto t = n.Find("tag"))
        d.tag = t->String();
    else if (parent)
        d.tag = parent->tag;
    else if (kind == NodeKind::Battlefield)
        d.tag = n["tag"].String();

    if (kind == NodeKind::Battlefield) {
        // A battlefield shape is solid unless the file says otherwise. Robot nodes do not pass
        // through here, so a "collider" field on them has no effect.
        d.collider = d.shape.has_value() && n.Bool("collider", true);
        if (!d.shape && n.Has("collider")) n.Fail("has a collider but no shape");
    }
    d.active = n.Bool("active", true);
    if (kind == NodeKind::Robot) d.inWreck = n.Bool("wreck", true);
    if (auto e = n.Find("effect")) d.effect = ReadEffect(*e);
    if (auto a = n.Find("audio")) d.audio = ReadAudio(*a);
    if (auto l = n.Find("line")) d.line = ReadLine(*l);
    // Children are read last because they inherit layer and tag through the pointer to `d`. The
    // pointer is used only while they are being read, so returning `d` afterwards is fine.
    if (auto c = n.Find("children")) d.children = ReadList(*c, materials, kind, &d);
    return d;
}

// Names are unique among siblings, so that a path of names finds one node.
std::vector<NodeData> ReadList(const ContentNode& list, const MaterialTable& materials, NodeKind kind,
                               const NodeData* parent) {
    std::vector<NodeData> out;
    // The set is new for each list, so the same name may appear again under a different parent.
    std::set<std::string, std::less<>> names;
    for (auto& n : list.Items()) {
        out.push_back(ReadNode(n, materials, kind, parent));
        if (!names.insert(out.back().name).second)
            n["name"].Fail(fmt::format("\"{}\" is given to two objects of the same parent", out.back().name));
    }
    return out;
}

}  // namespace

std::vector<NodeData> ReadNodes(const ContentNode& list, const MaterialTable& materials, NodeKind kind) {
    return ReadList(list, materials, kind, nullptr);
}

// Takes one name off the path per round and goes down one level: "Body/Gun" finds Body among the
// roots, then Gun among its children. An empty path or a name without a match gives null. The
// result points into `roots` and is valid only while that tree is unchanged.
const NodeData* FindNode(const std::vector<NodeData>& roots, std::string_view path) {
    const std::vector<NodeData>* level = &roots;
    const NodeData* found = nullptr;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        found = nullptr;
        for (auto& n : *level)
            if (n.name == name) found = &n;
        if (!found) return nullptr;
        level = &found->children;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return found;
}

namespace {

constexpr int kCylinderSides = 16;

// A closed prism approximating a cylinder of the given extents, standing on local Y, centred.
void CylinderMesh(Vector3 size, std::vector<Vector3>& vertices, std::vector<int>& indices) {
    const float rx = size.x / 2, rz = size.z / 2, hy = size.y / 2;
    vertices.push_back({0, -hy, 0});
    vertices.push_back({0, hy, 0});
    for (int i = 0; i < kCylinderSides; ++i) {
        // Corners start at +Z and turn towards +X: corner 4 of 16 is at 90 degrees, which gives x
        // = rx and z = 0. The corners lie on the full outline, and the flat sides run slightly
        // inside it.
        const float a = 2 * Mathf::PI * static_cast<float>(i) / kCylinderSides;
        vertices.push_back({rx * std::sin(a), -hy, rz * std::cos(a)});
        vertices.push_back({rx * std::sin(a), hy, rz * std::cos(a)});
    }
    for (int i = 0; i < kCylinderSides; ++i) {
        // Vertices 0 and 1 are the centres of the caps, and corner i has its bottom at 2 + 2i and
        // its top right after. The remainder closes the ring: side 15 joins 32 and 33 back to 2
        // and 3. In all there are 34 vertices and 64 triangles.
        const int b0 = 2 + 2 * i, t0 = b0 + 1;
        const int b1 = 2 + 2 * ((i + 1) % kCylinderSides), t1 = b1 + 1;
        indices.insert(indices.end(), {0, b1, b0});               // bottom cap
        indices.insert(indices.end(), {1, t0, t1});               // top cap
        indices.insert(indices.end(), {b0, b1, t1, b0, t1, t0});  // side
    }
}

void AddCollider(GameObject& go, PrimitiveShape shape, Vector3 size) {
    switch (shape) {
        case PrimitiveShape::Box:
            go.AddComponent<BoxCollider>()->SetSize(size);
            break;
        case PrimitiveShape::Sphere:
            // The longest side sets the radius, so a size of 2, 3, 2 gets 1.5 and the collider
            // encloses the whole extent.
            go.AddComponent<SphereCollider>()->SetRadius(std::max({size.x, size.y, size.z}) / 2);
            break;
        case PrimitiveShape::Cylinder: {
            // No cylinder shape in the physics layer: a prism keeps its full width down to the ground,
            // where a capsule would narrow and let rays and robots past.
            std::vector<Vector3> vertices;
            std::vector<int> indices;
            CylinderMesh(size, vertices, indices);
            go.AddComponent<MeshCollider>()->SetMesh(std::move(vertices), std::move(indices));
            break;
        }
    }
}

}  // namespace

// Builds the node, then its children beneath it by recursion, and returns the node's own object.
GameObject* BuildNode(const NodeData& node, Transform* parent) {
    GameObject* go = GameObject::Create(node.name, parent);
    go->SetLayer(node.layer);
    go->SetTag(node.tag);
    go->transform().SetLocalPosition(node.position);
    go->transform().SetLocalEulerAngles(node.rotation);
    if (node.shape) {
        auto* renderer = go->AddComponent<MeshRenderer>();
        renderer->shape = *node.shape;
        renderer->size = node.size;
        renderer->material = node.material;
        // Adding a collider needs a shape and a size, so it happens only inside this branch.
        if (node.collider) AddCollider(*go, *node.shape, node.size);
    }
    if (node.effect) {
        auto* p = go->AddComponent<ParticleSystem>();
        p->effect = node.effect->effect;
        p->color = node.effect->color;
        p->duration = node.effect->duration;
        p->loop = node.effect->loop;
        p->playOnAwake = node.effect->playOnAwake;
    }
    if (node.audio) {
        auto* a = go->AddComponent<AudioSource>();
        a->clip = node.audio->clip;
        a->volume = node.audio->volume;
        a->pitch = node.audio->pitch;
        a->loop = node.audio->loop;
        a->playOnAwake = node.audio->playOnAwake;
    }
    if (node.line) {
        auto* l = go->AddComponent<LineRenderer>();
        l->width = node.line->width;
        l->color = node.line->color;
        // A tracer is shown only while a shot flies.
        l->SetEnabled(false);
    }
    for (auto& child : node.children) BuildNode(child, &go->transform());
    // Switched off last, so that components and children are attached while this object is still
    // active.
    if (!node.active) go->SetActive(false);
    return go;
}

}  // namespace GamePlay
