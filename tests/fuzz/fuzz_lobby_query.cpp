// Lobby requests: each input line is the query of one request, answered in turn by a
// fresh lobby over a memory waiting list, so a request may meet the players that the
// lines before it listed.

#include "lobby_query.h"
#include "lobby_service.h"
#include "memory_waiting_list.h"

#include <QHostAddress>

#include <cstdint>
#include <cstdlib>

using namespace tabulim::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::int64_t now = 0;
  MemoryWaitingList list(600'000, [&now] { return now; });
  LobbySettings relay;
  LobbySettings listMode;
  listMode.relayMode = false;
  listMode.notice = QStringLiteral("Aviso;de teste");
  LobbyService relayLobby(relay, list);
  LobbyService listLobby(listMode, list);
  const QHostAddress caller(QStringLiteral("::ffff:192.0.2.7"));
  int line = 0;
  for (const QByteArray& raw : bytes.split('\n')) {
    const LobbyQuery query = LobbyQuery::Parse(raw);
    LobbyService& lobby = ++line % 2 ? relayLobby : listLobby;
    // Every request is answered, if only with "Faltam dados"; over a memory list and a
    // fixed relay, from inside the call.
    bool answered = false;
    lobby.Answer(query, caller, [&answered](const LobbyAnswer& answer) {
      if (answered || answer.body.isEmpty() || answer.summary.isEmpty()) std::abort();
      answered = true;
    });
    if (!answered) std::abort();
    now += 1000;
    list.Maintain();
  }
  return 0;
}
