// The C calls of ravel_chat_data.h over the library's classes.

#include "ravel_chat_data.h"

#include "BackupDecryptor.h"
#include "BackupInfoList.h"
#include "BackupScanner.h"
#include "ChatDataLog.h"
#include "ChatModel.h"
#include "ChatParser.h"
#include "ChatRereader.h"
#include "ReadStop.h"
#include "MediaTypeProbe.h"
#include "MessageRecord.h"
#include "TemporaryRoot.h"
#include "WorkCopyFolder.h"

#include <algorithm>
#include <string>
#include <vector>

// Opaque handle behind devdata_scanner_t: it owns its BackupScanner by value, so
// devdata_scanner_release deleting the handle also destroys the scanner and whatever it holds.
struct devdata_scanner
{
    ravel::BackupScanner scanner;
};

// Opaque handle behind devdata_decryptor_t, created by devdata_decryptor_new and destroyed with
// its BackupDecryptor by devdata_decryptor_release.
struct devdata_decryptor
{
    ravel::BackupDecryptor decryptor;
};

// Opaque handle behind devdata_parser_t, created by devdata_parser_new and destroyed with its
// ChatParser by devdata_parser_release.
struct devdata_parser
{
    ravel::ChatParser parser;
};

namespace {

// Shared guard for the getters below: a null object or null out gives false and leaves *out
// untouched; otherwise read's value is stored. When read returns c_str() of a member, the pointer
// is only good while that object and string are unchanged.
template <typename Object, typename Value, typename Read>
bool readInto(const Object* object, Value* out, Read read)
{
    if (!object || !out)
        return false;
    *out = read(*object);
    return true;
}

// Turns an absent string into an empty literal, so the contact-name and avatar getters never hand
// C callers a null pointer.
const char* textOf(const std::string* text)
{
    return text ? text->c_str() : "";
}

// Bounds-checked element lookup: with 3 items, index 2 yields the last one and index 3 returns
// false without touching out.
template <typename Items, typename Item>
bool itemAt(const Items& items, uint32_t index, Item*& out)
{
    if (index >= items.size())
        return false;
    // The C getters hand out non-const pointers, so the element's address is cast from the const
    // container; it points into the container and moves or dies with it.
    out = const_cast<Item*>(&items[index]);
    return true;
}

} // namespace

