#!/usr/bin/env bash
# Synthesises the game's sound effects with sox into resources/sounds/.
# Every effect: 44.1 kHz, 16-bit mono, peak at -3 dBFS, a soft attack and a tail that
# fades to silence, so nothing clicks. Run by hand after changing a sound; builds use the
# committed WAV files. Needs sox (scripts/install-art-deps.sh).
set -euo pipefail
cd "$(dirname "$0")"
out=sounds
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
# Repeatable runs: the noise and the dither start from the same seed each time.
export SOX_OPTS="-R"

rate=44100
fmt=(-r "$rate" -b 16 -c 1)

# note OUT FREQ LEN [BRIGHTNESS]: a struck metal tone. The fundamental rings longest; two
# inharmonic partials (as a small bell has) die away sooner. BRIGHTNESS scales the partials.
note() {
  local o=$1 f=$2 len=$3 b=${4:-1}
  local f2 f3 l2 l3 g2 g3
  f2=$(echo "$f * 2.76" | bc -l); f3=$(echo "$f * 5.40" | bc -l)
  l2=$(echo "$len * 0.55" | bc -l); l3=$(echo "$len * 0.3" | bc -l)
  g2=$(echo "-9 / $b" | bc -l); g3=$(echo "-17 / $b" | bc -l)
  sox -n "${fmt[@]}" "$tmp/p1.wav" synth "$len" sine "$f" fade h 0.006 fade l 0 "$len" "$(echo "$len - 0.006" | bc -l)"
  sox -n "${fmt[@]}" "$tmp/p2.wav" synth "$l2" sine "$f2" fade h 0.004 fade l 0 "$l2" "$(echo "$l2 - 0.004" | bc -l)" gain "$g2" pad 0 "$(echo "$len - $l2" | bc -l)"
  sox -n "${fmt[@]}" "$tmp/p3.wav" synth "$l3" sine "$f3" fade h 0.003 fade l 0 "$l3" "$(echo "$l3 - 0.003" | bc -l)" gain "$g3" pad 0 "$(echo "$len - $l3" | bc -l)"
  sox -m "$tmp/p1.wav" "$tmp/p2.wav" "$tmp/p3.wav" "$o"
}

# tock OUT FREQ LEN: a wooden piece set on a board: a damped low body with a short knock of
# filtered noise on top.
tock() {
  local o=$1 f=$2 len=$3
  sox -n "${fmt[@]}" "$tmp/body.wav" synth "$len" sine "$f" fade h 0.003 fade l 0 "$len" "$(echo "$len - 0.003" | bc -l)"
  sox -n "${fmt[@]}" "$tmp/knock.wav" synth 0.035 pinknoise fade h 0.002 0.035 0.03 bandpass "$(echo "$f * 4.2" | bc -l)" 1.2q gain -4 pad 0 "$(echo "$len - 0.035" | bc -l)"
  sox -n "${fmt[@]}" "$tmp/ring.wav" synth "$(echo "$len * 0.5" | bc -l)" sine "$(echo "$f * 2.3" | bc -l)" fade h 0.002 fade l 0 "$(echo "$len * 0.5" | bc -l)" "$(echo "$len * 0.5 - 0.002" | bc -l)" gain -10 pad 0 "$(echo "$len * 0.5" | bc -l)"
  sox -m "$tmp/body.wav" "$tmp/knock.wav" "$tmp/ring.wav" "$o"
}

# at IN DELAY OUT: IN shifted to start DELAY seconds later.
at() { sox "$1" "$3" pad "$2" 0; }

# finish OUT INPUTS...: mixes the inputs, normalises the peak to -3 dBFS and ends in silence.
finish() {
  local o=$1
  shift
  if [ $# -gt 1 ]; then sox -m "$@" "$tmp/mix.wav"; else cp "$1" "$tmp/mix.wav"; fi
  local len
  len=$(soxi -D "$tmp/mix.wav")
  sox "$tmp/mix.wav" "${fmt[@]}" "$out/$o" fade h 0.002 "$len" 0.012 gain -n -3
}

# PjdSom1: a piece set down.
tock "$tmp/t.wav" 190 0.13
finish PjdSom1.wav "$tmp/t.wav"

# Captura: two quick tocks, the second lower.
tock "$tmp/c1.wav" 230 0.11
tock "$tmp/c2.wav" 160 0.15
at "$tmp/c2.wav" 0.12 "$tmp/c2d.wav"
finish Captura.wav "$tmp/c1.wav" "$tmp/c2d.wav"

# Cheque: a bright two-tone bell (high, then a fourth below).
note "$tmp/k1.wav" 1568 0.26 1.2
note "$tmp/k2.wav" 1175 0.30 1.2
at "$tmp/k2.wav" 0.09 "$tmp/k2d.wav"
finish Cheque.wav "$tmp/k1.wav" "$tmp/k2d.wav"

# Bell (promotion): a rising three-note chime, C6 E6 G6.
note "$tmp/b1.wav" 1046.5 0.26
note "$tmp/b2.wav" 1318.5 0.26
note "$tmp/b3.wav" 1568 0.32
at "$tmp/b2.wav" 0.08 "$tmp/b2d.wav"
at "$tmp/b3.wav" 0.16 "$tmp/b3d.wav"
finish Bell.wav "$tmp/b1.wav" "$tmp/b2d.wav" "$tmp/b3d.wav"

# mate: a short falling phrase, G5 E5 C5, the last note left to ring.
note "$tmp/m1.wav" 784 0.45 0.8
note "$tmp/m2.wav" 659.3 0.45 0.8
note "$tmp/m3.wav" 523.3 0.78 0.8
at "$tmp/m2.wav" 0.2 "$tmp/m2d.wav"
at "$tmp/m3.wav" 0.4 "$tmp/m3d.wav"
finish mate.wav "$tmp/m1.wav" "$tmp/m2d.wav" "$tmp/m3d.wav"

# Empate: two calm equal tones (A4), softly struck.
note "$tmp/e1.wav" 440 0.32 0.6
note "$tmp/e2.wav" 440 0.36 0.6
at "$tmp/e2.wav" 0.3 "$tmp/e2d.wav"
finish Empate.wav "$tmp/e1.wav" "$tmp/e2d.wav"

# Click: a soft tick.
sox -n "${fmt[@]}" "$tmp/click.wav" synth 0.04 pinknoise fade h 0.0015 0.04 0.034 bandpass 2600 1.4q
sox -n "${fmt[@]}" "$tmp/clickb.wav" synth 0.04 sine 1800 fade h 0.001 fade l 0 0.04 0.038 gain -6
finish Click.wav "$tmp/click.wav" "$tmp/clickb.wav"

# alarme: a gentle attention chime as an on-line game begins: E5 B5 E6 rolled, ringing out.
note "$tmp/a1.wav" 659.3 0.8 0.7
note "$tmp/a2.wav" 987.8 0.7 0.7
note "$tmp/a3.wav" 1318.5 0.62 0.7
at "$tmp/a2.wav" 0.1 "$tmp/a2d.wav"
at "$tmp/a3.wav" 0.2 "$tmp/a3d.wav"
finish alarme.wav "$tmp/a1.wav" "$tmp/a2d.wav" "$tmp/a3d.wav"

for f in "$out"/*.wav; do
  printf '%-12s %5.0f ms  peak %s dBFS\n' "$(basename "$f")" "$(echo "$(soxi -D "$f") * 1000" | bc -l)" \
    "$(sox "$f" -n stats 2>&1 | awk '/Pk lev dB/ {print $4}')"
done
