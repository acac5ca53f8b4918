/*
 * Writes the demo lab: two made-up phones in one folder. Each phone is created from fixed device
 * facts and then filled app by app through DemoChatWriter. Each app function opens its chats with
 * oneToOne or group. It adds filler with a DemoConversation seeded per chat and dates its scripted
 * messages through that conversation's at(). Every step returns a bool, and the calls are chained
 * with &&, so the first failing device or app stops everything after it. File names and filler
 * text depend on call order, so reordering or inserting calls changes what every later call
 * writes.
 */
#include "DemoLab.h"

#include <QDir>

#include "DemoChatWriter.h"
#include "DemoConversation.h"
#include "LabDevice.h"
#include "ravel_chat_data.h"

using ravel::fixtures::LabDevice;
using Person = DemoChatWriter::Person;
using Scene = DemoPictures::Scene;
using Sticker = DemoPictures::Sticker;

namespace {

// The device folders inside the lab. LabDevice::create makes each one, and every app function for
// that phone reopens it by the same constant.
const QString kMaraFolder = QStringLiteral("Maras-iPhone");
const QString kJonasFolder = QStringLiteral("Jonass-iPhone");
// The apps' own domains, where each keeps its preferences.
const QString kWhatsAppApp = QStringLiteral("AppDomain-net.whatsapp.WhatsApp");
// DemoChatWriter names the preferences file from the part after the first dash, so each domain
// must keep its "AppDomain-" prefix.
const QString kBusinessApp = QStringLiteral("AppDomain-net.whatsapp.WhatsAppSMB");
const QString kLineApp = QStringLiteral("AppDomain-jp.naver.line");
const QString kViberApp = QStringLiteral("AppDomain-com.viber");
const QString kKikApp = QStringLiteral("AppDomain-com.kik.chat");

// Numbers from the range set aside for fiction, so that none belongs to anyone.
const Person kMara{QStringLiteral("Mara Lindqvist"), QStringLiteral("447700900101"), QColor(46, 125, 160)};
// A Person may sit in chats of several apps. Each DemoChatWriter keeps its own registry, so the
// person gets one avatar per app, not one per chat.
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

// Mara's LINE friends from her trip to Japan, by their LINE ids.
const Person kEmi{QStringLiteral("Emi Kobayashi"), QStringLiteral("u8e3f1a2b4c5d6e7f8091a2b3c4d5e6f7"),
                  QColor(220, 110, 150)};
// LINE ids are passed to the writer unchanged as the person's id.
const Person kKenji{QStringLiteral("Kenji Morita"), QStringLiteral("u1c9d8e7f6a5b4c3d2e1f0a9b8c7d6e5f"),
                    QColor(110, 90, 70)};
const Person kDaichi{QStringLiteral("Daichi Hayashi"), QStringLiteral("u5a4b3c2d1e0f9a8b7c6d5e4f3a2b1c0d"),
                     QColor(50, 120, 170)};
const Person kHana{QStringLiteral("Hana Fujimoto"), QStringLiteral("u9f8e7d6c5b4a39281706f5e4d3c2b1a0"),
                   QColor(240, 150, 60)};

// Mara's Viber contacts: her host in Split and her family in Zagreb.
const Person kIvana{QStringLiteral("Ivana Horvat"), QStringLiteral("447700900312"), QColor(30, 140, 170)};
const Person kMilena{QStringLiteral("Milena Petrović"), QStringLiteral("447700900325"), QColor(170, 80, 120)};
const Person kLuka{QStringLiteral("Luka Petrović"), QStringLiteral("447700900337"), QColor(80, 130, 60)};
const Person kSanja{QStringLiteral("Sanja Petrović"), QStringLiteral("447700900349"), QColor(200, 120, 80)};

// Jonas's Kik friends, by their user names.
const Person kFinn{QStringLiteral("Finn Hale"), QStringLiteral("finn.hale"), QColor(60, 100, 190)};
// For DEVDATA_CATEGORY_KIK the user name is the id that chats and avatars are keyed by.
const Person kNadia{QStringLiteral("Nadia Rahimi"), QStringLiteral("nadia.rahimi"), QColor(190, 70, 110)};
const Person kOllie{QStringLiteral("Oliver Brooks"), QStringLiteral("ollie.brooks"), QColor(90, 150, 110)};

// The span most smallTalk calls cover. Some chats start their filler later or end it earlier.
const QDate kStart(2024, 1, 8);
const QDate kEnd(2024, 6, 21);

QDate day(int month, int dayOfMonth)
{
    // Fixes the year shared with kStart and kEnd, so scripts give only the month and the day.
    return QDate(2024, month, dayOfMonth);
}

LabDevice::Facts maraFacts()
{
    // Only the fields set here differ from the LabDevice::Facts defaults. installedApps names the
    // four bundles whose domains writeMara fills.
    LabDevice::Facts facts;
    facts.udid = QString::fromLatin1(DemoLab::kMaraUdid);
    facts.ecid = QStringLiteral("0x1C3A5E2B91802E");
    facts.name = QStringLiteral("Mara's iPhone");
    facts.productType = QStringLiteral("iPhone15,2");
    facts.iosVersion = QStringLiteral("17.4.1");
    facts.serialNumber = QStringLiteral("F2LZK9Q1PX7R");
    facts.imei = QStringLiteral("356789104523871");
    facts.phoneNumber = QStringLiteral("+44 7700 900101");
    facts.installedApps = QStringList{QStringLiteral("net.whatsapp.WhatsApp"),
                                      QStringLiteral("net.whatsapp.WhatsAppSMB"),
                                      QStringLiteral("jp.naver.line"), QStringLiteral("com.viber")};
    facts.transferMillis = 8000;
    return facts;
}

LabDevice::Facts jonasFacts()
{
    // The installed apps match the two writers in writeJonas. Unlike maraFacts, this sets
    // backupPasswordRounds.
    LabDevice::Facts facts;
    facts.udid = QString::fromLatin1(DemoLab::kJonasUdid);
    facts.ecid = QStringLiteral("0xA4D2C1E3F402E");
    facts.name = QStringLiteral("Jonas's iPhone");
    facts.productType = QStringLiteral("iPhone13,2");
    facts.iosVersion = QStringLiteral("16.7.8");
    facts.serialNumber = QStringLiteral("C39XJ2KLQ6M4");
    facts.imei = QStringLiteral("353915118047265");
    facts.phoneNumber = QStringLiteral("+44 7700 900213");
    facts.installedApps = QStringList{QStringLiteral("net.whatsapp.WhatsApp"), QStringLiteral("com.kik.chat")};
    facts.transferMillis = 8000;
    facts.backupPasswordRounds = 1000000;
    return facts;
}

} // namespace