extern "C" {

/* ---- Scanner ---- */

devdata_scanner_t* devdata_scanner_new(void)
{
    // Each handle from here must be freed with devdata_scanner_release.
    return new devdata_scanner;
}

bool devdata_scanner_set_scan_options(devdata_scanner_t* scanner, devdata_data_category_t categories)
{
    // False for a null handle or when setCategories rejects the mask.
    return scanner && scanner->scanner.setCategories(categories);
}

bool devdata_scanner_start_scan_itunes_backup(devdata_scanner_t* scanner, devdata_backup_info_array_t* result)
{
    // Scans the scanner's default backup folder and fills result; results may be added while the
    // scan runs, which is why the array getters lock its mutex.
    return scanner && scanner->scanner.start(ravel::BackupScanner::defaultFolder(), result);
}

bool devdata_scanner_start_scan_backup(devdata_scanner_t* scanner, devdata_backup_info_array_t* result,
                                       const char* folder, int options)
{
    // Only options == 0 is accepted; any other value, or a null folder, returns false before a
    // scan is started.
    return scanner && folder && options == 0 && scanner->scanner.start(folder, result);
}

bool devdata_scanner_is_finished(devdata_scanner_t* scanner, bool* finished)
{
    // Polled by the caller; the scan itself is not waited on here.
    return readInto(scanner, finished, [](const devdata_scanner& s) { return s.scanner.isFinished(); });
}

bool devdata_scanner_stop_scan(devdata_scanner_t* scanner)
{
    if (!scanner)
        return false;
    // Stop is requested with no result reported, so true only means the handle was non-null.
    scanner->scanner.stop();
    return true;
}

void devdata_scanner_release(devdata_scanner_t* scanner)
{
    delete scanner;
}

devdata_backup_info_array_t* devdata_backup_info_array_new(void)
{
    return new devdata_backup_info_array;
}

// Counted under the array's mutex so a scan adding items cannot race it; a null array reports 0,
// the same as an empty one.
uint32_t devdata_backup_info_array_get_count(const devdata_backup_info_array_t* array)
{
    if (!array)
        return 0;
    std::lock_guard<std::mutex> lock(array->mutex);
    return static_cast<uint32_t>(array->items.size());
}

devdata_backup_info_t* devdata_backup_info_array_get_item(const devdata_backup_info_array_t* array, uint32_t index)
{
    if (!array)
        return nullptr;
    std::lock_guard<std::mutex> lock(array->mutex);
    // Items are held through owning pointers, so the returned info stays at the same address even
    // if the vector grows during a scan, and lives until the array is released; an index past the
    // end gives nullptr.
    return index < array->items.size() ? array->items[index].get() : nullptr;
}

// Deleting the array frees every item, so info pointers and their strings from the getters below
// dangle afterwards.
void devdata_backup_info_array_release(devdata_backup_info_array_t* array)
{
    delete array;
}

// The string getters return pointers into the info's own strings, valid as long as the array that
// owns it.
bool devdata_backup_info_get_path(const devdata_backup_info_t* info, const char** path)
{
    return readInto(info, path, [](const devdata_backup_info& i) { return i.path.c_str(); });
}

bool devdata_backup_info_get_name(const devdata_backup_info_t* info, const char** name)
{
    return readInto(info, name, [](const devdata_backup_info& i) { return i.name.c_str(); });
}

bool devdata_backup_info_get_version(const devdata_backup_info_t* info, const char** version)
{
    return readInto(info, version, [](const devdata_backup_info& i) { return i.version.c_str(); });
}

bool devdata_backup_info_get_model(const devdata_backup_info_t* info, const char** model)
{
    return readInto(info, model, [](const devdata_backup_info& i) { return i.model.c_str(); });
}

bool devdata_backup_info_get_udid(const devdata_backup_info_t* info, const char** udid)
{
    return readInto(info, udid, [](const devdata_backup_info& i) { return i.udid.c_str(); });
}

bool devdata_backup_info_get_serial_number(const devdata_backup_info_t* info, const char** serial)
{
    return readInto(info, serial, [](const devdata_backup_info& i) { return i.serialNumber.c_str(); });
}

bool devdata_backup_info_get_is_encrypted(const devdata_backup_info_t* info, bool* encrypted)
{
    return readInto(info, encrypted, [](const devdata_backup_info& i) { return i.encrypted; });
}

bool devdata_backup_info_get_is_damaged(const devdata_backup_info_t* info, bool* damaged)
{
    return readInto(info, damaged, [](const devdata_backup_info& i) { return i.damaged; });
}

// The stored value is passed through unchanged as a uint32_t.
bool devdata_backup_info_get_date(const devdata_backup_info_t* info, uint32_t* date)
{
    return readInto(info, date, [](const devdata_backup_info& i) { return i.date; });
}

/* ---- Decryptor ---- */

devdata_decryptor_t* devdata_decryptor_new(void)
{
    // Each handle from here must be freed with devdata_decryptor_release.
    return new devdata_decryptor;
}

bool devdata_decryptor_set_backup_dir_path(devdata_decryptor_t* decryptor, const char* path)
{
    // A null path fails without calling setBackupFolder.
    return decryptor && path && decryptor->decryptor.setBackupFolder(path);
}

bool devdata_decryptor_start_check_password(devdata_decryptor_t* decryptor, const char* password)
{
    // The password pointer is passed to startCheck as it is; only the handle is checked here.
    return decryptor && decryptor->decryptor.startCheck(password);
}

bool devdata_decryptor_get_check_progress(devdata_decryptor_t* decryptor, int* progress)
{
    // The same progress value is compared with kFailed by devdata_decryptor_get_is_damaged.
    return readInto(decryptor, progress, [](const devdata_decryptor& d) { return d.decryptor.checkProgress(); });
}

bool devdata_decryptor_get_is_correct(devdata_decryptor_t* decryptor, bool* correct)
{
    // isCorrect fills *correct and its own return decides the result, so *correct means something
    // only when this returns true.
    return decryptor && correct && decryptor->decryptor.isCorrect(*correct);
}

bool devdata_decryptor_get_is_damaged(devdata_decryptor_t* decryptor, bool* damaged)
{
    // Damage is reported only once the check's progress equals kFailed; while it runs or after any
    // other outcome this returns false and leaves *damaged unchanged.
    if (!decryptor || !damaged || decryptor->decryptor.checkProgress() != ravel::BackupDecryptor::kFailed)
        return false;
    *damaged = decryptor->decryptor.foundDamage();
    return true;
}

bool devdata_decryptor_stop_check_password(devdata_decryptor_t* decryptor)
{
    if (!decryptor)
        return false;
    // Stop is requested with no result reported, so true only means the handle was non-null.
    decryptor->decryptor.stopCheck();
    return true;
}

bool devdata_decryptor_start_decrypt_files(devdata_decryptor_t* decryptor, const char* destination,
                                           devdata_data_category_t categories)
{
    // Both destination and category mask go to startDecrypt; a null destination fails before it
    // starts.
    return decryptor && destination && decryptor->decryptor.startDecrypt(destination, categories);
}

bool devdata_decryptor_get_decrypt_progress(devdata_decryptor_t* decryptor, int* progress)
{
    return readInto(decryptor, progress, [](const devdata_decryptor& d) { return d.decryptor.decryptProgress(); });
}

bool devdata_decryptor_get_skipped_file_count(devdata_decryptor_t* decryptor, uint32_t* count)
{
    return readInto(decryptor, count, [](const devdata_decryptor& d) { return d.decryptor.skippedFileCount(); });
}

bool devdata_decryptor_get_found_disk_full(devdata_decryptor_t* decryptor, bool* full)
{
    // As with damage, disk-full is reported only when decrypt progress equals kFailed, otherwise
    // false with *full unchanged.
    if (!decryptor || !full || decryptor->decryptor.decryptProgress() != ravel::BackupDecryptor::kFailed)
        return false;
    *full = decryptor->decryptor.foundDiskFull();
    return true;
}

bool devdata_decryptor_stop_decrypt_files(devdata_decryptor_t* decryptor)
{
    if (!decryptor)
        return false;
    decryptor->decryptor.stopDecrypt();
    return true;
}

void devdata_decryptor_release(devdata_decryptor_t* decryptor)
{
    delete decryptor;
}

/* ---- Parser ---- */

devdata_parser_t* devdata_parser_new(int /*mode*/)
{
    // The mode argument is ignored: every mode yields the same default parser.
    return new devdata_parser;
}

// The callback and context are stored process-wide through a static call, not on any parser
// handle.
void devdata_set_log_callback(devdata_log_callback_t callback, void* context)
{
    ravel::ChatDataLog::setCallback(callback, context);
}

uint32_t devdata_remove_leftover_copies(void)
{
    // The count of removed copies is narrowed from the library's own type to uint32_t.
    return static_cast<uint32_t>(ravel::WorkCopyFolder::removeLeftovers());
}

const char* devdata_get_temporary_folder(void)
{
    // thread_local keeps the returned pointer valid after return, separately for each thread; the
    // next call on the same thread reassigns folder and can invalidate the earlier pointer.
    thread_local std::string folder;
    folder = ravel::TemporaryRoot::path();
    return folder.c_str();
}

void devdata_set_file_type_parse_callback(devdata_file_type_parse_callback_t callback, void* /*context*/)
{
    // The context argument is dropped; only the callback is stored, so it receives no context from
    // this call.
    ravel::MediaTypeProbe::setCallback(callback);
}

bool devdata_parser_set_resource_directory_path(devdata_parser_t* parser, const char* path)
{
    return parser && path && parser->parser.setResourceFolder(path);
}

bool devdata_parser_start_parse_data(devdata_parser_t* parser, const char* backup_path,
                                     devdata_data_category_t mask, int async, devdata_parse_callback_t callback,
                                     void* context)
{
    // Any nonzero async means true; a null backup_path fails before the parser starts.
    return parser && backup_path && parser->parser.start(backup_path, mask, async != 0, callback, context);
}

bool devdata_parser_set_chat_read_callback(devdata_parser_t* parser, devdata_chat_read_callback_t chat_read,
                                           void* context)
{
    if (!parser)
        return false;
    // The callback and context are stored as given; only the handle is checked here.
    parser->parser.setChatRead(chat_read, context);
    return true;
}

bool devdata_parser_set_chats_in_their_order(devdata_parser_t* parser, bool in_order)
{
    if (!parser)
        return false;
    // Stores the flag as given; true only means the handle was non-null.
    parser->parser.setChatsInOrder(in_order);
    return true;
}

bool devdata_parser_set_chat_stretch_read_callback(devdata_parser_t* parser, uint32_t limit,
                                                   devdata_chat_stretch_read_callback_t stretch_read, void* context)
{
    if (!parser)
        return false;
    // The limit and callback are stored together for later stretched reads.
    parser->parser.setChatStretchRead(limit, stretch_read, context);
    return true;
}

bool devdata_parser_stop_parse_data(devdata_parser_t* parser)
{
    if (!parser)
        return false;
    parser->parser.stop();
    return true;
}

bool devdata_parser_stop_download_thread(devdata_parser_t* parser)
{
    // Does nothing but check for null: any non-null parser gives true.
    return parser != nullptr;
}

bool devdata_parser_get_count_will_download(devdata_parser_t* parser, uint32_t* count)
{
    // Always reports 0 for a non-null parser.
    return readInto(parser, count, [](const devdata_parser&) { return 0u; });
}

bool devdata_parser_get_unreadable_categories(devdata_parser_t* parser, devdata_data_category_t* categories)
{
    // Categories are reported as the parser's bitmask, in the same type as the mask passed to
    // start.
    return readInto(parser, categories, [](const devdata_parser& object) { return object.parser.unreadable(); });
}

bool devdata_parser_get_unknown_version_categories(devdata_parser_t* parser, devdata_data_category_t* categories)
{
    return readInto(parser, categories, [](const devdata_parser& object) { return object.parser.unknownVersion(); });
}

bool devdata_parser_get_found_disk_full(devdata_parser_t* parser, bool* full)
{
    return readInto(parser, full, [](const devdata_parser& object) { return object.parser.foundDiskFull(); });
}

bool devdata_parser_get_read_progress(devdata_parser_t* parser, int* progress)
{
    return readInto(parser, progress, [](const devdata_parser& object) { return object.parser.readProgress(); });
}

void devdata_parser_release_parse_result(parse_result result)
{
    // The result is taken by value and only its data pointer is deleted; deleting null does
    // nothing.
    delete result.data;
}

void devdata_parser_release(devdata_parser_t* parser)
{
    delete parser;
}

/* ---- Chat data ---- */

bool devdata_chat_data_get_chat_count(const ChatData* data, uint32_t* count)
{
    // Counted from the chats container; an index below this count is accepted by
    // devdata_chat_data_get_chat_index_at.
    return readInto(data, count, [](const ChatData& d) { return static_cast<uint32_t>(d.chats.size()); });
}

bool devdata_chat_data_get_chat_index_at(const ChatData* data, uint32_t index, Chat** chat)
{
    // Chats are held through owning pointers, so this checks bounds itself and returns .get()
    // rather than using itemAt; a failure leaves *chat unchanged.
    if (!data || !chat || index >= data->chats.size())
        return false;
    *chat = data->chats[index].get();
    return true;
}

bool devdata_chat_data_get_file_count(const ChatData* data, uint32_t* count)
{
    return readInto(data, count, [](const ChatData& d) { return static_cast<uint32_t>(d.files.size()); });
}

bool devdata_chat_data_get_file_index_at(const ChatData* data, uint32_t index, ChatFile** file)
{
    // Files are held by value, so the returned pointer points into data->files and dangles after
    // devdata_chat_data_release_files clears it.
    return data && file && itemAt(data->files, index, *file);
}

bool devdata_chat_data_get_status_message_count(const ChatData* data, uint32_t* count)
{
    // A stored count, not the size of a container.
    return readInto(data, count, [](const ChatData& d) { return d.statusMessages; });
}

void devdata_chat_data_release_files(ChatData* data)
{
    // Only files are cleared; chats and their messages stay.
    if (data)
        data->files.clear();
}

bool devdata_chat_get_id(const Chat* chat, const char** id)
{
    return readInto(chat, id, [](const Chat& c) { return c.id.c_str(); });
}

bool devdata_chat_get_is_hidden(const Chat* chat, bool* hidden)
{
    return readInto(chat, hidden, [](const Chat& c) { return c.hidden; });
}

bool devdata_chat_get_is_deleted(const Chat* chat, bool* deleted)
{
    return readInto(chat, deleted, [](const Chat& c) { return c.deleted; });
}

bool devdata_chat_get_is_group(const Chat* chat, bool* group)
{
    return readInto(chat, group, [](const Chat& c) { return c.group; });
}

bool devdata_chat_get_name(const Chat* chat, const char** name)
{
    return readInto(chat, name, [](const Chat& c) { return c.name.c_str(); });
}

bool devdata_chat_get_avatar_tumbnail(const Chat* chat, const char** path)
{
    return readInto(chat, path, [](const Chat& c) { return c.avatar.c_str(); });
}

bool devdata_chat_get_message_count(const Chat* chat, uint32_t* count)
{
    return readInto(chat, count, [](const Chat& c) { return static_cast<uint32_t>(c.messages.size()); });
}

bool devdata_chat_get_message_index_at(const Chat* chat, uint32_t index, ChatMessage** message)
{
    // Message pointers point into chat->messages and are only good until the chat's messages are
    // released.
    return chat && message && itemAt(chat->messages, index, *message);
}

void devdata_chat_release_messages(Chat* chat)
{
    if (!chat)
        return;
    // Same order as devdata_chat_release_stretch, but the Chat object itself is not deleted here.
    chat->releaseMessages();
    ravel::LentChats::giveBack(*chat);
}

bool devdata_chat_read_messages(Chat* chat, double /*after_date*/, const char* after_id, uint32_t limit,
                                devdata_read_stop_callback_t stopped, void* context)
{
    // The id alone places the message: its row's date, as stored, is what
    // the chat's order compares, exact where a date read back would not be.
    if (!chat)
        return false;
    // The predicate is true when no stop callback is given or the callback returns false; it turns
    // false only once stopped(context) returns true.
    const ravel::ReadStop stop([stopped, context] { return !stopped || !stopped(context); });
    // A null after_id is passed on as an empty id.
    return ravel::ChatRereader::read(*chat, after_id ? after_id : "", limit, stop);
}

bool devdata_chat_read_messages_in_stretches(Chat* chat, uint32_t limit, devdata_chat_stretch_callback_t stretch,
                                             devdata_read_stop_callback_t stopped, void* context)
{
    if (!chat || !stretch)
        return false;
    const ravel::ReadStop stop([stopped, context] { return !stopped || !stopped(context); });
    // Each stretch leaves its unique_ptr and goes to the C callback as a raw pointer, and the
    // callback's result is handed back to the rereader; devdata_chat_release_stretch is the call
    // here that deletes such a chat.
    return ravel::ChatRereader::readInStretches(
        *chat, limit,
        [stretch, context](std::unique_ptr<devdata_chat> read) { return stretch(read.release(), context); }, stop);
}

bool devdata_chat_open_readers(Chat* chat, uint32_t most, uint32_t* readers)
{
    if (!chat || !readers)
        return false;
    // most and the count written to *readers go straight through to openReaders, whose result is
    // returned.
    return ravel::ChatRereader::openReaders(*chat, most, *readers);
}

bool devdata_chat_get_read_found_disk_full(Chat* chat, bool* full)
{
    // Reports the chat's stored flag as it is.
    return readInto(chat, full, [](const Chat& c) { return c.readFoundDiskFull; });
}

bool devdata_chat_get_reads_through(Chat* chat, bool* through)
{
    // Computed by the rereader from the chat, not stored on it.
    return readInto(chat, through, [](const Chat& c) { return ravel::ChatRereader::readsThrough(c); });
}

bool devdata_chats_read_through(Chat* const* chats, uint32_t count, devdata_chat_sift_callback_t sift,
                                devdata_chat_visit_callback_t visit, devdata_read_stop_callback_t stopped,
                                void* context)
{
    // A null array is allowed only with count 0; visit is required while sift is optional.
    if ((!chats && count > 0) || !visit)
        return false;
    // The pointers are copied into a vector, and any null entry rejects the whole call before
    // reading: {a, nullptr} with count 2 returns false.
    std::vector<Chat*> read(chats, chats + count);
    if (std::find(read.begin(), read.end(), nullptr) != read.end())
        return false;
    const ravel::ReadStop stop([stopped, context] { return !stopped || !stopped(context); });
    // Wraps the C sift callback; the index is narrowed to uint32_t and the shared context is
    // passed along.
    const ravel::ChatAppReader::MessageSift sifting = [sift, context](Chat& chat, const Chat& holding,
                                                                       std::size_t index) {
        return sift(&chat, &holding, static_cast<uint32_t>(index), context);
    };
    // A null sift is passed as a null sifting pointer, so no sift callback is given to the
    // rereader.
    return ravel::ChatRereader::readThrough(
        read, sift ? &sifting : nullptr,
        [visit, context](Chat& chat, const Chat& holding, std::size_t index) {
            // Maps the C visit result: DEVDATA_VISIT_ON and DEVDATA_VISIT_PAST_CHAT map to their
            // own values, and any other value, including unknown ones, ends the walk.
            switch (visit(&chat, &holding, static_cast<uint32_t>(index), context)) {
            case DEVDATA_VISIT_ON: return ravel::ChatAppReader::Visit::On;
            case DEVDATA_VISIT_PAST_CHAT: return ravel::ChatAppReader::Visit::PastChat;
            default: return ravel::ChatAppReader::Visit::End;
            }
        },
        stop);
}

void devdata_chat_release_stretch(Chat* stretch)
{
    if (!stretch)
        return;
    // Its messages name their senders through their result: gone before it is given back.
    stretch->releaseMessages();
    ravel::LentChats::giveBack(*stretch);
    // The stretch is deleted after being given back, so the caller's pointer is invalid
    // afterwards.
    delete stretch;
}

bool devdata_message_get_record(const ChatMessage* message, char* bytes, uint32_t capacity, uint32_t* size)
{
    if (!message || !size)
        return false;
    // made receives the size that write reports.
    std::size_t made = 0;
    // With a null buffer the capacity is forced to 0, so write is never told it has room in memory
    // that does not exist.
    ravel::MessageRecord::write(*message, bytes, bytes ? capacity : 0, made);
    // A size that cannot fit the uint32_t out value fails and leaves *size unchanged.
    if (made > UINT32_MAX)
        return false;
    *size = static_cast<uint32_t>(made);
    return true;
}

Chat* devdata_chat_new_stretch(const Chat* chat)
{
    // A chat without a result cannot make a stretch and gets nullptr.
    if (!chat || !chat->result)
        return nullptr;
    std::unique_ptr<devdata_chat> stretch = chat->stretch();
    // The stretch borrows the source chat's result so devdata_chat_add_message_record can resolve
    // names through it.
    stretch->namesOf = chat->result;
    return stretch.release();
}

bool devdata_chat_add_message_record(Chat* stretch, const char* bytes, uint32_t size)
{
    // Rejects stretches not made by devdata_chat_new_stretch, which have no namesOf, and a null
    // buffer unless size is 0.
    if (!stretch || !stretch->namesOf || (!bytes && size > 0))
        return false;
    // Reads one record into the stretch, resolving names through the borrowed result; read's
    // success is returned.
    return ravel::MessageRecord::read(bytes, size, *stretch, *stretch->namesOf);
}

bool devdata_message_get_is_abnormal(const ChatMessage* message, bool* abnormal)
{
    return readInto(message, abnormal, [](const ChatMessage& m) { return m.abnormal; });
}

bool devdata_message_get_id(const ChatMessage* message, const char** id)
{
    // The stored pointer is returned as it is, with no empty-string fallback, unlike the contact
    // name.
    return readInto(message, id, [](const ChatMessage& m) { return m.id; });
}

bool devdata_message_get_contact_name(const ChatMessage* message, const char** name)
{
    // textOf makes a missing contact name read as an empty string.
    return readInto(message, name, [](const ChatMessage& m) { return textOf(m.contactName); });
}

bool devdata_message_get_text(const ChatMessage* message, const char** text)
{
    return readInto(message, text, [](const ChatMessage& m) { return m.text; });
}

bool devdata_message_get_is_from_me(const ChatMessage* message, bool* from_me)
{
    return readInto(message, from_me, [](const ChatMessage& m) { return m.fromMe; });
}

bool devdata_message_get_is_starred(const ChatMessage* message, bool* starred)
{
    return readInto(message, starred, [](const ChatMessage& m) { return m.starred; });
}

bool devdata_message_get_string_date(const ChatMessage* message, const char** date)
{
    return readInto(message, date, [](const ChatMessage& m) { return static_cast<const char*>(m.stringDate); });
}

bool devdata_message_get_real_date(const ChatMessage* message, double* date)
{
    return readInto(message, date, [](const ChatMessage& m) { return m.realDate; });
}

bool devdata_message_get_avatar_thumbnail(const ChatMessage* message, const char** path)
{
    // A missing avatar also reads as an empty string through textOf.
    return readInto(message, path, [](const ChatMessage& m) { return textOf(m.avatar); });
}

bool devdata_message_get_attachment(const ChatMessage* message, ChatAttachment** attachment)
{
    // A message with no attachment also returns false, so false can mean bad arguments or no
    // attachment.
    if (!message || !attachment || !message->attachment)
        return false;
    *attachment = message->attachment;
    // The attachment pointer is the message's own and is not copied.
    return true;
}

bool devdata_attachment_get_file_type(const ChatAttachment* attachment, int* type)
{
    return readInto(attachment, type, [](const ChatAttachment& a) { return a.fileType; });
}

bool devdata_attachment_get_file_name(const ChatAttachment* attachment, const char** name)
{
    return readInto(attachment, name, [](const ChatAttachment& a) { return a.fileName; });
}

bool devdata_attachment_get_file_relative_path(const ChatAttachment* attachment, const char** path)
{
    return readInto(attachment, path, [](const ChatAttachment& a) { return a.relativePath; });
}

bool devdata_attachment_get_file_local_path(const ChatAttachment* attachment, const char** path)
{
    return readInto(attachment, path, [](const ChatAttachment& a) { return a.localPath; });
}

bool devdata_attachment_get_thumbnail_relative_path(const ChatAttachment* attachment, const char** path)
{
    return readInto(attachment, path, [](const ChatAttachment& a) { return a.thumbnailRelativePath; });
}

bool devdata_attachment_get_thumbnail_local_path(const ChatAttachment* attachment, const char** path)
{
    return readInto(attachment, path, [](const ChatAttachment& a) { return a.thumbnailLocalPath; });
}

bool devdata_attachment_get_content(const ChatAttachment* attachment, const char** content)
{
    return readInto(attachment, content, [](const ChatAttachment& a) { return a.content; });
}

bool devdata_chat_file_get_file_type(const ChatFile* file, int* type)
{
    // Attachment getters read fields directly, while the chat-file getters below go through the
    // file's accessors.
    return readInto(file, type, [](const ChatFile& f) { return f.fileType; });
}

bool devdata_chat_file_get_file_name(const ChatFile* file, const char** name)
{
    // The returned pointer comes from the file's accessor and lives at most as long as the file,
    // which devdata_chat_data_release_files frees.
    return readInto(file, name, [](const ChatFile& f) { return f.fileName(); });
}

bool devdata_chat_file_get_file_relative_path(const ChatFile* file, const char** path)
{
    return readInto(file, path, [](const ChatFile& f) { return f.relativePath(); });
}

bool devdata_chat_file_get_file_local_path(const ChatFile* file, const char** path)
{
    return readInto(file, path, [](const ChatFile& f) { return f.localPath(); });
}

bool devdata_chat_file_get_content(const ChatFile* file, const char** content)
{
    return readInto(file, content, [](const ChatFile& f) { return f.content(); });
}

} // extern "C"
