#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

// Images a page keeps in memory for its rows. A row names one by the text
// "0x<hex id>" in place of a file path; the delegates resolve that text here,
// so a name from a backup that happens to start with "0x" can never reach
// anything but an image the page registered itself.
class QTKViewImageRegistry : public QObject
{
    Q_OBJECT

public:
    explicit QTKViewImageRegistry(QObject* parent = nullptr);

    // Keeps a copy of the image and returns its id (never 0).
    quint64 addImage(const QImage& image);
    // Replaces the image of a known id; false for an unknown one.
    bool replaceImage(quint64 id, const QImage& image);
    void removeImage(quint64 id);
    void clear();

    // A null image for an unknown id.
    QImage image(quint64 id) const;
    // The text a model returns for the image, "0x" and the id in hexadecimal.
    static QString sourceText(quint64 id);

private:
    QHash<quint64, QImage> m_images;
    quint64 m_lastId = 0;
};
