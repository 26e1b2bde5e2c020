#pragma once
// The network object: the transport underneath, the lobby state machine and
// the in-match messages on top. The game's is made by the shell
// (app/main.cpp) and handed to the menu and the match manager; tools and
// tests make their own, several in one process if they like, wired together
// through their transports' taps. All of it runs on its owner's thread.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "config/computer_level.h"
#include "config/match_settings.h"
#include "core/codes.h"
#include "core/stopwatch.h"
#include "net/hooks.h"
#include "net/transport.h"

namespace QUILO {

enum LobbyState : int32_t {
  Idle = 0,
  Hosting = 1,
  HostStarting = 2,
  HostPlaying = 3,
  Joined = 4,
  ClientStarting = 5,
  ClientPlaying = 6,
};

struct GameListEntry {
  MatchSettings settings;  // seed 0
  uint32_t hostAddress = 0;
  uint8_t joined = 0;  // other machines already in the lobby
  // A match in progress with a slot the computer plays, which a machine
  // may take over; heard only from hosts that speak AnnounceRunning.
  bool running = false;
  uint32_t timeLeftMs = 0;
  uint8_t computerSlots = 0;
  // The level of the host's computer players, from its ComputerLevel;
  // kComputerLevels for a host that does not tell it.
  uint8_t computerLevel = kComputerLevels;
  // The versions its host speaks, from its Version: 0 and empty for a host
  // that does not tell them (one of the first wire, which plays with us).
  uint8_t wireVersion = 0;
  std::string gameVersion;
};

// Whether a machine speaking wire version `ours` can play the game. A game
// it cannot is listed, but not joined.
bool GameSpeaksWire(const GameListEntry& g, uint8_t ours);
bool WiresPlayTogether(uint8_t a, uint8_t b);
// What a player is told of a game of another wire version: "needs version X".
std::string NeedsVersionText(uint8_t wireVersion, const std::string& gameVersion);

constexpr int kSlots = 8;
// The local slot of a machine that watches: none of the match's.
constexpr uint8_t kWatcherSlot = 254;

// Names and chat (net/players.cpp).
constexpr size_t kMaxPlayerName = 16;
constexpr size_t kMaxChatText = 80;
// Messages a machine may send in any second; more are dropped.
constexpr int kChatPerSecond = 2;

struct ChatLine {
  uint8_t slot = 0;
  std::string text;
  uint32_t atMs = 0;  // networkClock when it arrived
};

class NetworkManager {
 public:
  NetworkManager();
  ~NetworkManager();
  NetworkManager(const NetworkManager&) = delete;
  NetworkManager& operator=(const NetworkManager&) = delete;

  NetworkHooks& Hooks() { return hooks_; }
  Transport& GetTransport() { return transport_; }

  // Reads the settings and opens the sockets. The lobby logic and local
  // delivery work whether or not this succeeded.
  bool Init();
  void Shutdown();
  bool IsInitialised() const { return initialised_; }
  // The port the last start could not bind; 0 after a good start.
  uint16_t UnboundPort() const { return unboundPort_; }
  // The settings group again, without touching sockets.
  void ApplySettings();

  void Receive();
  void Update();
  void OnMatchSetUp();

