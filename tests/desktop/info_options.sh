#!/bin/sh
# info_options.sh VERSION PROGRAM...: --help and --version print and exit 0 with no display at
# all (as over ssh); the window's program must read them before Qt, which aborts without one.
set -u
version=$1
shift
status=0
fail() {
    echo "$*"
    status=1
}
for program in "$@"; do
    name=$(basename "$program")
    for option in --help --version; do
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 10 "$program" "$option" 2>&1)
        code=$?
        [ "$code" -eq 0 ] || fail "$name $option: exit status $code: $out"
        case $option in
        --help) case $out in "Usage: $name"*--version*) ;; *) fail "$name --help: $out" ;; esac ;;
        --version) [ "$out" = "$name $version" ] || fail "$name --version: '$out'" ;;
        esac
    done
done
exit $status
