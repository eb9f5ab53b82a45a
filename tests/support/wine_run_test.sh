#!/usr/bin/env bash
# One case of wine_run.sh, the Windows tests' runner, against the real Wine
# with wine_run_probe.exe (a program with our main): a program that reached
# main is started once whatever its end and its exit code passes through; a
# start Wine could not make is tried once more with a line saying so and ends
# with 125 when it fails again. Every start goes through a wine of our own
# that counts them (ZELTOR_WINE_RUN_WINE) and, in some cases, fails the first.
# Needs DISPLAY and WINEPREFIX set, as scripts/test does for the Windows suites.
# Usage: wine_run_test.sh CASE WINE_RUN_SH PROBE_EXE
set -u
case_name=$1
wine_run=$2
probe=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    echo "-- output"
    cat "$work/out"
    exit 1
}

# The stand-in for wine: counts its starts (noting the file each was to
# make) and runs the real wine, except on the first start when FAKE_FIRST
# says how to end without reaching the program, and on every start when
# FAKE_ALWAYS=killed.
cat >"$work/wine" <<'EOF'
#!/usr/bin/env bash
echo "${ZELTOR_TEST_STARTED#Z:}" >>"$FAKE_STARTS"
if [ "$(wc -l <"$FAKE_STARTS")" -eq 1 ]; then
    case ${FAKE_FIRST:-} in
    fail) echo "fake wine: could not start it" >&2; exit 53 ;;
    zero) exit 0 ;;
    esac
fi
[ "${FAKE_ALWAYS:-}" = killed ] && kill -KILL $$
exec /usr/bin/wine "$@"
EOF
chmod +x "$work/wine"
export ZELTOR_WINE_RUN_WINE="$work/wine" FAKE_STARTS="$work/starts"
: >"$FAKE_STARTS"

# Runs wine_run.sh with the arguments; sets code and starts.
run() {
    bash "$wine_run" "$@" </dev/null >"$work/out" 2>&1
    code=$?
    starts=$(wc -l <"$FAKE_STARTS")
}
expect() {
    [ "$code" -eq "$1" ] || fail "exit code $code, expected $1"
    [ "$starts" -eq "$2" ] || fail "$starts starts, expected $2"
}
lines() { grep -c "$1" "$work/out"; }
no_retry() {
    [ "$(lines 'did not reach main')" -eq 0 ] || fail "a start that reached main was reported as not started"
}
# The retry line, and no other of wine_run.sh's lines.
retried_once() {
    [ "$(lines 'did not reach main (.*); starting it once more$')" -eq 1 ] || fail "no line saying the start is tried again"
    [ "$(lines 'did not reach main again')" -eq 0 ] || fail "the second start was reported as not started"
}
# The retry line, then the line saying Wine could not start the program.
not_started() {
    [ "$(lines 'did not reach main (.*); starting it once more$')" -eq 1 ] || fail "no line saying the start is tried again"
    [ "$(lines 'did not reach main again (.*): Wine could not start it$')" -eq 1 ] ||
        fail "no line saying Wine could not start it"
}
ran_once() {
    [ "$(lines '^\[==========\] Running 1 test')" -eq 1 ] || fail "the test did not run exactly once"
}

case $case_name in
passes)
    run "$probe" --gtest_filter=Probe.Passes
    expect 0 1
    no_retry
    ran_once
    grep -q '^\[  PASSED  \] 1 test' "$work/out" || fail "the test did not pass"
    ;;
failed_test_not_retried)
    run "$probe" --gtest_filter=Probe.Fails
    expect 1 1
    no_retry
    ran_once
    grep -q 'failing on purpose' "$work/out" || fail "no failure message"
    ;;
exit_code_passed_through)
    run "$probe" --gtest_filter=Probe.ExitsWithSeven
    expect 7 1
    no_retry
    ;;
abort_not_retried)
    run "$probe" --gtest_filter=Probe.Aborts
    [ "$code" -ne 0 ] || fail "an aborted test passed"
    expect "$code" 1
    no_retry
    ;;
marker_not_passed_on)
    run "$probe" --gtest_filter=Probe.MarkerNotPassedOn
    expect 0 1
    ;;
listing)
    # Test discovery: the list alone on standard output.
    bash "$wine_run" "$probe" --gtest_list_tests </dev/null >"$work/out" 2>"$work/err"
    code=$?
    starts=$(wc -l <"$FAKE_STARTS")
    expect 0 1
    [ "$(grep -c '^  ' "$work/out")" -eq 5 ] || fail "not the five tests listed"
    [ -s "$work/err" ] && { cat "$work/err" >>"$work/out"; fail "output on standard error"; }
    ;;
missing_program)
    run "$work/no-such-program.exe" --gtest_filter=Probe.Passes
    expect 125 2
    not_started
    ;;
corrupt_program)
    # A program cut short after its headers, and one that is no program at all.
    head -c 4096 "$probe" >"$work/cut.exe"
    run "$work/cut.exe" --gtest_filter=Probe.Passes
    expect 125 2
    not_started
    : >"$FAKE_STARTS"
    printf 'MZ not a program\n' >"$work/garbage.exe"
    run "$work/garbage.exe" --gtest_filter=Probe.Passes
    expect 125 2
    not_started
    ;;
failed_start_retried)
    FAKE_FIRST=fail run "$probe" --gtest_filter=Probe.Passes
    expect 0 2
    retried_once
    ran_once
    grep -q 'did not reach main (Wine.s exit status 53' "$work/out" || fail "Wine's exit status not named"
    grep -q '^fake wine: could not start it' "$work/out" || fail "Wine's own message lost"
    ;;
retried_start_that_fails_not_retried_again)
    FAKE_FIRST=fail run "$probe" --gtest_filter=Probe.Fails
    expect 1 2
    retried_once
    ran_once
    ;;
silent_start_retried)
    # Ending with 0 without reaching main is no pass.
    FAKE_FIRST=zero run "$probe" --gtest_filter=Probe.Passes
    expect 0 2
    retried_once
    ran_once
    grep -q 'did not reach main (Wine.s exit status 0;' "$work/out" || fail "the exit status 0 not named"
    ;;
killed_start)
    FAKE_ALWAYS=killed run "$probe" --gtest_filter=Probe.Passes
    expect 125 2
    not_started
    grep -q 'exit status 137, which is 128 + SIGKILL' "$work/out" || fail "the signal not named"
    ;;
*)
    echo "no case $case_name"
    exit 1
    ;;
esac
# wine_run.sh leaves nothing behind.
while read -r started; do
    [ -e "$(dirname "$started")" ] && fail "$(dirname "$started") is left behind"
done <"$FAKE_STARTS"
echo "$case_name: exit code $code, $starts start(s)"