  // Lobby.
  uint8_t AnnounceLobby(const MatchSettings& s);
  // The games heard in the last 500 ms, in the order first heard.
  std::vector<GameListEntry> GetGameList() const;
  // A lobby this machine hosts and has not started closes without a word:
  // its announcements stop, and joiners drop it once it falls silent.
  void StopHosting();
  void RequestJoin(uint32_t hostAddress);
  // Why the last join was refused, as a player reads it; empty when no
  // reason is known (a full lobby, a host gone).
  const std::string& JoinRefusal() const { return joinRefusal_; }
  // The wire version this machine claims: its own, unless a test plays a
  // machine of another build.
  void SetWireVersion(uint8_t v) { wireVersion_ = v; }
  uint8_t WireVersion() const { return wireVersion_; }
  // Watching a running match: no slot, no input, everything the players
  // see. The answer comes as onJoinResult: kWatcherSlot, or 255.
  void WatchMatch(uint32_t hostAddress);
  bool Watching() const { return watching_ && state_ == ClientPlaying; }
  // A host's watchers of its running match, at most kMaxWatchers.
  static constexpr size_t kMaxWatchers = 8;
  size_t WatcherCount() const { return watchers_.size(); }
  // Counts beyond what a match holds are held to it.
  void SendStart(const MatchSettings& s);
  void LeaveLobby();
  // Machines to reach by address as well as by broadcast: a machine that
  // looks for games asks each with a GameQuery; a host announces to each.
  // Init fills them from the hook; tests and tools may set them.
  void SetListedAddresses(std::vector<uint32_t> addresses);
  uint8_t GetLocalSlot() const { return localSlot_; }
  uint32_t GetTimeLeft() const;
  uint8_t RemotePlayerCount() const;

  // Names: this machine's player's (empty: none, the colour's stands for
  // it), and every slot's as the host last told them (empty where none is
  // known: a slot nobody holds, or a machine of the first wire).
  void SetLocalName(const std::string& name);
  const std::string& LocalName() const { return localName_; }
  std::string SlotName(int slot) const;
  // Whether the computer plays (or, in a lobby, will play) the slot, as far
  // as this machine knows.
  bool SlotIsComputer(int slot) const;
  // Chat: sends a line to every machine of the lobby or the match. False,
  // with the reason in `refusal`, when it cannot go (nothing to send, no
  // lobby, more than kChatPerSecond this second).
  bool SendChat(const std::string& text, std::string* refusal = nullptr);
  // Lines received (this machine's own included), oldest first; the menu
  // and the match show the recent ones. At most kChatKept are kept.
  static constexpr size_t kChatKept = 64;
  const std::deque<ChatLine>& ChatLog() const { return chatLog_; }
  // Every line received since the last call (tools report them all).
  std::vector<ChatLine> TakeNewChat();

  // Match. On the host, what its own match decided is told to every other
  // machine: an award its scores have already taken (negative: points
  // lost), and the end its step reached (its own match ends by itself).
  void TellAward(uint8_t player, Vec2 place, int32_t points);
  void TellEnd(uint8_t code);
  // The host ends the match for every machine, its own match too.
  void EndMatchAll(uint8_t code);
  void SendFlipperInput(uint8_t bits, uint8_t player);

  // A peer fell silent.
  void PeerLost(uint32_t address);
  // The process at `address` is gone (silent, or restarted): what that
  // means for the lobby or the match. PeerLost is this and the removal.
  void MachineGone(uint32_t address);

  // Read-only views for the menu, tools and tests.
  LobbyState State() const { return state_; }
  uint8_t HostSlot() const { return hostSlot_; }
  uint8_t PlayerCount() const { return playerCount_; }
  uint32_t SlotAddress(int i) const { return i >= 0 && i < kSlots ? slotAddress_[i] : 0; }
  // Slots of the current match that the computer plays.
  uint8_t ComputerSlots() const;
  void SetComputerLevel(uint8_t level) { computerLevel_ = level < kComputerLevels ? level : kDefaultComputerLevel; }
  uint8_t ComputerLevel() const { return computerLevel_; }
  uint32_t SnapshotNumber() const { return snapshotNumber_; }
  // The entity records of the newest snapshot this machine sent (host) or
  // applied (client: as its entities write them after applying), in list
  // order: what tools compare across machines.
  std::vector<uint8_t> LastSnapshotBytes() const;
  // Entity records a client applied, and those it stepped over because it
  // held newer state for their entities (all matches of this object).
  uint64_t RecordsApplied() const { return recordsApplied_; }
  // A client that lost its host looks for it this long, its match running
  // on, to take its own slot back; the host holds the slot for it as long,
  // the computer playing it meanwhile. Only then does the client give up.
  static constexpr uint32_t kRejoinMs = 15000;
  bool Rejoining() const { return rejoining_; }
  uint64_t RecordsStale() const { return recordsStale_; }

