#!/usr/bin/env bash
# Prints how many jobs to run at once: the CPUs this process may use (nproc,
# lowered to a container's CPU quota, which nproc does not see), no more than
# $1 when given, and no more than the available memory holds at $2 MiB a job
# when given. Never less than 1.
#   bash cmake/jobs.sh               the CPUs
#   bash cmake/jobs.sh 8 600         at most 8, at 600 MiB each
set -u
jobs=$(nproc 2>/dev/null || echo 2)

# cgroup v2 "cpu.max" holds "<quota> <period>" or "max <period>"; v1 has the two files.
quota=max period=100000
if [ -r /sys/fs/cgroup/cpu.max ]; then
    read -r quota period < /sys/fs/cgroup/cpu.max
elif [ -r /sys/fs/cgroup/cpu/cpu.cfs_quota_us ] && [ -r /sys/fs/cgroup/cpu/cpu.cfs_period_us ]; then
    quota=$(cat /sys/fs/cgroup/cpu/cpu.cfs_quota_us)
    period=$(cat /sys/fs/cgroup/cpu/cpu.cfs_period_us)
fi
if [[ $quota =~ ^[0-9]+$ && $period =~ ^[0-9]+$ && $period -gt 0 ]]; then
    cpus=$(((quota + period - 1) / period))
    [ "$cpus" -lt "$jobs" ] && jobs=$cpus
fi

if [[ ${1:-} =~ ^[0-9]+$ && ${1:-0} -gt 0 && $1 -lt $jobs ]]; then
    jobs=$1
fi

if [[ ${2:-} =~ ^[0-9]+$ && ${2:-0} -gt 0 ]]; then
    available=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo 2>/dev/null)
    if [[ ${available:-} =~ ^[0-9]+$ ]]; then
        fit=$((available / $2))
        [ "$fit" -lt "$jobs" ] && jobs=$fit
    fi
fi

[ "$jobs" -lt 1 ] && jobs=1
echo "$jobs"
