/*
 * Checks the server error window from two sides: the text it builds from an error's code, and what
 * its two buttons do. Both tests open it through Show with an RpcErrorData. The text can be read
 * straight after that call, but the buttons need one frame before they react to a click.
 */
#include "lobby/ServerErrorModalWindow.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "profile/SoundController.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcErrorData;

TEST(ServerErrorModalWindowTest, ShowsThePrefixALineBreakAndTheCodesSentence) {
    Engine engine;
    struct Case {
        const char* code;
        const char* shown;
    } cases[] = {
        {"NO_FUNDS", "ОШИБКА ЗАПРОСА К СЕРВЕРУ: \n НЕДОСТАТОЧНО СРЕДСТВ ДЛЯ ПОКУПКИ"},
        {"BAD_NAME", "ОШИБКА ЗАПРОСА К СЕРВЕРУ: \n ОШИБКА ВХОДА"},
        {"INTERNAL_ERROR", "ОШИБКА ЗАПРОСА К СЕРВЕРУ: \n ВНУТРЕННЯЯ ОШИБКА"},
        {"no_funds", "ОШИБКА ЗАПРОСА К СЕРВЕРУ: \n no_funds"},
        {"NEW_CODE", "ОШИБКА ЗАПРОСА К СЕРВЕРУ: \n NEW_CODE"},
        {"", "ОШИБКА ЗАПРОСА К СЕРВЕРУ: \n "},  // an error with no code
    };
    // The details are "x" in each case and appear in no expected text: the code alone decides the
    // sentence. Codes match by exact case, so NO_FUNDS gets its sentence while no_funds is shown
    // as it came, like the unknown NEW_CODE.
    for (const Case& c : cases) {
        ServerErrorModalWindow* window =
            ServerErrorModalWindow::Show(RpcErrorData{.code = c.code, .details = "x"});
        ASSERT_TRUE(window->descriptionText);
        EXPECT_EQ(window->descriptionText->text, c.shown);
        Object::DestroyImmediate(window->gameObject());
    }
}

TEST(ServerErrorModalWindowTest, EitherButtonPlaysItsSoundAndClosesTheWindow) {
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "confirm" : "close");
        Engine engine;
        SoundController* sounds = SoundController::inst();
        ServerErrorModalWindow* window = ServerErrorModalWindow::Show(RpcErrorData{.code = "SPAM"});
        // Taken before the clicks, because this Ref turns false once its object is destroyed and
        // the last check depends on that.
        Ref<GameObject> object = window->gameObject();
        ASSERT_TRUE(object->GetComponent<Canvas>());
        EXPECT_EQ(object->GetComponent<Canvas>()->sortingOrder, ServerErrorModalWindow::kSortingOrder);
        int closed = 0;
        window->closed += Delegate<void()>(&closed, [&] { ++closed; });
        engine.RunFrame();  // the buttons are wired when the window first shows
        (confirm ? window->confirmBtn : window->closeBtn)->Click();
        (confirm ? window->closeBtn : window->confirmBtn)->Click();  // already closing: nothing more
        // The second click must neither raise closed again nor play the other sound.
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(sounds->acceptSource->playCount(), confirm ? 1 : 0);
        EXPECT_EQ(sounds->declineSource->playCount(), confirm ? 0 : 1);
        engine.RunFrame();
        EXPECT_FALSE(object);
    }
}

}  // namespace
