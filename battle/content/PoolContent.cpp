/*
 * Checks a pool's JSON into PoolData, registers a template that builds its objects, and lists the
 * pools for a pool manager. Read makes sure that the node paths given for sounds and for the
 * explosion point exist. Register then keeps the data, and BuildPoolObject works from it whenever
 * the template's builder runs. Entries pairs the remembered pools with their templates from
 * Resources. The list of pools is shared by the whole program and lasts until Clear.
 */
#include "PoolContent.h"

#include "battle/robot/BulletBehaviour.h"
#include "battle/robot/SoundEffectController.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"

#include <fmt/format.h>

namespace GamePlay {

namespace {
std::vector<std::shared_ptr<const PoolData>>& registered() {
    static std::vector<std::shared_ptr<const PoolData>> pools;
    return pools;
}

// The nodes are built first because the audio clips and the explosion point are looked up by path
// below the root.
void BuildPoolObject(GameObject& root, const PoolData& pool) {
    root.SetLayer(LayerMask::NameToLayer("Effects"));
    for (const NodeData& node : pool.nodes) BuildNode(node, &root.transform());
    for (const std::string& name : pool.texts)
        GameObject::Create(name, &root.transform())->AddComponent<Text>();
    if (pool.returnAfter) root.AddComponent<PoolReturnTimer>()->seconds = *pool.returnAfter;
    if (!pool.audioClips.empty()) {
        auto* sounds = root.AddComponent<SoundEffectController>();
        // The file's order is kept, since a clip's place in the list is its id.
        for (const std::string& path : pool.audioClips)
            sounds->audioClips.push_back(
                root.transform().Find(path)->gameObject()->GetComponent<AudioSource>());
    }
    if (pool.rocket) {
        auto* body = root.AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        body->SetConstraints(RigidbodyConstraints::FreezeRotation);
        auto* collider = root.AddComponent<CapsuleCollider>();
        collider->SetDirection(2);
        collider->SetRadius(pool.rocket->radius);
        // A capsule as high as twice its radius is a sphere: radius 0.5 gives height 1.
        collider->SetHeight(2 * pool.rocket->radius);
        collider->SetIsTrigger(true);
        auto* rocket = root.AddComponent<BulletBehaviour>();
        rocket->explosionSpawn = pool.rocket->explosionSpawn.empty()
                                     ? &root.transform()
                                     : root.transform().Find(pool.rocket->explosionSpawn);
    }
}
}  // namespace

// Runs on each activation, so a copy taken out again starts a new wait.
void PoolReturnTimer::OnEnable() { StartCoroutine(ReturnLater()); }

Routine PoolReturnTimer::ReturnLater() {
    co_await WaitForSeconds{seconds};
    gameObject()->SetActive(false);
}

PoolData PoolContent::Read(const ContentNode& root) {
    PoolData p;
    p.file = root.file();
    p.key = root["key"].String();
    p.size = root["size"].Integer();
    // Zero is allowed. The field is fetched again only so that the message names it.
    if (p.size < 0) root["size"].Fail("must not be negative");
    p.expandable = root.Bool("expandable", false);
    if (auto parent = root.Find("parent")) p.parent = parent->String();
    if (auto after = root.Find("returnAfter")) p.returnAfter = after->PositiveNumber();
    const MaterialTable materials =
        root.Has("materials") ? ReadMaterials(root["materials"]) : MaterialTable{};
    if (auto nodes = root.Find("nodes")) p.nodes = ReadNodes(*nodes, materials, NodeKind::Robot);
    if (auto texts = root.Find("texts"))
        for (const ContentNode& t : texts->Items()) p.texts.push_back(t.String());
    if (auto clips = root.Find("audioClips")) {
        for (const ContentNode& c : clips->Items()) {
            const std::string path = c.String();
            // Checked here because BuildPoolObject uses the node it finds by this path without a
            // test.
            const NodeData* node = FindNode(p.nodes, path);
            if (!node || !node->audio) c.Fail(fmt::format("names no node with an audio (\"{}\")", path));
            p.audioClips.push_back(path);
        }
    }
    if (auto rocket = root.Find("rocket")) {
        RocketData r;
        r.radius = (*rocket)["radius"].PositiveNumber();
        if (auto spawn = rocket->Find("explosionSpawn")) {
            r.explosionSpawn = spawn->String();
            if (!FindNode(p.nodes, r.explosionSpawn))
                (*spawn).Fail(fmt::format("names no node (\"{}\")", r.explosionSpawn));
        }
        p.rocket = r;
    }
    return p;
}

void PoolContent::Register(std::shared_ptr<const PoolData> pool) {
    auto& pools = registered();
    // A pool with the same key is replaced, and the new one goes to the end of the list.
    std::erase_if(pools, [&](const auto& p) { return p->key == pool->key; });
    // The builder holds its own share of the pool data, so the data outlives Clear for as long as
    // the template is kept. The pool is moved into the list only after its key has been used here.
    Resources::Register(fmt::format("{}{}", kFolder, pool->key),
                        Template(pool->key, [pool](GameObject& root) { BuildPoolObject(root, *pool); }));
    pools.push_back(std::move(pool));
}

std::vector<PoolEntry> PoolContent::Entries() {
    std::vector<PoolEntry> out;
    for (auto& p : registered())
        if (const Template* t = Resources::Load(fmt::format("{}{}", kFolder, p->key)))
            out.push_back({p->key, *t, p->size, p->parent, p->expandable});
    return out;
}

void PoolContent::Clear() { registered().clear(); }

}  // namespace GamePlay