 private:
  struct DiscoveredGame {
    GameListEntry entry;
    Stopwatch expiry{500u};
  };

  void Dispatch(const NetMessage& m);
  bool FromHost(const NetMessage& m) const;
  int SlotCount() const { return playerCount_ < kSlots ? playerCount_ : kSlots; }
  void BecomeHost();
  void Queue(uint8_t type, uint32_t to, const uint8_t* payload, uint8_t length);

  void OnAnnounce(const NetMessage& m);
  void OnJoinRequest(const NetMessage& m);
  void OnJoinReply(const NetMessage& m);
  void OnStart(const NetMessage& m);
  void OnBegin(const NetMessage& m);
  void OnLeave(const NetMessage& m);
  void OnSnapshot(const NetMessage& m);
  void OnScore(const NetMessage& m);
  void OnEnd(const NetMessage& m);
  void OnFlipperInput(const NetMessage& m);
  void OnAnnounceRunning(const NetMessage& m);
  void OnJoinRunning(const NetMessage& m);
  void OnCatchUp(const NetMessage& m);
  void OnSeat(const NetMessage& m);
  void OnPlayerName(const NetMessage& m);
  void OnRoster(const NetMessage& m);
  void OnChat(const NetMessage& m);
  // Each Update: a host tells every slot the names when they changed, a
  // client tells its host its own name when it has not yet.
  void UpdateNames();
  // Whether `slot` may send another line now (and counts it when so).
  bool ChatAllowed(uint8_t slot);
  void OnScoreTable(const NetMessage& m);
  void OnComputerLevel(const NetMessage& m);
  // The computer players' level, after an Announce or AnnounceRunning to
  // the same address.
  void QueueComputerLevel(uint32_t address);
  // Versions (versions.cpp): the unreliable Version after an announcement,
  // the reliable Hello around a join.
  uint8_t VersionPayload(uint8_t* p) const;
  void QueueVersion(uint8_t type, uint32_t address);
  // The Version after the answers to a GameQuery, while all of them stay
  // within the `asked` bytes of its payload (`used` so far).
  void QueueVersionWithin(uint32_t address, size_t used, size_t asked);
  void OnVersion(const NetMessage& m);
  void OnHello(const NetMessage& m);
  // Whether the host should refuse `address` for the wire it said it speaks.
  bool WireRefused(uint32_t address) const;
  // Watchers (watchers.cpp).
  void OnWatch(const NetMessage& m);
  void OnWatchReply(const NetMessage& m);
  // What the host sends the slots of its match goes to its watchers too.
  void CopyToWatchers(const NetMessage& m);
  static bool WatchersSee(uint8_t type);
  void DropWatcher(uint32_t address);

  // Announce payload of `s` (7 or 58 bytes) at `out`; returns its length.
  uint8_t AnnouncePayload(const MatchSettings& s, uint8_t* out) const;
  DiscoveredGame& Discover(uint32_t host);
  // The settings an Announce payload describes; false when it is malformed.
  bool ReadAnnounce(const uint8_t* p, size_t length, MatchSettings& s) const;
  void SeatPerson(uint8_t slot, uint32_t address);
  // A slot's machine as the host names it, and the match about to be built.
  void TakeSlotAddress(int slot, uint32_t address);
  void PrepareMatch(const MatchSettings& s, bool begun);
  void GiveToComputer(uint8_t slot);
  void QueueSeat(uint8_t slot, uint32_t address);
  void AnnounceRunning();
  // AnnounceRunning's payload into `p` (kRunningAnnounceMax bytes); its length.
  static constexpr size_t kRunningAnnounceMax = 5 + 2 + kMatchSettingsSize;
  uint8_t RunningAnnouncePayload(uint8_t* p) const;

  // Finding games beyond one broadcast domain (discovery.cpp).
  void StartDiscovery();
  void UpdateDiscovery();
  void RefreshAnnounceTargets();
  void RememberAnnounce(const uint8_t* payload, uint8_t length);
  void OnGameQuery(const NetMessage& m);

