// Scene queries and navigation on a battlefield-sized level: a 300 x 300 floor, four border walls and
// 300 obstacle boxes.
//   RaycastBullet      one Physics::Raycast (60 units, default mask), per query
//   RaycastBruteForce  the same rays against the same boxes' bounding boxes, one slab test per box: the
//                      floor a query structure has to beat; per query
//   OverlapSphere60    one sight sensor query (radius 60), per query
//   CrowdStep/N        one fixed step of N robot-sized agents, less the step without agents, per agent
//   PathQuery          one NavMesh::CalculatePath across the level, per query
#include "Ratio.h"
#include "platform/core/Runtime.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Times physics and navigation queries, then compares the results. Each benchmark builds its own
// Engine and calls MakeLevel, which repeats one seeded layout and keeps a plain copy of the block
// bounds in Level for the brute-force loop. Both ray benchmarks walk the same MakeRays list in the
// same order. Afterwards main looks the timings up by benchmark name, so renaming a benchmark
// means changing the strings there too.
constexpr int kObstacles = 300;
constexpr float kHalf = 150;
constexpr int kRays = 1024;

struct Box {
    Vector3 min, max;
};

struct Level {
    std::vector<Box> boxes;
    GameObject* root = nullptr;
};

GameObject* Block(Transform* parent, Vector3 center, Vector3 size, const char* layer, Level& level) {
    GameObject* go = GameObject::Create("Block", parent);
    go->SetLayer(LayerMask::NameToLayer(layer));
    go->transform().SetPosition(center);
    go->AddComponent<BoxCollider>()->SetSize(size);
    level.boxes.push_back({center - size * 0.5f, center + size * 0.5f});
    return go;
}

Level MakeLevel() {
    Level level;
    level.root = GameObject::Create("Battlefield");
    Transform* t = &level.root->transform();
    Block(t, {0, -0.5f, 0}, {2 * kHalf, 1, 2 * kHalf}, "Floor", level);
    // Sides 0 and 1 lie at z = -150 and 150, sides 2 and 3 at x = -150 and 150.
    for (int side = 0; side < 4; ++side) {
        bool alongX = side < 2;
        float s = side % 2 ? 1.0f : -1.0f;
        Block(t, alongX ? Vector3{0, 3, s * kHalf} : Vector3{s * kHalf, 3, 0},
              alongX ? Vector3{2 * kHalf, 6, 2} : Vector3{2, 6, 2 * kHalf}, "Wall", level)
            ->SetTag("Wall");
    }
    // The fixed seed and the left-to-right evaluation of braced lists repeat the layout on each
    // call. Centers stay within 140 and half sizes within 4, so obstacles end by 144, clear of the
    // walls' inner faces at 149. They may overlap each other.
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> pos(-kHalf + 10, kHalf - 10), size(2, 8);
    for (int i = 0; i < kObstacles; ++i) {
        Vector3 s{size(rng), size(rng), size(rng)};
        Block(t, {pos(rng), s.y / 2, pos(rng)}, s, "Obstacle", level);
    }
    return level;
}

struct Ray {
    Vector3 origin, direction;
};

std::vector<Ray> MakeRays() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-kHalf + 5, kHalf - 5), height(1, 3), angle(0, 2 * Mathf::PI),
        tilt(-0.05f, 0.05f);
    std::vector<Ray> rays;
    for (int i = 0; i < kRays; ++i) {
        float a = angle(rng);
        // From height 1 at the steepest downward tilt, 0.05, a ray meets the floor about 20 units
        // out, well within the 60-unit limit.
        rays.push_back(
            {{pos(rng), height(rng), pos(rng)}, Vector3{std::sin(a), tilt(rng), std::cos(a)}.normalized()});
    }
    return rays;
}

// Nearest entry distance of a ray into an axis-aligned box (slab test), or a negative value.
float SlabHit(const Ray& r, const Box& b, float maxDistance) {
    // These bound the part of the ray inside all slabs tested so far. Starting at 0 makes an
    // origin inside the box return 0 and rejects boxes behind the ray, whose exit is negative.
    float t0 = 0, t1 = maxDistance;
    for (int axis = 0; axis < 3; ++axis) {
        float o = r.origin[axis], d = r.direction[axis];
        float lo = axis == 0 ? b.min.x : axis == 1 ? b.min.y : b.min.z;
        float hi = axis == 0 ? b.max.x : axis == 1 ? b.max.y : b.max.z;
        // A ray nearly parallel to these planes can't be divided by d sensibly. It misses if its
        // origin is outside the slab; otherwise this axis sets no limit.
        if (std::fabs(d) < 1e-8f) {
            if (o < lo || o > hi) return -1;
            continue;
        }
        float a = (lo - o) / d, c = (hi - o) / d;
        // A negative direction meets the high plane first: from 10 heading -1 into a slab from 4
        // to 6, a is 6 and c is 4, so they trade places.
        if (a > c) std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
        if (t0 > t1) return -1;
    }
    return t0;
}

