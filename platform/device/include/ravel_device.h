#ifndef RAVEL_DEVICE_H
#define RAVEL_DEVICE_H

/*
 * libRavelDevice: iOS devices attached to this computer.
 *
 * Every call returns a bool success unless said otherwise; after a false,
 * devt_get_last_error() gives the code of the calling thread's last failure.
 * Texts are UTF-8, owned by the library and valid as long as the handle they
 * were read from; a null text reads as empty.
 */

#include <stdbool.h>
#include <stdint.h>

#if defined(_WIN32)
#define DEVT_API __declspec(dllexport)
#else
#define DEVT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handles. A device handle stays valid for the life of the process;
 * calls on the handle of a device that has left fail with DEVT_ERR_NOT_CONNECTED. */
typedef struct devt_device_private devt_device_private;
typedef struct devt_info_private devt_info_private;
typedef struct devt_backup_private devt_backup_private;
typedef struct devt_utility_private devt_utility_private;

/* Error codes of devt_get_last_error(). */
#define DEVT_ERR_NONE 0
#define DEVT_ERR_INVALID_ARGUMENT 1
#define DEVT_ERR_DEVICE_LOCKED 2      /* the device waits for its passcode */
#define DEVT_ERR_NOT_TRUSTED 3        /* the device does not trust this computer */
#define DEVT_ERR_NOT_CONNECTED 4      /* the device has left */
#define DEVT_ERR_NOT_INITIALIZED 5    /* devt_init has not run */
#define DEVT_ERR_BUSY 6               /* the task is still running */
#define DEVT_ERR_IO 7                 /* a file could not be read or written */
#define DEVT_ERR_WRONG_MODE 8         /* the device is in DFU or recovery mode */
#define DEVT_ERR_WRONG_PASSWORD 9     /* the backup password does not match */
#define DEVT_ERR_INTERRUPTED 10       /* the task was interrupted */
#define DEVT_ERR_BAD_BACKUP 11        /* the folder holds no readable backup, or a restore's backup
                                         holds an asked app's data with a chat database that is
                                         missing, cut short or unreadable, of another size than
                                         its manifest records, or changed since this process read
                                         it, or with any file its manifest lists twice */
#define DEVT_ERR_NO_APP_DATA 12       /* the backup holds no data of the asked apps */
#define DEVT_ERR_TRANSFER 13          /* the connection broke during a transfer */
#define DEVT_ERR_APP_NOT_INSTALLED 14 /* an asked app is not installed on the device */
#define DEVT_ERR_UNSUPPORTED 15       /* the device cannot do this */
#define DEVT_ERR_ENCRYPTED_BACKUP 16  /* the backup is encrypted and its password is not known */
#define DEVT_ERR_NO_SPACE 17          /* the computer's disk has no room left for the backup (in the
                                         backup's folder), or for the copy a restore's check of the
                                         backup reads (in the temporary folder: $TMPDIR, else /tmp) */
#define DEVT_ERR_UNREADABLE_FILE 18   /* a restore's backup lists files of an asked app, besides its
                                         sound chat databases, that it holds missing, cut short or as
                                         no regular file; devt_get_last_unreadable_file names them */

/* Event codes of a backup or restore task. */
#define DEVT_EVENT_FINISHED 0
#define DEVT_EVENT_STOPPED 1          /* ended without success: interrupted */
#define DEVT_EVENT_FAILED 2           /* ended without success; see devt_get_last_error() */
#define DEVT_EVENT_WAIT_UNLOCK 3      /* the device must be unlocked before the task goes on */
#define DEVT_EVENT_UNLOCKED 4
#define DEVT_EVENT_NEED_PASSWORD 5    /* the backup callback returns the backup password */
#define DEVT_EVENT_TRANSFERRING 6     /* the device has started to send or take its data */
#define DEVT_EVENT_WRONG_PASSWORD 7   /* the password given does not match: it is asked for again */
#define DEVT_EVENT_WRITING 8          /* a restore begins to replace the device's data: an interrupt
                                         from now on no longer stops it, the task finishes or fails */

/* Progress of a task, 0 to DEVT_PROGRESS_MAX. */
#define DEVT_PROGRESS_MAX 10000

/* Apps, one bit each. */
#define DEVT_APP_WHATSAPP 1
#define DEVT_APP_WHATSAPP_BUSINESS 2
#define DEVT_APP_KIK 4
#define DEVT_APP_LINE 8
#define DEVT_APP_VIBER 16
#define DEVT_APP_ALL 31

/* Options of devt_backup_start_backup. */
#define DEVT_BACKUP_KEEP_PASSWORD 1   /* keep the password in memory so that a recovery of
                                         this backup in the same process needs none */

typedef enum devt_device_event_t {
    DEVT_DEVICE_ARRIVED = 0,
    DEVT_DEVICE_LEFT = 1
} devt_device_event_t;

typedef void (*devt_log_callback_t)(const char* text, void* context);
typedef void (*devt_monitor_callback_t)(devt_device_private* device, devt_device_event_t event,
                                        void* context);
