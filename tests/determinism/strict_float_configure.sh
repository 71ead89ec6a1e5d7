#!/bin/sh
# Configures a scratch release build of <source> with the flag variable <variable>
# (CMAKE_CXX_FLAGS, CMAKE_CXX_FLAGS_RELEASE...) set to <flags>.
#   refuse: the configure must fail with the check's message naming <named>
#   accept: the configure must succeed
# Usage: strict_float_configure.sh refuse|accept <cmake> <source> <scratch> <c++> <variable>
#        <flags> <named>
set -u
mode=$1 cmake=$2 source=$3 scratch=$4 cxx=$5 variable=$6 flags=$7 named=$8

rm -rf "$scratch"
mkdir -p "$scratch"
log="$scratch/configure.log"
"$cmake" -S "$source" -B "$scratch/build" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=Release -D"$variable"="$flags" -DAFL2_BUILD_TESTS=OFF >"$log" 2>&1
status=$?
cat "$log"
case $mode in
refuse)
    if [ $status -eq 0 ]; then
        echo "FAIL: the configure with '$flags' succeeded"
        exit 1
    fi
    # CMake wraps the message: compare it as one line.
    message=$(tr -s ' \n' '  ' <"$log")
    case $message in
    *"$named in $variable "*"breaks the deterministic simulation"*) ;;
    *)
        echo "FAIL: the configure with '$flags' failed without naming $named in $variable"
        exit 1
        ;;
    esac
    ;;
accept)
    if [ $status -ne 0 ]; then
        echo "FAIL: the configure with '$flags' was refused"
        exit 1
    fi
    ;;
esac
rm -rf "$scratch"
echo "OK: the configure with '$flags' did as expected ($mode)"
