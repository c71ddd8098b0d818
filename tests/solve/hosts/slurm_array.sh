#!/bin/sh
# Solves the cubes listed in a split's folder as a SLURM array job on a
# one-node cluster made for the run: munged, slurmctld and slurmd with a
# private key, configuration, ports and state in a temporary folder,
# stopped after. Exit 77 (skip) with the reason when a daemon cannot start.
# usage: slurm_array.sh PQE_SOLVE SPLIT_DIR
set -u
solver=$1 split=$2
work=$(mktemp -d) || exit 1
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null; done
  for pid in $pids; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

skip() { echo "skipped: $*" >&2; exit 77; }
for d in /usr/sbin/munged /usr/sbin/slurmctld /usr/sbin/slurmd; do
  [ -x "$d" ] || skip "no $d (tools/install-deps.sh installs slurm-wlm)"
done
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

dd if=/dev/urandom of="$work/munge.key" bs=1024 count=1 2>/dev/null
chmod 600 "$work/munge.key"
chmod 700 "$work"
/usr/sbin/munged --force --key-file="$work/munge.key" --socket="$work/munge.sock" \
  --pid-file="$work/munged.pid" --log-file="$work/munged.log" --seed-file="$work/munge.seed" \
  || skip "munged did not start: $(tail -2 "$work/munged.log" 2>/dev/null | tr '\n' ' ')"
pids="$(cat "$work/munged.pid")"

host=$(hostname -s)
mkdir -p "$work/state" "$work/spool"
export SLURM_CONF="$work/slurm.conf"
cat > "$SLURM_CONF" <<CONF
ClusterName=pqetest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=$(id -un)
SlurmdUser=$(id -un)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
AuthInfo=socket=$work/munge.sock
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
/usr/sbin/slurmctld -D -i 2>>"$work/slurmctld.err" &
pids="$pids $!"
/usr/sbin/slurmd -D 2>>"$work/slurmd.err" &
pids="$pids $!"
ready=""
for _ in $(seq 100); do
  state=$(sinfo -h -o %t 2>/dev/null)
  case "$state" in idle*|mix*|alloc*) ready=1; break ;; esac
  sleep 0.2
done
[ -n "$ready" ] || skip "the node did not come up ($(sinfo -h -o %t 2>&1 | head -1)): $(tail -2 "$work/slurmctld.log" "$work/slurmd.log" 2>/dev/null | tr '\n' ' ')"

cat > "$work/cubes.sbatch" <<'JOB'
#!/bin/sh
cube=$(sed -n "$((SLURM_ARRAY_TASK_ID + 1))p" cubes)
exec "$PQE_SOLVE" --stamp -j 1 "$cube"
JOB
count=$(wc -l < "$split/cubes")
cd "$split" || exit 1
PQE_SOLVE=$solver sbatch --wait --quiet --chdir="$split" --output="$work/task-%a.out" \
  --array=0-$((count - 1)) "$work/cubes.sbatch"
