#pragma once
// One HTTP GET at a time, answered later: what the lobby's search asks the network
// through, so that tests can answer it themselves.

#include <QString>

#include <functional>

namespace tabulim {

struct HttpReply {
  enum class Outcome {
    Body,         // the server answered; `body` holds its text
    TimedOut,     // no answer within the request's time
    Unreachable,  // no connection: refused, or no such host
    Failed,       // an HTTP error or an address that is no web address
  };
  Outcome outcome = Outcome::Failed;
  QString body;
};

class HttpFetch {
 public:
  virtual ~HttpFetch() = default;
  // Starts a GET of `url` given up after `timeoutMs` real milliseconds. `done` runs
  // once, from the event loop (never inside Get), unless Abort comes first. A Get
  // abandons the request before it.
  virtual void Get(const QString& url, int timeoutMs, std::function<void(const HttpReply&)> done) = 0;
  // Abandons the request in flight: its connection ends, and its `done` never runs.
  virtual void Abort() = 0;
};

}  // namespace tabulim
