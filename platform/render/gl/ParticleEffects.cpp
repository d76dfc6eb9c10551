#include "ParticleEffects.h"

#include <algorithm>
#include <cmath>

namespace {

struct Style {
    std::string_view kind;
    int count;          // particles of a point emitter
    float life;         // seconds one particle lives in a looping effect; 0: a burst over `duration`
    Vector3 direction;  // in the emitter's frame
    float spread;       // 0: along `direction`, 1: a hemisphere about it, 2: any direction
    float speedMin, speedMax;
    float gravity;  // world units / s^2 along world Y
    float drag;     // fraction of the speed lost per second
    float sizeStart, sizeEnd;
    float jitter;  // radius of the start positions about the emitter
    bool additive;
    float perArea;     // for emitters over a surface: particles per square world unit (capped)
    float brightness;  // of an additive particle; dense bursts are dimmer so that they keep their colour
};

// Sizes are world units; speeds world units per second.
constexpr Style kStyles[] = {
    {"muzzle_flash", 8, 0, {0, 0, 1}, 0.25f, 3, 9, 0, 0.5f, 0.55f, 0.9f, 0.05f, true, 0, 0.9f},
    {"rocket_launch", 16, 0, {0, 0, -1}, 0.5f, 2, 7, 0, 1.2f, 0.6f, 1.8f, 0.1f, true, 0, 0.6f},
    {"sparks", 18, 0, {0, 1, 0}, 1.0f, 4, 9, -9.81f, 0.3f, 0.22f, 0.08f, 0.05f, true, 0, 1},
    {"explosion", 28, 0, {0, 1, 0}, 2.0f, 2, 7, 0.6f, 1.5f, 1.4f, 4.0f, 0.4f, true, 0, 0.4f},
    {"dust", 10, 0.9f, {0, 1, 0}, 1.0f, 0.3f, 1.2f, 0, 0.8f, 0.8f, 2.2f, 0.8f, false, 0, 1},
    {"smoke", 12, 1.6f, {0, 1, 0}, 0.3f, 0.8f, 1.8f, 0, 0.3f, 0.7f, 2.4f, 0.25f, false, 0, 1},
    {"acceleration", 12, 0.35f, {0, 0, -1}, 0.2f, 4, 7, 0, 0, 0.5f, 0.15f, 0.1f, true, 0, 0.8f},
    {"fire", 16, 0.8f, {0, 1, 0}, 0.25f, 1, 2.2f, 0, 0, 0.9f, 0.3f, 0.35f, true, 0, 0.55f},
    {"rocket_trail", 12, 0.5f, {0, 0, -1}, 0.15f, 1, 3, 0, 0.5f, 0.3f, 0.9f, 0.05f, true, 0, 0.7f},
    {"immortal_shield", 10, 2.0f, {0, 1, 0}, 2.0f, 0.1f, 0.3f, 0, 0, 1.6f, 1.9f, 2.2f, false, 0, 1},
    {"fountain", 90, 1.4f, {0, 1, 0}, 0.22f, 5, 7.5f, -9.81f, 0, 0.6f, 1.3f, 0.3f, false, 0, 1},
    {"waterfall", 48, 1.6f, {0, 0, 1}, 0.1f, 1, 2, -9.81f, 0, 0.6f, 1.2f, 0, false, 0.08f, 1},
    {"river", 40, 4.0f, {0, 0, -1}, 0, 1.5f, 2.5f, 0, 0, 1.2f, 1.6f, 0, false, 0.02f, 1},
};
constexpr Style kGeneric = {"", 8, 1.0f, {0, 1, 0}, 1.0f, 0.5f, 1.5f, 0, 0.5f, 0.5f, 1.0f, 0.2f, false, 0, 1};
constexpr int kMaxAreaParticles = 160;

const Style* Find(std::string_view kind) {
    for (const Style& s : kStyles)
        if (s.kind == kind) return &s;
    return nullptr;
}

// A repeatable number in 0..1 for particle `i`, draw `k` of an effect.
float Rand(uint64_t seed, int i, int k) {
    uint64_t h = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(i) * 0xBF58476D1CE4E5B9ull +
                 static_cast<uint64_t>(k) * 0x94D049BB133111EBull;
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return static_cast<float>(h >> 40) / static_cast<float>(1ull << 24);
}

// A direction about `axis` within the style's spread.
Vector3 Scatter(const Style& s, uint64_t seed, int i) {
    const float u = Rand(seed, i, 1), v = Rand(seed, i, 2);
    const float cosTheta = 1 - std::min(s.spread, 2.0f) * u;
    const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    const float phi = 6.2831853f * v;
    // Any vector not along the axis gives the other two directions of the frame.
    const Vector3 axis = s.direction;
    const Vector3 helper = std::abs(axis.y) > 0.9f ? Vector3::right() : Vector3::up();
    const Vector3 t = Vector3::Cross(axis, helper).normalized(), b = Vector3::Cross(axis, t);
    return axis * cosTheta + t * (sinTheta * std::cos(phi)) + b * (sinTheta * std::sin(phi));
}

// Distance travelled after `age` seconds at `speed` losing `drag` of it per second.
float Travel(float speed, float drag, float age) {
    if (drag <= 0) return speed * age;
    const float k = drag * 3;
    return speed * (1 - std::exp(-k * age)) / k;
}

// Brightness over a particle's life (0..1): quick rise, then a fade.
float Fade(float u) { return std::clamp(u * 8, 0.0f, 1.0f) * (1 - u) * (1 - u * 0.3f); }

}  // namespace

