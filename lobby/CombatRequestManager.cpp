/*
 * Sends the battle setup's requests and folds the answers into the profile held by
 * PlayerInfoManager. Choosing an arena is a chain: when the backend accepts it, the callback
 * records the choice and sends the match request itself. Errors are logged and shown on the modal
 * layer, and the setup screen learns the outcome through events.
 */
#include "CombatRequestManager.h"

#include "MainController.h"
#include "ModalWindowController.h"
#include "TopPanelController.h"

#include "platform/core/Log.h"
#include "profile/GlobalStrings.h"
#include "profile/PlayerInfoManager.h"

using Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcErrorData;

namespace {

// Null is allowed and means there are no error details to pass on. Without a modal layer nothing
// is shown, so callers log separately.
void ShowError(const RpcErrorData* error) {
    if (ModalWindowController* layer = ModalWindowController::Layer())
        layer->OpenServerErrorModalWindow(error);
}

void LogError(const RpcErrorData& error) {
    Debug::LogError("rpcResponse.error - {} {}", error.code, error.details);
}

}  // namespace

bool CombatRequestManager::RequestSetBattlefield(const std::string& arenaId) {
    // The id is captured by value because the answer is only a bool and arrives after the caller's
    // string may be gone.
    return Request(Api::arenaSelect, ArenaSelectRequest{arenaId},
                   [arenaId](CombatRequestManager& self, const RpcResponse<bool>& response) {
                       self.CallbackSetBattlefield(arenaId, response);
                   });
}

bool CombatRequestManager::RequestBuyBattlefield(const std::string& battlefieldId, int32_t cost) {
    return Request(Api::itemPurchase, ItemPurchaseRequest{battlefieldId, cost},
                   [](CombatRequestManager& self, const RpcResponse<ItemPurchaseResponse>& response) {
                       self.CallbackPurchase(response);
                   });
}

bool CombatRequestManager::RequestMatchRequest() {
    PlayerInfoManager* store = PlayerInfoManager::inst();
    // Both flags are read at the moment of sending, so they must be set in the store before this
    // call.
    return Request(Api::matchRequest, MatchRequest{store->isAr, store->singlePlayer},
                   [](CombatRequestManager& self, const RpcResponse<bool>& response) {
                       self.CallbackMatchRequest(response);
                   });
}

bool CombatRequestManager::RequestMatchCancel() {
    MainController* main = MainController::registered();
    // Without a connection no answer would come to end the waiting, so it is ended here and false
    // is returned.
    if (!main || !main->CheckConnectionStatus()) {
        if (ModalWindowController* layer = ModalWindowController::Layer())
            layer->OpenDisconnectedModalWindow();
        stopWaitingMatch.Invoke();
        return false;
    }
    return Request(Api::matchCancel, EmptyRequest{},
                   [](CombatRequestManager& self, const RpcResponse<bool>& response) {
                       self.CallbackMatchCancel(response);
                   });
}

void CombatRequestManager::CallbackSetBattlefield(const std::string& arenaId,
                                                  const RpcResponse<bool>& response) {
    // A refused arena ends the waiting, and no match request follows.
    if (response.HasError()) {
        LogError(*response.error);
        ShowError(&*response.error);
        stopWaitingMatch.Invoke();
        return;
    }
    PlayerInfoManager* store = PlayerInfoManager::inst();
    if (store->clientInfoData) {
        for (const ItemClassesData& itemClass : store->clientInfoData->item_classes) {
            if (itemClass.name != GlobalGoodName::arena) continue;
            for (size_t i = 0; i < itemClass.types.size(); ++i) {
                if (itemClass.types[i].id != arenaId) continue;
                // The profile stores the arena's position within its class, not its id: the third
                // entry is kept as 2. Reordering the types would therefore change what a stored
                // position points to.
                const auto position = static_cast<int32_t>(i);
                if (store->clientInfoData->player_info)
                    store->clientInfoData->player_info->active_arena = position;
                // Recorded before the match request goes out, in the store itself too, so the
                // choice is kept even when there is no player info.
                store->activeArena = position;
                RequestMatchRequest();
                return;
            }
            // Only the first arena class is searched; an id missing from it falls through to the
            // error below.
            break;
        }
    }
    Debug::LogError(
        "Method: 'CallbackSetBattlefield', Message: 'Could not find and install arena for client'");
    ShowError(nullptr);
}

void CombatRequestManager::CallbackMatchRequest(const RpcResponse<bool>& response) {
    // This answer is read by its result: a false one counts as failed whatever the error says.
    if (response.result && !response.HasError()) {
        PlayerInfoManager* store = PlayerInfoManager::inst();
        // One plasma is taken off locally when a multiplayer search starts, so the panel shows the
        // new balance at once. A balance of 3 becomes 2; 0 is left alone and can't go negative.
        if (!store->singlePlayer && store->clientInfoData && store->clientInfoData->player_info &&
            store->clientInfoData->player_info->currency_plasma >= 1) {
            // The change is made on a copy and handed to SetPlayerInfoData, so the update goes
            // through the store's own setter.
            PlayerInfoData info = *store->clientInfoData->player_info;
            --info.currency_plasma;
            store->SetPlayerInfoData(info);
            if (TopPanelController* panel = TopPanelController::Instance()) panel->SetValuta();
        }
        startGame.Invoke(true);
        return;
    }
    // A false result may come without an error. The log then gets a default one, while the window
    // gets null instead of made-up details.
    const RpcErrorData error = response.error.value_or(RpcErrorData{});
    LogError(error);
    startGame.Invoke(false);
    ShowError(response.error ? &error : nullptr);
}

void CombatRequestManager::CallbackMatchCancel(const RpcResponse<bool>& response) {
    // Raised before the error check, so the waiting ends whether or not the backend accepted the
    // cancel.
    stopWaitingMatch.Invoke();
    if (!response.HasError()) return;
    LogError(*response.error);
    ShowError(&*response.error);
}

void CombatRequestManager::CallbackPurchase(const RpcResponse<ItemPurchaseResponse>& response) {
    // The layer is closed before the error check; done after ShowError, it would take the error
    // window away again.
    ModalWindowController::CloseLayer();
    if (response.HasError()) {
        LogError(*response.error);
        ShowError(&*response.error);
        return;
    }
    PlayerInfoManager* store = PlayerInfoManager::inst();
    if (response.result.new_item) {
        // A purchase can be answered before a profile exists, so an empty one is created to hold
        // the item.
        if (!store->clientInfoData) store->clientInfoData.emplace();
        store->clientInfoData->player_items.push_back(*response.result.new_item);
    }
    store->SetPlayerInfoData(response.result.player_info);
    store->SetShopData(response.result.shop);
    // Raised last, so that listeners rebuilding their list find the new item, player info and shop
    // already stored.
    battlefieldsChanged.Invoke();
}
