#!/usr/bin/env bash
# A single-node Slurm cluster of this machine for the tests, kept whole in one folder: its own
# slurm.conf, state and spool folders, munge key and socket, logs and ports.
#
#   slurm-cluster.sh start DIR   starts munged, slurmctld and slurmd, waits for the node
#   slurm-cluster.sh stop DIR    stops the three (by the process ids they wrote into DIR)
#
# Clients use it with SLURM_CONF=DIR/slurm.conf. Needs root (slurmd starts the jobs as their
# users); exits 77 (skipped) when not root or when the programs are missing.
set -euo pipefail

action=${1:?start or stop}
dir=${2:?the cluster folder}

stop_pid_file() {
  local file=$1 pid
  [ -s "$file" ] || return 0
  pid=$(cat "$file")
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

if [ "$action" = stop ]; then
  [ -d "$dir" ] || exit 0
  stop_pid_file "$dir/slurmd.pid"
  stop_pid_file "$dir/slurmctld.pid"
  stop_pid_file "$dir/munge/munged.pid"
  echo "slurm-cluster: stopped the cluster in $dir"
  exit 0
fi
[ "$action" = start ] || { echo "slurm-cluster: unknown action '$action'" >&2; exit 2; }

if [ "$(id -u)" -ne 0 ]; then
  echo "slurm-cluster: skipped: slurmd must run as root to start jobs (run the tests as root)"
  exit 77
fi
for p in munged slurmctld slurmd sbatch squeue sinfo; do
  command -v "$p" >/dev/null || PATH=$PATH:/usr/sbin command -v "$p" >/dev/null || {
    echo "slurm-cluster: skipped: $p is missing (scripts/install-deps installs Slurm and munge)"
    exit 77
  }
done
export PATH=$PATH:/usr/sbin

# A cluster left over from an interrupted run is stopped first.
"$0" stop "$dir" >/dev/null
rm -rf "$dir"
mkdir -p "$dir/munge" "$dir/state" "$dir/spool"
chmod 700 "$dir/munge"
dir=$(cd "$dir" && pwd)

# Two free ports next to each other, so no other cluster's daemons answer.
port_in_use() { (echo >"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in $(seq 100); do
  ctld_port=$((20000 + RANDOM % 30000))
  port_in_use "$ctld_port" || port_in_use $((ctld_port + 1)) || break
done
slurmd_port=$((ctld_port + 1))

head -c 1024 /dev/urandom >"$dir/munge/munge.key"
chmod 400 "$dir/munge/munge.key"
munged --force --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
  --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
  --seed-file="$dir/munge/munged.seed"

cpus=$(nproc)
memory=$(awk '/MemTotal/ { print int($2 / 1024 / 2) }' /proc/meminfo)
cat >"$dir/slurm.conf" <<CONF
ClusterName=rendertest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
MpiDefault=none
ReturnToService=2
MinJobAge=600
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=render Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$dir/slurm.conf

slurmctld -i
slurmd -N localhost

# The node is ready when the controller counts it idle.
for _ in $(seq 60); do
  state=$(sinfo -h -n localhost -o %T 2>/dev/null || true)
  if [ "$state" = idle ]; then
    echo "slurm-cluster: started in $dir (controller port $ctld_port, $cpus CPUs)"
    exit 0
  fi
  sleep 1
done
echo "slurm-cluster: the node did not become idle (state '${state:-unknown}'); logs in $dir:" >&2
tail -n 20 "$dir/slurmctld.log" "$dir/slurmd.log" >&2 || true
"$0" stop "$dir" >/dev/null
exit 1
