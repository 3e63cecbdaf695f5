# A follower's show time against its leader's at the same monotonic time,
# from two sync logs (MONOTONIC_US SHOW_MS STATE): awk -v from_us=F -v to_us=T
# -f link_agreement.awk LEADER_LOG FOLLOWER_LOG. The leader's show time at a
# follower frame is interpolated between the leader's frames around it. Over
# the follower's LOCKED frames from F to T (T 0: to the end) prints
# "FRAMES MEDIAN P99 MAX", the errors in ms.
FNR == NR { lead_us[n] = $1; lead_ms[n] = $2; n++; next }
$3 == "LOCKED" && $1 >= from_us && (to_us == 0 || $1 <= to_us) {
    while (i + 1 < n && lead_us[i + 1] <= $1) i++
    # Outside the leader's log, or across a jump of the leader: nothing to compare.
    if (i + 1 >= n || lead_us[i] > $1 || lead_ms[i + 1] < lead_ms[i]) next
    lead = lead_ms[i] + (lead_ms[i + 1] - lead_ms[i]) * ($1 - lead_us[i]) / (lead_us[i + 1] - lead_us[i])
    e = $2 - lead
    err[m++] = e < 0 ? -e : e
}
END {
    if (m == 0) { print 0, 0, 0, 0; exit }
    for (gap = int(m / 2); gap > 0; gap = int(gap / 2))
        for (a = gap; a < m; a++)
            for (b = a - gap; b >= 0 && err[b] > err[b + gap]; b -= gap) {
                t = err[b]; err[b] = err[b + gap]; err[b + gap] = t
            }
    printf "%d %.2f %.2f %.2f\n", m, err[int(m / 2)], err[int(m * 0.99)], err[m - 1]
}
