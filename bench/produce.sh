#!/usr/bin/env bash
# The production journal's cost: eight simulated modems, re-plugged (a new set of modems with
# new addresses) for every round, programmed with a name and a PIN code each:
#   - without a journal: `write` of a profile that changes the same settings;
#   - `produce` with the journal in an SQLite file;
#   - `produce` with the journal on a PostgreSQL server of the bench's own (Unix socket, fsync on).
# The three are taken in turn within each round, so drift on a shared machine falls on all alike.
# Prints units per minute and the time per unit of each, and the journals' cost against the
# writes without one.
# Build first:
#   cmake --preset release && cmake --build --preset release --target vantorell-cli vantorell-sim
#   bench/produce.sh [rounds] [build folder]   # defaults: 10, build/release
set -euo pipefail
rounds=${1:-10}
build=${2:-build/release}
cli="$build/cli/vantorell-cli"
sim="$build/sim/vantorell-sim"
[ -x "$cli" ] && [ -x "$sim" ] || { echo "build $cli and $sim first" >&2; exit 1; }
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$pgbin" ] || { echo "install the postgresql package first (scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d)
chmod 755 "$work"
export XDG_RUNTIME_DIR="$work/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
ports="$XDG_RUNTIME_DIR/vantorell/ports"
simpid=
# The server refuses root: under root it runs as the postgres user.
as_server=()
[ "$(id -u)" -ne 0 ] || as_server=(runuser -u postgres --)
pg="$work/pg"
cleanup() {
    [ -z "$simpid" ] || kill "$simpid" 2>/dev/null || true
    [ ! -d "$pg/data" ] || "${as_server[@]}" "$pgbin/pg_ctl" -D "$pg/data" -m immediate stop >/dev/null 2>&1 || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir "$pg"
[ "$(id -u)" -ne 0 ] || chown postgres: "$pg"
"${as_server[@]}" "$pgbin/initdb" -D "$pg/data" -U vt -A trust -E UTF8 --locale=C >"$work/initdb.log" 2>&1 ||
    { cat "$work/initdb.log" >&2; exit 1; }
"${as_server[@]}" "$pgbin/pg_ctl" -D "$pg/data" -o "-k $pg -c listen_addresses=''" -l "$pg/log" -w start >/dev/null
"$pgbin/createdb" -h "$pg" -U vt bench
url="postgresql://vt@/bench?host=$pg"

units=$((rounds * 8))
{
    echo "name,pin"
    for ((n = 1; n <= units; n++)); do printf 'Unit %05d,%04d\n' "$n" $((n % 10000)); done
} >"$work/units.csv"
printf '[MODEM SETTING]\r\nATR=1\r\n' >"$work/base.vtl"
# Without a journal every modem gets the same values: the same settings change, as in produce.
printf '[INFORMATION]\r\nDEVICE NAME=Unit 00001\r\nDEVICE PIN CODE=0001\r\n[MODEM SETTING]\r\nATR=1\r\n' >"$work/plain.vtl"
"$cli" produce --load "$work/units.csv" --journal "$url" >/dev/null

all=(COM81 COM82 COM83 COM84 COM85 COM86 COM87 COM88)
seed=0
plug() { # a new set of eight modems
    seed=$((seed + 1))
    [ -z "$simpid" ] || { kill "$simpid"; wait "$simpid" 2>/dev/null || true; }
    rm -f "$ports"/COM8?
    "$sim" --ports-dir "$ports" --modems 8 --seed "$seed" "${all[@]/#/--port=}" >/dev/null 2>&1 &
    simpid=$!
    for _ in $(seq 200); do [ -e "$ports/COM88" ] && return 0; sleep 0.02; done
    echo "the simulated modems did not come up" >&2
    exit 1
}
ms() { # command...: wall time in ms, process start to exit
    local t0=${EPOCHREALTIME/./}
    "$@" >"$work/last.out" 2>&1 || { echo "failed: $*" >&2; cat "$work/last.out" >&2; exit 1; }
    echo $(((${EPOCHREALTIME/./} - t0) / 1000))
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

none=() sqlite=() postgres=()
for ((r = 0; r < rounds; r++)); do
    plug
    none+=($(ms "$cli" write "${all[@]}" --profile "$work/plain.vtl"))
    plug
    sqlite+=($(ms "$cli" produce "${all[@]}" --profile "$work/base.vtl" --units "$work/units.csv" \
        --journal "$work/run.journal" --station bench))
    plug
    postgres+=($(ms "$cli" produce "${all[@]}" --profile "$work/base.vtl" --journal "$url" \
        --station bench))
done

echo "none: ${none[*]}"; echo "sqlite: ${sqlite[*]}"; echo "postgres: ${postgres[*]}"
n=$(median "${none[@]}") s=$(median "${sqlite[@]}") p=$(median "${postgres[@]}")
rate() { awk "BEGIN {printf \"%.0f\", 8 * 60000 / $1}"; }
per() { awk "BEGIN {printf \"%.1f\", $1 / 8}"; }
cost() { awk "BEGIN {printf \"%+.1f %%\", ($1 - $n) * 100 / $n}"; }
echo "rounds: $rounds of 8 modems (medians), build: $build"
echo "write, no journal:        ${n} ms a round, $(per "$n") ms a unit, $(rate "$n") units/min"
echo "produce, SQLite journal:  ${s} ms a round, $(per "$s") ms a unit, $(rate "$s") units/min, journal cost $(cost "$s")"
echo "produce, PostgreSQL:      ${p} ms a round, $(per "$p") ms a unit, $(rate "$p") units/min, journal cost $(cost "$p")"
