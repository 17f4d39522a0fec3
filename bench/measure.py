#!/usr/bin/env python3
"""Measures the report road against its lean floor and the peer (see run.sh).

   measure.py BUILD WORK RESULTS.md

Every time is the wall time of a whole process; a ratio is the median of the
ratios of the rounds of this one run (each round runs the road, the floor and
the peer one after the other). A run that ends without its output (an exit
status other than the expected one, a missing PDF, a PDF with other pages than
the road's) is a failure: it is listed, never timed, and the script exits 1
after writing what it measured."""
import json, os, re, shutil, signal, statistics, subprocess, sys, tempfile, threading, time

B = os.path.abspath(sys.argv[1])
W = os.path.abspath(sys.argv[2])
OUT = sys.argv[3]


def ints(name, default):
    return [int(n) for n in os.environ.get(name, default).split(",") if n]


SIZES = ints("ZBENCH_SIZES", "100,1000,10000,50000")
PG_SIZES = ints("ZBENCH_PG_SIZES", ",".join(map(str, SIZES))) if os.environ.get("ZBENCH_PG") else []
ROUNDS = int(os.environ.get("ZBENCH_ROUNDS", "5"))
CONCURRENT = int(os.environ.get("ZBENCH_CONCURRENT", "20"))
CONCURRENT_N = int(os.environ.get("ZBENCH_CONCURRENT_N", "1000"))
WRITER_N = int(os.environ.get("ZBENCH_WRITER_N", "10000"))
PROFILE_N = int(os.environ.get("ZBENCH_PROFILE_N", "1000"))
PERF_N = int(os.environ.get("ZBENCH_PERF_N", "10000"))
NO_PROFILE = os.environ.get("ZBENCH_NO_PROFILE") == "1"
DAY_SESSIONS = ints("ZBENCH_DAY_SESSIONS", "1,10,100")
DAY_N = int(os.environ.get("ZBENCH_DAY_N", "500"))
PG = os.environ.get("ZBENCH_PG")  # libpq conninfo of the throwaway cluster, or unset
PG_DATA = os.environ.get("ZBENCH_PG_DATA")
# One-way delays of the network between the road and its server (µs), each
# through the delaying proxy (zbench-delay).
PG_DELAYS = ints("ZBENCH_PG_DELAYS_US", "250,1000")

ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")
for k in ("ZHOST_TRACE_STATEMENTS", "ZHOST_SAVE_PREPARED", "LD_PRELOAD"):
    ENV.pop(k, None)
CHROMIUM = shutil.which("chromium")
TIME_FILE = os.path.join(W, "time.txt")

failures = []


class Failed(Exception):
    pass


