/*
 * Maps backend error codes to Russian sentences through a compile-time table that
 * ReturnErrorDescription searches. Each code has a constant, a matching constant ending in
 * _des_ru, and an entry in pairs; a new code needs all three and a larger array size, since only
 * entries in pairs are found. A known code yields a view of static text, while an unknown one
 * yields the caller's own view, which is valid only as long as the caller's buffer.
 */
#pragma once
// The player's sentence for each error code the backend answers with. A code the table does not know is
// shown as it came, so that the player at least sees that.
#include <array>
#include <string_view>
#include <utility>

// Holds only static members, so no instance is needed to use it.
struct ErrorDescription {
    static constexpr std::string_view ALREADY_SIGNED = "ALREADY_SIGNED";
    // Says that the login has already been done.
    static constexpr std::string_view ALREADY_SIGNED_des_ru = "ВХОД УЖЕ ВЫПОЛНЕН";
    static constexpr std::string_view NO_PERMISSION = "NO_PERMISSION";
    // Reports an access rights error.
    static constexpr std::string_view NO_PERMISSION_des_ru = "ОШИБКА ПРАВ ДОСТУПА";
    static constexpr std::string_view BAD_REQUEST = "BAD_REQUEST";
    // Reads "internal error", the same sentence as for INTERNAL_ERROR, so the two cannot be told
    // apart on screen.
    static constexpr std::string_view BAD_REQUEST_des_ru = "ВНУТРЕННЯЯ ОШИБКА";
    static constexpr std::string_view OLD_VERSION = "OLD_VERSION";
    // Tells the player that the game is out of date and asks for an update.
    static constexpr std::string_view OLD_VERSION_des_ru =
        "ВЫ ИСПОЛЬЗУЕТЕ УСТАРЕВШУЮ ВЕРИСЮ ИГРЫ, ПОЖАЛУЙСТА, ОБНОВИТЕ ПРИЛОЖЕНИЕ";
    static constexpr std::string_view BAD_CREDENTIALS = "BAD_CREDENTIALS";
    static constexpr std::string_view BAD_CREDENTIALS_des_ru = "ОШИБКА ВХОДА";
    static constexpr std::string_view BAD_NAME = "BAD_NAME";
    // Reads "login error", exactly as for BAD_CREDENTIALS, so the player is not told that the name
    // was the cause.
    static constexpr std::string_view BAD_NAME_des_ru = "ОШИБКА ВХОДА";
    static constexpr std::string_view ALREADY_OWNED = "ALREADY_OWNED";
    static constexpr std::string_view ALREADY_OWNED_des_ru = "УЖЕ КУПЛЕНО";
    static constexpr std::string_view ITEM_MISSING = "ITEM_MISSING";
    // Calls it a synchronisation error: the item does not exist.
    static constexpr std::string_view ITEM_MISSING_des_ru = "ОШИБКА СИНХРОНИЗАЦИИ, ПРЕДМЕТА НЕ СУЩЕСТВУЕТ";
    static constexpr std::string_view WRONG_ITEM = "WRONG_ITEM";
    // Mentions only a transaction error, not the item.
    static constexpr std::string_view WRONG_ITEM_des_ru = "ОШИБКА ТРАНЗАКЦИИ";
    static constexpr std::string_view NO_FUNDS = "NO_FUNDS";
    // Says there is not enough money for the purchase.
    static constexpr std::string_view NO_FUNDS_des_ru = "НЕДОСТАТОЧНО СРЕДСТВ ДЛЯ ПОКУПКИ";
    static constexpr std::string_view PRICE_MISMATCH = "PRICE_MISMATCH";
    // Reports an error in calculating the price.
    static constexpr std::string_view PRICE_MISMATCH_des_ru = "ОШИБКА РАСЧЁТА ЦЕНЫ";
    static constexpr std::string_view USER_EXISTS = "USER_EXISTS";
    // Reads "authorisation error" and does not say that the user exists.
    static constexpr std::string_view USER_EXISTS_des_ru = "ОШИБКА АВТОРИЗАЦИИ";
    static constexpr std::string_view SPAM = "SPAM";
    // Asks the player to wait a few seconds and try again.
    static constexpr std::string_view SPAM_des_ru =
        "ПОЖАЛУЙСТА, ПОДОЖДИТЕ НЕСКОЛЬКО СЕКУНД И ПОПРОБУЙТЕ СНОВА";
    static constexpr std::string_view INTERNAL_ERROR = "INTERNAL_ERROR";
    static constexpr std::string_view INTERNAL_ERROR_des_ru = "ВНУТРЕННЯЯ ОШИБКА";
    static constexpr std::string_view WRONG_PASSWORD = "WRONG_PASSWORD";
    // The sentence speaks of resetting statistics, so it fits a wrong password in that operation
    // and would mislead at an ordinary login.
    static constexpr std::string_view WRONG_PASSWORD_des_ru = "ОШИБКА АВТОРИЗАЦИИ ПРИ СБРОСЕ СТАТИСТИКИ";
    static constexpr std::string_view INVALID_PACK = "INVALID_PACK";
    // Reports an error while buying a pack.
    static constexpr std::string_view INVALID_PACK_des_ru = "ОШИБКА ПРИ ПОКУПКЕ ПАКЕТА";
    static constexpr std::string_view TOO_MANY_FRIENDS = "TOO_MANY_FRIENDS";
    // The friend texts use a word meaning "comrade"; a new one should use it too.
    static constexpr std::string_view TOO_MANY_FRIENDS_des_ru = "ПРЕВЫШЕН ЛИМИТ НА КОЛИЧЕСТВО СОРАТНИКОВ";
    static constexpr std::string_view USER_NOT_FOUND = "USER_NOT_FOUND";
    // Says the account does not exist.
    static constexpr std::string_view USER_NOT_FOUND_des_ru = "НЕСУЩЕСТВУЮЩИЙ АККАУНТ";
    static constexpr std::string_view ALREADY_FRIENDS = "ALREADY_FRIENDS";
    static constexpr std::string_view ALREADY_FRIENDS_des_ru = "СОРАТНИК УЖЕ ДОБАВЛЕН";
    static constexpr std::string_view WAITING_CONFIRMATION = "WAITING_CONFIRMATION";
    // Says the request has already been sent.
    static constexpr std::string_view WAITING_CONFIRMATION_des_ru = "ЗАПРОС УЖЕ ОТПРАВЛЕН";
    static constexpr std::string_view FRIEND_NOT_ONLINE = "FRIEND_NOT_ONLINE";
    static constexpr std::string_view FRIEND_NOT_ONLINE_des_ru = "СОРАТНИК НЕ В ИГРЕ";
    static constexpr std::string_view FRIEND_ALREADY_PLAYING = "FRIEND_ALREADY_PLAYING";
    // Concerns the friend's match and asks the player to wait for its end; ALREADY_PLAYING below
    // speaks of a game that is not finished, without mentioning a friend.
    static constexpr std::string_view FRIEND_ALREADY_PLAYING_des_ru =
        "СОРАТНИК УЖЕ В МАТЧЕ, ДОЖДИТЕСЬ ЕГО ЗАВЕРШЕНИЯ";
    static constexpr std::string_view ALREADY_PLAYING = "ALREADY_PLAYING";
    static constexpr std::string_view ALREADY_PLAYING_des_ru = "ИГРА НЕ ЗАВЕРШЕНА, ПОЖАЛУЙСТА, ПОДОЖДИТЕ";
    static constexpr std::string_view NO_SERVERS_AVAILABLE = "NO_SERVERS_AVAILABLE";
    // Says no free game servers were found.
    static constexpr std::string_view NO_SERVERS_AVAILABLE_des_ru = "НЕ НАЙДЕНО СВОБОДНЫХ ИГРОВЫХ СЕРВЕРОВ";
    static constexpr std::string_view NOT_IN_GAME = "NOT_IN_GAME";
    // Worded as a failure to send the match results, not as the player being outside a game.
    static constexpr std::string_view NOT_IN_GAME_des_ru = "ОШИБКА ОТПРАВКИ РЕЗУЛЬТАТОВ МАТЧА";
    static constexpr std::string_view NOT_SINGLEPLAYER = "NOT_SINGLEPLAYER";
    // Reads "nice try", so the player learns nothing about the cause; the code itself has to be
    // looked up elsewhere.
    static constexpr std::string_view NOT_SINGLEPLAYER_des_ru = "ХОРОШАЯ ПОПЫТКА";

