/*
 * Tests the subject and observer pair through which pages follow a subject's app and project type.
 * A page attaches to a subject; notify calls updateToChange on each attached page once, in attach
 * order, and a page reads the app and project type through its link to the subject. That link
 * reads zero before any attach and outlasts detach. A page attached while notify runs is reached
 * in that same pass.
 */
#include "QTransferObserver.h"
#include "QTransferSubject.h"

#include <QtTest>

#include <functional>

namespace {

class MainSubject : public QTransferSubject
{
public:
    int appType() override { return m_app; }
    // A fixed 3, so a page reading it through its subject is told apart from the 0 of an
    // unattached page.
    int projectype() override { return 3; }
    void setApp(int app) { m_app = app; }

private:
    int m_app = 1;
};

class Page : public QTransferObserver
{
public:
    void updateToChange() override
    {
        ++updates;
        // Read during the update, to show what the page sees at the moment it is notified.
        seenApp = getAppType();
        if (onUpdate)
            onUpdate();
    }

    int updates = 0;
    int seenApp = -1;
    std::function<void()> onUpdate;
};

} // namespace

class TestObserver : public QObject
{
    Q_OBJECT

private slots:
    void attachedPagesFollowTheSubjectInOrder()
    {
        MainSubject subject;
        Page first;
        Page second;
        QList<Page*> order;
        first.onUpdate = [&] { order.append(&first); };
        second.onUpdate = [&] { order.append(&second); };
        subject.attach(&first);
        subject.attach(&second);
        // The second attach of first and the null attach leave one entry each, so each page is
        // updated once, in the order first then second.
        subject.attach(&first);
        subject.attach(nullptr);

        subject.setApp(16);
        subject.notify();
        QCOMPARE(first.updates, 1);
        QCOMPARE(second.updates, 1);
        QCOMPARE(first.seenApp, 16);
        QCOMPARE(order, (QList<Page*> { &first, &second }));
        QCOMPARE(second.getProjectType(), 3);
        // Attaching sets the page's subject link to this subject.
        QCOMPARE(first.subject(), static_cast<QWTBaseSubject*>(&subject));
    }

    void aPageNeverAttachedReadsZero()
    {
        MainSubject subject;
        Page page;
        QCOMPARE(page.subject(), nullptr);
        QCOMPARE(page.getAppType(), 0);
        QCOMPARE(page.getProjectType(), 0);
        subject.notify();
        QCOMPARE(page.updates, 0);
    }

    void aDetachedPageStopsHearingButKeepsItsSubject()
    {
        MainSubject subject;
        Page page;
        subject.attach(&page);
        subject.detach(&page);
        // Detaching a page twice or detaching null changes nothing the checks below see.
        subject.detach(&page);
        subject.detach(nullptr);
        subject.setApp(8);
        subject.notify();
        QCOMPARE(page.updates, 0);
        // The page no longer gets updates but still reads the app type through the subject it
        // kept.
        QCOMPARE(page.getAppType(), 8);
    }

    void aPageAttachedDuringNotifyIsCalledToo()
    {
        MainSubject subject;
        Page late;
        Page first;
        // The late page, attached from inside the first update, is updated in that same notify;
        // the second notify does not attach it again, so it reaches two updates, not three.
        first.onUpdate = [&] { subject.attach(&late); };
        subject.attach(&first);
        subject.notify();
        QCOMPARE(late.updates, 1);
        subject.notify();
        QCOMPARE(first.updates, 2);
        QCOMPARE(late.updates, 2);
    }
};

QTEST_APPLESS_MAIN(TestObserver)
#include "tst_observer.moc"