def rounds_for(n, pg=False):
    if n <= 1000:
        return ROUNDS
    if n <= 10000:
        return max(3, ROUNDS // 2)
    return 1 if pg else max(3, ROUNDS // 2)


class Run:
    def __init__(self, wall, user, sys_, rss, out, err):
        self.wall, self.cpu, self.rss, self.out, self.err = wall, user + sys_, rss, out, err

    def kv(self):
        """The key=value pairs a bench program prints on standard error."""
        return {k: float(v) for k, v in re.findall(r"(\w+)=(-?[\d.]+)", self.err)}


def run(cmd, env=None, expect=0, what=None):
    """One child under GNU time: wall seconds, CPU seconds and peak RSS (KB).

    The peak comes from GNU time around the child: a child forked straight
    from this interpreter would inherit its resident set into ru_maxrss."""
    t0 = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", TIME_FILE, *cmd], env=env or ENV,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wall = time.perf_counter() - t0
    err = p.stderr.decode(errors="replace")
    if p.returncode != expect:
        raise Failed(f"{what or os.path.basename(cmd[0])}: exit {p.returncode} (expected {expect}): "
                     f"{' '.join(cmd)}\n{err[-2000:]}")
    user, sys_, rss = open(TIME_FILE).read().split()[-3:]
    return Run(wall, float(user), float(sys_), int(rss), p.stdout.decode(errors="replace"), err)


def pdf_pages(path):
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        return 0
    p = subprocess.run(["pdfinfo", path], capture_output=True, text=True)
    m = re.search(r"^Pages:\s+(\d+)", p.stdout, re.M)
    return int(m.group(1)) if p.returncode == 0 and m else 0


def expect_pdf(path, pages, what):
    got = pdf_pages(path)
    if got != pages:
        raise Failed(f"{what}: {'no PDF' if got == 0 else f'{got} pages'} at {path}, the road's sheet has {pages}")


def pdf_text(path):
    return subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True).stdout


def fresh(path):
    if os.path.exists(path):
        os.remove(path)
    return path


def median(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else None


def attempt(label, fn, *args):
    """Runs one measurement; a failure is recorded and yields None."""
    try:
        return fn(*args)
    except Failed as e:
        failures.append(f"{label}: {e}")
        print(f"FAILED {label}: {e}", file=sys.stderr, flush=True)
        return None


# ---- the commands ------------------------------------------------------------

def road_cmd(dbargs, session, pdf):
    return [f"{B}/zhost", "report", *dbargs, *session.split(), "--pdf", pdf]


def floor_cmd(driver, target, trace=None, dl=None, pdf=None, one_tx=False, pipeline=False):
    cmd = [f"{B}/zbench-floor-{driver}", target]
    if trace:
        cmd += ["--trace", trace] + (["--one-transaction"] if one_tx else []) + (["--pipeline"] if pipeline else [])
    if dl:
        cmd += ["--dl", dl, "--pdf", pdf]
    return cmd


def chromium_cmd(html, pdf, profile):
    cmd = [CHROMIUM, "--headless", "--disable-gpu", "--disable-background-networking", "--no-first-run",
           "--no-pdf-header-footer", "--disable-component-update", "--disable-sync", "--disable-quic",
           f"--user-data-dir={profile}", f"--print-to-pdf={pdf}"]
    if os.geteuid() == 0:
        cmd.append("--no-sandbox")
    return cmd + ["file://" + html]


def road(cmd, pdf, pages, env=None):
    fresh(pdf)
    r = run(cmd, env, what="road")
    expect_pdf(pdf, pages, "road")
    return r


def floor(cmd, pdf=None, pages=0):
    """The floor's time: its wall time less the reading of its inputs."""
    if pdf:
        fresh(pdf)
    r = run(cmd, what="floor")
    if pdf:
        expect_pdf(pdf, pages, "floor")
    kv = r.kv()
    kv["time"] = r.wall - kv["parse_ms"] / 1000
    kv["adds_kb"] = kv["peak_kb"] - kv["base_kb"]
    return kv


def peer(html, pdf, pages):
    profile = os.path.join(W, "chromium-profile")
    shutil.rmtree(profile, ignore_errors=True)
    fresh(pdf)
    r = run(chromium_cmd(html, pdf, profile), what="peer")
    expect_pdf(pdf, pages, "peer (Chromium)")
    return r


def data_time(cmd, env=None):
    """The road's time inside the data server, wall and CPU (the preloaded timer)."""
    f = fresh(os.path.join(W, "datatime.txt"))
    run(cmd, dict(env or ENV, LD_PRELOAD=f"{B}/libzbench-datatime.so", ZBENCH_DATA_TIME=f), what="road (timed data)")
    if not os.path.exists(f):
        raise Failed("the preloaded timer saw no call of TDataServer::Execute (has its signature changed?)")
    return {k: float(v) for k, v in re.findall(r"(\w+)=([\d.]+)", open(f).read())}


def postmaster_children_cpu_ms():
    """CPU time of the cluster's backends that have ended (the postmaster's
    cutime and cstime): a road's backend once the road has gone."""
    pid = open(os.path.join(PG_DATA, "postmaster.pid")).readline().strip()
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[13]) + int(fields[14])) * 1000 / os.sysconf("SC_CLK_TCK")


def statements_of(trace):
    sent = opens = 0
    with open(trace, encoding="utf-8") as f:
        for line in f:
            sent += 1
            opens += " FROM FD_DPLIN " in line.split("\t", 1)[0]
    return sent, opens


def generate(dbargs):
    p = subprocess.run([f"{B}/zbench-gen", *dbargs], env=ENV, capture_output=True, text=True)
    if p.returncode != 0:
        raise Failed(f"zbench-gen {' '.join(dbargs)}: {p.stderr}")
    return p.stdout.strip()


