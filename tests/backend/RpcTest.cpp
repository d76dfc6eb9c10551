/*
 * Checks the envelope that carries records between client and backend, using texts only, with no
 * connection. A call is built by MakeRpcCall from an id, a catalogue entry and a parameter record.
 * An incoming text is first read as RpcMessageData to tell events from results, then read again as
 * RpcResponse or RpcEventResponse with the type that the method or event calls for. The backend's
 * builders are tested against those same readers. The last tests cover the catalogue of names and
 * types and the masking applied to texts meant for the log.
 */
#include "backend/Rpc.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace Zentrak::Assets::Projects::UI::Scripts::Rpc;
using RecordJson::FromJsonText;
using RecordJson::ToJsonText;

// Shared by the sign-in calls in this file. Its values appear literally in their expected texts,
// so a change here has to be made there too.
const AuthCommonResponse ClientFacts{
    .protocol_version = 1, .locale = "Russian", .ar_compatible = false, .device_os = "Android"};

// The numeric id becomes a text, 41 as "41", and the method name comes from the catalogue entry.
// Parameters have three shapes: a filled record, {} for a record without fields, and null when no
// record is passed.
TEST(RpcTest, CallsHaveTheWireShape) {
    // MakeRpcCall takes the parameter by pointer, so the records are named locals that outlive the
    // table; nullptr stands for no parameters.
    const UserSetNameRequest name{.name = "Вася"};
    const EmptyRequest nothing;
    const AuthLocalRequest signIn{.device_id = "d-1", .pass = "47193", .client_info = ClientFacts};
    struct Case {
        RpcMessageMethodData call;
        const char* text;
    } cases[] = {
        {MakeRpcCall(0, Api::userSetName, &name),
         R"({"id":"0","method":"user.setname","params":{"name":"Вася"}})"},
        {MakeRpcCall(41, Api::gameKeepAlive, nullptr),
         R"({"id":"41","method":"game.keepalive","params":null})"},
        {MakeRpcCall(2, Api::matchCancel, &nothing), R"({"id":"2","method":"match.cancel","params":{}})"},
        {MakeRpcCall(3, Api::auth, &signIn),
         R"({"id":"3","method":"auth.bind.device_id","params":{"device_id":"d-1","pass":"47193","client_info":)"
         R"({"protocol_version":1,"locale":"Russian","ar_compatible":false,"device_os":"Android"}}})"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToJsonText(c.call), c.text);

    // The backend reads the call back: the envelope, then the parameter record.
    const auto call = FromJsonText<RpcMessageMethodData>(ToJsonText(cases[3].call));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->method, "auth.bind.device_id");
    // The envelope keeps the parameters as JSON, because their type is known only after the method
    // name has been read. The C++ member is param while the wire key is params.
    const auto param = RecordJson::FromJson<AuthLocalRequest>(call->param);
    ASSERT_TRUE(param);
    EXPECT_EQ(param->client_info->locale, "Russian");
}

