#pragma once

#include "QBrowserDefine.h"
#include "QEngineDefine.h"
#include "QExportPages.h"
#include "QExportWrite.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QBaseIOSFileNode;
class QExportFolder;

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

    // The page is made in the folder held open as folder (its path the one
    // OpenRecovery gets), and the files it needs of its own in files; by path
    // when not given. The caller keeps both open while the writer works.
    virtual void setFolder(int folder, QExportFolder* files) = 0;
    // folder ends with "/". A page never takes the place of what holds its name.
    virtual bool OpenRecovery(QString folder) = 0;
    // The file names of the pages made, in order; OpenRecovery makes the first.
    virtual QStringList madePages() const = 0;
    // Before OpenRecovery: rows beyond pageRows continue on numbered pages
    // beside the first, which lists the groups (the rows in order) with where
    // each begins. rows is all the rows the page gets.
    virtual void setPaging(int pageRows, int rows, const QVector<QExportPages::Group>& groups) = 0;
    virtual bool CloseRecovery() = 0;
    // In place of OpenRecovery, for writers that write a run of the pages each
    // (the rows setPaging counted being all the rows): the run begins at page,
    // after groupsBefore groups; with groupGoesOn the first row goes on with
    // the last of them, which began on a page before.
    virtual bool OpenRun(QString folder, int page, int groupsBefore, bool groupGoesOn) = 0;
    // In place of CloseRecovery after OpenRun: the run's last page finished,
    // linked to the pages as counted; false when a write failed.
    virtual bool CloseRun() = 0;
    // This writer writes other pages of with's category: the files the pages
    // link of their own are written once, by whichever writer asks first. Any thread.
    virtual void sharePageFiles(QIBaseIOSRecovery& with) { Q_UNUSED(with) }
    // The first row of a group of rowSpan rows.
    virtual void addRootNode(QBaseIOSFileNode* item, QBaseIOSFileNode* group, int rowSpan, QString path) = 0;
    virtual void addItemNode(QBaseIOSFileNode* item, QString path) = 0;
    virtual bool deleteRecoveryFile() = 0;
    virtual bool writeTextAppend(QString text) = 0;

    // 0, or the error of the first write to the page that failed; nothing more
    // is written to the page after it.
    virtual int writeError() const = 0;
    // How the page's files are written; the system's write by default.
    virtual void setWriteFunction(const QExportWrite::Function& write) = 0;
    // Whether the file that the next rows do not link is one the backup holds
    // but that could not be copied, rather than one it does not hold.
    virtual void setFileNotCopied(bool notCopied) = 0;
    // The link to a small copy of the picture the next rows link, shown in its
    // place; empty to show the picture itself.
    virtual void setThumbnail(const QString& link) = 0;
};
