#ifndef RAVEL_DEVICE_SIM_H
#define RAVEL_DEVICE_SIM_H

/*
 * Control calls of the simulated devices of libRavelDevice: they change a device of the
 * device lab (its device.json) and make the change take effect at once, so that tests
 * drive every branch without waiting for the lab to be polled.
 *
 * Each call that changes what the monitor reports returns after the monitor thread has
 * read the lab and made its callbacks. Percentages are of a task's progress (0..100);
 * the one-shot triggers (fail, lock, hold) fire once, in the next task that reaches them.
 */

#include "ravel_device.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Uses another lab folder (null or empty: none); the devices of the old one leave. */
DEVT_API bool devt_sim_set_lab(const char* folder);
/* Reads the lab now. */
DEVT_API bool devt_sim_rescan(void);

DEVT_API bool devt_sim_plug(const char* udid);
DEVT_API bool devt_sim_unplug(const char* udid);
DEVT_API bool devt_sim_set_locked(const char* udid, bool locked);
DEVT_API bool devt_sim_set_trusted(const char* udid, bool trusted);
/* The name the user gave the device; the device is announced again with it. */
DEVT_API bool devt_sim_set_name(const char* udid, const char* name);
DEVT_API bool devt_sim_set_activated(const char* udid, bool activated);
DEVT_API bool devt_sim_set_find_my(const char* udid, bool on);
/* The bundle ids of the apps the device reports as installed (count 0: none). */
DEVT_API bool devt_sim_set_installed_apps(const char* udid, const char* const* bundle_ids, int count);
/* null or empty: backups of the device are not encrypted. */
DEVT_API bool devt_sim_set_backup_password(const char* udid, const char* password);

/* The next task of the device fails (DEVT_EVENT_FAILED) when it reaches percent; -1 clears.
 * At 100 a restore fails once it has sent DEVT_EVENT_WRITING (after a hold at 100 is let go). */
DEVT_API bool devt_sim_fail_at(const char* udid, int percent);
/* The device locks itself when its next task reaches percent; -1 clears. */
DEVT_API bool devt_sim_lock_at(const char* udid, int percent);
/* The next task of the device stops at percent until released or interrupted; -1 clears.
 * At 100 a restore stops once it has sent DEVT_EVENT_WRITING: there only a release or the
 * device leaving lets it go on, as an interrupt no longer stops it. */
DEVT_API bool devt_sim_hold_at(const char* udid, int percent);
DEVT_API bool devt_sim_release_hold(const char* udid);
/* The computer's disk refuses the writes of the device's next backup once after_bytes more
 * bytes have been written, failing them with the system error error_number as a real disk
 * would (ENOSPC: the disk is full, EIO: it is broken); after_bytes -1 clears. */
DEVT_API bool devt_sim_refuse_disk_writes(const char* udid, long long after_bytes, int error_number);
/* The least time in milliseconds a backup or restore of the device takes (0: as fast as
 * the files allow), so that a person can follow its progress. */
DEVT_API bool devt_sim_set_pace(const char* udid, int transfer_millis);

#ifdef __cplusplus
}
#endif

#endif