  void UpdateMatch();
  void SendSnapshot();
  void StartRejoining();
  void UpdateRejoining();
  // A CatchUp's slots and host (checked by the caller) taken; where its
  // scores start.
  const uint8_t* TakeCatchUpSeats(const NetMessage& m, uint8_t arena);
  void PlayCaughtUp(const MatchSettings& s, const uint8_t* scores);
  uint8_t WriteCatchUp(uint8_t* payload) const;
  // The host's answer to a rejoining client: the same match, its own slot.
  void ResumeFromCatchUp(const NetMessage& m);
  void TakeOver();
  // The host's machine at `host` left: its slots empty, the next machine in
  // slot order carries the match on (this one, perhaps).
  void HostLeft(uint32_t host);
  // The slot that carries the match on once the host's machine has gone.
  int Successor() const;

  // Scores as one table (ScoreTable): what each machine ends a match with
  // must be the same everywhere, and a host that vanishes takes the last
  // scores it sent with it, delivered to some machines and not to others.
  struct ScoreTableValue {
    uint32_t changes = 0;  // score changes it holds
    int slot = kSlots;     // whose it is; the lower slot wins a tie
    int32_t scores[kSlots] = {};
    bool FullerThan(const ScoreTableValue& b) const {
      return changes != b.changes ? changes > b.changes : slot < b.slot;
    }
  };
  ScoreTableValue OwnScoreTable() const;
  void QueueScoreTable(uint8_t kind, uint32_t to);
  void TakeScoreTable(const ScoreTableValue& t);
  // Lost host: each machine sends its own table to the others and ends
  // with the fullest it hears once all have answered (or the wait is over).
  void StartClosing();
  void UpdateClosing();
  void OfferClosingTable(const ScoreTableValue& t);

  // The match manager's calls, held back while the match is not built yet.
  void CallBeginMatch();
  void CallEndMatch(uint8_t code);
  void CallAddController(uint8_t slot);
  void RefreshNoRemotePlayers();

  std::vector<uint32_t> watchers_;  // a host's
  bool watching_ = false;           // this machine watches, holding no slot
  bool watchAsked_ = false;
  uint8_t wireVersion_ = kWireVersion;
  std::string joinRefusal_;
  // The wire versions the last few machines said they speak in a Hello
  // (bounded: the askers are many, the storage ours).
  static constexpr size_t kHellosKept = 16;
  std::deque<std::pair<uint32_t, uint8_t>> hellos_;
  // What the host we asked to join said of itself.
  uint8_t askedWire_ = 0;
  std::string askedGameVersion_;

  std::string localName_;
  std::string slotNames_[kSlots];
  bool rosterComputer_[kSlots] = {};  // a joined machine's: the host said nobody holds it
  static constexpr uint8_t kRosterComputer = 255;
  // The last Roster sent: its payload, and who held each slot (a change
  // there is news to a newcomer). Compared every frame, so kept as bytes.
  struct RosterSent {
    bool valid = false;
    size_t length = 0;
    uint8_t payload[kMaxPayload] = {};
    uint32_t held[kSlots] = {};
  } rosterSent_;
  uint32_t nameSentTo_ = 0;       // the host told our name, and which name
  std::string nameSent_;
  std::deque<ChatLine> chatLog_;
  std::vector<ChatLine> newChat_;
  // The times of the last lines from each slot, and (last) of our own sends.
  std::deque<uint32_t> chatTimes_[kSlots + 1];

  NetworkHooks hooks_;
  Transport transport_;
  NetTimings timings_;
  bool initialised_ = false;
  uint16_t unboundPort_ = 0;

