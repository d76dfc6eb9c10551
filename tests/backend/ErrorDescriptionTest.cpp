/*
 * Tests the lookup that turns a backend error code into the Russian text shown to the player. One
 * test checks chosen codes, the other walks the whole table and passes its codes back through the
 * lookup.
 */
#include "backend/ErrorDescription.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ErrorDescriptionTest, KnownCodesGiveTheirTextAndOthersComeBackAsTheyAre) {
    struct Case {
        std::string_view code;
        std::string_view shown;
    } cases[] = {
        {"NO_FUNDS", "НЕДОСТАТОЧНО СРЕДСТВ ДЛЯ ПОКУПКИ"},
        {"BAD_NAME", "ОШИБКА ВХОДА"},
        {"BAD_CREDENTIALS", "ОШИБКА ВХОДА"},
        {"BAD_REQUEST", "ВНУТРЕННЯЯ ОШИБКА"},
        {"INTERNAL_ERROR", "ВНУТРЕННЯЯ ОШИБКА"},
        {"ALREADY_SIGNED", "ВХОД УЖЕ ВЫПОЛНЕН"},
        {"NOT_SINGLEPLAYER", "ХОРОШАЯ ПОПЫТКА"},
        {"PRICE_MISMATCH", "ОШИБКА РАСЧЁТА ЦЕНЫ"},
        {"no_funds", "no_funds"},
        {"NO_FUNDS ", "NO_FUNDS "},
        {"SOMETHING_NEW", "SOMETHING_NEW"},
        {"", ""},
    };
    // Matching is exact: lower case or a trailing space makes a code unknown, and an unknown code
    // is returned unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorDescription::ReturnErrorDescription(c.code), c.shown) << c.code;
}

TEST(ErrorDescriptionTest, EveryPairIsItsCodeAndItsConstants) {
    EXPECT_EQ(ErrorDescription::ALREADY_SIGNED, "ALREADY_SIGNED");
    EXPECT_EQ(ErrorDescription::ALREADY_SIGNED_des_ru, "ВХОД УЖЕ ВЫПОЛНЕН");
    // The first and last entries pin both ends of the table's order.
    EXPECT_EQ(ErrorDescription::pairs.front().first, ErrorDescription::ALREADY_SIGNED);
    EXPECT_EQ(ErrorDescription::pairs.back().first, ErrorDescription::NOT_SINGLEPLAYER);
    std::set<std::string_view> codes;
    for (const auto& [code, text] : ErrorDescription::pairs) {
        // insert reports false for a code already in the set, so a duplicate fails here by name.
        EXPECT_TRUE(codes.insert(code).second) << code;
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_EQ(ErrorDescription::ReturnErrorDescription(code), text) << code;
    }
    // Adding or removing a pair means changing this count too.
    EXPECT_EQ(codes.size(), 26u);
}

}  // namespace
