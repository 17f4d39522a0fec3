#!/usr/bin/env python3
"""Writes the Markdown tables of a benchmark run (measure.py's results.json).

   report.py results.json RESULTS.md"""
import json, statistics, sys

R = json.load(open(sys.argv[1]))
md = []


def median(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else None


def f(x, fmt="{:.3f}", none="—"):
    return none if x is None else fmt.format(x)


def sized(d):
    return {int(k): v for k, v in d.items()}


S, P = sized(R["sqlite"]), sized(R["pg"])
md.append(f"Rounds: {R['rounds']} at up to 1,000 attendees, fewer above (the column says). Times are wall seconds "
          "of whole processes; a ratio is the median of the rounds' own ratios. The lean floor is one process "
          "(start-up once) that replays the road's statements through the bare driver inside one read "
          "transaction, holds the rows, and draws the road's pages with bare Cairo/Pango; its time leaves out "
          "the reading of its inputs.\n")

# ---- start-up ---------------------------------------------------------------------
targets = {}
st = R.get("startup")
if st:
    rs = st["rounds"]
    ratio = median(x["road"] / x["bare"] for x in rs)
    targets["startup"] = ratio
    md.append("### Start-up\n")
    md.append("`zhost report` of a one-attendee sheet (SQLite) against the start-up floor `zbench-bare-qt`: a bare "
              "Qt Widgets program that shows a window with a line edit, draws it once and loads the sheet's fonts "
              "as the road does (fontconfig from its caches, Pango, one text laid out), taken in turn; the ratio is "
              "the median of the rounds' own ratios.\n")
    md.append("| | rounds | wall s | peak MB | instructions (callgrind) |")
    md.append("|---|---|---|---|---|")
    for k, label in (("road", "road, one attendee"), ("bare", "bare Qt with the sheet's fonts")):
        ir = st.get(f"{k}_ir")
        md.append(f"| {label} | {len(rs)} | {median(x[k] for x in rs):.3f} | "
                  f"{median(x[k + '_kb'] for x in rs) / 1024:.1f} | {f'{ir[0]:,}' if ir else '—'} |")
    loads = [x["load"] for x in rs]
    md.append(f"| road / bare | | {ratio:.2f} | | "
              f"{f(st['road_ir'][0] / st['bare_ir'][0] if st.get('road_ir') else None, '{:.2f}')} |")
    md.append(f"\nLoad during these rounds: {min(loads):.1f} to {max(loads):.1f}.\n")

# ---- SQLite times ----------------------------------------------------------------
md.append("### SQLite: time\n")
md.append("| attendees | pages | statements | rounds | road s | lean floor s | floor data ms | floor render ms "
          "| road / floor | floor, statements one by one, s | peer s | road / peer |")
md.append("|---|---|---|---|---|---|---|---|---|---|---|---|")
for n, r in sorted(S.items()):
    rs = r["rounds"]
    ratio_floor = median(x["road"] / x["floor"]["time"] for x in rs)
    ratio_peer = median(x["road"] / x["peer"] if x["peer"] else None for x in rs)
    peer = median(x["peer"] for x in rs)
    md.append(f"| {n:,} | {r['pages']} | {r['statements']:,} | {len(rs)} | {f(median(x['road'] for x in rs))} | "
              f"{f(median(x['floor']['time'] for x in rs))} | {f(median(x['floor']['data_ms'] for x in rs), '{:.1f}')} | "
              f"{f(median(x['floor']['render_ms'] for x in rs), '{:.1f}')} | {f(ratio_floor, '{:.2f}')} | "
              f"{f(median(x['floor_per_statement']['time'] for x in rs))} | "
              f"{f(peer) if peer else 'failed'} | {f(ratio_peer, '{:.3f}')} |")
    targets.setdefault("floors", {})[n] = ratio_floor
    if n == 1000:
        targets["floor"], targets["peer"] = ratio_floor, ratio_peer
md.append("")
md.append("PDF finishing (the road's own stage, `report/PdfFinish`, on the floor's Cairo output of the same pages): "
          "its time against the road's whole time, medians of the rounds.\n")
md.append("| attendees | pages | road s | floor render ms | floor finish ms | finish / road |")
md.append("|---|---|---|---|---|---|")
for n, r in sorted(S.items()):
    rs = r["rounds"]
    finish = [x["floor"].get("finish_ms") for x in rs]
    if None in finish:
        continue
    md.append(f"| {n:,} | {r['pages']} | {f(median(x['road'] for x in rs))} | "
              f"{f(median(x['floor']['render_ms'] for x in rs), '{:.1f}')} | {f(median(finish), '{:.1f}')} | "
              f"{f(median(x['floor']['finish_ms'] / 1000 / x['road'] for x in rs) * 100, '{:.1f}')} % |")
md.append("")
md.append("| attendees | attendee-list opens | statements per attendee | road data time ms | of which CPU ms "
          "| floor data ms, one by one | floor data ms, one transaction |")
md.append("|---|---|---|---|---|---|---|")
for n, r in sorted(S.items()):
    rs = r["rounds"]
    md.append(f"| {n:,} | {r['opens']} | {r['statements'] / n:.2f} | {f(r['data']['data_ms'], '{:.1f}')} | "
              f"{f(r['data']['cpu_ms'], '{:.1f}')} | "
              f"{f(median(x['floor_per_statement']['data_ms'] for x in rs), '{:.1f}')} | "
              f"{f(median(x['floor']['data_ms'] for x in rs), '{:.1f}')} |")
md.append("")
sizes = sorted(S)
growth = []
for a, b in zip(sizes, sizes[1:]):
    ra, rb = S[a]["rounds"], S[b]["rounds"]
    cost = lambda rs, key: median(x[key] if key != "floor" else x["floor"]["time"] for x in rs)
    pa, pb = cost(ra, "peer"), cost(rb, "peer")
    growth.append(f"| {a:,} → {b:,} | {b / a:.0f}x | {cost(rb, 'road') / cost(ra, 'road'):.2f}x | "
                  f"{cost(rb, 'floor') / cost(ra, 'floor'):.2f}x | {f(pb / pa if pa and pb else None, '{:.2f}x')} |")
    if (a, b) == (10000, 50000):
        targets["cost"] = cost(rb, "road") / cost(ra, "road")
if growth:
    md.append("Cost from one size to the next:\n")
    md.append("| sizes | attendees | road | lean floor | peer |")
    md.append("|---|---|---|---|---|")
    md.extend(growth)
    md.append("")

# ---- memory ------------------------------------------------------------------------
md.append("### Memory\n")
md.append("Whole-process peaks: the road's peak resident set (GNU time) and the lean floor's (its high-water mark "
          "while it replays and draws, once the memory that reading its inputs freed is given back), each with "
          "everything the process holds. The floor also holds its inputs whole (the statement trace and the display "
          "list of every page, which the road never has): its resident set once they are read (its libraries and "
          "those inputs) is shown beside its peak. The growth per attendee is the difference of the road's peaks "
          "between two sizes over the difference of attendees; for the floor the same of its peaks less that "
          "resident set, so that both count what "
          "replaying, holding the rows and drawing the tagged PDF add. The road stopped right after the plug-in "
          "loads (an unknown company ends it once the form has read the companies) shows where its peak starts.\n")
md.append("| attendees | road peak MB | lean floor peak MB | floor with its inputs read MB | road / floor "
          "| road stopped after load MB | peer peak MB |")
md.append("|---|---|---|---|---|---|---|")
mem = {}
for n, r in sorted(S.items()):
    rs = r["rounds"]
    peak = median(x["road_kb"] for x in rs)
    floor_peak = median(x["floor"]["peak_kb"] for x in rs)
    floor_base = median(x["floor"]["base_kb"] for x in rs)
    floor_made = median(x["floor"]["peak_kb"] - x["floor"]["base_kb"] for x in rs)
    mem[n] = (peak, floor_made)
    peer = median(x["peer_kb"] for x in rs)
    md.append(f"| {n:,} | {peak / 1024:.1f} | {floor_peak / 1024:.1f} | {floor_base / 1024:.1f} | "
              f"{peak / floor_peak:.2f} | {r['stopped_kb'] / 1024:.1f} | "
              f"{f(peer / 1024 if peer else None, '{:.0f}', 'failed')} |")
md.append("")
rows = []
for a, b in zip(sizes, sizes[1:]):
    if a < 1000:
        continue
    ga = (mem[b][0] - mem[a][0]) / (b - a)
    gf = (mem[b][1] - mem[a][1]) / (b - a)
    rows.append(f"| {a:,} → {b:,} | {ga:.2f} | {gf:.2f} | {ga / gf:.2f} |")
    targets.setdefault("growth", []).append((a, b, ga, gf))
if rows:
    md.append("Growth per attendee, KB: the road's whole-process peak; the floor's peak less its resident set "
              "with its inputs read:\n")
    md.append("| sizes | road | lean floor | road / floor |")
    md.append("|---|---|---|---|")
    md.extend(rows)
    md.append("")

# ---- side by side ------------------------------------------------------------------
if R.get("side_by_side"):
    md.append("### Reports side by side\n")
    md.append(f"{next(iter(R['side_by_side'].values()) or {}).get('reports', 20)} roads (or lean floors, each "
              "drawing its own PDF) started at once; each one's time is its own wall time, from its start to its "
              "exit, and every output is checked only once all have ended. Each of 3 rounds times the run alone "
              "three times right before its batch, and the ratio is the median of the rounds' own ratios.\n")
    md.append("| database | reports at once | failed | alone s | side by side, median s | ratio | slowest s |")
    md.append("|---|---|---|---|---|---|---|")
    for name, s in R["side_by_side"].items():
        if not s:
            md.append(f"| {name} | failed | | | | | |")
            continue
        targets.setdefault("side", {})[name] = (s["ratio"], s["failed"])
        md.append(f"| {name} | {s['reports']} | {s['failed']} | {s['alone']:.3f} | {s['median']:.3f} | "
                  f"{s['ratio']:.2f} | {s['max']:.3f} |")
    md.append("")

# ---- writer --------------------------------------------------------------------------
if R.get("writer"):
    md.append("### A writer beside a report (SQLite)\n")
    md.append("One connection commits a one-row update every 5 ms (busy timeout 5 s) from 0.3 s before the reader "
              "starts until it ends; its commits' wait.\n")
    md.append("| journal | reader | reader s | commits | gave up | median ms | p99 ms | longest ms |")
    md.append("|---|---|---|---|---|---|---|---|")
    for w in R["writer"]:
        md.append(f"| {w['journal']} | {w['reader_label']} | {w['reader']:.3f} | {w['writes']:.0f} | {w['busy']:.0f} | "
                  f"{w['median_ms']:.2f} | {w['p99_ms']:.1f} | {w['max_ms']:.1f} |")
    md.append("")

# ---- PostgreSQL ------------------------------------------------------------------------
if P:
    md.append("### PostgreSQL (local socket)\n")
    md.append("| attendees | statements | rounds | road s | road data ms | of which client CPU ms | backend CPU ms "
              "| floor one by one ms | floor one transaction ms | floor pipelined ms |")
    md.append("|---|---|---|---|---|---|---|---|---|---|")
    for n, p in sorted(P.items()):
        rs = p["rounds"]
        fm = lambda k, key="data_ms": median(x["floor"][k][key] for x in rs)
        road = median(x["road"] for x in rs)
        if n == 1000:
            targets["pg"] = road
        md.append(f"| {n:,} | {p['statements']:,} | {len(rs)} | {road:.3f} | {p['data']['data_ms']:.0f} | "
                  f"{p['data']['cpu_ms']:.0f} | {median(x['road_server_cpu_ms'] for x in rs):.0f} | "
                  f"{fm('per_statement'):.0f} | {fm('one_transaction'):.0f} | {fm('pipeline'):.0f} |")
    md.append("")
    md.append("Where one statement's time goes, µs per statement: the wall time inside the data server (the "
              "road) or the replay (the floor), the client's CPU time there, the backend's CPU time (for the road, "
              "less that of the road stopped after load: connection, authentication and the form's statements), and "
              "what neither spent (waiting on the socket and for the other side to wake up):\n")
    md.append("| attendees | who | wall | client CPU | backend CPU | neither (waiting: socket, wake-ups) |")
    md.append("|---|---|---|---|---|---|")
    for n, p in sorted(P.items()):
        rs, k = p["rounds"], p["statements"] / 1e3
        wall, cpu = p["data"]["data_ms"] / k, p["data"]["cpu_ms"] / k
        srv = (median(x["road_server_cpu_ms"] for x in rs) - p.get("stopped_server_cpu_ms", 0)) / k
        md.append(f"| {n:,} | road | {wall:.1f} | {cpu:.1f} | {srv:.1f} | {wall - cpu - srv:.1f} |")
        for v, label in (("per_statement", "floor, one by one"), ("pipeline", "floor, pipelined")):
            fw = median(x["floor"][v]["data_ms"] for x in rs) / k
            fc = median(x["floor"][v]["client_cpu_ms"] for x in rs) / k
            fs = median(x["floor"][v]["server_cpu_ms"] for x in rs) / k
            md.append(f"| {n:,} | {label} | {fw:.1f} | {fc:.1f} | {fs:.1f} | {max(0.0, fw - fc - fs):.1f} |")
    md.append("")
    if any(x.get("delayed") for p in P.values() for x in p["rounds"]):
        md.append("### PostgreSQL over a network\n")
        md.append("The same road through a proxy on loopback that holds every piece of data for the given time in "
                  "each direction (`zbench-delay`), its sheet's text checked against the local road's; the ratios "
                  "are the medians of the rounds' own ratios to the road on the local socket in the same round, "
                  "and of the local road to the SQLite road of the same size in this run (medians of each).\n")
        delays = sorted({int(d) for p in P.values() for x in p["rounds"] for d in x.get("delayed", {})})
        md.append("| attendees | rounds | local socket s | " + " | ".join(
            f"{d / 1000:g} ms each way s | / local" for d in delays) + " | SQLite road s | local / SQLite | load |")
        md.append("|---|---|---|" + "---|---|" * len(delays) + "---|---|---|")
        for n, p in sorted(P.items()):
            rs = p["rounds"]
            local = median(x["road"] for x in rs)
            cells = []
            for d in delays:
                w = [x["delayed"].get(str(d), x["delayed"].get(d)) for x in rs if x.get("delayed")]
                ratio = median(wd / x["road"] for wd, x in zip(w, rs))
                cells += [f(median(w)), f(ratio, "{:.2f}")]
                targets.setdefault("net", {})[(n, d)] = ratio
            sq = median(x["road"] for x in S[n]["rounds"]) if n in S else None
            if sq:
                targets.setdefault("pg_sqlite", {})[n] = local / sq
            loads = [x["load"] for x in rs if "load" in x]
            md.append(f"| {n:,} | {len(rs)} | {local:.3f} | " + " | ".join(cells) +
                      f" | {f(sq)} | {f(local / sq if sq else None, '{:.2f}')} | "
                      f"{f(min(loads) if loads else None, '{:.1f}')}–{f(max(loads) if loads else None, '{:.1f}')} |")
        md.append("")
    rows = [(n, p) for n, p in sorted(P.items()) if n in S]
    if rows:
        md.append("Memory on PostgreSQL: road stopped after load "
                  + ", ".join(f"{p['stopped_kb'] / 1024:.1f} MB at {n:,}" for n, p in rows) + ".\n")

# ---- profiles ----------------------------------------------------------------------------
prof = R.get("profile", {})
if prof.get("callgrind"):
    md.append("### Instructions (callgrind)\n")
    md.append("| attendees | road Ir | lean floor Ir | of which data | render | start-up (no data, no page) "
              "| road / floor |")
    md.append("|---|---|---|---|---|---|---|")
    for n, c in sorted(sized(prof["callgrind"]).items()):
        md.append(f"| {n:,} | {c['road']:,} | {c['floor']:,} | {c['floor_data'] - c['floor_start']:,} | "
                  f"{c['floor_render'] - c['floor_start']:,} | {c['floor_start']:,} | {c['road'] / c['floor']:.2f} |")
    md.append("")
if prof.get("strace"):
    md.append("### System calls (strace -c -f, SQLite at the profile size unless named)\n")
    names = list(prof["strace"])
    calls = sorted({c for v in prof["strace"].values() for c in v["calls"]},
                   key=lambda c: -max(v["calls"].get(c, 0) for v in prof["strace"].values()))[:14]
    md.append("| call | " + " | ".join(names) + " |")
    md.append("|---|" + "---|" * len(names))
    for c in calls:
        md.append(f"| {c} | " + " | ".join(f"{prof['strace'][k]['calls'].get(c, 0):,}" for k in names) + " |")
    md.append("")
for key, title in (("perf_road", "perf, the road on SQLite, by symbol"),
                   ("perf_road_dso", "perf, the road on SQLite, by library"),
                   ("perf_pg_road", "perf, the road on PostgreSQL, by library")):
    if prof.get(key):
        md.append(f"### {title}\n")
        md.append("```")
        md.extend(l[:150] for l in prof[key])
        md.append("```\n")
if prof.get("self"):
    md.append("### The road's instructions by function (self cost, callgrind_annotate)\n")
    md.append("```")
    md.extend(l[:160] for l in prof["self"].splitlines()[:60])
    md.append("```\n")

# ---- targets ------------------------------------------------------------------------------
md.append("### Against the targets\n")
md.append("| target | measured | |")
md.append("|---|---|---|")


def row(name, value, ok):
    md.append(f"| {name} | {value} | {'met' if ok else 'not met'} |")


for n, ratio in sorted(targets.get("floors", {}).items()):
    if n in (1000, 10000):
        row(f"road within 1.3x of the lean floor, {n:,} attendees, SQLite, wall time", f"{ratio:.2f}x", ratio <= 1.3)
for n, c in sorted(sized(prof.get("callgrind") or {}).items()):
    if n >= 1000:
        row(f"road within 1.3x of the lean floor, {n:,} attendees, SQLite, instructions",
            f"{c['road'] / c['floor']:.2f}x", c["road"] / c["floor"] <= 1.3)
if targets.get("peer"):
    row("road at most 0.25 of Chromium's time on the same pages", f"{targets['peer']:.3f}", targets["peer"] <= 0.25)
if "cost" in targets:
    row("cost at 50,000 at most 5.5x the cost at 10,000", f"{targets['cost']:.2f}x", targets["cost"] <= 5.5)
for a, b, g, gf in targets.get("growth", []):
    row(f"growth per attendee at most 1.1x the lean floor's ({a:,} → {b:,})", f"{g:.2f} KB against {gf:.2f} KB, "
        f"{g / gf:.2f}x", g <= 1.1 * gf)
for name, (ratio, failed) in targets.get("side", {}).items():
    if "own copy" in name or "floors" in name:
        continue
    row(f"{name}: twenty reports at once all succeed, median at most 1.5x alone",
        f"{ratio:.2f}x, {failed} failed", ratio <= 1.5 and failed == 0)
if "pg" in targets:
    row("PostgreSQL, 1,000 attendees, within 1.0 s on a local socket", f"{targets['pg']:.3f} s", targets["pg"] <= 1.0)
for (n, d), ratio in sorted(targets.get("net", {}).items()):
    if d == 250 and ratio is not None:
        row(f"PostgreSQL over a 0.5 ms round trip at most 2x the local socket, {n:,} attendees", f"{ratio:.2f}x",
            ratio <= 2)
for n, ratio in sorted(targets.get("pg_sqlite", {}).items()):
    row(f"PostgreSQL on the local socket at most 1.5x the SQLite road, {n:,} attendees", f"{ratio:.2f}x", ratio <= 1.5)
if "startup" in targets:
    row("start-up: zhost report of a one-attendee sheet within 1.5x of a bare Qt program loading the same fonts",
        f"{targets['startup']:.2f}x", targets["startup"] <= 1.5)
if R.get("load"):
    md.append(f"Load of the machine (one-minute average): {R['load'].get('start', 0):.1f} as the run began, "
              f"{R['load'].get('end', 0):.1f} as it ended.\n")
md.append("")

# ---- a day's batch ------------------------------------------------------------
D = sized(R.get("day", {}))
if D:
    md.append(f"### A day's batch: memory and open files ({R['day_n']:,} attendees a session, SQLite)\n")
    md.append("With `--carpeta` each sheet is on the disk and closed when done, so peak memory and the files "
              "open stay those of one sheet; with `--pdf` the one document grows by what Cairo keeps of the "
              "tagged structure until the end.\n")
    md.append("| sessions | pages | --carpeta s | --carpeta peak MB | --carpeta files open | --pdf s | --pdf peak MB "
              "| --pdf files open |")
    md.append("|---|---|---|---|---|---|---|---|")
    for k, d in sorted(D.items()):
        c, o = d["folder"], d["one_file"]
        md.append(f"| {k} | {d['pages']:,} | {c['wall']:.2f} | {c['kb'] / 1024:.1f} | {c['files']} | {o['wall']:.2f} | "
                  f"{o['kb'] / 1024:.1f} | {o['files']} |")
    md.append("")
md.append("")
if R.get("failures"):
    md.append("### Failures\n")
    md.extend("- " + x.splitlines()[0] for x in R["failures"])
    md.append("")
open(sys.argv[2], "w").write("\n".join(md) + "\n")
print("\n".join(md))
