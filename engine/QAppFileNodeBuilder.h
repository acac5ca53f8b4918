#pragma once

#include "QEngineDefine.h"
#include "ravel_chat_data.h"

#include <QByteArray>

class QBaseIOSFileNode;
class QResultPathFilter;

// Makes the node of one of an app's files: a photo, video, audio file or
// sticker, a document or other file, a contact or a link.
class QAppFileNodeBuilder
{
public:
    // quickMode leaves out the pictures, and the sizes of media files.
    QAppFileNodeBuilder(QResultPathFilter& paths, bool quickMode, unsigned long long category,
                        unsigned long long filterBit);

    // The node when the file's category is among requested, with its category
    // bit in classify; null otherwise or when the library cannot hand the file over.
    QBaseIOSFileNode* parserSessionFile(const ChatFile* file, Wat_Ui::RecoveryTypes requested,
                                        Wat_Ui::typeClassify& classify);
    // What the file's node is made of, as a record (empty where
    // parserSessionFile makes no node), so that its node is made later.
    QByteArray parserSessionFileRecord(const ChatFile* file, Wat_Ui::RecoveryTypes requested,
                                       Wat_Ui::typeClassify& classify);
    // The node parserSessionFile made of the file of the record; null for bytes that are no record.
    static QBaseIOSFileNode* nodeOfRecord(const QByteArray& record);

    // How the node of a kind of file is made.
    struct Dispatch;

private:
    struct FileInfo;

    // What the library tells of the file, with how its node is made; false
    // where it makes none.
    bool readFile(const ChatFile* file, Wat_Ui::RecoveryTypes requested, FileInfo& info, const Dispatch*& dispatch);
    QBaseIOSFileNode* createNode(const FileInfo& file, const Dispatch& dispatch) const;

    QBaseIOSFileNode* createContentNode(const FileInfo& file) const;
    QBaseIOSFileNode* createMediaFileNode(const FileInfo& file, int kind) const;
    QBaseIOSFileNode* createDoucmentFileNode(const FileInfo& file, int kind) const;

    QResultPathFilter& m_paths;
    bool m_quickMode;
    unsigned long long m_category;
    unsigned long long m_filterBit;
};
