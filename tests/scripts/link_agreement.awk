# A follower's show time against its leader's at the same monotonic time,
# from two sync logs (MONOTONIC_US SHOW_MS STATE):
#   awk -v measure=M -v from_us=F -v to_us=T -f link_agreement.awk LEADER FOLLOWER
# A log line is written once a frame is presented, which a busy machine can
# delay; the show time in it is the clock's at the frame's start. A clock's
# line is therefore taken from the earliest lines around a time (the least
# MONOTONIC_MS - SHOW_MS nearby). The leader is always its clock line: 250 ms
# either side. With M "shown" each presented follower frame is compared as
# logged; with M "clock" the follower's clock line (50 ms either side, short
# against its trimming) is compared, leaving out late presentation on either
# side. Over the follower's LOCKED frames from F to T prints
# "FRAMES MEDIAN P99 MAX", the errors in ms.
function clock_offset(us, ms, count, at, reach, state,    j, o, best) {
    best = 1e18
    for (j = at - reach; j <= at + reach; j++) {
        if (j < 0 || j >= count || (state != "" && follow_state[j] != state)) continue
        o = us[j] / 1000 - ms[j]
        if (o < best) best = o
    }
    return best
}
# Counters start as numbers: an unset one would index "" rather than 0.
BEGIN { n = 0; f = 0 }
# A log cut off by SIGKILL may end in half a line.
NF < 3 { next }
FNR == NR { lead_us[n] = $1; lead_ms[n] = $2; n++; next }
{ follow_us[f] = $1; follow_ms[f] = $2; follow_state[f] = $3; f++ }
END {
    for (k = 0; k < f; k++) {
        if (follow_state[k] != "LOCKED" || follow_us[k] < from_us || follow_us[k] > to_us) continue
        while (i + 1 < n && lead_us[i + 1] <= follow_us[k]) i++
        if (i + 1 >= n || lead_us[i] > follow_us[k]) continue
        lead_offset = clock_offset(lead_us, lead_ms, n, i, 25, "")
        if (measure == "clock")
            e = lead_offset - clock_offset(follow_us, follow_ms, f, k, 5, "LOCKED")
        else
            e = follow_ms[k] - (follow_us[k] / 1000 - lead_offset)
        err[m++] = e < 0 ? -e : e
    }
    if (m == 0) { print 0, 0, 0, 0; exit }
    for (gap = int(m / 2); gap > 0; gap = int(gap / 2))
        for (a = gap; a < m; a++)
            for (b = a - gap; b >= 0 && err[b] > err[b + gap]; b -= gap) {
                t = err[b]; err[b] = err[b + gap]; err[b + gap] = t
            }
    printf "%d %.2f %.2f %.2f\n", m, err[int(m / 2)], err[int(m * 0.99)], err[m - 1]
}
