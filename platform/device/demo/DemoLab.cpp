#include "DemoLab.h"

#include <QDir>

#include "DemoChatWriter.h"
#include "DemoConversation.h"
#include "LabDevice.h"

using ravel::fixtures::LabDevice;
using Person = DemoChatWriter::Person;
using Scene = DemoPictures::Scene;

namespace {

const QString kWhatsAppGroup = QStringLiteral("AppDomainGroup-group.net.whatsapp.WhatsApp.shared");
const QString kWhatsAppApp = QStringLiteral("AppDomain-net.whatsapp.WhatsApp");
const QString kBusinessGroup = QStringLiteral("AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared");
const QString kBusinessApp = QStringLiteral("AppDomain-net.whatsapp.WhatsAppSMB");

// Numbers from the range set aside for fiction, so that none belongs to anyone.
const Person kMara{QStringLiteral("Mara Lindqvist"), QStringLiteral("447700900101"), QColor(46, 125, 160)};
const Person kLena{QStringLiteral("Lena Hartmann"), QStringLiteral("447700900114"), QColor(196, 84, 110)};
const Person kYusuf{QStringLiteral("Yusuf Demir"), QStringLiteral("447700900127"), QColor(70, 140, 90)};
const Person kPriya{QStringLiteral("Priya Raman"), QStringLiteral("447700900135"), QColor(150, 90, 200)};
const Person kHenrik{QStringLiteral("Henrik Lindqvist"), QStringLiteral("447700900142"), QColor(120, 100, 80)};
const Person kTomas{QStringLiteral("Tomás Ortega"), QStringLiteral("447700900158"), QColor(220, 140, 40)};
const Person kAiko{QStringLiteral("Aiko Mori"), QStringLiteral("447700900163"), QColor(60, 110, 200)};
const Person kBen{QStringLiteral("Ben Okafor"), QStringLiteral("447700900171"), QColor(90, 90, 100)};
const Person kGreta{QStringLiteral("Greta Novak"), QStringLiteral("447700900186"), QColor(200, 60, 60)};
const Person kSam{QStringLiteral("Sam Whitfield"), QStringLiteral("447700900192"), QColor(40, 150, 150)};
const Person kNoor{QStringLiteral("Noor Kaya"), QStringLiteral("447700900205"), QColor(170, 120, 40)};
const Person kJonas{QStringLiteral("Jonas Brenner"), QStringLiteral("447700900213"), QColor(80, 80, 160)};
const Person kElif{QStringLiteral("Elif Şahin"), QStringLiteral("447700900226"), QColor(210, 100, 150)};
const Person kOlivia{QStringLiteral("Olivia Brandt"), QStringLiteral("447700900238"), QColor(100, 160, 60)};
const Person kRafael{QStringLiteral("Rafael Costa"), QStringLiteral("447700900241"), QColor(160, 70, 50)};
const Person kMei{QStringLiteral("Mei Tanaka"), QStringLiteral("447700900257"), QColor(230, 120, 120)};
const Person kMill{QStringLiteral("Greenfield Mill"), QStringLiteral("447700900264"), QColor(140, 120, 60)};
const Person kDairy{QStringLiteral("Hillside Dairy"), QStringLiteral("447700900279"), QColor(60, 130, 180)};

const QDate kStart(2024, 1, 8);
const QDate kEnd(2024, 6, 21);

QDate day(int month, int dayOfMonth)
{
    return QDate(2024, month, dayOfMonth);
}

LabDevice::Facts maraFacts()
{
    LabDevice::Facts facts;
    facts.udid = QString::fromLatin1(DemoLab::kMaraUdid);
    facts.ecid = QStringLiteral("0x1C3A5E2B91802E");
    facts.name = QStringLiteral("Mara's iPhone");
    facts.productType = QStringLiteral("iPhone15,2");
    facts.iosVersion = QStringLiteral("17.4.1");
    facts.serialNumber = QStringLiteral("F2LZK9Q1PX7R");
    facts.imei = QStringLiteral("356789104523871");
    facts.phoneNumber = QStringLiteral("+44 7700 900101");
    facts.installedApps = QStringList{QStringLiteral("net.whatsapp.WhatsApp"), QStringLiteral("net.whatsapp.WhatsAppSMB")};
    facts.transferMillis = 8000;
    return facts;
}

LabDevice::Facts jonasFacts()
{
    LabDevice::Facts facts;
    facts.udid = QString::fromLatin1(DemoLab::kJonasUdid);
    facts.ecid = QStringLiteral("0xA4D2C1E3F402E");
    facts.name = QStringLiteral("Jonas's iPhone");
    facts.productType = QStringLiteral("iPhone13,2");
    facts.iosVersion = QStringLiteral("16.7.8");
    facts.serialNumber = QStringLiteral("C39XJ2KLQ6M4");
    facts.imei = QStringLiteral("353915118047265");
    facts.phoneNumber = QStringLiteral("+44 7700 900213");
    facts.installedApps = QStringList{QStringLiteral("net.whatsapp.WhatsApp")};
    facts.transferMillis = 8000;
    facts.backupPasswordRounds = 1000000;
    return facts;
}

} // namespace

