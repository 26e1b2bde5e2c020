#pragma once
// What the rest of the game calls of the network layer. All of it runs on
// the main thread.
#include <cstdint>
#include <vector>

#include "config/match_settings.h"
#include "core/types.h"
#include "net/network_manager.h"

namespace QUILO {

// Start-up and shutdown.
bool NetworkInit();
// The UDP port the last NetworkInit could not bind (held by another copy of
// the game or another program); 0 when it started.
uint16_t NetworkUnboundPort();
void NetworkShutdown();

// Once per frame: received messages first, then time-outs and the flush.
void NetworkReceive();
void NetworkUpdate();

// The match manager calls this at the end of SetUpMatch.
void OnMatchSetUp();

// Lobby.
uint8_t AnnounceLobby(MatchSettings s);
std::vector<GameListEntry> GetGameList();
void StopHosting();
void RequestJoin(uint32_t hostAddress);
void SendStart(MatchSettings s);
void LeaveLobby();
uint8_t GetLocalSlot();
uint32_t GetTimeLeft();
// The host fell silent and this machine is looking for it to take its
// slot back; the match screen says so.
bool RejoiningHost();
uint8_t RemotePlayerCount();
// The level of the computer players: on a host the one chosen for its
// lobby (told to every machine that hears it), on a joined machine its
// host's, which it keeps should it take the match over.
void SetComputerLevel(uint8_t level);
uint8_t GetComputerLevel();

// Match.
// bits: 0x10 pressed, 0x20 the second flipper; player 255 is this machine's.
void SendFlipperInput(uint8_t bits, uint8_t player);
void EndMatchAll(uint8_t code);

}  // namespace QUILO
