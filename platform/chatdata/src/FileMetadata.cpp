#include "FileMetadata.h"

#include "PlistDocument.h"

namespace ravel {

namespace {

constexpr std::uint64_t kArchiverVersion = 100000;
constexpr std::uint32_t kOwnerId = 501;

plist_t objectAt(plist_t objects, plist_t reference)
{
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
    std::uint64_t value = fallback;
    PlistDocument::integerAt(dict, key, value);
    return value;
}

plist_t classObject(const char* name, std::initializer_list<const char*> chain)
{
    plist_t object = plist_new_dict();
    plist_dict_set_item(object, "$classname", plist_new_string(name));
    plist_t classes = plist_new_array();
    for (const char* item : chain)
        plist_array_append_item(classes, plist_new_string(item));
    plist_dict_set_item(object, "$classes", classes);
    return object;
}

} // namespace

std::string FileMetadata::encode() const
{
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));

    plist_t file = plist_new_dict();
    plist_array_append_item(objects, file);  // index 1
    plist_array_append_item(objects, plist_new_string(relativePath.c_str()));  // index 2
    uint64_t next = 3;
    plist_dict_set_item(file, "RelativePath", plist_new_uid(2));
    if (!linkTarget.empty()) {
        plist_array_append_item(objects, plist_new_string(linkTarget.c_str()));
        plist_dict_set_item(file, "Target", plist_new_uid(next++));
    }
    uint64_t dataClass = 0;
    if (!encryptionKey.empty()) {
        const uint64_t keyIndex = next++;
        dataClass = next++;
        plist_t keyObject = plist_new_dict();
        plist_dict_set_item(keyObject, "NS.data", plist_new_data(encryptionKey.data(), encryptionKey.size()));
        plist_dict_set_item(keyObject, "$class", plist_new_uid(dataClass));
        plist_array_append_item(objects, keyObject);
        plist_array_append_item(objects, classObject("NSMutableData", {"NSMutableData", "NSData", "NSObject"}));
        plist_dict_set_item(file, "EncryptionKey", plist_new_uid(keyIndex));
    }
    const uint64_t fileClass = next++;
    plist_array_append_item(objects, classObject("MBFile", {"MBFile", "NSObject"}));

    plist_dict_set_item(file, "$class", plist_new_uid(fileClass));
    plist_dict_set_item(file, "Size", plist_new_uint(size));
    plist_dict_set_item(file, "Mode", plist_new_uint(mode));
    plist_dict_set_item(file, "ProtectionClass", plist_new_uint(protectionClass));
    plist_dict_set_item(file, "LastModified", plist_new_uint(static_cast<uint64_t>(lastModified)));
    plist_dict_set_item(file, "LastStatusChange", plist_new_uint(static_cast<uint64_t>(lastModified)));
    plist_dict_set_item(file, "Birth", plist_new_uint(static_cast<uint64_t>(birth ? birth : lastModified)));
    plist_dict_set_item(file, "InodeNumber", plist_new_uint(inode));
    plist_dict_set_item(file, "UserID", plist_new_uint(kOwnerId));
    plist_dict_set_item(file, "GroupID", plist_new_uint(kOwnerId));
    plist_dict_set_item(file, "Flags", plist_new_uint(0));

    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "$version", plist_new_uint(kArchiverVersion));
    plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(1));
    plist_dict_set_item(root, "$top", top);
    plist_dict_set_item(root, "$objects", objects);
    return PlistDocument(root).toBinary();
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
    plist_t file = objectAt(objects, plist_dict_get_item(top, "root"));
    if (!file || plist_get_node_type(file) != PLIST_DICT)
        return false;

    size = integerOr(file, "Size", 0);
    mode = static_cast<std::uint32_t>(integerOr(file, "Mode", 0));
    protectionClass = static_cast<std::uint32_t>(integerOr(file, "ProtectionClass", 0));
    lastModified = static_cast<std::time_t>(integerOr(file, "LastModified", 0));
    birth = static_cast<std::time_t>(integerOr(file, "Birth", 0));
    inode = integerOr(file, "InodeNumber", 0);
    stringObject(objects, file, "RelativePath", relativePath);
    stringObject(objects, file, "Target", linkTarget);
    if (plist_dict_get_item(file, "EncryptionKey") && !dataObject(objects, file, "EncryptionKey", encryptionKey))
        return false;
    return true;
}

} // namespace ravel