def prepare(dbargs, base, traced_env, after_generate=None):
    """The session, the road's trace and pages, and the floor's and peer's inputs."""
    session = generate(dbargs)
    if after_generate:
        after_generate()
    pdf = base + ".pdf"
    cmd = road_cmd(dbargs[:2], session, pdf)
    run(cmd, dict(traced_env, ZHOST_TRACE_STATEMENTS=base + ".trace", ZHOST_SAVE_PREPARED=base + ".json"),
        what="road (traced)")
    info = subprocess.run([f"{B}/zbench-dl", base + ".json", base, pdf], env=ENV, capture_output=True, text=True)
    if info.returncode != 0:
        raise Failed(f"zbench-dl: {info.stderr}")
    pages = int(re.search(r"pages=(\d+)", info.stdout).group(1))
    expect_pdf(pdf, pages, "road (traced)")
    sent, opens = statements_of(base + ".trace")
    return {"session": session, "pages": pages, "statements": sent, "opens": opens, "text": pdf_text(pdf)}


# ---- start-up -------------------------------------------------------------------

STARTUP_ROUNDS = int(os.environ.get("ZBENCH_STARTUP_ROUNDS", "21"))


def startup():
    """zhost report of a one-attendee sheet against the start-up floor (a bare
    Qt window that also loads the sheet's fonts), taken in turn."""
    db = fresh(os.path.join(W, "startup.sqlite"))
    session = generate(["--db", db, "1"])
    pdf = os.path.join(W, "startup.pdf")
    cmd = road_cmd(["--db", db], session, pdf)
    bare = [f"{B}/zbench-bare-qt", "/usr/share/fonts"]
    run(cmd, what="road, one attendee")
    expect_pdf(pdf, 1, "road, one attendee")
    run(bare, what="bare Qt")
    rounds = []
    for _ in range(STARTUP_ROUNDS):
        r, b = road(cmd, pdf, 1), run(bare, what="bare Qt")
        rounds.append({"road": r.wall, "road_kb": r.rss, "bare": b.wall, "bare_kb": b.rss,
                       "load": os.getloadavg()[0]})
    out = {"rounds": rounds}
    if not NO_PROFILE:
        out["road_ir"] = callgrind(cmd, "startup-road")
        out["bare_ir"] = callgrind(bare, "startup-bare")
    print(f"start-up: road {median(x['road'] for x in rounds):.3f} s, bare Qt "
          f"{median(x['bare'] for x in rounds):.3f} s", flush=True)
    return out


# ---- SQLite --------------------------------------------------------------------

results = {"sizes": SIZES, "pg_sizes": PG_SIZES, "rounds": ROUNDS, "sqlite": {}, "pg": {}, "profile": {}, "day": {},
           "day_n": DAY_N}


def stopped_after_load(dbargs, session, pg=False):
    """Peak RSS of the road stopped right after the plug-in loads (an unknown
    company ends it once the form has read the companies) and, on
    PostgreSQL, its backend's CPU time (connection, authentication, load)."""
    other = re.sub(r"--empresa \d+", "--empresa 999999", session)
    peaks, server = [], []
    for _ in range(3):
        before = postmaster_children_cpu_ms() if pg else 0
        r = run(road_cmd(dbargs, other, os.path.join(W, "none.pdf")), expect=1, what="road stopped after load")
        if "999999" not in r.err:
            raise Failed(f"road stopped after load: unexpected message {r.err!r}")
        peaks.append(r.rss)
        if pg:
            time.sleep(0.3)
            server.append(postmaster_children_cpu_ms() - before)
    return (median(peaks), median(server)) if pg else median(peaks)


