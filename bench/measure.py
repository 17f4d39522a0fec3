#!/usr/bin/env python3
"""Measures the report road against its floors and the peer (see run.sh).

Every figure is the median of several runs of a whole process, with the
child's own peak resident set (GNU time). Writes a Markdown report."""
import json, os, re, shutil, statistics, subprocess, sys, time

B = os.path.abspath(sys.argv[1])          # build directory
W = os.path.abspath(sys.argv[2])          # work directory (databases, traces, PDFs)
OUT = sys.argv[3]                          # Markdown results
SIZES = [int(n) for n in os.environ.get("ZBENCH_SIZES", "100,1000,10000").split(",")]
REPS = int(os.environ.get("ZBENCH_REPS", "5"))
PG = os.environ.get("ZBENCH_PG")           # libpq conninfo of a throwaway cluster, or unset
CALLGRIND_N = int(os.environ.get("ZBENCH_CALLGRIND_N", "1000"))

ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")
ENV.pop("ZHOST_TRACE_STATEMENTS", None)
ENV.pop("ZHOST_SAVE_PREPARED", None)
CHROMIUM = shutil.which("chromium")


RSS_FILE = os.path.join(W, "maxrss.txt")


def run(cmd, env=None, out=None):
    """Wall seconds and peak RSS (KB) of one child.

    The peak comes from GNU time around the child: a child forked straight
    from this interpreter would inherit its resident set into ru_maxrss."""
    t0 = time.perf_counter()
    p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", RSS_FILE, *cmd], env=env or ENV,
                         stdout=subprocess.DEVNULL if out is None else out, stderr=subprocess.PIPE)
    err = p.stderr.read()
    p.wait()
    wall = time.perf_counter() - t0
    if p.returncode != 0:
        sys.exit(f"failed ({p.returncode}): {' '.join(cmd)}\n{err.decode(errors='replace')}")
    rss = int(open(RSS_FILE).read().split()[-1])
    return wall, rss, err.decode(errors="replace")


def median_of(cmd, reps, env=None, before=None):
    walls, rss = [], []
    for _ in range(reps):
        if before:
            before()
        w, r, _ = run(cmd, env)
        walls.append(w)
        rss.append(r)
    return statistics.median(walls), max(rss)


def zhost_report(dbargs, session, pdf):
    return [f"{B}/zhost", "report", *dbargs, *session.split(), "--pdf", pdf]


def chromium_cmd(html, pdf, profile):
    cmd = [CHROMIUM, "--headless", "--disable-gpu", "--disable-background-networking", "--no-first-run",
           "--no-pdf-header-footer", "--disable-component-update", "--disable-sync", "--disable-quic",
           f"--user-data-dir={profile}", f"--print-to-pdf={pdf}"]
    if os.geteuid() == 0:
        cmd.append("--no-sandbox")
    return cmd + ["file://" + html]


def data_ms(cmd):
    """The road's time inside the data server (the preloaded timer)."""
    f = os.path.join(W, "datatime.txt")
    if os.path.exists(f):
        os.remove(f)
    env = dict(ENV, LD_PRELOAD=f"{B}/libzbench-datatime.so", ZBENCH_DATA_TIME=f)
    run(cmd, env)
    return float(re.search(r"data_ms=([\d.]+)", open(f).read()).group(1))


def work_ms(cmd):
    return float(re.search(r"work_ms=([\d.]+)", run(cmd)[2]).group(1))


def callgrind(cmd, name):
    f = os.path.join(W, f"callgrind.{name}")
    run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={f}", *cmd])
    m = re.search(r"^(?:summary|totals): (\d+)", open(f).read(), re.M)
    return int(m.group(1)), f


def statements_per_attendee(trace, n):
    sent = opens = 0
    with open(trace, encoding="utf-8") as f:
        for line in f:
            sent += 1
            opens += " FROM FD_DPLIN " in line.split("\t", 1)[0]
    return sent, opens


