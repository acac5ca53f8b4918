#ifndef RAVEL_CHAT_DATA_H
#define RAVEL_CHAT_DATA_H

/*
 * libRavelChatData: finds iPhone backups on the computer, checks their
 * passwords, decrypts them and parses the chats of messaging apps out of them.
 *
 * Conventions: every call returns true when it was done and writes its
 * results through pointers, unless its comment says otherwise. Texts are
 * UTF-8; texts returned by the library stay owned by the object they came
 * from and live as long as it does. Progress values run from 0 to 10000,
 * 10000 meaning done and -1 failed.
 */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma GCC visibility push(default)

/* A data category: one bit per kind of data. */
typedef uint64_t devdata_data_category_t;

#define DEVDATA_CATEGORY_NONE              ((devdata_data_category_t)0)
#define DEVDATA_CATEGORY_WHATSAPP          ((devdata_data_category_t)0x8000)
#define DEVDATA_CATEGORY_WHATSAPP_BUSINESS ((devdata_data_category_t)0x10000)
#define DEVDATA_CATEGORY_KIK               ((devdata_data_category_t)0x20000)
#define DEVDATA_CATEGORY_VIBER             ((devdata_data_category_t)0x40000)
#define DEVDATA_CATEGORY_LINE              ((devdata_data_category_t)0x80000)

/* File types of attachments and chat files. */
#define DEVDATA_FILE_AUDIO      0  /* content {"duration": ms} for a voice message */
#define DEVDATA_FILE_VIDEO      1
#define DEVDATA_FILE_IMAGE      2
#define DEVDATA_FILE_CONTACT    3  /* attachment content {"contactName","contactNumber","icon"} */
#define DEVDATA_FILE_LINK       4  /* content: the address */
#define DEVDATA_FILE_STICKER    5
#define DEVDATA_FILE_DOCUMENT   6
#define DEVDATA_FILE_VOICE_CALL 7
#define DEVDATA_FILE_VIDEO_CALL 8
#define DEVDATA_FILE_LOCATION   9  /* content {"text"} */
#define DEVDATA_FILE_NONE       10 /* nothing to show */
#define DEVDATA_FILE_OTHER      11

/* Answers of the file-type callback. */
#define DEVDATA_MEDIA_NONE  0
#define DEVDATA_MEDIA_AUDIO 1
#define DEVDATA_MEDIA_VIDEO 2
#define DEVDATA_MEDIA_IMAGE 3

typedef struct devdata_scanner devdata_scanner_t;
typedef struct devdata_backup_info_array devdata_backup_info_array_t;
typedef struct devdata_backup_info devdata_backup_info_t;
typedef struct devdata_decryptor devdata_decryptor_t;
typedef struct devdata_parser devdata_parser_t;
typedef struct devdata_chat_data ChatData;
typedef struct devdata_chat Chat;
typedef struct devdata_chat_message ChatMessage;
typedef struct devdata_chat_attachment ChatAttachment;
typedef struct devdata_chat_file ChatFile;

/* One result of a parse: the data of one category, or category 0 at the end. */
typedef struct parse_result {
    devdata_data_category_t category;
    ChatData* data;
} parse_result;

typedef void (*devdata_log_callback_t)(const char* text, void* context);
/* Tells what a media file is: DEVDATA_MEDIA_*. */
typedef int (*devdata_file_type_parse_callback_t)(const char* path);
typedef void (*devdata_parse_callback_t)(parse_result result, void* context);
/* Called with one chat of a result of the given category once all its messages are read. */
typedef void (*devdata_chat_read_callback_t)(devdata_data_category_t category, Chat* chat, void* context);
/* Called with the next stretch of a chat's messages while the chat is read, as a chat of its own. */
typedef void (*devdata_chat_stretch_read_callback_t)(devdata_data_category_t category, Chat* chat, Chat* stretch,
                                                     void* context);

/* ---- Scanner: finds backups that hold data of the asked categories ---- */

devdata_scanner_t* devdata_scanner_new(void);
bool devdata_scanner_set_scan_options(devdata_scanner_t* scanner, devdata_data_category_t categories);
/* Scans the computer's default backup folder, on Linux
 * "~/Library/Application Support/MobileSync/Backup" when it exists,
 * else "$XDG_DATA_HOME/MobileSync/Backup". Runs on its own thread: poll
 * devdata_scanner_is_finished. */