bool DemoLab::write(const QString& folder)
{
    // mkpath also succeeds when the folder already exists. The second device is written only if
    // every part of the first succeeded.
    return QDir().mkpath(folder) && writeMara(folder) && writeJonas(folder);
}

bool DemoLab::writeMara(const QString& lab)
{
    // The device must exist before any app writer opens it. The apps then run in order and stop at
    // the first one whose finish() fails.
    return LabDevice::create(lab, kMaraFolder, maraFacts()) && writeMaraWhatsApp(lab) && writeMaraBusiness(lab)
        && writeMaraLine(lab) && writeMaraViber(lab);
}

bool DemoLab::writeMaraWhatsApp(const QString& lab)
{
    // Each app function owns its writer, so avatars, people and the file counter start afresh per
    // app.
    DemoChatWriter w(LabDevice(lab, kMaraFolder), DEVDATA_CATEGORY_WHATSAPP, kWhatsAppApp);

    const qint64 lena = w.oneToOne(kLena);
    // The people list holds who may speak besides the owner, here only kLena. The seed differs for
    // every chat in this lab.
    DemoConversation lenaTalk(w, lena, {kLena}, 11);
    // Filler is written before the script here, so the script's random seconds come from wherever
    // the generator stands afterwards.
    lenaTalk.smallTalk(kStart, kEnd, 12);
    // Lines on one day are dated by the hours and minutes given, and each gets a random second.
    w.text(lena, &kLena, lenaTalk.at(day(3, 15), 18, 2), QStringLiteral("Trail is open again! Ridge walk on Sunday?"));
    w.text(lena, nullptr, lenaTalk.at(day(3, 15), 18, 10), QStringLiteral("Yes!! Where do we meet?"));
    // Latitude comes before longitude, in decimal degrees.
    w.location(lena, &kLena, lenaTalk.at(day(3, 15), 18, 12), 54.4609, -3.0886, QStringLiteral("Ridge car park"));
    w.link(lena, &kLena, lenaTalk.at(day(3, 15), 18, 13),
           QStringLiteral("Route is here: https://example.org/trails/ridge-loop"),
           QStringLiteral("https://example.org/trails/ridge-loop"), QStringLiteral("Ridge Loop – 14 km, 620 m up"));
    // nullptr as from makes the owner the sender. A photo stores a JPEG of the scene plus a
    // thumbnail.
    w.photo(lena, nullptr, lenaTalk.at(day(3, 17), 13, 40), Scene::Mountains, QStringLiteral("Made it to the top 🏔️"));
    w.photo(lena, &kLena, lenaTalk.at(day(3, 17), 14, 5), Scene::Lake, QString());
    w.text(lena, &kLena, lenaTalk.at(day(3, 17), 19, 30), QStringLiteral("Best Sunday in ages. Same again in April?"),
           true);
    // A 7.5-second voice note; under DEVDATA_CATEGORY_WHATSAPP its file gets a .opus name.
    w.voiceNote(lena, &kLena, lenaTalk.at(day(4, 2), 8, 15), 7.5);
    w.text(lena, nullptr, lenaTalk.at(day(4, 2), 8, 31), QStringLiteral("Ha, I'll bring the thermos this time ☕"));

    const qint64 yusuf = w.oneToOne(kYusuf);
    DemoConversation yusufTalk(w, yusuf, {kYusuf}, 23);
    yusufTalk.smallTalk(kStart, kEnd, 14);
    // The name ends in ".pdf", so the title and lines are drawn into a PDF rather than stored as
    // text.
    w.document(yusuf, &kYusuf, yusufTalk.at(day(2, 6), 9, 12), QStringLiteral("Q2 planning.pdf"),
               QStringLiteral("Q2 planning – studio team"),
               {QStringLiteral("1. Finish the harbour poster series (April)"),
                QStringLiteral("2. New shop window for the bakery (May)"),
                QStringLiteral("3. Summer fair stand and flyers (June)"), QString(),
                QStringLiteral("Budget review every second Friday."),
                QStringLiteral("Questions to Yusuf before the 14th.")});
    w.text(yusuf, nullptr, yusufTalk.at(day(2, 6), 9, 40), QStringLiteral("Thanks, looks good. Who can help with the fair stand?"));
    w.text(yusuf, &kYusuf, yusufTalk.at(day(2, 6), 9, 44), QStringLiteral("Noor did the one last year, here's her number"));
    // kNoor has no chat in this app. As a card she gets no m_people entry and no avatar.
    w.contactCard(yusuf, &kYusuf, yusufTalk.at(day(2, 6), 9, 44), kNoor);
    w.link(yusuf, nullptr, yusufTalk.at(day(5, 21), 16, 3),
           QStringLiteral("Found the print shop: https://example.com/print/a2-posters"),
           QStringLiteral("https://example.com/print/a2-posters"), QStringLiteral("A2 posters – matte, 170 g"));

    const qint64 priya = w.oneToOne(kPriya);
    DemoConversation priyaTalk(w, priya, {kPriya}, 37);
    priyaTalk.smallTalk(kStart, kEnd, 9);
    // A 4-second video at 480×272, whose thumbnail is painted from frame 0.
    w.video(priya, &kPriya, priyaTalk.at(day(5, 4), 20, 50), 4.0, QStringLiteral("Evening ride along the coast 🚲"));
    w.photo(priya, nullptr, priyaTalk.at(day(5, 4), 21, 2), Scene::Sunset, QStringLiteral("Same sunset from my balcony"));
    w.text(priya, &kPriya, priyaTalk.at(day(5, 4), 21, 5), QStringLiteral("We need to do this ride together soon"), true);

    const qint64 henrik = w.oneToOne(kHenrik);
    DemoConversation henrikTalk(w, henrik, {kHenrik}, 41);
    henrikTalk.smallTalk(kStart, kEnd, 16);
    w.photo(henrik, &kHenrik, henrikTalk.at(day(4, 21), 11, 20), Scene::Flowers, QStringLiteral("The garden is waking up"));
    w.voiceNote(henrik, nullptr, henrikTalk.at(day(4, 21), 11, 34), 12.0);

    // This list is both the group's members and the pool someone() picks speakers from.
    const QList<Person> hikers{kLena, kYusuf, kTomas, kAiko};
    const qint64 hiking =
        w.group(QStringLiteral("Hiking Crew 🥾"), QStringLiteral("447700900114-1704712000"), hikers);
    DemoConversation hikingTalk(w, hiking, hikers, 53);
    hikingTalk.smallTalk(kStart, kEnd, 8);
    w.text(hiking, &kTomas, hikingTalk.at(day(3, 16), 20, 0), QStringLiteral("Weather looks perfect for tomorrow"));
    w.photo(hiking, &kAiko, hikingTalk.at(day(3, 17), 15, 22), Scene::Mountains, QStringLiteral("Group photo at the cairn"));
    w.location(hiking, &kTomas, hikingTalk.at(day(6, 8), 7, 45), 54.5262, -3.0166, QStringLiteral("Lakeside café"));
    w.voiceNote(hiking, &kYusuf, hikingTalk.at(day(6, 8), 7, 52), 5.0);

    const QList<Person> flatmates{kPriya, kBen};
    const qint64 flat = w.group(QStringLiteral("Flat 4B"), QStringLiteral("447700900135-1704800000"), flatmates);
    DemoConversation flatTalk(w, flat, flatmates, 67);
    flatTalk.smallTalk(kStart, kEnd, 10);
    // "Cleaning rota.txt" does not end in ".pdf", so it is stored as UTF-8 text: the title line,
    // then the three week lines.
    w.document(flat, &kBen, flatTalk.at(day(1, 14), 19, 5), QStringLiteral("Cleaning rota.txt"),
               QStringLiteral("Cleaning rota – Flat 4B"),
               {QStringLiteral("Week 1: kitchen – Mara, bathroom – Ben, hall – Priya"),
                QStringLiteral("Week 2: kitchen – Priya, bathroom – Mara, hall – Ben"),
                QStringLiteral("Week 3: kitchen – Ben, bathroom – Priya, hall – Mara")});
    w.link(flat, &kPriya, flatTalk.at(day(2, 27), 12, 30),
           QStringLiteral("New sofa?? https://example.net/home/sofas/linen-3-seater"),
           QStringLiteral("https://example.net/home/sofas/linen-3-seater"), QStringLiteral("Linen three-seater"));

    const QList<Person> readers{kAiko, kGreta, kSam};
    const qint64 books = w.group(QStringLiteral("Book Club"), QStringLiteral("447700900163-1705000000"), readers);
    DemoConversation bookTalk(w, books, readers, 79);
    bookTalk.smallTalk(kStart, kEnd, 15);
    w.text(books, &kGreta, bookTalk.at(day(4, 10), 21, 10),
           QStringLiteral("Next month's pick: \"The Lighthouse Keeper's Daughter\" – library has 3 copies"), true);
    w.photo(books, &kSam, bookTalk.at(day(4, 10), 21, 18), Scene::City, QStringLiteral("Reading spot for tonight"));
    return w.finish();
}

