/*
 * Generates filler talk for one chat from fixed phrase lists and sends each line through
 * DemoChatWriter::text. All randomness comes from m_random, seeded in the constructor. Every call
 * draws from it in a fixed order, so the same calls with the same seed write the same messages.
 * One call more or fewer, including at(), shifts every later draw. Phrases carry {day}, {weekday},
 * {event}, {place} and {thing} slots that fill() replaces from the short lists below.
 */
#include "DemoConversation.h"

namespace {

// Only the first line of an exchange comes from kOpeners; each later line comes from kReplies,
// whatever the opener asked.
const QStringList kOpeners = {
    QStringLiteral("Are you free on {day}?"),
    QStringLiteral("How was {event}?"),
    QStringLiteral("Did you see the photos from {event}?"),
    QStringLiteral("I'm at {place}, want to join?"),
    QStringLiteral("Running ten minutes late, sorry 🙈"),
    QStringLiteral("Thanks again for {thing}!"),
    QStringLiteral("Quick question: do you still have {thing}?"),
    QStringLiteral("Happy {weekday}! ☀️"),
    QStringLiteral("Shall we try {place} next time?"),
    QStringLiteral("Guess who I ran into at {place} 😄"),
    QStringLiteral("Can you send me the address again?"),
    QStringLiteral("Good luck with {event} today!"),
};

const QStringList kReplies = {
    QStringLiteral("Sure, {day} works for me"),
    QStringLiteral("It was great, thanks for asking!"),
    QStringLiteral("Haha yes 😂"),
    QStringLiteral("On my way"),
    QStringLiteral("No worries at all"),
    QStringLiteral("Sounds perfect 👍"),
    QStringLiteral("Let me check and get back to you"),
    QStringLiteral("Yes! Finally"),
    QStringLiteral("I'd love that"),
    QStringLiteral("Not this week, maybe {day}?"),
    QStringLiteral("You're the best ❤️"),
    QStringLiteral("Just got home, talk later?"),
};

const QStringList kDays = {QStringLiteral("Saturday"), QStringLiteral("Sunday"), QStringLiteral("Friday evening"),
                           QStringLiteral("Thursday"), QStringLiteral("next week")};
const QStringList kEvents = {QStringLiteral("the concert"), QStringLiteral("the interview"),
                             QStringLiteral("your trip"), QStringLiteral("the match"),
                             QStringLiteral("the workshop"), QStringLiteral("the party")};
const QStringList kPlaces = {QStringLiteral("the market"), QStringLiteral("Café Lindenblatt"),
                             QStringLiteral("the river path"), QStringLiteral("the old harbour"),
                             QStringLiteral("the library"), QStringLiteral("Pasta Fiorella")};
const QStringList kThings = {QStringLiteral("the umbrella"), QStringLiteral("the recipe"),
                             QStringLiteral("the book"), QStringLiteral("the tent"),
                             QStringLiteral("the charger"), QStringLiteral("the tickets")};

} // namespace

DemoConversation::DemoConversation(DemoChatWriter& writer, qint64 chat, QList<DemoChatWriter::Person> people,
                                   quint32 seed)
    : m_writer(writer)
    , m_chat(chat)
    , m_people(std::move(people))
    , m_random(seed)
{
}

int DemoConversation::smallTalk(const QDate& from, const QDate& until, int everyDays)
{
    int written = 0;
    // The step is everyDays / 2 plus a draw below everyDays. For example, everyDays 12 puts the
    // next exchange 6 to 17 days later. The last exchange starts on or before until, but its lines
    // may run past midnight.
    for (QDate day = from; day <= until; day = day.addDays(everyDays / 2 + m_random.bounded(everyDays))) {
        // Exchanges start between 08:00 and 20:59 (8 + 0..12 hours).
        QDateTime when = at(day, 8 + m_random.bounded(13), m_random.bounded(60));
        // The owner opens one exchange in three; each exchange has 2 to 5 lines.
        const bool mineFirst = m_random.bounded(3) == 0;
        const int lines = 2 + m_random.bounded(4);
        for (int i = 0; i < lines; ++i) {
            // When mineFirst is set, even lines are the owner's; otherwise odd lines are. The
            // other side is someone(), drawn anew for each line, so in a group consecutive replies
            // can come from different members.
            const bool mine = (i % 2 == 0) == mineFirst;
            const QStringList& pool = i == 0 ? kOpeners : kReplies;
            const QString text = fill(pool.at(m_random.bounded(pool.size())));
            m_writer.text(m_chat, mine ? nullptr : someone(), when, text, m_random.bounded(40) == 0);
            // Lines are spaced 30 to 629 seconds apart. About one line in 40 is starred, by the
            // draw just above.
            when = when.addSecs(30 + m_random.bounded(600));
            ++written;
        }
    }
    // Counts lines handed to the writer, including any it dropped for an unsupported kind.
    return written;
}

QDateTime DemoConversation::at(const QDate& day, int hour, int minute)
{
    // The hour and minute are kept as given, the second is drawn from 0 to 59, and the result is
    // in UTC.
    return QDateTime(day, QTime(hour, minute, m_random.bounded(60)), Qt::UTC);
}

const DemoChatWriter::Person* DemoConversation::someone()
{
    // m_people must not be empty; with an empty list at() is out of range.
    return &m_people.at(m_random.bounded(m_people.size()));
}

QString DemoConversation::fill(QString text)
{
    // All five picks are drawn whether or not the slot appears, so each fill uses five draws.
    // Every occurrence of one slot gets the same value. {weekday} takes the first word of a kDays
    // entry, so "Friday evening" gives "Friday".
    const auto pick = [this](const QStringList& list) { return list.at(m_random.bounded(list.size())); };
    text.replace(QLatin1String("{day}"), pick(kDays));
    text.replace(QLatin1String("{weekday}"), pick(kDays).section(' ', 0, 0));
    text.replace(QLatin1String("{event}"), pick(kEvents));
    text.replace(QLatin1String("{place}"), pick(kPlaces));
    text.replace(QLatin1String("{thing}"), pick(kThings));
    return text;
}