results = {"sizes": SIZES, "reps": REPS, "sqlite": {}, "pg": {}}
for n in SIZES:
    db = os.path.join(W, f"sqlite{n}.sqlite")
    if os.path.exists(db):
        os.remove(db)
    session = subprocess.run([f"{B}/zbench-gen", "--db", db, str(n)], env=ENV, check=True,
                             capture_output=True, text=True).stdout.strip()
    base = os.path.join(W, f"sqlite{n}")
    road = zhost_report(["--db", db], session, base + ".pdf")
    run(road, dict(ENV, ZHOST_TRACE_STATEMENTS=base + ".trace", ZHOST_SAVE_PREPARED=base + ".json"))
    info = subprocess.run([f"{B}/zbench-dl", base + ".json", base], env=ENV, check=True,
                          capture_output=True, text=True).stdout
    pages = int(re.search(r"pages=(\d+)", info).group(1))
    sent, opens = statements_per_attendee(base + ".trace", n)
    replay = [f"{B}/zbench-replay-sqlite", db, base + ".trace"]
    render = [f"{B}/zbench-render", base + ".dl", base + "-floor.pdf"]
    reps = REPS if n <= 1000 else max(3, REPS // 2)
    r = {"pages": pages, "statements": sent, "attendee_opens": opens}
    r["road"] = median_of(road, reps)
    r["data"] = median_of(replay, reps)
    r["render"] = median_of(render, reps)
    r["road_data_ms"] = statistics.median(data_ms(road) for _ in range(3))
    r["replay_work_ms"] = statistics.median(work_ms(replay) for _ in range(3))
    if CHROMIUM:
        profile = os.path.join(W, "chromium-profile")
        r["peer"] = median_of(chromium_cmd(base + ".html", base + "-peer.pdf", profile), reps,
                              before=lambda: shutil.rmtree(profile, ignore_errors=True))
    results["sqlite"][n] = r
    print(f"sqlite N={n}: {json.dumps(r)}", flush=True)

    if n == CALLGRIND_N or n == 100:
        cg = {}
        cg["road"], f = callgrind(road, f"road{n}")
        cg["render"], _ = callgrind(render, f"render{n}")
        cg["data"], _ = callgrind(replay, f"data{n}")
        r["callgrind"] = cg
        if n == CALLGRIND_N:
            results["profile"] = subprocess.run(
                ["callgrind_annotate", "--inclusive=no", "--threshold=90", f], capture_output=True, text=True).stdout
            results["profile_inclusive"] = subprocess.run(
                ["callgrind_annotate", "--inclusive=yes", "--threshold=99", f], capture_output=True, text=True).stdout

    if PG:
        dbname = f"zbench{n}"
        pgbin = os.environ["ZBENCH_PGBIN"]
        conn = PG.replace("dbname=postgres", f"dbname={dbname}")
        subprocess.run([f"{pgbin}/dropdb", "--if-exists", *os.environ["ZBENCH_PG_ARGS"].split(), dbname], env=ENV,
                       check=True)
        subprocess.run([f"{pgbin}/createdb", *os.environ["ZBENCH_PG_ARGS"].split(), dbname], env=ENV, check=True)
        session = subprocess.run([f"{B}/zbench-gen", "--pg", conn, str(n)], env=ENV, check=True,
                                 capture_output=True, text=True).stdout.strip()
        pbase = os.path.join(W, f"pg{n}")
        proad = zhost_report(["--pg", conn], session, pbase + ".pdf")
        run(proad, dict(ENV, ZHOST_TRACE_STATEMENTS=pbase + ".trace"))
        preplay = [f"{B}/zbench-replay-pg", conn, pbase + ".trace"]
        p = {"statements": statements_per_attendee(pbase + ".trace", n)[0]}
        p["road"] = median_of(proad, reps)
        p["road_data_ms"] = statistics.median(data_ms(proad) for _ in range(reps))
        p["replay"] = median_of(preplay, reps)
        p["replay_work_ms"] = statistics.median(work_ms(preplay) for _ in range(reps))
        results["pg"][n] = p
        print(f"pg N={n}: {json.dumps(p)}", flush=True)

json.dump(results, open(os.path.join(W, "results.json"), "w"), indent=1, default=str)

# ---- report ---------------------------------------------------------------
S = results["sqlite"]
md = []
md.append(f"Medians of {REPS} runs (3 at 10,000 attendees) of whole processes; peak RSS of each child.\n")
md.append("### SQLite\n")
md.append("| attendees | pages | road s | data floor s | render floor s | peer s | road / floors | road / peer "
          "| road MB | render floor MB | data floor MB | peer MB |")
md.append("|---|---|---|---|---|---|---|---|---|---|---|---|")
for n in SIZES:
    r = S[n]
    floors = r["data"][0] + r["render"][0]
    peer = r.get("peer", (float("nan"), 0))
    md.append(f"| {n:,} | {r['pages']} | {r['road'][0]:.3f} | {r['data'][0]:.3f} | {r['render'][0]:.3f} | "
              f"{peer[0]:.3f} | {r['road'][0] / floors:.2f} | {r['road'][0] / peer[0]:.3f} | "
              f"{r['road'][1] / 1024:.1f} | {r['render'][1] / 1024:.1f} | {r['data'][1] / 1024:.1f} | "
              f"{peer[1] / 1024:.1f} |")
md.append("")
md.append("| attendees | statements sent | per attendee | attendee-list opens | per attendee and computation "
          "| road data time ms | bare replay ms | ratio |")
md.append("|---|---|---|---|---|---|---|---|")
for n in SIZES:
    r = S[n]
    per = r["statements"] / n
    md.append(f"| {n:,} | {r['statements']:,} | {per:.2f} | {r['attendee_opens']} | "
              f"{(r['statements'] - 0) / n / max(r['attendee_opens'], 1):.2f} | {r['road_data_ms']:.1f} | "
              f"{r['replay_work_ms']:.1f} | {r['road_data_ms'] / r['replay_work_ms']:.2f} |")
md.append("")
if 1000 in S and 10000 in S:
    a, b = S[1000], S[10000]
    md.append(f"Cost at 10,000 over cost at 1,000: road {b['road'][0] / a['road'][0]:.2f}x, "
              f"data floor {b['data'][0] / a['data'][0]:.2f}x, render floor {b['render'][0] / a['render'][0]:.2f}x"
              + (f", peer {b['peer'][0] / a['peer'][0]:.2f}x" if "peer" in a else "") + ".\n")
    g_road = (b["road"][1] - a["road"][1]) / 9000
    g_render = (b["render"][1] - a["render"][1]) / 9000
    ratio = f"ratio {g_road / g_render:.2f}" if g_render > 0.05 else "the render floor does not grow"
    md.append(f"Peak-memory growth per attendee (1,000 to 10,000): road {g_road:.2f} KB, render floor "
              f"{g_render:.2f} KB; {ratio}.\n")
cgs = {n: S[n]["callgrind"] for n in SIZES if "callgrind" in S[n]}
if cgs:
    md.append("### Instructions (callgrind)\n")
    md.append("| attendees | road Ir | render floor Ir | data floor Ir | road / (render + data) |")
    md.append("|---|---|---|---|---|")
    for n, c in cgs.items():
        md.append(f"| {n:,} | {c['road']:,} | {c['render']:,} | {c['data']:,} | "
                  f"{c['road'] / (c['render'] + c['data']):.2f} |")
    if 100 in cgs and CALLGRIND_N in cgs and CALLGRIND_N != 100:
        d = CALLGRIND_N - 100
        per = {k: (cgs[CALLGRIND_N][k] - cgs[100][k]) / d for k in ("road", "render", "data")}
        md.append("")
        md.append(f"Per attendee row (from 100 to {CALLGRIND_N:,}): road {per['road']:,.0f} Ir, render floor "
                  f"{per['render']:,.0f} Ir, data floor {per['data']:,.0f} Ir; road / render floor "
                  f"{per['road'] / per['render']:.1f}, road / both floors {per['road'] / (per['render'] + per['data']):.2f}.")
    md.append("")
if results["pg"]:
    md.append("### PostgreSQL (local socket)\n")
    md.append("| attendees | statements | road s | road data time ms | libpq replay ms | data time / replay | "
              "libpq replay process s |")
    md.append("|---|---|---|---|---|---|---|")
    for n, p in results["pg"].items():
        md.append(f"| {n:,} | {p['statements']:,} | {p['road'][0]:.3f} | {p['road_data_ms']:.1f} | "
                  f"{p['replay_work_ms']:.1f} | {p['road_data_ms'] / p['replay_work_ms']:.2f} | {p['replay'][0]:.3f} |")
    md.append("")
if "profile" in results:
    top = results["profile"].splitlines()
    md.append(f"### Where the road's instructions go at {CALLGRIND_N:,} attendees (self cost, callgrind_annotate)\n")
    md.append("```")
    md.extend(l[:160] for l in top[:60])
    md.append("```")
open(OUT, "w").write("\n".join(md) + "\n")
print("\n".join(md))
