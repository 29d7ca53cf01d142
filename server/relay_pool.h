#pragma once
// The relays of every process that shares one Redis, as one pool. Each relay registers
// its public address with its load and how many players wait there alone, refreshes
// that with a heartbeat, and says at once when a player arrives, pairs or leaves. The
// mode reply then names the relay where a player already waits or has just been sent,
// so that two players who ask different HTTP instances meet; otherwise the least loaded
// live relay. Each choice is one script in Redis, so instances never race for it.
//
// Keys: the set "tabulim:relays" of addresses; per relay the hash
// "tabulim:relay:<address>" (load, waiting), which expires unless refreshed, and the
// sorted set "tabulim:relay:<address>:sent" of the names of players sent there and not
// yet arrived, scored by when that promise lapses (a player who asks again is counted
// once). A game coming back with a resume token is known by the key
// "tabulim:resume:<SHA-256 of the token in hex>", naming the relay where the holder who
// came first waits; the second holder is bridged there.

#include "lobby_service.h"
#include "redis_client.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace tabulim::server {

struct RelayPoolTiming {
  // A killed relay is out of the pool within the lifetime; beats come often enough
  // that a few late ones on a busy machine do not drop a live relay.
  int heartbeatMs = 500;
  int entryLifetimeMs = 2000;  // a relay not heard from this long is out of the pool
  int promiseMs = 10000;       // the game gives up on the relay after about 8 s
  int bridgeAfterMs = 3000;    // a player alone this long is bridged to another relay's
  int resumeWaitMs = 120000;   // how long the holder of a resume token waits alone
};

class RedisRelayPool : public RelayChooser {
 public:
  explicit RedisRelayPool(RedisClient& redis, RelayPoolTiming timing = {});
  void Choose(const QString& player, Chosen chosen) override;
  // Spares named beside the chosen relay.
  static constexpr int kMostSpares = 4;

 private:
  RedisClient& redis_;
  RelayPoolTiming timing_;
};

// Keeps one relay's entry in the pool.
class RelayPoolMember : public QObject {
  Q_OBJECT
 public:
  struct State {
    int load = 0;     // connections held
    int waiting = 0;  // players waiting for a partner
    long long longestWaitMs = 0;
  };
  using Read = std::function<State()>;
  // Connect the player waiting longest to this relay of the pool.
  using Bridge = std::function<void(const RelayAddress& to)>;

  RelayPoolMember(RedisClient& redis, RelayAddress address, Read read, Bridge bridge, RelayPoolTiming timing = {},
                  QObject* parent = nullptr);

  // A player has arrived (its nick message came); fulfils one promise.
  void Arrived() { Publish(true); }
  // Players paired or left.
  void Changed() { Publish(false); }
  // Takes the relay out of the pool at once, as when it stops; `done` when Redis has
  // answered or the bound has passed.
  void Leave(std::function<void()> done);

  // A holder of the resume token known by `key` has come here. `located` gets the live
  // relay where the other holder waits, or nullopt: then this relay is named for the key
  // and the holder waits here (also when Redis cannot be reached). One script decides,
  // so two holders arriving at once on two relays never both wait or both bridge.
  using Located = std::function<void(std::optional<RelayAddress> elsewhere)>;
  void LocateResume(const QByteArray& key, Located located);
  // No holder of the key waits here any more.
  void ResumeGone(const QByteArray& key);

 private:
  void Publish(bool arrival);
  // A player alone here for long while one is alone on another relay (a player sent
  // there instead never came): one relay, chosen in Redis, bridges to the other.
  void SeekPartnerRelay();

  RedisClient& redis_;
  QByteArray address_;
  Read read_;
  Bridge bridge_;
  RelayPoolTiming timing_;
  qint64 sequence_;  // of the updates, so that a late one does not undo a newer one
  QTimer heartbeat_;
};

}  // namespace tabulim::server
