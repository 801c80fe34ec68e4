#!/bin/sh
# Every man page renders, with all of groff's warnings on and none given.
set -u
status=0
for page in "$1"/*.1; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    text=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
    if [ -n "$warnings" ]; then
        printf '%s:\n%s\n' "$page" "$warnings"
        status=1
    fi
    case $text in
    *NAME*SYNOPSIS*DESCRIPTION*) ;;
    *) echo "$page: renders without its NAME, SYNOPSIS and DESCRIPTION"; status=1 ;;
    esac
done
exit $status