def sqlite_size(n):
    db = fresh(os.path.join(W, f"sqlite{n}.sqlite"))
    base = os.path.join(W, f"sqlite{n}")
    info = prepare(["--db", db, str(n)], base, ENV)
    pages = info["pages"]
    r = dict(info, rounds=[])
    del r["text"]
    cmd = road_cmd(["--db", db], info["session"], base + "-road.pdf")
    lean = floor_cmd("sqlite", db, base + ".trace", base + ".dl", base + "-floor.pdf", one_tx=True)
    per_statement = floor_cmd("sqlite", db, base + ".trace", base + ".dl", base + "-floor.pdf")
    for i in range(rounds_for(n)):
        rd = road(cmd, base + "-road.pdf", pages)
        fl = floor(lean, base + "-floor.pdf", pages)
        fa = floor(per_statement, base + "-floor.pdf", pages)
        pr = attempt(f"peer at {n:,}, round {i + 1}", peer, base + ".html", base + "-peer.pdf", pages) \
            if CHROMIUM else None
        r["rounds"].append({"road": rd.wall, "road_kb": rd.rss, "floor": fl, "floor_per_statement": fa,
                            "peer": pr.wall if pr else None, "peer_kb": pr.rss if pr else None,
                            "load": os.getloadavg()[0]})
        print(f"sqlite {n}: round {i + 1}: road {rd.wall:.3f} s, floor {fl['time']:.3f} s, "
              f"peer {pr.wall if pr else float('nan'):.3f} s", flush=True)
    r["stopped_kb"] = stopped_after_load(["--db", db], info["session"])
    r["data"] = {k: median(data_time(cmd)[k] for _ in range(3)) for k in ("data_ms", "cpu_ms")}
    results["sqlite"][n] = r


# ---- side by side ---------------------------------------------------------------

