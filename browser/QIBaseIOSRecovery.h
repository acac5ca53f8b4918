#pragma once

#include "QBrowserDefine.h"
#include "QEngineDefine.h"

#include <QObject>
#include <QString>

class QBaseIOSFileNode;

// The writer of one exported category as the export manager drives it: open a
// page in a folder, add rows, close it.
class QIBaseIOSRecovery : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The writer of the category in the given format, or null for a category
    // that has no page. The caller owns it.
    static QIBaseIOSRecovery* FormatRecoveryFactory(Wat_Ui::typeClassify category, int count,
                                                    Wat_Browser::RecoveryFormat format);

    // folder ends with "/".
    virtual bool OpenRecovery(QString folder) = 0;
    virtual bool CloseRecovery() = 0;
    // The first row of a group of rowSpan rows.
    virtual void addRootNode(QBaseIOSFileNode* item, QBaseIOSFileNode* group, int rowSpan, QString path) = 0;
    virtual void addItemNode(QBaseIOSFileNode* item, QString path) = 0;
    virtual bool deleteRecoveryFile() = 0;
    virtual bool writeTextAppend(QString text) = 0;
};