bool devdata_scanner_start_scan_itunes_backup(devdata_scanner_t* scanner, devdata_backup_info_array_t* result);
/* Scans folder: a backup folder itself, or a folder of backup folders.
 * options is reserved and must be 0. */
bool devdata_scanner_start_scan_backup(devdata_scanner_t* scanner, devdata_backup_info_array_t* result,
                                       const char* folder, int options);
bool devdata_scanner_is_finished(devdata_scanner_t* scanner, bool* finished);
/* Stops a running scan; returns once its thread has ended. */
bool devdata_scanner_stop_scan(devdata_scanner_t* scanner);
void devdata_scanner_release(devdata_scanner_t* scanner);

devdata_backup_info_array_t* devdata_backup_info_array_new(void);
/* Returns the number of backups found. */
uint32_t devdata_backup_info_array_get_count(const devdata_backup_info_array_t* array);
/* Returns the backup at index, or NULL; owned by the array. */
devdata_backup_info_t* devdata_backup_info_array_get_item(const devdata_backup_info_array_t* array, uint32_t index);
void devdata_backup_info_array_release(devdata_backup_info_array_t* array);

bool devdata_backup_info_get_path(const devdata_backup_info_t* info, const char** path);
bool devdata_backup_info_get_name(const devdata_backup_info_t* info, const char** name);
bool devdata_backup_info_get_version(const devdata_backup_info_t* info, const char** version);
bool devdata_backup_info_get_model(const devdata_backup_info_t* info, const char** model);
bool devdata_backup_info_get_udid(const devdata_backup_info_t* info, const char** udid);
bool devdata_backup_info_get_serial_number(const devdata_backup_info_t* info, const char** serial);
bool devdata_backup_info_get_is_encrypted(const devdata_backup_info_t* info, bool* encrypted);
/* The folder looks like a backup but its Manifest.plist, or a plain backup's
 * Manifest.db, cannot be read: listed so that it can be named as damaged. */
bool devdata_backup_info_get_is_damaged(const devdata_backup_info_t* info, bool* damaged);
/* Date of the last backup, seconds since 1970 UTC. */
bool devdata_backup_info_get_date(const devdata_backup_info_t* info, uint32_t* date);

/* ---- Decryptor: checks a backup's password and decrypts it ---- */

devdata_decryptor_t* devdata_decryptor_new(void);
bool devdata_decryptor_set_backup_dir_path(devdata_decryptor_t* decryptor, const char* path);
/* Starts checking password on the library's thread; poll the progress. A
 * plain backup takes any password. */
bool devdata_decryptor_start_check_password(devdata_decryptor_t* decryptor, const char* password);
bool devdata_decryptor_get_check_progress(devdata_decryptor_t* decryptor, int* progress);
/* Valid once the check progress is 10000. */
bool devdata_decryptor_get_is_correct(devdata_decryptor_t* decryptor, bool* correct);
/* Valid once the check progress is -1 (failed): whether the backup's manifest
 * cannot be read once the password has opened its keys (or, plain, at all),
 * so that the backup is damaged rather than the password wrong. */
bool devdata_decryptor_get_is_damaged(devdata_decryptor_t* decryptor, bool* damaged);
/* Returns at once; a check in progress ends without a result. */
bool devdata_decryptor_stop_check_password(devdata_decryptor_t* decryptor);
/* After a correct check: writes a plain backup holding the data of categories
 * into destination, in the same layout, on the library's thread. A file the
 * backup lists but does not hold as a regular file, or holds shorter than
 * recorded or unreadable, is left out and logged; the copy goes on without it.
 * So is every file of a path the manifest lists more than once, each row
 * counted among the files left out. */
bool devdata_decryptor_start_decrypt_files(devdata_decryptor_t* decryptor, const char* destination,
                                           devdata_data_category_t categories);
bool devdata_decryptor_get_decrypt_progress(devdata_decryptor_t* decryptor, int* progress);
/* The files the last decryption left out; valid once its progress is 10000. */
bool devdata_decryptor_get_skipped_file_count(devdata_decryptor_t* decryptor, uint32_t* count);
/* Valid once the decrypt progress is -1 (failed): whether the destination's
 * disk was full, so that the computer lacks room rather than the device or
 * the backup failing. */
bool devdata_decryptor_get_found_disk_full(devdata_decryptor_t* decryptor, bool* full);
/* Returns once the decryption thread has ended. */
bool devdata_decryptor_stop_decrypt_files(devdata_decryptor_t* decryptor);
void devdata_decryptor_release(devdata_decryptor_t* decryptor);

