/*
 * Checks that categoryTitle, categoryIconPath and appIconPath map each single flag bit to its
 * title and to a picture file in the resource icon folder. Zero, an unknown bit and a combination
 * of two bits get an empty title and the bare folder as their path. Each named picture must load
 * with an exact size and an alpha channel. The German interface language must change the titles,
 * while message attachments keep no title.
 */
#include "QRecoveryCategory.h"
#include "QTKProjectPath.h"
#include "QTestInterfaceLanguage.h"

#include <QImage>
#include <QtTest>

namespace {

// Expected paths are this folder plus the file name, so a row with an empty file expects the
// folder path alone.
QString iconFolder() { return QTKProjectPath::getResourcePath() + QStringLiteral("/image/icon/"); }

} // namespace

// The titles and pictures of every category and app, and the pictures exist.
class TestRecoveryCategory : public QObject
{
    Q_OBJECT

private slots:
    void categoryTitleAndPicture_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::newRow("messages") << 1 << "Messages" << "icon_messages.png";
        QTest::newRow("contacts") << 2 << "Contacts" << "icon_contacts.png";
        QTest::newRow("photos") << 4 << "Photos" << "icon_photos.png";
        QTest::newRow("videos") << 8 << "Videos" << "icon_videos.png";
        QTest::newRow("audios") << 16 << "Audios" << "icon_audios.png";
        QTest::newRow("documents") << 32 << "Documents" << "icon_docments.png";
        QTest::newRow("stickers") << 64 << "Stickers" << "icon_stickers.png";
        QTest::newRow("links") << 128 << "Links" << "icon_linkes.png";
        QTest::newRow("others") << 256 << "Others" << "icon_others.png";
        // The value 3 is the messages bit plus the contacts bit. It names no single category, so
        // it gets no title, like 0 and 512.
        QTest::newRow("none") << 0 << "" << "";
        QTest::newRow("message attachments") << 512 << "" << "";
        QTest::newRow("two bits") << 3 << "" << "";
    }

    void categoryTitleAndPicture()
    {
        QFETCH(int, category);
        QFETCH(QString, title);
        QFETCH(QString, file);
        // Casting the plain int lets zero, unknown and combined values reach the functions under
        // test.
        const auto classify = static_cast<Wat_Ui::typeClassify>(category);
        QCOMPARE(categoryTitle(classify), title);
        QCOMPARE(categoryIconPath(classify), iconFolder() + file);
        // The bare folder is not a picture, so rows without a file skip the picture check.
        if (!file.isEmpty())
            verifyPicture(iconFolder() + file, QSize(64, 64));
    }

    void appPicture_data()
    {
        QTest::addColumn<int>("app");
        QTest::addColumn<QString>("file");
        QTest::newRow("WhatsApp") << 1 << "WhatsApp.png";
        QTest::newRow("WhatsApp Business") << 2 << "WhatsApp Bussniss.png";
        QTest::newRow("Kik") << 4 << "Kik.png";
        QTest::newRow("LINE") << 8 << "Line.png";
        QTest::newRow("Viber") << 16 << "Viber.png";
        QTest::newRow("none") << 0 << "";
        // The value 32 is one bit past the last app bit, and 3 sets two app bits at once; both
        // expect the bare folder.
        QTest::newRow("unknown bit") << 32 << "";
        QTest::newRow("two apps") << 3 << "";
    }

    void appPicture()
    {
        QFETCH(int, app);
        QFETCH(QString, file);
        QCOMPARE(appIconPath(static_cast<Wat_Ui::RecoveryAppType>(app)), iconFolder() + file);
        if (!file.isEmpty())
            verifyPicture(iconFolder() + file, QSize(80, 80));
    }

    void titlesFollowTheInterfaceLanguage()
    {
        QTestInterfaceLanguage language;
        QVERIFY(language.isLoaded());
        language.use(TK_PRO::LANG_GERMAN);
        QCOMPARE(categoryTitle(Wat_Ui::Classify_Messages), QStringLiteral("Nachrichten"));
        QCOMPARE(categoryTitle(Wat_Ui::Classify_Others), QStringLiteral("Sonstige"));
        // Message attachments stay untitled even after the language switch, as in the data rows.
        QVERIFY(categoryTitle(Wat_Ui::Classify_MessageAttachments).isEmpty());
    }

private:
    // A failing check here returns from this helper only, and the calling test goes on. QVERIFY2
    // names the path so that a missing file can be told apart from a wrong size.
    static void verifyPicture(const QString& path, QSize stored)
    {
        const QImage picture(path);
        QVERIFY2(!picture.isNull(), qPrintable(path));
        QCOMPARE(picture.size(), stored);
        QVERIFY(picture.hasAlphaChannel());
    }
};

QTEST_MAIN(TestRecoveryCategory)
#include "tst_recoverycategory.moc"
