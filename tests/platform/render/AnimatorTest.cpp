/*
 * Drives one Animator through its values stored by name: a float that was never set reads as 0,
 * the latest write to a name wins, and an animation set counts as present once controller has been
 * given a name.
 */
#include "platform/core/Runtime.h"
#include "platform/render/Animator.h"

#include <gtest/gtest.h>

namespace {

TEST(AnimatorTest, KeepsFloatsAndTriggersByNameAndKnowsWhetherItHasAnAnimationSet) {
    Engine engine;
    auto* animator = GameObject::Create("Robot")->AddComponent<Animator>();
    EXPECT_FALSE(animator->hasAnimationSet());
    animator->controller = "walker";
    EXPECT_TRUE(animator->hasAnimationSet());

    EXPECT_EQ(animator->GetFloat("MoveSpeed"), 0);
    animator->SetFloat("MoveSpeed", 3.5f);
    animator->SetFloat("Angle", -20);
    animator->SetFloat("MoveSpeed", 1.25f);
    EXPECT_EQ(animator->GetFloat("MoveSpeed"), 1.25f);
    EXPECT_EQ(animator->GetFloat("Angle"), -20);

    EXPECT_FALSE(animator->IsTriggerSet("Death"));
    animator->SetTrigger("Death");
    animator->SetTrigger("Death");
    EXPECT_TRUE(animator->IsTriggerSet("Death"));
    EXPECT_EQ(animator->TriggerCount("Death"), 2);
    animator->ResetTrigger("Death");
    EXPECT_FALSE(animator->IsTriggerSet("Death"));
    // Resetting clears the pending state but not the tally, so both SetTrigger calls still count.
    EXPECT_EQ(animator->TriggerCount("Death"), 2);
    animator->ResetTrigger("Never");
    EXPECT_EQ(animator->TriggerCount("Never"), 0);
}

}  // namespace