def at_once(cmds, outs):
    """Starts every command at once; each one's own wall time, from its start
    to its exit (a thread a process waits for it), with its exit status and
    standard error. Nothing is checked until all have ended, so no report's
    clock holds another's check."""
    procs = []
    for i, cmd in enumerate(cmds):
        err = open(outs[i] + ".err", "w+b")
        procs.append((time.perf_counter(), subprocess.Popen(cmd, env=ENV, stdout=subprocess.DEVNULL, stderr=err), err))
    walls = [None] * len(procs)

    def wait(i, t0, p):
        p.wait()
        walls[i] = time.perf_counter() - t0

    threads = [threading.Thread(target=wait, args=(i, t0, p)) for i, (t0, p, _) in enumerate(procs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    runs = []
    for (t0, p, err), wall in zip(procs, walls):
        err.seek(0)
        runs.append((wall, p.returncode, err.read().decode(errors="replace")))
        err.close()
    return runs


def side_by_side(label, alone_run, cmd_for, time_of, check, rounds=3):
    """CONCURRENT runs at once, cmd_for(i, out) the i-th: each must succeed
    with the same sheet (check). Each round times the run alone three times
    and then the batch, so both see the machine in the same state; the ratio
    is the median of the rounds' (batch median / alone median)."""
    out = {"reports": CONCURRENT, "failed": 0, "rounds": []}
    problems = []
    for _ in range(rounds):
        alone = median(alone_run() for _ in range(3))
        outs = [fresh(os.path.join(W, f"{label}-side{i}.pdf")) for i in range(CONCURRENT)]
        walls = []
        for i, (wall, code, err) in enumerate(at_once([cmd_for(i, outs[i]) for i in range(CONCURRENT)], outs)):
            if code != 0:
                problems.append(f"exit {code}: {err.strip()[-300:]}")
                continue
            walls.append(time_of(wall, err))
            if not check(outs[i]):
                problems.append(f"{outs[i]}: another sheet than the one alone")
        out["rounds"].append({"alone": alone, "median": median(walls), "max": max(walls) if walls else None})
    out["failed"] = len(problems)
    out["alone"] = median(r["alone"] for r in out["rounds"])
    out["median"] = median(r["median"] for r in out["rounds"])
    out["max"] = max(r["max"] or 0 for r in out["rounds"])
    out["ratio"] = median(r["median"] / r["alone"] for r in out["rounds"] if r["median"])
    if problems:
        failures.append(f"side by side on {label}: {len(problems)} failed: " + "; ".join(problems[:3]))
    return out


def roads_side_by_side(label, dbs, session, text, pages):
    """Roads at once, the i-th on dbs[i % len(dbs)]."""
    alone_pdf = os.path.join(W, f"{label}-alone.pdf")
    return side_by_side(label, lambda: road(road_cmd(dbs[0], session, alone_pdf), alone_pdf, pages).wall,
                        lambda i, pdf: road_cmd(dbs[i % len(dbs)], session, pdf),
                        lambda wall, err: wall,
                        lambda pdf: pdf_pages(pdf) == pages and pdf_text(pdf) == text)


def floors_side_by_side(label, driver, target, base, pages):
    """Lean floors at once on one database, each drawing its own PDF; a
    floor's time is its wall time less the reading of its inputs."""
    alone_pdf = os.path.join(W, f"{label}-alone.pdf")
    cmd = lambda pdf: floor_cmd(driver, target, base + ".trace", base + ".dl", pdf, one_tx=True)
    floor(cmd(alone_pdf), alone_pdf, pages)
    text = pdf_text(alone_pdf)
    parse_ms = lambda err: float(re.search(r"parse_ms=([\d.]+)", err).group(1))
    return side_by_side(label, lambda: floor(cmd(alone_pdf), alone_pdf, pages)["time"],
                        lambda i, pdf: cmd(pdf),
                        lambda wall, err: wall - parse_ms(err) / 1000,
                        lambda pdf: pdf_pages(pdf) == pages and pdf_text(pdf) == text)


# ---- a writer beside a report -----------------------------------------------------

def writer_beside(db, journal, reader_label, reader_cmd):
    copy = os.path.join(W, f"writer-{journal}.sqlite")
    for suffix in ("", "-wal", "-shm", "-journal"):
        if os.path.exists(copy + suffix):
            os.remove(copy + suffix)
    shutil.copy(db, copy)
    subprocess.run(["python3", "-c", "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
                    "c.execute('PRAGMA journal_mode=' + sys.argv[2]).fetchall(); c.close()", copy, journal], check=True)
    stop = fresh(os.path.join(W, "writer.stop"))
    w = subprocess.Popen([f"{B}/zbench-writer", copy, stop], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)
    if w.stdout.readline().strip() != b"ready":
        raise Failed(f"zbench-writer: {w.stderr.read().decode(errors='replace')}")
    time.sleep(0.3)
    try:
        r = run([a.replace(db, copy) for a in reader_cmd], what=reader_label)
    finally:
        open(stop, "w").close()
        err = w.stderr.read().decode(errors="replace")
        w.wait()
    kv = {k: float(v) for k, v in re.findall(r"(\w+)=([\d.]+)", err)}
    kv["reader"] = r.wall
    return kv


# ---- PostgreSQL -------------------------------------------------------------------

def delay_proxy(us):
    """The delaying proxy in front of the cluster's socket, and its port; it
    ends when its standard input is closed."""
    host = re.search(r"host=(\S+)", PG).group(1)
    port = re.search(r"port=(\d+)", PG).group(1)
    proc = subprocess.Popen([f"{B}/zbench-delay", f"{host}/.s.PGSQL.{port}", str(us)], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    if not line.strip().isdigit():
        proc.kill()
        raise Failed(f"zbench-delay {us}: no port")
    return proc, int(line)


def pg_size(n):
    pgbin, args = os.environ["ZBENCH_PGBIN"], os.environ["ZBENCH_PG_ARGS"].split()
    dbname = f"zbench{n}"
    conn = PG.replace("dbname=postgres", f"dbname={dbname}")
    subprocess.run([f"{pgbin}/dropdb", "--if-exists", *args, dbname], env=ENV, check=True)
    subprocess.run([f"{pgbin}/createdb", *args, dbname], env=ENV, check=True)
    base = os.path.join(W, f"pg{n}")
    analyse = lambda: subprocess.run([f"{pgbin}/psql", "-q", *args, "-d", dbname, "-c", "VACUUM ANALYZE"], env=ENV,
                                     check=True)
    info = prepare(["--pg", conn, str(n)], base, ENV, analyse)
    pages = info["pages"]
    p = dict(info, conn=conn, rounds=[])
    del p["text"]
    cmd = road_cmd(["--pg", conn], info["session"], base + "-road.pdf")
    variants = {"per_statement": {}, "one_transaction": {"one_tx": True}, "pipeline": {"pipeline": True}}
    # The same road over a network: loopback through a proxy that delays
    # each direction, its sheet checked against the local one.
    proxies = {d: delay_proxy(d) for d in PG_DELAYS}
    text = pdf_text(base + ".pdf")
    try:
        remote = {d: road_cmd(["--pg", f"host=127.0.0.1 port={port} dbname={dbname} user=zafrel"], info["session"],
                              base + f"-delay{d}.pdf") for d, (_, port) in proxies.items()}
        for i in range(rounds_for(n, pg=True)):
            before = postmaster_children_cpu_ms()
            rd = road(cmd, base + "-road.pdf", pages)
            time.sleep(0.3)  # the backend ends and is reaped
            server = postmaster_children_cpu_ms() - before
            fl = {k: floor(floor_cmd("pg", conn, base + ".trace", **v)) for k, v in variants.items()}
            delayed = {}
            for d, rcmd in remote.items():
                delayed[d] = road(rcmd, base + f"-delay{d}.pdf", pages).wall
                if pdf_text(base + f"-delay{d}.pdf") != text:
                    raise Failed(f"the road over {d} µs each way printed another sheet")
            p["rounds"].append({"road": rd.wall, "road_cpu": rd.cpu, "road_server_cpu_ms": server, "floor": fl,
                                "delayed": delayed, "load": os.getloadavg()[0]})
            print(f"pg {n}: round {i + 1}: road {rd.wall:.3f} s, "
                  + ", ".join(f"{d} µs each way {w:.3f} s" for d, w in delayed.items())
                  + f", floor {fl['per_statement']['data_ms']:.0f} ms per statement, "
                  f"{fl['pipeline']['data_ms']:.0f} ms pipelined", flush=True)
    finally:
        for proc, _ in proxies.values():
            proc.stdin.close()
            proc.wait()
    p["data"] = {k: median(data_time(cmd)[k] for _ in range(min(3, rounds_for(n, pg=True)))) for k in
                 ("data_ms", "cpu_ms")}
    p["stopped_kb"], p["stopped_server_cpu_ms"] = stopped_after_load(["--pg", conn], info["session"], pg=True)
    results["pg"][n] = p
    return info


# ---- profiles ---------------------------------------------------------------------

def callgrind(cmd, name):
    f = os.path.join(W, f"callgrind.{name}")
    run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={f}", *cmd], what=f"callgrind {name}")
    m = re.search(r"^(?:summary|totals): (\d+)", open(f).read(), re.M)
    return int(m.group(1)), f


def strace_summary(cmd, name, env=None):
    f = os.path.join(W, f"strace.{name}")
    run(["strace", "-f", "-c", "-o", f, *cmd], env, what=f"strace {name}")
    lines = open(f).read().splitlines()
    calls = {}
    for l in lines:
        m = re.match(r"\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)$", l)
        if m:
            calls[m.group(2)] = int(m.group(1))
    return {"table": lines[:16] + lines[-1:], "calls": calls}


def perf(cmd, name, sort, env=None):
    f = os.path.join(W, f"perf.{name}")
    run(["perf", "record", "-q", "-F", "1999", "-g", "-o", f, "--", *cmd], env, what=f"perf {name}")
    rep = subprocess.run(["perf", "report", "-i", f, "--stdio", "--no-children", "--percent-limit", "0.8",
                          "--sort", sort, "-g", "none"], capture_output=True, text=True)
    return [l.rstrip() for l in rep.stdout.splitlines() if l.strip() and not l.startswith("#")][:30]


def profiles():
    prof = results["profile"]
    n = PROFILE_N
    for size in sorted({100, n}):
        if size not in results["sqlite"]:
            continue
        base = os.path.join(W, f"sqlite{size}")
        db = base + ".sqlite"
        session = results["sqlite"][size]["session"]
        cg = {}
        cg["road"], f = callgrind(road_cmd(["--db", db], session, base + "-cg.pdf"), f"road{size}")
        cg["floor"], _ = callgrind(floor_cmd("sqlite", db, base + ".trace", base + ".dl", base + "-cg.pdf", True),
                                   f"floor{size}")
        cg["floor_data"], _ = callgrind(floor_cmd("sqlite", db, base + ".trace", one_tx=True), f"floordata{size}")
        cg["floor_render"], _ = callgrind(floor_cmd("sqlite", db, dl=base + ".dl", pdf=base + "-cg.pdf"),
                                          f"floorrender{size}")
        cg["floor_start"], _ = callgrind(floor_cmd("sqlite", db, dl=os.path.join(W, "empty.dl"),
                                                   pdf=base + "-cg.pdf"), f"floorstart{size}")
        prof.setdefault("callgrind", {})[size] = cg
        if size == n:
            prof["self"] = subprocess.run(["callgrind_annotate", "--inclusive=no", "--threshold=90", f],
                                          capture_output=True, text=True).stdout
    if n in results["sqlite"]:
        base = os.path.join(W, f"sqlite{n}")
        db, session = base + ".sqlite", results["sqlite"][n]["session"]
        prof["strace"] = {
            "road": strace_summary(road_cmd(["--db", db], session, base + "-st.pdf"), "road"),
            "floor_per_statement": strace_summary(floor_cmd("sqlite", db, base + ".trace"), "floorps"),
            "floor_one_transaction": strace_summary(floor_cmd("sqlite", db, base + ".trace", one_tx=True), "floor1t"),
        }
        if n in results["pg"]:
            p = results["pg"][n]
            prof["strace"]["pg_road"] = strace_summary(road_cmd(["--pg", p["conn"]], p["session"],
                                                                base + "-pgst.pdf"), "pgroad")
            prof["perf_pg_road"] = attempt("perf of the road on PostgreSQL", perf,
                                           road_cmd(["--pg", p["conn"]], p["session"], base + "-pgperf.pdf"),
                                           "pgroad", "dso")
    if PERF_N in results["sqlite"]:
        base = os.path.join(W, f"sqlite{PERF_N}")
        cmd = road_cmd(["--db", base + ".sqlite"], results["sqlite"][PERF_N]["session"], base + "-perf.pdf")
        prof["perf_road"] = attempt("perf of the road", perf, cmd, "road", "symbol")
        prof["perf_road_dso"] = attempt("perf of the road", perf, cmd, "roaddso", "dso")


# ---- a day's batch ---------------------------------------------------------------

def batch_peaks(cmd):
    """Wall seconds, peak RSS (KB, GNU time's) and the most files zhost held
    open at once (its descriptors, looked at every 5 ms) for one batch."""
    t0 = time.perf_counter()
    p = subprocess.Popen(["/usr/bin/time", "-f", "%U %S %M", "-o", TIME_FILE, *cmd], env=ENV,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = []
    reader = threading.Thread(target=lambda: err.append(p.stderr.read()))
    reader.start()
    most, child = 0, None
    while p.poll() is None:
        try:
            if child is None:
                kids = open(f"/proc/{p.pid}/task/{p.pid}/children").read().split()
                child = kids[0] if kids else None
            if child:
                most = max(most, len(os.listdir(f"/proc/{child}/fd")))
        except OSError:
            pass
        time.sleep(0.005)
    reader.join()
    wall = time.perf_counter() - t0
    if p.returncode != 0:
        raise Failed(f"day batch: exit {p.returncode}: {' '.join(cmd)}\n{err[0].decode(errors='replace')[-2000:]}")
    rss = int(open(TIME_FILE).read().split()[-1])
    return {"wall": wall, "kb": rss, "files": most}


def day_batch(sessions):
    """--todas with --carpeta and with --pdf over a day of `sessions`
    sessions of DAY_N attendees each."""
    db = fresh(os.path.join(W, f"day{sessions}.sqlite"))
    session = generate(["--db", db, str(DAY_N), str(sessions)])
    fecha = re.search(r"--fecha (\S+)", session).group(1)
    base = ["--db", db, "--empresa", "1", "--fecha", fecha, "--todas"]
    folder = os.path.join(W, f"day{sessions}")
    shutil.rmtree(folder, ignore_errors=True)
    one = fresh(os.path.join(W, f"day{sessions}.pdf"))
    r = {"folder": batch_peaks([f"{B}/zhost", "report", *base, "--carpeta", folder]),
         "one_file": batch_peaks([f"{B}/zhost", "report", *base, "--pdf", one])}
    if len(os.listdir(folder)) != sessions:
        raise Failed(f"day batch of {sessions}: {len(os.listdir(folder))} files in the folder")
    r["pages"] = pdf_pages(one)
    print(f"day of {sessions}: folder {r['folder']}, one file {r['one_file']}", flush=True)
    results["day"][sessions] = r


# ---- the run ------------------------------------------------------------------------

os.makedirs(W, exist_ok=True)
open(os.path.join(W, "empty.dl"), "w").close()
# The machine's load (one-minute average) as the run begins and ends; each
# round records its own too.
results["load"] = {"start": os.getloadavg()[0]}
results["startup"] = attempt("start-up", startup)
for n in SIZES:
    attempt(f"SQLite at {n:,}", sqlite_size, n)
for n in PG_SIZES:
    attempt(f"PostgreSQL at {n:,}", pg_size, n)
for k in DAY_SESSIONS:
    attempt(f"a day of {k} sessions", day_batch, k)

side = results["side_by_side"] = {}
if CONCURRENT_N in results["sqlite"]:
    s = results["sqlite"][CONCURRENT_N]
    base = os.path.join(W, f"sqlite{CONCURRENT_N}")
    text = pdf_text(base + ".pdf")
    side["SQLite, one file"] = attempt("side by side on SQLite", roads_side_by_side, "sqlite",
                                       [["--db", base + ".sqlite"]], s["session"], text, s["pages"])
    # The same reports, each on a copy of its own: what is left once no
    # two reports share a file is the machine's cores shared among them.
    copies = []
    for i in range(CONCURRENT):
        copies.append(os.path.join(W, f"sqlite{CONCURRENT_N}-copy{i}.sqlite"))
        shutil.copy(base + ".sqlite", copies[-1])
    side["SQLite, each its own copy"] = attempt("side by side on copies", roads_side_by_side, "copies",
                                                [["--db", c] for c in copies], s["session"], text, s["pages"])
    side["SQLite, lean floors, one file"] = attempt("floors side by side on SQLite", floors_side_by_side,
                                                    "floors-sqlite", "sqlite", base + ".sqlite", base, s["pages"])
if CONCURRENT_N in results["pg"]:
    p = results["pg"][CONCURRENT_N]
    side["PostgreSQL"] = attempt("side by side on PostgreSQL", roads_side_by_side, "pg", [["--pg", p["conn"]]],
                                 p["session"], pdf_text(os.path.join(W, f"pg{CONCURRENT_N}.pdf")), p["pages"])
    side["PostgreSQL, lean floors"] = attempt("floors side by side on PostgreSQL", floors_side_by_side, "floors-pg",
                                              "pg", p["conn"], os.path.join(W, f"pg{CONCURRENT_N}"), p["pages"])

writers = results["writer"] = []
if WRITER_N in results["sqlite"]:
    s = results["sqlite"][WRITER_N]
    base = os.path.join(W, f"sqlite{WRITER_N}")
    db = base + ".sqlite"
    readers = {"road": road_cmd(["--db", db], s["session"], base + "-w.pdf"),
               "floor, statements one by one": floor_cmd("sqlite", db, base + ".trace"),
               "floor, one read transaction": floor_cmd("sqlite", db, base + ".trace", one_tx=True)}
    for journal in ("delete", "wal"):
        for label, cmd in readers.items():
            kv = attempt(f"writer beside the {label} ({journal})", writer_beside, db, journal, label, cmd)
            if kv:
                writers.append(dict(kv, journal=journal, reader_label=label))

if not NO_PROFILE:
    try:
        profiles()
    except Failed as e:
        failures.append(f"profiles: {e}")

results["failures"] = failures
results["load"]["end"] = os.getloadavg()[0]
json.dump(results, open(os.path.join(W, "results.json"), "w"), indent=1, default=str)
subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "report.py"),
                os.path.join(W, "results.json"), OUT], check=True)
if failures:
    print(f"\n{len(failures)} failure(s):", file=sys.stderr)
    for f in failures:
        print("  " + f.splitlines()[0], file=sys.stderr)
    sys.exit(1)