bool DemoLab::writeMaraBusiness(const QString& lab)
{
    // This is the same device folder as writeMaraWhatsApp, under the business category and domain.
    // Because the category differs, m_seed and so the file names differ too.
    DemoChatWriter w(LabDevice(lab, kMaraFolder), DEVDATA_CATEGORY_WHATSAPP_BUSINESS, kBusinessApp);
    const qint64 olivia = w.oneToOne(kOlivia);
    DemoConversation oliviaTalk(w, olivia, {kOlivia}, 101);
    // Here at() draws before smallTalk, so the script's seconds come first and the filler follows
    // from that point in the sequence.
    w.text(olivia, &kOlivia, oliviaTalk.at(day(2, 2), 10, 4),
           QStringLiteral("Hello! Could you make a birthday cake for Saturday, 12 people?"));
    w.text(olivia, nullptr, oliviaTalk.at(day(2, 2), 10, 20),
           QStringLiteral("Of course! Chocolate or lemon? Pick-up from 9 am."));
    w.text(olivia, &kOlivia, oliviaTalk.at(day(2, 2), 10, 26), QStringLiteral("Chocolate with raspberries please 😍"));
    w.photo(olivia, nullptr, oliviaTalk.at(day(2, 10), 8, 50), Scene::Cake, QStringLiteral("All ready for you!"));
    w.text(olivia, &kOlivia, oliviaTalk.at(day(2, 10), 9, 3), QStringLiteral("It's beautiful, thank you!!"), true);
    // The filler starts after the scripted exchange, so the chat opens with the order.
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
    // Filler begins after the scripted morning and runs to kEnd.
    rafaelTalk.smallTalk(day(3, 10), kEnd, 18);

    const qint64 mei = w.oneToOne(kMei);
    DemoConversation meiTalk(w, mei, {kMei}, 107);
    w.text(mei, &kMei, meiTalk.at(day(4, 12), 16, 0), QStringLiteral("Where exactly is the shop? I can't find it"));
    w.location(mei, nullptr, meiTalk.at(day(4, 12), 16, 3), 51.4545, -2.5879, QStringLiteral("Mara's Corner Bakery"));
    meiTalk.smallTalk(day(4, 15), kEnd, 21);

    const QList<Person> suppliers{kMill, kDairy};
    // The owner writes the first line, as nullptr, even though the owner is not among the members.
    const qint64 supply = w.group(QStringLiteral("Suppliers"), QStringLiteral("447700900101-1706000000"), suppliers);
    DemoConversation supplyTalk(w, supply, suppliers, 109);
    w.text(supply, nullptr, supplyTalk.at(day(1, 22), 6, 30),
           QStringLiteral("Order for Thursday: 50 kg strong white, 20 kg rye, 30 l milk"));
    w.text(supply, &kMill, supplyTalk.at(day(1, 22), 7, 2), QStringLiteral("Noted, delivery before 7 am"));
    // kNoor also appears as a card in writeMaraWhatsApp. That writer's registry is separate, and
    // cards skip it anyway.
    w.contactCard(supply, &kDairy, supplyTalk.at(day(1, 22), 7, 15), kNoor);
    supplyTalk.smallTalk(day(2, 1), kEnd, 14);
    return w.finish();
}

