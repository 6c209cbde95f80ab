#!/usr/bin/env bash
# Shows mirvo with no hardware: builds it, makes a scratch folder with a few
# files, starts a server in the background and a client in the foreground,
# joined by a virtual cable in that folder. The client opens MirvoShell (left
# panel: the client's folder, right: the server's; F1 help, F10 leaves,
# Shift+F10 ends both sides). With --console first, or without a terminal,
# it runs the command interpreter instead: type HELP at the ">>" prompt,
# "quit" ends both sides. Other arguments are passed on to the client (-b;
# a relative batch file is named from the folder the demo was started in).
# MIRVO_DEMO_PROGRAM may name a built mirvo to use instead of building one;
# MIRVO_DEMO_TIMEOUT sets both sides' Timeout (5 seconds by default).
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
  echo "Building mirvo in $root/build..."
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
timeout="${MIRVO_DEMO_TIMEOUT:-5}"
printf '[MIRVO]\nShell = No\nTimeout = %s\n' "$timeout" >"$scratch/config/server/mirvo.cfg"
printf '[MIRVO]\nShell = %s\nTimeout = %s\n' "$client_shell" "$timeout" >"$scratch/config/client/mirvo.cfg"
printf '[MIRVO]\nShell = No\nTimeout = %s\n' "$timeout" >"$scratch/config/closer/mirvo.cfg"
export MIRVO_CABLE="$scratch/cable"
unset MIRVO_CABLE_END

# The server runs in a session of its own, away from this terminal, so
# that Ctrl-C at the client's prompt reaches the client alone. It stays a
# child of this script (setsid forks only for a process group leader, and
# then waits for the server), so that its end is seen at once: an orphan
# would linger as a zombie until the system reaped it, and still look
# alive to kill -0.
(cd "$scratch/server" && MIRVODIR="$scratch/config/server" exec setsid -w "$mirvo" -s \
  </dev/null >"$scratch/server.log" 2>&1) &
server_pid=$!

server_running() { kill -0 "$server_pid" 2>/dev/null; }

# How many times the server has started waiting for a client.
server_waits() { grep -c "Connecting" "$scratch/server.log" 2>/dev/null || true; }

finish() {
  local status=$? note="(quit ended both sides)"
  # After quit the server ends; after LQUIT it waits for the next client:
  # wait until one of them shows. A client that ended on a fatal error
  # (status 255) may have left it waiting for a command, which shows
  # neither.
  if [ "$status" -ne 255 ]; then
    for _ in $(seq 100); do
      if ! server_running || [ "$(server_waits)" -ge 2 ]; then break; fi
      sleep 0.05
    done
  fi
  # A server left waiting is told to quit by a client of the demo's own,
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
    kill -TERM "$server_pid" 2>/dev/null || true
    note="(the server did not end by itself and was stopped)"
  fi
  wait "$server_pid" 2>/dev/null || true
  echo
  echo "---- server output ----"
  cat "$scratch/server.log"
  echo "$note"
  rm -rf "$scratch"
  exit "$status"
}
trap finish EXIT

# The server must be listening before the client says hello.
for _ in $(seq 50); do
  [ "$(server_waits)" -lt 1 ] || break
  sleep 0.1
done

cd "$scratch/client"
MIRVODIR="$scratch/config/client" "$mirvo" ${args[@]+"${args[@]}"}
