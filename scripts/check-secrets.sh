#!/usr/bin/env bash
# Fails loudly when a password of the test cluster occurs in a log or message
# that a test run produced.
#
#   scripts/check-secrets.sh ENVFILE PATH...
#
# The secrets are the values of every *PASSWORD* key of ENVFILE: the
# cluster's env file written by testerp/pgcluster.sh holds the superuser's,
# the login user's and the ERP role's, and the tests add each password they
# use on purpose (wrong ones, logins of their own) as a
# NEOGRID_TEST_WRONG_PASSWORD line before they use it. Each PATH is a file or
# a folder searched recursively; missing ones are skipped. A hit names the
# key and the file, never the value. The values reach grep through a pipe,
# not its command line.
set -euo pipefail

if [[ $# -lt 2 ]]; then
    echo "usage: $0 ENVFILE PATH..." >&2
    exit 2
fi
envfile=$1
shift
if [[ ! -f $envfile ]]; then
    echo "check-secrets: $envfile does not exist: cannot tell which passwords to look for" >&2
    exit 2
fi

paths=()
for p in "$@"; do
    [[ -e $p ]] && paths+=("$p")
done
if [[ ${#paths[@]} -eq 0 ]]; then
    echo "check-secrets: none of the paths exists" >&2
    exit 2
fi

files=$(find "${paths[@]}" -type f | wc -l)
hits=0
keys=0
declare -A seen=()
while IFS= read -r line; do
    key=${line%%=*}
    value=${line#*=}
    [[ $key == *PASSWORD* && -n $value ]] || continue
    # A password the tests added twice is looked for once.
    [[ -z ${seen["$value"]:-} ]] || continue
    seen["$value"]=1
    keys=$((keys + 1))
    while IFS= read -r -d '' file; do
        echo "check-secrets: FAILED: the value of $key occurs in $file" >&2
        hits=$((hits + 1))
    done < <(printf '%s\n' "$value" | grep -rlZF --binary-files=text -f - -- "${paths[@]}" || true)
done <"$envfile"

if [[ $keys -eq 0 ]]; then
    echo "check-secrets: no password keys in $envfile" >&2
    exit 2
fi
if [[ $hits -gt 0 ]]; then
    echo "check-secrets: FAILED: $hits occurrence(s) of a password in the run's logs" >&2
    exit 1
fi
echo "check-secrets: none of $keys passwords occurs in $files log file(s)"