bool DemoLab::write(const QString& folder)
{
    return QDir().mkpath(folder) && writeMara(folder) && writeJonas(folder);
}

bool DemoLab::writeMara(const QString& lab)
{
    return LabDevice::create(lab, QStringLiteral("Maras-iPhone"), maraFacts()) && writeMaraWhatsApp(lab)
        && writeMaraBusiness(lab);
}

bool DemoLab::writeMaraWhatsApp(const QString& lab)
{
    DemoChatWriter w(LabDevice(lab, QStringLiteral("Maras-iPhone")), kWhatsAppGroup, kWhatsAppApp);

    const qint64 lena = w.oneToOne(kLena);
    DemoConversation lenaTalk(w, lena, {kLena}, 11);
    lenaTalk.smallTalk(kStart, kEnd, 12);
    w.text(lena, &kLena, lenaTalk.at(day(3, 15), 18, 2), QStringLiteral("Trail is open again! Ridge walk on Sunday?"));
    w.text(lena, nullptr, lenaTalk.at(day(3, 15), 18, 10), QStringLiteral("Yes!! Where do we meet?"));
    w.location(lena, &kLena, lenaTalk.at(day(3, 15), 18, 12), 54.4609, -3.0886, QStringLiteral("Ridge car park"));
    w.link(lena, &kLena, lenaTalk.at(day(3, 15), 18, 13),
           QStringLiteral("Route is here: https://example.org/trails/ridge-loop"),
           QStringLiteral("https://example.org/trails/ridge-loop"), QStringLiteral("Ridge Loop – 14 km, 620 m up"));
    w.photo(lena, nullptr, lenaTalk.at(day(3, 17), 13, 40), Scene::Mountains, QStringLiteral("Made it to the top 🏔️"));
    w.photo(lena, &kLena, lenaTalk.at(day(3, 17), 14, 5), Scene::Lake, QString());
    w.text(lena, &kLena, lenaTalk.at(day(3, 17), 19, 30), QStringLiteral("Best Sunday in ages. Same again in April?"),
           true);
    w.voiceNote(lena, &kLena, lenaTalk.at(day(4, 2), 8, 15), 7.5);
    w.text(lena, nullptr, lenaTalk.at(day(4, 2), 8, 31), QStringLiteral("Ha, I'll bring the thermos this time ☕"));

    const qint64 yusuf = w.oneToOne(kYusuf);
    DemoConversation yusufTalk(w, yusuf, {kYusuf}, 23);
    yusufTalk.smallTalk(kStart, kEnd, 14);
    w.document(yusuf, &kYusuf, yusufTalk.at(day(2, 6), 9, 12), QStringLiteral("Q2 planning.pdf"),
               QStringLiteral("Q2 planning – studio team"),
               {QStringLiteral("1. Finish the harbour poster series (April)"),
                QStringLiteral("2. New shop window for the bakery (May)"),
                QStringLiteral("3. Summer fair stand and flyers (June)"), QString(),
                QStringLiteral("Budget review every second Friday."),
                QStringLiteral("Questions to Yusuf before the 14th.")});
    w.text(yusuf, nullptr, yusufTalk.at(day(2, 6), 9, 40), QStringLiteral("Thanks, looks good. Who can help with the fair stand?"));
    w.text(yusuf, &kYusuf, yusufTalk.at(day(2, 6), 9, 44), QStringLiteral("Noor did the one last year, here's her number"));
    w.contactCard(yusuf, &kYusuf, yusufTalk.at(day(2, 6), 9, 44), kNoor);
    w.link(yusuf, nullptr, yusufTalk.at(day(5, 21), 16, 3),
           QStringLiteral("Found the print shop: https://example.com/print/a2-posters"),
           QStringLiteral("https://example.com/print/a2-posters"), QStringLiteral("A2 posters – matte, 170 g"));

    const qint64 priya = w.oneToOne(kPriya);
    DemoConversation priyaTalk(w, priya, {kPriya}, 37);
    priyaTalk.smallTalk(kStart, kEnd, 9);
    w.video(priya, &kPriya, priyaTalk.at(day(5, 4), 20, 50), 4.0, QStringLiteral("Evening ride along the coast 🚲"));
    w.photo(priya, nullptr, priyaTalk.at(day(5, 4), 21, 2), Scene::Sunset, QStringLiteral("Same sunset from my balcony"));
    w.text(priya, &kPriya, priyaTalk.at(day(5, 4), 21, 5), QStringLiteral("We need to do this ride together soon"), true);

    const qint64 henrik = w.oneToOne(kHenrik);
    DemoConversation henrikTalk(w, henrik, {kHenrik}, 41);
    henrikTalk.smallTalk(kStart, kEnd, 16);
    w.photo(henrik, &kHenrik, henrikTalk.at(day(4, 21), 11, 20), Scene::Flowers, QStringLiteral("The garden is waking up"));
    w.voiceNote(henrik, nullptr, henrikTalk.at(day(4, 21), 11, 34), 12.0);

    const Person hikers[] = {kLena, kYusuf, kTomas, kAiko};
    const qint64 hiking = w.group(QStringLiteral("Hiking Crew 🥾"), QStringLiteral("447700900114-1704712000@g.us"),
                                  QList<Person>(std::begin(hikers), std::end(hikers)));
    DemoConversation hikingTalk(w, hiking, QList<Person>(std::begin(hikers), std::end(hikers)), 53);
    hikingTalk.smallTalk(kStart, kEnd, 8);
    w.text(hiking, &kTomas, hikingTalk.at(day(3, 16), 20, 0), QStringLiteral("Weather looks perfect for tomorrow"));
    w.photo(hiking, &kAiko, hikingTalk.at(day(3, 17), 15, 22), Scene::Mountains, QStringLiteral("Group photo at the cairn"));
    w.location(hiking, &kTomas, hikingTalk.at(day(6, 8), 7, 45), 54.5262, -3.0166, QStringLiteral("Lakeside café"));
    w.voiceNote(hiking, &kYusuf, hikingTalk.at(day(6, 8), 7, 52), 5.0);

    const Person flatmates[] = {kPriya, kBen};
    const qint64 flat = w.group(QStringLiteral("Flat 4B"), QStringLiteral("447700900135-1704800000@g.us"),
                                QList<Person>(std::begin(flatmates), std::end(flatmates)));
    DemoConversation flatTalk(w, flat, QList<Person>(std::begin(flatmates), std::end(flatmates)), 67);
    flatTalk.smallTalk(kStart, kEnd, 10);
    w.document(flat, &kBen, flatTalk.at(day(1, 14), 19, 5), QStringLiteral("Cleaning rota.txt"),
               QStringLiteral("Cleaning rota – Flat 4B"),
               {QStringLiteral("Week 1: kitchen – Mara, bathroom – Ben, hall – Priya"),
                QStringLiteral("Week 2: kitchen – Priya, bathroom – Mara, hall – Ben"),
                QStringLiteral("Week 3: kitchen – Ben, bathroom – Priya, hall – Mara")});
    w.link(flat, &kPriya, flatTalk.at(day(2, 27), 12, 30),
           QStringLiteral("New sofa?? https://example.net/home/sofas/linen-3-seater"),
           QStringLiteral("https://example.net/home/sofas/linen-3-seater"), QStringLiteral("Linen three-seater"));

    const Person readers[] = {kAiko, kGreta, kSam};
    const qint64 books = w.group(QStringLiteral("Book Club"), QStringLiteral("447700900163-1705000000@g.us"),
                                 QList<Person>(std::begin(readers), std::end(readers)));
    DemoConversation bookTalk(w, books, QList<Person>(std::begin(readers), std::end(readers)), 79);
    bookTalk.smallTalk(kStart, kEnd, 15);
    w.text(books, &kGreta, bookTalk.at(day(4, 10), 21, 10),
           QStringLiteral("Next month's pick: \"The Lighthouse Keeper's Daughter\" – library has 3 copies"), true);
    w.photo(books, &kSam, bookTalk.at(day(4, 10), 21, 18), Scene::City, QStringLiteral("Reading spot for tonight"));
    return w.finish();
}

