/*
 * Feeds hand-built EffectInstance values to EmitParticles and judges the returned particles by
 * number, place, size and colour, without a window. The looks are registered while this unit's
 * constants are initialised, and the tests reach them by kind name through the Effect and Emit
 * helpers. Beyond those looks the tests share no state, so their order does not matter.
 */
#include "platform/render/gl/ParticleEffects.h"

#include "platform/render/EffectLooks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The test's own looks: a forward flash, a blast that cools, a rising loop and a stream over a surface.
const bool kLooks = [] {
    // These values are positional and depend on the member order of EffectLook: the count and the
    // life come first, the speed range and the start and end size follow later, and the single
    // bool is the additive flag. A member added in between would shift the numbers after it.
    EffectLooks::Register("t_flash",
                          {8, 0, {0, 0, 1}, 0.25f, 3, 9, 0, 0.5f, 0.55f, 0.9f, 0.05f, true, 0, 0.9f});
    EffectLook blast{28, 0, {0, 1, 0}, 2.0f, 2, 7, 0.6f, 1.5f, 1.4f, 4.0f, 0.4f, true, 0, 0.4f};
    blast.cooling = Color(0.2f, 0.18f, 0.16f, 1);
    EffectLooks::Register("t_blast", blast);
    EffectLooks::Register("t_smoke",
                          {12, 1.6f, {0, 1, 0}, 0.3f, 0.8f, 1.8f, 0, 0.3f, 0.7f, 2.4f, 0.25f, false, 0, 1});
    EffectLooks::Register("t_stream",
                          {40, 4.0f, {0, 0, -1}, 0, 1.5f, 2.5f, 0, 0, 1.2f, 1.6f, 0, false, 0.02f, 1});
    // The value itself is not used; initialising the constant is what runs the registrations.
    return true;
}();

// The position lies off the origin, so tests have to measure offsets from it, and the seed is
// fixed, so two calls differ only by their arguments.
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
    const auto a = Emit(Effect("t_blast", 0.3f, 0.8f));
    const auto b = Emit(Effect("t_blast", 0.3f, 0.8f));
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].size, b[i].size);
        EXPECT_EQ(a[i].color, b[i].color);
    }
    // Only the seed changes here, so a moved first particle shows that the scatter depends on it.
    EffectInstance other = Effect("t_blast", 0.3f, 0.8f);
    other.seed = 43;
    EXPECT_NE(Emit(other)[0].position, a[0].position);
}

TEST(ParticleEffectsTest, EveryRegisteredKindDrawsWhilePlayingAndABurstIsGoneAfterItsDuration) {
    struct Case {
        const char* kind;
        float duration;
        bool loop;
        bool additive;
    } cases[] = {
        {"t_flash", 0.1f, false, true},
        {"t_blast", 0.8f, false, true},
        {"t_smoke", 1.5f, false, false},
        {"t_stream", 1, true, false},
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
            // The late moment leaves room for particles that outlive the emission: t_smoke is
            // sampled at 1.5 * 3 + 2 = 6.5, well past its duration of 1.5 plus its life of 1.6.
            EXPECT_TRUE(Emit(Effect(c.kind, c.duration * 3 + 2, c.duration, false)).empty()) << "a play ends";
        }
    }
    EXPECT_FALSE(IsKnownEffect("confetti"));
    EXPECT_FALSE(Emit(Effect("confetti", 0.5f)).empty()) << "an unknown kind still shows something";
}

// A look that cools turns its particles from the effect's colour towards the cooling colour with age.
TEST(ParticleEffectsTest, ACoolingLookDarkensWithAge) {
    // An empty list gives 0 / 0, a NaN that fails the comparisons below; the ASSERTs on both lists
    // report that case more clearly.
    auto meanRed = [](const std::vector<Particle>& ps) {
        float sum = 0;
        for (const Particle& p : ps) sum += p.color.r;
        return sum / static_cast<float>(ps.size());
    };
    const auto young = Emit(Effect("t_blast", 0.1f, 0.8f)), old = Emit(Effect("t_blast", 0.7f, 0.8f));
    ASSERT_FALSE(young.empty());
    ASSERT_FALSE(old.empty());
    // The effect's red is 1 and the cooling red 0.2, so a full change would be 0.8; a drop of more
    // than 0.2 is far beyond rounding.
    EXPECT_LT(meanRed(old), meanRed(young) - 0.2f);
    EXPECT_NEAR(meanRed(Emit(Effect("t_flash", 0.09f, 0.1f))), 1.0f, 1e-5f)
        << "a look without cooling keeps it";
}

TEST(ParticleEffectsTest, AFlashLeavesAlongTheEmittersForward) {
    EffectInstance e = Effect("t_flash", 0.05f, 0.1f);
    e.rotation = Quaternion::Euler(0, 90, 0);  // forward is world +X
    const auto particles = Emit(e);
    ASSERT_FALSE(particles.empty());
    float meanX = 0;
    // The mean is used because a single particle may stray from the axis within the look's spread.
    for (const Particle& p : particles) meanX += p.position.x - e.position.x;
    EXPECT_GT(meanX / static_cast<float>(particles.size()), 0.1f);
}

TEST(ParticleEffectsTest, ASurfaceEffectSpreadsOverItsAreaWithACountByAreaAndACap) {
    EffectInstance river = Effect("t_stream", 10, 1, true);
    river.area = {12, 2.5f, 132};
    const auto wide = Emit(river);
    river.area = {3, 2.5f, 3};
    const auto small = Emit(river);
    EXPECT_GT(wide.size(), small.size());
    // The footprint grows from 3 * 3 = 9 to 12 * 132 = 1584, 176 times as large, yet the count has
    // to stay within 160.
    EXPECT_LE(wide.size(), 160u);
    river.area = {12, 2.5f, 132};
    for (const Particle& p : wide) {
        // The bounds read area as reaching outwards from the position: 12 to either side in x,
        // with 0.5 of slack, and 2.5 up to the face.
        EXPECT_LE(std::abs(p.position.x - river.position.x), 12.5f);
        EXPECT_NEAR(p.position.y, river.position.y + 2.5f, 0.2f) << "on the surface's top face";
    }
}

}  // namespace
