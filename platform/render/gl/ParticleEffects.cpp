#include "ParticleEffects.h"

#include "platform/render/EffectLooks.h"

#include <algorithm>
#include <cmath>

namespace {

// A kind nobody registered: a generic puff.
const EffectLook kGeneric{};
constexpr int kMaxAreaParticles = 160;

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
Vector3 Scatter(const EffectLook& s, uint64_t seed, int i) {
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
    const EffectLook* s = EffectLooks::Find(kind);
    return s && s->additive;
}

bool IsKnownEffect(std::string_view kind) { return EffectLooks::Find(kind) != nullptr; }

void EmitParticles(const EffectInstance& e, std::vector<Particle>& out) {
    const EffectLook* found = EffectLooks::Find(e.kind);
    EffectLook s = found ? *found : kGeneric;
    const bool overArea = s.perArea > 0 && (e.area.x > 0 || e.area.z > 0);
    int count = s.count;
    if (overArea) {
        count =
            std::clamp(static_cast<int>(4 * e.area.x * e.area.z * s.perArea), s.count / 4, kMaxAreaParticles);
        // Particles falling over a surface run down it, whichever way it tilts.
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
        if (s.cooling) c = Color::Lerp(c, Color(s.cooling->r, s.cooling->g, s.cooling->b, c.a), u * u);
        // Particles over a surface show as flecks lighter than the surface they ride on.
        if (overArea) c = Color::Lerp(c, Color(1, 1, 1, c.a), 0.6f);
        out.push_back({world, size * (0.8f + 0.4f * Rand(e.seed, i, 7)), c});
    }
}