bool DemoLab::writeMaraLine(const QString& lab)
{
    // This script uses stickers and calls. A kind that the writer for DEVDATA_CATEGORY_LINE lacks
    // is dropped and makes finish() fail.
    DemoChatWriter w(LabDevice(lab, kMaraFolder), DEVDATA_CATEGORY_LINE, kLineApp);

    const qint64 emi = w.oneToOne(kEmi);
    DemoConversation emiTalk(w, emi, {kEmi}, 301);
    w.text(emi, &kEmi, emiTalk.at(day(2, 2), 12, 40),
           QStringLiteral("Mara!! Is it true you're coming to Japan in April? 🌸"));
    w.text(emi, nullptr, emiTalk.at(day(2, 2), 12, 52),
           QStringLiteral("Yes! Flights are booked: Haneda on 3 April, home again on the 14th"));
    w.sticker(emi, &kEmi, emiTalk.at(day(2, 2), 12, 53), Sticker::Love);
    w.text(emi, &kEmi, emiTalk.at(day(2, 2), 12, 55),
           QStringLiteral("You're staying with us for the first nights, no discussion"));
    w.text(emi, nullptr, emiTalk.at(day(2, 2), 13, 1), QStringLiteral("Only if I get to cook for you once 😄"));
    w.document(emi, &kEmi, emiTalk.at(day(2, 20), 21, 15), QStringLiteral("Tokyo tips for Mara.pdf"),
               QStringLiteral("Tokyo tips for Mara"),
               {QStringLiteral("Get a transport card at the airport and top it up as you go."),
                QStringLiteral("Breakfast: the bakery behind our station, ask for the melon bread."),
                QStringLiteral("Yanaka for old streets, Shimokitazawa for second-hand shops."),
                QStringLiteral("Sento (public bath) on Sunday evening with us!")});
    w.text(emi, nullptr, emiTalk.at(day(2, 20), 21, 40), QStringLiteral("This is amazing, thank you!"));
    w.text(emi, &kEmi, emiTalk.at(day(3, 12), 19, 5),
           QStringLiteral("My friend Kenji has a pottery studio in Kyoto. He teaches a day class in English"));
    // This card introduces kKenji before his own chat is opened below. A card creates no chat.
    w.contactCard(emi, &kEmi, emiTalk.at(day(3, 12), 19, 6), kKenji);
    w.text(emi, nullptr, emiTalk.at(day(4, 3), 15, 20), QStringLiteral("Landed! 🛬 On the train now"));
    w.location(emi, &kEmi, emiTalk.at(day(4, 3), 15, 24), 35.6595, 139.7005,
               QStringLiteral("Café with the green door – meet me here"));
    w.photo(emi, &kEmi, emiTalk.at(day(4, 4), 22, 30), Scene::City, QStringLiteral("Our neighbourhood at night"));
    w.voiceNote(emi, &kEmi, emiTalk.at(day(5, 10), 8, 5), 8.0);
    // 14 * 60 + 12 gives an 852-second video call placed by the owner.
    w.call(emi, nullptr, emiTalk.at(day(5, 10), 19, 30), 14 * 60 + 12, true);
    w.text(emi, nullptr, emiTalk.at(day(6, 2), 17, 45),
           QStringLiteral("Printed the photos from the trip, a few are on their way to you 📮"), true);
    w.sticker(emi, &kEmi, emiTalk.at(day(6, 2), 18, 0), Sticker::Wave);
    // This filler is written last but dated from an earlier start day, so its messages fall before
    // and between the scripted ones.
    emiTalk.smallTalk(day(1, 10), kEnd, 26);

    const qint64 kenji = w.oneToOne(kKenji);
    DemoConversation kenjiTalk(w, kenji, {kKenji}, 307);
    w.text(kenji, nullptr, kenjiTalk.at(day(3, 14), 9, 10),
           QStringLiteral("Hello Kenji, Emi gave me your contact. Is there a place in the class on 9 April?"));
    w.text(kenji, &kKenji, kenjiTalk.at(day(3, 14), 11, 2),
           QStringLiteral("Hello Mara! Yes, one place left. 10:00 to 15:00, lunch included."));
    w.document(kenji, &kKenji, kenjiTalk.at(day(3, 14), 11, 3), QStringLiteral("Workshop booking.pdf"),
               QStringLiteral("Morita Pottery – day class"),
               {QStringLiteral("Date: Tuesday, 9 April 2024, 10:00–15:00"), QStringLiteral("Guest: Mara Lindqvist"),
                QStringLiteral("Wheel throwing, trimming and glazing; lunch included."),
                QStringLiteral("Your pieces are fired and sent to you within six weeks.")});
    w.text(kenji, nullptr, kenjiTalk.at(day(3, 14), 11, 20), QStringLiteral("Booked! See you in Kyoto 🙏"));
    w.location(kenji, &kKenji, kenjiTalk.at(day(4, 8), 18, 0), 35.0037, 135.7788,
               QStringLiteral("Morita Pottery studio"));
    w.photo(kenji, &kKenji, kenjiTalk.at(day(4, 9), 16, 10), Scene::Blossom,
            QStringLiteral("The garden behind the studio, for your memories"));
    w.text(kenji, nullptr, kenjiTalk.at(day(4, 9), 19, 30), QStringLiteral("Thank you for a wonderful day!"));
    w.text(kenji, &kKenji, kenjiTalk.at(day(5, 20), 10, 0),
           QStringLiteral("Your bowls came out of the kiln. They travel to you next week 📦"));
    // 3 * 60 + 40 gives a 220-second voice call.
    w.call(kenji, nullptr, kenjiTalk.at(day(5, 20), 10, 30), 3 * 60 + 40, false);

    const QList<Person> travellers{kEmi, kDaichi, kHana};
    // The group id is a plain string handed to the writer unchanged.
    const qint64 trip = w.group(QStringLiteral("Japan Trip 🌸"), QStringLiteral("4f2a9c1e7b3d4a8f9e0c1b2a3d4e5f60"),
                                travellers);
    DemoConversation tripTalk(w, trip, travellers, 311);
    // A service line attributed to kEmi, dated just before the welcome text.
    w.event(trip, &kEmi, tripTalk.at(day(3, 1), 20, 0),
            QStringLiteral("Emi Kobayashi invited Daichi Hayashi, Hana Fujimoto"));
    w.text(trip, &kEmi, tripTalk.at(day(3, 1), 20, 1),
           QStringLiteral("Welcome to the planning group for Mara's visit!"));
    // The filler covers only the span between the group's creation and the end of May.
    tripTalk.smallTalk(day(3, 2), day(5, 31), 18);
    w.photo(trip, &kDaichi, tripTalk.at(day(4, 6), 7, 30), Scene::Blossom,
            QStringLiteral("Hanami spot is ours! Come early 🌸"));
    w.location(trip, &kDaichi, tripTalk.at(day(4, 6), 7, 31), 35.7156, 139.7745,
               QStringLiteral("Park entrance, by the big cherry tree"));
    // The owner's video, painted by the same frame painter as every other demo video.
    w.video(trip, nullptr, tripTalk.at(day(4, 6), 13, 15), 4.0, QStringLiteral("Petals everywhere"));
    w.photo(trip, &kHana, tripTalk.at(day(4, 12), 21, 5), Scene::City, QStringLiteral("Last night in Tokyo"));
    w.voiceNote(trip, nullptr, tripTalk.at(day(4, 12), 21, 20), 6.0);
    w.text(trip, nullptr, tripTalk.at(day(4, 14), 22, 10),
           QStringLiteral("Home safe. Thank you all, best trip ever ❤️"), true);
    w.sticker(trip, &kEmi, tripTalk.at(day(4, 14), 22, 14), Sticker::Love);
    return w.finish();
}