// Only the method decides. An id does not turn an event into a result, an empty method name still
// counts as an event, and a null method is the same as none.
TEST(RpcTest, MessagesWithANonNullMethodAreEvents) {
    struct Case {
        const char* text;
        bool event;
        std::optional<std::string> id;
    } cases[] = {
        {R"({"method":"match.status","params":{"people_online":3}})", true, std::nullopt},
        {R"({"id":"5","method":"match.status","params":{}})", true, "5"},
        {R"({"method":"","params":{}})", true, std::nullopt},
        {R"({"id":"5","method":null,"result":true})", false, "5"},
        {R"({"id":"6","result":{"xp":1},"error":null})", false, "6"},
        {R"({"result":true})", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto message = FromJsonText<RpcMessageData>(c.text);
        ASSERT_TRUE(message) << c.text;
        // Example: id "5" with method "match.status" is an event, while id "5" with a null method
        // is a result. The id is kept in both cases.
        EXPECT_EQ(message->IsEvent(), c.event) << c.text;
        EXPECT_EQ(message->id, c.id) << c.text;
    }
    LogCapture log;
    // Ids are texts on the wire, so the number 5 is refused, not converted. The message names the
    // record, the key and the value found.
    EXPECT_FALSE(FromJsonText<RpcMessageData>(R"({"id":5})"));
    EXPECT_TRUE(log.Has("Cannot read RpcMessageData: id must be a string, not 5"));
}

// An error is present as soon as the key holds an object, even an empty one. A null or missing
// result reads as the default value, false here, so HasError() has to be asked before result is
// used.
TEST(RpcTest, AResultCarriesEitherAValueOrAnError) {
    struct Case {
        const char* text;
        bool hasError;
        bool result;
    } cases[] = {
        {R"({"id":"1","result":true,"error":null})", false, true},
        {R"({"id":"1","result":false})", false, false},
        {R"({"id":"1","result":null,"error":{"code":"ALREADY_SIGNED","details":"bound elsewhere"}})", true,
         false},
        {R"({"id":"1","error":{}})", true, false},
    };
    for (const Case& c : cases) {
        const auto response = FromJsonText<RpcResponse<bool>>(c.text);
        ASSERT_TRUE(response) << c.text;
        EXPECT_EQ(response->HasError(), c.hasError) << c.text;
        EXPECT_EQ(response->result, c.result) << c.text;
    }
    const auto failed = FromJsonText<RpcResponse<ClientInfoData>>(
        R"({"id":"0","result":null,"error":{"code":"ALREADY_SIGNED","details":"bound elsewhere"}})");
    ASSERT_TRUE(failed);
    ASSERT_TRUE(failed->HasError());
    EXPECT_EQ(failed->error->code, "ALREADY_SIGNED");
    EXPECT_EQ(failed->error->details, "bound elsewhere");
    // With a null result the record is still there, in its default state, and its nested records
    // are empty.
    EXPECT_FALSE(failed->result.player_info);

    // A result that does not fit the record fails the read; the caller drops the text.
    LogCapture log;
    // Three ways to fail: a result of the wrong type, a wrong field inside the result record, and
    // an error that is not an object.
    EXPECT_FALSE(FromJsonText<RpcResponse<bool>>(R"({"id":"1","result":"yes"})"));
    EXPECT_FALSE(FromJsonText<RpcResponse<PlayerInfoData>>(R"({"id":"1","result":{"xp":[]}})"));
    EXPECT_FALSE(FromJsonText<RpcResponse<bool>>(R"({"id":"1","result":true,"error":"BAD"})"));
    const std::vector<std::string> expected{
        "Cannot read RpcResponse: result must be a boolean, not a string",
        "Cannot read RpcResponse: result.xp (PlayerInfoData.xp) must be an int32, not an array",
        "Cannot read RpcResponse: error must be an object, not a string"};
    // Asserting the count keeps the indexing below in range and shows that each failed read logs
    // one line. For a nested field the line gives the path from the envelope and then, in
    // brackets, the record and member.
    ASSERT_EQ(log.Lines().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(log.Lines()[i].text, expected[i]);
}

TEST(RpcTest, TheBackendSideWritesResultsAndEventsTheClientReads) {
    const auto ok = MakeRpcResult("3", RpcResponse<bool>{.result = true});
    EXPECT_EQ(RecordJson::Dump(ok), R"({"id":"3","result":true,"error":null})");
    const auto refused = MakeRpcResult(
        "4", RpcResponse<ClientInfoData>{.error = RpcErrorData{.code = "WRONG_PASS", .details = ""}});
    EXPECT_EQ(FromJsonText<RpcResponse<ClientInfoData>>(RecordJson::Dump(refused))->error->code,
              "WRONG_PASS");
    // A refused call still carries a default result record rather than a null one; its unset parts
    // are null. The error is what marks the refusal.
    EXPECT_EQ(refused["result"]["battle_params"], nullptr);

    const GameStartedEventData started{
        .players = {{.user_id = 1}},
        .game_mode = GameModeData{.mode = "pvp", .arena = "ARENA_DAM"},
        .relay = RelayData{.ip = "::ffff:127.0.0.1", .port = 25357},
        .token = 321,
    };
    // An event text has no id, only the method name and params; that is what IsEvent() relies on
    // below.
    const std::string text = RecordJson::Dump(MakeRpcEvent(ApiEvents::gameStarted, started));
    EXPECT_EQ(
        text,
        R"({"method":"game.started","params":{"players":[{"user_id":1}],"game_mode":{"edable_ar":false,)"
        R"("mode":"pvp","arena":"ARENA_DAM","singleplayer":false},"relay":{"ip":"::ffff:127.0.0.1",)"
        R"("port":25357},"token":321}})");
    EXPECT_TRUE(FromJsonText<RpcMessageData>(text)->IsEvent());
    // The second read names the record type, as a listener for this event would need it.
    const auto event = FromJsonText<RpcEventResponse<GameStartedEventData>>(text);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->param.relay->port, 25357);
    EXPECT_EQ(event->param.token, 321);
    EXPECT_EQ(event->param.game_mode->arena, "ARENA_DAM");
}

TEST(RpcTest, TheCatalogueNamesEachMethodAndEventOnce) {
    std::set<std::string_view> methods, events;
    // insert().second is false when the name is already in the set, so a repeated name fails and
    // is printed.
    Api::ForEach([&](const auto& method) { EXPECT_TRUE(methods.insert(method.name).second) << method.name; });
    ApiEvents::ForEach(
        [&](const auto& event) { EXPECT_TRUE(events.insert(event.name).second) << event.name; });
    // These counts change with the catalogue and have to be updated together with it.
    EXPECT_EQ(methods.size(), 23u);
    EXPECT_EQ(events.size(), 12u);
    // The wire name is stored apart from the C++ identifier, so the two can differ, as authGC and
    // "auth.bind.gamecenter" do. These texts are what the other side matches on.
    EXPECT_EQ(Api::authGC.name, "auth.bind.gamecenter");
    EXPECT_EQ(Api::packFreePurchase.name, "pack.free.purchase");
    EXPECT_EQ(ApiEvents::friendGameIvitationAccepted.name, "friend.game.invitation.accepted");
    EXPECT_EQ(ApiEvents::friendOnline.name, "friend.online");
    // Checked when the test is compiled: a method or event bound to another record type stops the
    // build.
    static_assert(std::is_same_v<decltype(Api::gameKeepAlive)::Param, GameFinishRequest>);
    static_assert(std::is_same_v<decltype(Api::userGetinfo)::Result, PlayerInfoData>);
    static_assert(std::is_same_v<decltype(Api::friendRemove)::Param, decltype(Api::friendConfirm)::Param>);
    static_assert(std::is_same_v<decltype(ApiEvents::friendOnline)::Param, FriendGameInvitationEventData>);
}

// Masking goes by key: the values of pass, auth_code and gc_identity are replaced, the last as a
// whole object, at any depth shown here. The device_id stays readable.
TEST(RpcTest, CredentialsNeverReachTheLogLines) {
    const AuthGPGRequest gpg{
        .device_id = "d-1", .pass = "47193", .auth_code = "4/0AX-secret", .client_info = ClientFacts};
    const AuthGCRequest gc{
        .device_id = "d-1",
        .pass = "47193",
        .gc_identity = GcIdentity{.publicKeyUrl = "https://k", .signature = "c2ln", .salt = "c2Fs"},
        .client_info = ClientFacts};
    const UserTerminateRequest terminate{.pass = "47193"};
    struct Case {
        std::string text;
        std::string logged;
    } cases[] = {
        {ToJsonText(MakeRpcCall(0, Api::authGPG, &gpg)),
         R"({"id":"0","method":"auth.bind.gpg","params":{"device_id":"d-1","pass":"***","auth_code":"***",)"
         R"("client_info":{"protocol_version":1,"locale":"Russian","ar_compatible":false,"device_os":"Android"}}})"},
        {ToJsonText(MakeRpcCall(1, Api::authGC, &gc)),
         R"({"id":"1","method":"auth.bind.gamecenter","params":{"device_id":"d-1","pass":"***","gc_identity":"***",)"
         R"("client_info":{"protocol_version":1,"locale":"Russian","ar_compatible":false,"device_os":"Android"}}})"},
        {ToJsonText(MakeRpcCall(2, Api::userTerminate, &terminate)),
         R"({"id":"2","method":"user.terminate","params":{"pass":"***"}})"},
        // A key spelled with an escape is still that key.
        {R"({"params":{"p\u0061ss":"47193"}})", R"({"params":{"pass":"***"}})"},
        {R"([{"a":[{"pass":1}]}])", R"([{"a":[{"pass":"***"}]}])"},
        // Texts with no credential are logged byte for byte, even when they are not JSON.
        {R"({"id":"5", "result" : true})", R"({"id":"5", "result" : true})"},
        {"not json", "not json"},
        {R"({"method":"user.updated","params":{"player_info":{"username":"Passat"}}})",
         R"({"method":"user.updated","params":{"player_info":{"username":"Passat"}}})"},
        // A value that merely contains the word is left alone; only the keys are credentials.
        {R"({"username":"passenger"})", R"({"username":"passenger"})"},
        // A text that might hold one but cannot be read is withheld.
        {R"({"pass":"47193")", "(15 bytes withheld)"},
        {R"({"x":)" + std::string(100, '[') + R"({"pass":"1"})" + std::string(100, ']') + "}",
         "(218 bytes withheld)"},
    };
    // The withheld counts are the text lengths. The unclosed text has 1 + 6 + 1 + 7 = 15 bytes;
    // the nested one has 5 + 100 + 12 + 100 + 1 = 218 and is withheld for its depth although its
    // brackets match.
    for (const Case& c : cases) EXPECT_EQ(MaskRpcCredentials(c.text), c.logged) << c.text;

    // A credential of the wrong type is named in the read error, its value is not.
    LogCapture log;
    // Here the message says only "not a number", while the id error above quotes the value 5. The
    // difference keeps a mistyped credential out of the log.
    EXPECT_FALSE(FromJsonText<AuthLocalRequest>(R"({"device_id":"d","pass":47193})"));
    EXPECT_FALSE(FromJsonText<AuthGCRequest>(R"({"gc_identity":{"timestamp":1700000000000}})"));
    EXPECT_TRUE(log.Has("Cannot read AuthLocalRequest: pass must be a string, not a number"));
    EXPECT_TRUE(
        log.Has("Cannot read AuthGCRequest: gc_identity.timestamp (GcIdentity.timestamp) must be a string, "
                "not a number"));
    EXPECT_EQ(log.CountContaining("47193"), 0);
    EXPECT_EQ(log.CountContaining("1700000000000"), 0);
}

}  // namespace
