#!/usr/bin/env python3
"""The preview's print road against the export (see print.sh).

   print.py BUILD WORK CUPSDIR RESULTS.md

For each size a synthetic session is made (zbench-gen) and its sheet prepared
by zhost's road (ZHOST_SAVE_PREPARED); zbench-print then exports it and prints
it to the default queue, which takes the PDF as it comes. The spooled
document is the job's file that the server keeps; the PostScript a
PostScript printer would get is what CUPS's filters make of the same job on
a PostScript queue. Medians of the rounds; a print without an accepted job is
a failure, listed, and the script exits 1."""
import os, re, statistics, subprocess, sys, time

B, W, CUPS, OUT = (os.path.abspath(a) for a in sys.argv[1:5])
SIZES = [int(n) for n in os.environ.get("ZBENCH_PRINT_SIZES", "1000,10000").split(",") if n]
ROUNDS = int(os.environ.get("ZBENCH_PRINT_ROUNDS", "5"))
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")
for k in ("ZHOST_TRACE_STATEMENTS", "ZHOST_SAVE_PREPARED"):
    ENV.pop(k, None)
SBIN = "/usr/sbin/"
failures = []


def sh(cmd, env=None, check=True):
    p = subprocess.run(cmd, env=env or ENV, capture_output=True, text=True)
    if check and p.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: exit {p.returncode}\n{p.stderr[-2000:]}")
    return p


def wait_done(job, timeout=300):
    """Until CUPS is through with job `job` (completed, cancelled or aborted)."""
    end = time.time() + timeout
    while time.time() < end:
        out = sh(["lpstat", "-W", "not-completed", "-o"]).stdout
        if not re.search(rf"-{job}\s", out):
            return
        time.sleep(0.2)
    raise RuntimeError(f"job {job} did not end")


def spooled(job):
    return os.path.getsize(os.path.join(CUPS, "spool", "d%05d-001" % job))


def received_after(before):
    """The file the printers' listener received last, once it has its name."""
    d = os.path.join(CUPS, "recibido")
    end = time.time() + 300
    while time.time() < end:
        names = sorted(n for n in os.listdir(d) if n.endswith(".pdf"))
        new = [n for n in names if n not in before]
        if new:
            return os.path.join(d, new[-1])
        time.sleep(0.2)
    raise RuntimeError("nothing received")


# A PostScript printer: CUPS turns the PDF into PostScript on the way.
ps_ppd = os.path.join(W, "postscript.ppd")
ppd = open(os.path.join(os.path.dirname(__file__), "..", "scripts", "cups", "pdf-a4.ppd")).read()
open(ps_ppd, "w").write(ppd.replace('*cupsFilter: "application/pdf 0 -"',
                                    '*cupsFilter: "application/vnd.cups-postscript 0 -"'))
device = re.search(r"device for Oficina: (\S+)", sh(["lpstat", "-v", "Oficina"]).stdout).group(1)
sh([SBIN + "lpadmin", "-p", "PostScript", "-E", "-v", device, "-P", ps_ppd])

rows = []
for n in SIZES:
    db = os.path.join(W, f"sesion-{n}.sqlite")
    session = sh([f"{B}/zbench-gen", "--db", db, str(n)]).stdout.split()
    prepared = os.path.join(W, f"hoja-{n}.json")
    exported = os.path.join(W, f"hoja-{n}.pdf")
    sh([f"{B}/zhost", "report", "--db", db, *session, "--pdf", exported],
       env=dict(ENV, ZHOST_SAVE_PREPARED=prepared))
    got = {k: [] for k in ("export_s", "print_s", "dialog_s", "stall_ms", "export_bytes", "pages", "spooled", "lp_s",
                           "ratio")}
    for r in range(ROUNDS):
        p = sh([f"{B}/zbench-print", prepared], check=False)
        kv = {k: float(v) for k, v in re.findall(r"(\w+)=(-?[\d.]+)", p.stderr)}
        if p.returncode != 0 or "job" not in kv:
            failures.append(f"{n} attendees, round {r + 1}: {p.stderr.strip()[-500:]}")
            continue
        job = int(kv["job"])
        wait_done(job)
        for k in ("export_s", "print_s", "dialog_s", "stall_ms", "export_bytes", "pages"):
            got[k].append(kv[k])
        got["spooled"].append(spooled(job))
        got["ratio"].append(kv["print_s"] / kv["export_s"])
        # The reference the issue measured: the exported file handed to lp.
        t0 = time.perf_counter()
        out = sh(["lp", "-d", "Oficina", exported]).stdout
        got["lp_s"].append(time.perf_counter() - t0)
        wait_done(int(re.search(r"Oficina-(\d+)", out).group(1)))
    if not got["print_s"]:
        continue
    before = set(os.listdir(os.path.join(CUPS, "recibido")))
    out = sh(["lp", "-d", "PostScript", exported]).stdout
    wait_done(int(re.search(r"PostScript-(\d+)", out).group(1)))
    ps = os.path.getsize(received_after(before))
    med = {k: statistics.median(v) for k, v in got.items()}
    rows.append((n, med, ps, max(got["stall_ms"])))

with open(OUT, "w") as f:
    f.write("# The print road against the export\n\n")
    f.write(f"Medians of {ROUNDS} rounds (print / export: the median of each round's own ratio); the longest "
            "stall is the longest of all rounds.\n\n")
    f.write("| attendees | pages | export s | print s | print / export | export + lp s | export MB | spooled MB "
            "| spooled / export | PostScript MB | dialog s | longest stall ms |\n")
    f.write("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n")
    for n, m, ps, stall in rows:
        mb = 1024 * 1024
        f.write(f"| {n:,} | {m['pages']:.0f} | {m['export_s']:.3f} | {m['print_s']:.3f} | "
                f"{m['ratio']:.2f} | {m['export_s'] + m['lp_s']:.3f} | {m['export_bytes'] / mb:.2f} | "
                f"{m['spooled'] / mb:.2f} | {m['spooled'] / m['export_bytes']:.3f} | {ps / mb:.2f} | "
                f"{m['dialog_s']:.3f} | {stall:.1f} |\n")
    if failures:
        f.write("\nFailures:\n\n" + "\n".join(f"- {x}" for x in failures) + "\n")
print(open(OUT).read())
sys.exit(1 if failures else 0)
