#ifndef RAVEL_CODEC_TRIES_H
#define RAVEL_CODEC_TRIES_H

/* The tests' build of the codec library only: its media worker is the test
 * worker, the server with the tries of what its jobs' limits forbid. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma GCC visibility push(default)

/* What a worker of devcodec_worker_try spent; -1 where it did not say. */
typedef struct devcodec_worker_spent
{
    int64_t cpu_ms;        /* CPU time of all its threads, when it was ended */
    int64_t wall_ms;       /* from its start to its end */
    int64_t address_bytes; /* "allocate": the address space it had taken when refused more */
    int64_t made;          /* "threads", "descriptors": how many it made before it was refused */
} devcodec_worker_spent_t;
/* A worker under the limit set named ("open", "player-open",
 * "whole-picture", "picture-reader", "audio-reader") tries what its limits forbid:
 * "open-path", "socket", "allocate" (1 MB at a time until refused),
 * "gain-privileges", "spin" (on 4 threads, its wall cap then the longest a
 * request may carry), "sleep" (600 s), "trickle" (a little CPU time every
 * second, with a cap of 5 s), "crash", "forge-end" (its end's
 * former line written past the answer's cap, then a crash), "write-result" (64 KB where
 * 4 KB are allowed), or a call outside what jobs make: "signal-parent"
 * (kill), "signal-parent-thread" (tgkill), "fork", "fork-by-clone3",
 * "stat-path", "stat-path-as-descriptor" (AT_FDCWD with AT_EMPTY_PATH),
 * "statx-path", "map-code",
 * "make-code" (mprotect), "send-signals" (F_SETOWN), "become-dumpable",
 * "pidfd-open", "pidfd-send-signal", "process-vm-readv" or
 * "process-vm-writev" (1 when the call got past the filter);
 * or what the program holds: "read-input" (descriptor 0), "write-output"
 * (descriptor 1), "read-environment", "keep-capabilities",
 * "stat-path-beside-descriptor", "statx-path-beside-descriptor",
 * "spin-ignoring-cpu-timer" (SIGXCPU ignored and blocked), "claim-facts" (a
 * result of 64 MB where a 12 KB file's facts were asked); or what reaches
 * the server: "sleep-beside-flood" ("sleep" while another job floods its
 * kept session's socket), "outlive-server" (1 when the job outlives its
 * server, killed under it); or past a job's caps: "threads" (up to 10,000; and
 * "threads-without-user-namespace", where its kernel would offer it none),
 * "descriptors" (up to 20,000 eventfds), "read-other-process" (its server's
 * affinity, scheduling or priority), "hold-others" (a descriptor beyond its
 * answer's and result's), "read-own-affinity" (1 when it may), "seek-program-file"
 * (1 when a job's seek moved the program's offset of the file it was given),
 * "job-user" (the uid of its process, read from outside it), "job-nice"
 * (its nice value, likewise), "claim-on-ask" (1
 * when a kept job's ask read 64 MB where a 16 x 16 thumbnail was asked); each prefixed "picture:" is tried in the server of
 * picture jobs. 1 when it managed, 0 when it was denied, minus the
 * signal that ended it, -256 when it ended otherwise, none started or the
 * set is unknown. */
int devcodec_worker_try(const char* what, const char* limit_set, devcodec_worker_spent_t* spent);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

#endif