/* value 0..DEVT_PROGRESS_MAX, files done so far, context */
typedef void (*devt_progress_callback_t)(int value, int files_done, void* context);
/* Returns the backup password on DEVT_EVENT_NEED_PASSWORD (the text must stay valid after
 * the return; null cancels the task), null otherwise. A wrong password is followed by
 * DEVT_EVENT_WRONG_PASSWORD and a new DEVT_EVENT_NEED_PASSWORD, up to
 * DEVT_BACKUP_PASSWORD_ATTEMPTS passwords; the last wrong one fails the task. */
#define DEVT_BACKUP_PASSWORD_ATTEMPTS 10
typedef const char* (*devt_event_callback_t)(int code, void* context);

/* Nine pointer-sized words, passed by value. */
typedef struct devt_init_options {
    const char* work_folder;     /* UTF-8 folder for the library's work files */
    const char* app_data_folder; /* UTF-8 application-data folder of the caller */
    void* reserved[7];           /* zeros */
} devt_init_options;

/* Start-up */
DEVT_API bool devt_set_log_callback(devt_log_callback_t callback, void* context, int level);
DEVT_API bool devt_init(devt_init_options options);
DEVT_API int devt_get_last_error(void);
/* After DEVT_ERR_UNREADABLE_FILE, on the same thread: how many files could not be read, and
 * each one's path inside its domain (null past the count), valid until the thread's next failure. */
DEVT_API int devt_get_last_unreadable_file_count(void);
DEVT_API const char* devt_get_last_unreadable_file(int index);

/* Monitoring: the callback runs on the library's monitor thread; devices already present
 * arrive at once. */
DEVT_API bool devt_monitor_start_listen(devt_monitor_callback_t callback, void* context,
                                        int usb_only, int retry_count);
DEVT_API bool devt_monitor_stop_listen(void* context);

/* Facts of a device */
DEVT_API const char* devt_get_device_unique_id(devt_device_private* device);
DEVT_API const char* devt_get_connect_type(devt_device_private* device);
DEVT_API const char* devt_get_current_mode(devt_device_private* device);
DEVT_API bool devt_get_ios_ecid(devt_device_private* device, uint64_t* ecid);
DEVT_API bool devt_test_connect_with_device(devt_device_private* device);

/* Information object */
DEVT_API devt_info_private* devt_info_new(devt_device_private* device);
DEVT_API bool devt_info_set_device(devt_info_private* info, devt_device_private* device);
DEVT_API void devt_info_release(devt_info_private* info);
DEVT_API const char* devt_info_get_device_name(devt_info_private* info);
DEVT_API const char* devt_info_get_device_model(devt_info_private* info);
DEVT_API const char* devt_info_get_brand_name(devt_info_private* info);
DEVT_API const char* devt_info_get_os_version(devt_info_private* info);
DEVT_API const char* devt_info_get_ios_imei_number(devt_info_private* info);
DEVT_API bool devt_info_is_device_activated(devt_info_private* info, bool* activated);
DEVT_API bool devt_info_get_ios_fmiz_asssociated(devt_info_private* info, bool* associated);

/* Backup and restore task: one task runs at a time on a handle, on the library's own thread. */
DEVT_API devt_backup_private* devt_backup_new(devt_device_private* device);
DEVT_API bool devt_backup_set_device(devt_backup_private* task, devt_device_private* device);
DEVT_API void devt_backup_release(devt_backup_private* task);
DEVT_API bool devt_backup_check_app_exist(devt_backup_private* task, int app, bool* exists);
DEVT_API bool devt_backup_will_backup_encrypted(devt_device_private* device, bool* encrypted);
/* Asks a running task to end (it then reports DEVT_EVENT_STOPPED); a null task is accepted. */
DEVT_API bool devt_backup_interrupt_tast(devt_backup_private* task, int reserved);
/* Writes a backup of the apps of app_mask (0: every installed app) into folder/<UDID>. */
DEVT_API bool devt_backup_start_backup(devt_backup_private* task, const char* folder, int options,
                                       int app_mask, devt_progress_callback_t progress,
                                       devt_event_callback_t event, void* context);
/* Replaces the device's data of the apps (0: every app the backup holds) with the backup's. */
DEVT_API bool devt_backup_start_recovery(devt_backup_private* task, const char* folder,
                                         const char* reserved_folder, int apps,
                                         devt_progress_callback_t progress,
                                         devt_event_callback_t event, void* context);

/* Utilities */
DEVT_API devt_utility_private* devt_utility_new(devt_device_private* device);
DEVT_API bool devt_utility_set_device(devt_utility_private* utility, devt_device_private* device);
DEVT_API void devt_utility_release(devt_utility_private* utility);
DEVT_API bool devt_utility_reboot_device(devt_utility_private* utility);
DEVT_API bool devt_utility_shutdown_device(devt_utility_private* utility);
DEVT_API bool devt_utility_enter_recovery_mode(devt_utility_private* utility);
DEVT_API bool devt_utility_exit_recovery_mode(devt_utility_private* utility);
DEVT_API bool devt_utility_restart_adb(devt_utility_private* utility);

#ifdef __cplusplus
}
#endif

#endif
