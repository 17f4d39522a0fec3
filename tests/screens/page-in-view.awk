# Reads an ImageMagick "txt:" dump of a window's upper part and finds the
# preview's page: the first row where a white run (the paper's top margin)
# is longer than 500 pixels. Prints the row, the run's first and last
# column, and the colours just outside it ("edge" where the run touches the
# dump's side); prints nothing when no row has such a run.
BEGIN { FS = "[ ,:]+"; row = -1; n = 0 }
NR > 1 {
    c = $0
    sub(/.*#/, "", c)
    c = substr(c, 1, 6)
    if ($2 != row) { finish(); row = $2; n = 0 }
    colour[n++] = c
}
END { finish() }

function finish(    i, start, best, first, last) {
    if (found || n == 0) return
    start = -1
    best = 0
    for (i = 0; i <= n; i++) {
        if (i < n && colour[i] == "FFFFFF") {
            if (start < 0) start = i
        } else if (start >= 0) {
            if (i - start > best) { best = i - start; first = start; last = i - 1 }
            start = -1
        }
    }
    if (best <= 500) return
    found = 1
    print row, first, last, (first > 0 ? colour[first - 1] : "edge"), (last < n - 1 ? colour[last + 1] : "edge")
}
