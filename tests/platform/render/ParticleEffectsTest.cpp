#include "platform/render/gl/ParticleEffects.h"

#include <gtest/gtest.h>

#include <string>

namespace {

EffectInstance Effect(std::string_view kind, float time, float duration = 1, bool loop = false) {
    EffectInstance e;
    e.kind = kind;
    e.position = {10, 0, 5};
    e.color = Color(1, 0.8f, 0.4f, 1);
    e.time = time;
    e.duration = duration;
    e.loop = loop;
    e.seed = 42;
    return e;
}

std::vector<Particle> Emit(const EffectInstance& e) {
    std::vector<Particle> out;
    EmitParticles(e, out);
    return out;
}

TEST(ParticleEffectsTest, TheSameEffectAtTheSameTimeGivesTheSameParticles) {
    const auto a = Emit(Effect("explosion", 0.3f, 0.8f));
    const auto b = Emit(Effect("explosion", 0.3f, 0.8f));
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].size, b[i].size);
        EXPECT_EQ(a[i].color, b[i].color);
    }
    EffectInstance other = Effect("explosion", 0.3f, 0.8f);
    other.seed = 43;
    EXPECT_NE(Emit(other)[0].position, a[0].position);
}

TEST(ParticleEffectsTest, EveryKindOfTheContentDrawsWhilePlayingAndABurstIsGoneAfterItsDuration) {
    struct Case {
        const char* kind;
        float duration;
        bool loop;
        bool additive;
    } cases[] = {
        {"muzzle_flash", 0.1f, false, true}, {"rocket_launch", 0.6f, false, true},
        {"sparks", 0.3f, false, true},       {"explosion", 0.8f, false, true},
        {"dust", 1, false, false},           {"smoke", 1.5f, false, false},
        {"acceleration", 1.5f, false, true}, {"fire", 1, true, true},
        {"rocket_trail", 1, true, true},     {"immortal_shield", 1, true, false},
        {"fountain", 1, true, false},        {"waterfall", 1, true, false},
        {"river", 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_TRUE(IsKnownEffect(c.kind));
        EXPECT_EQ(IsAdditiveEffect(c.kind), c.additive);
        EXPECT_FALSE(Emit(Effect(c.kind, c.duration * 0.5f, c.duration, c.loop)).empty());
        for (const Particle& p : Emit(Effect(c.kind, c.duration * 0.5f, c.duration, c.loop))) {
            EXPECT_GT(p.size, 0);
            EXPECT_GE(p.color.a, 0);
            EXPECT_LE(p.color.a, 1);
        }
        if (c.loop) {
            EXPECT_FALSE(Emit(Effect(c.kind, 100.0f, c.duration, true)).empty()) << "a loop keeps going";
        } else {
            EXPECT_TRUE(Emit(Effect(c.kind, c.duration * 3 + 2, c.duration, false)).empty()) << "a play ends";
        }
    }
    EXPECT_FALSE(IsKnownEffect("confetti"));
    EXPECT_FALSE(Emit(Effect("confetti", 0.5f)).empty()) << "an unknown kind still shows something";
}

TEST(ParticleEffectsTest, AMuzzleFlashLeavesAlongTheEmittersForward) {
    EffectInstance e = Effect("muzzle_flash", 0.05f, 0.1f);
    e.rotation = Quaternion::Euler(0, 90, 0);  // forward is world +X
    const auto particles = Emit(e);
    ASSERT_FALSE(particles.empty());
    float meanX = 0;
    for (const Particle& p : particles) meanX += p.position.x - e.position.x;
    EXPECT_GT(meanX / static_cast<float>(particles.size()), 0.1f);
}

TEST(ParticleEffectsTest, ASurfaceEffectSpreadsOverItsAreaWithACountByAreaAndACap) {
    EffectInstance river = Effect("river", 10, 1, true);
    river.area = {12, 2.5f, 132};
    const auto wide = Emit(river);
    river.area = {3, 2.5f, 3};
    const auto small = Emit(river);
    EXPECT_GT(wide.size(), small.size());
    EXPECT_LE(wide.size(), 160u);
    river.area = {12, 2.5f, 132};
    for (const Particle& p : wide) {
        EXPECT_LE(std::abs(p.position.x - river.position.x), 12.5f);
        EXPECT_NEAR(p.position.y, river.position.y + 2.5f, 0.2f) << "on the water's top face";
    }
}

}  // namespace
