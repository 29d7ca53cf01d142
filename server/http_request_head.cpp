/*
 * Parses one request head from the bytes received so far and keeps no state, so each call starts
 * again from the first byte. It finds the request line, then the blank line that ends the head,
 * checking sizes on the way, and only then splits the line and reads the fields. The result owns
 * copies of what it keeps, so the caller may discard the consumed bytes.
 */
#include "http_request_head.h"

#include <QList>

namespace tabulim::server {
namespace {

QByteArrayView TrimLine(QByteArrayView line) {
  if (line.endsWith('\r')) line.chop(1);
  return line;
}

// The target runs from the first blank to the last, so that a raw blank inside a
// query value (names are sent barely encoded) does not spoil the request.
bool ParseRequestLine(QByteArrayView line, HttpRequestHead* head, bool* http11) {
  const qsizetype first = line.indexOf(' ');
  const qsizetype last = line.lastIndexOf(' ');
  // A line with a single blank has first equal to last and no version; a blank at index 0 would
  // leave the method empty.
  if (first <= 0 || last <= first) return false;
  const QByteArrayView version = line.sliced(last + 1);
  if (version == "HTTP/1.1") {
    *http11 = true;
  } else if (version == "HTTP/1.0") {
    *http11 = false;
  } else {
    return false;
  }
  // In "GET /a?n=x y HTTP/1.1" first is 3 and last is 12, so the target is the 8 bytes "/a?n=x y".
  QByteArray target = line.sliced(first + 1, last - first - 1).toByteArray();
  if (!target.startsWith('/')) return false;
  head->method = line.first(first).toByteArray();
  // Cut before looking for "?", so that a "?" inside the "#" part does not start a query.
  if (const qsizetype hash = target.indexOf('#'); hash >= 0) target.truncate(hash);
  const qsizetype q = target.indexOf('?');
  head->path = q < 0 ? target : target.first(q);
  head->query = q < 0 ? QByteArray() : target.sliced(q + 1);
  return true;
}

bool HasToken(QByteArrayView value, QByteArrayView token) {
  for (const QByteArray& part : value.toByteArray().split(',')) {
    if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

}  // namespace

HeadParse ParseRequestHead(QByteArrayView bytes, const HttpHeadLimits& limits) {
  HeadParse result;
  // Leading blank lines before a request are allowed and skipped.
  qsizetype pos = 0;
  while (pos < bytes.size() && (bytes[pos] == '\r' || bytes[pos] == '\n')) ++pos;

  const qsizetype firstEnd = bytes.indexOf('\n', pos);
  if (firstEnd < 0) {
    // The line also holds the method and the version, so it may exceed the target's limit by 64
    // bytes: 4160 with the defaults. The target alone is measured once the line is split.
    if (bytes.size() - pos > limits.maxTargetBytes + 64) result.status = HeadStatus::TargetTooLong;
    else if (bytes.size() > limits.maxHeadBytes) result.status = HeadStatus::HeadTooLarge;
    return result;
  }
  const QByteArrayView requestLine = TrimLine(bytes.sliced(pos, firstEnd - pos));
  if (requestLine.size() > limits.maxTargetBytes + 64) {
    result.status = HeadStatus::TargetTooLong;
    return result;
  }

  // Find the blank line that ends the head before reading any field.
  qsizetype lineStart = firstEnd + 1;
  qsizetype headEnd = -1;
  int fields = 0;
  while (lineStart <= bytes.size()) {
    const qsizetype nl = bytes.indexOf('\n', lineStart);
    if (nl < 0) break;
    if (TrimLine(bytes.sliced(lineStart, nl - lineStart)).isEmpty()) {
      headEnd = nl + 1;
      break;
    }
    // With the default of 64, the 65th field refuses the head even before its blank line has
    // arrived.
    if (++fields > limits.maxFields) {
      result.status = HeadStatus::HeadTooLarge;
      return result;
    }
    lineStart = nl + 1;
  }
  if (headEnd < 0 || headEnd > limits.maxHeadBytes) {
    // Either the head is whole but too long, or its end is missing and the limit is already
    // passed. Otherwise the status stays Incomplete.
    if (headEnd > limits.maxHeadBytes || bytes.size() > limits.maxHeadBytes) {
      result.status = HeadStatus::HeadTooLarge;
    }
    return result;
  }

  bool http11 = true;
  if (!ParseRequestLine(requestLine, &result.head, &http11)) {
    result.status = HeadStatus::Malformed;
    return result;
  }
  if (result.head.path.size() + result.head.query.size() > limits.maxTargetBytes) {
    result.status = HeadStatus::TargetTooLong;
    return result;
  }
  bool close = false;
  bool keepAlive = false;
  lineStart = firstEnd + 1;
  while (lineStart < headEnd) {
    // A newline is always found here, since headEnd lies just after one.
    const qsizetype nl = bytes.indexOf('\n', lineStart);
    const QByteArrayView line = TrimLine(bytes.sliced(lineStart, nl - lineStart));
    lineStart = nl + 1;
    if (line.isEmpty()) break;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
      result.status = HeadStatus::Malformed;
      return result;
    }
    const QByteArray name = line.first(colon).toByteArray().trimmed().toLower();
    const QByteArray value = line.sliced(colon + 1).toByteArray().trimmed();
    if (name == "connection") {
      // Repeated Connection fields add up; a later one does not undo an earlier one.
      close = close || HasToken(value, "close");
      keepAlive = keepAlive || HasToken(value, "keep-alive");
    } else if (name == "content-length") {
      bool ok = false;
      const qlonglong length = value.toLongLong(&ok);
      // Empty, non-numeric and overflowing lengths all fail the conversion.
      if (!ok || length < 0) {
        result.status = HeadStatus::Malformed;
        return result;
      }
      // A zero length is no body, but it cannot clear a body announced by an earlier field.
      result.head.hasBody = result.head.hasBody || length > 0;
    } else if (name == "transfer-encoding") {
      result.head.hasBody = true;
    }
  }
  // HTTP/1.1 stays open unless told to close, HTTP/1.0 closes unless asked to stay, and "close"
  // wins when both are given.
  result.head.keepAlive = http11 ? !close : keepAlive && !close;
  // Counted from the first byte, so skipped leading blank lines are included.
  result.consumed = headEnd;
  result.status = HeadStatus::Complete;
  return result;
}

}  // namespace tabulim::server
