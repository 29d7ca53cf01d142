#pragma once
// Reading the head of an HTTP/1.x request (request line and header fields) from the
// bytes received so far, within fixed bounds. Only what a GET server needs is kept.

#include <QByteArray>
#include <QByteArrayView>

namespace tabulim::server {

struct HttpRequestHead {
  QByteArray method;
  QByteArray path;   // the target up to "?"
  QByteArray query;  // after "?", without any "#" part
  bool keepAlive = true;
  bool hasBody = false;  // a Content-Length above zero or any Transfer-Encoding
};

struct HttpHeadLimits {
  qsizetype maxHeadBytes = 8192;
  qsizetype maxTargetBytes = 4096;
  int maxFields = 64;
};

enum class HeadStatus { Incomplete, Complete, Malformed, TargetTooLong, HeadTooLarge };

struct HeadParse {
  HeadStatus status = HeadStatus::Incomplete;
  HttpRequestHead head;
  qsizetype consumed = 0;  // bytes of the head, with its blank line, when Complete
};

// Lines end in CRLF or a bare LF. Incomplete means more bytes may still complete the
// head within the limits.
HeadParse ParseRequestHead(QByteArrayView bytes, const HttpHeadLimits& limits);

}  // namespace tabulim::server