bool DemoLab::writeMaraBusiness(const QString& lab)
{
    DemoChatWriter w(LabDevice(lab, QStringLiteral("Maras-iPhone")), kBusinessGroup, kBusinessApp);
    const qint64 olivia = w.oneToOne(kOlivia);
    DemoConversation oliviaTalk(w, olivia, {kOlivia}, 101);
    w.text(olivia, &kOlivia, oliviaTalk.at(day(2, 2), 10, 4),
           QStringLiteral("Hello! Could you make a birthday cake for Saturday, 12 people?"));
    w.text(olivia, nullptr, oliviaTalk.at(day(2, 2), 10, 20),
           QStringLiteral("Of course! Chocolate or lemon? Pick-up from 9 am."));
    w.text(olivia, &kOlivia, oliviaTalk.at(day(2, 2), 10, 26), QStringLiteral("Chocolate with raspberries please 😍"));
    w.photo(olivia, nullptr, oliviaTalk.at(day(2, 10), 8, 50), Scene::Cake, QStringLiteral("All ready for you!"));
    w.text(olivia, &kOlivia, oliviaTalk.at(day(2, 10), 9, 3), QStringLiteral("It's beautiful, thank you!!"), true);
    oliviaTalk.smallTalk(day(3, 1), kEnd, 20);

    const qint64 rafael = w.oneToOne(kRafael);
    DemoConversation rafaelTalk(w, rafael, {kRafael}, 103);
    w.text(rafael, &kRafael, rafaelTalk.at(day(3, 5), 7, 45), QStringLiteral("Do you have sourdough today?"));
    w.photo(rafael, nullptr, rafaelTalk.at(day(3, 5), 7, 52), Scene::Bread, QStringLiteral("Fresh out of the oven"));
    w.document(rafael, nullptr, rafaelTalk.at(day(3, 5), 7, 53), QStringLiteral("Price list spring 2024.pdf"),
               QStringLiteral("Mara's Corner Bakery – spring prices"),
               {QStringLiteral("Sourdough loaf ............ £4.20"), QStringLiteral("Rye with seeds ............ £4.60"),
                QStringLiteral("Cinnamon bun .............. £2.40"),
                QStringLiteral("Birthday cake (12 slices) . £38.00")});
    rafaelTalk.smallTalk(day(3, 10), kEnd, 18);

    const qint64 mei = w.oneToOne(kMei);
    DemoConversation meiTalk(w, mei, {kMei}, 107);
    w.text(mei, &kMei, meiTalk.at(day(4, 12), 16, 0), QStringLiteral("Where exactly is the shop? I can't find it"));
    w.location(mei, nullptr, meiTalk.at(day(4, 12), 16, 3), 51.4545, -2.5879, QStringLiteral("Mara's Corner Bakery"));
    meiTalk.smallTalk(day(4, 15), kEnd, 21);

    const Person suppliers[] = {kMill, kDairy};
    const qint64 supply = w.group(QStringLiteral("Suppliers"), QStringLiteral("447700900101-1706000000@g.us"),
                                  QList<Person>(std::begin(suppliers), std::end(suppliers)));
    DemoConversation supplyTalk(w, supply, QList<Person>(std::begin(suppliers), std::end(suppliers)), 109);
    w.text(supply, nullptr, supplyTalk.at(day(1, 22), 6, 30),
           QStringLiteral("Order for Thursday: 50 kg strong white, 20 kg rye, 30 l milk"));
    w.text(supply, &kMill, supplyTalk.at(day(1, 22), 7, 2), QStringLiteral("Noted, delivery before 7 am"));
    w.contactCard(supply, &kDairy, supplyTalk.at(day(1, 22), 7, 15), kNoor);
    supplyTalk.smallTalk(day(2, 1), kEnd, 14);
    return w.finish();
}

