/*
 * Tests reading backend records from JSON and writing them back. Unknown keys are skipped and
 * missing or null values fall back to defaults, both without logging, while a value of the wrong
 * type fails the whole read with one error line. Most tests go through FromJsonText, which returns
 * an empty result on failure and logs the reason; ReadText and Read fill an existing record and
 * hand the error back as a string. A LogCapture must exist before the read whose lines it is to
 * see.
 */
#include "backend/RecordJson.h"

#include "backend/Records.h"
#include "backend/Rpc.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using RecordJson::FromJsonText;
using RecordJson::ToJsonText;

TEST(RecordJsonTest, KeysTheRecordDoesNotHaveAreDropped) {
    LogCapture log;
    // Unknown keys stand at several depths here: bonus inside a pack, real_packs beside
    // free_packs, and extra and discounts at the top. The null and the array among them must not
    // matter either.
    const auto shop = FromJsonText<Shop>(R"({"packs":{"free_packs":{"P":{"cost":5,"bonus":[1,2]}},
        "real_packs":{"X":{"price":"0.99 USD"}},"extra":null},"prices":{"units":{}},"discounts":[{"a":1}]})");
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->packs->free_packs->at("P").cost, 5);
    // Writing shows what was kept: bonus and real_packs are gone, while currency and contains,
    // absent from the input, appear with their default values.
    EXPECT_EQ(ToJsonText(*shop->packs), R"({"free_packs":{"P":{"currency":"","cost":5,"contains":null}}})");
    EXPECT_TRUE(shop->prices->units->empty());
    EXPECT_EQ(log.Lines().size(), 0u);

    // Nesting under an unknown key is never walked, however deep.
    std::string deep = R"({"xp":5,"junk":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
    // A reader that recursed into 200000 nested arrays could run out of stack.
    const auto info = FromJsonText<PlayerInfoData>(deep);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->xp, 5);
}

TEST(RecordJsonTest, MissingKeysAndNullsLeaveDefaults) {
    LogCapture log;
    const auto empty = FromJsonText<ClientInfoData>("{}");
    // An empty object is a valid record. It is different from a failed read, which would give no
    // record at all.
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->newly_created);
    EXPECT_FALSE(empty->player_info);
    EXPECT_TRUE(empty->item_classes.empty());
    EXPECT_FALSE(empty->shop);
    EXPECT_FALSE(empty->battle_params);

    // Optional values sent as null read as none and do not disturb the fields around them.
    const auto type = FromJsonText<TypesData>(R"({"id":"UNIT_3","name":null,"stats":{"power":5,"armor":null},
        "base_price":700,"price_progression":null,"_default":null,"variation_map":null,"host_unit":null,
        "variation_value":2})");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->id, "UNIT_3");
    EXPECT_FALSE(type->name);
    EXPECT_EQ(type->stats->power, 5);
    // A null number becomes 0, while power beside it keeps its 5.
    EXPECT_EQ(type->stats->armor, 0);
    EXPECT_EQ(type->base_price, 700);
    EXPECT_FALSE(type->price_progression);
    EXPECT_FALSE(type->_default);
    EXPECT_FALSE(type->variation_map);
    EXPECT_FALSE(type->host_unit);
    EXPECT_EQ(type->variation_value, 2);

    // A null text reads as no text; a null list as an empty one; a null row keeps its position; a null
    // price is no price.
    const auto profile = FromJsonText<ClientInfoData>(R"({"player_info":{"username":null,"xp":9},
        "friend_list":null,"player_items":[null,{"_id":4}],"shop":{"prices":{"units":{"UNIT_0":null,"UNIT_1":3}}}})");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->player_info->username, "");
    EXPECT_EQ(profile->player_info->xp, 9);
    EXPECT_TRUE(profile->friend_list.empty());
    ASSERT_EQ(profile->player_items.size(), 2u);
    // The null row becomes a default record with _id 0. Dropping it would move the row with _id 4
    // to index 0.
    EXPECT_EQ(profile->player_items[0]._id, 0);
    EXPECT_EQ(profile->player_items[1]._id, 4);
    // A null map entry is left out altogether, unlike a null list row, so a missing price cannot
    // be mistaken for a price of 0.
    EXPECT_EQ(profile->shop->prices->units->count("UNIT_0"), 0u);
    EXPECT_EQ(profile->shop->prices->units->at("UNIT_1"), 3);
    EXPECT_EQ(log.Lines().size(), 0u);
}