void RaycastBullet(benchmark::State& state) {
    Engine engine;
    Level level = MakeLevel();
    auto rays = MakeRays();
    // Runs outside the timed loop, so work done in the engine's first frames isn't charged to the
    // queries.
    engine.RunFrames(2);
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Ray& r = rays[i++ % rays.size()];
        RaycastHit hit;
        hits += Physics::Raycast(r.origin, r.direction, hit, 60);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["items"] = benchmark::Counter(static_cast<double>(state.iterations()));
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(RaycastBullet);

void RaycastBruteForce(benchmark::State& state) {
    Engine engine;
    Level level = MakeLevel();
    auto rays = MakeRays();
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Ray& r = rays[i++ % rays.size()];
        float best = 60;
        int bestBox = -1;
        for (size_t b = 0; b < level.boxes.size(); ++b) {
            // Passing the nearest distance so far as the limit rejects farther boxes early. On a
            // tie the strict comparison below keeps the earlier box.
            float t = SlabHit(r, level.boxes[b], best);
            if (t >= 0 && t < best) {
                best = t;
                bestBox = static_cast<int>(b);
            }
        }
        hits += bestBox >= 0;
        benchmark::DoNotOptimize(bestBox);
    }
    state.counters["items"] = benchmark::Counter(static_cast<double>(state.iterations()));
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(RaycastBruteForce);

void OverlapSphere60(benchmark::State& state) {
    Engine engine;
    Level level = MakeLevel();
    auto rays = MakeRays();
    engine.RunFrames(2);
    size_t i = 0;
    for (auto _ : state) {
        auto found = Physics::OverlapSphere(rays[i++ % rays.size()].origin, 60);
        benchmark::DoNotOptimize(found);
    }
    state.counters["items"] = benchmark::Counter(static_cast<double>(state.iterations()));
}
BENCHMARK(OverlapSphere60);

// One fixed step (physics and crowd) with `agents` agents driving between random places; the agents'
// part is what exceeds the step without agents.
void CrowdStep(benchmark::State& state) {
    Engine engine;
    Level level = MakeLevel();
    level.root->AddComponent<NavMeshSurface>();
    Random::InitState(3);
    const int count = static_cast<int>(state.range(0));
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < count; ++i) {
        Vector3 p;
        NavMesh::FindRandomPointAround(Vector3::zero(), kHalf, p);
        GameObject* go = GameObject::Create("Bot");
        go->transform().SetPosition(p);
        auto* agent = go->AddComponent<NavMeshAgent>();
        agent->SetSpeed(36);
        agent->SetAcceleration(35);
        agent->SetAngularSpeed(180);
        agents.push_back(agent);
    }
    PhysicsWorld& world = engine.Service<PhysicsWorld>();
    for (auto _ : state) {
        for (NavMeshAgent* a : agents) {
            // If no point is found, the agent keeps its target and the search is tried again next
            // step. Choosing targets is timed too, so it counts toward the agents' share.
            if (!a->pathPending() && a->remainingDistance() < 2) {
                Vector3 p;
                if (NavMesh::FindRandomPointAround(a->transform()->position(), 80, p)) a->SetDestination(p);
            }
        }
        world.PhysicsStep(0.02f);
    }
    state.counters["agents"] = count;
}
BENCHMARK(CrowdStep)->Arg(0)->Arg(1)->Arg(16);

void PathQuery(benchmark::State& state) {
    Engine engine;
    Level level = MakeLevel();
    level.root->AddComponent<NavMeshSurface>();
    Random::InitState(5);
    std::vector<Vector3> points(64);
    for (Vector3& p : points) NavMesh::FindRandomPointAround(Vector3::zero(), kHalf, p);
    size_t i = 0;
    for (auto _ : state) {
        NavMeshPath path;
        // The offset pairs different entries, such as 0 with 31 and 40 with 71 % 64 = 7. The pairs
        // repeat after 64 queries.
        NavMesh::CalculatePath(points[i % points.size()], points[(i + 31) % points.size()], path);
        ++i;
        benchmark::DoNotOptimize(path);
    }
    state.counters["items"] = benchmark::Counter(static_cast<double>(state.iterations()));
}
BENCHMARK(PathQuery);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    auto ratio = [&](const char* what, double num, double den) {
        if (num > 0 && den > 0) std::printf("ratio %s = %.3f\n", what, num / den);
    };
    ratio("RaycastBullet / RaycastBruteForce", t["RaycastBullet"], t["RaycastBruteForce"]);
    ratio("OverlapSphere60 / RaycastBullet", t["OverlapSphere60"], t["RaycastBullet"]);
    if (t.count("CrowdStep/0") && t.count("CrowdStep/1") && t.count("CrowdStep/16")) {
        // Subtracting the empty step leaves the agents' cost. With 100000 ns for none, 110000 for
        // one and 180000 for 16, a lone agent costs 10000 and one in the crowd 5000, a ratio of
        // 0.5. Noise can make a difference zero or negative, and then ratio prints nothing.
        double base = t["CrowdStep/0"];
        double perAgent16 = (t["CrowdStep/16"] - base) / 16, single = t["CrowdStep/1"] - base;
        std::printf(
            "agent step in a crowd of 16: %.2f us; a lone agent's step: %.2f us; a path query: %.2f us\n",
            perAgent16 / 1000, single / 1000, t["PathQuery"] / 1000);
        ratio("agent step in a crowd of 16 / lone agent step", perAgent16, single);
        ratio("agent step in a crowd of 16 / PathQuery", perAgent16, t["PathQuery"]);
    }
    benchmark::Shutdown();
    return 0;
}