bool DemoLab::writeMaraViber(const QString& lab)
{
    // Voice notes here get .m4a names, because this category is neither WhatsApp one.
    DemoChatWriter w(LabDevice(lab, kMaraFolder), DEVDATA_CATEGORY_VIBER, kViberApp);

    const qint64 ivana = w.oneToOne(kIvana);
    DemoConversation ivanaTalk(w, ivana, {kIvana}, 401);
    w.text(ivana, nullptr, ivanaTalk.at(day(3, 2), 10, 5),
           QStringLiteral("Hello Ivana, is the flat free from 15 to 22 June?"));
    w.text(ivana, &kIvana, ivanaTalk.at(day(3, 2), 11, 40), QStringLiteral("Hello Mara, yes it is! Here it is again:"));
    w.link(ivana, &kIvana, ivanaTalk.at(day(3, 2), 11, 41),
           QStringLiteral("https://example.org/stays/old-town-flat-sea-view"),
           QStringLiteral("https://example.org/stays/old-town-flat-sea-view"),
           QStringLiteral("Old town flat with sea view – 2 rooms, balcony"));
    w.text(ivana, nullptr, ivanaTalk.at(day(3, 2), 12, 3), QStringLiteral("Perfect, we'd love to book it"));
    w.document(ivana, &kIvana, ivanaTalk.at(day(3, 3), 9, 15), QStringLiteral("Booking confirmation.pdf"),
               QStringLiteral("Booking confirmation"),
               {QStringLiteral("Guest: Mara Lindqvist, 2 adults"),
                QStringLiteral("Arrival: Saturday, 15 June 2024, from 14:00"),
                QStringLiteral("Departure: Saturday, 22 June 2024, by 10:00"),
                QStringLiteral("Deposit received with thanks.")});
    w.location(ivana, &kIvana, ivanaTalk.at(day(6, 14), 17, 30), 43.5081, 16.4402,
               QStringLiteral("The flat – blue door next to the bakery"));
    w.text(ivana, &kIvana, ivanaTalk.at(day(6, 14), 17, 31), QStringLiteral("The key is in the little box, code 4711"));
    w.photo(ivana, nullptr, ivanaTalk.at(day(6, 15), 19, 50), Scene::Harbour,
            QStringLiteral("The view from your balcony is unreal"));
    w.sticker(ivana, &kIvana, ivanaTalk.at(day(6, 15), 20, 2), Sticker::Love);
    // 2 * 60 + 5 gives a 125-second voice call placed by kIvana.
    w.call(ivana, &kIvana, ivanaTalk.at(day(6, 16), 9, 0), 2 * 60 + 5, false);

    const qint64 milena = w.oneToOne(kMilena);
    DemoConversation milenaTalk(w, milena, {kMilena}, 409);
    milenaTalk.smallTalk(kStart, kEnd, 24);
    w.photo(milena, &kMilena, milenaTalk.at(day(1, 21), 16, 0), Scene::Cake,
            QStringLiteral("Baked your grandmother's walnut cake today"));
    w.text(milena, nullptr, milenaTalk.at(day(1, 21), 16, 20), QStringLiteral("It looks exactly like hers ❤️"),
           true);
    // 25 * 60 + 30 gives a 1530-second video call.
    w.call(milena, nullptr, milenaTalk.at(day(2, 11), 18, 0), 25 * 60 + 30, true);
    w.voiceNote(milena, &kMilena, milenaTalk.at(day(4, 27), 10, 10), 11.0);
    w.photo(milena, &kMilena, milenaTalk.at(day(4, 27), 10, 12), Scene::Flowers, QStringLiteral("My garden in April"));
    w.text(milena, &kMilena, milenaTalk.at(day(6, 10), 12, 0),
           QStringLiteral("Come to Zagreb after Split! Luka can pick you up at the station"));
    w.contactCard(milena, &kMilena, milenaTalk.at(day(6, 10), 12, 1), kLuka);

    const QList<Person> family{kMilena, kLuka, kSanja};
    const qint64 petrovic = w.group(QStringLiteral("Petrović Family 🌍"), QString(), family);
    DemoConversation familyTalk(w, petrovic, family, 419);
    // The service line is dated on kStart, the first day the filler below may also use, and it is
    // the chat's first write.
    w.event(petrovic, &kSanja, familyTalk.at(kStart, 9, 0), QStringLiteral("Sanja Petrović added Mara Lindqvist"));
    familyTalk.smallTalk(kStart, kEnd, 20);
    w.video(petrovic, &kLuka, familyTalk.at(day(3, 30), 18, 45), 3.0, QStringLiteral("Test ride on the new bike"));
    w.sticker(petrovic, &kSanja, familyTalk.at(day(3, 30), 18, 50), Sticker::Love);
    w.link(petrovic, &kSanja, familyTalk.at(day(5, 5), 20, 10),
           QStringLiteral("Grandma's recipe, finally written down: https://example.com/recipes/walnut-cake"),
           QStringLiteral("https://example.com/recipes/walnut-cake"), QStringLiteral("Walnut cake the old way"));
    w.location(petrovic, &kLuka, familyTalk.at(day(6, 20), 11, 0), 45.8131, 15.9770,
               QStringLiteral("Main square – meet at the clock"));
    w.photo(petrovic, nullptr, familyTalk.at(day(6, 21), 9, 30), Scene::Harbour,
            QStringLiteral("Greetings from Split!"));
    return w.finish();
}

