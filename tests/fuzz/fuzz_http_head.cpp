// The HTTP request head as a client sends it, then the query of its target.

#include "http_request_head.h"
#include "lobby_query.h"

#include <cstdint>
#include <cstdlib>

using namespace tabulim::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(data, static_cast<qsizetype>(size));
  // The server's own limits, and tight ones so the bounds are crossed in small inputs.
  for (const HttpHeadLimits& limits : {HttpHeadLimits{}, HttpHeadLimits{96, 32, 3}}) {
    const HeadParse parse = ParseRequestHead(bytes, limits);
    if (parse.status != HeadStatus::Complete) {
      if (parse.consumed != 0) std::abort();
      continue;
    }
    // A complete head lies within what was received and within the limits.
    if (parse.consumed <= 0 || parse.consumed > bytes.size() || parse.consumed > limits.maxHeadBytes) std::abort();
    if (parse.head.path.size() + parse.head.query.size() > limits.maxTargetBytes) std::abort();
    if (!parse.head.path.startsWith('/')) std::abort();
    // Pipelined requests are read from where the head ended.
    ParseRequestHead(bytes.sliced(parse.consumed), limits);
    const LobbyQuery query = LobbyQuery::Parse(parse.head.query);
    query.Value(u"acao");
  }
  return 0;
}