TEST(RecordJsonTest, NumbersReadAcrossTheirJsonForms) {
    const auto info = FromJsonText<PlayerInfoData>(
        R"({"xp":5.0,"kill_count":1e3,"currency_parts":2147483647,"currency_nano":-2147483648,"online_total":7})");
    ASSERT_TRUE(info);
    // 5.0 and 1e3 are written as floating-point numbers, but their values are whole and fit an
    // int32, so they are accepted.
    EXPECT_EQ(info->xp, 5);
    EXPECT_EQ(info->kill_count, 1000);
    EXPECT_EQ(info->currency_parts, 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is
    // applied only after the literal is read.
    EXPECT_EQ(info->currency_nano, -2147483647 - 1);
    EXPECT_EQ(info->online_total, 7.0f);
}

TEST(RecordJsonTest, AValueOfTheWrongTypeFailsWithOneLineNamingRecordAndField) {
    // A line gives the path from the outermost record, followed by the record and field in
    // parentheses when the path is more than a plain field name. 2147483648 and -2147483649 are
    // one past either end of int32, and 1e39 is beyond the largest float, about 3.4e38. The long
    // key has 41 characters and is cut to 40 plus dots. Byte positions count from 1: the cut-off
    // text has 21 bytes, so its error is at byte 22.
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {R"({"newly_created":1})", "Cannot read ClientInfoData: newly_created must be a boolean, not 1"},
        {R"({"player_info":{"xp":"5"}})",
         "Cannot read ClientInfoData: player_info.xp (PlayerInfoData.xp) must be an int32, not a string"},
        {R"({"player_info":{"xp":1.5}})",
         "Cannot read ClientInfoData: player_info.xp (PlayerInfoData.xp) must be an int32, not 1.5"},
        {R"({"player_info":{"xp":2147483648}})",
         "Cannot read ClientInfoData: player_info.xp (PlayerInfoData.xp) must be an int32, not 2147483648"},
        {R"({"player_info":{"xp":-2147483649}})",
         "Cannot read ClientInfoData: player_info.xp (PlayerInfoData.xp) must be an int32, not -2147483649"},
        {R"({"player_info":{"username":7}})",
         "Cannot read ClientInfoData: player_info.username (PlayerInfoData.username) must be a string, not "
         "7"},
        {R"({"player_info":{"online_total":"1"}})",
         "Cannot read ClientInfoData: player_info.online_total (PlayerInfoData.online_total) must be a "
         "number, "
         "not a string"},
        {R"({"battle_params":{"timings":[{},{"T_F":1e39}]}})",
         "Cannot read ClientInfoData: battle_params.timings[1].T_F (TimingsData.T_F) must be a float, not "
         "1e+39"},
        {R"({"player_info":[]})", "Cannot read ClientInfoData: player_info must be an object, not an array"},
        {R"({"player_items":{}})",
         "Cannot read ClientInfoData: player_items must be an array, not an object"},
        {R"({"player_items":[{},7]})",
         "Cannot read ClientInfoData: player_items[1] (ClientInfoData.player_items) must be an object, not "
         "7"},
        {R"({"item_classes":[{"types":[{},{"stats":{"power":true}}]}]})",
         "Cannot read ClientInfoData: item_classes[0].types[1].stats.power (StatsData.power) must be an "
         "int32, "
         "not a boolean"},
        {R"({"shop":{"prices":{"unit_skins":{"UNIT_0":{"UNIT_0_SKIN_1":"5"}}}}})",
         "Cannot read ClientInfoData: shop.prices.unit_skins[\"UNIT_0\"][\"UNIT_0_SKIN_1\"] "
         "(PricesData.unit_skins) "
         "must be an int32, not a string"},
        {R"({"shop":{"prices":{"arenas":[]}}})",
         "Cannot read ClientInfoData: shop.prices.arenas (PricesData.arenas) must be an object, not an "
         "array"},
        {R"({"shop":{"prices":{"units":{"UNIT_0_UNIT_0_UNIT_0_UNIT_0_UNIT_0_UNIT_0":"x"}}}})",
         "Cannot read ClientInfoData: shop.prices.units[\"UNIT_0_UNIT_0_UNIT_0_UNIT_0_UNIT_0_UNIT_...\"] "
         "(PricesData.units) must be an int32, not a string"},
        {"[1,2]", "Cannot read ClientInfoData: the value must be an object, not an array"},
        {"null", "Cannot read ClientInfoData: the value must be an object, not null"},
        {R"({"player_info":{"xp":)", "Cannot read ClientInfoData: the text is not JSON (error at byte 22)"},
        {"", "Cannot read ClientInfoData: the text is not JSON (error at byte 1)"},
        {"{\"player_info\":{\"username\":\"\xff\"}}",
         "Cannot read ClientInfoData: the text is not JSON (error at byte 29)"},
    };
    for (const Case& c : cases) {
        // A new capture per case, so the count of one line below does not include lines from
        // earlier cases.
        LogCapture log;
        EXPECT_FALSE(FromJsonText<ClientInfoData>(c.text)) << c.text;
        ASSERT_EQ(log.Lines().size(), 1u) << c.text;
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_EQ(log.Lines()[0].text, c.line);
    }
}