bool DemoLab::writeJonas(const QString& lab)
{
    // Same order as writeMara: the device first, then each app, stopping at the first failure.
    return LabDevice::create(lab, kJonasFolder, jonasFacts()) && writeJonasWhatsApp(lab) && writeJonasKik(lab);
}

bool DemoLab::writeJonasWhatsApp(const QString& lab)
{
    // This uses the same category and domain as the first phone's WhatsApp writer, but a different
    // device folder. So m_seed differs and names do not repeat across devices.
    DemoChatWriter w(LabDevice(lab, kJonasFolder), DEVDATA_CATEGORY_WHATSAPP, kWhatsAppApp);
    // kMara's id is the digits of the phone number in maraFacts, so this chat's other side is the
    // first device's owner.
    const qint64 mara = w.oneToOne(kMara);
    DemoConversation maraTalk(w, mara, {kMara}, 211);
    maraTalk.smallTalk(kStart, kEnd, 11);
    w.photo(mara, nullptr, maraTalk.at(day(5, 18), 22, 10), Scene::City, QStringLiteral("View from the rooftop bar"));

    const qint64 elif = w.oneToOne(kElif);
    DemoConversation elifTalk(w, elif, {kElif}, 223);
    elifTalk.smallTalk(kStart, kEnd, 13);
    w.voiceNote(elif, &kElif, elifTalk.at(day(3, 29), 9, 5), 9.0);
    w.video(elif, nullptr, elifTalk.at(day(3, 29), 9, 20), 3.0, QStringLiteral("Morning ride"));

    const QList<Person> cyclists{kTomas, kBen};
    // The group id is passed unchanged; the DemoConversation gets the same two members as
    // speakers.
    const qint64 club = w.group(QStringLiteral("Cycling Club"), QStringLiteral("447700900213-1704900000"), cyclists);
    DemoConversation clubTalk(w, club, cyclists, 227);
    clubTalk.smallTalk(kStart, kEnd, 12);
    w.location(club, &kTomas, clubTalk.at(day(4, 6), 7, 0), 51.5007, -0.1246, QStringLiteral("Meeting point: the bridge"));
    return w.finish();
}