    // Every pair, in the order in which codes are compared.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 26> pairs{{
        {ALREADY_SIGNED, ALREADY_SIGNED_des_ru},
        {NO_PERMISSION, NO_PERMISSION_des_ru},
        {BAD_REQUEST, BAD_REQUEST_des_ru},
        {OLD_VERSION, OLD_VERSION_des_ru},
        {BAD_CREDENTIALS, BAD_CREDENTIALS_des_ru},
        {BAD_NAME, BAD_NAME_des_ru},
        {ALREADY_OWNED, ALREADY_OWNED_des_ru},
        {ITEM_MISSING, ITEM_MISSING_des_ru},
        {WRONG_ITEM, WRONG_ITEM_des_ru},
        {NO_FUNDS, NO_FUNDS_des_ru},
        {PRICE_MISMATCH, PRICE_MISMATCH_des_ru},
        {USER_EXISTS, USER_EXISTS_des_ru},
        {SPAM, SPAM_des_ru},
        {INTERNAL_ERROR, INTERNAL_ERROR_des_ru},
        {WRONG_PASSWORD, WRONG_PASSWORD_des_ru},
        {INVALID_PACK, INVALID_PACK_des_ru},
        {TOO_MANY_FRIENDS, TOO_MANY_FRIENDS_des_ru},
        {USER_NOT_FOUND, USER_NOT_FOUND_des_ru},
        {ALREADY_FRIENDS, ALREADY_FRIENDS_des_ru},
        {WAITING_CONFIRMATION, WAITING_CONFIRMATION_des_ru},
        {FRIEND_NOT_ONLINE, FRIEND_NOT_ONLINE_des_ru},
        {FRIEND_ALREADY_PLAYING, FRIEND_ALREADY_PLAYING_des_ru},
        {ALREADY_PLAYING, ALREADY_PLAYING_des_ru},
        {NO_SERVERS_AVAILABLE, NO_SERVERS_AVAILABLE_des_ru},
        {NOT_IN_GAME, NOT_IN_GAME_des_ru},
        {NOT_SINGLEPLAYER, NOT_SINGLEPLAYER_des_ru},
    }};

    // The text of the first code equal to `code` (exact case), or `code` itself.
    static std::string_view ReturnErrorDescription(std::string_view code);
};