bool DemoLab::writeJonas(const QString& lab)
{
    if (!LabDevice::create(lab, QStringLiteral("Jonass-iPhone"), jonasFacts()))
        return false;
    DemoChatWriter w(LabDevice(lab, QStringLiteral("Jonass-iPhone")), kWhatsAppGroup, kWhatsAppApp);
    const qint64 mara = w.oneToOne(kMara);
    DemoConversation maraTalk(w, mara, {kMara}, 211);
    maraTalk.smallTalk(kStart, kEnd, 11);
    w.photo(mara, nullptr, maraTalk.at(day(5, 18), 22, 10), Scene::City, QStringLiteral("View from the rooftop bar"));

    const qint64 elif = w.oneToOne(kElif);
    DemoConversation elifTalk(w, elif, {kElif}, 223);
    elifTalk.smallTalk(kStart, kEnd, 13);
    w.voiceNote(elif, &kElif, elifTalk.at(day(3, 29), 9, 5), 9.0);
    w.video(elif, nullptr, elifTalk.at(day(3, 29), 9, 20), 3.0, QStringLiteral("Morning ride"));

    const Person cyclists[] = {kTomas, kBen};
    const qint64 club = w.group(QStringLiteral("Cycling Club"), QStringLiteral("447700900213-1704900000@g.us"),
                                QList<Person>(std::begin(cyclists), std::end(cyclists)));
    DemoConversation clubTalk(w, club, QList<Person>(std::begin(cyclists), std::end(cyclists)), 227);
    clubTalk.smallTalk(kStart, kEnd, 12);
    w.location(club, &kTomas, clubTalk.at(day(4, 6), 7, 0), 51.5007, -0.1246, QStringLiteral("Meeting point: the bridge"));
    return w.finish();
}