bool IsAdditiveEffect(std::string_view kind) {
    const Style* s = Find(kind);
    return s && s->additive;
}

bool IsKnownEffect(std::string_view kind) { return Find(kind) != nullptr; }

void EmitParticles(const EffectInstance& e, std::vector<Particle>& out) {
    const Style* found = Find(e.kind);
    Style s = found ? *found : kGeneric;
    const bool overArea = s.perArea > 0 && (e.area.x > 0 || e.area.z > 0);
    int count = s.count;
    if (overArea) {
        count =
            std::clamp(static_cast<int>(4 * e.area.x * e.area.z * s.perArea), s.count / 4, kMaxAreaParticles);
        // Falling water runs down its surface, whichever way the surface tilts.
        if (s.gravity < 0) {
            Vector3 downhill = Quaternion::Inverse(e.rotation) * Vector3::down();
            downhill.y = 0;
            if (downhill.sqrMagnitude() > 1e-4f) s.direction = downhill.normalized();
        }
    }

    // A looping effect, or a style with particles of their own life, keeps spawning; a burst starts all at
    // once and lives for the play's duration.
    const bool continuous = s.life > 0;
    const float life = continuous ? s.life : std::max(e.duration, 0.01f);
    for (int i = 0; i < count; ++i) {
        float age;
        if (continuous) {
            const float phase = Rand(e.seed, i, 0) * life;
            age = std::fmod(e.time + phase, life);
            // A one-shot play spawns only while it lasts, and not before it started.
            const float born = e.time - age;
            if (born < 0 || (!e.loop && born > e.duration)) continue;
        } else {
            // A looping burst starts again every duration.
            const float t = e.loop ? std::fmod(e.time, life) : e.time;
            age = t - Rand(e.seed, i, 0) * life * 0.15f;
            if (age < 0 || age >= life) continue;
        }
        const float u = age / life;

        Vector3 start;
        if (overArea) {
            start = {(Rand(e.seed, i, 3) * 2 - 1) * e.area.x, e.area.y + 0.05f,
                     (Rand(e.seed, i, 4) * 2 - 1) * e.area.z};
        } else {
            start = Vector3(Rand(e.seed, i, 3) - 0.5f, Rand(e.seed, i, 4) - 0.5f, Rand(e.seed, i, 5) - 0.5f) *
                    (2 * s.jitter);
        }
        const float speed = s.speedMin + (s.speedMax - s.speedMin) * Rand(e.seed, i, 6);
        Vector3 local = start + Scatter(s, e.seed, i) * Travel(speed, s.drag, age);
        Vector3 world = e.position + e.rotation * local;
        world.y += 0.5f * s.gravity * age * age;

        const float size = s.sizeStart + (s.sizeEnd - s.sizeStart) * u;
        Color c = e.color;
        c.a *= Fade(u) * (s.additive ? s.brightness : 1.0f);
        // A blast cools from its colour towards a dark smoke.
        if (e.kind == "explosion") c = Color::Lerp(c, Color(0.2f, 0.18f, 0.16f, c.a), u * u);
        // Running water shows as flecks of foam, lighter than the water they ride on.
        if (overArea) c = Color::Lerp(c, Color(1, 1, 1, c.a), 0.6f);
        out.push_back({world, size * (0.8f + 0.4f * Rand(e.seed, i, 7)), c});
    }
}