TEST(RecordJsonTest, AFailedReadLeavesTheTargetAsItWas) {
    PlayerInfoData info{.username = "kept", .xp = 3};
    std::string error;
    // The valid username comes before the faulty xp, so a reader that wrote straight into the
    // target would already have replaced "kept" when it failed.
    EXPECT_FALSE(RecordJson::ReadText(R"({"username":"new","xp":"x"})", info, error));
    EXPECT_EQ(error, "Cannot read PlayerInfoData: xp must be an int32, not a string");
    EXPECT_EQ(info.username, "kept");
    EXPECT_EQ(info.xp, 3);

    // A successful read replaces the whole record: keys it lacks go back to their defaults.
    EXPECT_TRUE(RecordJson::ReadText(R"({"username":"new"})", info, error));
    EXPECT_EQ(info.username, "new");
    // xp was 3 before this read and is missing from the text, so the old value must not survive.
    EXPECT_EQ(info.xp, 0);
}

TEST(RecordJsonTest, ReadsFromEitherKindOfParsedValue) {
    // ordered_json and json are separate types in the nlohmann library; the first keeps keys in
    // insertion order, the second sorts them. The reader has to accept both.
    const nlohmann::ordered_json ordered =
        RecordJson::ToJson(MatchRequest{.enable_ar = true, .singleplayer = true});
    MatchRequest request;
    std::string error;
    ASSERT_TRUE(RecordJson::Read(ordered, request, error));
    EXPECT_TRUE(request.enable_ar && request.singleplayer);
    const auto fromPlain =
        RecordJson::FromJson<MatchRequest>(nlohmann::json::parse(R"({"singleplayer":true})"));
    ASSERT_TRUE(fromPlain);
    EXPECT_FALSE(fromPlain->enable_ar);
    EXPECT_TRUE(fromPlain->singleplayer);
}

TEST(RecordJsonTest, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
    const std::string text = ToJsonText(UserSetNameRequest{.name = "ab\xff"});
    // The byte 0xFF never occurs in valid UTF-8. It is written as EF BF BD, the encoding of the
    // replacement character U+FFFD.
    EXPECT_EQ(text, "{\"name\":\"ab\xEF\xBF\xBD\"}");
    // The output can be read back, which would fail with the raw byte still in it, since the
    // parser rejects such text as not JSON.
    EXPECT_TRUE(FromJsonText<UserSetNameRequest>(text));
}

TEST(RecordJsonTest, AValueCarriedAsItIsHasABoundedDepth) {
    using Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcMessageMethodData;
    // Builds a message whose params value is depth arrays inside one another; nested(2) gives
    // "params":[[]].
    const auto nested = [](size_t depth) {
        return R"({"id":"1","method":"m","params":)" + std::string(depth, '[') + std::string(depth, ']') +
               "}";
    };
    // Exactly the limit still passes, so the bound is inclusive.
    const auto shallow = FromJsonText<RpcMessageMethodData>(nested(RecordJson::MaxRawDepth));
    ASSERT_TRUE(shallow);
    // The JSON key is params, but the record's member is param.
    EXPECT_TRUE(shallow->param.is_array());

    LogCapture log;
    // This value belongs to a known field and must be kept, so unlike junk under an unknown key it
    // cannot simply be skipped. Going too deep is reported as an ordinary read error.
    EXPECT_FALSE(FromJsonText<RpcMessageMethodData>(nested(100000)));
    EXPECT_TRUE(
        log.Has("Cannot read RpcMessageMethodData: params must be at most 128 levels deep, not deeper"));
}

}  // namespace