bool DemoLab::writeJonasKik(const QString& lab)
{
    // Every id in this function is a user name rather than digits.
    DemoChatWriter w(LabDevice(lab, kJonasFolder), DEVDATA_CATEGORY_KIK, kKikApp);

    const qint64 finn = w.oneToOne(kFinn);
    DemoConversation finnTalk(w, finn, {kFinn}, 501);
    finnTalk.smallTalk(kStart, kEnd, 22);
    w.link(finn, &kFinn, finnTalk.at(day(2, 9), 18, 20),
           QStringLiteral("This one for Friday? 2–5 players, about an hour"),
           QStringLiteral("https://example.net/games/harbour-lords"), QStringLiteral("Harbour Lords"));
    w.text(finn, nullptr, finnTalk.at(day(2, 9), 18, 31), QStringLiteral("Looks great, I'll bring snacks"));
    w.video(finn, &kFinn, finnTalk.at(day(3, 22), 20, 5), 3.0, QStringLiteral("Evening ride 🚲"));
    w.photo(finn, nullptr, finnTalk.at(day(4, 19), 22, 40), Scene::City, QStringLiteral("Rooftop view tonight"));
    w.sticker(finn, &kFinn, finnTalk.at(day(4, 19), 22, 44), Sticker::Wave);

    const qint64 nadia = w.oneToOne(kNadia);
    DemoConversation nadiaTalk(w, nadia, {kNadia}, 503);
    nadiaTalk.smallTalk(day(2, 1), kEnd, 25);
    w.photo(nadia, &kNadia, nadiaTalk.at(day(5, 3), 17, 0), Scene::Cake,
            QStringLiteral("My first birthday cake, be honest 😅"));
    w.text(nadia, nullptr, nadiaTalk.at(day(5, 3), 17, 12),
           QStringLiteral("Honestly? It looks professional 😍"), true);
    w.sticker(nadia, &kNadia, nadiaTalk.at(day(5, 3), 17, 13), Sticker::Thanks);

    const QList<Person> players{kFinn, kNadia, kOllie};
    // A plain-word group id, handed to the writer unchanged.
    const qint64 games = w.group(QStringLiteral("Board Game Night 🎲"), QStringLiteral("boardgamenight"), players);
    DemoConversation gamesTalk(w, games, players, 509);
    // The service line is dated on kStart and written before the filler, which may also start that
    // day.
    w.event(games, &kFinn, gamesTalk.at(kStart, 19, 0),
            QStringLiteral("Finn Hale has added Oliver Brooks to the group"));
    gamesTalk.smallTalk(kStart, kEnd, 16);
    w.photo(games, &kOllie, gamesTalk.at(day(3, 8), 18, 30), Scene::Mountains,
            QStringLiteral("Back from the Alps, ready to lose at cards again"));
    w.link(games, &kNadia, gamesTalk.at(day(5, 14), 12, 15), QStringLiteral("Quiz night at the game café, who's in?"),
           QStringLiteral("https://example.org/events/game-cafe-quiz"), QStringLiteral("Game café quiz night"));
    // An owner's sticker at 02:50, outside the 08:00–20:59 window that smallTalk uses.
    w.sticker(games, nullptr, gamesTalk.at(day(5, 25), 2, 50), Sticker::Sleepy);
    return w.finish();
}
