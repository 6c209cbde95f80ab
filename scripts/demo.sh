#!/usr/bin/env bash
# Shows mirvo with no hardware: builds it, makes a scratch folder with a few
# files, starts a server in the background and a client in the foreground,
# joined by a virtual cable in that folder. The client opens MirvoShell (left
# panel: the client's folder, right: the server's; F1 help, F10 leaves,
# Shift+F10 ends both sides). With --console first, or without a terminal,
# it runs the command interpreter instead: type HELP at the ">>" prompt,
# "quit" ends both sides. Other arguments are passed on to the client (-b;
# a relative batch file is named from the folder the demo was started in).
# MIRVO_DEMO_PROGRAM may name a built mirvo to use instead of building one.
set -euo pipefail
client_shell=Yes
if [ "${1:-}" = "--console" ]; then
  client_shell=No
  shift
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -n "${MIRVO_DEMO_PROGRAM:-}" ]; then
  mirvo="$(cd "$(dirname "$MIRVO_DEMO_PROGRAM")" && pwd)/$(basename "$MIRVO_DEMO_PROGRAM")"
else
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build" -j2 --target mirvo >/dev/null
  mirvo="$root/build/mirvo"
fi

# The client runs in its own folder: a file the options name relative to
# where the demo started is made absolute first. The options end at the
# first other argument, as they do for mirvo.
absolute() {
  case "$1" in
    /*) printf '%s' "$1" ;;
    *) printf '%s/%s' "$PWD" "$1" ;;
  esac
}
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -b | -f)
      args+=("$1")
      shift
      if [ $# -gt 0 ]; then
        args+=("$(absolute "$1")")
        shift
      fi
      ;;
    -b?* | -f?*) args+=("${1:0:2}" "$(absolute "${1:2}")") && shift ;;
    --) break ;;
    -*) args+=("$1") && shift ;;
    *) break ;;
  esac
done
args+=("$@")

scratch="$(mktemp -d "${TMPDIR:-/tmp}/mirvo-demo-XXXXXX")"
mkdir -p "$scratch/server/Docs" "$scratch/client" "$scratch/config/server" "$scratch/config/client" \
  "$scratch/config/closer"
printf 'Hello from the server.\n' >"$scratch/server/readme.txt"
printf 'Notes kept on the server.\n' >"$scratch/server/Docs/notes.txt"
printf 'int main() { return 0; }\n' >"$scratch/server/main.c"
printf 'Hello from the client.\n' >"$scratch/client/hello.txt"
# The configuration files sit apart, so that listings show only the files.
printf '[MIRVO]\nShell = No\nTimeout = 5\n' >"$scratch/config/server/mirvo.cfg"
printf '[MIRVO]\nShell = %s\nTimeout = 5\n' "$client_shell" >"$scratch/config/client/mirvo.cfg"
printf '[MIRVO]\nShell = No\nTimeout = 5\n' >"$scratch/config/closer/mirvo.cfg"
export MIRVO_CABLE="$scratch/cable"
unset MIRVO_CABLE_END

# The server runs in a session of its own, away from this terminal, so
# that Ctrl-C at the client's prompt reaches the client alone. It writes
# its process number into server.pid for the end ($$ of the inner shell).
# shellcheck disable=SC2016
(cd "$scratch/server" &&
  MIRVODIR="$scratch/config/server" setsid -f sh -c 'echo $$ >../server.pid; exec "$0" -s' "$mirvo" \
    </dev/null >"$scratch/server.log" 2>&1)

server_running() {
  local pid
  pid="$(cat "$scratch/server.pid" 2>/dev/null)" && [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

finish() {
  local status=$? note=""
  # A client that left with LQUIT, or was interrupted, leaves the server
  # waiting for the next one: a client of the demo's own tells it to quit,
  # so that it ends as after "quit" and its log shows no error.
  if server_running; then
    (cd "$scratch/client" && printf 'quit\n' | MIRVODIR="$scratch/config/closer" "$mirvo" \
      >"$scratch/closer.log" 2>&1) || true
    for _ in $(seq 50); do
      server_running || break
      sleep 0.1
    done
    note="(the demo ended the server, which was waiting for the next client)"
  fi
  if server_running; then
    kill -TERM "$(cat "$scratch/server.pid")" 2>/dev/null || true
    note="(the server did not end by itself and was stopped)"
  fi
  echo
  echo "---- server output ----"
  cat "$scratch/server.log"
  [ -z "$note" ] || echo "$note"
  rm -rf "$scratch"
  exit "$status"
}
trap finish EXIT

# The server must be listening before the client says hello.
for _ in $(seq 50); do
  grep -q "Connecting" "$scratch/server.log" 2>/dev/null && break
  sleep 0.1
done

cd "$scratch/client"
MIRVODIR="$scratch/config/client" "$mirvo" ${args[@]+"${args[@]}"}
