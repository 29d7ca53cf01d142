#pragma once
// The one source of time for every wait and timer of the game's flow. Tests hand the
// windows a faster clock so that pauses of seconds pass in milliseconds; the product
// uses the system clock and keeps its stated times.

#include <QElapsedTimer>

#include <cstdint>
#include <functional>

namespace tabulim {

class Clock {
 public:
  virtual ~Clock() = default;
  // Millisecond tick count of this clock; wraps modulo 2^32 like the system tick.
  virtual std::uint32_t TickMs() = 0;
  // Real milliseconds for a timer interval stated in this clock's milliseconds.
  virtual int RealInterval(int ms) const { return ms; }
};

class SystemClock final : public Clock {
 public:
  SystemClock() { elapsed_.start(); }
  std::uint32_t TickMs() override { return static_cast<std::uint32_t>(elapsed_.elapsed()); }

 private:
  QElapsedTimer elapsed_;
};

// Runs `factor` times faster than real time, from an optional starting tick (tests
// start it near 2^32 to cross the wrap).
class ScaledClock final : public Clock {
 public:
  explicit ScaledClock(int factor, std::uint32_t start = 0) : factor_(factor), start_(start) { elapsed_.start(); }
  std::uint32_t TickMs() override { return start_ + static_cast<std::uint32_t>(elapsed_.elapsed() * factor_); }
  int RealInterval(int ms) const override { return ms / factor_ > 0 ? ms / factor_ : 1; }

 private:
  int factor_;
  std::uint32_t start_;
  QElapsedTimer elapsed_;
};

// A clock driven by a function, for tests that script the tick values.
class ScriptedClock final : public Clock {
 public:
  explicit ScriptedClock(std::function<std::uint32_t()> tick) : tick_(std::move(tick)) {}
  std::uint32_t TickMs() override { return tick_(); }

 private:
  std::function<std::uint32_t()> tick_;
};

}  // namespace tabulim