/* ---- Parser: reads the chats of a plain backup ---- */

/* mode is reserved and should be 1. */
devdata_parser_t* devdata_parser_new(int mode);
/* Library-wide: receives the library's log lines (on any thread). */
void devdata_set_log_callback(devdata_log_callback_t callback, void* context);
/* Library-wide: removes the private copies of chat databases ($TMPDIR/ravel-chat-*)
 * that checks and parses of this user's runs left when they were killed; copies a
 * running process still holds stay, and links are removed, never followed. Returns
 * how many folders went. */
uint32_t devdata_remove_leftover_copies(void);
/* Library-wide: the folder under which the library makes those copies and
 * SQLite's temporary files: $TMPDIR, else /tmp, without a trailing slash. The
 * text stays valid until the next call on the same thread. */
const char* devdata_get_temporary_folder(void);
/* Library-wide: asked about media files whose kind the app database does not
 * tell. context is kept for the caller and not passed on. */
void devdata_set_file_type_parse_callback(devdata_file_type_parse_callback_t callback, void* context);
/* Folder for files the parser would have to download; nothing is downloaded
 * from backups on the computer. */
bool devdata_parser_set_resource_directory_path(devdata_parser_t* parser, const char* path);
/* Parses the categories of mask out of the plain backup at backup_path. With
 * async 1 it runs on the library's thread and returns at once; with 0 it runs
 * before returning. The callback gets one result per parsed category, then
 * one of category 0; give each back with devdata_parser_release_parse_result.
 * Returns false when the folder is no readable plain backup or holds none of
 * the asked apps' data. */
bool devdata_parser_start_parse_data(devdata_parser_t* parser, const char* backup_path,
                                     devdata_data_category_t mask, int async,
                                     devdata_parse_callback_t callback, void* context);
/* For the parses started after: during a parse, on the library's thread, each
 * chat of a result goes to chat_read as soon as all its messages are read,
 * before the result itself arrives, so that its messages can be turned into
 * something else (on any thread) while the rest is read. Every chat of a
 * result that arrives comes first; a result that does not arrive (unreadable,
 * or stopped) may have lent some. The chat's fields and messages may then be
 * read, nothing else of its result until the result arrives; each chat must
 * be given back by devdata_chat_release_messages, and its result waits for
 * that before it is freed (by the parse, or by
 * devdata_parser_release_parse_result). NULL: none. */
bool devdata_parser_set_chat_read_callback(devdata_parser_t* parser, devdata_chat_read_callback_t chat_read,
                                           void* context);
/* For the parses started after: in_order true asks an app's messages in their
 * chats' order, so that each chat goes to chat_read as its last row is read
 * and few wait whole, for a caller that turns them into something smaller as
 * they come; false (the default) reads WhatsApp's table in its own order,
 * quicker, every chat then whole only at the table's end. The results are
 * the same. */
bool devdata_parser_set_chats_in_their_order(devdata_parser_t* parser, bool in_order);
/* For the parses started after, with the chats in their order: a chat's
 * messages go to stretch_read limit at a time as they are read, so that a
 * chat of any length is never held whole. Each stretch is a chat of its own
 * (the chat's fields and its next limit messages, in the chat's order) that
 * the callee owns: read through devdata_chat_get_message_count and
 * _message_index_at on any thread until devdata_chat_release_stretch, which
 * the chat's result waits for before it is freed, as for a lent chat. The
 * chat itself then goes to chat_read with the messages after its last
 * stretch (none when they filled it). NULL or limit 0: whole chats. */
bool devdata_parser_set_chat_stretch_read_callback(devdata_parser_t* parser, uint32_t limit,
                                                   devdata_chat_stretch_read_callback_t stretch_read, void* context);
/* Stops parsing; once it returns no callback comes any more (when called from
 * the callback itself, none after the callback returns). */
bool devdata_parser_stop_parse_data(devdata_parser_t* parser);
bool devdata_parser_stop_download_thread(devdata_parser_t* parser);
/* Files waiting for a download: always 0 for backups on the computer. */
bool devdata_parser_get_count_will_download(devdata_parser_t* parser, uint32_t* count);
/* The asked categories whose app data the backup holds but whose chat database
 * the last parse could not read: missing, shorter than recorded, not a database
 * or without the app's tables. Such a category gives no result; a backup that
 * holds none of them and no chats is merely empty. Complete once the result of
 * category 0 has arrived (it may be read in that callback). */
