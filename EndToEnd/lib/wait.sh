# Polls CONDITION every 0.05 s for at most SECONDS; fails with MESSAGE.
# Usage: wait_for SECONDS MESSAGE CONDITION...
wait_for() {
    limit=$(($1 * 20)); message=$2; shift 2
    n=0
    until "$@"; do
        n=$((n + 1))
        [ $n -gt $limit ] && { echo "FAIL: $message" >&2; return 1; }
        sleep 0.05
    done
}
