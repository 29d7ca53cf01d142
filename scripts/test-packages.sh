#!/usr/bin/env bash
# test-packages.sh [build-dir]: builds the Debian packages from a main build, checks them
# with lintian, installs both on this machine and checks that the menu entry runs the
# game (under Xvfb), that the service starts and answers the address query, and that
# removing the packages leaves nothing running. Needs root; it changes the machine
# (installs into /usr, then purges), so ./test does not run it.
#
# Without systemd as PID 1 (a container), the service is started the way its unit
# would start it: the unit's ExecStart, its EnvironmentFile's variable, an unprivileged
# user of its own and no new privileges; and stopped with SIGTERM, as systemd stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ "$(id -u)" -eq 0 ] || { echo "test-packages.sh must run as root" >&2; exit 1; }
./scripts/install-packages.sh lintian file xvfb xauth x11-utils curl python3

step() { printf '\n== %s\n' "$*"; }
fail() {
  echo "FAILED: $*" >&2
  [ -n "${work:-}" ] && tail -n 20 "$work"/*.log >&2 2>/dev/null
  exit 1
}
# wait_for SECONDS WHAT COMMAND...: polls the command until it succeeds.
wait_for() {
  local seconds=$1 what=$2; shift 2
  for _ in $(seq 1 $((seconds * 5))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
  fail "no $what within $seconds s"
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

step "packages"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB -B "$PWD/packages" >/dev/null)
mapfile -t debs < <(find "$build/packages" -maxdepth 1 -name '*.deb' | sort)
[ ${#debs[@]} -eq 2 ] || fail "expected two packages, got: ${debs[*]}"
for deb in "${debs[@]}"; do dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Recommends\):/  \1:/p'; done

step "lintian"
lintian --fail-on error --suppress-tags no-manual-page "${debs[@]}"

work=$(mktemp -d)
game_pid='' server_pid='' xvfb_pid=''
cleanup() {
  for pid in $game_pid $server_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  apt-get purge -y -qq tabulim tabulim-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

step "install"
apt-get install -y -qq "$(realpath "${debs[0]}")" "$(realpath "${debs[1]}")" >/dev/null
dpkg-query -W tabulim tabulim-server

step "the menu entry runs the game"
desktop=/usr/share/applications/tabulim.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
n=$((90 + RANDOM % 100))
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
display=:$n
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
wait_for 10 "X server on $display" xdpyinfo -display "$display"
mkdir -p "$work/home"
# A fresh user: the player's files go to the data folder under that home.
# A user's session PATH on Debian, which holds /usr/games.
(cd / && HOME=$work/home DISPLAY=$display XDG_DATA_HOME='' PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
  exec $exec_line) >"$work/game.log" 2>&1 &
game_pid=$!
# Qt adds the program's name to the title: "Novo Jogo — Tabulim".
wait_for 60 "window \"Novo Jogo\" of the game" sh -c "xwininfo -display $display -root -tree | grep -q '\"Novo Jogo'"
[ -d "$work/home/.local/share/tabulim" ] || fail "the player's data folder was not made"
echo "the game shows its new game dialog; the player's files are in ~/.local/share/tabulim"

step "the service answers the address query"
unit=/usr/lib/systemd/system/tabulim-server.service
[ -f "$unit" ] || fail "no unit at $unit"
if [ -d /run/systemd/system ]; then
  port=8080
  systemctl start tabulim-server
  wait_for 10 "active service" systemctl is-active tabulim-server
else
  echo "systemd is not PID 1 here: starting the unit's ExecStart the way the unit would"
  port=$(free_port)
  relay_port=$(free_port)
  # What an administrator would put in the unit's EnvironmentFile.
  TABULIM_SERVER_ARGS="--listen 127.0.0.1:$port --relay-listen 127.0.0.1:$relay_port"
  exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
  command=${exec_start//\$TABULIM_SERVER_ARGS/$TABULIM_SERVER_ARGS}
  uid=$((61184 + RANDOM % 4000))  # from systemd's range for dynamic users
  # shellcheck disable=SC2086
  setpriv --reuid="$uid" --regid="$uid" --clear-groups --no-new-privs --inh-caps=-all \
    $command >"$work/server.log" 2>&1 &
  server_pid=$!
fi
url="http://127.0.0.1:$port/html/listarusuarios.php?getip=getip"
wait_for 10 "answer from $url" curl -fsS "$url"
answer=$(curl -fsS "$url")
[ "$answer" = "I_P##127.0.0.1##" ] || fail "address query answered \"$answer\""
echo "address query answered $answer"
if [ -n "$server_pid" ]; then
  kill -TERM "$server_pid"
  wait_for 10 "end of the server" sh -c "! kill -0 $server_pid"
  server_pid=''
fi

step "removing the packages leaves nothing running"
kill -TERM "$game_pid"
wait_for 10 "end of the game" sh -c "! kill -0 $game_pid"
game_pid=''
apt-get purge -y -qq tabulim tabulim-server >/dev/null
if dpkg-query -W -f='${Status}\n' tabulim tabulim-server 2>/dev/null | grep -q 'installed'; then
  fail "a package is still installed"
fi
running=$(ps -eo pid=,args= | grep -E '/usr/(bin/tabulim-server|lib/tabulim/tabulim)( |$)' | grep -v grep || true)
[ -z "$running" ] || fail "still running after removal: $running"
[ ! -e "$unit" ] || fail "the unit is still there"
if [ -d /run/systemd/system ] && systemctl is-active --quiet tabulim-server; then fail "the service is still active"; fi
echo "nothing of the packages is left running"
echo
echo "test-packages.sh: all checks passed"
