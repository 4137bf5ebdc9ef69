/*
 * Checks the capture's MQTT options and builds its event publisher from them, with the publisher's
 * reports going to the log. checkPublishingOptions runs with the other option checks before
 * anything is opened, so makePublisher can rely on the broker URL parsing. makePublisher then
 * reads the broker password, proves the CA file readable, and sets the topic root and optional
 * discovery names from the unit's default name. Each report the publisher emits reaches tell,
 * which takes its log level from levelOf and its words from reportText.
 */
#include "cli/publishing.h"

#include <QFile>

#include "base/filetexts.h"
#include "base/lingua.h"

namespace kvr::cli {

namespace {

// Passed to readSecret together with --mqtt-password-file as the other source of the broker's
// password.
constexpr char kPasswordVariable[] = "KVR220_MQTT_PASSWORD";
// The discovery prefix when --mqtt-discovery is given with an empty value: a bare --mqtt-discovery
// publishes discovery under homeassistant.
constexpr char kDefaultDiscoveryPrefix[] = "homeassistant";

// The options that only mean something with --mqtt.
constexpr const char* kWithBroker[] = {"--mqtt-topic", "--mqtt-discovery", "--mqtt-ca",
                                       "--mqtt-password-file"};

QString invalidValue(const char* option, const QString& value) {
    return L(u"Valore non valido per l'opzione ") + QLatin1String(option) + QStringLiteral(": ") +
           value;
}

// What the log says of a report.
QString reportText(const PublisherReport& r) {
    switch (r.kind) {
        case PublisherReport::Connected:
            return L(u"MQTT: collegato al broker ") + r.detail;
        case PublisherReport::Unreachable:
            return L(u"MQTT: il broker non risponde; nuovi tentativi a intervalli crescenti, gli eventi saranno pubblicati al suo ritorno: ") +
                   r.detail;
        case PublisherReport::LoginRefused:
            return L(u"MQTT: il broker ha rifiutato il nome utente o la password; nuovi tentativi a intervalli crescenti.");
        case PublisherReport::Refused:
            return L(u"MQTT: il broker ha rifiutato il collegamento: ") + r.detail;
        case PublisherReport::Lost:
            return L(u"MQTT: collegamento con il broker perso, gli eventi saranno pubblicati al suo ritorno: ") +
                   r.detail;
        case PublisherReport::MarksNotWritten:
            return fileNotWrittenMessage(r.file, r.detail);
        case PublisherReport::DayNotRead:
            return damagedFileMessage(r.file, u" ");
    }
    // Reached only for a kind outside the cases above; its detail alone becomes the line.
    return r.detail;
}

// The level of a report in the log: a broker reached is news; a broker away needs a person only
// if it lasts; a refusal (a wrong password, no right to connect) and a file that cannot be read
// or written do not mend themselves.
LogLevel levelOf(PublisherReport::Kind kind) {
    switch (kind) {
        case PublisherReport::Connected:
            return LogLevel::Info;
        case PublisherReport::Unreachable:
        case PublisherReport::Lost:
            return LogLevel::Warning;
        case PublisherReport::LoginRefused:
        case PublisherReport::Refused:
        case PublisherReport::MarksNotWritten:
        case PublisherReport::DayNotRead:
            break;
    }
    // Refusals and files that cannot be read or written fall through to this level.
    return LogLevel::Error;
}

void tell(const PublisherReport& r) {
    logLine(levelOf(r.kind), reportText(r));
}

}  // namespace

std::optional<QString> checkPublishingOptions(const Invocation& inv) {
    if (!inv.has("--mqtt")) {
        for (const char* option : kWithBroker)
            if (inv.has(option))
                return L(u"L'opzione vale solo insieme a --mqtt: ") + QLatin1String(option);
        return std::nullopt;
    }
    // The problem is tested before the null check below, so that a URL holding a password gets its
    // own message and is never echoed back.
    BrokerUrlProblem problem;
    const std::optional<BrokerAddress> broker = parseBrokerUrl(inv.value("--mqtt"), &problem);
    // The URL is not repeated when it holds a password: it would end up in a log.
    if (problem == BrokerUrlProblem::PasswordInUrl)
        return L(u"La password del broker MQTT non va scritta nell'indirizzo, che si vede nell'elenco dei processi: usare la variabile KVR220_MQTT_PASSWORD o --mqtt-password-file.");
    if (!broker)
        return L(u"Indirizzo del broker MQTT non valido (mqtt://[utente@]host[:porta] oppure mqtts://...): ") +
               inv.value("--mqtt");
    if (inv.has("--mqtt-topic") && !isTopicRoot(inv.value("--mqtt-topic")))
        return invalidValue("--mqtt-topic", inv.value("--mqtt-topic"));
    // An empty value passes: it asks for the default prefix, which makePublisher fills in.
    if (!inv.value("--mqtt-discovery").isEmpty() && !isTopicRoot(inv.value("--mqtt-discovery")))
        return invalidValue("--mqtt-discovery", inv.value("--mqtt-discovery"));
    // Only reached once the broker has parsed, so the dereference rests on the check above.
    if (inv.has("--mqtt-ca") && !broker->tls)
        return L(u"L'opzione --mqtt-ca vale solo per un broker mqtts://.");
    return std::nullopt;
}

std::unique_ptr<EventPublisher> makePublisher(const Context& ctx, int* exit) {
    *exit = kDone;
    const Invocation& inv = ctx.inv;
    if (!inv.has("--mqtt")) return nullptr;
    PublisherSettings settings;
    BrokerUrlProblem problem;
    // checkPublishingOptions has already refused any --mqtt value that does not parse.
    settings.broker = *parseBrokerUrl(inv.value("--mqtt"), &problem);  // checked before

    const std::optional<QByteArray> password =
        readSecret(inv, "--mqtt-password-file", kPasswordVariable);
    if (!password) {
        *exit = kFailed;
        return nullptr;
    }
    // An empty password passes with or without a user; a non-empty one without a user is bad
    // usage, followed by the help hint as other usage errors are.
    if (!password->isEmpty() && settings.broker.user.isEmpty()) {
        complain(L(u"Per la password del broker MQTT serve un nome utente nell'indirizzo (mqtt://utente@host)."));
        complain(QStringLiteral("kvr220-cli --help"));
        *exit = kBadUsage;
        return nullptr;
    }
    settings.password = *password;

    if (inv.has("--mqtt-ca")) {
        settings.caFile = inv.value("--mqtt-ca");
        // Opened only to prove it readable before the capture starts; the temporary QFile closes
        // it at once.
        if (!QFile(settings.caFile).open(QIODevice::ReadOnly)) {
            complain(MessaggioPercorso(L(u"Impossibile leggere il file:"), settings.caFile));
            *exit = kFailed;
            return nullptr;
        }
    }
    const QString unit = defaultUnitName();
    // Without --mqtt-topic, a unit named A1 publishes under kvr220/A1.
    settings.topics.root = inv.has("--mqtt-topic") ? inv.value("--mqtt-topic")
                                                   : QStringLiteral("kvr220/") + unit;
    if (inv.has("--mqtt-discovery")) {
        const QString prefix = inv.value("--mqtt-discovery");
        settings.discovery = Discovery{
            prefix.isEmpty() ? QLatin1String(kDefaultDiscoveryPrefix) : prefix,
            QStringLiteral("KVR220 ") + unit, L(u"Collegamento"), L(u"Eventi")};
    }
    auto publisher = std::make_unique<EventPublisher>(std::move(settings), ctx.paths,
                                                      ctx.stato.key());
    // The publisher is also the receiver context, so the connection ends when the publisher is
    // destroyed.
    QObject::connect(publisher.get(), &EventPublisher::reported, publisher.get(), &tell);
    return publisher;
}

}  // namespace kvr::cli
