#pragma once

#include "QIBaseIOSRecovery.h"

#include <QStringList>

// The HTML page of one exported category: the page template with its style
// sheet, a heading with the category and its item count, one table whose first
// row holds the column titles, then one row per item. Past the rows a page may
// hold (setPaging) the rows continue on numbered pages beside it, each with the
// heading, the column titles and links to the pages before and after it; a
// group of rows (a chat) that goes on to the next page is named again there. Rows are buffered and
// reach the file in pieces of at least kWriteChunk characters, each ending
// with a whole row. A write that fails leaves the page with its whole rows
// only, and the page is never finished after it. Every text from a backup is
// escaped by the cell writers.
class QBaseHtmlRecovery : public QIBaseIOSRecovery
{
    Q_OBJECT
public:
    static constexpr int kWriteChunk = 4096;

    // The writer of the category's page, or null for a category without one.
    static QIBaseIOSRecovery* htmlRecoveryFactory(Wat_Ui::typeClassify category, int count);

    ~QBaseHtmlRecovery() override;

    void setFolder(int folder, QExportFolder* files) override;
    // Makes folder + category name + ".html" and writes the head and the column titles.
    bool OpenRecovery(QString folder) override;
    bool OpenRun(QString folder, int page, int groupsBefore, bool groupGoesOn) override;
    bool CloseRun() override;
    QStringList madePages() const override { return m_madePages; }
    void setPaging(int pageRows, int rows, const QVector<QExportPages::Group>& groups) override;
    // Writes the rest and the footer; false when no page is open or a write failed.
    bool CloseRecovery() override;
    void addRootNode(QBaseIOSFileNode* item, QBaseIOSFileNode* group, int rowSpan, QString path) override;
    // One row in the item's colour with its cells; nothing when item is null.
    void addItemNode(QBaseIOSFileNode* item, QString path) override;
    // Removes the pages this writer made.
    bool deleteRecoveryFile() override;
    // Adds raw page text; it is written once kWriteChunk characters are pending.
    bool writeTextAppend(QString text) override;
    int writeError() const override { return m_error; }
    void setWriteFunction(const QExportWrite::Function& write) override;
    void setFileNotCopied(bool notCopied) override { m_fileNotCopied = notCopied; }
    void setThumbnail(const QString& link) override { m_thumbnail = link; }

    // The first page's.
    QString pagePath() const { return m_pagePath; }
    QString categoryName() const { return m_categoryName; }

protected:
    // Writers that set their own name and titles in InitHtml. useSetA picks the
    // page texts the writer's family uses (both sets read the same).
    QBaseHtmlRecovery(Wat_Ui::typeClassify category, int count, bool useSetA, QObject* parent);
    // A page of the given name and column titles (after "Index"), its texts made at once.
    QBaseHtmlRecovery(Wat_Ui::typeClassify category, int count, const QString& name, const QStringList& titles,
                      bool useSetA, QObject* parent);

    virtual void InitHtml() = 0;
    // The cells of one item.
    virtual void addIOSNode(QBaseIOSFileNode* item, QString path) = 0;

    // Page name from the category and column titles after "Index", then the page texts.
    void setPage(const QStringList& titles);
    // The heading of the first page's list of groups.
    virtual QString groupsTitle() const { return QString(); }
    // Before the first row of a group of rowSpan rows: turns to the next page
    // when this one is full. The group's rows on this page, which its cells span.
    int beginGroupRow(QBaseIOSFileNode* group, int rowSpan);

    // The folder the page is written in, ending with "/"; empty while no page is open.
    QString pageFolder() const;
    // "./<category name>/<file name of path>".
    QString categoryLink(const QString& path) const;