bool devdata_parser_get_unreadable_categories(devdata_parser_t* parser, devdata_data_category_t* categories);
/* The asked categories whose chat database SQLite reads soundly, still the
 * app's store (Core Data's tables, its chat and message tables), but which
 * lacks a column the library needs to read its chats: a version of the app
 * (a newer one, as a rule) whose chats cannot be read here. One without those
 * tables is unreadable. Such a
 * category gives no result and is not unreadable: the app itself reads it.
 * Complete as the unreadable categories. */
bool devdata_parser_get_unknown_version_categories(devdata_parser_t* parser, devdata_data_category_t* categories);
/* Whether the last parse could not copy a chat database (one with a -wal is
 * read from a copy in $TMPDIR) because that folder's disk was full: its
 * category gives no result and is not unreadable, the computer lacks room.
 * Complete as the unreadable categories. */
bool devdata_parser_get_found_disk_full(devdata_parser_t* parser, bool* full);
/* During a parse (from any thread, its callbacks too): the share, 0..10000, of
 * the asked apps' chats whose messages are read. With the chats in their order
 * it grows as each goes to chat_read; otherwise it moves at each app's end.
 * Each asked app counts as an equal share. */
bool devdata_parser_get_read_progress(devdata_parser_t* parser, int* progress);
void devdata_parser_release_parse_result(parse_result result);
void devdata_parser_release(devdata_parser_t* parser);

/* ---- Chat data of one parse result ---- */

bool devdata_chat_data_get_chat_count(const ChatData* data, uint32_t* count);
bool devdata_chat_data_get_chat_index_at(const ChatData* data, uint32_t index, Chat** chat);
bool devdata_chat_data_get_file_count(const ChatData* data, uint32_t* count);
bool devdata_chat_data_get_file_index_at(const ChatData* data, uint32_t index, ChatFile** file);
/* The messages of the app's status updates (WhatsApp's "status@broadcast"),
 * which belong to no chat a user writes in: read into no chat, only counted
 * here, to be named as left out. 0 for an app without them. */
bool devdata_chat_data_get_status_message_count(const ChatData* data, uint32_t* count);
/* Frees the result's list of files once the caller has read it, for a result
 * kept to read its chats again (which lists no files): the result then counts
 * none. Texts handed out of its files are no longer valid. */
void devdata_chat_data_release_files(ChatData* data);

/* The id and name of the chat that holds the messages whose own chat the
 * app's database lacks, read after every other chat; no chat of an app has
 * that id. The name is English, for the caller to translate. */
#define DEVDATA_CHATLESS_CHAT_ID "devdata:chatless"
#define DEVDATA_CHATLESS_CHAT_NAME "Messages without a chat"

bool devdata_chat_get_id(const Chat* chat, const char** id);
bool devdata_chat_get_is_hidden(const Chat* chat, bool* hidden);
bool devdata_chat_get_is_deleted(const Chat* chat, bool* deleted);
bool devdata_chat_get_is_group(const Chat* chat, bool* group);
bool devdata_chat_get_name(const Chat* chat, const char** name);
/* Local path of the chat's picture, "" when there is none. */
bool devdata_chat_get_avatar_tumbnail(const Chat* chat, const char** path);
bool devdata_chat_get_message_count(const Chat* chat, uint32_t* count);
bool devdata_chat_get_message_index_at(const Chat* chat, uint32_t index, ChatMessage** message);
/* Frees the chat's messages and their attachments once the caller has read
 * them, so a large backup is not held twice while its chats are turned into
 * something else; the chat then counts no messages. A chat lent by the chat
 * read callback is given back. Texts handed out of its
 * messages are no longer valid; the chat's own fields stay. May be called for
 * different chats of a result on different threads at once. */
