#!/usr/bin/env bash
# A Slurm cluster of one machine for tests and benchmarks: munged, slurmctld and
# slurmd as root on localhost, every file (keys, sockets, state, logs) in one
# folder, on free ports, so nothing of the machine's own set-up is touched.
#   tools/slurm/local-cluster.sh start DIR [CPUS]   prints the SLURM_CONF to export
#   tools/slurm/local-cluster.sh stop DIR           ends the three daemons it started
# Needs Debian's slurm-wlm and munge (tools/install-deps.sh --cluster).
set -euo pipefail
cmd=${1:-} dir=${2:-}
[[ ( "$cmd" == start || "$cmd" == stop ) && -n "$dir" ]] || {
  echo "usage: $0 start|stop DIR [CPUS]" >&2
  exit 2
}

# Ends a daemon by the pid it was started with, waiting for it to be gone.
end_daemon() {
  local pidfile=$1 pid
  [[ -f "$pidfile" ]] || return 0
  pid=$(cat "$pidfile")
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$pidfile"
}

if [[ "$cmd" == stop ]]; then
  # slurmd first (it ends the steps of jobs still running), then the controller.
  end_daemon "$dir/slurmd.daemon"
  end_daemon "$dir/slurmctld.daemon"
  end_daemon "$dir/munged.daemon"
  exit 0
fi

cpus=${3:-$(nproc)}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
chmod 700 "$dir"
mkdir -p "$dir/state" "$dir/spool"
host=$(hostname -s)

# Two free TCP ports from the kernel's ephemeral range.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}
ctld_port=$(free_port)
slurmd_port=$(free_port)
while [[ "$slurmd_port" == "$ctld_port" ]]; do slurmd_port=$(free_port); done

# munge: a fresh key and a private socket.
dd if=/dev/urandom of="$dir/munge.key" bs=1024 count=1 status=none
chmod 400 "$dir/munge.key"
/usr/sbin/munged --foreground --force --key-file="$dir/munge.key" --socket="$dir/munge.socket" \
  --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munged.seed" </dev/null >>"$dir/munged.out" 2>&1 &
echo $! >"$dir/munged.daemon"
for _ in $(seq 50); do [[ -S "$dir/munge.socket" ]] && break; sleep 0.1; done
[[ -S "$dir/munge.socket" ]] || { echo "munged did not start: $(tail -3 "$dir/munged.log" 2>/dev/null)" >&2; exit 1; }

memory=$(awk '/MemTotal/ { print int($2 / 1024 / 2) }' /proc/meminfo)
cat >"$dir/slurm.conf" <<CONF
ClusterName=valdrin-local
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
SchedulerParameters=sched_interval=1
MinJobAge=600
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$dir/slurm.conf"
/usr/sbin/slurmctld -D -i -f "$SLURM_CONF" </dev/null >>"$dir/slurmctld.out" 2>&1 &
echo $! >"$dir/slurmctld.daemon"
/usr/sbin/slurmd -D -f "$SLURM_CONF" -N "$host" </dev/null >>"$dir/slurmd.out" 2>&1 &
echo $! >"$dir/slurmd.daemon"
# Ready once the node takes jobs.
for _ in $(seq 150); do
  state=$(sinfo -h -N -o '%T' 2>/dev/null | head -1 || true)
  [[ "$state" == idle* || "$state" == mixed* ]] && break
  sleep 0.2
done
if [[ "$state" != idle* && "$state" != mixed* ]]; then
  echo "the cluster did not come up (node state '${state:-none}'):" >&2
  tail -5 "$dir/slurmctld.log" "$dir/slurmd.log" >&2 2>/dev/null || true
  exit 1
fi
echo "$SLURM_CONF"
