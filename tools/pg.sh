#!/usr/bin/env bash
# A private PostgreSQL 15 cluster on 127.0.0.1 for the tests; never touches the system cluster.
#   eval "$(bash tools/pg.sh start)"   # prints the PG* variables to export
#   bash tools/pg.sh restart DIR       # a fast restart, as an administrator would (starts a halted one)
#   bash tools/pg.sh halt DIR          # stopped, the cluster kept
#   bash tools/pg.sh stop DIR
# The tests' cluster runs without fsync. PG_DURABLE=1 keeps the server's durable defaults (fsync,
# synchronous_commit), as the benchmarks need; PG_LOG_STATEMENTS=1 logs every statement to the
# file it exports as GESTAOBAR_PGLOG. PG_PASSWORD=1 makes a server that asks for passwords over
# TCP (scram-sha-256), as the README's set-up makes: the superuser's password, made at random, is
# in a password file of the cluster's (mode 0600) that it exports as PGPASSFILE.
set -euo pipefail
bin=/usr/lib/postgresql/15/bin
# The server refuses to run as root: root runs it as postgres, anyone else as himself.
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
# Port reservations: a folder per port naming its cluster; one whose cluster is gone is stale.
ports=/tmp/gestaobar-pg-ports-$(id -u)
reserve() {
  mkdir -p -m 700 "$ports"
  local r="$ports/$1"
  if ! mkdir "$r" 2>/dev/null; then
    local owner; owner=$(cat "$r/cluster" 2>/dev/null || true)
    [ -n "$owner" ] && [ ! -d "$owner" ] || return 1
    rm -rf "$r"; mkdir "$r" 2>/dev/null || return 1
  fi
  echo "$2" > "$r/cluster"; echo "$1" > "$2/port"
}
release() { local p; p=$(cat "$1/port" 2>/dev/null || true); [ -z "$p" ] || rm -rf "${ports:?}/$p"; rm -f "$1/port"; }
case "${1:-}" in
start)
  dir=$(mktemp -d /tmp/gestaobar-pg.XXXXXX)
  [ "$(id -u)" -ne 0 ] || chown postgres:postgres "$dir"
  auth=(--auth-local=trust --auth-host=trust)
  if [ "${PG_PASSWORD:-0}" = 1 ]; then
    password=$(od -An -N18 -tx1 /dev/urandom | tr -d ' \n')
    (umask 077; echo "$password" > "$dir/senha"; echo "*:*:*:postgres:$password" > "$dir/pgpass")
    [ "$(id -u)" -ne 0 ] || chown postgres:postgres "$dir/senha"
    auth=(--auth-local=trust --auth-host=scram-sha-256 --pwfile="$dir/senha")
  fi
  as_owner "$bin/initdb" -D "$dir/data" "${auth[@]}" \
    -U postgres -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
  rm -f "$dir/senha"
  # Several clusters may start at once (tests that restart a server of their own): a port
  # another one took between the look and the start is passed over. A port stays reserved
  # for its cluster until the cluster is removed, so a halted server's port, free for a
  # moment, is not taken by the next cluster (the halted one's clients would reconnect to it).
  port=${PGTEST_PORT:-55432}
  for attempt in $(seq 1 20); do
    while (echo > /dev/tcp/127.0.0.1/$port) 2>/dev/null || ! reserve "$port" "$dir"; do port=$((port + 1)); done
    options="-c listen_addresses=127.0.0.1 -p $port -k $dir -c max_connections=300"
    [ "${PG_DURABLE:-0}" = 1 ] || options+=" -c fsync=off"
    [ "${PG_LOG_STATEMENTS:-0}" != 1 ] || options+=" -c log_statement=all"
    if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -o "$options" start >/dev/null; then break; fi
    release "$dir"
    if [ "$attempt" -eq 20 ]; then cat "$dir/server.log" >&2; rm -rf "$dir"; exit 1; fi
    port=$((port + 1 + RANDOM % 16))
  done
  exports="PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres GESTAOBAR_PGDIR=$dir"
  [ "${PG_PASSWORD:-0}" != 1 ] || exports+=" PGPASSFILE=$dir/pgpass"
  [ "${PG_LOG_STATEMENTS:-0}" != 1 ] || exports+=" GESTAOBAR_PGLOG=$dir/server.log"
  echo "export $exports"
  ;;
halt)
  # the server stopped, its cluster kept for a restart (a server that went down)
  dir=${2:?}
  as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  ;;
restart)
  # the server stopped and started again on the same port, as an administrator restarts it
  dir=${2:?}
  # While the server was down, a client's outgoing connection elsewhere may hold its port as
  # its own local port for a moment: the start is tried again until that connection ends.
  for attempt in $(seq 1 15); do
    if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w restart >/dev/null; then exit 0; fi
    sleep 1
  done
  tail -n 20 "$dir/server.log" >&2
  exit 1
  ;;
stop)
  dir=${2:?}
  as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  release "$dir"
  rm -rf "$dir"
  ;;
*) echo "usage: pg.sh start | restart DIR | halt DIR | stop DIR" >&2; exit 2 ;;
esac