void devdata_chat_release_messages(Chat* chat);
/* Asked while messages are read again: true ends the read. */
typedef bool (*devdata_read_stop_callback_t)(void* context);
/* Reads a chat's messages again once they were released, from the database
 * its result was read from (held open by the result since, never opened
 * again by its name), so that a caller holds a chat's messages only while it
 * uses them: the messages that come after the one of date after_date and id
 * after_id (as devdata_message_get_real_date and _get_id gave them), in the
 * chat's own order, the order its first read gave (by date as the app keeps
 * it, messages without one first, then by the row the id comes from), at
 * most limit of them (0: all; fewer only at the chat's end); after_id NULL or
 * "" starts at the chat's first message. The id alone places that message:
 * after_id must be one of the chat's (else false). They replace what the chat
 * held, are read as before through devdata_chat_get_message_count and
 * _message_index_at, and are let go by devdata_chat_release_messages; texts
 * handed out of what it held before are no longer valid. The result's files
 * stay as they are. stopped (NULL: never) is asked every 1024 rows; false
 * when it said true or the database can no longer be read, the chat then
 * holding no messages. Reads of chats of one result wait for each other
 * beyond the readers devdata_chat_open_readers opened; two reads of one chat
 * always do. A read waiting so asks stopped every 10 ms: false, the chat left
 * as it is, once it says true. False, the chat left as it is, for a chat of a
 * result not handed out yet, or one lent by the chat read callback and not
 * given back yet. */
bool devdata_chat_read_messages(Chat* chat, double after_date, const char* after_id, uint32_t limit,
                                devdata_read_stop_callback_t stopped, void* context);
/* Given the next stretch of a chat's messages read again, as a chat of its
 * own that the callee then owns: the chat's fields and those messages, read
 * through devdata_chat_get_message_count and _message_index_at on any thread
 * until devdata_chat_release_stretch; it cannot be read again. False ends the
 * read. */
typedef bool (*devdata_chat_stretch_callback_t)(Chat* stretch, void* context);
/* Reads a chat's messages again as devdata_chat_read_messages reads them
 * whole, through one read of the database, but hands them to stretch (on the
 * calling thread) at most limit at a time, in the chat's order
 * (limit each, the last stretch fewer, none for a chat without messages), so
 * that a chat of any length costs the stretches its caller holds. limit 0
 * counts as 1. stopped (NULL: never) is asked as by devdata_chat_read_messages.
 * False when stopped, when stretch said false or when the database can no
 * longer be read. The chat itself holds no messages after. Refused as
 * devdata_chat_read_messages refuses, and waits for the chat's other reads in
 * the same way. */
bool devdata_chat_read_messages_in_stretches(Chat* chat, uint32_t limit, devdata_chat_stretch_callback_t stretch,
                                             devdata_read_stop_callback_t stopped, void* context);
/* Opens readers of the chat's result, each on a connection of its own to
 * its database, until it has most (the result's own among them), so that as
 * many of its chats are read again at once without waiting for each other;
 * readers: how many it has, 1 where it can have no other (an app read
 * otherwise, a database held in memory alone). Refused as
 * devdata_chat_read_messages refuses. */
bool devdata_chat_open_readers(Chat* chat, uint32_t most, uint32_t* readers);
/* Whether the chat's last devdata_chat_read_messages or _in_stretches that said
 * false failed because SQLite's files found the temporary folder's disk full
 * (a long chat is sorted there): the computer lacks room, the backup is sound. */
bool devdata_chat_get_read_found_disk_full(Chat* chat, bool* full);
/* What the visit of devdata_chats_read_through says of a message: read on,
 * read on past the rest of its chat's messages (none of them is made or
 * visited any more), or end the read. */
#define DEVDATA_VISIT_ON 0
#define DEVDATA_VISIT_PAST_CHAT 1
#define DEVDATA_VISIT_END 2
/* Given a message read through: message index of holding, a chat with no
 * fields of its own that holds it only for the call, with chat, the chat it
 * belongs to. Returns a DEVDATA_VISIT_ value. */
typedef int (*devdata_chat_visit_callback_t)(Chat* chat, const Chat* holding, uint32_t index, void* context);
/* Given a message read through made only in part: its text and attachment
 * (its type, content and paths in the backup; its files on this computer
 * looked up only where its type needs them), no sender, picture or date; message index of holding, which holds it
 * only for the call, of chat. Asked at once from each part of the read, never
 * under the visits' lock. True: the message is made whole and visited. */
typedef bool (*devdata_chat_sift_callback_t)(Chat* chat, const Chat* holding, uint32_t index, void* context);
/* Whether devdata_chats_read_through reads the chat: one of a result handed
 * out whose app's messages are read in one pass (WhatsApp's). */
