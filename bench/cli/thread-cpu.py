#!/usr/bin/env python3
"""CPU seconds of each thread of one cardgen-cli run: the writing (main) thread and
each thread that makes lines. Where the work goes tells how a run scales on idle
cores even when the machine is busy and wall times say little.

    bench/cli/thread-cpu.py build/release/src/cli/cardgen-cli --count 30000000 --threads 2

Standard output of the run goes to /dev/null. The threads are read from
/proc/PID/task every 10 ms, so a thread's last 10 ms may be missed.
"""
import os
import subprocess
import sys
import time

tick = os.sysconf("SC_CLK_TCK")
run = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL)
cpu = {}
while run.poll() is None:
    try:
        threads = os.listdir(f"/proc/{run.pid}/task")
    except OSError:
        break
    for tid in threads:
        try:
            with open(f"/proc/{run.pid}/task/{tid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        cpu[int(tid)] = (int(fields[11]) + int(fields[12])) / tick  # utime + stime
    time.sleep(0.01)
main = cpu.pop(run.pid, 0.0)
workers = " + ".join(f"{seconds:.2f}" for seconds in sorted(cpu.values(), reverse=True)) or "none"
print(f"writing thread {main:.2f} s, line threads {workers} s, status {run.returncode}")
