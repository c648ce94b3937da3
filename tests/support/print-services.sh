#!/usr/bin/env bash
# The system services the test printers (ippeveprinter) need: the system D-Bus and
# avahi-daemon.
#   print-services.sh start HOLDER   starts those that are not running; HOLDER (a file) now
#                                    holds them
#   print-services.sh stop HOLDER    lets them go; the last holder stops what was started
#                                    here, and nothing else
# Test runs side by side (two build folders, a test program run by hand) share the services,
# so none stops them under another. Every wait is bounded; a service that cannot start fails
# with one line saying why.
set -euo pipefail
action=${1:-}
holder=${2:-}
[ -n "$holder" ] && { [ "$action" = start ] || [ "$action" = stop ]; } ||
  { echo "usage: $0 start|stop HOLDER" >&2; exit 2; }

shared=/tmp/barcd-print-services
started=$shared/started   # what was started here: "dbus PID", "avahi"
holders=$shared/holders   # a link to each HOLDER file of a run using them

fail() { echo "print services: $*" >&2; exit 1; }

# Up to 10 s for a condition.
wait_for() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

bus_up() {
  dbus-send --system --dest=org.freedesktop.DBus --type=method_call --print-reply \
    /org/freedesktop/DBus org.freedesktop.DBus.GetId >/dev/null 2>&1
}
avahi_up() { avahi-daemon --check 2>/dev/null; }
# A process that ended is gone, also when nothing has reaped it yet.
gone() { ! [ -e "/proc/$1" ] || grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null; }

need_root() {
  [ "$(id -u)" -eq 0 ] ||
    fail "$1 is not running, and starting it needs root (the test printers need it)"
}

# A holder's name among the holders: its path, made a file name.
key() { printf '%s' "$(realpath -m "$holder")" | tr '/' '%'; }

mkdir -p "$holders"
# The daemons started are not given the lock (9>&-).
exec 9>"$shared/lock"
flock -w 30 9 || fail "another test run holds $shared/lock"

case "$action" in
  start)
    for tool in dbus-daemon dbus-send avahi-daemon ippeveprinter; do
      command -v "$tool" >/dev/null ||
        fail "$tool is missing: run tools/install-deps.sh test"
    done
    : >"$holder"
    : >"$holders/$(key)"
    if ! bus_up; then
      need_root "the system D-Bus"
      mkdir -p /run/dbus
      # What a bus that no longer answers left behind keeps a new one from starting.
      rm -f /run/dbus/pid /run/dbus/system_bus_socket
      pid=$(timeout 10 dbus-daemon --system --fork --print-pid 9>&-) ||
        fail "the system D-Bus did not start (dbus-daemon --system failed)"
      echo "dbus $pid" >>"$started"
      wait_for bus_up || fail "the system D-Bus did not answer within 10 s"
    fi
    if ! avahi_up; then
      need_root "avahi-daemon"
      timeout 10 avahi-daemon --daemonize 9>&- ||
        fail "avahi-daemon did not start (avahi-daemon --daemonize failed)"
      echo "avahi" >>"$started"
      wait_for avahi_up || fail "avahi-daemon did not answer within 10 s"
    fi
    ;;
  stop)
    rm -f "$holders/$(key)" "$holder"
    # A holder whose file is gone (its build folder removed) holds nothing any more.
    for h in "$holders"/*; do
      [ -e "$h" ] || continue
      [ -e "$(basename "$h" | tr '%' '/')" ] || rm -f "$h"
    done
    [ -z "$(ls -A "$holders")" ] && [ -f "$started" ] || exit 0
    # The reverse of starting: avahi-daemon holds the bus.
    if grep -q '^avahi$' "$started"; then
      avahi-daemon --kill 2>/dev/null || true
      wait_for bash -c '! avahi-daemon --check 2>/dev/null' || true
      rm -f /run/avahi-daemon/pid
    fi
    pid=$(sed -n 's/^dbus //p' "$started")
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait_for gone "$pid" || true
      rm -f /run/dbus/pid /run/dbus/system_bus_socket
    fi
    rm -f "$started"
    ;;
esac