bool devdata_chat_get_reads_through(Chat* chat, bool* through);
/* Reads the messages of the count chats again (each of which
 * devdata_chat_get_reads_through says it reads) through one pass over their
 * result's message table in the table's own order, no index, one pass a
 * result, read in parts at once on readers of the result's own (as many as
 * devdata_chat_open_readers opens, one left for the read of a chat): each
 * message made in part and given to sift (NULL: none) on its part's thread;
 * each it wants made as devdata_chat_read_messages makes it and given to visit on
 * the parts' threads, one call at a time, a chat's messages in no particular
 * order; the other chats' messages are not made. Each part holds a few
 * hundred messages at a time, and reads beside reads of single chats; once
 * stopped or ended, no message is visited any more. stopped (NULL: never) is
 * asked as by devdata_chat_read_messages. False when stopped, when visit
 * said end, when a chat is not one it reads or when a database can no longer
 * be read. */
bool devdata_chats_read_through(Chat* const* chats, uint32_t count, devdata_chat_sift_callback_t sift,
                                devdata_chat_visit_callback_t visit, devdata_read_stop_callback_t stopped,
                                void* context);
/* Frees a stretch handed on by devdata_chat_read_messages_in_stretches or
 * lent to the stretch read callback (given back); NULL: nothing. */
void devdata_chat_release_stretch(Chat* stretch);
/* A message's values as bytes, its record, that devdata_chat_add_message_record
 * makes the same message of again: a caller may keep a chat's messages aside
 * as they are first read and read them back, not the database. size gets how
 * many bytes; they go to bytes only when capacity holds them. */
bool devdata_message_get_record(const ChatMessage* message, char* bytes, uint32_t capacity, uint32_t* size);
/* A stretch of chat holding no messages yet, as
 * devdata_chat_read_messages_in_stretches hands one on: the chat's fields,
 * then the messages devdata_chat_add_message_record adds, until
 * devdata_chat_release_stretch. NULL for a chat of a result not handed out. */
Chat* devdata_chat_new_stretch(const Chat* chat);
/* Adds the message of a record (devdata_message_get_record) after the
 * stretch's messages; false, the stretch as it was, for bytes that are no
 * message's record. */
bool devdata_chat_add_message_record(Chat* stretch, const char* bytes, uint32_t size);

/* True for service lines (group events, deleted messages), not written by a person. */
bool devdata_message_get_is_abnormal(const ChatMessage* message, bool* abnormal);
bool devdata_message_get_id(const ChatMessage* message, const char** id);
/* The sender's name; "" for messages of the device's owner. */
bool devdata_message_get_contact_name(const ChatMessage* message, const char** name);
bool devdata_message_get_text(const ChatMessage* message, const char** text);
bool devdata_message_get_is_from_me(const ChatMessage* message, bool* from_me);
bool devdata_message_get_is_starred(const ChatMessage* message, bool* starred);
/* "MM-dd-yyyy hh:mm" in local time, "MM-dd-yyyy hh:mm:ss" for Viber; "" when the
 * message has no date. */
bool devdata_message_get_string_date(const ChatMessage* message, const char** date);
/* Seconds since 1970 UTC. */
bool devdata_message_get_real_date(const ChatMessage* message, double* date);
bool devdata_message_get_avatar_thumbnail(const ChatMessage* message, const char** path);
/* False when the message has no attachment. */
bool devdata_message_get_attachment(const ChatMessage* message, ChatAttachment** attachment);

bool devdata_attachment_get_file_type(const ChatAttachment* attachment, int* type);
bool devdata_attachment_get_file_name(const ChatAttachment* attachment, const char** name);
bool devdata_attachment_get_file_relative_path(const ChatAttachment* attachment, const char** path);
/* Path of the file on the computer, "" when the backup does not hold it. */
bool devdata_attachment_get_file_local_path(const ChatAttachment* attachment, const char** path);
bool devdata_attachment_get_thumbnail_relative_path(const ChatAttachment* attachment, const char** path);
bool devdata_attachment_get_thumbnail_local_path(const ChatAttachment* attachment, const char** path);
/* JSON with "identifier": "RavelChatData" for contacts, locations and voice
 * messages, the address for links, else "". */
bool devdata_attachment_get_content(const ChatAttachment* attachment, const char** content);

bool devdata_chat_file_get_file_type(const ChatFile* file, int* type);
bool devdata_chat_file_get_file_name(const ChatFile* file, const char** name);
bool devdata_chat_file_get_file_relative_path(const ChatFile* file, const char** path);
bool devdata_chat_file_get_file_local_path(const ChatFile* file, const char** path);
/* The number of a contact, the address of a link, else "". */
bool devdata_chat_file_get_content(const ChatFile* file, const char** content);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

#endif /* RAVEL_CHAT_DATA_H */