  LobbyState state_ = Idle;
  uint8_t localSlot_ = 0;
  uint8_t hostSlot_ = 0;
  uint8_t playerCount_ = 0;
  uint32_t slotAddress_[kSlots] = {};
  uint8_t noRemotePlayers_ = 1;
  uint32_t matchDurationMs_ = 0;
  uint32_t matchEndMs_ = 0;
  Stopwatch startWatch_{0u};
  std::vector<DiscoveredGame> discovered_;
  std::vector<uint32_t> listedAddresses_;
  // As often as a host announces, so a game found by asking stays listed
  // through the loss of a few queries or answers.
  Stopwatch queryWatch_{100u};
  // Interfaces come and go (a VPN is brought up, a cable pulled).
  Stopwatch interfacesWatch_{2000u};
  uint8_t announce_[kMaxPayload] = {};  // the payload of our latest Announce
  uint8_t announceLength_ = 0;
  uint32_t joinAskedAddress_ = 0;
  uint8_t computerLevel_ = kDefaultComputerLevel;  // the only machine whose JoinReply counts
  bool joinRunningAsked_ = false;  // and what it was asked: a running match
  // Who last played each slot, so a machine coming back gets its own, and
  // the machine it was lost with, and when (held for it kRejoinMs from then).
  uint32_t formerAddress_[kSlots] = {};
  uint32_t heldFor_[kSlots] = {};
  uint32_t slotLostAt_[kSlots] = {};
  bool rejoining_ = false;
  uint32_t rejoinHost_ = 0;
  uint32_t rejoinSince_ = 0;
  uint32_t rejoinAskedAt_ = 0;
  Stopwatch runningAnnounceWatch_{100u};
  // The match as the Start or the CatchUp gave it, for joiners' catch-ups.
  MatchSettings matchSettings_;
  // A joiner's scores from its CatchUp, taken once the match is built.
  bool catchUpScoresPending_ = false;
  int32_t catchUpScores_[kSlots] = {};
  // The one rule of the match the network itself applies (to awards); the
  // match's settings are the simulation's, handed over at the Start.

  // Score changes applied this match (the host's awards, a client's Scores),
  // or as many as the last table taken holds.
  uint32_t scoreChanges_ = 0;
  bool closing_ = false;
  Stopwatch closingWatch_{0u};
  ScoreTableValue closingBest_;
  // By slot: whose closing table was heard, and whose is still awaited.
  bool closingHeard_[kSlots] = {};
  bool closingAwaited_[kSlots] = {};
  // Closing tables heard from others before this machine lost the host.
  ScoreTableValue offered_;
  bool offeredAny_ = false;

  uint32_t snapshotNumber_ = 0;
  uint8_t forceSnapshot_ = 0;
  Stopwatch snapshotWatch_{0u};
  // The parts of snapshot number keptSnapshot_, by the list index each
  // starts at: the host's records as sent, a client's as it holds them
  // after applying (`count` records; the host does not count).
  struct KeptPart {
    size_t first;
    size_t count;
    std::vector<uint8_t> bytes;
  };
  void ForgetKeptSnapshot();
  void KeepSnapshotPart(uint32_t number, size_t first, size_t count, std::vector<uint8_t> bytes);
  bool KeptSnapshotCovers(size_t entities) const;
  uint32_t keptSnapshot_ = 0;
  // By replicated entity: the number of the newest snapshot applied to it.
  std::vector<uint32_t> entityNewest_;
  uint32_t snapshotFloor_ = 0;
  uint64_t recordsApplied_ = 0;
  uint64_t recordsStale_ = 0;
  bool keptComplete_ = false;  // every entity of keptSnapshot_ applied, and reported
  std::vector<KeptPart> keptParts_;

  // Between a Start and the end of SetUpMatch the match manager would lose a
  // BeginMatch or EndMatch (SetUpMatch resets both), so they wait here. So do
  // the host's awards: a client slow to build its match (a busy machine, a
  // long fade) hears the first Scores of the host's match before the set-up
  // that clears the score table.
  struct DeferredScore {
    uint8_t player;
    Vec2 place;
    int32_t points;
  };
  // Far more than a host awards in the start delay; the storage is ours,
  // never sized by a peer.
  static constexpr size_t kMaxDeferredScores = 4096;
  bool awaitingSetUp_ = false;
  bool deferredBegin_ = false;
  uint8_t deferredEnd_ = kEndNone;
  std::vector<DeferredScore> deferredScores_;
};


}  // namespace QUILO
