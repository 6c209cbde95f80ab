#!/usr/bin/env bash
# Shows mirvo with no hardware: builds it, makes a scratch folder with a few
# files, starts a server in the background and a client in the foreground,
# joined by a virtual cable in that folder. The client opens MirvoShell (left
# panel: the client's folder, right: the server's; F1 help, F10 leaves,
# Shift+F10 ends both sides). With --console first, or without a terminal,
# it runs the command interpreter instead: type HELP at the ">>" prompt,
# "quit" ends both sides. Other arguments are passed on to the client (-b).
set -euo pipefail
client_shell=Yes
if [ "${1:-}" = "--console" ]; then
  client_shell=No
  shift
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j2 --target mirvo >/dev/null
mirvo="$root/build/mirvo"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/mirvo-demo-XXXXXX")"
mkdir -p "$scratch/server/Docs" "$scratch/client" "$scratch/config/server" "$scratch/config/client"
printf 'Hello from the server.\n' >"$scratch/server/readme.txt"
printf 'Notes kept on the server.\n' >"$scratch/server/Docs/notes.txt"
printf 'int main() { return 0; }\n' >"$scratch/server/main.c"
printf 'Hello from the client.\n' >"$scratch/client/hello.txt"
# The configuration files sit apart, so that listings show only the files.
printf '[MIRVO]\nShell = No\nTimeout = 5\n' >"$scratch/config/server/mirvo.cfg"
printf '[MIRVO]\nShell = %s\nTimeout = 5\n' "$client_shell" >"$scratch/config/client/mirvo.cfg"
export MIRVO_CABLE="$scratch/cable"
unset MIRVO_CABLE_END

(cd "$scratch/server" && MIRVODIR="$scratch/config/server" exec "$mirvo" -s </dev/null >"$scratch/server.log" 2>&1) &
server=$!

finish() {
  # A client that left with LQUIT leaves the server waiting: interrupt it.
  if kill -0 "$server" 2>/dev/null; then
    kill -INT "$server" 2>/dev/null || true
  fi
  wait "$server" 2>/dev/null || true
  echo
  echo "---- server output ----"
  cat "$scratch/server.log"
  rm -rf "$scratch"
}
trap finish EXIT

# The server must be listening before the client says hello.
for _ in $(seq 50); do
  grep -q "Connecting" "$scratch/server.log" 2>/dev/null && break
  sleep 0.1
done

cd "$scratch/client"
MIRVODIR="$scratch/config/client" "$mirvo" "$@"
