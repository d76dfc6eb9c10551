/*
 * Checks that vibration requests are counted while an engine lives, that a request writes its
 * running number to the debug log, and that the next engine starts again from zero.
 */
#include "platform/core/Runtime.h"
#include "platform/services/Vibration.h"

#include <gtest/gtest.h>

namespace {

TEST(VibrationTest, EachRequestIsCountedPerEngineAndLoggedAtDebugLevel) {
    {
        Engine engine;
        EXPECT_EQ(Vibration::RequestCount(), 0);
        LogCapture log;
        Vibration::Vibrate();
        Vibration::Vibrate();
        EXPECT_EQ(Vibration::RequestCount(), 2);
        EXPECT_EQ(log.Count(LogLevel::Debug, "Vibration: request 2"), 1);
    }
    Engine next;
    EXPECT_EQ(Vibration::RequestCount(), 0);
}

}  // namespace