    // Row frame and cells; plain texts are escaped here.
    void addItemBegin(bool deleted);
    void addItemEnd();
    void addItem(const QString& text);
    // A cell of markup the writer built itself from escaped parts.
    void addMarkupItem(const QString& html);
    void addRooItem(const QString& text, int rowSpan);
    void addRootImageItem(const QString& title, const QString& link, int rowSpan);
    // An empty title shows the link's file name; with neither no cell is written.
    // The picture shows as its thumbnail when setThumbnail gave one.
    void addImageItem(const QString& title, const QString& link);
    void addFileItem(const QString& title, const QString& link);
    // An attachment: a thumbnail (picture) or its title as a link to the file; with
    // no link (the file is not in the export) the title named as missing.
    void addAttachmentItem(const QString& title, const QString& link, bool picture);
    // The markup of a title, named as not held by the backup, or as not
    // copied after setFileNotCopied(true).
    QString missingText(const QString& html) const;
    // icon may be empty (no picture); text is markup built from escaped parts.
    void addIconItem(const QString& icon, const QString& html);
    // The group's number, the same on each page the group goes on to.
    void addRootFileIndex(int rowSpan);
    void addFileIndex();
    // A new file private to the user at path holding bytes; false, and for a
    // full disk the page failed, when it cannot be written.
    bool writePrivateFile(const QString& path, const QByteArray& bytes);
    // The same for a file of the page's own files folder, given by setFolder; its
    // name, fileName or the next free one, or empty when it was not written.
    QString writeOwnFile(const QString& fileName, const QByteArray& bytes);
    // The folder setFolder gave for the page's files; null when none was given.
    QExportFolder* ownFiles() const { return m_files; }

private:
    // A picture of a cell, loaded as it comes into view, in a box of fixed size.
    static QString pictureMarkup(const QString& escapedLink);
    // Head (up to the table), column-title row and footer (after the table) of a page.
    struct PageTexts
    {
        QString header;
        QString titleRow;
        QString footer;
    };

    void InitString();
    const PageTexts& pageTexts() const { return m_useSetA ? m_setA : m_setB; }
    // cell with %1 = link and %2 = title, both escaped.
    // content (markup) goes in the cell's %3, when given.
    void addLinkItem(const QString& cell, QString title, const QString& link, const QString& content = QString());
    // Adds page text after the pending text; false once a write failed.
    bool append(const QString& text);
    // Writes all the pending text, or fails the page and takes back what of it
    // reached the file.
    bool writePending();
    // Writes the pending text once it holds kWriteChunk characters or more.
    bool writeFullChunk();
    void failPage(int error, const char* what);
    // Writes bytes into the new file fd and closes it: 0, or the error.
    int writeNewFile(int fd, const QByteArray& bytes) const;
    void closePage();
    // Makes the page of the number and writes its head; false when it could not be made.
    bool openPage(int page);
    // Writes the end of the open page and closes it; false when a write failed.
    bool finishPage();
    // The head (up to its table) and the end a page would have now.
    QString pageHead(int page) const;
    QString pageEnd(int page) const;
    // After more rows came than counted: the pages written before the count
    // grew get the links and the page count of the pages as written.
    bool relinkPages();
    bool rewritePageEnds(int page, const QString& head, const QString& end);
    // Goes on to the next page when this one holds its rows and another is to
    // come; whether it did.
    bool turnFullPage();
    QString openPagePath() const;

    PageTexts m_setA;
    PageTexts m_setB;
    bool m_useSetA;
    QString m_categoryName;
    // The heading's name, in the interface language.
    QString m_heading;
    int m_count;
    QStringList m_titles;
    QString m_pagePath;
    int m_page = -1;
    QString m_folderPath;
    QExportPages m_pages;
    // The page open, from 1, and its rows.
    int m_pageNumber = 0;
    int m_rowsOnPage = 0;
    // The group being written and its rows still to come, this row's included.
    QBaseIOSFileNode* m_group = nullptr;
    int m_groupRowsLeft = 0;
    bool m_groupGoesOn = false;
    // The first group of a run goes on from the run before.
    bool m_runGroupGoesOn = false;
    QStringList m_madePages;
    // Each made page's head and end as written.
    QVector<QPair<QString, QString>> m_writtenEnds;
    // Bytes of the page in the file: whole rows only.
    qint64 m_written = 0;
    int m_error = 0;
    bool m_fileNotCopied = false;
    QString m_thumbnail;
    int m_folder = -1;
    QExportFolder* m_files = nullptr;
    QExportWrite::Function m_write = QExportWrite::system();
    QString m_pending;
    Wat_Ui::typeClassify m_category;
    int m_rowNumber = 0;
};
