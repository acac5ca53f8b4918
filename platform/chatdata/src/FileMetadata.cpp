/*
 * Turns a file's metadata into an NSKeyedArchiver binary plist and reads one back. encode builds
 * the archive's flat object list, in which objects refer to each other by UID index. Index 0 is
 * "$null", and index 1 is the file dictionary, filled last once its keys are known. The path, link
 * target, encryption key and class records follow. decode parses with libplist, follows $top's
 * root UID into $objects and reads the fields by key.
 */
#include "FileMetadata.h"

#include "BinaryPlistWriter.h"
#include "PlistDocument.h"

#include <vector>

namespace ravel {

namespace {

constexpr std::uint64_t kArchiverVersion = 100000;
constexpr std::uint32_t kOwnerId = 501;
// About the objects one archived file makes, with its key and class.
constexpr std::size_t kObjectsOfEncodedFile = 64;

plist_t objectAt(plist_t objects, plist_t reference)
{
    // A reference must be a UID; index 0, the "$null" entry, and any index past the array are
    // refused.
    if (!reference || plist_get_node_type(reference) != PLIST_UID)
        return nullptr;
    uint64_t index = 0;
    plist_get_uid_val(reference, &index);
    if (index == 0 || index >= plist_array_get_size(objects))
        return nullptr;
    return plist_array_get_item(objects, static_cast<uint32_t>(index));
}

bool stringObject(plist_t objects, plist_t owner, const char* key, std::string& value)
{
    return PlistDocument::stringOf(objectAt(objects, plist_dict_get_item(owner, key)), value);
}

bool dataObject(plist_t objects, plist_t owner, const char* key, std::string& value)
{
    plist_t object = objectAt(objects, plist_dict_get_item(owner, key));
    if (!object)
        return false;
    // NSMutableData is archived as a dictionary holding "NS.data".
    if (plist_get_node_type(object) == PLIST_DICT)
        return PlistDocument::dataAt(object, "NS.data", value);
    return PlistDocument::dataOf(object, value);
}

std::uint64_t integerOr(plist_t dict, const char* key, std::uint64_t fallback)
{
    // value starts at fallback and integerAt's result is ignored, so fallback returns unless
    // integerAt writes a value.
    std::uint64_t value = fallback;
    PlistDocument::integerAt(dict, key, value);
    return value;
}

// The archived class of an object: its name and the chain of its superclasses.
BinaryPlistWriter::Ref classObject(BinaryPlistWriter& plist, const char* name, std::initializer_list<const char*> chain)
{
    // A class record such as "MBFile" with chain {"MBFile", "NSObject"}.
    std::vector<BinaryPlistWriter::Ref> classes;
    for (const char* item : chain)
        classes.push_back(plist.string(item));
    const BinaryPlistWriter::Ref classesRef = plist.array(classes);
    return plist.dict({{plist.string("$classname"), plist.string(name)}, {plist.string("$classes"), classesRef}});
}

} // namespace

std::string FileMetadata::encode() const
{
    // Written directly rather than through libplist: a backup holds one of these per entry.
    BinaryPlistWriter plist(kObjectsOfEncodedFile);
    using Ref = BinaryPlistWriter::Ref;
    auto key = [&plist](const char* name) { return plist.string(name); };
    // Each object's position here is the UID others use: relativePath sits at 2, hence uid(2) for
    // "RelativePath".
    std::vector<Ref> objects{plist.string("$null")};
    std::vector<std::pair<Ref, Ref>> file;
    // Index 1 is reserved because the file dictionary needs refs to objects made after it.
    objects.push_back(0);  // index 1: the file itself, made last
    objects.push_back(plist.string(relativePath));
    file.emplace_back(key("RelativePath"), plist.uid(2));
    if (!linkTarget.empty()) {
        // The uid is taken before push_back, so it equals the index the target gets: 3 when it is
        // the first extra.
        file.emplace_back(key("Target"), plist.uid(objects.size()));
        objects.push_back(plist.string(linkTarget));
    }
    if (!encryptionKey.empty()) {
        // The key's dictionary lands at n and its class record at n + 1, which uid(objects.size()
        // + 1) names before either is pushed; with a target, 4 and 5.
        file.emplace_back(key("EncryptionKey"), plist.uid(objects.size()));
        // NSMutableData is archived as a dictionary holding "NS.data".
        objects.push_back(plist.dict({{key("NS.data"), plist.data(encryptionKey)},
                                      {key("$class"), plist.uid(objects.size() + 1)}}));
        objects.push_back(classObject(plist, "NSMutableData", {"NSMutableData", "NSData", "NSObject"}));
    }
    // The MBFile class record's index is the file's $class.
    file.emplace_back(key("$class"), plist.uid(objects.size()));
    objects.push_back(classObject(plist, "MBFile", {"MBFile", "NSObject"}));
    // "LastStatusChange" takes lastModified, and "Birth" falls back to it when birth is 0.
    const std::pair<const char*, std::uint64_t> numbers[] = {
        {"Size", size},
        {"Mode", mode},
        {"ProtectionClass", protectionClass},
        {"LastModified", static_cast<std::uint64_t>(lastModified)},
        {"LastStatusChange", static_cast<std::uint64_t>(lastModified)},
        {"Birth", static_cast<std::uint64_t>(birth ? birth : lastModified)},
        {"InodeNumber", inode},
        {"UserID", kOwnerId},
        {"GroupID", kOwnerId},
        {"Flags", 0},
    };
    for (const auto& number : numbers)
        file.emplace_back(key(number.first), plist.integer(number.second));
    // Filled now that every ref the file dictionary uses exists.
    objects[1] = plist.dict(file);

    // $top's "root" is uid(1), the file dictionary.
    const Ref root = plist.dict({{key("$version"), plist.integer(kArchiverVersion)},
                                 {key("$archiver"), plist.string("NSKeyedArchiver")},
                                 {key("$top"), plist.dict({{key("root"), plist.uid(1)}})},
                                 {key("$objects"), plist.array(objects)}});
    return plist.finish(root);
}

bool FileMetadata::decode(const std::string& bytes)
{
    *this = FileMetadata();
    PlistDocument document;
    if (!document.parse(bytes) || plist_get_node_type(document.root()) != PLIST_DICT)
        return false;
    plist_t objects = plist_dict_get_item(document.root(), "$objects");
    plist_t top = PlistDocument::dictAt(document.root(), "$top");
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY || !top)
        return false;
    // The file dictionary is the object named by $top's root UID.
    plist_t file = objectAt(objects, plist_dict_get_item(top, "root"));
    if (!file || plist_get_node_type(file) != PLIST_DICT)
        return false;

    // Missing numbers stay 0.
    size = integerOr(file, "Size", 0);
    mode = static_cast<std::uint32_t>(integerOr(file, "Mode", 0));
    protectionClass = static_cast<std::uint32_t>(integerOr(file, "ProtectionClass", 0));
    lastModified = static_cast<std::time_t>(integerOr(file, "LastModified", 0));
    birth = static_cast<std::time_t>(integerOr(file, "Birth", 0));
    inode = integerOr(file, "InodeNumber", 0);
    // A missing or non-string path or target leaves the empty string the reset gave.
    stringObject(objects, file, "RelativePath", relativePath);
    stringObject(objects, file, "Target", linkTarget);
    // An EncryptionKey that is present but unreadable fails the whole decode; an absent one does
    // not.
    if (plist_dict_get_item(file, "EncryptionKey") && !dataObject(objects, file, "EncryptionKey", encryptionKey))
        return false;
    return true;
}

} // namespace ravel
