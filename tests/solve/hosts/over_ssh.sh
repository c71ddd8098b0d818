#!/bin/sh
# Solves the cubes listed in a split's folder with GNU parallel over ssh on
# two "hosts", both this machine's own sshd on the loopback address: a
# private port, host key and authorized key in a temporary folder, stopped
# after. Exit 77 (skip) with the reason when sshd cannot start here.
# usage: over_ssh.sh PQE_SOLVE SPLIT_DIR JOBLOG
set -u
solver=$1 split=$2 joblog=$3
work=$(mktemp -d) || exit 1
sshd_pid=""
cleanup() {
  [ -n "$sshd_pid" ] && ssh -F "$work/ssh_config" -O exit host1 2>/dev/null
  [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null && wait "$sshd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

skip() { echo "skipped: $*" >&2; exit 77; }
[ -x /usr/sbin/sshd ] || skip "no /usr/sbin/sshd (tools/install-deps.sh installs openssh-server)"
command -v parallel >/dev/null 2>&1 || skip "no GNU parallel"

ssh-keygen -q -t ed25519 -N '' -f "$work/host_key" || exit 1
ssh-keygen -q -t ed25519 -N '' -f "$work/user_key" || exit 1
cp "$work/user_key.pub" "$work/authorized_keys"
chmod 600 "$work/authorized_keys"
# The privilege separation folder is the system's; only root may make it.
[ -d /run/sshd ] || mkdir -p /run/sshd 2>/dev/null || skip "no /run/sshd and not allowed to make it"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$work/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port $port
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PidFile $work/sshd.pid
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin prohibit-password
UseDNS no
GSSAPIAuthentication no
CONF
/usr/sbin/sshd -D -e -f "$work/sshd_config" 2>"$work/sshd.log" &
sshd_pid=$!
user=$(id -un)
cat > "$work/ssh_config" <<CONF
Host host1 host2
  HostName 127.0.0.1
  Port $port
  User $user
  IdentityFile $work/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $work/known_hosts
  StrictHostKeyChecking accept-new
  BatchMode yes
  # No lookups that wait on a network this test does not need.
  GSSAPIAuthentication no
  CheckHostIP no
  # One connection per host, reused by every step of every job.
  ControlMaster auto
  ControlPath $work/%h.control
  ControlPersist 60
CONF
ready=""
for _ in $(seq 50); do
  if ssh -F "$work/ssh_config" host1 true 2>/dev/null; then ready=1; break; fi
  kill -0 "$sshd_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$ready" ] || skip "sshd did not start: $(tail -3 "$work/sshd.log" | tr '\n' ' ')"

printf '1/host1\n1/host2\n' > "$work/hosts"
# Each cube's three files go to the host and its result comes back; the
# host's copies are removed after (--cleanup), in a folder of their own.
cd "$split" || exit 1
parallel --ssh "ssh -F $work/ssh_config" --sshloginfile "$work/hosts" --workdir ... \
  --transferfile {}.cnf --transferfile {}.txt --transferfile {}.clauses --return {}.res.cnf --cleanup \
  --joblog "$joblog" --halt now,fail=1 \
  "$solver" --stamp -j 1 {} '>' /dev/null :::: cubes
